// The document scanner: tracker exports, text forms and time sheets as
// users have them, bad inputs, the metrics file the archive reads, and the
// program's run on "last.xml".
#include "CodePage1250.h"
#include "DocScan.h"
#include "KorvelXML.h"
#include "TestFiles.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace DocScan;

namespace {

// Holds what one scan of one input yields: the per-file result, the result document split into
// lines, and the scan's total count, so that each test can check all three together.
struct Outcome
{
    FileResult file;
    QStringList xml;
    int counted = 0;
};

// Each call builds a fresh Scan with the default vocabulary, adds one in-memory input named
// "input", then renders the result lines with fixed product, system and date strings. The version
// default matters: tracker rows whose affected version does not include "1.0" are skipped, as the
// fifth row of the first tracker export shows.
Outcome scanBytes(Mode mode, const QByteArray &bytes, const QString &version = QStringLiteral("1.0"))
{
    const Vocabulary words = Vocabulary::defaults();
    Scan scan(mode, words, version);
    Outcome o;
    o.file = scan.addFile(QStringLiteral("input"), bytes);
    o.xml = scan.resultLines(QStringLiteral("ACME"), QStringLiteral("Billing"), QStringLiteral("13.12.2026"));
    o.counted = scan.counted();
    return o;
}

// "Name=value" for the first element of that name, "Name@Comp=value" for
// that name within the component's block.
QString valueOf(const QStringList &xml, const QString &key)
{
    QString name = key;
    int from = 0;
    if (key.contains(u'@')) {
        name = key.section(u'@', 0, 0);
        const QString comp = QStringLiteral("comp=\"%1\"").arg(key.section(u'@', 1));
        // -1 means "no line found yet" and also stops the loop at the first line that holds the
        // component attribute.
        from = -1;
        for (int i = 0; i < xml.size() && from < 0; ++i)
            if (xml.at(i).contains(comp))
                from = i;
        if (from < 0)
            return QStringLiteral("<no component>");
    }
    // Matches an element whose value sits on one line between its opening and closing tag, with or
    // without attributes. The name is escaped so any regular-expression characters in it are taken
    // literally.
    const QRegularExpression element(QStringLiteral("<%1(?: [^>]*)?>([^<]*)</%1>").arg(QRegularExpression::escape(name)));
    for (int i = from; i < xml.size(); ++i)
        if (const auto m = element.match(xml.at(i)); m.hasMatch())
            return m.captured(1);
    // The two markers differ, so a failed comparison shows whether the component or the element
    // could not be found.
    return QStringLiteral("<missing>");
}

// Compares the whole "key=actual" text against the expected pair, so a failure message prints both
// the expected and the found value side by side.
void checkValues(const QStringList &xml, const QStringList &expected)
{
    for (const QString &pair : expected) {
        const QString key = pair.section(u'=', 0, 0);
        QCOMPARE(key + u'=' + valueOf(xml, key), pair);
    }
}

// Every newline becomes CR LF, including newlines inside quoted fields, so the scanner sees the
// line endings of exported files.
QByteArray crlf(const char *text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// Produces Windows-1250 bytes, used to test that the scanner decodes inputs that are not UTF-8.
QByteArray cp1250(const QString &text)
{
    return CodePage1250::encode(text);
}

QString skippedText(const FileResult &r)
{
    return r.skipped.lines(QString()).join(u'\n');
}

} // namespace

// Table-driven slots take their rows from the matching _data slot. The program* slots run the
// scanner end to end on a job file written into a temporary folder.
class TestDocScan : public QObject
{
    Q_OBJECT

private slots:
    void trackerExports_data();
    void trackerExports();
    void badInputs_data();
    void badInputs();
    void forms_data();
    void forms();
    void timeSheet();
    void archiveReadsTimeSheetResult();
    void wordLists();
    void shippedWordListsFitTheShell_data();
    void shippedWordListsFitTheShell();
    void numbersAndDates_data();
    void numbersAndDates();
    void stopsWithinALargeExport();
    void program();
    void programCancelled();
    void programModeByName();
};

void TestDocScan::trackerExports_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QStringList>("expected");

