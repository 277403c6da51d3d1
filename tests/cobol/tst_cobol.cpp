// The COBOL analyser: small programs showing one construct each, copybook
// expansion, the interface export rows, a run over the examples' COBOL
// system through "last.xml", bad inputs and the semaphore stop.

#include "Cobol.h"
#include "CobolRun.h"
#include "KorvelXML.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace Cobol;

namespace {

// The example system that several tests stage. Its files lie in two folder levels below this
// folder, and stage() numbers those levels as components and modules.
const QString kExamples = QStringLiteral(QUENBAR_EXAMPLES_DIR "/cobol/ORDERS");
// The expected result tree. exampleSystem compares against it and rewrites it when the update
// variable is set.
const QString kExpected = QStringLiteral(COBOL_EXPECTED_DIR);

// Fixed reference format: sequence number, indicator, area A/B; lines that
// start with "*" or "-" carry their indicator.
QString fixedFormat(const QStringList &lines, const QString &tag = QStringLiteral("TESTPROG"))
{
    QStringList out;
    int n = 0;
    for (const QString &l : lines) {
        // Sequence numbers go up in steps of 10: 000010, 000020 and so on.
        n += 10;
        const bool indicator = l.startsWith(u'*') || l.startsWith(u'-');
        // A line without an indicator gets a blank in column 7, so its text starts in column 8.
        const QString body = indicator ? l : QStringLiteral(" ") + l;
        // Six digits, then the body padded with blanks to 66 characters (columns 7 to 72), then
        // the tag from column 73. For example "IDENTIFICATION DIVISION." becomes "000010
        // IDENTIFICATION DIVISION." padded to column 72, followed by TESTPROG. A body longer than
        // 66 characters is not cut and pushes the tag right.
        out << QStringLiteral("%1%2%3").arg(n, 6, 10, QLatin1Char('0')).arg(body, -66).arg(tag);
    }
    return TextFile::joinLines(out);
}

// WS-A and WS-B are numeric and have no VALUE, so any read of them before a store raises
// RuleUninitialised. This is why many constructs rows expect it. Extra data lines follow them in
// working storage.
QString program(const QStringList &procedure, const QStringList &data = {})
{
    QStringList l{QStringLiteral("IDENTIFICATION DIVISION."), QStringLiteral("PROGRAM-ID. TESTPROG."),
                  QStringLiteral("DATA DIVISION."), QStringLiteral("WORKING-STORAGE SECTION."),
                  QStringLiteral("01  WS-A   PIC 9."), QStringLiteral("01  WS-B   PIC 9.")};
    l << data;
    l << QStringLiteral("PROCEDURE DIVISION.");
    l << procedure;
    return fixedFormat(l);
}

Settings defaultSettings()
{
    // The same limits that stage() writes into last.xml's MaxLimits. The nesting limit of 6 is
    // what the "nesting limit" row goes past with seven IFs.
    Settings s;
    s.limits = {{QStringLiteral("MAXSTMT"), 500}, {QStringLiteral("MAXNEST"), 6}, {QStringLiteral("MAXPARM"), 12}};
    return s;
}

// The tokens' texts, blank between them.
QString tokenTexts(const std::vector<Token> &tokens)
{
    QStringList texts;
    for (const Token &t : tokens)
        texts << t.text;
    return texts.join(u' ');
}

QList<int> rulesOf(const SourceAnalysis &a)
{
    // The rules of all violations, duplicates kept and sorted. A rule that fires twice must appear
    // twice in an expected list, and the order of reporting does not matter.
    QList<int> r;
    for (const PlacedViolation &v : a.violations)
        r << v.v.rule;
    std::sort(r.begin(), r.end());
    return r;
}

// Copybooks from a folder, by base name.
struct Library
{
    // The QTemporaryDir cannot be copied, so the this pointer captured by the resolver stays valid
    // as long as the Library lives.
    QTemporaryDir dir;
    CopyLibrary lib{[this](const QString &name, const QString &) {
        // The lookup upper-cases the name, but add() writes the name as given. On a case-sensitive
        // file system copybooks must therefore be added under upper-case names. An empty result is
        // what the analyser sees as a missing copybook.
        const QString path = dir.path() + u'/' + name.toUpper() + QStringLiteral(".cpy");
        return QFileInfo::exists(path) ? path : QString();
    }};
    void add(const QString &name, const QString &text)
    {
        // A failed write records a test failure and returns from add() only; the calling test goes
        // on.
        QVERIFY(writeBytes(dir.path() + u'/' + name + QStringLiteral(".cpy"), text.toLatin1()));
    }
};

// The shell's staging of a system folder: COMP/MOD/SRC names and "last.xml".
struct Staged
{
    // out is the output folder; origs holds the original relative paths in staging order, so
    // origs[k] belongs to source number k+1.
    QString out;
    QStringList origs;
};

// Copies every file below systemDir into out/workinp under COMPnnnn\MODnnnn\SRCnnnn names and
// writes out/last.xml with each staged name beside its original. For example, the sorted files
// APP/A/X.cbl and APP/B/Y.cpy become COMP0001\MOD0001\SRC0001.CBL and
// COMP0001\MOD0002\SRC0002.CPY.
Staged stage(const QString &systemDir, const QString &out, const QString &metrics = QStringLiteral("11111111111111"),
             const QString &extraParameters = QString(), const QString &origInputDir = QStringLiteral("C:\\Legacy\\ORDERS"))
{
    Staged s{out, {}};
    QStringList files;
    QDirIterator it(systemDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(systemDir).relativeFilePath(it.next());
    // Sorting makes the numbering independent of directory order, so the SRC numbers (and the
    // expected files named after them) are stable.
    std::sort(files.begin(), files.end());
    QMap<QString, int> comps, mods;
    QStringList entries;
    int n = 0;
    for (const QString &rel : files) {
        ++n;
        const QStringList parts = rel.split(u'/');
        // The component is the first path segment and the module the first two, so equal module
        // names under different components count as different modules.
        const QString comp = parts.value(0), mod = comp + u'/' + parts.value(1);
        if (!comps.contains(comp))
            comps.insert(comp, int(comps.size()) + 1);
        if (!mods.contains(mod))
            mods.insert(mod, int(mods.size()) + 1);
        const QString ext = QFileInfo(rel).suffix().toUpper();
        // All numbers are padded to four digits. Component and module numbers count distinct
        // folders in first-seen order; the source number n counts every file.
        const QString staged = QStringLiteral("COMP%1\\MOD%2\\SRC%3.%4").arg(comps[comp], 4, 10, QLatin1Char('0'))
                                   .arg(mods[mod], 4, 10, QLatin1Char('0')).arg(n, 4, 10, QLatin1Char('0')).arg(ext);
        // The file on disk uses slashes; last.xml keeps the backslash form.
        const QString target = out + QStringLiteral("/workinp/") + QString(staged).replace(u'\\', u'/');
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(systemDir + u'/' + rel, target);
        const QString num = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        // Escaped as the shell writes it.
        entries << QStringLiteral("  <Orig_File_%1>%2</Orig_File_%1>").arg(num, QString(rel).replace(u'/', u'\\').toHtmlEscaped());
        // The staged name is written unescaped; only the original name, which may hold & or <, is
        // escaped.
        entries << QStringLiteral("  <File_%1>%2</File_%1>").arg(num, staged);
        s.origs << rel;
    }
    QStringList x;
    x << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>") + QString(17, u' ')
      << QStringLiteral("<!--DOCTYPE OSTRIN SYSTEM \"Ostrin.dtd\"-->").leftJustified(56) << QStringLiteral("<QUENBAR_MIRETH>")
      << QStringLiteral(" <Names") + QString(49, u' ') << QStringLiteral("  Language = \"IBM Enterprise\"")
      << QStringLiteral("  ProductName = \"DemoLegacy\"") << QStringLiteral("  SystemName  = \"ORDERS\"")
      << QStringLiteral("  Version = \"1.0\"") << QStringLiteral(" />") << QStringLiteral(" <Parameters")
      << QStringLiteral("  Audit = \"Y\"") << QStringLiteral("  Comments = \"Y\"") << QStringLiteral("  Exports = \"Y\" ")
      << QStringLiteral("  Metrics = \"%1\" ").arg(metrics) << QStringLiteral("  Specs = \"YYYYY\" ")
      << QStringLiteral("  Rules = \"YYYYYYYYYYYYYYY\" ");
    // extraParameters, when given, goes in as raw lines inside the Parameters element, after the
    // fixed flags.
    if (!extraParameters.isEmpty())
        x << extraParameters;
    // Orig_Input_Dir is where copyFolder and badInputs put a real folder, for copybooks the job
    // did not stage. Output_Dir "." puts the results beside last.xml, which is where the tests
    // read them.
    x << QStringLiteral(" /> ") << QStringLiteral(" <MaxLimits") << QStringLiteral("  MAXSTMT = \"500\" ")
      << QStringLiteral("  MAXNEST = \"6\" ") << QStringLiteral("  MAXPARM = \"12\" ") << QStringLiteral(" /> ")
      << QStringLiteral(" <Directories>") << QStringLiteral("  <Orig_Input_Dir>%1</Orig_Input_Dir>").arg(origInputDir.toHtmlEscaped())
      << QStringLiteral("  <Input_Dir>workinp</Input_Dir>") << QStringLiteral("  <Orig_Output_Dir>C:\\Out</Orig_Output_Dir>")
      << QStringLiteral("  <Output_Dir>.</Output_Dir>") << QStringLiteral("  <Work_Dir>.\\work</Work_Dir>")
      << QStringLiteral(" </Directories>") << QStringLiteral(" <Files>") << entries << QStringLiteral(" </Files>")
      << QStringLiteral("</QUENBAR_MIRETH>");
    TextFile::writeLines(out + QStringLiteral("/last.xml"), x);
    return s;
}

// Result text with the run's date and times taken out.
QString stable(QString text)
{
    // Removes a timestamp prefix at the start of any line. With the date and seconds rules below,
    // this lets expected files compare across runs.
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "),
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression date(QStringLiteral("Date(: |=\")\\d{4}-\\d\\d-\\d\\d"));
    // The lookahead matches before an optional CR without taking it, so CRLF line ends stay
    // intact; for example ", 0.42 s" at the end of a line becomes ", TIME s".
    static const QRegularExpression secs(QStringLiteral(", [0-9.]+ s(?=\\r?$)"), QRegularExpression::MultilineOption);
    text.replace(stamp, QString());
    // \1 keeps the separator that matched, so both "Date: " and the attribute form Date=" survive
    // with DATE after them.
    text.replace(date, QStringLiteral("Date\\1DATE"));
    text.replace(secs, QStringLiteral(", TIME s"));
    return text;
}

QStringList resultFiles(const QString &out)
{
    QStringList files;
    // Only these five result folders are compared; the log and the staged inputs are left out.
    for (const char *folder : {"Metrics", "Defis", "Specs", "Exports", "Dravik"}) {
        QDirIterator it(out + u'/' + QLatin1String(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(out).relativeFilePath(it.next());
    }
    // The paths are relative to out and sorted, so the list compares directly with the expected
    // tree built the same way.
    std::sort(files.begin(), files.end());
    return files;
}

QString defiFile(const QString &out, int source)
{
    // Looks for SRCnnnn.def anywhere below Defis, so the number of a staged source finds its
    // report; for example 3 matches SRC0003.def. Returns an empty path when none exists.
    QDirIterator it(out + QStringLiteral("/Defis"), {QStringLiteral("SRC%1.def").arg(source, 4, 10, QLatin1Char('0'))},
                    QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// Copybooks L<level>_<k> (k = 0..9), each copying the ten of the next
// level: one of the first level stands for 10^(levels-1) inclusions.
void writeFanOut(const QString &dir, int levels)
{
    for (int level = 1; level <= levels; ++level)
        for (int k = 0; k < 10; ++k) {
            QStringList l{QStringLiteral("    05  L%1-%2 PIC X.").arg(level).arg(k)};
            // The last level holds only its own data line, which ends the expansion. With levels =
            // 6 the chain has six levels in all.
            if (level < levels)
                for (int next = 0; next < 10; ++next)
                    l << QStringLiteral("    COPY L%1_%2.").arg(level + 1).arg(next);
            // A failed write records a test failure and returns from writeFanOut at once, leaving
            // the remaining copybooks unwritten.
            QVERIFY(writeBytes(dir + QStringLiteral("/L%1_%2.cpy").arg(level).arg(k), fixedFormat(l).toLatin1()));
        }
}

} // namespace

class TestCobol : public QObject
{
    Q_OBJECT

private slots:
    void constructs_data();
    void constructs();
    void statementRules_data();
    void statementRules();
    void filesAccessed();
    void sourceFormats_data();
    void sourceFormats();
    void sourceLines_data();
    void sourceLines();
    void copybooks();
    void copybookFanOut();
    void replacingOrder_data();
    void replacingOrder();
    void linePadding_data();
    void linePadding();
    void copyOrder_data();
    void copyOrder();
    void wordNumbers();
    void replacedWords_data();
    void replacedWords();
    void replacingGrowth_data();
    void replacingGrowth();
    void dataGroups_data();
    void dataGroups();
    void unendedText_data();
    void unendedText();
    void exportRows_data();
    void exportRows();
    void interfaces();
    void metricsLayout();
    void quality_data();
    void quality();
    void defiLayout();
    void specLayout();
    void exampleSystem();
    void exampleWithDefinitions();
    void exportsImport();
    void badInputs();
    void escapedNames();
    void semaphoreStop();
    void parameterFile();
    void programPath();
    void copyFolder();
    void definitions();
    void badDefinitions_data();
    void badDefinitions();
    void resultsFollowNoLinkOut();
};

void TestCobol::constructs_data()
{
    QTest::addColumn<QStringList>("procedure");
    QTest::addColumn<int>("statements");
    QTest::addColumn<int>("cyclomatic");
    QTest::addColumn<int>("nesting");
    QTest::addColumn<QList<int>>("rules");

    // Statements: two IFs, two MOVEs and STOP RUN make 5. Cyclomatic 4 is 1 plus the two IFs plus
    // the OR. The comparison with 1 does not count, so only the inner condition's 2 and 3 give one
    // literal comparison. WS-A and WS-B are each read before any store.
    QTest::newRow("nested IF") << QStringList{"MAIN-PARA.", "    IF WS-A = 1", "       IF WS-B = 2 OR WS-B = 3",
                                              "          MOVE 1 TO WS-A", "       END-IF", "    ELSE", "       MOVE 2 TO WS-B",
                                              "    END-IF", "    STOP RUN."}
                               << 5 << 4 << 2 << QList<int>{RuleLiteralComparison, RuleUninitialised, RuleUninitialised};
    // Two statements (GO TO, STOP RUN), no decision and no nesting; the only rule is the GO TO.
    QTest::newRow("GO TO") << QStringList{"MAIN-PARA.", "    GO TO END-PARA.", "END-PARA.", "    STOP RUN."}
                           << 2 << 1 << 0 << QList<int>{RuleGoTo};
    // ALTER, two GO TOs and STOP RUN make 4 statements. Each GO TO is reported, and the ALTER
    // once.
    QTest::newRow("ALTER") << QStringList{"MAIN-PARA.", "    ALTER SW-PARA TO PROCEED TO END-PARA", "    GO TO SW-PARA.",
                                          "SW-PARA.", "    GO TO MAIN-PARA.", "END-PARA.", "    STOP RUN."}
                           << 4 << 1 << 0 << QList<int>{RuleGoTo, RuleGoTo, RuleAlter};
    // THRU over plain paragraphs raises no rule, since the PERFORM THRU rule only concerns section
    // borders (see statementRules). The four statements are PERFORM, STOP RUN, MOVE and EXIT.
    QTest::newRow("PERFORM THRU without sections")
        << QStringList{"MAIN-PARA.", "    PERFORM A-PARA THRU B-PARA", "    STOP RUN.", "A-PARA.", "    MOVE 1 TO WS-A.",
                       "B-PARA.", "    EXIT."}
        << 4 << 1 << 0 << QList<int>{};
    // The three WHENs make cyclomatic 4 and nesting 1. The values 2 and 3 are literal comparisons
    // but 1 is not, and EVALUATE reads WS-A before any store.
    QTest::newRow("EVALUATE without WHEN OTHER")
        << QStringList{"MAIN-PARA.", "    EVALUATE WS-A", "      WHEN 1 MOVE 1 TO WS-B", "      WHEN 2 WHEN 3",
                       "         MOVE 2 TO WS-B", "    END-EVALUATE", "    STOP RUN."}
        << 4 << 4 << 1
        << QList<int>{RuleNoWhenOther, RuleLiteralComparison, RuleLiteralComparison, RuleUninitialised};
    // WHEN OTHER adds no branch: 1 plus one WHEN gives 2. The statements are EVALUATE, two
    // CONTINUEs and GOBACK.
    QTest::newRow("EVALUATE with WHEN OTHER")
        << QStringList{"MAIN-PARA.", "    EVALUATE TRUE", "      WHEN WS-A = 1 CONTINUE", "      WHEN OTHER CONTINUE",
                       "    END-EVALUATE", "    GOBACK."}
        << 4 << 2 << 1 << QList<int>{RuleUninitialised};
    // UNUSED-PARA is never performed or reached. Falling out of the performed USED-PARA into it is
    // not expected to be reported.
    QTest::newRow("dead paragraph") << QStringList{"MAIN-PARA.", "    PERFORM USED-PARA", "    STOP RUN.", "USED-PARA.",
                                                   "    MOVE 1 TO WS-A.", "UNUSED-PARA.", "    MOVE 2 TO WS-A."}
                                    << 4 << 1 << 0 << QList<int>{RuleDeadParagraph};
    // MAIN-PARA ends without GO TO, STOP or GOBACK and runs into NEXT-PARA.
    QTest::newRow("falls through") << QStringList{"MAIN-PARA.", "    MOVE 1 TO WS-A.", "NEXT-PARA.", "    STOP RUN."}
                                   << 2 << 1 << 0 << QList<int>{RuleFallThrough};
    // Performing WORK-SEC runs W1 and W2, so neither is dead, and W1 running into W2 inside the
    // section is no fall-through.
    QTest::newRow("performed section runs through its paragraphs")
        << QStringList{"MAIN SECTION.", "M1.", "    PERFORM WORK-SEC", "    STOP RUN.", "WORK-SEC SECTION.", "W1.",
                       "    MOVE 1 TO WS-A.", "W2.", "    MOVE 2 TO WS-B."}
        << 4 << 1 << 0 << QList<int>{};
    // The unmatched END-IF is not counted as a statement, so only MOVE and STOP RUN make 2.
    QTest::newRow("stray END-IF") << QStringList{"MAIN-PARA.", "    MOVE 1 TO WS-A", "    END-IF", "    STOP RUN."}
                                  << 2 << 1 << 0 << QList<int>{RuleUnbalancedScope};
    // The period ends the inline PERFORM without its END-PERFORM. The UNTIL adds one decision, and
    // 5 is a literal comparison.
    QTest::newRow("inline PERFORM without END-PERFORM")
        << QStringList{"MAIN-PARA.", "    PERFORM UNTIL WS-A > 5", "       ADD 1 TO WS-A.", "    STOP RUN."}
        << 3 << 2 << 1 << QList<int>{RuleUnbalancedScope, RuleLiteralComparison};
    // NEXT SENTENCE counts as a statement here: IF, NEXT SENTENCE, MOVE and STOP RUN make 4.
    QTest::newRow("NEXT SENTENCE") << QStringList{"MAIN-PARA.", "    IF WS-A = 1 NEXT SENTENCE", "    ELSE MOVE 1 TO WS-B.",
                                                  "    STOP RUN."}
                                   << 4 << 2 << 1 << QList<int>{RuleNextSentence, RuleUninitialised};
    // ON SIZE ERROR and NOT ON SIZE ERROR each add one decision, so 1 + 2 = 3. The COMPUTE reads
    // WS-B before any store.
    QTest::newRow("conditional phrases") << QStringList{"MAIN-PARA.", "    COMPUTE WS-A = WS-B + 1",
                                                        "        ON SIZE ERROR MOVE 0 TO WS-A",
                                                        "        NOT ON SIZE ERROR MOVE 1 TO WS-B", "    END-COMPUTE",
                                                        "    STOP RUN."}
                                         << 4 << 3 << 1 << QList<int>{RuleUninitialised};
    // The words inside EXEC ... END-EXEC, IF and GO TO included, make neither statements nor
    // rules. Each EXEC block counts as one statement.
    QTest::newRow("EXEC CICS kept whole") << QStringList{"MAIN-PARA.",
                                                         "    EXEC CICS LINK PROGRAM('SUBPGM') COMMAREA(WS-A)",
                                                         "         IF GO TO END-IF END-EXEC", "    EXEC CICS RETURN END-EXEC."}
                                          << 2 << 1 << 0 << QList<int>{};
    // Seven IFs nest 7 deep against the limit of 6, so the limit is reported once. Each of the six
    // inner IFs sits in an IF closed only by the period. Seven IFs, the MOVE and GOBACK make 9
    // statements, and the seven decisions give cyclomatic 8.
    QTest::newRow("nesting limit") << QStringList{"MAIN-PARA.", "    IF WS-A = 1", "     IF WS-A = 1", "      IF WS-A = 1",
                                                  "       IF WS-A = 1", "        IF WS-A = 1", "         IF WS-A = 1",
                                                  "          IF WS-A = 1", "            MOVE 1 TO WS-B.", "    GOBACK."}
                                   << 9 << 8 << 7
                                   << (QList<int>{RuleNestingLimit, RuleUninitialised} + QList<int>(6, RuleNestedIf));
}

void TestCobol::constructs()
{
    QFETCH(QStringList, procedure);
    Library lib;
    const SourceAnalysis a = analyseSource(program(procedure), lib.lib, defaultSettings(), false);
    QVERIFY(!a.failed);
    // Each row holds exactly one program, so the metrics below belong to it alone.
    QCOMPARE(a.parsed.programs.size(), size_t(1));
    QTEST(a.metrics.statements, "statements");
    QTEST(a.metrics.cyclomatic, "cyclomatic");
    QTEST(a.metrics.nesting, "nesting");
    QList<int> expected;
    QFETCH(QList<int>, rules);
    expected = rules;
    // Sorted because rulesOf sorts; the data rows list rules in any order.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(rulesOf(a), expected);
}

// Rules on single statements and data items: where each fires, and the
// near misses that must stay quiet. In program() the procedure's first line
// is line 8, plus one per extra data line.
void TestCobol::statementRules_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("nested IF ended by the period")
        << program({"MAIN-PARA.", "    IF WS-A = 1", "       MOVE 1 TO WS-B", "       IF WS-B = 1",
                    "          MOVE 0 TO WS-A.", "    STOP RUN."})
        << int(RuleNestedIf) << QList<int>{11};
    QTest::newRow("outer IF without END-IF around a closed one")
        << program({"MAIN-PARA.", "    IF WS-A = 1", "       IF WS-B = 1", "          MOVE 0 TO WS-A", "       END-IF",
                    "    ELSE", "       MOVE 1 TO WS-B.", "    STOP RUN."})
        << int(RuleNestedIf) << QList<int>{10};
    QTest::newRow("each nested IF once, also inside a PERFORM")
        << program({"MAIN-PARA.", "    IF WS-A = 1", "       IF WS-B = 1", "          IF WS-A = 0", "             MOVE 1 TO WS-B.",
                    "    IF WS-A = 1", "       PERFORM UNTIL WS-B = 1", "          IF WS-A = 1 MOVE 1 TO WS-B",
                    "       END-PERFORM", "    END-IF", "    STOP RUN."})
        << int(RuleNestedIf) << QList<int>{10, 11, 15};
    // Every nested IF has its own END-IF, and the period-ended IF at top level is nested in
    // nothing, so nothing is reported.
    QTest::newRow("nested IFs closed by END-IF")
        << program({"MAIN-PARA.", "    IF WS-A = 1", "       IF WS-B = 1 MOVE 0 TO WS-A END-IF", "    ELSE",
                    "       IF WS-B = 0 MOVE 1 TO WS-A END-IF", "    END-IF", "    IF WS-B = 1 MOVE 1 TO WS-A.",
                    "    STOP RUN."})
        << int(RuleNestedIf) << QList<int>{};

    QTest::newRow("PERFORM THRU within a section, or across sections")
        << program({"MAIN SECTION.", "M1.", "    PERFORM A1 THRU A2", "    PERFORM A1 THRU B1", "    PERFORM A-SEC THRU B-SEC",
                    "    PERFORM A-SEC THRU A2", "    SORT SORT-FILE ON ASCENDING KEY WS-A INPUT PROCEDURE A1 THRU B1",
                    "       GIVING OUT-FILE", "    STOP RUN.", "A-SEC SECTION.", "A1.", "    MOVE 1 TO WS-A.", "A2.",
                    "    EXIT.", "B-SEC SECTION.", "B1.", "    MOVE 2 TO WS-B."})
        << int(RulePerformThru) << QList<int>{11, 12};
    QTest::newRow("PERFORM THRU from paragraphs before the first section into one")
        << program({"MAIN-PARA.", "    PERFORM P1 THRU S1", "    STOP RUN.", "P1.", "    MOVE 1 TO WS-A.", "S-SEC SECTION.",
                    "S1.", "    MOVE 1 TO WS-B."})
        << int(RulePerformThru) << QList<int>{9};

    QTest::newRow("STOP RUN in a program called with USING")
        << fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. SUBPROG.", "DATA DIVISION.", "LINKAGE SECTION.",
                        "01  LK-A PIC X.", "PROCEDURE DIVISION USING LK-A.", "MAIN-PARA.", "    IF LK-A = SPACE",
                        "       STOP RUN", "    END-IF", "    GOBACK."})
        << int(RuleStopRunInSubprogram) << QList<int>{9};
    QTest::newRow("STOP RUN in a nested program")
        << fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. OUTER.", "PROCEDURE DIVISION.", "MAIN-PARA.",
                        "    CALL 'INNER'", "    STOP RUN.", "IDENTIFICATION DIVISION.", "PROGRAM-ID. INNER.",
                        "PROCEDURE DIVISION.", "I1.", "    STOP RUN.", "END PROGRAM INNER.", "END PROGRAM OUTER."})
        << int(RuleStopRunInSubprogram) << QList<int>{11};
    // A single USING record made of a COMP halfword and a text field counts as the main program's
    // PARM area, so its STOP RUN is allowed.
    QTest::newRow("STOP RUN in a main program given its PARM text")
        << fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. BATCHMN.", "DATA DIVISION.", "LINKAGE SECTION.",
                        "01  PARM-AREA.", "    05  PARM-LEN PIC S9(4) COMP.", "    05  PARM-TEXT PIC X(100).",
                        "PROCEDURE DIVISION USING PARM-AREA.", "MAIN-PARA.", "    STOP RUN."})
        << int(RuleStopRunInSubprogram) << QList<int>{};
    QTest::newRow("STOP RUN in a program given a record that is no PARM text")
        << fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. SUBREC.", "DATA DIVISION.", "LINKAGE SECTION.",
                        "01  LK-REC.", "    05  LK-AMOUNT PIC S9(7)V99 COMP-3.", "    05  LK-TEXT PIC X(10).",
                        "PROCEDURE DIVISION USING LK-REC.", "MAIN-PARA.", "    STOP RUN."})
        << int(RuleStopRunInSubprogram) << QList<int>{10};
    QTest::newRow("STOP RUN in the main program, GOBACK in a called one")
        << fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. ONE.", "PROCEDURE DIVISION.", "P1.", "    CALL 'TWO'",
                        "    STOP RUN.", "IDENTIFICATION DIVISION.", "PROGRAM-ID. TWO.", "DATA DIVISION.",
                        "LINKAGE SECTION.", "01  LK-A PIC X.", "PROCEDURE DIVISION USING LK-A.", "P2.", "    GOBACK."})
        << int(RuleStopRunInSubprogram) << QList<int>{};

    QTest::newRow("literal in IF, once per condition")
        << program({"MAIN-PARA.", "    IF WS-A = 5 AND WS-B NOT > 7 MOVE 1 TO WS-B END-IF",
                    "    IF 2 < WS-A MOVE 1 TO WS-B END-IF", "    IF WS-A = 0 OR 9 MOVE 1 TO WS-B END-IF", "    STOP RUN."})
        << int(RuleLiteralComparison) << QList<int>{9, 10, 11};
    // The two data lines move the procedure's first line to 10. WHEN 0 does not count. WHEN 3 THRU
    // 4 (13), the spelled-out GREATER THAN OR EQUAL TO 6 (17), UNTIL > 8 (20) and the alphanumeric
    // 'AB' in a SEARCH WHEN (24) each count once.
    QTest::newRow("literal in EVALUATE WHEN, PERFORM UNTIL, SEARCH WHEN")
        << program({"MAIN-PARA.", "    EVALUATE WS-A", "       WHEN 0 CONTINUE", "       WHEN 3 THRU 4 CONTINUE",
                    "       WHEN OTHER CONTINUE", "    END-EVALUATE", "    EVALUATE TRUE",
                    "       WHEN WS-B IS GREATER THAN OR EQUAL TO 6 CONTINUE", "       WHEN OTHER CONTINUE",
                    "    END-EVALUATE", "    PERFORM UNTIL WS-A > 8", "       ADD 1 TO WS-A", "    END-PERFORM",
                    "    SEARCH WS-ENTRY", "       WHEN WS-ENTRY (WS-IX) = 'AB' CONTINUE", "    END-SEARCH", "    STOP RUN."},
                   {"01  WS-TAB.", "    05  WS-ENTRY PIC X(2) OCCURS 5 INDEXED BY WS-IX."})
        << int(RuleLiteralComparison) << QList<int>{13, 17, 20, 24};
    // Zero, one, figurative constants, '' and ALL '*' do not count, and neither do comparisons of
    // two items, arithmetic on the left included.
    QTest::newRow("0, 1, figurative constants, the empty literal, two items")
        << program({"MAIN-PARA.", "    IF WS-A = 0 OR WS-B = 1 OR WS-A NOT = ZERO MOVE 1 TO WS-B END-IF",
                    "    IF WS-T = SPACES OR WS-T = '' OR WS-T = ALL '*' MOVE 1 TO WS-B END-IF",
                    "    IF WS-A = WS-B OR WS-A + 2 > WS-B MOVE 1 TO WS-B END-IF",
                    "    EVALUATE WS-A WHEN 1 CONTINUE WHEN OTHER CONTINUE END-EVALUATE", "    STOP RUN."},
                   {"01  WS-T PIC X(3) VALUE SPACES."})
        << int(RuleLiteralComparison) << QList<int>{};

    QTest::newRow("numeric items read but never set, at their first use")
        << program({"MAIN-PARA.", "    MOVE 1 TO WS-A", "    IF WS-N = 0 DISPLAY WS-N END-IF", "    COMPUTE WS-B = WS-P + 1",
                    "    DISPLAY WS-P", "    MOVE 'AB' TO WS-X", "    STOP RUN."},
                   {"01  WS-N PIC 9(4) COMP.", "01  WS-GRP.", "    05  WS-P PIC S9(5)V99 COMP-3.", "    05  WS-X PIC X(4)."})
        << int(RuleUninitialised) << QList<int>{14, 15};
    // Every form of store listed here counts as setting its item before the DISPLAYs read it:
    // GIVING, ACCEPT, VARYING, SET TRUE on an 88, COUNT IN, INITIALIZE of a group, CALL USING and
    // SQL INTO.
    QTest::newRow("numeric items stored into before they are read")
        << program({"MAIN-PARA.", "    MOVE WS-C1 TO WS-C2", "    SUBTRACT 1 FROM WS-C1 GIVING WS-C3",
                    "    MULTIPLY 2 BY WS-C1 GIVING WS-C4", "    DIVIDE 2 INTO WS-C1 GIVING WS-C5",
                    "    ACCEPT WS-C6 FROM DATE", "    PERFORM VARYING WS-C7 FROM 1 BY 1 UNTIL WS-C7 > WS-C1",
                    "       CONTINUE", "    END-PERFORM", "    SET WS-C8-ON TO TRUE",
                    "    UNSTRING WS-S DELIMITED BY SPACE INTO WS-S2 COUNT IN WS-C9", "    INITIALIZE WS-GRP",
                    "    CALL 'SUBPGM' USING WS-REC WS-C10", "    EXEC SQL SELECT 1 INTO :WS-SQL FROM T1 END-EXEC",
                    "    DISPLAY WS-C1 WS-C2 WS-C3 WS-C4 WS-C5 WS-C6",
                    "    DISPLAY WS-C7 WS-C8 WS-C9 WS-G1 WS-G2 WS-R1 WS-SQL WS-C10", "    STOP RUN."},
                   {"01  WS-C1 PIC 9(3) VALUE 0.", "01  WS-C2 PIC 9(3).", "01  WS-C3 PIC S9(3) COMP.",
                    "01  WS-C4 PIC 9(3).", "01  WS-C5 PIC 9(3).", "01  WS-C6 PIC 9(6).", "01  WS-C7 PIC 9(3).",
                    "01  WS-C8 PIC 9.", "    88  WS-C8-ON VALUE 1.", "01  WS-C9 PIC 9(3).", "01  WS-S PIC X(8) VALUE SPACES.",
                    "01  WS-S2 PIC X(8).", "01  WS-GRP.", "    05  WS-G1 PIC 9(3).", "    05  WS-G2 PIC 9(3) COMP-3.",
                    "01  WS-REC.", "    05  WS-R1 PIC 9(3).", "01  WS-SQL PIC S9(9) COMP.", "01  WS-C10 PIC 9(3)."})
        << int(RuleUninitialised) << QList<int>{};
    // The paths that reach a read: later stores, stores in paragraphs not
    // performed yet, or in a paragraph only skipped over, do not count.
    const QStringList flowData{"01  WS-N PIC 9(4) COMP.", "01  WS-M PIC 9(4).", "01  WS-DONE PIC 9.", "01  WS-EOF PIC 9."};
    QTest::newRow("arithmetic on an item nothing stored into uses its value")
        << program({"MAIN-PARA.", "    ADD 1 TO WS-N", "    SUBTRACT WS-N FROM WS-M ROUNDED", "    STOP RUN."}, flowData)
        << int(RuleUninitialised) << QList<int>{13, 14};
    QTest::newRow("read first, stored into later")
        << program({"MAIN-PARA.", "    DISPLAY WS-N", "    MOVE 1 TO WS-N", "    STOP RUN."}, flowData)
        << int(RuleUninitialised) << QList<int>{13};
    QTest::newRow("stored by a paragraph performed after the one that reads")
        << program({"MAIN-PARA.", "    PERFORM CALC-PARA", "    PERFORM INIT-PARA", "    STOP RUN.", "INIT-PARA.",
                    "    MOVE 0 TO WS-N.", "CALC-PARA.", "    ADD 1 TO WS-N", "    COMPUTE WS-M = WS-N * 2."},
                   flowData)
        << int(RuleUninitialised) << QList<int>{19};
    QTest::newRow("reached by GO TO past the store")
        << program({"MAIN-PARA.", "    GO TO SHOW-PARA.", "SET-PARA.", "    MOVE 1 TO WS-N.", "SHOW-PARA.",
                    "    DISPLAY WS-N", "    STOP RUN."},
                   flowData)
        << int(RuleUninitialised) << QList<int>{17};
    // A store on any path that reaches the read is enough, inline and performed loops included.
    // DEAD-PARA is never reached, so its reads do not count.
    QTest::newRow("stored on a path that reaches the read")
        << program({"MAIN-PARA.", "    PERFORM INIT-PARA", "    ADD 1 TO WS-N", "    IF WS-N = 2 MOVE 1 TO WS-M END-IF",
                    "    DISPLAY WS-M", "    PERFORM UNTIL WS-DONE = 1", "       MOVE 1 TO WS-DONE", "    END-PERFORM",
                    "    PERFORM LOOP-PARA UNTIL WS-EOF = 1", "    GO TO END-PARA.", "INIT-PARA.", "    MOVE 0 TO WS-N.",
                    "LOOP-PARA.", "    MOVE 1 TO WS-EOF.", "END-PARA.", "    STOP RUN.", "DEAD-PARA.", "    DISPLAY WS-N WS-M."},
                   flowData)
        << int(RuleUninitialised) << QList<int>{};
    // Items that get a value from a group VALUE, a table, a REDEFINES overlay, EXTERNAL or the
    // linkage section count as set.
    QTest::newRow("group values, tables, overlays, shared and linkage items")
        << program({"MAIN-PARA.", "    DISPLAY WS-V1 WS-T1 (1) WS-OV-N WS-EXT LK-N", "    MOVE 'ABCD' TO WS-OV", "    GOBACK."},
                   {"01  WS-VALUES VALUE ZEROS.", "    05  WS-V1 PIC 9(3).", "01  WS-TAB.", "    05  WS-T1 PIC 9(3) OCCURS 3.",
                    "01  WS-OV PIC X(4).",
                    "01  WS-OV-N REDEFINES WS-OV PIC 9(4).", "01  WS-EXT PIC 9(3) EXTERNAL.", "LINKAGE SECTION.",
                    "01  LK-N PIC 9(3)."})
        << int(RuleUninitialised) << QList<int>{};
}

