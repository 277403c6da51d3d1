// Module ranking over metrics files as our analyser writes them, without a window.
#include "TestFiles.h"
#include "core/TestReporter.h"

#include "Commands.h"
#include "Errors.h"
#include "Reporting.h"
#include "ModuleRanking.h"
#include "TextFile.h"

#include <QTemporaryDir>
#include <QtTest>

// The _data slots feed rows to the test slots of the same name, following the Qt Test convention.
class TestModuleRanking : public QObject
{
    Q_OBJECT
private slots:
    void wholeReport();
    void listed_data();
    void listed();
    void keys_data();
    void keys();
    void familyThinsTheFiles_data();
    void familyThinsTheFiles();
    void refused_data();
    void refused();
    void limitsFromTexts_data();
    void limitsFromTexts();
    void largeAndBinaryFilesLaterInTheList();
    void progressOnlyForManyFiles_data();
    void progressOnlyForManyFiles();
};

namespace {

// Pads a key to 49 characters and appends "= >", the separator in front of each metric value.
QString pad(const QString &key) { return key.leftJustified(49) + "= >"; }

// A program's metrics file as the analyser writes it.
QStringList programMetrics(int statements, const QString &complexity, const QString &quality)
{
    return {"COBReDoc metrics of COMP0001\\MOD0001", "Programs: 1, sources: 1", "",
            pad("STMT Number of executable statements") + QString::number(statements).rightJustified(11),
            pad("CYCL Cyclomatic complexity (McCabe)") + "          8", "",
            pad("     Number of statements") + QString::number(statements).rightJustified(11),
            pad("     Program complexity") + complexity.rightJustified(11),
            pad("     Program quality") + quality.rightJustified(11)};
}

// Two blanks and 62 dashes frame each section of the module ranking report.
QString separator() { return "  " + QString(62, '-'); }
// The module is its path below Metrics, padded to 60; number is passed already formatted, e.g. "
// 1000" or "  0.700".
QString entry(const QString &module, const QString &number) { return "   " + module.leftJustified(60) + "   " + number; }

// ok remembers the outcome of the last run in addition to returning it.
struct TRun
{
    QTemporaryDir dir;
    TTestReporter reporter;
    TModuleRankingResult result;
    bool ok = false;

    void write(const QString &relative, const QStringList &lines)
    {
        QDir().mkpath(QFileInfo(dir.filePath(relative)).path());
        TextFile::writeLines(dir.filePath(relative), lines);
    }
    // Default limits are the ones wholeReport's headings show: 1000 statements, complexity 0.700
    // and quality 0.500.
    bool run(const TModuleRankingLimits &limits = {})
    {
        TModuleRanking ranking(reporter);
        // If Run does not return normally, result keeps its previous value and ok becomes false.
        ok = RunCommand(&reporter, [&] { result = ranking.Run(dir.path(), limits); });
        return ok;
    }
    QString report() const { return dir.filePath("Module Ranking.txt"); }
};

QStringList modules(const QList<TModuleHit> &hits)
{
    QStringList out;
    for (const TModuleHit &h : hits)
        out << h.module + "=" + QString::number(h.value, 'g', 10);
    return out;
}

} // namespace

// All three limits are inclusive, and the report has its three sections.
void TestModuleRanking::wholeReport()
{
    TRun r;
    // A sits exactly on all three limits, and B is just on the other side of each (999, 0.699,
    // 0.501), so only A appears, which shows the limits are inclusive.
    r.write("Metrics/C1/A.met", programMetrics(1000, "0.700", "0.500"));
    r.write("Metrics/C1/B.met", programMetrics(999, "0.699", "0.501"));
    QVERIFY2(r.run(), qPrintable(r.reporter.LastMessage()));
    const QStringList expected{"",
                               "   Modules with number of statements more than 1000 ",
                               separator(),
                               entry("C1/A.met", "   1000"),
                               separator(),
                               "",
                               "   Modules with program complexity greater than 0.700 ",
                               separator(),
                               entry("C1/A.met", "  0.700"),
                               separator(),
                               "",
                               "   Modules with program quality less than 0.500 ",
                               separator(),
                               entry("C1/A.met", "  0.500"),
                               separator()};
    QCOMPARE(TextFile::readLines(r.report()), expected);
    QCOMPARE(r.result.reportFile, r.report());
    // Both files are read even though only A produces hits.
    QCOMPARE(r.result.filesRead, 2);
    // CR LF line ends in the code page, as every report of the system.
    QVERIFY(fileBytes(r.report()).startsWith("\r\n   Modules with number"));
}