    // Modes travel as int because the table column is int; the test slots cast them back with
    // Mode(mode).
    const int defect = int(Mode::Defect), change = int(Mode::Change);
    // BIL-3 is not a bug, BIL-4 is resolved as a duplicate and BIL-5 affects only 0.9, so 3 are
    // skipped and 2 counted. The multi-line quoted summary of BIL-1 must not split its record.
    // BIL-2 lists "1.0, 1.1" in one quoted field and still matches version 1.0.
    QTest::newRow("jira, other version and duplicate left out")
        << crlf("Issue key,Issue Type,Summary,Priority,Component/s,Component/s,Reporter,Status,Resolution,Affects Version/s,Sprint\n"
                "BIL-1,Bug,\"Invoice total wrong\nwhen discounted\",Critical,Invoicing,,qa.anna,Closed,Fixed,1.0,S1\n"
                "BIL-2,Bug,Crash on start,Blocker,Core,Invoicing,customer.support,Open,,\"1.0, 1.1\",S1\n"
                "BIL-3,New Feature,Export to PDF,Major,Reports,,pm.otto,Open,,1.0,S1\n"
                "BIL-4,Bug,Typo,Trivial,Reports,,dev.karl,Resolved,Duplicate,1.0,S1\n"
                "BIL-5,Bug,Old,Major,Reports,,dev.karl,Open,,0.9,S1\n")
        << defect << 2 << 3
        << QStringList{"Fatal_Test_Defects=1", "Fatal_User_Defects=1", "Weigh_User_Defects=8", "Total_Devl_Defects=0",
                       "Total_Mngr_Defects=0", "Total_Comp_Defects@Core=1", "Weigh_Comp_Defects@Invoicing=8",
                       "Total_Comp_Defects@Reports=<no component>", "Quality=0.5000"};
    // The enhancement row is the one skip. Weigh_User_Defects=10 is the user's critical report
    // (weight 8, as in the row above) plus the normal one, so a medium defect weighs 2.
    QTest::newRow("bugzilla, enhancement is no defect")
        << crlf("bug_id,product,component,assigned_to,bug_status,resolution,short_desc,bug_severity,priority,reporter,version\n"
                "101,Billing,Rates,dev@acme,NEW,,Rounding,major,P2,test.lead@acme,1.0\n"
                "102,Billing,Rates,dev@acme,NEW,,Crash,critical,P1,customer@client.example,1.0\n"
                "103,Billing,Rates,dev@acme,NEW,,CSV export,enhancement,P3,dev@acme,1.0\n"
                "104,Billing,Print,dev@acme,NEW,,Margin,normal,P3,jdoe@acme,1.0\n")
        << defect << 3 << 1
        << QStringList{"Major_Test_Defects=1", "Fatal_User_Defects=1", "Media_User_Defects=1", "Total_Devl_Defects=0",
                       "Total_Comp_Defects@Rates=2", "Media_Comp_Defects@Print=1", "Weigh_User_Defects=10"};
    // Kind and severity both come from the quoted labels field. Row 14 has "bug" but no severity,
    // so it counts as unknown with weight 0. Neither counted row names a component, so both land
    // in "Unassigned".
    QTest::newRow("github issues, labels carry kind and severity")
        << crlf("number,title,labels,state,author,created_at,closed_at\n"
                "12,Crash,\"bug,critical\",closed,qa-bot,2026-03-01T10:00:00Z,2026-03-02T10:00:00Z\n"
                "13,Add export,enhancement,open,alice,2026-03-01T10:00:00Z,\n"
                "14,Slow page,bug,open,alice,2026-03-01T10:00:00Z,\n")
        << defect << 2 << 1
        << QStringList{"Fatal_Test_Defects=1", "Unkno_User_Defects=1", "Total_User_Defects=1", "Weigh_User_Defects=0",
                       "Total_Comp_Defects@Unassigned=2"};
    // A UTF-8 byte order mark precedes the header, and the separator is a semicolon. The accented
    // component name must survive decoding.
    QTest::newRow("semicolons and a byte order mark")
        << QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("Key;Type;Severity;Component;Reporter\r\nA-1;Bug;Major;Účty;tester\r\n").toUtf8()
        << defect << 1 << 0 << QStringList{"Major_Test_Defects=1", QString::fromUtf8("Total_Comp_Defects@Účty=1")};
    // The same content in Windows-1250 must give the same component name as the UTF-8 row above.
    // The reporter text containing "support" makes this a user defect.
    QTest::newRow("windows-1250")
        << cp1250(QString::fromUtf8("Key;Type;Severity;Component;Reporter\r\nA-1;Bug;Minor;Účty;zákazník support\r\n"))
        << defect << 1 << 0 << QStringList{"Minor_User_Defects=1", QString::fromUtf8("Total_Comp_Defects@Účty=1")};
    // A UTF-8 first record is followed by a Windows-1250 second record in one file. Both must
    // decode to the same component, so its count is 2.
    QTest::newRow("mixed encodings, one component")
        << QString::fromUtf8("Key;Type;Severity;Component;Reporter\r\nA-1;Bug;Major;Účty;qa\r\n").toUtf8()
               + cp1250(QString::fromUtf8("A-2;Bug;Major;Účty;qa\r\n"))
        << defect << 2 << 0 << QStringList{"Major_Test_Defects=2", QString::fromUtf8("Total_Comp_Defects@Účty=2")};
    // UTF-16LE with a byte order mark and tab separators. Type "Defect", priority "High" and
    // reporter "developer" give one major developer defect with weight 4.
    QTest::newRow("UTF-16 with tabs")
        << [] {
               QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
               return QByteArray(enc.encode(QStringLiteral("Key\tType\tPriority\tReporter\r\nX-1\tDefect\tHigh\tdeveloper\r\n")));
           }()
        << defect << 1 << 0 << QStringList{"Major_Devl_Defects=1", "Weigh_Devl_Defects=4"};
    // The first record holds a comma, doubled quotes and an empty line inside one quoted field.
    // Its quoted component field "Core, Print" counts once for each of the two components.
    QTest::newRow("quoted separators, quotes and line breaks")
        << crlf("Issue key,Summary,Priority,Reporter,Component/s\n"
                "Q-1,\"a, b \"\"c\"\"\n\nd\",Minor,qa,\"Core, Print\"\n"
                "Q-2,plain,Low,qa,Print\n")
        << defect << 2 << 0 << QStringList{"Minor_Test_Defects=2", "Total_Comp_Defects@Core=1", "Total_Comp_Defects@Print=1"};
    // Columns the scanner does not know are ignored. The first row has more fields than the
    // header, and the second row has fewer. Without a priority or reporter, U-2 counts as unknown
    // severity from a user.
    QTest::newRow("unknown columns and ragged rows")
        << crlf("Watchers,Issue key,Sprint,Priority,Reporter\n"
                "3,U-1,S1,Medium,manager,extra,fields\n"
                "4,U-2\n")
        << defect << 2 << 0 << QStringList{"Media_Mngr_Defects=1", "Unkno_User_Defects=1"};
    // Rows with i % 10 == 0 are Rejected, giving 10000 skipped and 90000 counted. Blocker by qa
    // needs i % 12 == 0, which is 8334 rows, minus the 1667 rows where i % 60 == 0, giving 6667.
    // qa alone is i % 3 == 0, which is 33334 rows, minus 3334 rejected, giving 30000. i % 12 == 7
    // is odd, so none of its 8333 rows is rejected.
    QTest::newRow("100,000 rows") << [] {
        QByteArray b("Issue key,Issue Type,Priority,Reporter,Component/s,Status\n");
        static const char *const prio[] = {"Blocker", "Major", "Minor", "Weird"};
        static const char *const who[] = {"qa", "customer", "dev", "pm"};
        for (int i = 0; i < 100000; ++i)
            b += QStringLiteral("K-%1,Bug,%2,%3,C%4,%5\n")
                     .arg(i).arg(QLatin1String(prio[i % 4]), QLatin1String(who[i % 3]))
                     .arg(i % 7).arg(i % 10 == 0 ? QStringLiteral("Rejected") : QStringLiteral("Open"))
                     .toLatin1();
        return b;
    }() << defect << 90000 << 10000
        // Rejected at i % 10 == 0; Blocker by qa at i % 12 == 0, Weird by customer at i % 12 == 7.
        << QStringList{"Fatal_Test_Defects=6667", "Total_Test_Defects=30000", "Unkno_User_Defects=8333"};
    // In change mode, the Bug and the Task rows are skipped. The impacts "High" and "10%" become
    // 0.0750 and 0.0500, and Impact is their sum, 0.1250.
    QTest::newRow("change requests of a tracker")
        << crlf("Issue key,Issue Type,Summary,Reporter,Impact,Component/s\n"
                "C-1,New Feature,Export,pm.otto,High,Reports\n"
                "C-2,Improvement,Faster,customer,10%,Core\n"
                "C-3,Bug,Crash,customer,,Core\n"
                "C-4,Task,Upgrade,customer,,Core\n")
        << change << 2 << 2
        << QStringList{"Extend_Mngr_Changes=1", "Perfect_User_Changes=1", "Total_User_Changes=1",
                       "Impact_Mngr_Changes=0.0750", "Impact_User_Changes=0.0500", "Impact_Comp_Changes@Core=0.0500",
                       "Impact=0.1250", "Quality=1.0000"};
}

