// Deficiency ranking over deficiency reports, without a window.
#include "TestFiles.h"
#include "core/TestReporter.h"

#include "Commands.h"
#include "DeficiencyRanking.h"
#include "TextFile.h"

#include <QTemporaryDir>
#include <QtTest>

// Qt Test pairs each slot ending in _data with the slot of the same name, running the test once
// per row added there and fetching the columns with QFETCH.
class TestDeficiencyRanking : public QObject
{
    Q_OBJECT
private slots:
    void violations_data();
    void violations();
    void wholeReport();
    void counted_data();
    void counted();
    void refused_data();
    void refused();
    void analyserReportsAndBadFiles();
};

namespace {

// A line of the analyser's list layout.
QString listed(const QString &kind, const QString &rule) { return "| " + kind + " | " + rule.leftJustified(69) + "|"; }
// A framed line and the detail line below it with the rule number in columns 18 to 22.
QString framed(const QString &kind) { return "       | " + kind + "  | 0049 |"; }
// The number is right-justified in five columns after 17 blanks, so detail("12", "twelve") gives
// 17 blanks, "   12", two blanks and "twelve", putting the number in columns 18 to 22.
QString detail(const QString &number, const QString &text) { return QString(17, ' ') + number.rightJustified(5) + "  " + text; }
// The rule starts after ten blanks and is padded to 53 characters, so it reaches the closing bar
// at a fixed column, as in the analyser's compact layout.
QString compact(const QString &kind, const QString &rule) { return "|" + kind + " |" + QString(10, ' ') + rule.leftJustified(53) + "|"; }

// Two blanks and 77 dashes, the rule line that frames every section of the ranking report.
QString separator() { return "  " + QString(77, '-'); }

// Each test gets its own temporary output directory; the reporter keeps the last message of a
// refused run, and result holds what the last successful Run returned.
struct TRun
{
    QTemporaryDir dir;
    TTestReporter reporter;
    TDeficiencyRankingResult result;

    void write(const QString &relative, const QStringList &lines)
    {
        // Reports sit in subfolders such as Defis/C1, so the folder chain is created before the
        // lines are written.
        QDir().mkpath(QFileInfo(dir.filePath(relative)).path());
        TextFile::writeLines(dir.filePath(relative), lines);
    }
    bool run()
    {
        TDeficiencyRanking ranking(reporter);
        // RunCommand's return value is the pass or refusal that the tests check; result is only
        // assigned if Run returns normally, and the lambda captures by reference so the assignment
        // reaches this struct.
        return RunCommand(&reporter, [&] { result = ranking.Run(dir.path()); });
    }
    // The report always lands under this fixed name in the output directory itself.
    QString report() const { return dir.filePath("Rule Violations.txt"); }
};

// Turns each rule into "key=count" in list order, so a single QCOMPARE checks both the counts and
// the ranking order.
QStringList counts(const QList<TRuleCount> &rules)
{
    QStringList out;
    for (const TRuleCount &r : rules)
        out << r.key + "=" + QString::number(r.count);
    return out;
}

} // namespace

// The expected severities show the mapping: PROB and MAJOR give 0, DEFI and MEDIA give 1, WARN and
// MINOR give 2; keys are given in the order Violations returns them, which is the reverse of the
// input.
void TestDeficiencyRanking::violations_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("found");   // severity:key, last line first
    // The fourth line, a bar with blanks and then text, yields no violation; list keys lose the
    // padding before the closing bar, so "18 Literal" has no trailing blanks.
    QTest::newRow("list layout") << QStringList{listed("PROB", "03 Missing STOP RUN"), listed("DEFI", "01 GO TO used"),
                                                listed("WARN", "18 Literal"), "|      |   ORDBATCH: GO TO 2000-EXIT"}
                                 << QStringList{"2:18 Literal", "1:01 GO TO used", "0:03 Missing STOP RUN"};
    // The MAJOR line still pairs with the detail line even with "| some text" between them, and a
    // detail key keeps its trailing blanks ("Rule seven  ").
    QTest::newRow("framed takes the detail below")
        << QStringList{framed("MAJOR"), "| some text", detail("7", "Rule seven  "), framed("MINOR"), detail("12", "twelve")}
        << QStringList{"2:12 twelve", "0:7 Rule seven  "};
    // A framed line with nothing below gives severity 1 and an empty key; the detail line above it
    // is not used.
    QTest::newRow("framed as the last line") << QStringList{detail("7", "above"), framed("MEDIA")} << QStringList{"1:"};
    QTest::newRow("compact layout") << QStringList{compact("MAJOR", "05 Compact rule"), compact("MINOR", "06 x")}
                                    << QStringList{"2:06 x", "0:05 Compact rule"};
    // Without the closing bar the line still counts as a DEFI violation, but its key is empty.
    QTest::newRow("cut off list line") << QStringList{"| DEFI | 01 GO TO"} << QStringList{"1:"};
    // Lower-case kinds, borders, blank lines and a kind with no blanks around it give no
    // violations.
    QTest::newRow("lower case and other lines") << QStringList{"| defi | 01 x |", "+----+", "", "|DEFI|"}
                                                << QStringList{};
}

