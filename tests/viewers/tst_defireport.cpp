/*
 * Tests the defi report parser TDefiReport, its line classifiers in DefiLines, and the tree model
 * TDefiTreeModel built over a parsed report. It also tests the helpers that place a report in the
 * output tree and locate its sources. Reports are assembled from helper functions that copy the
 * analyser's framed layout of header, violation, listing and statistics lines. A parsed report
 * reaches the model through SetReport and then Build in a sort order; dump flattens the model into
 * indented text, so a whole tree compares as one string. badInput writes its bytes to disk and
 * reads them through both Load and ReadDeficiencyEntries.
 */
#include "DefiReport.h"
#include "DefiTreeModel.h"

#include "Errors.h"
#include "TestFiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The border line that opens and closes header and statistics blocks.
const QString kFrame = QStringLiteral("+------------------------------------------------------------------------------+");

// A negative field width in QString::arg left-aligns, so the source name is padded with trailing
// spaces to 52 characters before the page marker.
QString header(const QString &source)
{
    return QStringLiteral("|   SOURCE: %1").arg(source, -52) + QStringLiteral("PAGE: 1        |");
}

// The tag fills the level column, and the rule is left-aligned in 69 characters before the closing
// bar.
QString violation(const char *tag, const QString &rule)
{
    return QStringLiteral("| %1 | %2 |").arg(QLatin1String(tag)).arg(rule, -69);
}

// The number is right-aligned in six characters after the bar, so listing(49) gives "|    49 |
// MOVE A TO B.".
QString listing(int line, const QString &text = QStringLiteral("  MOVE A TO B."))
{
    return QStringLiteral("|%1 | %2").arg(line, 6).arg(text);
}

// Ten counter lines between two borders, each value right-aligned in seven characters; only the
// three violation counts vary.
QStringList statistics(int major, int medium, int minor)
{
    return {kFrame,
            QStringLiteral("|   Number of major Rule Violations =  %1 |").arg(major, 7),
            QStringLiteral("|   Number of medium Rule Violations = %1 |").arg(medium, 7),
            QStringLiteral("|   Number of minor Rule Violations =  %1 |").arg(minor, 7),
            QStringLiteral("|   Number of programs =               %1 |").arg(1, 7),
            QStringLiteral("|   Number of source lines =           %1 |").arg(80, 7),
            QStringLiteral("|   Number of statements =             %1 |").arg(27, 7),
            QStringLiteral("|   Number of paragraphs =             %1 |").arg(7, 7),
            QStringLiteral("|   Cyclomatic complexity =            %1 |").arg(8, 7),
            QStringLiteral("|   Degree of conformity =             %1 |").arg(QStringLiteral("0.251"), 7),
            QStringLiteral("|   Program quality =                  %1 |").arg(QStringLiteral("0.496"), 7),
            kFrame};
}

// A report as our analyser writes it: two sources, violations of all levels.
QStringList twoSources()
{
    QStringList r;
    r << kFrame << header(QStringLiteral("ORDBATCH\\ORDBATCH.cbl")) << kFrame;
    // The deficiency has a free-text line before its listing.
    r << violation("DEFI", QStringLiteral("R001 GO TO statement used"))
      << QStringLiteral("|      |   ORDBATCH: GO TO 2000-EXIT") << listing(49);
    // A warning over three listing lines, 71 to 73.
    r << violation("WARN", QStringLiteral("R007 Hard-coded literal")) << QStringLiteral("|      |   Literal 4")
      << listing(71) << listing(72) << listing(73);
    // The problem has no free-text line.
    r << violation("PROB", QStringLiteral("R002 Missing file status")) << listing(12);
    r << statistics(1, 1, 1);
    // The second source repeats R001, so one rule spans two sources.
    r << kFrame << header(QStringLiteral("COPYLIB\\ORDREC.cpy")) << kFrame;
    r << violation("DEFI", QStringLiteral("R001 GO TO statement used")) << listing(5);
    r << statistics(0, 1, 0);
    return r;
}