void TestDocScan::trackerExports()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, mode);
    const Outcome o = scanBytes(Mode(mode), bytes);
    // The message prints the skip reason, so a wrongly skipped file shows why.
    QVERIFY2(o.file.fileSkipped.isEmpty(), qPrintable(o.file.fileSkipped));
    QCOMPARE(o.file.kind, InputKind::Tracker);
    QTEST(o.counted, "counted");
    QTEST(o.file.skipped.total(), "skipped");
    // Each record is either counted or skipped; none may vanish.
    QCOMPARE(o.file.records, o.file.counted + o.file.skipped.total());
    QFETCH(QStringList, expected);
    checkValues(o.xml, expected);
    // Every counter the archive reads is there, and the totals add up.
    for (const char *origin : {"Devl", "Test", "Mngr", "User"}) {
        const QString suffix = QString::fromLatin1(origin) + (mode == int(Mode::Defect) ? "_Defects" : "_Changes");
        const QStringList parts = mode == int(Mode::Defect) ? QStringList{"Fatal", "Major", "Media", "Minor", "Unkno"}
                                                            : QStringList{"Extend", "Adapt", "Perfect", "Convert", "Integr"};
        int sum = 0;
        for (const QString &p : parts)
            sum += valueOf(o.xml, p + u'_' + suffix).toInt();
        QCOMPARE(valueOf(o.xml, QStringLiteral("Total_") + suffix).toInt(), sum);
    }
}