void TestDeficiencyRanking::violations()
{
    QFETCH(QStringList, lines);
    QStringList got;
    // Violations parses the lines in memory, so the layouts are checked without writing any files.
    for (const DeficiencyRanking::TViolation &v : DeficiencyRanking::Violations(lines))
        got << QString::number(int(v.severity)) + ":" + v.key;
    QFETCH(QStringList, found);
    QCOMPARE(got, found);
}

void TestDeficiencyRanking::wholeReport()
{
    TRun r;
    // Rule 06 appears twice in one report and rule 01 once in each of two reports, so each is
    // expected to add up to 2.
    r.write("Defis/C1/A.def", {listed("DEFI", "06 Dead paragraph"), listed("DEFI", "01 GO TO used"),
                               listed("DEFI", "06 Dead paragraph"), listed("WARN", "18 Literal")});
    r.write("Defis/C2/B.def", {listed("DEFI", "01 GO TO USED")});
    // TOP.def sits directly in Defis, and its PROB line is expected to appear nowhere in the
    // report.
    r.write("Defis/TOP.def", {listed("PROB", "02 ignored at the top")});
    QVERIFY2(r.run(), qPrintable(r.reporter.LastMessage()));
    // Formats a report row: three blanks, the code in parentheses, the text padded to 60, three
    // blanks and the count right-justified to 7, e.g. "   (01) GO TO used" + 50 blanks + "   " + "
    // 2".
    const auto e = [](const QString &code, const QString &text, int n) {
        return "   (" + code + ") " + text.leftJustified(60) + "   " + QString::number(n).rightJustified(7);
    };
    // Code sections list 01 before 06, but the count sections list 06 before 01 although both have
    // 2, so the test pins the order of ties; the headings must match the report's text exactly.
    const QStringList expected{"",
                               "   Major deficiences sorted by deficiency code", separator(),
                               "   <No major deficiences>", separator(), "",
                               "   Medium deficiences sorted by deficiency code", separator(),
                               e("01", "GO TO used", 2), e("06", "Dead paragraph", 2), separator(), "",
                               "   Minor deficiences sorted by deficiency code", separator(),
                               e("18", "Literal", 1), separator(),
                               "", "   Major deficiences sorted by number of occurences", separator(),
                               "   <No major deficiences>", separator(),
                               "", "   Medium deficiences sorted by number of occurences", separator(),
                               e("06", "Dead paragraph", 2), e("01", "GO TO used", 2), separator(),
                               "", "   Minor deficiences sorted by number of occurences", separator(),
                               e("18", "Literal", 1), separator()};
    QCOMPARE(TextFile::readLines(r.report()), expected);
    // All three .def files are found, but TOP.def at the top level is not read, so filesRead is 2.
    QCOMPARE(r.result.filesFound, 3);
    QCOMPARE(r.result.filesRead, 2);
}

void TestDeficiencyRanking::counted_data()
{
    // Each row's report is written to its own subfolder, because reports directly in Defis are not
    // read.
    QTest::addColumn<QStringList>("reports");   // one text per report, lines separated by "\n"
    QTest::addColumn<bool>("codeMode");
    QTest::addColumn<QStringList>("medium");
    QTest::addColumn<QString>("line");          // a line the report holds
    // "Naming rule" does not start with a two-digit code, so codeMode turns false and rows print
    // the whole key padded to 65, then the count right-justified to 10.
    QTest::newRow("a letter switches to name mode")
        << QStringList{listed("DEFI", "01 GO TO") + "\n" + listed("WARN", "Naming rule")} << false
        << QStringList{"01 GO TO=1"} << "   " + QString("01 GO TO").leftJustified(65) + "         1";
    // The framed line with nothing below adds an empty key, which sorts before "Rule b" and prints
    // as 65 blanks before its count.
    QTest::newRow("empty key first in name mode")
        << QStringList{listed("DEFI", "Rule b") + "\n" + framed("MEDIA")} << false << QStringList{"=1", "Rule b=1"}
        << "   " + QString(65, ' ') + "         1";
    // The counted key keeps all 70 letters, but the report row is cut to 60 letters after "(07) ".
    QTest::newRow("long rule cut to 60")
        << QStringList{listed("DEFI", "07 " + QString(70, 'r'))} << true << QStringList{"07 " + QString(70, 'r') + "=1"}
        << "   (07) " + QString(60, 'r') + "         1";
    // A warning counts as minor, so the medium list is empty and its section shows the placeholder
    // line.
    QTest::newRow("only warnings") << QStringList{listed("WARN", "18 Literal")} << true << QStringList{}
                                   << "   <No medium deficiences>";
}