// The tree as indented captions, one node a line; "*" marks nodes with a descriptor.
QString dump(const TDefiTreeModel &model, const QModelIndex &parent = QModelIndex(), int depth = 0)
{
    // Recursion visits each node's children right after the node, so the text follows the tree's
    // display order.
    QString out;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex i = model.index(row, 0, parent);
        out += QString(depth, u' ') + i.data().toString() + (model.DescriptorOf(i) ? QStringLiteral("*") : QString()) + u'\n';
        out += dump(model, i, depth + 1);
    }
    return out;
}

} // namespace

// Each data-driven slot is paired with its _data rows; QTEST_GUILESS_MAIN below runs them without
// a GUI application.
class TestDefiReport : public QObject
{
    Q_OBJECT
private slots:
    void lineParts_data();
    void lineParts();
    void parse();
    void violationWithoutLines();
    void duplicateSources_data();
    void duplicateSources();
    void badInput_data();
    void badInput();
    void unreadable();
    void tree_data();
    void tree();
    void treeSelectable();
    void place_data();
    void place();
    void refusal_data();
    void refusal();
    void locate_data();
    void locate();
};

void TestDefiReport::lineParts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("source");   // "-": no source header
    QTest::addColumn<int>("number");       // -1: no listing line

    // Levels are PROB 1, DEFI 2 and WARN 3, with 0 for any other line.
    QTest::newRow("problem") << violation("PROB", QStringLiteral("R002 Missing file status")) << 1
                             << QStringLiteral("R002 Missing file status") << QStringLiteral("-") << -1;
    QTest::newRow("deficiency") << QStringLiteral("| DEFI | R001 GO TO |") << 2 << QStringLiteral("R001 GO TO")
                                << QStringLiteral("-") << -1;
    // A violation line without its closing bar still yields the rule.
    QTest::newRow("warning cut off") << QStringLiteral("| WARN | R007 literal") << 3 << QStringLiteral("R007 literal")
                                     << QStringLiteral("-") << -1;
    // Tags match only in upper case.
    QTest::newRow("lower case tag") << QStringLiteral("| prob | R1 |") << 0 << QString() << QStringLiteral("-") << -1;
    // The source name drops the first part of the path: module\file gives the file, while a drive
    // path loses only the drive and keeps the folder after it.
    QTest::newRow("module and file") << header(QStringLiteral("ORDBATCH\\ORDBATCH.cbl")) << 0 << QString()
                                     << QStringLiteral("ORDBATCH.cbl") << -1;
    QTest::newRow("drive path keeps folder") << header(QStringLiteral("C:\\SRC\\PROG.CBL")) << 0 << QString()
                                             << QStringLiteral("SRC\\PROG.CBL") << -1;
    // Slashes split the path as backslashes do.
    QTest::newRow("slash path") << header(QStringLiteral("MOD/PROG.CBL")) << 0 << QString()
                                << QStringLiteral("PROG.CBL") << -1;
    QTest::newRow("bare name") << QStringLiteral("|   SOURCE: PROG.CBL |") << 0 << QString()
                               << QStringLiteral("PROG.CBL") << -1;
    // The listing number is the digits between the first two bars; seven digits still parse.
    QTest::newRow("listing") << listing(49) << 0 << QString() << QStringLiteral("-") << 49;
    QTest::newRow("listing wide") << QStringLiteral("|1234567| x") << 0 << QString() << QStringLiteral("-") << 1234567;
    // A blank number column is not a listing line.
    QTest::newRow("free text") << QStringLiteral("|      |   ORDBATCH: GO TO") << 0 << QString()
                               << QStringLiteral("-") << -1;
    QTest::newRow("frame") << kFrame << 0 << QString() << QStringLiteral("-") << -1;
    // A lone bar is none of these kinds.
    QTest::newRow("one character") << QStringLiteral("|") << 0 << QString() << QStringLiteral("-") << -1;
}