void TestCobol::statementRules()
{
    QFETCH(QString, source);
    QFETCH(int, rule);
    QFETCH(QList<int>, lines);
    Library lib;
    const SourceAnalysis a = analyseSource(source, lib.lib, defaultSettings(), false);
    QVERIFY2(!a.failed, qPrintable(a.problem));
    QList<int> found;
    QStringList details;
    for (const PlacedViolation &v : a.violations) {
        // Collects the first line of each violation of the rule under test, in report order, which
        // the expected lines list follows.
        if (v.v.rule == rule)
            found << v.v.firstLine;
        // Every violation's rule, line and detail go into the failure message, so an unexpected
        // rule shows up when the comparison fails.
        details << QStringLiteral("%1 line %2: %3").arg(v.v.rule).arg(v.v.firstLine).arg(v.v.detail);
    }
    QVERIFY2(found == lines, qPrintable(details.join(u'\n')));
    // Unticked, the rule is not reported and not counted.
    if (lines.isEmpty())
        return;
    // A second run with every rule ticked except the one under test; rules is indexed by rule
    // number minus one, since rule numbers start at 1.
    Settings off = defaultSettings();
    off.rules.assign(size_t(RuleCount), true);
    off.rules[size_t(rule - 1)] = false;
    const SourceAnalysis b = analyseSource(source, lib.lib, off, false);
    QVERIFY(!rulesOf(b).contains(rule));
    // Exactly as many violations disappear as were expected for the rule, which shows that
    // unticking it leaves the other rules' counts as they were.
    QCOMPARE(b.violations.size() + size_t(lines.size()), a.violations.size());
}