void TestModuleRanking::listed_data()
{
    // Each entry is split at the bars into path, statements, complexity and quality, and the path
    // is relative to Metrics.
    QTest::addColumn<QStringList>("files");   // path|statements|complexity|quality
    QTest::addColumn<QStringList>("sizes");
    QTest::addColumn<QStringList>("complexities");
    QTest::addColumn<QStringList>("qualities");
    // Sizes and complexities rank from highest down and qualities from lowest up; B and A tie on
    // every value and appear with B before A.
    QTest::newRow("equal values by falling path")
        << QStringList{"C1/B.met|2000|0.9|0.1", "C1/A.met|2000|0.9|0.1", "C2/C.met|3000|0.8|0.2"}
        << QStringList{"C2/C.met=3000", "C1/B.met=2000", "C1/A.met=2000"}
        << QStringList{"C1/B.met=0.9", "C1/A.met=0.9", "C2/C.met=0.8"}
        << QStringList{"C1/B.met=0.1", "C1/A.met=0.1", "C2/C.met=0.2"};
    // 0.25 is exactly representable, so its hit is compared as 0.25 with no rounding.
    QTest::newRow("quality 0.25 listed as 0.25") << QStringList{"C1/A.met|10|0.1|0.25"} << QStringList{}
                                                 << QStringList{} << QStringList{"C1/A.met=0.25"};
    QTest::newRow("nothing reaches a limit") << QStringList{"C1/A.met|10|0.1|0.9"} << QStringList{} << QStringList{}
                                             << QStringList{};
    // Sizes of eight digits still rank by value.
    QTest::newRow("sizes past seven digits") << QStringList{"C1/A.met|12000000|0|1", "C1/B.met|9000000|0|1"}
                                             << QStringList{"C1/A.met=12000000", "C1/B.met=9000000"} << QStringList{}
                                             << QStringList{};
}

void TestModuleRanking::listed()
{
    QFETCH(QStringList, files);
    TRun r;
    for (const QString &f : files) {
        const QStringList p = f.split('|');
        // p[1] becomes the statement count and p[2] and p[3] are passed on as the texts written
        // into the file.
        r.write("Metrics/" + p[0], programMetrics(p[1].toInt(), p[2], p[3]));
    }
    QVERIFY2(r.run(), qPrintable(r.reporter.LastMessage()));
    QFETCH(QStringList, sizes);
    QFETCH(QStringList, complexities);
    QFETCH(QStringList, qualities);
    QCOMPARE(modules(r.result.sizes), sizes);
    QCOMPARE(modules(r.result.complexities), complexities);
    QCOMPARE(modules(r.result.qualities), qualities);
    const QStringList report = TextFile::readLines(r.report());
    // Each empty hit list produces one "<No hit>" line in its section.
    QCOMPARE(report.count("   <No hit>"), int(sizes.isEmpty()) + int(complexities.isEmpty()) + int(qualities.isEmpty()));
    if (!qualities.isEmpty())
        QVERIFY(report.contains(entry(files.first().section('|', 0, 0), QString::asprintf("%7.3f", r.result.qualities.first().value))));
}

// family is the number Known() reports, and -1 stands for a layout KeysOf does not recognise; size
// is the whole size line up to and including "= ".
void TestModuleRanking::keys_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("name");
    // For the program layout, the size key is the padded "Number of statements" line with "= "
    // (pad without its ">"), not the STMT line of the earlier block.
    QTest::newRow("program") << programMetrics(5, "0.1", "0.2") << 2 << pad("     Number of statements").chopped(1)
                             << "number of statements";
    QTest::newRow("database")
        << QStringList{"DATT Number of data attributes = > 12", "Database complexity = > 0.3", "Database quality = > 0.4"}
        << 0 << "DATT Number of data attributes = " << "number of data attributes";
    // The double blank before "=" stays in the key, but MetricName gives the lower-case name
    // without the leading letter or the inner padding.
    QTest::newRow("interface") << QStringList{"X Number of data variables declared  = > 4", "Y Interface complexity = > 1",
                                              "Z Interface quality = > 0.1"}
                               << 1 << "X Number of data variables declared  = " << "number of data variables declared";
    // The highest size line of the block above the complexity counts.
    QTest::newRow("size line further up")
        << QStringList{"A number of statements = > 1", "B number of statements = > 2", "C program complexity = > 1",
                       "D program quality = > 1"}
        << 2 << "A number of statements = " << "number of statements";
    // Here the complexity line is "Average design complexity", and the family is 4.
    QTest::newRow("design") << QStringList{"N Number of design entities = > 4", "Average design complexity = > 1",
                                           "Q Design quality = > 0.1"}
                            << 4 << "N Number of design entities = " << "number of design entities";
    // Complexity and quality lines without a size line above them are not enough to know the
    // layout.
    QTest::newRow("no size line") << QStringList{"C program complexity = > 1", "D program quality = > 1"} << -1 << ""
                                  << "";
    QTest::newRow("other layout") << QStringList{"Lines=27", "Module=ORDBATCH"} << -1 << "" << "";
    QTest::newRow("empty") << QStringList{} << -1 << "" << "";
}