void TestDefiReport::lineParts()
{
    QFETCH(QString, line);
    QFETCH(int, level);
    QFETCH(QString, rule);
    QFETCH(QString, source);
    QFETCH(int, number);
    QCOMPARE(DefiLines::LevelOf(line), level);
    // Rule and source names are checked only on lines of that kind.
    if (level)
        QCOMPARE(DefiLines::RuleName(line), rule);
    QCOMPARE(DefiLines::IsSourceHeader(line), source != QLatin1String("-"));
    if (source != QLatin1String("-"))
        QCOMPARE(DefiLines::SourceName(line), source);
    // n starts at -1 and is compared only when a number is expected.
    int n = -1;
    QCOMPARE(DefiLines::ListingNumber(line, n), number >= 0);
    if (number >= 0)
        QCOMPARE(n, number);
}

void TestDefiReport::parse()
{
    TDefiReport r;
    r.Parse(twoSources());
    // Sources come in file order, while the rule names come back distinct and sorted: R002 before
    // R007, though R007 came first in the file.
    QCOMPARE(r.SourceNames(), QStringList({QStringLiteral("ORDBATCH.cbl"), QStringLiteral("ORDREC.cpy")}));
    QCOMPARE(r.RuleNames(), QStringList({QStringLiteral("R001 GO TO statement used"), QStringLiteral("R002 Missing file status"),
                                         QStringLiteral("R007 Hard-coded literal")}));
    // One statistics text per block.
    QCOMPARE(r.StatisticsTexts().size(), 2);
    // Statistics texts lose the leading bar and spaces but keep the inner spacing, and their ten
    // lines are joined by nine CRLFs.
    QVERIFY(r.StatisticsTextOf(1).startsWith(QStringLiteral("Number of major Rule Violations =        0\r\n")));
    QVERIFY(r.StatisticsTextOf(1).section(QStringLiteral("\r\n"), -1).startsWith(QStringLiteral("Program quality =")));
    QCOMPARE(r.StatisticsTextOf(1).count(QStringLiteral("\r\n")), 9);

    // Entries keep file order.
    const QList<TDefiEntry> e = r.Entries();
    QCOMPARE(e.size(), 4);
    QCOMPARE(e[0].File, QStringLiteral("ORDBATCH.cbl"));
    QCOMPARE(e[0].Rule, QStringLiteral("R001 GO TO statement used"));
    QCOMPARE(e[0].Level, 2);
    // Text is the free-text line without its bar columns and leading spaces.
    QCOMPARE(e[0].Text, QStringLiteral("ORDBATCH: GO TO 2000-EXIT"));
    // Three listing lines give FirstLine 71 and LastLine 73.
    QCOMPARE(std::make_pair(e[1].FirstLine, e[1].LastLine), std::make_pair(71, 73));
    QCOMPARE(e[2].Level, 1);
    // The problem without a free-text line has empty Text.
    QCOMPARE(e[2].Text, QString());
    QCOMPARE(e[3].File, QStringLiteral("ORDREC.cpy"));
    // The single listing line of ORDREC.cpy gives the range 5-5.
    QCOMPARE(std::make_pair(e[3].FirstLine, e[3].LastLine), std::make_pair(5, 5));
}

void TestDefiReport::violationWithoutLines()
{
    // A violation followed directly by the next one shows that one's last line.
    TDefiReport r;
    // Listing 3 comes before any violation, and A has no listing of its own before B begins.
    r.Parse({header(QStringLiteral("M\\P.cbl")), listing(3), violation("DEFI", QStringLiteral("A")),
             violation("WARN", QStringLiteral("B")), listing(10), listing(14)});
    QCOMPARE(r.Descriptors().size(), 2);
    // A takes only B's last line, 14-14, while B spans 10-14.
    QCOMPARE(r.Descriptors()[0].FirstLine, 14);
    QCOMPARE(r.Descriptors()[0].LastLine, 14);
    // RangeCaption gives one number when first and last agree, otherwise "first-last".
    QCOMPARE(TDefiTreeModel::RangeCaption(r.Descriptors()[0]), QStringLiteral("14"));
    QCOMPARE(TDefiTreeModel::RangeCaption(r.Descriptors()[1]), QStringLiteral("10-14"));
}