void TestCobol::filesAccessed()
{
    Library lib;
    // Each file once, though FILE-CONTROL and the FDs both name it.
    const SourceAnalysis a = analyseSource(
        fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. FILES.", "ENVIRONMENT DIVISION.", "INPUT-OUTPUT SECTION.",
                     "FILE-CONTROL.", "    SELECT IN-FILE ASSIGN TO INDD.", "    SELECT OPTIONAL OUT-FILE ASSIGN TO OUTDD",
                     "        FILE STATUS IS WS-STATUS.", "DATA DIVISION.", "FILE SECTION.", "FD  IN-FILE.",
                     "01  IN-REC PIC X(80).", "FD  OUT-FILE.", "01  OUT-REC PIC X(80).", "WORKING-STORAGE SECTION.",
                     "01  WS-STATUS PIC XX.", "PROCEDURE DIVISION.", "M.", "    OPEN INPUT IN-FILE OUTPUT OUT-FILE",
                     "    CLOSE IN-FILE OUT-FILE", "    GOBACK."}),
        lib.lib, defaultSettings(), false);
    // IN-FILE and OUT-FILE each appear in SELECT, FD and OPEN/CLOSE, yet each is counted once.
    QCOMPARE(a.metrics.files, 2);
    const QStringList met = metricsLines(a.metrics, defaultSettings(), QStringLiteral("T")).filter(QStringLiteral("FILE "));
    QCOMPARE(met.size(), 1);
    QVERIFY(met[0].startsWith(QLatin1String("FILE Number of files accessed")));
    // The value follows the '>' in the metric line, so section(u'>', 1) trimmed gives "2".
    QCOMPARE(met[0].section(u'>', 1).trimmed(), QStringLiteral("2"));
    // Without FILE-CONTROL the FDs name the files.
    const SourceAnalysis b = analyseSource(
        fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. FDONLY.", "DATA DIVISION.", "FILE SECTION.", "FD  LOG-FILE.",
                     "01  LOG-REC PIC X(80).", "PROCEDURE DIVISION.", "M.", "    GOBACK."}),
        lib.lib, defaultSettings(), false);
    // The single FD is enough to name LOG-FILE when there is no FILE-CONTROL.
    QCOMPARE(b.metrics.files, 1);
}

void TestCobol::sourceFormats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("statements");
    QTest::addColumn<int>("comments");
    QTest::addColumn<QString>("literal");   // the value of WS-T as the parser keeps it

    const QStringList data{"IDENTIFICATION DIVISION.", "PROGRAM-ID. FMT.", "DATA DIVISION.",
                           "WORKING-STORAGE SECTION."};
    // The tag in columns 73-80 holds words that would be statements.
    QTest::newRow("fixed, sequence and tag columns")
        << fixedFormat(QStringList(data) << "01  WS-T PIC X(20) VALUE 'AB'." << "PROCEDURE DIVISION."
                                         << "*   STOP RUN IN A COMMENT" << "MAIN." << "    DISPLAY WS-T" << "    GOBACK.",
                       QStringLiteral("GO TO X."))
        << 2 << 1 << "'AB'";
    // The literal runs to column 72 and the "-" line continues it from its next quote. Only GOBACK
    // is a statement, and the continuation adds no comment line.
    QTest::newRow("continued literal")
        << fixedFormat(QStringList(data) << "01  WS-T PIC X(80) VALUE 'FIRST PART RUNS ON TO"
                                         << "-    'COLUMN 72'." << "PROCEDURE DIVISION." << "MAIN." << "    GOBACK.")
        << 1 << 0 << QString();
    // A tab follows the sequence number. REPLACE turns :V: into DISPLAY, so DISPLAY and GOBACK
    // make 2 statements, and REPLACE OFF stands between them.
    QTest::newRow("tabs, REPLACE")
        << QStringLiteral("000100\tIDENTIFICATION DIVISION.\r\n\tPROGRAM-ID. FMT.\r\n\tREPLACE ==:V:== BY ==DISPLAY==.\r\n"
                          "\tPROCEDURE DIVISION.\r\n\tMAIN.\r\n\t    :V: 'A'\r\n\tREPLACE OFF.\r\n\t    GOBACK.\r\n")
        << 2 << 0 << QString();
    // "*>" starts both a whole-line comment and a trailing one, but only the whole line counts as
    // a comment line. The lower-case statements display, move and goback make 3.
    QTest::newRow("free format, lower case, floating comments")
        << QStringLiteral(">>SOURCE FORMAT FREE\r\nidentification division.\r\nprogram-id. fmt.\r\n*> a comment line\r\n"
                          "procedure division.\r\nmain.\r\n    display 'x' *> after code\r\n    move 1 to n\r\n    goback.\r\n")
        << 3 << 1 << QString();
    // The code starts in column 1 with no sequence area, and the two statements are DISPLAY and
    // STOP RUN.
    QTest::newRow("free format detected without directive")
        << QStringLiteral("IDENTIFICATION DIVISION.\r\nPROGRAM-ID. FMT.\r\nPROCEDURE DIVISION.\r\nMAIN-PARA.\r\n"
                          "DISPLAY 'A'\r\nSTOP RUN.\r\n")
        << 2 << 0 << QString();
}

void TestCobol::sourceFormats()
{
    QFETCH(QString, text);
    Library lib;
    const SourceAnalysis a = analyseSource(text, lib.lib, defaultSettings(), false);
    QVERIFY2(!a.failed, qPrintable(a.problem));
    QCOMPARE(a.parsed.programs.size(), size_t(1));
    // Every row expects FMT, the lower-case "fmt" of the free-format row included.
    QCOMPARE(a.parsed.programs.front().name, QStringLiteral("FMT"));
    QTEST(a.metrics.statements, "statements");
    QTEST(a.metrics.comment, "comments");
    // None of the formats raises a rule, so the format handling itself must not produce any input
    // problems.
    QCOMPARE(rulesOf(a), QList<int>{});
    if (QTest::currentDataTag() == QLatin1String("continued literal")) {
        // The literal runs on past column 72 of the first line, and its text joins.
        const FileTokens t = tokenize(text);
        QString literal;
        for (const Token &tok : t.tokens)
            if (tok.kind == Tok::Literal)
                literal = tok.text;
        QVERIFY2(literal.startsWith(QStringLiteral("'FIRST PART")) && literal.endsWith(QStringLiteral("COLUMN 72'")),
                 qPrintable(literal));
        // The blank after TO shows that the blanks padding the first line up to column 72 belong
        // to the literal.
        QVERIFY(literal.contains(QStringLiteral("RUNS ON TO ")));
    }
}

void TestCobol::sourceLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("CR LF") << QStringLiteral("A\r\nBB\r\n");
    // A lone LF and a lone CR each end a line.
    QTest::newRow("LF and CR") << QStringLiteral("A\nBB\rC");
    QTest::newRow("blank lines") << QStringLiteral("\r\n\n\r\r\nX\n\n");
    // A CR just before a CR LF is checked separately from a plain CR LF.
    QTest::newRow("CR before CR LF") << QStringLiteral("A\r\r\nB");
    QTest::newRow("no line end") << QStringLiteral("ONLY");
}

// The analyser's view of a source's lines cuts them as the text helper does.
void TestCobol::sourceLines()
{
    QFETCH(QString, text);
    const SourceLines lines(text);
    QStringList got;
    for (qsizetype k = 0; k < lines.size(); ++k)
        got << lines.at(k).toString();
    // Whatever splitLines makes of each case, empty text and the missing final line end included,
    // SourceLines must give the same list.
    QCOMPARE(got, TextFile::splitLines(text));
}

void TestCobol::copybooks()
{
    Library lib;
    // REC uses a :P: tag that the COPY replaces with IN, and copies SUB itself, so the nesting is
    // two levels.
    lib.add(QStringLiteral("REC"), fixedFormat({"01  :P:-REC.", "    05  :P:-KEY  PIC X(4).", "    COPY SUB."}));
    lib.add(QStringLiteral("SUB"), fixedFormat({"    05  SUB-FIELD  PIC 9(3)."}));
    // LOOP copies itself. Its field is expected once, followed by a recursion report rather than
    // endless expansion.
    lib.add(QStringLiteral("LOOP"), fixedFormat({"    05  LOOP-FIELD PIC X.", "    COPY LOOP."}));
    lib.add(QStringLiteral("LEAD"), fixedFormat({"01  XX-ONE PIC X.", "01  XX-TWO PIC X."}));
    const QString text = fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. CPY.", "DATA DIVISION.",
                                      "WORKING-STORAGE SECTION.", "    COPY REC REPLACING ==:P:== BY ==IN==.",
                                      "    COPY LEAD REPLACING LEADING ==XX== BY ==YY==.", "01  GRP.", "    COPY LOOP.",
                                      "    COPY NOWHERE.", "PROCEDURE DIVISION.", "MAIN.", "    MOVE IN-KEY TO YY-ONE",
                                      "    GOBACK."});
    const SourceAnalysis a = analyseSource(text, lib.lib, defaultSettings(), false);
    QVERIFY(!a.failed);
    QStringList names;
    for (const DataItem &d : a.parsed.programs.front().data)
        names << d.name;
    // The order is text order. REC's items come with SUB's field inside them, LEADING turns XX
    // into YY, LOOP gives one field, and NOWHERE adds nothing.
    QCOMPARE(names, (QStringList{"IN-REC", "IN-KEY", "SUB-FIELD", "YY-ONE", "YY-TWO", "GRP", "LOOP-FIELD"}));
    // The copybook's items stand at the line of the COPY statement.
    QCOMPARE(a.parsed.programs.front().data.front().line, 5);
    // Expected in ascending rule-number order, since rulesOf sorts: missing copybook (11) before
    // recursive copybook (12).
    QCOMPARE(rulesOf(a), (QList<int>{RuleMissingCopybook, RuleRecursiveCopybook}));
    for (const PlacedViolation &v : a.violations)
        QCOMPARE(v.v.firstLine, v.v.rule == RuleMissingCopybook ? 9 : 8);
    // The procedure's MOVE and GOBACK make 2; the data division adds no statements.
    QCOMPARE(a.metrics.statements, 2);

    // Library managers' includes and listing controls of the mainframe compilers.
    const QString managed = fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. INC.", "DATA DIVISION.",
                                         "WORKING-STORAGE SECTION.", "++INCLUDE SUB", "EJECT", "TITLE 'DATA'"})
                            + QStringLiteral("-INC SUB\r\n") + fixedFormat({"PROCEDURE DIVISION.", "MAIN.", "    GOBACK."});
    const SourceAnalysis b = analyseSource(managed, lib.lib, defaultSettings(), false);
    QStringList included;
    for (const DataItem &d : b.parsed.programs.front().data)
        included << d.name;
    // SUB's single field appears twice, once for ++INCLUDE and once for -INC.
    QCOMPARE(included, (QStringList{"SUB-FIELD", "SUB-FIELD"}));
    QCOMPARE(rulesOf(b), QList<int>{});
}