void TestDocScan::badInputs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fileSkipped");
    QTest::addColumn<int>("counted");
    QTest::addColumn<QString>("reason");

    const int defect = int(Mode::Defect), time = int(Mode::Time);
    // An empty fileSkipped means the file itself must not be skipped. An empty reason means the
    // row-level skip text is not checked.
    QTest::newRow("empty") << QByteArray() << defect << "empty file" << 0 << "";
    QTest::newRow("only blanks") << QByteArray(" \r\n\t\r\n") << defect << "holds only blanks" << 0 << "";
    // The explicit length 23 keeps the NUL bytes. Without it, QByteArray would stop at the first
    // NUL.
    QTest::newRow("binary") << QByteArray("PK\x03\x04\x00\x00garbage,Priority\n", 23) << defect << "binary file" << 0 << "";
    QTest::newRow("header only") << crlf("Issue key,Priority,Reporter\n") << defect << "" << 0 << "";
    // A-1 counts. The quote opened in A-2 swallows the rest of the file, so only 1 record is
    // counted and the skip reason says the quote was never closed.
    QTest::newRow("quote never closed")
        << crlf("Issue key,Priority,Reporter\nA-1,Major,qa\nA-2,\"Major,qa\nA-3,Minor,qa\n") << defect << "" << 1
        << "never closed";
    QTest::newRow("prose") << crlf("Dear team,\nthe printer is broken again.\n") << defect << "neither a tracker export" << 0 << "";
    // Each mode rejects the whole file when it recognises the other mode's kind of input, and the
    // reason names both kinds.
    QTest::newRow("time sheet among problem reports")
        << crlf("Person,Project,Hours\nanna,Alpha,8\n") << defect << "a time sheet, not problem reports" << 0 << "";
    QTest::newRow("tracker export among time sheets")
        << crlf("Issue key,Priority,Reporter\nA-1,Major,qa\n") << time << "a tracker export, not a time sheet" << 0 << "";
    // Only the row with a non-numeric hours value is skipped; karl's row still counts.
    QTest::newRow("hours that are no number")
        << crlf("Person,Project,Hours\nanna,Alpha,eight\nkarl,Alpha,8\n") << time << "" << 1 << "hours \"eight\" is not a number";
    // A row made only of separators does not stop the next row from being counted.
    QTest::newRow("a row of separators") << crlf("Issue key,Priority,Reporter\n,,\nA-1,Major,qa\n") << defect << "" << 1 << "";
    QTest::newRow("rows without any value read")
        << crlf("Issue key,Priority,Reporter,Notes\nA-1,Major,qa,x\n,,,just a note\n") << defect << "" << 1
        << "no value in a column the scanner reads";
}

void TestDocScan::badInputs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, mode);
    const Outcome o = scanBytes(Mode(mode), bytes);
    QFETCH(QString, fileSkipped);
    // contains() is used so the real message may carry more text than the expected phrase.
    if (fileSkipped.isEmpty())
        QVERIFY2(o.file.fileSkipped.isEmpty(), qPrintable(o.file.fileSkipped));
    else
        QVERIFY2(o.file.fileSkipped.contains(fileSkipped), qPrintable(o.file.fileSkipped));
    QTEST(o.counted, "counted");
    QFETCH(QString, reason);
    if (!reason.isEmpty())
        QVERIFY2(skippedText(o.file).contains(reason), qPrintable(skippedText(o.file)));
    // The log names the file and says what happened to it.
    const QStringList log = logLines(o.file);
    QVERIFY(log.front().startsWith(QStringLiteral("File input")));
}

void TestDocScan::forms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QStringList>("expected");

    // Three reports in one text. The dashed line separates the first two, while a repeated "Report
    // no:" starts the third. PR-19 is a change request, not a problem report.
    const QString forms = QStringLiteral(
        "PROBLEM REPORT\n"
        "Report no: PR-17\n"
        "Severity: Major\n"
        "Component: Invoicing\n"
        "Reported by: Eva Novak (Test team)\n"
        "Description: totals wrong\n"
        "------------------------------\n"
        "Report no: PR-18\n"
        "Severity: Fatal\n"
        "Component: Invoicing\n"
        "Reported by: customer hotline\n"
        "Report no: PR-19\n"
        "Change type: Adaptive\n"
        "Impact: low\n"
        "Component: Rates\n"
        "Requested by: product manager\n");
    // Invoicing's weight 12 is the major report (4) plus the fatal one (8). The change request is
    // the one skip.
    QTest::newRow("problem reports") << forms << int(Mode::Defect) << 2 << 1
                                     << QStringList{"Major_Test_Defects=1", "Fatal_User_Defects=1",
                                                    "Weigh_Comp_Defects@Invoicing=12", "Completeness=1.0000"};
    // The same text in change mode counts only PR-19. Impact "low" becomes 0.0250, and the two
    // problem reports are skipped.
    QTest::newRow("change requests") << forms << int(Mode::Change) << 1 << 2
                                     << QStringList{"Adapt_Mngr_Changes=1", "Impact_Mngr_Changes=0.0250",
                                                    "Total_Comp_Changes@Rates=1"};
    // A lone form with no report number, a lower-case severity and no component still counts. It
    // lands in "Unassigned", and its completeness drops to 0.
    QTest::newRow("a form without separators or repeats")
        << QStringLiteral("Severity: minor\nReporter: developer\n") << int(Mode::Defect) << 1 << 0
        << QStringList{"Minor_Devl_Defects=1", "Total_Comp_Defects@Unassigned=1", "Completeness=0.0000"};
}