void TestModuleRanking::keys()
{
    QFETCH(QStringList, lines);
    const TMetricsKeys keys = ModuleRanking::KeysOf(lines);
    QFETCH(int, family);
    QFETCH(QString, size);
    // Unknown keys are mapped to -1 so that one column covers both outcomes; size and name are
    // only checked when the layout is known.
    QCOMPARE(keys.Known() ? int(keys.family) : -1, family);
    if (family >= 0) {
        QCOMPARE(keys.size, size);
        QFETCH(QString, name);
        QCOMPARE(ModuleRanking::MetricName(keys.size), name);
    }
}

// With program metrics the top-level TOP.met is never ranked; with database metrics it is ranked
// only when TOP.xml sits beside it.
void TestModuleRanking::familyThinsTheFiles_data()
{
    QTest::addColumn<bool>("program");
    QTest::addColumn<bool>("xmlBeside");
    QTest::addColumn<QStringList>("sizes");
    QTest::newRow("program: top level ignored") << true << true << QStringList{"C1/A.met=5000"};
    QTest::newRow("database with xml") << false << true << QStringList{"TOP.met=7000", "C1/A.met=5000"};
    QTest::newRow("database without xml") << false << false << QStringList{"C1/A.met=5000"};
}

void TestModuleRanking::familyThinsTheFiles()
{
    QFETCH(bool, program);
    QFETCH(bool, xmlBeside);
    TRun r;
    // Complexity 0 and quality 1 stay clear of the default limits, so only the sizes 5000 and 7000
    // give hits.
    const auto metrics = [program](int n) {
        return program ? programMetrics(n, "0", "1")
                       : QStringList{QString("D Number of data attributes = > %1").arg(n), "Database complexity = > 0",
                                     "Database quality = > 1"};
    };
    r.write("Metrics/C1/A.met", metrics(5000));
    r.write("Metrics/TOP.met", metrics(7000));
    // The XML only has to exist; its content is not checked by this test.
    if (xmlBeside)
        r.write("Metrics/TOP.xml", {"<metrics/>"});
    QVERIFY2(r.run(), qPrintable(r.reporter.LastMessage()));
    QFETCH(QStringList, sizes);
    QCOMPARE(modules(r.result.sizes), sizes);
}

// first holds the bytes of the only .met file, which is also the first file the run reads.
void TestModuleRanking::refused_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QString>("message");
    QTest::newRow("no Metrics folder") << "" << QByteArray() << "No metrics file found in output directory";
    QTest::newRow("Metrics without .met") << "Metrics/C1/A.xml" << QByteArray("<x/>")
                                          << "No metrics file found in output directory";
    QTest::newRow("empty first file") << "Metrics/C1/A.met" << QByteArray() << "Unknown metrics file format - %1";
    // 13 bytes with NULs and a bare ">" and "quality" still count as an unknown format, not as
    // metrics.
    QTest::newRow("binary first file") << "Metrics/C1/A.met" << QByteArray("\x00\x01\xff>\x00quality\r\n\x7f", 13)
                                       << "Unknown metrics file format - %1";
    QTest::newRow("other layout") << "Metrics/C1/A.met" << QByteArray("Lines=27\r\nModule=X\r\n")
                                  << "Unknown metrics file format - %1";
    // A cut-off value: the conversion error names the file and line; nothing is written.
    QTest::newRow("cut off value") << "Metrics/C1/A.met"
                                   << programMetrics(5, "0.3", "").join("\r\n").toLatin1()
                                   << "'' is not a valid floating point value (%1, line 9)";
    // "12x" fails the integer conversion even though the complexity and quality lines that follow
    // are valid.
    QTest::newRow("size not a number") << "Metrics/C1/A.met"
                                       << QByteArray("Number of statements = > 12x\r\nprogram complexity = > 1\r\n"
                                                     "program quality = > 1\r\n")
                                       << "'12x' is not a valid integer value (%1, line 1)";
}

void TestModuleRanking::refused()
{
    QFETCH(QString, relative);
    QFETCH(QByteArray, first);
    TRun r;
    if (!relative.isEmpty())
        QVERIFY(writeBytes(r.dir.filePath(relative), first));
    QVERIFY(!r.run());
    QFETCH(QString, message);
    // The %1 is replaced with the full path of the written file; fixed messages are compared as
    // they stand.
    QCOMPARE(r.reporter.LastMessage(), message.contains("%1") ? message.arg(r.dir.filePath(relative)) : message);
    // A refused run must not leave a report behind.
    QVERIFY(!QFileInfo::exists(r.report()));
}