void TestCobol::copybookFanOut()
{
    // Two copybooks of 10^5 inclusions each: the expansion stops at its
    // bound, once, and the rest of the program is read.
    Library lib;
    // Six levels: each first-level copybook stands for 10^5 inclusions of the last level. Two of
    // them go far past the bound.
    writeFanOut(lib.dir.path(), 6);
    const QString text = fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. FANOUT.", "DATA DIVISION.",
                                      "WORKING-STORAGE SECTION.", "01  TOP-REC.", "    COPY L1_0.", "    COPY L1_1.",
                                      "01  WS-N PIC 9 VALUE 0.", "PROCEDURE DIVISION.", "MAIN.", "    ADD 1 TO WS-N",
                                      "    GOBACK."});
    const SourceText src = readSource(text, lib.lib);
    // At most 100000 copybook lines are expanded. More than 1000 shows that the expansion got well
    // under way before it stopped.
    QVERIFY2(src.copybookLines <= 100000, qPrintable(QString::number(src.copybookLines)));
    QVERIFY(src.copybookLines > 1000);
    const SourceAnalysis a = analyseSource(text, lib.lib, defaultSettings(), false);
    QCOMPARE(rulesOf(a), QList<int>{RuleRecursiveCopybook});
    QVERIFY2(a.violations.front().v.detail.contains(QStringLiteral("not expanded")), qPrintable(a.violations.front().v.detail));
    QCOMPARE(a.violations.front().v.firstLine, 6);
    // ADD and GOBACK still count, and WS-N after the COPYs is still parsed, so the text after the
    // stopped expansion is read.
    QCOMPARE(a.metrics.statements, 2);
    QCOMPARE(a.parsed.programs.front().data.back().name, QStringLiteral("WS-N"));
    QVERIFY(defiLines(a, QStringLiteral("M\\FANOUT.cbl")).join(u'\n').contains(QStringLiteral("| PROB | 12 Copybook")));
    // A copybook copied many times, well inside the bound, is expanded each time.
    lib.add(QStringLiteral("SMALL"), fixedFormat({"    05  S-F PIC X."}));
    QStringList many{"IDENTIFICATION DIVISION.", "PROGRAM-ID. MANY.", "DATA DIVISION.", "WORKING-STORAGE SECTION."};
    for (int k = 0; k < 2000; ++k)
        many << QStringLiteral("01  R%1.").arg(k) << QStringLiteral("    COPY SMALL.");
    many << QStringLiteral("PROCEDURE DIVISION.") << QStringLiteral("M.") << QStringLiteral("    GOBACK.");
    const SourceAnalysis b = analyseSource(fixedFormat(many), lib.lib, defaultSettings(), false);
    QCOMPARE(rulesOf(b), QList<int>{});
    // 2000 R records and 2000 copied S-F fields make 4000 data items, and nothing is reported, so
    // many copies of a small book stay below the bound.
    QCOMPARE(b.metrics.dataItems, 4000);
}

// REPLACE and COPY REPLACING: at each token the first pair in written order
// that matches applies, whole operands, LEADING/TRAILING parts and :TAG:s alike.
void TestCobol::replacingOrder_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("copybook");
    QTest::addColumn<QString>("tokens");

    // At the first A the pair "A B" matches and gives X. At the second A only "A" matches and
    // gives Y, and C stays.
    QTest::newRow("first pair wins over a longer later one")
        << QStringList{"REPLACE ==A B== BY ==X== ==A== BY ==Y==.", "A B A C."} << QString() << "X Y C .";
    // "A" is listed first and wins at A, so the longer "A B" never applies and B stays.
    QTest::newRow("shorter first pair wins over a longer one")
        << QStringList{"REPLACE ==A== BY ==Y== ==A B== BY ==X==.", "A B."} << QString() << "Y B .";
    // "A B D" does not match "A B C" in full, so A stays and B becomes Z. The later "A B C"
    // becomes X.
    QTest::newRow("operand matched only in full")
        << QStringList{"REPLACE ==A B C== BY ==X== ==B== BY ==Z==.", "A B D A B C."} << QString() << "A Z D X .";
    // A :T: tag is replaced inside a word and when it stands alone.
    QTest::newRow("tag inside a word and alone")
        << QStringList{"REPLACE ==:T:== BY ==AB==.", "X-:T:-Y :T: :T:-Z."} << QString() << "X-AB-Y AB AB-Z .";
    QTest::newRow("REPLACE OFF and a new REPLACE")
        << QStringList{"REPLACE ==A== BY ==B==.", "A.", "REPLACE OFF.", "A.", "REPLACE ==A== BY ==C==.", "A."} << QString()
        << "B . A . C .";
    // LEADING PF comes first and turns PF-ONE into NEW-ONE before the whole-operand pair is tried.
    // The bare word PF stays.
    QTest::newRow("LEADING before a later whole operand")
        << QStringList{"COPY CB REPLACING LEADING ==PF== BY ==NEW== ==PF-ONE== BY ==OTHER==."} << "PF-ONE PF-TWO PF."
        << "NEW-ONE NEW-TWO PF .";
    QTest::newRow("whole operand before a later LEADING")
        << QStringList{"COPY CB REPLACING ==PF-ONE== BY ==OTHER== LEADING ==PF== BY ==NEW==."} << "PF-ONE PF-TWO PF."
        << "OTHER NEW-TWO PF .";
    // TRAILING IN is listed first and wins over the longer A-IN, so ZA-IN becomes ZA-OUT.
    QTest::newRow("TRAILING, the first of two matching lengths")
        << QStringList{"COPY CB REPLACING TRAILING ==IN== BY ==OUT== TRAILING ==A-IN== BY ==B==."} << "X-IN ZA-IN IN."
        << "X-OUT ZA-OUT IN .";
    // With A-IN listed first, ZA-IN becomes ZB, while X-IN only matches IN.
    QTest::newRow("TRAILING, the longer part first")
        << QStringList{"COPY CB REPLACING TRAILING ==A-IN== BY ==B== TRAILING ==IN== BY ==OUT==."} << "X-IN ZA-IN IN."
        << "X-OUT ZB IN .";
    // Pair k maps Wk to V(k mod 7), and a later pair maps W1 to NEVER. W2999 gives V3 since 2999 =
    // 7 * 428 + 3. W1 gives V1 because the first pair wins. W3000 has no pair and stays.
    QStringList many{"REPLACE"};
    for (int k = 0; k < 3000; ++k)
        many << QStringLiteral("==W%1== BY ==V%2==").arg(k).arg(k % 7);
    many << "==W1== BY ==NEVER==.";
    many << "W2999 W1 W0 W3000.";
    QTest::newRow("three thousand pairs") << many << QString() << "V3 V1 V0 W3000 .";
}

void TestCobol::replacingOrder()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, copybook);
    Library lib;
    // A row with a copybook stores it as CB in free format. Other rows use the empty library.
    if (!copybook.isEmpty())
        lib.add(QStringLiteral("CB"), QStringLiteral(">>SOURCE FORMAT FREE\r\n") + copybook + QStringLiteral("\r\n"));
    const SourceText src = readSource(QStringLiteral(">>SOURCE FORMAT FREE\r\n") + lines.join(QStringLiteral("\r\n")), lib.lib);
    QTEST(tokenTexts(src.tokens), "tokens");
    // Replacement must finish without any problem reported, even with 3000 pairs.
    QCOMPARE(src.problems.size(), size_t(0));
}

// A fixed-format line's padding to column 72 still ends what stands before
// it: a word continued on the next line, and "PIC IS" whose picture follows.
void TestCobol::linePadding_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("tokens");

    // "PIC IS" ends at the line's padding, and the picture X(3) on the next line still belongs to
    // it.
    QTest::newRow("PIC IS before the padding")
        << QStringList{"01  WS-X PIC IS", "    X(3)."} << "01 WS-X PIC X(3) .";
    // The padding after "WS-" ends that word, so the "-" line continues with a separate token A
    // rather than joining it.
    QTest::newRow("word before the padding, then a continuation")
        << QStringList{"    MOVE 1 TO WS-", "-   A."} << "MOVE 1 TO WS- A .";
    // 14 characters of "    MOVE 1 TO ", 48 Ws and "-AB" make 65, and with the leading blank the
    // body is exactly 66. The word ends at column 72, so the continuation's CD joins it.
    const QString full = QStringLiteral("    MOVE 1 TO ") + QString(48, u'W') + QStringLiteral("-AB");
    QTest::newRow("word up to column 72 joins its continuation")
        << QStringList{full, "-   CD."} << QStringLiteral("MOVE 1 TO %1-ABCD .").arg(QString(48, u'W'));
    // The 17-character line plus its leading blank is padded with 48 blanks to 66. An open literal
    // keeps those blanks up to column 72.
    QTest::newRow("literal left open keeps the line's end")
        << QStringList{"    DISPLAY 'OPEN"} << QStringLiteral("DISPLAY 'OPEN%1 .").arg(QString(48, u' '));
}

void TestCobol::linePadding()
{
    QFETCH(QStringList, lines);
    QTEST(tokenTexts(tokenize(fixedFormat(lines)).tokens), "tokens");
}

// Copybooks' tokens take the place of their COPY statements, in order,
// whether a copybook brings in more tokens than its statement or fewer.
void TestCobol::copyOrder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("tokens");

    // CB's tokens replace the first COPY and EMPTY's none replace the second, so A and B keep
    // their places.
    QTest::newRow("longer, then empty") << "COPY CB. A COPY EMPTY. B." << "X Y Z . A B .";
    QTest::newRow("empty, then longer") << "COPY EMPTY. A COPY CB. B." << "A X Y Z . B .";
    // OUTER's inner COPY CB expands in place between W and V, and B follows the whole of OUTER.
    QTest::newRow("nested") << "A COPY OUTER. B." << "A W X Y Z . V B .";
    QTest::newRow("none") << "A B." << "A B .";
}

void TestCobol::copyOrder()
{
    QFETCH(QString, source);
    Library lib;
    const QString free = QStringLiteral(">>SOURCE FORMAT FREE\r\n");
    lib.add(QStringLiteral("CB"), free + QStringLiteral("X Y Z.\r\n"));
    lib.add(QStringLiteral("EMPTY"), free + QStringLiteral("*> nothing\r\n"));
    lib.add(QStringLiteral("OUTER"), free + QStringLiteral("W COPY CB. V\r\n"));
    const SourceText src = readSource(free + source, lib.lib);
    QTEST(tokenTexts(src.tokens), "tokens");
    QCOMPARE(src.problems.size(), size_t(0));
}

// Tokens carry the number of the reserved word they are: every word of the
// table is found by its text, and nothing else is.
void TestCobol::wordNumbers()
{
    // Index 0 of the table is not a word, so the loop starts at 1. Every other entry must give
    // back its own index.
    for (int k = 1; k < kWordCount; ++k)
        QCOMPARE(wordNumber(QString::fromLatin1(kWords[k])), quint16(k));
    // 0 means no reserved word: the empty text, a lower-case spelling, a prefix, an extension and
    // a user name all give 0.
    for (const char *other : {"", "if", "END-", "MOVES", "PROCEDURE-POINTERS", "WS-COUNT"})
        QCOMPARE(wordNumber(QString::fromLatin1(other)), quint16(0));
}

// A word made by REPLACING is the reserved word it spells: two nested IFs
// closed by END-IFs that only the replacement makes.
void TestCobol::replacedWords_data()
{
    QTest::addColumn<QString>("ends");
    QTest::addColumn<QString>("replacing");

    // LEADING XX by END turns XX-IF into END-IF, and the other rows reach the same word by
    // TRAILING, a tag or a whole operand.
    QTest::newRow("LEADING") << "XX-IF" << "LEADING ==XX== BY ==END==";
    QTest::newRow("TRAILING") << "END-XX" << "TRAILING ==XX== BY ==IF==";
    QTest::newRow("tag") << "END-:T:" << "==:T:== BY ==IF==";
    QTest::newRow("whole operand") << "ENDIF" << "==ENDIF== BY ==END-IF==";
}

void TestCobol::replacedWords()
{
    QFETCH(QString, ends);
    QFETCH(QString, replacing);
    Library lib;
    // Two IFs, each ended only by an end word that needs the replacement to become END-IF.
    lib.add(QStringLiteral("CB"), fixedFormat({QStringLiteral("    IF WS-A = 1"), QStringLiteral("       IF WS-B = 1"),
                                               QStringLiteral("          MOVE 1 TO WS-A"), QStringLiteral("       ") + ends,
                                               QStringLiteral("    ") + ends + u'.'}));
    const QString text = program({QStringLiteral("MAIN-PARA."), QStringLiteral("    COPY CB REPLACING ") + replacing + u'.'});
    const SourceText src = readSource(text, lib.lib);
    int endIfs = 0;
    for (const Token &t : src.tokens) {
        // Every token's word number must match what its final text looks up, so replaced tokens
        // get their number after the replacement.
        QCOMPARE(t.word, wordNumber(t.text));
        endIfs += int(t.is("END-IF"));
    }
    // Both end words become END-IF, which closes the two IFs.
    QCOMPARE(endIfs, 2);
    const SourceAnalysis a = analyseSource(text, lib.lib, defaultSettings(), false);
    // No nested-IF report, since both IFs are closed by the END-IFs the replacement made.
    QVERIFY(!rulesOf(a).contains(RuleNestedIf));
}

// One token replaced by many multiplies the text without adding lines:
// COPY REPLACING and REPLACE stop at their bound too, with a fault.
void TestCobol::replacingGrowth_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("detail");

    // One X becomes a thousand As, the growth the bound must stop.
    const QString thousand = QStringList(1000, QStringLiteral("A")).join(u' ');
    QStringList copies{"DATA DIVISION.", "WORKING-STORAGE SECTION.", "01  R."};
    for (int k = 0; k < 3; ++k)
        copies << QStringLiteral("COPY CB REPLACING ==X== BY ==%1==.").arg(thousand);
    copies << "PROCEDURE DIVISION." << "M." << "    GOBACK.";
    QTest::newRow("COPY REPLACING") << copies << int(RuleRecursiveCopybook) << "not expanded";
    QStringList replace{QStringLiteral("REPLACE ==X== BY ==%1==.").arg(thousand), "PROCEDURE DIVISION.", "M."};
    for (int k = 0; k < 300; ++k)
        replace << QStringLiteral("    DISPLAY") + QString(10, u' ').replace(QLatin1String(" "), QLatin1String(" X"));
    replace << "    GOBACK.";
    QTest::newRow("REPLACE") << replace << int(RuleNotCobol) << "REPLACE would make the text longer";
}

void TestCobol::replacingGrowth()
{
    QFETCH(QStringList, lines);
    QFETCH(int, rule);
    QFETCH(QString, detail);
    Library lib;
    lib.add(QStringLiteral("CB"), QStringLiteral(">>SOURCE FORMAT FREE\r\n") + QStringList(1000, QStringLiteral("X")).join(u' ')
                                      + QStringLiteral(" PIC X.\r\n"));
    const QString text = QStringLiteral(">>SOURCE FORMAT FREE\r\nIDENTIFICATION DIVISION.\r\nPROGRAM-ID. GROW.\r\n")
                         + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const SourceText src = readSource(text, lib.lib);
    // The bounded text stays under 1.7 million tokens, well below the roughly three million it
    // would reach unbounded.
    QVERIFY2(src.tokens.size() < size_t(1700000), qPrintable(QString::number(src.tokens.size())));
    // Exactly one problem: the bound is reported once, not once per replaced token.
    QCOMPARE(src.problems.size(), size_t(1));
    QCOMPARE(src.problems.front().rule, rule);
    QVERIFY2(src.problems.front().detail.contains(detail), qPrintable(src.problems.front().detail));
    const SourceAnalysis a = analyseSource(text, lib.lib, defaultSettings(), false);
    QCOMPARE(a.parsed.programs.size(), size_t(1));
    // The program and its procedure division are still parsed after the stop.
    QVERIFY(a.parsed.programs.front().hasProcedure);
}