void TestDocScan::forms()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    const Outcome o = scanBytes(Mode(mode), text.toUtf8());
    QVERIFY2(o.file.fileSkipped.isEmpty(), qPrintable(o.file.fileSkipped));
    QCOMPARE(o.file.kind, InputKind::Forms);
    QTEST(o.counted, "counted");
    QTEST(o.file.skipped.total(), "skipped");
    QFETCH(QStringList, expected);
    checkValues(o.xml, expected);
}

void TestDocScan::timeSheet()
{
    // Dates mix day-first slashes and dots. Cost "2.000,00" uses a decimal comma. The USD row has
    // no hours, and the last row holds no values at all.
    const QByteArray sheet = crlf(
        "Person;Project;Type;Start date;End date;Hours;Person-months;Cost;Currency\n"
        "anna;Alpha;Development;01/02/2026;28/02/2026;100;;5000;EUR\n"
        "karl;Alpha;Development;15/01/2026;31/01/2026;40;;2.000,00;EUR\n"
        "karl;Alpha;Development;01/03/2026;;;;100;USD\n"
        "otto;Beta;Management;01.03.2026;;;0,5;;\n"
        "anna;Alpha;Development;;;;;;\n");
    // Four rows count and the empty last row is skipped. The USD cost is kept out of the sums and
    // noted instead.
    const Outcome o = scanBytes(Mode::Time, sheet);
    QCOMPARE(o.file.kind, InputKind::TimeSheet);
    QCOMPARE(o.counted, 4);
    QCOMPARE(o.file.skipped.total(), 1);
    QVERIFY(o.file.notes.lines(QString()).join(u'\n').contains(QStringLiteral("cost in USD not added")));
    const QString text = o.xml.join(u'\n');
    // Cutting the text at Alpha's entity makes checkValues find Alpha's own elements before any
    // later entity's.
    const QString alpha = text.mid(text.indexOf(QStringLiteral("EName=\"Alpha\"")));
    QVERIFY(alpha.startsWith(QStringLiteral("EName=\"Alpha\" EType=\"Development\"")));
    // Alpha spans 15/01 to 01/03, which is 46 days counting both ends. Effort is 100 + 40 hours,
    // and costs are 5000 + 2000, without the USD row. HeadCount counts two distinct persons.
    checkValues(alpha.split(u'\n'), {"StartDate=15/01/2026", "EndDate=01/03/2026", "HeadCount=2", "Effort=140",
                                     "Time=46", "Costs=7000"});
    const QString beta = text.mid(text.indexOf(QStringLiteral("EName=\"Beta\"")));
    // 0,5 person-months become 80 hours of effort. With only a start date, the span is that single
    // day.
    checkValues(beta.split(u'\n'), {"StartDate=01/03/2026", "EndDate=01/03/2026", "HeadCount=1", "Effort=80", "Time=1"});
    // The organisation's entity comes first and sums them.
    checkValues(o.xml, {"StartDate=15/01/2026", "HeadCount=3", "Effort=220", "Costs=7000"});
}

void TestDocScan::archiveReadsTimeSheetResult()
{
    // The archive drops the two leading lines and renames, line by line, the
    // first " Organisation =", "<Time ", "</Time>", "<Costs ", "</Costs>".
    const Outcome o = scanBytes(Mode::Time, crlf("Person,Project,Task,Date,Hours,Cost\nanna,Alpha,Design,2026-02-03,7.5,300\n"));
    // The first two result lines are dropped here, as the archive drops them.
    QStringList lines = o.xml.mid(2);
    static const std::pair<const char *, const char *> renames[] = {
        {" Organisation =", " System ="}, {"<Time ", "<ElapsedTime "}, {"</Time>", "</ElapsedTime>"},
        {"<Costs ", "<Accumulated_Costs "}, {"</Costs>", "</Accumulated_Costs>"}};
    for (QString &line : lines)
        for (const auto &[from, to] : renames) {
            // indexOf finds the first occurrence, so each line gets at most one replacement per
            // rename pair.
            const qsizetype at = line.indexOf(QLatin1String(from));
            if (at >= 0)
                line.replace(at, qsizetype(strlen(from)), QLatin1String(to));
        }
    TMyXMLNodeList doc(lines.join(QStringLiteral("\r\n")), true);
    QCOMPARE(doc.FindNode(QStringLiteral("METRIC_FILE"), 0)->GetAttribute(QStringLiteral("System")), QStringLiteral("Billing"));
    QVERIFY(doc.Locate(QStringLiteral("METRIC_ENTITY"), {QStringLiteral("EName"), QStringLiteral("Alpha")}, 0));
    // After Locate succeeds, CurrentIndex holds the Alpha entity's node, and the FindNode calls
    // below search from there.
    const int alpha = doc.CurrentIndex;
    QCOMPARE(doc.Node(alpha)->GetAttribute(QStringLiteral("EType")), QStringLiteral("Design"));
    // One dated row gives a one-day span. The cost has no currency column and still carries EUR as
    // its unit.
    QCOMPARE(doc.FindNode(QStringLiteral("ElapsedTime"), alpha)->GetValueAsInteger(), 1);
    TMyXMLNode *costs = doc.FindNode(QStringLiteral("Accumulated_Costs"), alpha);
    QCOMPARE(costs->GetValueAsInteger(), 300);
    QCOMPARE(costs->GetAttribute(QStringLiteral("Unit")), QStringLiteral("EUR"));
    QCOMPARE(doc.FindNode(QStringLiteral("Effort"), alpha)->GetValueAsInteger(), 8);
    // The ISO date "2026-02-03" must come back day first.
    QCOMPARE(doc.FindNode(QStringLiteral("StartDate"), alpha)->GetValue(), QStringLiteral("03/02/2026"));
}