void TestModuleRanking::limitsFromTexts_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("complexity");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<bool>("valid");
    QTest::newRow("dialog defaults") << "0001000" << "0.7  " << "0.5  " << true;
    // Blanks around the values are ignored, and "0." reads as zero.
    QTest::newRow("blanks around") << "   1200" << "0.25 " << "0.   " << true;
    QTest::newRow("empty statements") << "       " << "0.7" << "0.5" << false;
    // Only a point is accepted as the decimal mark, so "0,7" is refused.
    QTest::newRow("comma decimal") << "100" << "0,7" << "0.5" << false;
    QTest::newRow("not finite") << "100" << "inf" << "0.5" << false;
}

void TestModuleRanking::limitsFromTexts()
{
    QFETCH(QString, statements);
    QFETCH(QString, complexity);
    QFETCH(QString, quality);
    QFETCH(bool, valid);
    try {
        // An invalid text makes FromTexts throw EConvertError; the catch then requires the row to
        // be marked invalid.
        const TModuleRankingLimits l = TModuleRankingLimits::FromTexts(statements, complexity, quality);
        QVERIFY(valid);
        QCOMPARE(l.statements, statements.trimmed().toInt());
        QCOMPARE(l.complexity, complexity.trimmed().toDouble());
        QCOMPARE(l.quality, quality.trimmed().toDouble());
    } catch (const EConvertError &e) {
        QVERIFY2(!valid, qPrintable(e.message()));
    }
    // FromList takes the three limits separated by commas, so decimals must use a point; with only
    // two values it throws.
    const TModuleRankingLimits fromList = TModuleRankingLimits::FromList("1500,0.8,0.4");
    QCOMPARE(fromList.statements, 1500);
    QCOMPARE(fromList.complexity, 0.8);
    QVERIFY_THROWS_EXCEPTION(EConvertError, TModuleRankingLimits::FromList("1500,0.8"));
}

// A 50 MB file and a binary one after a good first file count for nothing
// and stop nothing.
void TestModuleRanking::largeAndBinaryFilesLaterInTheList()
{
    TRun r;
    r.write("Metrics/C1/A.met", programMetrics(4000, "0.9", "0.1"));
    // 50 MiB of 'x' with a line break every 100 bytes, a file of well-formed lines that fit no
    // metrics layout.
    QByteArray big(50 * 1024 * 1024, 'x');
    for (qsizetype i = 100; i < big.size(); i += 100)
        big[i] = '\n';
    QVERIFY(writeBytes(r.dir.filePath("Metrics/C1/B.met"), big));
    // Five bytes with NUL and a bare ">" are the binary file; the same content as the first file
    // would be refused as an unknown format.
    QVERIFY(writeBytes(r.dir.filePath("Metrics/C1/C.met"), QByteArray("\x00\xff\xfe>\x01", 5)));
    QVERIFY2(r.run(), qPrintable(r.reporter.LastMessage()));
    QCOMPARE(modules(r.result.sizes), QStringList{"C1/A.met=4000"});
    // The large and binary files count as read but add no hits.
    QCOMPARE(r.result.filesRead, 3);
}

// bigDirectoryLimit is the number of files found that must be exceeded before progress is shown;
// steps is the expected maximum.
void TestModuleRanking::progressOnlyForManyFiles_data()
{
    QTest::addColumn<int>("bigDirectoryLimit");
    QTest::addColumn<int>("steps");
    // Three files found against a limit of 2 turns progress on, with a maximum of 3.
    QTest::newRow("more files than the limit") << 2 << 3;
    // Three files against a limit of 3 leave progress untouched, so the maximum, value and title
    // stay empty.
    QTest::newRow("as many as the limit") << 3 << 0;
}

void TestModuleRanking::progressOnlyForManyFiles()
{
    TRun r;
    for (const char *f : {"Metrics/C1/A.met", "Metrics/C1/B.met", "Metrics/TOP.met"})
        r.write(f, programMetrics(10, "0", "1"));
    QFETCH(int, bigDirectoryLimit);
    TConsoleProgress progress(false);
    // The ranking reports to this progress object, and the limit replaces the default threshold.
    TModuleRanking ranking(r.reporter, &progress, bigDirectoryLimit);
    QVERIFY(RunCommand(&r.reporter, [&] { ranking.Run(r.dir.path(), {}); }));
    QFETCH(int, steps);
    // Every file found counts in the caption; the top-level one is not read.
    QCOMPARE(progress.Maximum(), steps);
    // The value stops at 2 because only the two files in C1 advance it.
    QCOMPARE(progress.Value(), steps ? 2 : 0);
    QCOMPARE(progress.Title(), steps ? QString("Searching for exceptional modules in 3 metrics files") : QString());
}

QTEST_GUILESS_MAIN(TestModuleRanking)
#include "tst_moduleranking.moc"