// The group each data entry belongs to.
void TestCobol::dataGroups_data()
{
    QTest::addColumn<QStringList>("data");
    QTest::addColumn<QStringList>("parents");   // per entry, "-" for none

    // A level goes under the nearest item above it with a lower level. F at 03 after E at 05
    // therefore belongs to A, and G at 01 belongs to nothing.
    QTest::newRow("levels rising and falling")
        << QStringList{"01  A.", "    05  B.", "        10  C PIC X.", "        10  D PIC X.", "    05  E PIC X.",
                       "    03  F PIC X.", "01  G PIC X."}
        << QStringList{"-", "A", "B", "B", "A", "A", "-"};
    // A condition name (88) and a RENAMES (66) get no parent.
    QTest::newRow("condition names and RENAMES are no group")
        << QStringList{"01  A.", "    05  B PIC X.", "        88  B-ON VALUE 'Y'.", "    05  C PIC X.",
                       "66  R RENAMES B THRU C."}
        << QStringList{"-", "A", "-", "A", "-"};
    // The 77 item gets no parent, yet C after it still goes under A, so a 77 does not close the
    // open record.
    QTest::newRow("77 between a record and its next entry")
        << QStringList{"01  A.", "    05  B PIC X.", "77  N PIC 9.", "    05  C PIC X."}
        << QStringList{"-", "A", "-", "A"};
    // A new section closes every open group. C at 05 has nothing above it, and D goes under C.
    QTest::newRow("no group across sections")
        << QStringList{"01  A.", "    05  B PIC X.", "LINKAGE SECTION.", "    05  C PIC X.", "    10  D PIC X."}
        << QStringList{"-", "A", "-", "C"};
    // 3000 items under one record make a wide flat group, each with WIDE as parent.
    QStringList flat{"01  WIDE."}, parents{"-"};
    for (int k = 0; k < 3000; ++k) {
        flat << QStringLiteral("    05  W%1 PIC X.").arg(k);
        parents << QStringLiteral("WIDE");
    }
    QTest::newRow("three thousand items under one record") << flat << parents;
}

void TestCobol::dataGroups()
{
    QFETCH(QStringList, data);
    QFETCH(QStringList, parents);
    Library lib;
    const SourceAnalysis a = analyseSource(program({"M.", "    GOBACK."}, data), lib.lib, defaultSettings(), false);
    QCOMPARE(a.parsed.programs.size(), size_t(1));
    const std::vector<DataItem> &items = a.parsed.programs.front().data;
    QStringList found;
    // Index 2 is the first item after program()'s two items. A negative parent means none, written
    // as "-".
    for (size_t k = 2; k < items.size(); ++k)   // after program()'s WS-A and WS-B
        found << (items[k].parent < 0 ? QStringLiteral("-") : items[size_t(items[k].parent)].name);
    QCOMPARE(found, parents);
}

// A literal without its closing quote ends with its line (a fault), and a
// data entry without its period ends at the procedure division: the text
// after them, the procedure division included, is still read.
void TestCobol::unendedText_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QList<int>>("lines");   // of the faults
    QTest::addColumn<int>("statements");

    QTest::newRow("data division value")
        << program({"MAIN.", "    DISPLAY WS-T WS-U", "    MOVE 1 TO WS-A", "    GOBACK."},
                   {"01  WS-T PIC X(10) VALUE 'ABC.", "01  WS-U PIC X(10) VALUE SPACES."})
        << QList<int>{7} << 3;
    QTest::newRow("data division value, double quote, no period")
        << program({"MAIN.", "    DISPLAY WS-T", "    GOBACK."}, {"01  WS-T PIC X(10) VALUE \"ABC"}) << QList<int>{7} << 2;
    QTest::newRow("procedure division")
        << program({"MAIN.", "    DISPLAY 'OPEN", "    MOVE 1 TO WS-A", "    GOBACK."}) << QList<int>{9} << 3;
    // A closed literal without the entry's period causes no problem; the procedure division ends
    // the entry.
    QTest::newRow("data entry with a value, without its period")
        << program({"MAIN.", "    DISPLAY WS-T", "    GOBACK."}, {"01  WS-T PIC X(10) VALUE 'ABC'"}) << QList<int>{} << 2;
    QTest::newRow("FD without its period")
        << program({"MAIN.", "    DISPLAY WS-A", "    GOBACK."}, {"FD  IN-FILE"}) << QList<int>{} << 2;
    // A doubled quote stands for the quote itself and does not close the literal.
    QTest::newRow("closed literals with doubled quotes")
        << program({"MAIN.", "    DISPLAY 'A''' \"B\"\"\"", "    GOBACK."}, {"01  WS-T PIC X(10) VALUE 'IT''S'."})
        << QList<int>{} << 2;
    // Comment entries are free text, apostrophes included.
    QTest::newRow("comment entries of the identification division")
        << fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. NAMES.", "AUTHOR. J. O'BRIEN.",
                        "REMARKS. KEEPS THE CUSTOMER'S DATA DIVISION RULES.", "INSTALLATION. O'HARE.",
                        "ENVIRONMENT DIVISION.", "PROCEDURE DIVISION.", "MAIN.", "    DISPLAY 'X'", "    GOBACK."})
        << QList<int>{} << 2;
}

void TestCobol::unendedText()
{
    QFETCH(QString, source);
    QFETCH(QList<int>, lines);
    Library lib;
    const SourceAnalysis a = analyseSource(source, lib.lib, defaultSettings(), false);
    QVERIFY(!a.failed);
    QList<int> found;
    for (const PlacedViolation &v : a.violations)
        if (v.v.rule == RuleNotCobol)
            found << v.v.firstLine;
    QCOMPARE(found, lines);
    QTEST(a.metrics.statements, "statements");
    QVERIFY(a.parsed.programs.front().hasProcedure);
    // A reported open literal also shows in the deficiency report as rule 13.
    if (!lines.isEmpty())
        QVERIFY(defiLines(a, QStringLiteral("M\\T.cbl")).join(u'\n').contains(QStringLiteral("| PROB | 13 Source is not COBOL")));
}

void TestCobol::exportRows_data()
{
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("row");

    // Row fields: record, name, level, direction, data type, length, decimals, occurs and
    // declaration. The declaration drops the entry's final period.
    QTest::newRow("PIC X") << "01  P1 PIC X(10)." << "PARAM;P1;1;INOUT;CHAR;10;;;PIC X(10)";
    QTest::newRow("display numeric") << "01  P1 PIC 9(8)." << "PARAM;P1;1;INOUT;NUMERIC;8;;;PIC 9(8)";
    // S9(7)V99 gives 9 digits with 2 of them decimals, and COMP-3 makes it PACKED.
    QTest::newRow("packed with decimals") << "01  P1 PIC S9(7)V99 COMP-3." << "PARAM;P1;1;INOUT;PACKED;9;2;;PIC S9(7)V99 COMP-3";
    QTest::newRow("binary") << "01  P1 PIC S9(4) USAGE IS BINARY." << "PARAM;P1;1;INOUT;BINARY;4;;;PIC S9(4) USAGE IS BINARY";
    // COMP-1 is a 4-byte FLOAT and COMP-2 an 8-byte one, with no picture.
    QTest::newRow("COMP-1") << "01  P1 COMP-1." << "PARAM;P1;1;INOUT;FLOAT;4;;;COMP-1";
    QTest::newRow("COMP-2") << "01  P1 COMP-2." << "PARAM;P1;1;INOUT;FLOAT;8;;;COMP-2";
    // "ZZ,ZZ9.99-" has 10 characters. An edited picture is CHAR with the picture's width, and only
    // the period that ends the entry is dropped.
    QTest::newRow("edited numeric") << "01  P1 PIC ZZ,ZZ9.99-." << "PARAM;P1;1;INOUT;CHAR;10;;;PIC ZZ,ZZ9.99-";
    QTest::newRow("usage after VALUE") << "01  P1 PIC S9(5) VALUE ZERO COMP-3." << "PARAM;P1;1;INOUT;PACKED;5;;;PIC S9(5) VALUE ZERO COMP-3";
    // A pointer is HEX with length 4.
    QTest::newRow("pointer") << "01  P1 USAGE POINTER." << "PARAM;P1;1;INOUT;HEX;4;;;USAGE POINTER";
    // The period inside the literal does not end the entry, so the declaration keeps 'A. '.
    QTest::newRow("literal with a period") << "01  P1 PIC X(3) VALUE 'A. '." << "PARAM;P1;1;INOUT;CHAR;3;;;PIC X(3) VALUE 'A. '";
    // The group row has no type details. Its members get level 5 and no direction. OCCURS 1 TO 10
    // exports 10 in the occurs field, and the 88 item gives no row.
    QTest::newRow("group, OCCURS, REDEFINES, 88")
        << "01  P1.\r\n    05  P1-N PIC 9(4) OCCURS 1 TO 10 DEPENDING ON P1-C.\r\n    05  P1-X REDEFINES P1-N PIC X(40)."
           "\r\n        88  P1-EMPTY VALUE SPACES.\r\n    05  P1-C PIC 99."
        << "PARAM;P1;1;INOUT;GROUP\nPARAM;P1-N;5;;NUMERIC;4;;10;PIC 9(4) OCCURS 1 TO 10 DEPENDING ON P1-C\n"
           "PARAM;P1-X;5;;CHAR;40;;;REDEFINES P1-N PIC X(40)\nPARAM;P1-C;5;;NUMERIC;2;;;PIC 99";
    // P1-B at 03 still gets level 5, as its text says.
    QTest::newRow("members of one group share the first member's level")
        << "01  P1.\r\n    05  P1-A PIC X.\r\n    03  P1-B PIC X."
        << "PARAM;P1;1;INOUT;GROUP\nPARAM;P1-A;5;;CHAR;1;;;PIC X\nPARAM;P1-B;5;;CHAR;1;;;PIC X";
}

void TestCobol::exportRows()
{
    QFETCH(QString, declaration);
    QFETCH(QString, row);
    // The declaration goes in the linkage section and the procedure names P1 in USING, so P1 is
    // exported as a parameter.
    QStringList l{"IDENTIFICATION DIVISION.", "PROGRAM-ID. EXP.", "DATA DIVISION.", "LINKAGE SECTION."};
    l << declaration.split(QStringLiteral("\r\n"));
    l << QStringList{"PROCEDURE DIVISION USING P1.", "MAIN.", "    GOBACK."};
    Library lib;
    const SourceAnalysis a = analyseSource(fixedFormat(l), lib.lib, defaultSettings(), false);
    QCOMPARE(a.parsed.programs.size(), size_t(1));
    const QStringList lines = exportLines(a.parsed.programs.front(), QStringLiteral("SYS"), QStringLiteral("exp.cbl"));
    // The first four lines are the column header, the export line with its system and source name,
    // the program and its entry; the parameter rows follow.
    QCOMPARE(lines.mid(0, 4), (QStringList{"RECORD;NAME;LEVEL;DIRECTION;DATATYPE;LENGTH;DECIMALS;OCCURS;DECLARATION",
                                          "EXPORT;1.0;SYS;LANG;COBOL;SOURCE;exp.cbl", "PROGRAM;EXP", "ENTRY;EXP"}));
    QCOMPARE(lines.mid(4).join(u'\n'), row);
}

void TestCobol::interfaces()
{
    Library lib;
    // A CICS transaction: DFHCOMMAREA, with DFHEIBLK of a translated program left out.
    const SourceAnalysis cics = analyseSource(
        fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. TRX.", "DATA DIVISION.", "LINKAGE SECTION.",
                     "01  DFHEIBLK PIC X(80).", "01  DFHCOMMAREA.", "    05  CA-KEY PIC X(8).",
                     "PROCEDURE DIVISION USING DFHEIBLK DFHCOMMAREA.", "MAIN.", "    EXEC CICS RETURN END-EXEC."}),
        lib.lib, defaultSettings(), false);
    // mid(3) skips the header, export and program lines. DFHEIBLK is not exported even though
    // USING names it.
    QCOMPARE(exportLines(cics.parsed.programs.front(), "SYS", "trx.cbl").mid(3),
             (QStringList{"ENTRY;TRX", "PARAM;DFHCOMMAREA;1;INOUT;GROUP", "PARAM;CA-KEY;5;;CHAR;8;;;PIC X(8)"}));
    // Entry points, BY VALUE, RETURNING; a nested program is not exported.
    const SourceAnalysis sub = analyseSource(
        fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. OUTER.", "DATA DIVISION.", "LINKAGE SECTION.",
                     "01  A PIC X.", "01  B PIC 9.", "01  R PIC 9.", "PROCEDURE DIVISION USING BY VALUE A RETURNING R.",
                     "MAIN.", "    CALL 'INNER'", "    GOBACK.", "    ENTRY 'ALTENTRY' USING B.",
                     "IDENTIFICATION DIVISION.", "PROGRAM-ID. INNER.", "PROCEDURE DIVISION.", "I1.", "    GOBACK.",
                     "END PROGRAM INNER.", "END PROGRAM OUTER."}),
        lib.lib, defaultSettings(), false);
    QCOMPARE(sub.parsed.programs.size(), size_t(2));
    QCOMPARE(sub.parsed.programs[1].name, QStringLiteral("INNER"));
    QCOMPARE(sub.parsed.programs[1].nesting, 1);
    // BY VALUE makes A an IN parameter and RETURNING makes R a RETURN one. The ENTRY statement
    // adds its own entry with B as INOUT. INNER gives no rows.
    QCOMPARE(exportLines(sub.parsed.programs.front(), "SYS", "o.cbl").mid(3),
             (QStringList{"ENTRY;OUTER", "PARAM;A;1;IN;CHAR;1;;;PIC X", "PARAM;R;1;RETURN;NUMERIC;1;;;PIC 9",
                          "ENTRY;ALTENTRY", "PARAM;B;1;INOUT;NUMERIC;1;;;PIC 9"}));
    // Two programs one after the other without END PROGRAM are both outermost.
    const SourceAnalysis batch = analyseSource(
        fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. ONE.", "PROCEDURE DIVISION.", "P1.", "    GOBACK.",
                     "IDENTIFICATION DIVISION.", "PROGRAM-ID. TWO.", "PROCEDURE DIVISION.", "P2.", "    GOBACK."}),
        lib.lib, defaultSettings(), false);
    QCOMPARE(batch.parsed.programs.size(), size_t(2));
    // Without END PROGRAM the second program follows the first at nesting 0 rather than inside it.
    QCOMPARE(batch.parsed.programs[1].nesting, 0);
}

// A metrics file as module ranking reads it: the family and keys from the
// bottom up (quality, complexity, then the size lines above), then the
// values of one file by those keys.
struct Ranked
{
    QString qualityKey, complexityKey, sizeKey;
    QString size, complexity, quality;
};

// Going up from the bottom, it takes the first line naming program and quality, then the first one
// above it naming complexity and program, then the statements line. It goes on upward while lines
// still name the number of statements and stops at the first that does not. A key is a line's text
// before '>'.
Ranked rankingRead(const QStringList &lines)
{
    Ranked r;
    const auto key = [](const QString &l) { return l.section(u'>', 0, 0); };
    for (qsizetype k = lines.size() - 1; k >= 0; --k) {
        const QString low = lines[k].toLower();
        if (r.qualityKey.isEmpty()) {
            if (low.contains(QStringLiteral("program")) && low.contains(QStringLiteral("quality")))
                r.qualityKey = key(lines[k]);
        } else if (r.complexityKey.isEmpty()) {
            if (low.contains(QStringLiteral("complexity")) && low.contains(QStringLiteral("program")))
                r.complexityKey = key(lines[k]);
        } else if (low.contains(QStringLiteral("number of statements"))) {
            r.sizeKey = key(lines[k]);
        } else if (!r.sizeKey.isEmpty()) {
            break;
        }
    }
    // The value is the first word after '>': for example "... = > 4" gives "4".
    const auto value = [](const QString &l) { return l.section(u'>', 1).trimmed().section(u' ', 0, 0); };
    // A second pass from the bottom fills quality and complexity and stops at the first line with
    // the size key. Nothing is read unless all three keys were found.
    for (qsizetype k = lines.size() - 1; k >= 0 && !r.sizeKey.isEmpty(); --k) {
        if (lines[k].startsWith(r.qualityKey))
            r.quality = value(lines[k]);
        else if (lines[k].startsWith(r.complexityKey))
            r.complexity = value(lines[k]);
        else if (lines[k].startsWith(r.sizeKey)) {
            r.size = value(lines[k]);
            break;
        }
    }
    return r;
}