void TestDocScan::wordLists()
{
    Vocabulary v;
    // The word list file's lines, plain lines, and lines that are neither.
    QCOMPARE(v.addLines({"0001 04 MAJR p1 - blocker", "FATL p1", "0003 09 XXXX something", "; comment", "MNGR *",
                         "0004 04 TEST anna"}),
             4);
    // Matching ignores case: "P1" finds the word "p1".
    QCOMPARE(v.match(Group::Severity, QStringLiteral("P1")), std::optional<Tag>(TagFatal));
    // The longest word a value holds decides.
    QCOMPARE(v.match(Group::Severity, QStringLiteral("P1 - Blocker")), std::optional<Tag>(TagMajor));
    // Words match whole: "P10" does not hit "p1", and "Annabel" does not hit "anna".
    QCOMPARE(v.match(Group::Severity, QStringLiteral("P10")), std::nullopt);
    QCOMPARE(v.match(Group::Origin, QStringLiteral("Anna Kovac")), std::optional<Tag>(TagTest));
    QCOMPARE(v.match(Group::Origin, QStringLiteral("Annabel")), std::nullopt);
    QCOMPARE(v.defaultOrigin(), std::optional<Tag>(TagMngr));
    // A job's own words decide where the defaults would not.
    Scan scan(Mode::Defect, v);
    // Both rows are fatal through "P1". bob matches no origin word and falls to the "*" origin,
    // MNGR.
    const FileResult r = scan.addFile(QStringLiteral("x"), crlf("Key,Priority,Reporter\nA,P1,anna\nB,P1,bob\n"));
    QCOMPARE(r.counted, 2);
    QCOMPARE(scan.origins()[1].n[0], 1);   // anna: Test, Fatal
    QCOMPARE(scan.origins()[2].n[0], 1);   // bob: nobody's word, the "*" origin
}

void TestDocScan::shippedWordListsFitTheShell_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("DEFI") << "DEFI";
    QTest::newRow("CHNG") << "CHNG";
}

void TestDocScan::shippedWordListsFitTheShell()
{
    // The shell reads a word list line's tag at columns 9 to 12 and keeps it
    // only when the language's tag list names it; the length at columns 6
    // and 7 is the word's.
    QFETCH(QString, code);
    // QUENBAR_EXAMPLES_DIR comes from the build. The INI file names the tag list for each language
    // code.
    const QString folder = QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Measure/Pelmar/");
    const QStringList settings = TextFile::readLines(folder + QStringLiteral("Pelmar.INI"));
    QString types;
    for (const QString &line : settings)
        if (line.startsWith(code + QStringLiteral(".WordScan.ObjectTypes=")))
            types = line.section(u'(', 1).section(u')', 0, 0);
    const QStringList tags = types.split(u',');
    QVERIFY(tags.size() > 5);
    const QStringList lines = TextFile::readLines(folder + code + QStringLiteral("Scan/Functab.") + code);
    QVERIFY(lines.size() > 50);
    Vocabulary v;
    // Every line of the shipped list must be accepted.
    QCOMPARE(v.addLines(lines), lines.size());
    for (const QString &line : lines) {
        // The length must exceed 13 so a word follows column 13. Column 5 must not be "-", which
        // keeps negative lengths out.
        QVERIFY2(line.trimmed().size() > 13 && line.at(5) != u'-', qPrintable(line));
        QVERIFY2(tags.contains(line.mid(8, 4)), qPrintable(line));
        // The two-digit length at columns 6 and 7 equals the word's length from column 14 on.
        QCOMPARE(line.mid(5, 2).toInt(), line.mid(13).size());
    }
    // The program names of the languages are the links the build makes.
    QVERIFY(settings.join(u'\n').contains(QStringLiteral("Procpgm=%1Scan\\%1Scan").arg(code)));
}