void TestDefiReport::duplicateSources_data()
{
    // errors makes duplicates count as errors; statisticsBetween puts a statistics block before
    // the second header.
    QTest::addColumn<bool>("errors");
    QTest::addColumn<bool>("statisticsBetween");
    QTest::addColumn<int>("duplicates");
    QTest::addRow("other languages ignore them") << false << true << 0;
    // A repeat after a statistics block is recorded as a duplicate.
    QTest::addRow("DLI after statistics") << true << true << 1;
    // A repeat with no statistics between is not counted, as if the same source went on to a new
    // page.
    QTest::addRow("DLI page header") << true << false << 0;
}

void TestDefiReport::duplicateSources()
{
    QFETCH(bool, errors);
    QFETCH(bool, statisticsBetween);
    QFETCH(int, duplicates);
    // A.cbl and a.CBL differ only in case.
    QStringList lines{header(QStringLiteral("M\\A.cbl")), violation("DEFI", QStringLiteral("R1")), listing(1)};
    if (statisticsBetween)
        lines << statistics(0, 1, 0);
    lines << header(QStringLiteral("M\\a.CBL")) << violation("WARN", QStringLiteral("R2")) << listing(2);
    TDefiReport r;
    r.Parse(lines, errors);
    // The names match case-insensitively, so one source holds both violations and the first
    // spelling is kept.
    QCOMPARE(r.SourceNames(), QStringList{QStringLiteral("A.cbl")});
    QCOMPARE(r.DuplicateSources().size(), duplicates);
    QCOMPARE(r.Descriptors().size(), 2);
    QCOMPARE(r.Descriptors()[1].SourceIndex, 0);
}

void TestDefiReport::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("descriptors");
    QTest::addColumn<int>("statistics");
    QTest::addColumn<QString>("lastRange");

    QTest::addRow("empty") << QByteArray() << 0 << 0 << QString();
    // The two-source report is joined with CRLF and then cut five characters before the last
    // "Number of source lines", inside the second statistics block.
    QByteArray cut = twoSources().join(QStringLiteral("\r\n")).toLatin1();
    cut.truncate(cut.lastIndexOf("Number of source lines") - 5);
    // The cut block still counts: there are two statistics texts, all four violations, and the
    // last range is 5.
    QTest::addRow("cut in the statistics") << cut << 4 << 2 << QStringLiteral("5");
    // A trailing violation with no listing after it gets the range caption "?".
    QTest::addRow("cut after a violation")
        << QByteArray("|   SOURCE: M\\P.cbl |\r\n| DEFI | R1 |\r\n|     7 | x\r\n| WARN | R2 |") << 2 << 0
        << QStringLiteral("?");
    // 4096 random bytes from a fixed seed, so every run sees the same data; one byte is forced to
    // zero so the buffer holds at least one zero.
    QByteArray binary(4096, '\0');
    QRandomGenerator rng(7);
    for (char &c : binary)
        c = char(rng.bounded(256));
    binary[100] = '\0';
    QTest::addRow("binary") << binary << 0 << 0 << QString();
    // Files in other report layouts have no framed violations and give nothing.
    QTest::addRow("metrics file") << QByteArray("COBReDoc metrics of X\r\nPrograms: 1, sources: 1\r\n"
                                                "LOC  Lines of code                                = >         80\r\n")
                                  << 0 << 0 << QString();
    QTest::addRow("ranking layout") << QByteArray("\r\n   Major deficiences sorted by name\r\n  -----\r\n"
                                                  "   R001 GO TO                                                             3\r\n")
                                    << 0 << 0 << QString();
    // 50 MB of one violation's listing: read whole, one range.
    QByteArray big = "|   SOURCE: M\\BIG.cbl |\r\n| PROB | R9 |\r\n";
    // Every listing line carries number 1, so the range starts at 1; the closing line numbered
    // 2000 ends it.
    const QByteArray line = QByteArray("|") + QByteArray::number(1).rightJustified(6, ' ') + " | " + QByteArray(60, 'X') + "\r\n";
    // Reserving once avoids repeated reallocation while about 50 MB are appended.
    big.reserve(50 * 1024 * 1024 + line.size());
    while (big.size() < 50 * 1024 * 1024)
        big += line;
    // Here the number column is seven characters wide, one more than listing() writes.
    big += "|   2000 | end\r\n";
    QTest::addRow("50 MB") << big << 1 << 0 << QStringLiteral("1-2000");
}