// The metric lines with a code: code -> (description, value).
QMap<QString, QPair<QString, QString>> codedLines(const QStringList &lines)
{
    QMap<QString, QPair<QString, QString>> out;
    // Only lines with "= >" that do not start with a blank count. The code is the first four
    // characters, the description runs from column 6 up to "= >", and the value follows it. For
    // example "STMT Number of executable statements = > 4" gives STMT with that description and
    // "4".
    for (const QString &l : lines)
        if (l.contains(QStringLiteral("= >")) && !l.startsWith(u' '))
            out.insert(l.left(4).trimmed(),
                       {l.mid(5).section(QStringLiteral("= >"), 0, 0).trimmed(), l.section(QStringLiteral("= >"), 1).trimmed()});
    return out;
}

void TestCobol::metricsLayout()
{
    Library lib;
    const QString text = program({"MAIN-PARA.", "    IF WS-A = 1 MOVE 1 TO WS-B END-IF", "    GO TO END-PARA.",
                                  "END-PARA.", "    STOP RUN."});
    // The lists the shell ticks: the examples' definition files.
    Settings s = defaultSettings();
    // Definitions from the example language folder decide which metric codes appear and with which
    // descriptions.
    QVERIFY(loadDefinitions(s, {QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/COB85ReDoc")}));
    const QStringList entries = TextFile::readLines(QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/COB85ReDoc/Metrics.COB85"));
    const SourceAnalysis a = analyseSource(text, lib.lib, s, false);
    const QStringList lines = metricsLines(a.metrics, s, QStringLiteral("T"));
    // Every entry ticked is shown under its code and with its description, and nothing else is.
    const auto coded = codedLines(lines);
    // One coded line for each definition entry, and no more.
    QCOMPARE(coded.size(), entries.size());
    for (const QString &e : entries)
        QCOMPARE(coded.value(e.left(4)).first, e.mid(5));
    // IF, MOVE, GO TO and STOP RUN make 4 statements.
    QCOMPARE(coded.value("STMT").second, QStringLiteral("4"));
    QCOMPARE(coded.value("LOCS").second, QString::number(a.metrics.code));
    // The program has no comment lines, so the comment lines per statement are 0.000.
    QCOMPARE(coded.value("COMM").second, QStringLiteral("0.000"));   // comment lines per statement
    QCOMPARE(coded.value("CONF").second, QString::number(a.metrics.conformity, 'f', 3));
    // Size lines before complexity lines before quality lines.
    QStringList order;
    for (const QString &l : lines)
        if (coded.contains(l.left(4).trimmed()))
            order << l.left(4);
    // The order of the codes follows size, then complexity, then quality.
    QCOMPARE(order, (QStringList{"STMT", "PARA", "LOCS", "COMM", "FILE", "NEST", "CYCL", "CALL", "CMTQ", "STRQ", "MODQ", "CONF"}));
    // The ranking finds its three lines, with the values of the program.
    const Ranked r = rankingRead(lines);
    QCOMPARE(r.sizeKey.section(u' ', 1).section(u'=', 0, 0).simplified().toLower(), QStringLiteral("number of statements"));
    QCOMPARE(r.size, QStringLiteral("4"));
    QCOMPARE(r.complexity, QString::number(a.metrics.complexity, 'f', 3));
    QCOMPARE(r.quality, QString::number(a.metrics.quality, 'f', 3));
    QCOMPARE(r.complexityKey.section(u'=', 0, 0).simplified(), QStringLiteral("Program complexity"));

    // Weight 0 leaves a metric out; the ranking lines stay.
    s.weights = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
    const SourceAnalysis b = analyseSource(text, lib.lib, s, false);
    const QStringList few = metricsLines(b.metrics, s, QStringLiteral("T"));
    QCOMPARE(codedLines(few).keys(), (QStringList{"CONF", "STMT"}));
    QCOMPARE(rankingRead(few).size, QStringLiteral("4"));
    // Conformity is the only quality part still weighted, so the ranking's quality equals it.
    QCOMPARE(rankingRead(few).quality, QString::number(b.metrics.conformity, 'f', 3));
}

// Program quality measures the program: conformity, structuredness,
// commenting and modularity, weighted as the job says, and with the weights
// a loaded definition list has when the job weights none of them.
void TestCobol::quality_data()
{
    QTest::addColumn<QStringList>("metrics");   // the definition file's entries
    QTest::addColumn<QString>("weights");

    const QStringList withQuality{"STMT Number of executable statements", "CYCL Cyclomatic complexity (McCabe)",
                                  "CMTQ Degree of commenting", "STRQ Degree of structuredness",
                                  "MODQ Degree of modularity", "CONF Degree of conformity to the rules"};
    // The definition list has only STMT and CYCL, with both weighted; there are no quality entries
    // at all.
    QTest::newRow("definitions without quality metrics") << withQuality.mid(0, 2) << QStringLiteral("11");
    // The four quality entries are present with weight 0.
    QTest::newRow("quality metrics all off") << withQuality << QStringLiteral("110000");
    QTest::newRow("quality metrics at their default") << withQuality << QStringLiteral("111111");
    // An empty weights string leaves s.weights empty, so the job weights nothing.
    QTest::newRow("no weights in the job") << withQuality << QString();
}

void TestCobol::quality()
{
    QFETCH(QStringList, metrics);
    QFETCH(QString, weights);
    Settings s = defaultSettings();
    mapDefinitions(s, TextFile::readLines(QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/COB85ReDoc/Rules.COB85")),
                   metrics, {});
    // Each digit of the row's string becomes one weight, in the order of the definition entries.
    for (const QChar c : weights)
        s.weights.push_back(c.digitValue());
    Library lib;
    const QStringList clean{"MAIN-PARA.", "*> The main line", "    PERFORM WORK-PARA", "    GOBACK.", "WORK-PARA.",
                            "    MOVE 1 TO WS-A."};
    // ALTER, GO TOs, a literal comparison and a fall-through: a program that breaks several rules
    // and is poorly structured.
    const QStringList tangled{"MAIN-PARA.", "    ALTER X-PARA TO PROCEED TO END-PARA", "    GO TO X-PARA.", "X-PARA.",
                              "    GO TO MAIN-PARA.", "END-PARA.", "    IF WS-A = 7 MOVE 1 TO WS-B", "    GO TO MAIN-PARA."};
    const Metrics good = analyseSource(program(clean), lib.lib, s, false).metrics;
    const Metrics bad = analyseSource(program(tangled), lib.lib, s, false).metrics;
    // Each part counts once: the mean of the four degrees.
    for (const Metrics &m : {good, bad})
        QCOMPARE(QString::number(m.quality, 'f', 6),
                 QString::number((m.commenting + m.structuredness + m.modularity + m.conformity) / 4, 'f', 6));
    QVERIFY(bad.quality < good.quality);
    QVERIFY(bad.quality < 0.5);
    QVERIFY(bad.complexity > 0);
    // The summary the compound metrics read carries it too.
    QVERIFY(summaryXml(bad, "P", "S", "2026-01-01").join(u'\n').contains(
        QStringLiteral(">%1</Program_Quality>").arg(QString::number(bad.quality, 'f', 2))));
    // Weighted by the job, only the weighted parts count.
    if (metrics.size() > 2) {
        // Only with the six-entry list: weights 1,1,0,0,0,2 keep only CONF among the quality
        // parts, so quality equals conformity.
        s.weights = {1, 1, 0, 0, 0, 2};
        QCOMPARE(analyseSource(program(tangled), lib.lib, s, false).metrics.quality, bad.conformity);
    }
}

void TestCobol::defiLayout()
{
    Library lib;
    const SourceAnalysis a = analyseSource(program({"MAIN-PARA.", "    GO TO END-PARA.", "DEAD-PARA.", "    EXIT.",
                                                    "END-PARA.", "    STOP RUN."}),
                                           lib.lib, defaultSettings(), false);
    // The source is given as MOD\prog.cbl, and the report is expected to show only the part after
    // the backslash.
    const QStringList lines = defiLines(a, QStringLiteral("MOD\\prog.cbl"));
    // Read back as the deficiency viewer and the ranking read it.
    QString source;
    QStringList rules;
    QList<int> numbers;
    int stats = -1;
    for (int k = 0; k < lines.size(); ++k) {
        const QString &l = lines[k];
        // The source name is taken after "SOURCE:", cut at "PAGE:" or '|', and the part before the
        // first backslash is dropped.
        if (l.startsWith(QLatin1String("|   SOURCE: ")))
            source = l.mid(12).section(QStringLiteral("PAGE:"), 0, 0).section(u'|', 0, 0).trimmed().section(u'\\', 1);
        else if (l.startsWith(QLatin1String("| DEFI")) || l.startsWith(QLatin1String("| PROB")) || l.startsWith(QLatin1String("| WARN")))
            rules << l.mid(9, l.lastIndexOf(u'|') - 9).trimmed();
        else if (l.startsWith(QLatin1String("|   Number of major Rule Violations =")))
            stats = k;
        else {
            // Any other line whose columns 2 to 8 parse as a number is taken as a violation's
            // source line.
            bool ok = false;
            const int n = l.mid(1, 7).trimmed().toInt(&ok);
            if (ok)
                numbers << n;
        }
    }
    QCOMPARE(source, QStringLiteral("prog.cbl"));
    QCOMPARE(rules, (QStringList{"01 GO TO statement used", "06 Dead paragraph, never performed or reached"}));
    QCOMPARE(numbers, (QList<int>{9, 10}));
    // The statistics block needs at least nine lines after its first line.
    QVERIFY(stats > 0 && stats + 9 < lines.size());
    // Both violations count as medium.
    QCOMPARE(lines[stats + 1].section(u'|', 1, 1).trimmed(), QStringLiteral("Number of medium Rule Violations =       2"));
}

// A listing as the specification viewer reads it: the header, the list type
// from the line after next, comments up to "+--", the table header, then
// the content in which a "-" line announces an item line.
struct ReadListing
{
    QString program, type, header;
    QStringList comments, items;
};

ReadListing readListing(const QStringList &lines)
{
    ReadListing r;
    const QString head = QStringLiteral("/ Post Documentation of Program:");
    if (lines.isEmpty() || !lines[0].startsWith(head))
        return r;
    // The program name lies between the header text and "Date:", with the part up to the first
    // backslash dropped.
    r.program = lines[0].mid(head.size()).section(QStringLiteral("Date:"), 0, 0).trimmed().section(u'\\', 1);
    // The list type is read from the third line: from its second character up to the ':' before
    // the program name.
    r.type = lines.value(2).left(lines.value(2).indexOf(r.program)).section(u':', 0, 0).mid(1).trimmed();
    int k = 3;
    // Every line up to the first "+--" is a comment line, read without its first character and its
    // last two.
    for (; k < lines.size() && !lines[k].startsWith(QLatin1String("+--")); ++k)
        r.comments << lines[k].mid(1).chopped(2).trimmed();
    while (k < lines.size() && lines[k].startsWith(QLatin1String("+--")))
        ++k;
    // The data flow listing has no table header, so its content starts right after the "+--"
    // lines.
    if (r.type != QLatin1String("Data Flow  Structure") && k < lines.size()) {
        r.header = QString(lines[k++]).replace(u'|', u' ');
        if (k < lines.size() && lines[k].startsWith(QLatin1String("+--")))
            ++k;
    }
    // A line starting with "-" means the next line is an item, so the last line can never be one.
    for (; k + 1 < lines.size(); ++k)
        if (lines[k].startsWith(u'-'))
            r.items << lines[k + 1];
    return r;
}

void TestCobol::specLayout()
{
    Library lib;
    const QString text = fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. SPEC.", "DATA DIVISION.", "LINKAGE SECTION.",
                                      "01  LK-IN  PIC X(4).", "PROCEDURE DIVISION USING LK-IN.", "MAIN-PARA.",
                                      "    IF LK-IN = 'A'", "       PERFORM WORK-PARA", "    END-IF",
                                      "    CALL 'OTHER' USING LK-IN", "    GOBACK.", "WORK-PARA.", "    MOVE LK-IN TO LK-IN."});
    const SourceAnalysis a = analyseSource(text, lib.lib, defaultSettings(), false);
    const QString name = QStringLiteral("MOD\\spec.cbl");
    const QStringList types{"Interface  Structure", "Procedural Structure", "Decisional Structure", "Data Flow  Structure",
                            "Used Data  Structure"};
    // Listing types 1 to 5 each have the header, one comment line and a table header, except type
    // 4, which has none.
    for (int type = 1; type <= 5; ++type) {
        const ReadListing r = readListing(specLines(a, type, name, QStringLiteral("2026-01-01")));
        QCOMPARE(r.program, QStringLiteral("spec.cbl"));
        QCOMPARE(r.type, types[type - 1]);
        QCOMPARE(r.comments.size(), 1);
        QVERIFY(!r.comments.front().isEmpty() && !r.comments.front().endsWith(u'|'));
        QCOMPARE(r.header.isEmpty(), type == 4);
    }
    // Interface items: the caption from column 24, the source line in columns 2 to 6.
    const ReadListing inf = readListing(specLines(a, 1, name, QString()));
    QCOMPARE(inf.items.value(0).mid(23), QStringLiteral("Entry SPEC USING LK-IN"));
    QCOMPARE(inf.items.value(0).mid(1, 5).trimmed().toInt(), 6);
    QCOMPARE(inf.items.value(1).mid(23), QStringLiteral("Calls OTHER"));
    // Procedural items: the kind in columns 11 to 19, the name from column 20.
    const ReadListing prc = readListing(specLines(a, 2, name, QString()));
    QStringList captions;
    for (const QString &item : prc.items)
        captions << item.mid(10, 9).trimmed() + u':' + item.mid(19).trimmed() + u'@' + item.mid(1, 5).trimmed();
    QCOMPARE(captions, (QStringList{"PROGRAM:SPEC@1", "PARAGRAPH:MAIN-PARA@7", "PARAGRAPH:WORK-PARA@13"}));
    // Decisional items: the depth in columns 1 to 3, the line in columns 5 to 9.
    const ReadListing dec = readListing(specLines(a, 3, name, QString()));
    QStringList decisions;
    for (const QString &item : dec.items)
        decisions << item.left(3).trimmed() + u' ' + item.mid(4, 5).trimmed() + u' ' + item.mid(10, 8).trimmed() + u' '
                         + item.mid(18).trimmed();
    QCOMPARE(decisions, (QStringList{"0 7 PARA SPEC.MAIN-PARA", "1 8 IF LK-IN = 'A'", "0 13 PARA SPEC.WORK-PARA"}));
    // Data flow: an entry per paragraph; columns 1-32, 33-61, 62-93 from the fifth line on.
    const QStringList dat = specLines(a, 4, name, QString());
    // Each paragraph's block starts after a "-" line. Four lines further down, the first and third
    // columns both name LK-IN, the item the MOVE uses as source and target.
    const int work = int(dat.indexOf(QStringLiteral("Paragraph: SPEC.WORK-PARA")));
    QVERIFY(work > 0 && dat[work - 1].startsWith(u'-'));
    QCOMPARE(dat.value(work + 4).left(32).trimmed(), QStringLiteral("LK-IN"));
    QCOMPARE(dat.value(work + 4).mid(61, 32).trimmed(), QStringLiteral("LK-IN"));
}

void TestCobol::exampleSystem()
{
    QTemporaryDir tmp;
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    stage(kExamples, out);
    // The analyser gets the absolute path of last.xml; its results go into out.
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}), int(ExitOk));
    // Nothing beside the output directory.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"out"});
    const QStringList files = resultFiles(out);
    // With the variable set, the expected tree is rewritten from this run's stable text, and the
    // comparisons below then check against what was just written.
    const bool update = qEnvironmentVariableIsSet("QUENBAR_UPDATE_EXPECTED");
    if (update) {
        QDir(kExpected).removeRecursively();
        for (const QString &f : files)
            QVERIFY(writeBytes(kExpected + u'/' + f, stable(TextFile::readText(out + u'/' + f)).toLatin1()));
    }
    QStringList expected;
    QDirIterator it(kExpected, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        expected << QDir(kExpected).relativeFilePath(it.next());
    std::sort(expected.begin(), expected.end());
    // The sets of result files must be equal before their contents are compared.
    QCOMPARE(files, expected);
    for (const QString &f : files)
        QCOMPARE(TextFile::splitLines(stable(TextFile::readText(out + u'/' + f))),
                 TextFile::splitLines(TextFile::readText(kExpected + u'/' + f)));
    // The summary reads through the document model as the compound metrics do.
    TMyXMLNodeList doc(TMyXMLNodeList::FromFile, out + QStringLiteral("/Dravik/ORDERS.xml"), true);
    QCOMPARE(doc.FindNode(QStringLiteral("Nr_Modules"), 0)->GetValueAsInteger(), 5);
    QVERIFY(doc.FindNode(QStringLiteral("Nr_Stmts"), 0)->GetValueAsInteger() > 0);
    // The summary's Product attribute comes from ProductName in last.xml.
    QCOMPARE(doc.FindNode(QStringLiteral("METRIC_FILE"), 0)->GetAttribute(QStringLiteral("Product")), QStringLiteral("DemoLegacy"));
}

// The run as the shell starts it, with the language's definition files and
// a job that switches the quality metrics off: every metrics file shows the
// ticked codes, and the quality still measures the program.
void TestCobol::exampleWithDefinitions()
{
    QTemporaryDir tmp;
    const QString out = tmp.path();
    // Twelve flags in the codes' order with the last four off, so the quality entries CMTQ, STRQ,
    // MODQ and CONF drop out of every metrics file.
    stage(kExamples, out, QStringLiteral("111111110000"));
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")},
                         {QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/COB85ReDoc")}),
             int(ExitOk));
    QDirIterator it(out + QStringLiteral("/Metrics"), {QStringLiteral("*.met")}, QDir::Files);
    int files = 0;
    QStringList qualities;
    while (it.hasNext()) {
        const QStringList lines = TextFile::readLines(it.next());
        ++files;
        // The eight ticked codes, in QMap's sorted order.
        QCOMPARE(codedLines(lines).keys(),
                 (QStringList{"CALL", "COMM", "CYCL", "FILE", "LOCS", "NEST", "PARA", "STMT"}));
        qualities << rankingRead(lines).quality;
    }
    QCOMPARE(files, 12);
    // ORDBATCH goes to its exits and breaks rules.
    const QStringList batch = TextFile::readLines(out + QStringLiteral("/Metrics/SRC0001.met"));
    QVERIFY(rankingRead(batch).quality.toDouble() < 0.6);
    // The quality lines remain even though their metrics are unticked, and no program reaches a
    // perfect 1.000.
    QVERIFY(!qualities.contains(QStringLiteral("1.000")));
}

void TestCobol::exportsImport()
{
    QTemporaryDir tmp;
    const QString out = tmp.path();
    stage(kExamples, out);
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}), int(ExitOk));
    // The workbench's converter run: staged copies, "lastprc.xml", WSDLProc.
    QStringList entries;
    int n = 0;
    QDirIterator it(out + QStringLiteral("/Exports"), {QStringLiteral("*.csv")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList csvs;
    while (it.hasNext())
        csvs << it.next();
    std::sort(csvs.begin(), csvs.end());
    QDir().mkpath(out + QStringLiteral("/conv/workinp"));
    for (const QString &csv : csvs) {
        // The export CSVs are renumbered CMP0001.CSV onward, in sorted path order.
        const QString num = QStringLiteral("%1").arg(++n, 4, 10, QLatin1Char('0'));
        QVERIFY(QFile::copy(csv, out + QStringLiteral("/conv/workinp/CMP") + num + QStringLiteral(".CSV")));
        entries << QStringLiteral("  <Orig_File_%1>%2</Orig_File_%1>").arg(num, csv)
                << QStringLiteral("  <File_%1>CMP%1.CSV</File_%1>").arg(num);
    }
    QCOMPARE(n, 4);   // ORDBATCH, ORDRPT, RATECALC (ROUNDAMT is nested), CUSTINQ
    TextFile::writeLines(out + QStringLiteral("/conv/lastprc.xml"),
                         QStringList{"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<QUENBAR>", " <Names",
                                     "  ProductName = \"DemoLegacy\"", "  SystemName  = \"ORDERS\"", " />",
                                     " <Directories>", "  <Input_Dir>workinp</Input_Dir>", "  <Output_Dir>.</Output_Dir>",
                                     " </Directories>", " <Files>"}
                             + entries + QStringList{" </Files>", "</QUENBAR>"});
    QProcess proc;
    proc.setWorkingDirectory(out + QStringLiteral("/conv"));
    // The converter runs in conv with lastprc.xml and writes CMPnnnn.wsd files beside it, which
    // the next step imports.
    proc.start(QStringLiteral(WSDLPROC_BINARY), {QStringLiteral("lastprc.xml")});
    QVERIFY(proc.waitForFinished(60000));
    QCOMPARE(proc.exitCode(), 0);
    QStringList wsdl;
    for (int k = 1; k <= n; ++k)
        wsdl << out + QStringLiteral("/conv/CMP%1.wsd").arg(k, 4, 10, QLatin1Char('0'));
    proc.setWorkingDirectory(out);
    // The command-line import reads every WSDL into a repository created below out/repo.
    proc.start(QStringLiteral(QUENBAR_CLI_BINARY), QStringList{QStringLiteral("import-wsdl"), out + QStringLiteral("/repo")} + wsdl);
    QVERIFY(proc.waitForFinished(60000));
    QVERIFY2(proc.exitCode() == 0, proc.readAllStandardError().constData());
    // One interface per program, the LINKAGE items at their levels.
    {
        // A named connection keeps clear of the default one. It lives in this block so the handle
        // is gone before removeDatabase, as Qt needs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cobolcheck"));
        db.setDatabaseName(out + QStringLiteral("/repo/ParadoxDB/Interfaces.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT Name FROM Interfaces ORDER BY Name")));
        QStringList interfaces;
        while (q.next())
            interfaces << q.value(0).toString();
        QCOMPARE(interfaces, (QStringList{"CUSTINQ", "ORDBATCH", "ORDRPT", "RATECALC"}));
        QVERIFY(q.exec(QStringLiteral("SELECT p.LevelX, p.Name FROM Parameters p JOIN Interfaces i ON i.Kulcs = p.InterfacesKulcs "
                                      "WHERE i.Name = 'RATECALC' ORDER BY p.Kulcs LIMIT 10")));
        QStringList levels;
        while (q.next())
            levels << q.value(0).toString() + u' ' + q.value(1).toString();
        // The LINKAGE items are checked in key order, the first ten with their levels.
        QCOMPARE(levels, (QStringList{"1 RATE-PARAMETERS", "2 RP-CUSTOMER-CLASS", "2 RP-ORDER-AMOUNT", "2 RP-DISCOUNT-RATE",
                                      "2 RP-RESULT", "3 RP-NET-AMOUNT", "3 RP-RETURN-CODE", "1 RATE-CONTROL",
                                      "2 RC-TRACE-FLAG", "2 RC-RATE-TABLE-DATE"}));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cobolcheck"));
}

// Names the shell escaped in "last.xml" come back as the user wrote them.
void TestCobol::escapedNames()
{
    QTemporaryDir tmp;
    // The folder and file names hold & and < > on purpose, so last.xml must escape them.
    const QString system = tmp.path() + QStringLiteral("/R&D <old>");
    const QString out = tmp.path() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(system + QStringLiteral("/APP/MAIN")) && QDir().mkpath(out));
    QVERIFY(QFile::copy(kExamples + QStringLiteral("/BATCH/RATECALC/RATECALC.cbl"),
                        system + QStringLiteral("/APP/MAIN/A&B<1>.cbl")));
    // The escaped system folder also goes in as the original input folder.
    stage(system, out, QStringLiteral("11111111111111"), QString(), system);
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}), int(ExitOk));
    QString results;
    // Plain-text results (XML ones escape again, as they must).
    for (const QString &f : resultFiles(out))
        if (!f.endsWith(QStringLiteral(".xml")))
            results += TextFile::readText(out + u'/' + f);
    QVERIFY2(results.contains(QStringLiteral("APP\\MAIN\\A&B<1>.cbl")), qPrintable(results.left(2000)));
    // Plain-text results carry no escaped entities.
    QVERIFY(!results.contains(QStringLiteral("&amp;")) && !results.contains(QStringLiteral("&lt;")));
}