void TestDocScan::numbersAndDates_data()
{
    QTest::addColumn<QString>("text");
    // A number of -1 marks a date row, since no number row expects a negative value.
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("date");
    QTest::newRow("decimal comma") << "7,5" << 7.5 << "";
    // Three digits after a lone comma make it a thousands mark, while "7,5" above reads the comma
    // as decimal.
    QTest::newRow("thousands comma") << "1,500" << 1500.0 << "";
    QTest::newRow("both marks") << "1.234,50" << 1234.5 << "";
    QTest::newRow("both marks, English") << "1,234.50" << 1234.5 << "";
    QTest::newRow("currency and blanks") << QString::fromUtf8("€ 1 200") << 1200.0 << "";
    QTest::newRow("percent") << "12%" << 12.0 << "";
    QTest::newRow("ISO stamp") << "2026-03-12T10:15:00Z" << -1.0 << "2026-03-12";
    QTest::newRow("tracker stamp") << "12/Mar/26 10:15 AM" << -1.0 << "2026-03-12";
    QTest::newRow("day first") << "03/04/2026" << -1.0 << "2026-04-03";
    // 25 cannot be a month, so this date is read month first, unlike "03/04/2026".
    QTest::newRow("month first when it must be") << "03/25/2026" << -1.0 << "2026-03-25";
    QTest::newRow("dotted") << "1.3.2026" << -1.0 << "2026-03-01";
    QTest::newRow("no date") << "soon" << -1.0 << "";
}

void TestDocScan::numbersAndDates()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(QString, date);
    if (number >= 0)
        QCOMPARE(parseNumber(text).value_or(-1), number);
    if (number < 0) {
        const std::optional<QDate> d = parseDate(text);
        QCOMPARE(d ? d->toString(Qt::ISODate) : QString(), date);
    }
}

void TestDocScan::stopsWithinALargeExport()
{
    // The scanner looks for the cancel request while it reads a large
    // export, not only between files.
    QByteArray b("Issue key,Priority,Reporter\n");
    for (int i = 0; i < 5000; ++i)
        b += "K-" + QByteArray::number(i) + ",Major,qa\n";
    const Vocabulary words = Vocabulary::defaults();
    Scan scan(Mode::Defect, words);
    // The third progress callback throws. The exception leaves addFile and must not be caught by
    // it.
    int calls = 0;
    struct Stop
    {
    };
    bool stopped = false;
    try {
        scan.addFile(QStringLiteral("big"), b, [&] {
            if (++calls == 3)
                throw Stop();
        });
    } catch (const Stop &) {
        stopped = true;
    }
    QVERIFY(stopped);
    // Fewer than all 5000 rows counted shows that the callback ran while rows were being read, not
    // only after.
    QVERIFY(scan.counted() < 5000);
}

namespace {

void writeJob(const QString &dir, const QStringList &files, const QString &funcTab = QString())
{
    // The parameter file's layout, with some lines padded with trailing blanks. Input_Dir
    // "workinp" and Output_Dir "." are read relative to the job folder.
    QStringList x{"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>                 ",
                  "<!--DOCTYPE OSTRIN SYSTEM \"Ostrin.dtd\"-->                ",
                  "<PELMAR>",
                  " <Names                                                 ",
                  "  Language = \"Standard\"",
                  "  ProductName = \"ACME\"",
                  "  SystemName  = \"Billing\"",
                  "  Version = \"1.0\"",
                  " />",
                  " <Directories>",
                  "  <Input_Dir>workinp</Input_Dir>",
                  "  <Output_Dir>.</Output_Dir>"};
    // Func_Tab is written only when a word list is given.
    if (!funcTab.isEmpty())
        x << QStringLiteral("  <Func_Tab>%1</Func_Tab>").arg(funcTab);
    x << " </Directories>" << " <Files>";
    // Files are numbered from 0001 with four digits, for example i = 0 gives Orig_File_0001. The
    // original name carries a "reports\" prefix, and the staged name is the bare file name.
    for (int i = 0; i < files.size(); ++i)
        x << QStringLiteral("  <Orig_File_%1>reports\\%2</Orig_File_%1>").arg(i + 1, 4, 10, QLatin1Char('0')).arg(files.at(i))
          << QStringLiteral("  <File_%1>%2</File_%1>").arg(i + 1, 4, 10, QLatin1Char('0')).arg(files.at(i));
    x << " </Files>" << "</PELMAR>";
    TextFile::writeLines(dir + QStringLiteral("/last.xml"), x);
}


} // namespace