void TestDefiReport::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, descriptors);
    QFETCH(int, statistics);
    QFETCH(QString, lastRange);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("R.def"));
    // The bytes go to disk so that Load reads them as a file.
    QVERIFY(writeBytes(path, bytes));
    TDefiReport r;
    r.Load(path);
    QCOMPARE(r.Descriptors().size(), descriptors);
    QCOMPARE(r.StatisticsTexts().size(), statistics);
    // HasStatistics must agree with the statistics count.
    QCOMPARE(r.HasStatistics(), statistics > 0);
    if (!lastRange.isEmpty())
        QCOMPARE(TDefiTreeModel::RangeCaption(r.Descriptors().last()), lastRange);
    // Every order builds over whatever was read.
    TDefiTreeModel model;
    model.SetReport(&r);
    for (TDefiSortOrder order : {TDefiSortOrder::BySource, TDefiSortOrder::ByLevel, TDefiSortOrder::ByRuleName}) {
        model.Build(order);
        // Sorted holds one entry per descriptor in every order, and rows exist only when
        // descriptors do.
        QCOMPARE(model.Sorted().size(), descriptors);
        QCOMPARE(model.rowCount() > 0, descriptors > 0);
    }
    // ReadDeficiencyEntries reads the same file separately and must agree on the count.
    QCOMPARE(ReadDeficiencyEntries(path).size(), descriptors);
}

void TestDefiReport::unreadable()
{
    QTemporaryDir dir;
    // A missing file throws EFileError and does not return an empty list.
    QVERIFY_THROWS_EXCEPTION(EFileError, ReadDeficiencyEntries(dir.filePath(QStringLiteral("missing.def"))));
}