void TestCobol::badInputs()
{
    QTemporaryDir tmp;
    const QString sys = tmp.path() + QStringLiteral("/sys/APP/BAD");
    QDir().mkpath(sys);
    const QString good = fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. GOOD.", "PROCEDURE DIVISION.", "M.", "    GOBACK."});
    QStringList big{"IDENTIFICATION DIVISION.", "PROGRAM-ID. BIG.", "DATA DIVISION.", "WORKING-STORAGE SECTION.",
                    "01  N PIC 9(9).", "PROCEDURE DIVISION.", "MAIN-PARA."};
    // Every fifth of 100000 lines is an IF with its ADD: 20000 IFs, 20000 + 80000 ADDs and GOBACK
    // make 120001 statements. The 7 header lines, 100000 body lines and GOBACK make the log's
    // 100008 lines.
    for (int k = 0; k < 100000; ++k)
        big << (k % 5 == 0 ? QStringLiteral("    IF N > 5 ADD 1 TO N END-IF") : QStringLiteral("    ADD 1 TO N"));
    big << QStringLiteral("    GOBACK.");
    QByteArray garbage;
    for (int k = 0; k < 20000; ++k)
        garbage.append(char((k * 7919 + 13) % 256));
    const QList<QPair<QString, QByteArray>> sources{
        {"A_GOOD.cbl", good.toLatin1()},
        {"B_PROSE.cbl", "Dear customer,\r\nthank you for your order of 12 May.\r\nKind regards\r\n"},
        {"B_HEADLESS.cbl", fixedFormat({"PROCEDURE DIVISION.", "M.", "    MOVE 1 TO X", "    GOBACK."}).toLatin1()},
        {"C_TRUNC.cbl", fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. TRUNC.", "PROCEDURE DIVISION.", "M.",
                                     "    IF 1 = 1", "       MOVE 1 TO X"}).toLatin1()},
        {"D_SCOPE.cbl", fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. SCOPE.", "PROCEDURE DIVISION.", "M.",
                                     "    MOVE 1 TO X", "    END-EVALUATE", "    END-IF END-IF", "    GOBACK."}).toLatin1()},
        {"E_NOCOPY.cbl", fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. NOCOPY.", "DATA DIVISION.",
                                      "WORKING-STORAGE SECTION.", "    COPY MISSING.", "PROCEDURE DIVISION.", "M.",
                                      "    GOBACK."}).toLatin1()},
        {"F_SELF.cbl", fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. SELF.", "DATA DIVISION.",
                                    "WORKING-STORAGE SECTION.", "    COPY SELFCPY.", "PROCEDURE DIVISION.", "M.",
                                    "    GOBACK."}).toLatin1()},
        {"G_BINARY.cbl", garbage},
        {"H_BIG.cbl", fixedFormat(big).toLatin1()},
        {"I_DEEP.cbl", fixedFormat(QStringList{"IDENTIFICATION DIVISION.", "PROGRAM-ID. DEEP.", "PROCEDURE DIVISION.", "M."}
                                   + QStringList(5000, QStringLiteral("    IF X = 1")) + QStringList{"    MOVE 1 TO X"}
                                   + QStringList(5000, QStringLiteral("    END-IF")) + QStringList{"    GOBACK."}).toLatin1()},
        {"J_OPENLIT.cbl", fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. OPENLIT.", "DATA DIVISION.",
                                       "WORKING-STORAGE SECTION.", "01  WS-T PIC X(10) VALUE 'ABC.", "PROCEDURE DIVISION.",
                                       "M.", "    DISPLAY WS-T", "    GOBACK."}).toLatin1()},
        {"K_FANOUT.cbl", fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. FANOUT.", "DATA DIVISION.",
                                      "WORKING-STORAGE SECTION.", "    COPY L1_0.", "PROCEDURE DIVISION.", "M.",
                                      "    GOBACK."}).toLatin1()},
        {"SELFCPY.cpy", fixedFormat({"01  S PIC X.", "    COPY SELFCPY."}).toLatin1()},
        {"Z_GOOD.cbl", good.toLatin1()},
    };
    for (const auto &s : sources)
        QVERIFY(writeBytes(sys + u'/' + s.first, s.second));
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    // The system folder holds copybooks that each copy ten others, 16 levels deep.
    const QString copylib = tmp.path() + QStringLiteral("/copylib");
    // Sixteen levels, each copybook copying ten: K_FANOUT's single COPY would expand far past the
    // 100000-line bound.
    writeFanOut(copylib, 16);
    // The copybook folder goes in as the original input folder, so unstaged copybooks are found
    // there.
    stage(tmp.path() + QStringLiteral("/sys"), out, QStringLiteral("11111111111111"), QString(), QDir::toNativeSeparators(copylib));
    QElapsedTimer timer;
    timer.start();
    // Some sources fail, so the whole run ends with ExitSourcesFailed even though most are
    // analysed.
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}), int(ExitSourcesFailed));
    const QString log = TextFile::readText(out + QStringLiteral("/Exports/ORDERS.log"));
    // Per source (in staging order): the rule in its report and the log's words.
    const QList<QPair<QString, QString>> expected{
        {QString(), "A_GOOD.cbl): 5 lines, program(s) GOOD"},
        {"13 Source is not COBOL", "B_HEADLESS.cbl): not a COBOL program"},
        {"13 Source is not COBOL", "B_PROSE.cbl): not a COBOL program"},
        {"13 Source is not COBOL", "C_TRUNC.cbl): 6 lines, program(s) TRUNC"},
        {"10 Unbalanced scope terminator", "END-EVALUATE without an open statement"},
        {"11 Copybook missing", "Copybook MISSING not found"},
        {"12 Copybook includes itself", "Copybook SELFCPY includes itself"},
        {"13 Source is not COBOL", "G_BINARY.cbl): binary data"},
        {QString(), "H_BIG.cbl): 100008 lines, program(s) BIG, 120001 statements"},
        {"10 Unbalanced scope terminator", "I_DEEP.cbl): 10006 lines, program(s) DEEP, 5002 statements, 4 violation(s); "
                                           "line 206: Statements nested deeper than 200 levels"},
        {"13 Source is not COBOL", "J_OPENLIT.cbl): 9 lines, program(s) OPENLIT, 2 statements, 1 violation(s); "
                                   "line 5: Literal without its closing quote"},
        {"12 Copybook includes itself or expands too far", "K_FANOUT.cbl): 8 lines, program(s) FANOUT, 1 statements, "
                                                           "1 violation(s); line 5: Copybook L"},
        {"12 Copybook includes itself", "SELFCPY.cpy): copybook"},
        {QString(), "Z_GOOD.cbl): 5 lines, program(s) GOOD"},
    };
    // Expected entries follow staging order, which is sorted by path: B_HEADLESS before B_PROSE,
    // and SELFCPY.cpy as source 13. The k-th entry therefore belongs to SRC(k+1).
    for (int k = 0; k < expected.size(); ++k) {
        QVERIFY2(log.contains(expected[k].second), qPrintable(expected[k].second + "\n" + log));
        const QString def = TextFile::readText(defiFile(out, k + 1));
        // A source expected to be clean must have no PROB line in its report.
        if (expected[k].first.isEmpty())
            QVERIFY2(!def.contains(QStringLiteral("| PROB")), qPrintable(def.left(2000)));
        else
            QVERIFY2(def.contains(QStringLiteral("| PROB | ") + expected[k].first), qPrintable(def.left(2000)));
    }
    QVERIFY(log.contains(QStringLiteral("not expanded: the copybooks would add more than 100000 lines")));
    QVERIFY(log.contains(QStringLiteral("10 of 14 source(s) analysed, 1 copybook(s), 3 failed")));
    // The last source is still exported after all the failures before it.
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/Exports/SRC0014.csv")));
}

