// The document scanner's results as the archive files them and the
// statistics read them: the examples' inputs of each document type, scanned,
// imported and summed.
#include "CodePage1250.h"
#include "DocScan.h"
#include "Reporting.h"
#include "Statistics.h"
#include "StatisticsArchive.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Root of the example inputs, fixed when the test is built; the example folders below /pelmar and
// the folder handed to each scanner are both taken relative to it.
const QString kExamples = QStringLiteral(QUENBAR_EXAMPLES_DIR);

// Stages the files as the shell does (SRC####.<EXT> below workinp) and
// writes the parameter file that lists them.
void stage(const QString &out, const QStringList &files)
{
    QDir().mkpath(out + QStringLiteral("/workinp"));
    // These lines become last.xml: product Demo, system Billing and version 1.0 here must match
    // the TArchiveNames the test builds later, and the input directory workinp is given relative
    // to the output directory.
    QStringList x{"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<!--DOCTYPE OSTRIN SYSTEM \"Ostrin.dtd\"-->",
                  "<PELMAR>", " <Names", "  Language = \"Standard\"", "  ProductName = \"Demo\"",
                  "  SystemName  = \"Billing\"", "  Version = \"1.0\"", " />", " <Directories>",
                  "  <Input_Dir>workinp</Input_Dir>", "  <Output_Dir>.</Output_Dir>", " </Directories>", " <Files>"};
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo source(files.at(i));
        // Numbers count from 1 and are zero-padded to four digits, so the third file gets 0003 and
        // a source named a.txt is staged as SRC0003.TXT, its suffix upper-cased.
        const QString number = QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        const QString staged = QStringLiteral("SRC%1.%2").arg(number, source.suffix().toUpper());
        // A failed QVERIFY inside this void helper returns only from stage; the failure is
        // recorded and the caller goes on.
        QVERIFY(QFile::copy(source.filePath(), out + QStringLiteral("/workinp/") + staged));
        // Each file gets a pair of entries under the same number: the original file name and the
        // staged one.
        x << QStringLiteral("  <Orig_File_%1>%2</Orig_File_%1>").arg(number, source.fileName())
          << QStringLiteral("  <File_%1>%2</File_%1>").arg(number, staged);
    }
    x << " </Files>" << "</PELMAR>";
    TextFile::writeLines(out + QStringLiteral("/last.xml"), x);
}

QStringList examples(const QString &folder)
{
    QStringList files;
    // Files only, sorted by name, so the staging numbers follow the alphabetical order of the
    // examples.
    for (const QFileInfo &f : QDir(kExamples + QStringLiteral("/pelmar/") + folder).entryInfoList(QDir::Files, QDir::Name))
        files << f.filePath();
    return files;
}

} // namespace

// QtTest runs each private slot as a test function, and a slot ending in _data supplies the rows
// for the slot of the same name.
class TestScanArchive : public QObject
{
    Q_OBJECT

private slots:
    void examplesThroughTheArchive_data();
    void examplesThroughTheArchive();
};

void TestScanArchive::examplesThroughTheArchive_data()
{
    // Each row gives the scanner's code, the example folder below pelmar, and the statistic mode
    // its results are filed and read under.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("mode");
    QTest::newRow("problem reports") << "DEFI" << "defects" << int(TStatisticMode::Defects);
    QTest::newRow("change requests") << "CHNG" << "changes" << int(TStatisticMode::Changes);
    QTest::newRow("time sheets") << "TIME" << "timesheets" << int(TStatisticMode::TimeSheets);
}