void TestDefiReport::tree_data()
{
    QTest::addColumn<QStringList>("report");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("expected");

    // Under each source the level groups run problems, defi's, warnings; source and range nodes
    // carry a descriptor, group and rule nodes don't.
    QTest::addRow("by source") << twoSources() << int(TDefiSortOrder::BySource)
                               << QStringLiteral("ORDBATCH.cbl*\n"
                                                 " Problems\n  R002 Missing file status\n   12*\n"
                                                 " Defi's\n  R001 GO TO statement used\n   49*\n"
                                                 " Warnings\n  R007 Hard-coded literal\n   71-73*\n"
                                                 "ORDREC.cpy*\n Defi's\n  R001 GO TO statement used\n   5*\n");
    // By level, each source node sits below its rule and above the range.
    QTest::addRow("by level") << twoSources() << int(TDefiSortOrder::ByLevel)
                              << QStringLiteral("Problems\n R002 Missing file status\n  ORDBATCH.cbl*\n   12*\n"
                                                "Defi's\n R001 GO TO statement used\n  ORDBATCH.cbl*\n   49*\n"
                                                "  ORDREC.cpy*\n   5*\n"
                                                "Warnings\n R007 Hard-coded literal\n  ORDBATCH.cbl*\n   71-73*\n");
    // No level nodes; inside a rule the problems come before the warnings.
    const QStringList levels{header(QStringLiteral("M\\B.cbl")), violation("WARN", QStringLiteral("R1")), listing(3),
                             header(QStringLiteral("M\\A.cbl")), violation("WARN", QStringLiteral("R1")), listing(8),
                             violation("PROB", QStringLiteral("R1")), listing(9)};
    QTest::addRow("by rule") << levels << int(TDefiSortOrder::ByRuleName)
                             << QStringLiteral("R1\n A.cbl*\n  9*\n  8*\n B.cbl*\n  3*\n");
    // The same rule and range twice under one source: one range node.
    const QStringList twice{header(QStringLiteral("M\\A.cbl")), violation("DEFI", QStringLiteral("R1")), listing(4),
                            listing(5), violation("DEFI", QStringLiteral("R1")), listing(4), listing(5),
                            violation("DEFI", QStringLiteral("R1")), listing(6)};
    QTest::addRow("one range node") << twice << int(TDefiSortOrder::BySource)
                                    << QStringLiteral("A.cbl*\n Defi's\n  R1\n   4-5*\n   6*\n");
    // Ordered by line inside a level: a rule met again gets a node again.
    const QStringList interleaved{header(QStringLiteral("M\\A.cbl")), violation("DEFI", QStringLiteral("R1")), listing(4),
                                  violation("DEFI", QStringLiteral("R2")), listing(5),
                                  violation("DEFI", QStringLiteral("R1")), listing(6)};
    QTest::addRow("rules by line") << interleaved << int(TDefiSortOrder::BySource)
                                   << QStringLiteral("A.cbl*\n Defi's\n  R1\n   4*\n  R2\n   5*\n  R1\n   6*\n");
    // Violations before any header fall under a source named "?".
    QTest::addRow("no source header") << QStringList{violation("DEFI", QStringLiteral("R1")), listing(4)}
                                      << int(TDefiSortOrder::BySource) << QStringLiteral("?*\n Defi's\n  R1\n   4*\n");
}

void TestDefiReport::tree()
{
    QFETCH(QStringList, report);
    QFETCH(int, order);
    QFETCH(QString, expected);
    TDefiReport r;
    r.Parse(report);
    TDefiTreeModel model;
    model.SetReport(&r);
    // Built in another order first: a rebuild leaves nothing of it behind.
    model.Build(order == 0 ? TDefiSortOrder::ByRuleName : TDefiSortOrder::BySource);
    model.Build(TDefiSortOrder(order));
    QCOMPARE(dump(model), expected);
}

void TestDefiReport::treeSelectable()
{
    TDefiReport r;
    r.Parse(twoSources());
    TDefiTreeModel model;
    model.SetReport(&r);
    model.Build(TDefiSortOrder::ByLevel);
    // The first row at each depth leads to Problems, R002, ORDBATCH.cbl and then range 12.
    const QModelIndex level = model.index(0, 0);
    const QModelIndex rule = model.index(0, 0, level);
    const QModelIndex source = model.index(0, 0, rule);
    const QModelIndex range = model.index(0, 0, source);
    // Group and rule nodes cannot be selected; source nodes can.
    QVERIFY(!(model.flags(level) & Qt::ItemIsSelectable));
    QVERIFY(!(model.flags(rule) & Qt::ItemIsSelectable));
    QVERIFY(model.flags(source) & Qt::ItemIsSelectable);
    // Depth counts from 0 at the top level, so a range node is at depth 3.
    QCOMPARE(model.DepthOf(range), 3);
    QCOMPARE(model.parent(range), source);
    QCOMPARE(model.DescriptorOf(range)->FirstLine, 12);
    // SourceIndex is a position in SourceNames.
    QCOMPARE(r.SourceNames()[model.DescriptorOf(range)->SourceIndex], QStringLiteral("ORDBATCH.cbl"));
}