void TestCobol::semaphoreStop()
{
    QTemporaryDir tmp;
    const QString sys = tmp.path() + QStringLiteral("/sys/APP/MOD");
    QStringList big{"IDENTIFICATION DIVISION.", "PROGRAM-ID. BIG.", "PROCEDURE DIVISION.", "MAIN-PARA."};
    // 30000 IF lines per source, in 40 copies, make the run long enough for a semaphore written
    // during it to be seen.
    for (int k = 0; k < 30000; ++k)
        big << QStringLiteral("    IF N > 5 ADD 1 TO N END-IF");
    big << QStringLiteral("    GOBACK.");
    const QByteArray text = fixedFormat(big).toLatin1();
    for (int k = 0; k < 40; ++k)
        QVERIFY(writeBytes(sys + QStringLiteral("/P%1.cbl").arg(k, 2, 10, QLatin1Char('0')), text));
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    stage(tmp.path() + QStringLiteral("/sys"), out);

    // Present from the start: nothing is analysed.
    QVERIFY(writeBytes(out + QStringLiteral("/Semaphore.xml"), QByteArray()));
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}), int(ExitCancelled));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Metrics/SRC0001.met")));
    QVERIFY(TextFile::readText(out + QStringLiteral("/Exports/ORDERS.log")).contains(QStringLiteral("cancelled (Semaphore.xml found)")));
    QFile::remove(out + QStringLiteral("/Semaphore.xml"));

    // Appearing during the run: it ends soon after.
    QElapsedTimer timer;
    qint64 createdAt = -1;
    // Writes the semaphore 300 ms after starting and records when, so the time from creation to
    // the end of the run can be measured.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        createdAt = timer.elapsed();
        writeBytes(out + QStringLiteral("/Semaphore.xml"), QByteArray());
    });
    timer.start();
    const int rc = runAnalyser({out + QStringLiteral("/last.xml")});
    const qint64 endedAt = timer.elapsed();
    canceller.join();
    QCOMPARE(rc, int(ExitCancelled));
    // The run must end less than a second after the semaphore appears, so the check comes often,
    // not only between whole runs.
    QVERIFY2(endedAt - createdAt < 1000, qPrintable(QString::number(endedAt - createdAt)));
    // The last source is never reached.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Metrics/SRC0040.met")));
}

void TestCobol::parameterFile()
{
    QTemporaryDir tmp;
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out + QStringLiteral("/workinp"));
    // A parameter file that does not exist and a missing argument end with different codes.
    QCOMPARE(runAnalyser({out + QStringLiteral("/none.xml")}), int(ExitBadParameterFile));
    QCOMPARE(runAnalyser({}), int(ExitBadArguments));
    // A staged name that leads out of the input folder is refused; the others run.
    QVERIFY(writeBytes(tmp.path() + QStringLiteral("/outside.cbl"),
                       fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. OUT.", "PROCEDURE DIVISION.", "M.", "    GOBACK."}).toLatin1()));
    // The copy inside workinp lets the second entry run while the first entry points outside.
    QVERIFY(QFile::copy(tmp.path() + QStringLiteral("/outside.cbl"), out + QStringLiteral("/workinp/SRC0002.CBL")));
    const QStringList lines{"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<QUENBAR_MIRETH>", " <Names",
                            "  ProductName = \"P\"", "  SystemName  = \"S1\"", " />", " <Directories>",
                            "  <Input_Dir>workinp</Input_Dir>", " </Directories>", " <Files>",
                            "  <Orig_File_0001>x\\outside.cbl</Orig_File_0001>", "  <File_0001>..\\..\\outside.cbl</File_0001>",
                            "  <Orig_File_0002>x\\in.cbl</Orig_File_0002>", "  <File_0002>SRC0002.CBL</File_0002>",
                            " </Files>", "</QUENBAR_MIRETH>"};
    TextFile::writeLines(out + QStringLiteral("/last.xml"), lines);
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}), int(ExitSourcesFailed));
    const QString log = TextFile::readText(out + QStringLiteral("/Exports/S1.log"));
    QVERIFY(log.contains(QStringLiteral("..\\..\\outside.cbl (x\\outside.cbl): staged name is not inside the input folder, skipped")));
    QVERIFY(log.contains(QStringLiteral("SRC0002.CBL (x\\in.cbl): 5 lines, program(s) OUT")));
    // Nothing new appears beside out: no log or result escapes the output directory.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"out", "outside.cbl"}));
    // A system name that would lead the log elsewhere ends the run at once.
    QStringList bad = lines;
    // A system name with "..\" would put the log outside Exports, so the run ends with the
    // parameter-file code.
    bad[4] = QStringLiteral("  SystemName  = \"..\\x\"");
    TextFile::writeLines(out + QStringLiteral("/last.xml"), bad);
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}), int(ExitBadParameterFile));
}

void TestCobol::programPath()
{
    // The analyser the COBOL language's settings name, below the tool root
    // (the program's folder), as the shell resolves it.
    QString procpgm;
    for (const QString &l : TextFile::readLines(QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/Quenbar_Mireth.INI")))
        if (l.startsWith(QLatin1String("COB85.Extras=")))
            procpgm = QRegularExpression(QStringLiteral("Procpgm=([^,)]+)")).match(l).captured(1);
    QVERIFY(!procpgm.isEmpty());
    const QString binary = QFileInfo(QStringLiteral(COBREDOC_BINARY)).canonicalFilePath();
    // The stored path, with or without ".exe", must resolve below the bin folder to the same built
    // analyser.
    for (const QString &written : {procpgm, procpgm + QStringLiteral(".exe")})
        QCOMPARE(QFileInfo(ProgramFile(QStringLiteral(QUENBAR_BIN_DIR) + u'/' + FromStoredPath(written))).canonicalFilePath(), binary);
    // Started in the output directory with "last.xml", as the tool runner starts it.
    QTemporaryDir tmp;
    stage(kExamples, tmp.path());
    QProcess proc;
    proc.setWorkingDirectory(tmp.path());
    // Started with the relative name last.xml in the output folder as working directory, so
    // last.xml is read from there.
    proc.start(binary, {QStringLiteral("last.xml")});
    QVERIFY(proc.waitForFinished(60000));
    QVERIFY2(proc.exitCode() == int(ExitOk), proc.readAllStandardError().constData());
    QVERIFY(proc.readAllStandardOutput().contains("4 of 7 source(s) analysed"));
    QVERIFY(QFileInfo::exists(tmp.path() + QStringLiteral("/Exports/SRC0007.csv")));
}

void TestCobol::copyFolder()
{
    // A copybook the job did not stage is looked up in the system folder.
    QTemporaryDir tmp;
    const QString sys = tmp.path() + QStringLiteral("/sys");
    QVERIFY(writeBytes(sys + QStringLiteral("/COPYLIB/LIB/CUSTREC.cpy"), fixedFormat({"01  CUST-REC.", "    05  CUST-NO PIC 9(6)."}).toLatin1()));
    QVERIFY(writeBytes(tmp.path() + QStringLiteral("/job/APP/MOD/P.cbl"),
                       fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. P.", "DATA DIVISION.", "LINKAGE SECTION.",
                                    "    COPY CUSTREC.", "PROCEDURE DIVISION USING CUST-REC.", "M.", "    GOBACK."}).toLatin1()));
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    // The system folder is passed as the original input folder, so CUSTREC, which the job never
    // staged, is found in it.
    stage(tmp.path() + QStringLiteral("/job"), out, QStringLiteral("11111111111111"), QString(), QDir::toNativeSeparators(sys));
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}), int(ExitOk));
    // The copybook's record appears as the entry's parameter group, which shows the copybook was
    // found.
    QCOMPARE(TextFile::readLines(out + QStringLiteral("/Exports/SRC0001.csv")).mid(3),
             (QStringList{"ENTRY;P", "PARAM;CUST-REC;1;INOUT;GROUP", "PARAM;CUST-NO;5;;NUMERIC;6;;;PIC 9(6)"}));
}

void TestCobol::definitions()
{
    // The entries the shell ticks come from the language's definition files.
    Settings s = defaultSettings();
    // A folder that does not exist, given alone, loads nothing and fails.
    QVERIFY(!loadDefinitions(s, {QStringLiteral("/nonexistent")}));
    // Folders are tried in order: the missing one is skipped and the example folder supplies the
    // lists.
    QVERIFY(loadDefinitions(s, {QStringLiteral("/nonexistent"),
                                QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/COB85ReDoc")}));
    QCOMPARE(s.ruleNames.value(0), QStringLiteral("R001 GO TO statement used"));
    // ruleOf maps each position in the definition list to an analyser rule, and EVALUATE without
    // WHEN OTHER has no position.
    QCOMPARE(s.ruleOf, (std::vector<int>{RuleGoTo, RuleAlter, RulePerformThru, RuleFallThrough, RuleNestedIf,
                                         RuleStopRunInSubprogram, RuleLiteralComparison, RuleMissingCopybook,
                                         RuleDeadParagraph, RuleUninitialised}));
    // STMT NEST CYCL PARA LOCS COMM CALL FILE CMTQ STRQ MODQ CONF: the analyser's own codes.
    QCOMPARE(s.metricOf, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    QCOMPARE(s.specOf.size(), size_t(5));
    // GO TO unticked, ALTER ticked under its own name; EVALUATE without WHEN
    // OTHER is not in the list and not reported; input faults always are.
    s.rules = {false, true, true, true, true, true, true, true, true, true};
    s.weights = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Library lib;
    const SourceAnalysis a = analyseSource(
        program({"MAIN-PARA.", "    ALTER X-PARA TO PROCEED TO MAIN-PARA", "    GO TO X-PARA.", "X-PARA.", "    GO TO MAIN-PARA.",
                 "    EVALUATE WS-A WHEN 1 CONTINUE END-EVALUATE", "    END-IF."}),
        lib.lib, s, false);
    // The ALTER is ticked. END-IF is a stray scope end, an input problem reported regardless.
    // EVALUATE reads WS-A unset. The GO TOs are unticked and the missing WHEN OTHER is not in the
    // list.
    QCOMPARE(rulesOf(a), (QList<int>{RuleAlter, RuleUnbalancedScope, RuleUninitialised}));
    // Violations carry the definition list's name for the rule, not the analyser's own text.
    QCOMPARE(a.violations.front().ruleName, QStringLiteral("R002 ALTER statement used"));
    const auto unset = std::find_if(a.violations.begin(), a.violations.end(),
                                    [](const PlacedViolation &v) { return v.v.rule == RuleUninitialised; });
    QVERIFY(unset != a.violations.end());
    QCOMPARE(unset->ruleName, QStringLiteral("R010 Numeric field used without initialisation"));
    QVERIFY(defiLines(a, QStringLiteral("M\\p.cbl")).join(u'\n').contains(QStringLiteral("| PROB | R002 ALTER statement used")));
    const QStringList met = metricsLines(a.metrics, s, QStringLiteral("T")).filter(QStringLiteral("= >"));
    QCOMPARE(met.size(), 4);   // STMT, then the ranking's statements, complexity and quality
    QVERIFY(met[0].startsWith(QLatin1String("STMT Number of executable statements")));
}

// A definition file that yields no entry, or a folder without its rules or
// metrics file, stops the run with a message naming the file.
void TestCobol::badDefinitions_data()
{
    QTest::addColumn<QString>("file");       // replaced in a copy of the language's folder
    QTest::addColumn<QByteArray>("content");  // null: the file is removed
    QTest::addColumn<QString>("message");

    QByteArray garbage;
    // Bytes made by a fixed formula give a file that is not text.
    for (int k = 0; k < 4000; ++k)
        garbage.append(char((k * 7919 + 13) % 256));
    QByteArray longFile;
    // 10000 text lines, none in an entry's form.
    for (int k = 0; k < 10000; ++k)
        longFile += "Lorem ipsum dolor sit amet " + QByteArray::number(k) + "\r\n";
    // An empty but non-null QByteArray writes an empty file; the null one in "metrics missing"
    // removes the file.
    QTest::newRow("empty rules") << "Rules.COB85" << QByteArray("") << "Rules.COB85 has no entry";
    QTest::newRow("garbage metrics") << "Metrics.COB85" << garbage << "Metrics.COB85 has no entry";
    QTest::newRow("10,000 lines of rules") << "Rules.COB85" << longFile << "Rules.COB85 has no entry";
    QTest::newRow("specs naming no listing") << "Specs.COB85" << QByteArray("XYZ\r\nQQQQ QQQ\r\n") << "Specs.COB85 has no entry";
    QTest::newRow("metrics missing") << "Metrics.COB85" << QByteArray() << "has Rules.COB85 but no Metrics.* file";
    // An empty file name leaves the copied folder unchanged, and the run must succeed.
    QTest::newRow("intact") << QString() << QByteArray() << QString();
}

void TestCobol::badDefinitions()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    const QString defs = tmp.path() + QStringLiteral("/defs");
    const QDir examples(QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/COB85ReDoc"));
    QDir().mkpath(defs);
    for (const QString &name : examples.entryList(QDir::Files))
        QVERIFY(QFile::copy(examples.filePath(name), defs + u'/' + name));
    // The named file is removed first. A null content leaves it removed; anything else is written
    // in its place.
    if (!file.isEmpty()) {
        QFile::remove(defs + u'/' + file);
        if (!content.isNull())
            QVERIFY(writeBytes(defs + u'/' + file, content));
    }
    // The program's GO TO gives a report entry that names R001 when the definitions load.
    QVERIFY(writeBytes(tmp.path() + QStringLiteral("/sys/APP/MOD/P.cbl"),
                       fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. P.", "PROCEDURE DIVISION.", "M.",
                                    "    GO TO M."}).toLatin1()));
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    stage(tmp.path() + QStringLiteral("/sys"), out);
    const int rc = runAnalyser({out + QStringLiteral("/last.xml")}, {defs});
    const QString log = TextFile::readText(out + QStringLiteral("/Exports/ORDERS.log"));
    if (message.isEmpty()) {
        QCOMPARE(rc, int(ExitOk));
        // With intact definitions the report uses the list's rule name.
        QVERIFY(TextFile::readText(out + QStringLiteral("/Defis/SRC0001.def")).contains(QStringLiteral("R001 GO TO")));
        return;
    }
    QCOMPARE(rc, int(ExitBadDefinitions));
    QVERIFY2(log.contains(message), qPrintable(log));
    // The log names the definitions folder by its absolute native path.
    QVERIFY2(log.contains(QDir::toNativeSeparators(QFileInfo(defs).absoluteFilePath())), qPrintable(log));
    // The run stops before any metrics file is written.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Metrics/SRC0001.met")));
}

// A result folder that is a link out of the output directory ends the run
// before anything is written there.
void TestCobol::resultsFollowNoLinkOut()
{
    QTemporaryDir tmp;
    const QString out = tmp.path() + QStringLiteral("/out");
    QVERIFY(writeBytes(out + QStringLiteral("/workinp/SRC0001.CBL"),
                       fixedFormat({"IDENTIFICATION DIVISION.", "PROGRAM-ID. IN.", "PROCEDURE DIVISION.", "M.", "    GOBACK."})
                           .toLatin1()));
    TextFile::writeLines(out + QStringLiteral("/last.xml"),
                         {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<QUENBAR_MIRETH>", " <Names",
                          "  ProductName = \"P\"", "  SystemName  = \"S1\"", " />", " <Directories>",
                          "  <Input_Dir>workinp</Input_Dir>", " </Directories>", " <Files>",
                          "  <Orig_File_0001>x\\in.cbl</Orig_File_0001>", "  <File_0001>SRC0001.CBL</File_0001>",
                          " </Files>", "</QUENBAR_MIRETH>"});
    QVERIFY(QDir().mkpath(tmp.path() + QStringLiteral("/elsewhere")));
    // Metrics is a symbolic link to a folder outside out.
    QVERIFY(QFile::link(tmp.path() + QStringLiteral("/elsewhere"), out + QStringLiteral("/Metrics")));
    // The link leads out of the output directory, and the run refuses with ExitBadArguments.
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}), int(ExitBadArguments));
    QCOMPARE(QDir(tmp.path() + QStringLiteral("/elsewhere")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    // Not even Exports is created: the check comes before any result folder is written.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Exports")));
}

// Runs the tests with a core application and no GUI, which the analyser calls need.
QTEST_GUILESS_MAIN(TestCobol)
#include "tst_cobol.moc"
