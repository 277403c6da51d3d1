// Speed of the document scanner on a tracker export of 100,000 rows (with
// quoted summaries, some holding line breaks, and repeated component
// columns), against reading the same file once, as text (decoded into
// lines, as the system reads text files) and as bare bytes; the whole
// program's run on it (parameter file, word list, log and metrics file) as
// well. Compare the CPU times: the scan is to take at most three times the
// text read.

#include "DocScan.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;

struct Fixture
{
    QTemporaryDir dir;
    QString out;
    QString export_;

    Fixture()
    {
        out = dir.path();
        QDir().mkpath(out + QStringLiteral("/workinp"));
        export_ = out + QStringLiteral("/workinp/SRC0001.CSV");
        static const char *const types[] = {"Bug", "Bug", "Bug", "New Feature", "Improvement"};
        static const char *const prios[] = {"Blocker", "Critical", "Major", "Medium", "Minor", "Trivial"};
        static const char *const who[] = {"qa.eva", "dev.karl", "customer.support", "pm.otto", "jdoe", "helpdesk"};
        static const char *const status[] = {"Open", "Closed", "Resolved", "In Progress"};
        static const char *const resolution[] = {"Fixed", "", "Fixed", "Duplicate", "", "Won't Fix"};
        QByteArray b = "Issue key,Issue Type,Summary,Priority,Component/s,Component/s,Reporter,Assignee,Status,"
                       "Resolution,Created,Resolved,Affects Version/s,Sprint,Description\r\n";
        for (int i = 0; i < kRows; ++i) {
            const QString summary = i % 50 == 0 ? QStringLiteral("\"Totals wrong, \"\"again\"\"\r\nsee BIL-%1\"").arg(i / 2)
                                                : QStringLiteral("\"Summary of issue %1, component %2\"").arg(i).arg(i % 23);
            b += QStringLiteral("BIL-%1,%2,%3,%4,Component %5,%6,%7,dev.ilona,%8,%9,%10/Feb/26 9:%11 AM,,%12,Sprint %13,"
                                "\"A longer description that the scanner does not read, line %1.\"\r\n")
                     .arg(i)
                     .arg(QLatin1String(types[i % 5]), summary, QLatin1String(prios[i % 6]))
                     .arg(i % 23)
                     .arg(i % 7 == 0 ? QStringLiteral("Printing") : QString(), QLatin1String(who[i % 6]),
                          QLatin1String(status[i % 4]), QLatin1String(resolution[i % 6]))
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 3 == 0 ? QStringLiteral("1.0") : QStringLiteral("\"1.0, 1.1\""))
                     .arg(i % 20)
                     .toUtf8();
        }
        QFile f(export_);
        if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size())
            qFatal("cannot write the export");
        f.close();
        TextFile::writeLines(out + QStringLiteral("/last.xml"),
                             {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<!--DOCTYPE OSTRIN SYSTEM \"Ostrin.dtd\"-->",
                              "<PELMAR>", " <Names", "  Language = \"Standard\"", "  ProductName = \"ACME\"",
                              "  SystemName  = \"Billing\"", "  Version = \"1.0\"", " />", " <Directories>",
                              "  <Input_Dir>workinp</Input_Dir>", " </Directories>", " <Files>",
                              "  <Orig_File_0001>billing.csv</Orig_File_0001>", "  <File_0001>SRC0001.CSV</File_0001>",
                              " </Files>", "</PELMAR>"});
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

QByteArray readOnce(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read the export");
    return f.readAll();
}

// Reading the file once as the system reads every text file: decoded and
// split into lines.
void BM_ReadText(benchmark::State &state)
{
    const QString path = fixture().export_;
    for (auto _ : state)
        benchmark::DoNotOptimize(TextFile::readLines(path).size());
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Reading the file's bytes once and looking at every byte (counting the lines).
void BM_ReadOnce(benchmark::State &state)
{
    const QString path = fixture().export_;
    for (auto _ : state) {
        const QByteArray bytes = readOnce(path);
        benchmark::DoNotOptimize(bytes.count('\n'));
        state.SetBytesProcessed(state.bytes_processed() + bytes.size());
    }
}
BENCHMARK(BM_ReadOnce)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Reading, recognising, decoding the read columns, counting and the
// metrics file's lines.
void BM_Scan(benchmark::State &state)
{
    const QString path = fixture().export_;
    const DocScan::Vocabulary words = DocScan::Vocabulary::defaults();
    for (auto _ : state) {
        DocScan::Scan scan(DocScan::Mode::Defect, words, QStringLiteral("1.0"));
        const DocScan::FileResult r = scan.addFile(QStringLiteral("billing.csv"), readOnce(path));
        if (r.records != kRows)
            state.SkipWithError("not every row read");
        benchmark::DoNotOptimize(scan.resultLines(QStringLiteral("ACME"), QStringLiteral("Billing"), QStringLiteral("13.12.2026")));
        state.counters["counted"] = scan.counted();
    }
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The program as the shell starts it.
void BM_Program(benchmark::State &state)
{
    const QString last = fixture().out + QStringLiteral("/last.xml");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(fixture().out + QStringLiteral("/Exports")).removeRecursively();   // the product log is appended to
        state.ResumeTiming();
        benchmark::DoNotOptimize(DocScan::runScanner(QStringLiteral("DEFIScan"), {last}));
    }
}
BENCHMARK(BM_Program)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