void TestDefiReport::place_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("caption");
    // The path relative to Defis names the component, the module and the report file.
    QTest::addRow("component, module, source") << QStringLiteral("BATCH\\ORDBATCH\\ORDBATCH.def")
                                               << QStringLiteral("Component: BATCH Module: ORDBATCH Source: ORDBATCH.def");
    QTest::addRow("slashes") << QStringLiteral("BATCH/ORDBATCH/ORDBATCH.def")
                             << QStringLiteral("Component: BATCH Module: ORDBATCH Source: ORDBATCH.def");
    // With one folder, the report name becomes the module and is not repeated as the source.
    QTest::addRow("module report") << QStringLiteral("BATCH\\ORDBATCH.def")
                                   << QStringLiteral("Component: BATCH Module: ORDBATCH");
    // With no folder, the report name becomes the component.
    QTest::addRow("directly in Defis") << QStringLiteral("ORDBATCH.def") << QStringLiteral("Component: ORDBATCH");
}

void TestDefiReport::place()
{
    QFETCH(QString, relative);
    QFETCH(QString, caption);
    QCOMPARE(TDefiReportPlace::FromRelativePath(relative).Caption(), caption);
}

void TestDefiReport::refusal_data()
{
    QTest::addColumn<QString>("file");      // below the temporary folder
    QTest::addColumn<QString>("output");    // below the temporary folder; "-": empty
    QTest::addColumn<QString>("message");   // %1: the file as given

    // An empty message means the file is accepted.
    QTest::addRow("report") << QStringLiteral("out/Defis/A/B/C.def") << QStringLiteral("out") << QString();
    // The Defis folder matches case-insensitively.
    QTest::addRow("other case") << QStringLiteral("out/defis/A/B/C.def") << QStringLiteral("out") << QString();
    QTest::addRow("other project") << QStringLiteral("other/Defis/A/B/C.def") << QStringLiteral("out")
                                   << QStringLiteral("File %1 doesn't belong to the current project");
    // A path that leaves Defis through .. is refused, although it stays inside out and the file
    // exists.
    QTest::addRow("out of Defis by ..") << QStringLiteral("out/Defis/../Metrics/C.def") << QStringLiteral("out")
                                        << QStringLiteral("File %1 doesn't belong to the current project");
    // Without an output directory the file is refused.
    QTest::addRow("no output directory") << QStringLiteral("out/Defis/A/B/C.def") << QStringLiteral("-")
                                         << QStringLiteral("File %1 doesn't belong to the current project");
    // A file that is placed correctly but does not exist gets its own message.
    QTest::addRow("missing") << QStringLiteral("out/Defis/A/B/D.def") << QStringLiteral("out")
                             << QStringLiteral("File %1 doesn't exist");
}

void TestDefiReport::refusal()
{
    QFETCH(QString, file);
    QFETCH(QString, output);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The files for every row exist except D.def, and Metrics/C.def is there so the .. row points
    // at a real file.
    for (const char *p : {"out/Defis/A/B/C.def", "out/defis/A/B/C.def", "other/Defis/A/B/C.def", "out/Metrics/C.def"})
        QVERIFY(writeBytes(dir.filePath(QLatin1String(p)), "x"));
    const QString path = dir.filePath(file);
    const QString outputDir = output == QLatin1String("-") ? QString() : dir.filePath(output);
    // %1 is filled with the path exactly as passed.
    QCOMPARE(DefiReports::Refusal(path, outputDir), message.isEmpty() ? QString() : message.arg(path));
}