void TestDocScan::program()
{
    QTemporaryDir dir;
    const QString out = dir.path();
    writeBytes(out + QStringLiteral("/workinp/SRC0001.CSV"), crlf("Issue key,Priority,Reporter\nA-1,Blocker,karl\nA-2,Low,eve\n"));
    // Three bytes with NULs make the second input binary. The third input is never written, so it
    // is missing from workinp.
    writeBytes(out + QStringLiteral("/workinp/SRC0002.CSV"), QByteArray("\x00\x01\x02", 3));
    // The job's word list: karl is a developer.
    writeBytes(out + QStringLiteral("/functab.wrl"), crlf("0001 04 DEVL karl\n0002 03 MINR low\n0003 07 FATL blocker\n"));
    writeJob(out, {"SRC0001.CSV", "SRC0002.CSV", "SRC0003.CSV"}, QStringLiteral("functab.wrl"));
    // Some inputs not read: status 1, and still a result of what was read.
    QCOMPARE(runScanner(QStringLiteral("DEFIScan"), {out + QStringLiteral("/last.xml")}), int(ExitSomeSkipped));
    const QStringList xml = TextFile::readLines(out + QStringLiteral("/Billing.xml"));
    // The first line declares Windows-1250, and the third line opens QMETRICS for problem reports.
    QCOMPARE(xml.at(0), QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\" ?>"));
    QVERIFY(xml.at(2).startsWith(QStringLiteral("<QMETRICS>")));
    checkValues(xml, {"Fatal_Devl_Defects=1", "Minor_User_Defects=1"});
    const QString log = TextFile::readText(out + QStringLiteral("/Billing.txt"));
    // The log names the loaded word list with its word count and gives each input's fate.
    QVERIFY2(log.contains(QStringLiteral("functab.wrl (3 words)")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("File reports\\SRC0001.CSV (SRC0001.CSV): tracker export")));
    QVERIFY(log.contains(QStringLiteral("File reports\\SRC0002.CSV (SRC0002.CSV): skipped, binary file")));
    QVERIFY(log.contains(QStringLiteral("File reports\\SRC0003.CSV (SRC0003.CSV): skipped, staged file missing")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/Exports/Billing.log")));

    // Names the code page cannot hold make a UTF-8 result that says so.
    writeBytes(out + QStringLiteral("/workinp/SRC0001.CSV"),
               QString::fromUtf8("Issue key,Priority,Reporter,Component\nA-1,Blocker,karl,Счета\n").toUtf8());
    writeJob(out, {"SRC0001.CSV"});
    QCOMPARE(runScanner(QStringLiteral("DEFIScan"), {out + QStringLiteral("/last.xml")}), int(ExitOk));
    const QByteArray bytes = TextFile::readBytes(out + QStringLiteral("/Billing.xml"));
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
    QVERIFY(QString::fromUtf8(bytes).contains(QString::fromUtf8("comp=\"Счета\"")));

    // Nothing counted: no result for the archive, and the log says why.
    writeBytes(out + QStringLiteral("/workinp/SRC0001.CSV"), crlf("Issue key,Priority,Reporter\n"));
    QCOMPARE(runScanner(QStringLiteral("DEFIScan"), {out + QStringLiteral("/last.xml")}), int(ExitSomeSkipped));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Billing.xml")));
    QVERIFY(TextFile::readText(out + QStringLiteral("/Billing.txt")).contains(QStringLiteral("Nothing counted")));

    // No arguments and a missing parameter file give two distinct exit codes.
    QCOMPARE(runScanner(QStringLiteral("DEFIScan"), {}), int(ExitBadArguments));
    QCOMPARE(runScanner(QStringLiteral("DEFIScan"), {out + QStringLiteral("/none.xml")}), int(ExitBadParameterFile));
}

void TestDocScan::programCancelled()
{
    QTemporaryDir dir;
    const QString out = dir.path();
    writeBytes(out + QStringLiteral("/workinp/SRC0001.CSV"), crlf("Issue key,Priority,Reporter\nA-1,Blocker,karl\n"));
    writeJob(out, {"SRC0001.CSV"});
    // An empty Semaphore.xml beside last.xml makes the run stop as cancelled, with no result and
    // "Cancelled" in the log.
    writeBytes(out + QStringLiteral("/Semaphore.xml"), QByteArray());
    QCOMPARE(runScanner(QStringLiteral("DEFIScan"), {out + QStringLiteral("/last.xml")}), int(ExitCancelled));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Billing.xml")));
    QVERIFY(TextFile::readText(out + QStringLiteral("/Billing.txt")).contains(QStringLiteral("Cancelled")));
}

void TestDocScan::programModeByName()
{
    QTemporaryDir dir;
    const QString out = dir.path();
    writeBytes(out + QStringLiteral("/workinp/SRC0001.TXT"),
               crlf("Change type: Integration\nImpact: 0.2\nRequested by: tester\nComponent: Gateway\n"));
    writeJob(out, {"SRC0001.TXT"});
    // The program name alone selects change mode here, even given as a full path. The result opens
    // with EMETRICS.
    QCOMPARE(runScanner(QStringLiteral("/opt/tools/CHNGScan/CHNGScan"), {out + QStringLiteral("/last.xml")}), int(ExitOk));
    const QStringList xml = TextFile::readLines(out + QStringLiteral("/Billing.xml"));
    QVERIFY(xml.at(2).startsWith(QStringLiteral("<EMETRICS>")));
    // "tester" maps to the Test origin, and the impact 0.2 is kept with four decimals.
    checkValues(xml, {"Integr_Test_Changes=1", "Impact_Test_Changes=0.2000", "Total_Comp_Changes@Gateway=1"});
    // The same input under the problem reports' name counts nothing.
    QCOMPARE(runScanner(QStringLiteral("DEFIScan"), {out + QStringLiteral("/last.xml")}), int(ExitSomeSkipped));
    QVERIFY(TextFile::readText(out + QStringLiteral("/Billing.txt")).contains(QStringLiteral("a change request form")));
}

QTEST_GUILESS_MAIN(TestDocScan)
#include "tst_docscan.moc"