void TestScanArchive::examplesThroughTheArchive()
{
    QFETCH(QString, code);
    QFETCH(QString, folder);
    QFETCH(int, mode);
    // Staged inputs, the scanner's output and the archive all live in this directory, which is
    // removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString out = dir.path();
    QStringList files = examples(folder);
    // An empty folder would stage nothing, so the row stops here instead of scanning an empty
    // list.
    QVERIFY(!files.isEmpty());
    if (code == QLatin1String("DEFI")) {
        // A report of the code page's own: its component comes out as written.
        const QString extra = out + QStringLiteral("/ucty.txt");
        TextFile::writeLines(extra, {QString::fromUtf8("Severity: Major"), QString::fromUtf8("Component: Účty"),
                                     QString::fromUtf8("Reported by: zákazník, hotline")});
        // Appended after the sorted examples, so it is staged with the highest number.
        files << extra;
    }
    stage(out, files);
    // The scanner is found by its code, so DEFI runs /tools/DEFIScan/DEFIScan, and it is given the
    // parameter file written by stage.
    const QString program = QStringLiteral("/tools/%1Scan/%1Scan").arg(code);
    QCOMPARE(DocScan::runScanner(program, {out + QStringLiteral("/last.xml")},
                                 {kExamples + QStringLiteral("/Tools/Measure/Pelmar/%1Scan").arg(code)}),
             int(DocScan::ExitOk));

    TConsoleReporter reporter;
    const TArchiveNames names{out, QStringLiteral("Demo"), QStringLiteral("Billing"), QStringLiteral("1.0")};
    TStatisticsArchive archive(TStatisticMode(mode), names, &reporter);
    // Import files the scanner's result from out; when it fails, the console reporter's collected
    // messages become the failure text.
    QVERIFY2(archive.Import(), qPrintable(reporter.Messages()));
    // The scanner's log is filed under the system name from the parameter file.
    QVERIFY(QFileInfo::exists(archive.ArchiveFolder() + QStringLiteral("/Billing.txt")));
    // The statistics read back the archive that the import has just filled.
    TStatistics statistics(names, &reporter);

    // The totals are those of the examples' inputs (see their scan logs).
    if (code == QLatin1String("DEFI")) {
        const TDefectReport report = statistics.DefectStatistic();
        // One system and the product total.
        QCOMPARE(report.Entries.size(), 2);
        const TErrorGroup &total = report.Entries.last().second.Groups[sgTotal];
        QCOMPARE(total.Total, 14);
        QCOMPARE(total.Weighted, 61);
        QCOMPARE(report.Entries.last().second.Groups[sgUser].Total, 6);
        const TDefectReport ranking = statistics.DefectRanking();
        QStringList components;
        for (const auto &entry : ranking.Entries)
            components << entry.second.Component;
        // Highest weighted first: Rates 20, Payments 12, Printing 12, Invoicing 9, then Customers and Účty with 4.
        QCOMPARE(components.mid(0, 4), (QStringList{"Rates", "Payments", "Printing", "Invoicing"}));
        // Customers and Účty tie at weight 4, so these two are compared as a set and either order
        // between them passes.
        QCOMPARE(QSet<QString>(components.begin() + 4, components.begin() + 6),
                 (QSet<QString>{"Customers", QString::fromUtf8("Účty")}));
        QCOMPARE(components.last(), QStringLiteral("Product Total"));
    } else if (code == QLatin1String("CHNG")) {
        const TChangeReport report = statistics.ChangeStatistic();
        const TChangeGroup &total = report.Entries.last().second.Groups[sgTotal];
        QCOMPARE(total.Total, 8);
        QCOMPARE(total.Extend, 2);
        // Impact is a double, so it is checked against a range, not for equality.
        QVERIFY(total.Impact > 0.05 && total.Impact < 0.15);
        const TChangeReport ranking = statistics.ChangeRanking();
        QCOMPARE(ranking.Entries.size(), 5);
        // Ranked by impact: each component's share of it, highest first.
        QCOMPARE(ranking.Entries.first().second.Component, QStringLiteral("Invoicing"));
        double shares = 0;
        // The last entry is the product total and is left out; the shares of the component entries
        // must add up to one.
        for (int i = 0; i + 1 < ranking.Entries.size(); ++i)
            shares += ranking.Entries.at(i).second.Groups[sgDevl].Share;
        QVERIFY(qAbs(shares - 1.0) < 1e-9);
    } else {
        const TProjectReport report = statistics.ProjectStatistic();
        // Billing 1.0 (Development, Management, Test) and Bank files (Development, Management).
        QCOMPARE(report.Entries.size(), 6);
        const TProjectEntities &total = report.Entries.last().second;
        QCOMPARE(total.Effort, 652);
        QCOMPARE(total.AccumulatedCosts, 41980);
        QCOMPARE(DaysToDate(total.StartDate), QDate(2026, 1, 5));
        QCOMPARE(DaysToDate(total.EndDate), QDate(2026, 3, 31));
        QCOMPARE(total.EffortUnit, QStringLiteral("Hours"));
    }
    // After all the steps above, the reporter's Severity() must still be 0.
    QCOMPARE(reporter.Severity(), 0);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestScanArchive)
#include "tst_scanarchive.moc"
