// Speed of the pre-scanner on 2 MB of requirement text (numbered
// requirements with a few thousand distinct nouns, conditions, inputs and
// outputs), against reading the same file once as the system reads text; the
// whole program's run on it (parameter file, word list, log) as well. The
// scan is to read at least 1 MB per second: compare bytes_per_second.

#include "DocScan.h"
#include "PreScan.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kBytes = 2 * 1024 * 1024;

struct Fixture
{
    QTemporaryDir dir;
    QString out, text;
    QByteArray bytes;

    Fixture()
    {
        out = dir.path();
        QDir().mkpath(out + QStringLiteral("/workinp"));
        static const char *const verbs[] = {"enter", "select", "display", "print", "calculate", "archive", "send", "check"};
        static const char *const things[] = {"order", "invoice", "customer", "account", "ledger", "payment", "clerk", "report"};
        for (int i = 0; bytes.size() < kBytes; ++i) {
            const QString noun = QStringLiteral("%1%2").arg(QLatin1String(things[i % 8])).arg(QChar(u'a' + i % 26))
                                 + QString(QChar(u'a' + (i / 26) % 26));
            bytes += QStringLiteral("REQ-%1: The %2 shall %3 the %4 of each %5. If the %4 is missing, the screen "
                                    "shows a message and the Supervisor must %6 it again.\r\n")
                         .arg(i)
                         .arg(QLatin1String(things[(i + 3) % 8]), QLatin1String(verbs[i % 8]), noun,
                              QLatin1String(things[(i + 5) % 8]), QLatin1String(verbs[(i + 1) % 8]))
                         .toUtf8();
        }
        QFile f(out + QStringLiteral("/workinp/SRC0001.TXT"));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the text");
        f.close();
        TextFile::writeLines(out + QStringLiteral("/last.xml"),
                             {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<BRISEL>",
                              " <Names Language = \"REQ\" ProductName = \"ACME\" SystemName = \"Orders\" Version = \"1\" />",
                              " <Directories>", "  <Input_Dir>workinp</Input_Dir>", " </Directories>", " <Files>",
                              "  <Orig_File_0001>orders.txt</Orig_File_0001>", "  <File_0001>SRC0001.TXT</File_0001>",
                              " </Files>", "</BRISEL>"});
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The baseline: the file read once and decoded into lines.
void BM_ReadText(benchmark::State &state)
{
    const QString path = fixture().out + QStringLiteral("/workinp/SRC0001.TXT");
    for (auto _ : state)
        benchmark::DoNotOptimize(TextFile::readLines(path).size());
    state.SetBytesProcessed(state.iterations() * fixture().bytes.size());
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

// The scan of text already in memory, with both proposals made.
void BM_Scan(benchmark::State &state)
{
    const QString text = DocScan::decodeText(fixture().bytes);
    for (auto _ : state) {
        PreScan::Scanner scanner;
        scanner.addText(text);
        benchmark::DoNotOptimize(scanner.controlWords().size() + scanner.nouns().size());
    }
    state.SetBytesProcessed(state.iterations() * fixture().bytes.size());
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);

// The program's whole run: parameter file, reading, scanning, word list and log.
void BM_Program(benchmark::State &state)
{
    const QStringList arguments{fixture().out + QStringLiteral("/last.xml")};
    for (auto _ : state)
        if (PreScan::runPreScan(arguments) != 0)
            state.SkipWithError("the pre-scanner failed");
    state.SetBytesProcessed(state.iterations() * fixture().bytes.size());
}
BENCHMARK(BM_Program)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