void TestDeficiencyRanking::counted()
{
    QFETCH(QStringList, reports);
    TRun r;
    for (int i = 0; i < reports.size(); ++i)
        r.write(QString("Defis/C%1/R.def").arg(i), reports[i].split('\n'));
    QVERIFY2(r.run(), qPrintable(r.reporter.LastMessage()));
    QFETCH(bool, codeMode);
    QCOMPARE(r.result.codeMode, codeMode);
    QFETCH(QStringList, medium);
    // rules is indexed by severity, so rules[1] holds the medium (DEFI) counts.
    QCOMPARE(counts(r.result.rules[1]), medium);
    QFETCH(QString, line);
    QVERIFY2(TextFile::readLines(r.report()).contains(line), qPrintable(line));
}

void TestDeficiencyRanking::refused_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // An empty relative path means nothing is written at all.
    QTest::newRow("no Defis folder") << "" << QByteArray() << "No deficiency files found in output directory";
    QTest::newRow("Defis without .def") << "Defis/C1/A.txt" << QByteArray("x")
                                        << "No deficiency files found in output directory";
    // In code mode a rule without its two-digit code cannot be listed: the run names it.
    QTest::newRow("one-digit code") << "Defis/C1/A.def" << listed("DEFI", "1 Short code").toLatin1()
                                    << "'1 ' is not a valid integer value (the rule \"1 Short code\" in %1)";
    // The framed line yields an empty key, which fails the code conversion in the same way as a
    // one-digit code.
    QTest::newRow("cut off after a framed line") << "Defis/C1/A.def" << framed("MAJOR").toLatin1()
                                                 << "'' is not a valid integer value (the rule \"\" in %1)";
}

void TestDeficiencyRanking::refused()
{
    QFETCH(QString, relative);
    QFETCH(QByteArray, bytes);
    TRun r;
    if (!relative.isEmpty())
        QVERIFY(writeBytes(r.dir.filePath(relative), bytes));
    QVERIFY(!r.run());
    QFETCH(QString, message);
    // The %1 in a message is the full path of the refused file inside the temporary directory.
    QCOMPARE(r.reporter.LastMessage(), message.contains("%1") ? message.arg(r.dir.filePath(relative)) : message);
    // A refused run must leave no report behind.
    QVERIFY(!QFileInfo::exists(r.report()));
}

// The analyser's own reports rank; empty, binary and 50 MB reports beside
// them count nothing and stop nothing; reports only at the top give the
// empty-list lines.
void TestDeficiencyRanking::analyserReportsAndBadFiles()
{
    TRun r;
    // QFINDTESTDATA gives an empty string when the file cannot be found, so the next line stops
    // the test early rather than copying nothing.
    const QString expected = QFINDTESTDATA("../cobol/expected/Defis/SRC0001.def");
    QVERIFY(!expected.isEmpty());
    QVERIFY(writeBytes(r.dir.filePath("Defis/BATCH/ORDBATCH.def"), fileBytes(expected)));
    QVERIFY(writeBytes(r.dir.filePath("Defis/BATCH/EMPTY.def"), QByteArray()));
    // The explicit length of 10 keeps the embedded NUL bytes, which would otherwise end the
    // literal.
    QVERIFY(writeBytes(r.dir.filePath("Defis/BATCH/BIN.def"), QByteArray("\x00\xff| DEFI\x00|\x01", 10)));
    // 50 MiB of bars with a line break every 80 bytes, so every line starts with a bar but fits no
    // layout.
    QByteArray big(50 * 1024 * 1024, '|');
    for (qsizetype i = 80; i < big.size(); i += 80)
        big[i] = '\n';
    QVERIFY(writeBytes(r.dir.filePath("Defis/BATCH/BIG.def"), big));
    QVERIFY2(r.run(), qPrintable(r.reporter.LastMessage()));
    // Only the copied analyser report adds rules; its 06 rule appears twice, and the empty, binary
    // and large files add nothing.
    QCOMPARE(counts(r.result.rules[1]), QStringList({"01 GO TO statement used=1", "05 EVALUATE without WHEN OTHER=1",
                                                     "06 Dead paragraph, never performed or reached=2"}));
    QCOMPARE(counts(r.result.rules[2]), QStringList{"18 Hard-coded literal in a comparison=1"});
    QVERIFY(r.result.codeMode);

    // A second run with a report only at the top level reads nothing, so each severity shows its
    // placeholder in both the code and the count sections.
    TRun top;
    top.write("Defis/A.def", {listed("DEFI", "01 x")});
    QVERIFY(top.run());
    const QStringList report = TextFile::readLines(top.report());
    for (const char *empty : {"   <No major deficiences>", "   <No medium deficiences>", "   <No minor deficiences>"})
        QCOMPARE(report.count(empty), 2);
}

QTEST_GUILESS_MAIN(TestDeficiencyRanking)
#include "tst_deficiencyranking.moc"