void TestDefiReport::locate_data()
{
    QTest::addColumn<QString>("report");   // relative to Defis
    QTest::addColumn<QString>("source");   // as the report names it
    QTest::addColumn<QString>("expected"); // below the root; "!" + path: not found, that path named

    // The source is first looked for at root/component/module/name.
    QTest::addRow("component and module") << QStringLiteral("BATCH/ORDBATCH/ORDBATCH.def") << QStringLiteral("ORDBATCH.cbl")
                                          << QStringLiteral("root/BATCH/ORDBATCH/ORDBATCH.cbl");
    // Case does not matter, and the file's own spelling comes back.
    QTest::addRow("other case") << QStringLiteral("BATCH/ORDBATCH/ORDBATCH.def") << QStringLiteral("ordbatch.CBL")
                                << QStringLiteral("root/BATCH/ORDBATCH/ORDBATCH.cbl");
    // A name without an extension finds the file with the language code as its extension.
    QTest::addRow("language extension") << QStringLiteral("BATCH/RATE/RATE.def") << QStringLiteral("RATE")
                                        << QStringLiteral("root/BATCH/RATE/RATE.COB");
    // When component/module holds nothing, root/module is tried.
    QTest::addRow("without component") << QStringLiteral("X/LONE/LONE.def") << QStringLiteral("LONE.cbl")
                                       << QStringLiteral("root/LONE/LONE.cbl");
    // Found through the Files entry named INQ.cbl, which exists, and not through the Y.cbl entry.
    QTest::addRow("from the list") << QStringLiteral("ONLINE/INQ/INQ.def") << QStringLiteral("INQ.cbl")
                                   << QStringLiteral("elsewhere/INQ.cbl");
    // When nothing is found, the path named is root/module/name.
    QTest::addRow("gone") << QStringLiteral("BATCH/GONE/GONE.def") << QStringLiteral("GONE.cbl")
                          << QStringLiteral("!root/GONE/GONE.cbl");
    // With a matching Files entry whose file is gone, that entry's path is the one named.
    QTest::addRow("list entry gone") << QStringLiteral("ONLINE/OLD/OLD.def") << QStringLiteral("OLD.cbl")
                                     << QStringLiteral("!moved/OLD.cbl");
}

void TestDefiReport::locate()
{
    QFETCH(QString, report);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const char *p : {"root/BATCH/ORDBATCH/ORDBATCH.cbl", "root/BATCH/RATE/RATE.COB", "root/LONE/LONE.cbl",
                          "elsewhere/INQ.cbl"})
        QVERIFY(writeBytes(dir.filePath(QLatin1String(p)), "x"));
    TDefiSourceLookup lookup;
    lookup.CommonRoot = dir.filePath(QStringLiteral("root"));
    lookup.LanguageCode = QStringLiteral("COB");
    // Of these paths, only elsewhere/INQ.cbl exists on disk.
    lookup.Files = {{dir.filePath(QStringLiteral("b/X.cbl")), QStringLiteral("BATCH"), QStringLiteral("X"), QStringLiteral("X.cbl")},
                    {dir.filePath(QStringLiteral("elsewhere/Y.cbl")), QStringLiteral("ONLINE"), QStringLiteral("INQ"), QStringLiteral("Y.cbl")},
                    {dir.filePath(QStringLiteral("elsewhere/INQ.cbl")), QStringLiteral("ONLINE"), QString(), QStringLiteral("INQ.cbl")},
                    {dir.filePath(QStringLiteral("moved/OLD.cbl")), QStringLiteral("ONLINE"), QStringLiteral("OLD"), QStringLiteral("OLD.cbl")}};
    bool found = false;
    // found reports success; the returned path is set either way, and when nothing was found it
    // names the place looked at.
    const QString path = lookup.Locate(TDefiReportPlace::FromRelativePath(report), source, found);
    QCOMPARE(found, !expected.startsWith(u'!'));
    // A leading "!" in expected is cut off before comparing.
    QCOMPARE(path, dir.filePath(found ? expected : expected.mid(1)));
}

QTEST_GUILESS_MAIN(TestDefiReport)
#include "tst_defireport.moc"
