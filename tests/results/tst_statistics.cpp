// The archive of the document scans and the five statistics over it,
// without a window: filing and deriving, recalculation on documents, and
// the records with their totals and shares checked against values worked
// out by hand.

#include "KorvelXML.h"
#include "Statistics.h"
#include "StatisticsArchive.h"
#include "StatisticsFixture.h"
#include "TextFile.h"
#include "core/TestReporter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace StatisticsFixture;

namespace {

// Version 1.2, so every archive path below ends in Prod/V1.2.
TArchiveNames names(const QString &out, const QString &system = QStringLiteral("SysA"))
{
    return {out, QStringLiteral("Prod"), system, QStringLiteral("1.2")};
}

// Files a scanner result of system as a run leaves it and imports it.
bool fileRun(TStatisticMode mode, const QString &out, const QString &system, const QString &result,
             IReporter *reporter)
{
    // Result and log are written into the output directory under the system's name, where Import
    // looks for them.
    TextFile::writeText(out + u'/' + system + QStringLiteral(".xml"), result);
    TextFile::writeText(out + u'/' + system + QStringLiteral(".txt"), QStringLiteral("log\r\n"));
    // Returns Import's answer: true once a result is filed and derived, false when there is
    // nothing to import or the result cannot be processed.
    return TStatisticsArchive(mode, names(out, system), reporter).Import();
}

QString value(const QString &file, const QString &element)
{
    // The file is loaded again for each lookup, so it reflects what is on disk after the last
    // save.
    TMyXMLNodeList doc(TMyXMLNodeList::FromFile, file, true);
    return doc.FindNode(element, 0)->GetValue();
}

QString attribute(const QString &file, const QString &element, const QString &name)
{
    TMyXMLNodeList doc(TMyXMLNodeList::FromFile, file, true);
    return doc.FindNode(element, 0)->GetAttribute(name);
}

QStringList fileNames(const QString &folder)
{
    // Sorted, so comparisons with a fixed list don't depend on the directory's order.
    QStringList list = QDir(folder).entryList(QDir::Files);
    list.sort();
    return list;
}

// Counts for developers, testers, managers and users, each ordered like the printed columns from
// Fatal to Unknown. With the weights the tests expect, Fatal 8, Severe 4, Medium 2, Minor 1 and
// Unknown 0, they weigh 8, 20, 28 and 1, which is 57 in all.
const std::array<TCounts, 4> kSysA = {counts(1, 0, 0, 0, 0), counts(2, 1, 0, 0, 0), counts(3, 0, 2, 0, 1),
                                      counts(0, 0, 0, 1, 0)};

} // namespace

// QtTest runs each private slot; the _data slots add rows for their partners.
class TestStatistics : public QObject
{
    Q_OBJECT
private slots:
    void importDefects();
    void importRefusesWithoutLog();
    void importBadResult_data();
    void importBadResult();
    void importChanges();
    void importProjects();
    void importEdited();
    void recalculateDefects_data();
    void recalculateDefects();
    void recalculateLeavesBadDocument();
    void recalculateChanges();
    void defectStatistic();
    void defectRanking();
    void changeStatisticAndRanking();
    void projectStatistic();
    void statisticFailures_data();
    void statisticFailures();
    void json();
    void signalsAndFormats_data();
    void signalsAndFormats();
};

void TestStatistics::importDefects()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    // SysA with two components, the second one named with a path that points outside the
    // Components folder.
    QVERIFY(fileRun(TStatisticMode::Defects, dir.path(), QStringLiteral("SysA"),
                    defectResult(QStringLiteral("Prod"), QStringLiteral("SysA"), QStringLiteral("1.2"), kSysA,
                                 {{QStringLiteral("Billing"), counts(1, 1, 0, 0, 0)},
                                  {QStringLiteral("../Esc"), counts(0, 0, 1, 0, 0)}}),
                    &reporter));
    const QString archive = dir.path() + QStringLiteral("/ErrorReports/Prod/V1.2");
    // Import moves the result out of the output directory and files the log in the archive.
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/SysA.xml")));
    QVERIFY(QFileInfo::exists(archive + QStringLiteral("/SysA.txt")));
    // The scanner's two leading lines are dropped from the filed result.
    QVERIFY(TextFile::readLines(archive + QStringLiteral("/Original/SysA.xml")).first().startsWith(QLatin1String("<?xml")));

    const QString exported = archive + QStringLiteral("/Exports/SysA.xml");
    // Self sums developers, testers and managers: Fatal 1 + 2 + 3 = 6, Major is only the testers'
    // 1, Unknown only the managers' 1, and Total is 1 + 3 + 6 = 10.
    QCOMPARE(value(exported, QStringLiteral("Fatal_Self_Defects")), QStringLiteral("6"));
    QCOMPARE(value(exported, QStringLiteral("Major_Self_Defects")), QStringLiteral("1"));
    QCOMPARE(value(exported, QStringLiteral("Unknown_Self_Defects")), QStringLiteral("1"));
    QCOMPARE(value(exported, QStringLiteral("Total_Self_Defects")), QStringLiteral("10"));
    // 8 + (16 + 4) + (24 + 4) = 56
    QCOMPARE(value(exported, QStringLiteral("Weighted_Self_Defects")), QStringLiteral("56"));
    // The users are counted apart: their one Minor defect weighs 1.
    QCOMPARE(value(exported, QStringLiteral("Minor_User_Defects")), QStringLiteral("1"));
    QCOMPARE(value(exported, QStringLiteral("Weighted_User_Defects")), QStringLiteral("1"));
    // The completeness of 0.9 from the result is copied into the export.
    QCOMPARE(value(exported, QStringLiteral("Completness")), QStringLiteral("0.9"));
    QCOMPARE(attribute(exported, QStringLiteral("METRIC_FILE"), QStringLiteral("System")), QStringLiteral("SysA"));

    // A component's name never leads out of the archive.
    QCOMPARE(fileNames(archive + QStringLiteral("/Components")),
             (QStringList{QStringLiteral("SysA_Billing.xml"), QStringLiteral("SysA__._Esc.xml")}));
    // Component files are named system_component, and the one for ../Esc is SysA__._Esc.xml,
    // inside Components.
    const QString billing = archive + QStringLiteral("/Components/SysA_Billing.xml");
    QCOMPARE(attribute(billing, QStringLiteral("METRIC_FILE"), QStringLiteral("Component")), QStringLiteral("Billing"));
    QCOMPARE(attribute(billing, QStringLiteral("METRIC_ENTITY"), QStringLiteral("Entity")), QStringLiteral("Component"));
    QCOMPARE(attribute(billing, QStringLiteral("METRIC_ENTITY"), QStringLiteral("EName")), QStringLiteral("Billing"));
    // Billing's Fatal 1 and Major 1 weigh 8 + 4 = 12.
    QCOMPARE(value(billing, QStringLiteral("Weighted_Self_Defects")), QStringLiteral("12"));
    QCOMPARE(value(archive + QStringLiteral("/Components/SysA__._Esc.xml"), QStringLiteral("Media_Self_Defects")),
             QStringLiteral("1"));
    // Filing asked the user nothing.
    QVERIFY(reporter.asked().isEmpty());
}

void TestStatistics::importRefusesWithoutLog()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    // Only the result is written; its log, SysA.txt, is not.
    const QString source = dir.filePath(QStringLiteral("SysA.xml"));
    TextFile::writeText(source, defectResult(QStringLiteral("Prod"), QStringLiteral("SysA"), QStringLiteral("1.2"), kSysA));
    TStatisticsArchive archive(TStatisticMode::Defects, names(dir.path()), &reporter);
    try {
        archive.Import();
        QFAIL("a result without its log was filed");
    } catch (const EFileError &e) {
        // Import stops on the missing log with a file error that names it, leaves the result where
        // it was, and puts nothing into the Original folder.
        QCOMPARE(e.message(), QStringLiteral("Can not move file ") + dir.filePath(QStringLiteral("SysA.txt")));
    }
    QVERIFY(QFileInfo::exists(source));
    QVERIFY(!QFileInfo::exists(archive.OriginalFolder() + QStringLiteral("/SysA.xml")));
    // Without a result there is nothing to do.
    QFile::remove(source);
    // With neither file there, Import returns false and throws nothing.
    QVERIFY(!archive.Import());
}

void TestStatistics::importBadResult_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    // Each row edits the generated result text: one makes a counter non-integer, the other deletes
    // an element.
    QTest::newRow("counter not an integer")
        << "<Fatal_Test_Defects>2</Fatal_Test_Defects>" << "<Fatal_Test_Defects>2x</Fatal_Test_Defects>"
        << "\"2x\" is not a valid integer value,tag:<Fatal_Test_Defects>";
    QTest::newRow("missing element") << "<Completeness>0.9</Completeness>" << ""
                                     << "Tag \"Completeness\" doesn't exist";
}

void TestStatistics::importBadResult()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    QTemporaryDir dir;
    TTestReporter reporter;
    QString result = defectResult(QStringLiteral("Prod"), QStringLiteral("SysA"), QStringLiteral("1.2"), kSysA);
    // The edit must find its text, or the row would import an unchanged result.
    QVERIFY(result.contains(from));
    result.replace(from, to);
    QVERIFY(!fileRun(TStatisticMode::Defects, dir.path(), QStringLiteral("SysA"), result, &reporter));
    // There is exactly one message, an error dialog whose text starts with XML processing error
    // and a line break.
    QCOMPARE(reporter.messageCount(), 1);
    QCOMPARE(reporter.lastQuestion().type, TMsgDlgType::Error);
    QCOMPARE(reporter.lastQuestion().text, QStringLiteral("XML processing error:\r\n") + message);
    // The result stays filed; nothing was derived from it.
    const QString archive = dir.path() + QStringLiteral("/ErrorReports/Prod/V1.2");
    QVERIFY(QFileInfo::exists(archive + QStringLiteral("/Original/SysA.xml")));
    // The Exports folder stays empty.
    QVERIFY(fileNames(archive + QStringLiteral("/Exports")).isEmpty());
}

void TestStatistics::importChanges()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    // Five counts and an impact text per group, in the order developers, testers, managers, users.
    TChangeCounts devl{{1, 0, 0, 0, 0}, QStringLiteral("0.25")};
    TChangeCounts test{{0, 2, 0, 0, 0}, QStringLiteral("0.125")};
    TChangeCounts mngr{{0, 0, 1, 0, 1}, QStringLiteral("0.5")};
    TChangeCounts user{{0, 0, 0, 3, 0}, QStringLiteral("0.05")};
    QVERIFY(fileRun(TStatisticMode::Changes, dir.path(), QStringLiteral("SysC"),
                    changeResult(QStringLiteral("Prod"), QStringLiteral("SysC"), QStringLiteral("1.2"),
                                 {devl, test, mngr, user}, {{QStringLiteral("Core"), TChangeCounts{{1, 1, 0, 0, 0}, QStringLiteral("0.2")}}}),
                    &reporter));
    const QString archive = dir.path() + QStringLiteral("/ChangeReports/Prod/V1.2");
    const QString exported = archive + QStringLiteral("/Exports/SysC.xml");
    QCOMPARE(value(exported, QStringLiteral("Extend_Self_Changes")), QStringLiteral("1"));
    // Self sums the first three groups: Total 1 + 2 + 2 = 5 and Impact 0.25 + 0.125 + 0.5 = 0.875;
    // the users' 3 changes and 0.05 stay apart.
    QCOMPARE(value(exported, QStringLiteral("Total_Self_Changes")), QStringLiteral("5"));
    QCOMPARE(value(exported, QStringLiteral("Impact_Self_Changes")), QStringLiteral("0.875"));
    QCOMPARE(value(exported, QStringLiteral("Convert_User_Changes")), QStringLiteral("3"));
    QCOMPARE(value(exported, QStringLiteral("Impact_User_Changes")), QStringLiteral("0.05"));
    QCOMPARE(value(exported, QStringLiteral("Completeness")), QStringLiteral("0.5"));
    QCOMPARE(value(exported, QStringLiteral("Conformity")), QStringLiteral("0.0"));   // not copied
    // Core's 1 + 1 = 2 changes and its impact of 0.2 are copied as given.
    const QString core = archive + QStringLiteral("/Components/SysC_Core.xml");
    QCOMPARE(attribute(core, QStringLiteral("METRIC_FILE"), QStringLiteral("Component")), QStringLiteral("Core"));
    QCOMPARE(value(core, QStringLiteral("Total_Self_Changes")), QStringLiteral("2"));
    QCOMPARE(value(core, QStringLiteral("Impact_Self_Changes")), QStringLiteral("0.2"));
}

void TestStatistics::importProjects()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    // One project: name, type, start and end as day/month/year, then 3 persons, effort 12, elapsed
    // time 5 and costs 9000, as the checks below read them.
    QVERIFY(fileRun(TStatisticMode::TimeSheets, dir.path(), QStringLiteral("Org"),
                    projectResult(QStringLiteral("Prod"), QStringLiteral("Org"), QStringLiteral("1.2"),
                                  {{QStringLiteral("Alpha"), QStringLiteral("Dev"), QStringLiteral("01/02/2010"),
                                    QStringLiteral("30/06/2010"), 3, 12, 5, 9000, true}}),
                    &reporter));
    const QString archive = dir.path() + QStringLiteral("/ProjectReports/Prod/V1.2");
    // The filed result keeps the scanner's names; the derived files carry the archive's.
    QVERIFY(TextFile::readText(archive + QStringLiteral("/Original/Org.xml")).contains(QLatin1String("<Time ")));
    QCOMPARE(attribute(archive + QStringLiteral("/Exports/Org.xml"), QStringLiteral("METRIC_FILE"), QStringLiteral("System")),
             QStringLiteral("Org"));
    // The file name joins system, project and type: Org_Alpha_Dev.xml.
    const QString alpha = archive + QStringLiteral("/Components/Org_Alpha_Dev.xml");
    QCOMPARE(value(alpha, QStringLiteral("ElapsedTime")), QStringLiteral("5"));
    QCOMPARE(value(alpha, QStringLiteral("Accumulated_Costs")), QStringLiteral("9000"));
    QCOMPARE(attribute(alpha, QStringLiteral("Accumulated_Costs"), QStringLiteral("Unit")), QStringLiteral("EUR"));
    QCOMPARE(value(alpha, QStringLiteral("StartDate")), QStringLiteral("01/02/2010"));
    QCOMPARE(attribute(alpha, QStringLiteral("METRIC_ENTITY"), QStringLiteral("EType")), QStringLiteral("Dev"));
    QCOMPARE(attribute(alpha, QStringLiteral("METRIC_FILE"), QStringLiteral("System")), QStringLiteral("Org"));
}

void TestStatistics::importEdited()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    QVERIFY(fileRun(TStatisticMode::Defects, dir.path(), QStringLiteral("SysA"),
                    defectResult(QStringLiteral("Prod"), QStringLiteral("SysA"), QStringLiteral("1.2"), kSysA), &reporter));
    // A second archive object over the same names reads the files filed by the first import.
    TStatisticsArchive archive(TStatisticMode::Defects, names(dir.path()), &reporter);
    const QString original = archive.OriginalFolder() + QStringLiteral("/SysA.xml");
    const QString exported = archive.ExportsFolder() + QStringLiteral("/SysA.xml");

    // An edit in the archived result: recalculated, saved, derived again.
    TMyXMLNodeList doc(TMyXMLNodeList::FromFile, original, true);
    // The developers' Major goes from 0 to 1, so Self Major becomes 2 and the weight 56 + 4 = 60.
    doc.FindNode(QStringLiteral("Major_Devl_Defects"), 0)->SetValueAsInteger(1);
    // The document is recalculated and saved before ImportEdited derives the exports from it
    // again.
    RecalculateDefects(doc);
    doc.SaveToFile(original);
    QVERIFY(archive.ImportEdited(original, doc));
    QCOMPARE(value(exported, QStringLiteral("Major_Self_Defects")), QStringLiteral("2"));
    QCOMPARE(value(exported, QStringLiteral("Weighted_Self_Defects")), QStringLiteral("60"));

    // An export opened and saved derives nothing.
    TMyXMLNodeList exportDoc(TMyXMLNodeList::FromFile, exported, true);
    exportDoc.FindNode(QStringLiteral("Fatal_User_Defects"), 0)->SetValueAsInteger(7);
    exportDoc.SaveToFile(exported);
    QVERIFY(!archive.ImportEdited(exported, exportDoc));
    // The 7 written into the export by hand survives.
    QCOMPARE(value(exported, QStringLiteral("Fatal_User_Defects")), QStringLiteral("7"));
}

void TestStatistics::recalculateDefects_data()
{
    QTest::addColumn<QString>("unknown");
    QTest::addColumn<QString>("weighted");
    // The same blocks are tried with the scanner's short element names and with the export's full
    // ones, and recalculation must handle both.
    QTest::newRow("scanner names") << "Unkno" << "Weigh";
    QTest::newRow("export names") << "Unknown" << "Weighted";
}

void TestStatistics::recalculateDefects()
{
    QFETCH(QString, unknown);
    QFETCH(QString, weighted);
    QString text = QStringLiteral("<R>\r\n") + defectBlock(QStringLiteral("type"), QStringLiteral("Devl"), counts(1, 0, 2, 0, 3), QStringLiteral("Devl_Defects"))
        + defectBlock(QStringLiteral("comp"), QStringLiteral("C"), counts(0, 1, 0, 1, 0), QStringLiteral("Comp_Defects"))
        + QStringLiteral("</R>\r\n");
    // Only the Unknown and Weighted element names differ between the two sets, so only those
    // prefixes are swapped.
    text.replace(QStringLiteral("Unkno_"), unknown + u'_').replace(QStringLiteral("Weigh_"), weighted + u'_');
    TMyXMLNodeList doc(text, true);
    doc.FindNode(QStringLiteral("Major_Devl_Defects"), 0)->SetValueAsInteger(1);
    doc.FindNode(QStringLiteral("Minor_Comp_Defects"), 0)->SetValueAsInteger(5);
    // Devl counts 1, 1, 2, 0, 3 give a total of 7 and a weight of 8 + 4 + 2·2 = 16; Comp counts 0,
    // 1, 0, 5, 0 give 6 and 4 + 5 = 9.
    RecalculateDefects(doc);
    QCOMPARE(doc.FindNode(QStringLiteral("Total_Devl_Defects"), 0)->GetValue(), QStringLiteral("7"));
    QCOMPARE(doc.FindNode(weighted + QStringLiteral("_Devl_Defects"), 0)->GetValue(), QStringLiteral("16"));
    QCOMPARE(doc.FindNode(QStringLiteral("Total_Comp_Defects"), 0)->GetValue(), QStringLiteral("6"));
    QCOMPARE(doc.FindNode(weighted + QStringLiteral("_Comp_Defects"), 0)->GetValue(), QStringLiteral("9"));
}

void TestStatistics::recalculateLeavesBadDocument()
{
    const QString text = QStringLiteral("<R>\r\n")
        + defectBlock(QStringLiteral("type"), QStringLiteral("Devl"), counts(1, 0, 0, 0, 0), QStringLiteral("Devl_Defects"))
        + defectBlock(QStringLiteral("type"), QStringLiteral("Test"), counts(1, 0, 0, 0, 0), QStringLiteral("Test_Defects"))
        + QStringLiteral("</R>\r\n");
    TMyXMLNodeList doc(text, true);
    // Had the developers' block been written, Fatal 2 would weigh 16; it stays at the 8 of the one
    // Fatal defect.
    doc.FindNode(QStringLiteral("Fatal_Devl_Defects"), 0)->SetValueAsInteger(2);
    doc.FindNode(QStringLiteral("Minor_Test_Defects"), 0)->Value = QStringLiteral("one");
    // The text one in the testers' block raises an XML error.
    QVERIFY_THROWS_EXCEPTION(EXMLError, RecalculateDefects(doc));
    // The good block before the bad one is not half recalculated.
    QCOMPARE(doc.FindNode(QStringLiteral("Weigh_Devl_Defects"), 0)->GetValue(), QStringLiteral("8"));
}

void TestStatistics::recalculateChanges()
{
    const QString text = QStringLiteral("<R>\r\n")
        + changeBlock(QStringLiteral("type"), QStringLiteral("User"), QStringLiteral("User_Changes"), TChangeCounts{{1, 2, 3, 4, 5}, QStringLiteral("0.5")})
        + QStringLiteral("</R>\r\n");
    TMyXMLNodeList doc(text, true);
    // Counts 1 to 5 total 15; zeroing the one that held 5 leaves 10, and the impact text is kept
    // as it was.
    doc.FindNode(QStringLiteral("Integr_User_Changes"), 0)->SetValueAsInteger(0);
    RecalculateChanges(doc);
    QCOMPARE(doc.FindNode(QStringLiteral("Total_User_Changes"), 0)->GetValue(), QStringLiteral("10"));
    QCOMPARE(doc.FindNode(QStringLiteral("Impact_User_Changes"), 0)->GetValue(), QStringLiteral("0.5"));
}

void TestStatistics::defectStatistic()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    // Filed in the order B, a: the statistic sorts without case.
    QVERIFY(fileRun(TStatisticMode::Defects, dir.path(), QStringLiteral("SysB"),
                    defectResult(QStringLiteral("Prod"), QStringLiteral("SysB"), QStringLiteral("1.2"),
                                 {counts(0, 1, 0, 0, 0), counts(0, 0, 1, 0, 0), counts(0, 0, 0, 1, 0), counts(0, 0, 0, 1, 4)}),
                    &reporter));
    QVERIFY(fileRun(TStatisticMode::Defects, dir.path(), QStringLiteral("sysa"),
                    defectResult(QStringLiteral("Prod"), QStringLiteral("sysa"), QStringLiteral("1.2"), kSysA), &reporter));
    // Entries are the systems in name order, ignoring case, and then the product total, keyed by
    // the product name.
    const TDefectReport report = TStatistics(names(dir.path()), &reporter).DefectStatistic();
    QCOMPARE(report.Title, QStringLiteral("Defect_Statistic_Report_Prod_V1_2"));
    QCOMPARE(report.Entries.size(), 3);
    QCOMPARE(report.Entries[0].first, QStringLiteral("sysa"));
    QCOMPARE(report.Entries[1].first, QStringLiteral("SysB"));
    QCOMPARE(report.Entries[2].first, QStringLiteral("Prod"));
    QCOMPARE(report.Entries[2].second.System, QStringLiteral("Product total"));

    // sysa: weighted Devl 8, Test 20, Mngr 28, User 1, total 57.
    const TErrorEntities &a = report.Entries[0].second;
    // sysa's total of 11 is 1 + 3 + 6 + 1, and its Fatal 6 is 1 + 2 + 3.
    QCOMPARE(a.Groups[sgTotal].Weighted, 57);
    QCOMPARE(a.Groups[sgTotal].Total, 11);
    QCOMPARE(a.Groups[sgTotal].Fatal, 6);
    // A share is the group's weight over the system's: the testers' 20 / 57, and 1 for the total.
    QCOMPARE(a.Groups[sgTest].Share, 20.0 / 57.0);
    QCOMPARE(a.Groups[sgTotal].Share, 1.0);
    // SysB: 4 + 2 + 1 + 1 = 8; the product total: 65, Minor 1 + 2 = 3, Unknown 1 + 4 = 5.
    const TErrorEntities &total = report.Entries[2].second;
    QCOMPARE(report.Entries[1].second.Groups[sgTotal].Weighted, 8);
    QCOMPARE(total.Groups[sgTotal].Weighted, 65);
    QCOMPARE(total.Groups[sgTotal].Minor, 3);
    QCOMPARE(total.Groups[sgTotal].Unknown, 5);
    // The managers of both systems weigh 28 + 1 = 29 of 65.
    QCOMPARE(total.Groups[sgMngr].Weighted, 29);
    QCOMPARE(total.Groups[sgMngr].Share, 29.0 / 65.0);
    // For every entry, the product total included, the Total group's count equals the sum of the
    // four groups.
    for (const auto &entry : report.Entries) {
        TErrorGroup sum;
        for (int g = sgDevl; g <= sgUser; ++g)
            sum.Add(entry.second.Groups[g]);
        QCOMPARE(entry.second.Groups[sgTotal].Total, sum.Total);
    }
}

void TestStatistics::defectRanking()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    // Zeta and Alpha weigh 8 each, Mid 12: Mid first, then the equal ones by name.
    QVERIFY(fileRun(TStatisticMode::Defects, dir.path(), QStringLiteral("SysA"),
                    defectResult(QStringLiteral("Prod"), QStringLiteral("SysA"), QStringLiteral("1.2"), kSysA,
                                 {{QStringLiteral("Zeta"), counts(1, 0, 0, 0, 0)},
                                  {QStringLiteral("Mid"), counts(1, 1, 0, 0, 0)}}),
                    &reporter));
    QVERIFY(fileRun(TStatisticMode::Defects, dir.path(), QStringLiteral("SysB"),
                    defectResult(QStringLiteral("Prod"), QStringLiteral("SysB"), QStringLiteral("1.2"), kSysA,
                                 {{QStringLiteral("Alph"), counts(0, 2, 0, 0, 0)}}),
                    &reporter));
    // Mid weighs 8 + 4 = 12, Alph 2·4 = 8 and Zeta 8; the components weigh 28 in all.
    const TDefectReport report = TStatistics(names(dir.path()), &reporter).DefectRanking();
    QStringList order;
    for (const auto &e : report.Entries)
        order << e.second.Component;
    QCOMPARE(order, (QStringList{QStringLiteral("Mid"), QStringLiteral("Alph"), QStringLiteral("Zeta"),
                                 QStringLiteral("Product Total")}));
    // The key starts with 100000 minus the weight, 99988 for 12, so a lower key means a heavier
    // component; after = comes component_system right-aligned in 35 characters, Mid_SysA after 27
    // blanks.
    QCOMPARE(report.Entries[0].first, QStringLiteral("99988=") + QString(27, u' ') + QStringLiteral("Mid_SysA"));
    QCOMPARE(report.Entries[0].second.Groups[sgDevl].Share, 12.0 / 28.0);
    QCOMPARE(report.Entries[3].second.Groups[sgDevl].Weighted, 28);
    QCOMPARE(report.Entries[3].second.Groups[sgDevl].Share, 1.0);
    // The product total's key carries its weight of 28 and the name _Prod after 30 blanks, and the
    // entry stays last.
    QCOMPARE(report.Entries[3].first, QStringLiteral("99972=") + QString(30, u' ') + QStringLiteral("_Prod"));
}

void TestStatistics::changeStatisticAndRanking()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    const TChangeCounts devl{{1, 0, 0, 0, 0}, QStringLiteral("0.25")};
    const TChangeCounts test{{0, 2, 0, 0, 0}, QStringLiteral("0.125")};
    const TChangeCounts none{{0, 0, 0, 0, 0}, QStringLiteral("0.0")};
    const TChangeCounts user{{0, 0, 0, 3, 0}, QStringLiteral("0.125")};
    // Group impacts 0.25, 0.125, 0 and 0.125 add up to 0.5, and the counts 1 + 2 + 0 + 3 to 6.
    QVERIFY(fileRun(TStatisticMode::Changes, dir.path(), QStringLiteral("SysC"),
                    changeResult(QStringLiteral("Prod"), QStringLiteral("SysC"), QStringLiteral("1.2"), {devl, test, none, user},
                                 {{QStringLiteral("Low"), TChangeCounts{{1, 0, 0, 0, 0}, QStringLiteral("0.1")}},
                                  {QStringLiteral("High"), TChangeCounts{{0, 1, 0, 0, 0}, QStringLiteral("0.3")}}}),
                    &reporter));
    const TStatistics statistics(names(dir.path()), &reporter);
    const TChangeReport report = statistics.ChangeStatistic();
    QCOMPARE(report.Entries.size(), 2);
    const TChangeEntities &c = report.Entries[0].second;
    QCOMPARE(c.Groups[sgTotal].Impact, 0.5);
    QCOMPARE(c.Groups[sgTotal].Total, 6);
    // Shares divide by the system's impact: 0.25 / 0.5 and 0.125 / 0.5.
    QCOMPARE(c.Groups[sgDevl].Share, 0.5);
    QCOMPARE(c.Groups[sgUser].Share, 0.25);
    QCOMPARE(report.Entries[1].second.System, QStringLiteral("Product total"));
    QCOMPARE(report.Entries[1].second.Groups[sgTotal].Impact, 0.5);

    const TChangeReport ranking = statistics.ChangeRanking();
    QCOMPARE(ranking.Title, QStringLiteral("Change_Ranking_Report_Prod_V1_2"));
    // High at 0.3, Low at 0.1, then the product total at 0.4.
    QCOMPARE(ranking.Entries.size(), 3);
    QCOMPARE(ranking.Entries[0].second.Component, QStringLiteral("High"));
    // This key starts with 1 minus the impact, 0.700 for 0.3, followed by High_SysC right-aligned
    // in 35 characters after 26 blanks.
    QCOMPARE(ranking.Entries[0].first, QStringLiteral("0.700=") + QString(26, u' ') + QStringLiteral("High_SysC"));
    QCOMPARE(ranking.Entries[0].second.Groups[sgDevl].Share, 0.3 / 0.4);
    QCOMPARE(ranking.Entries[2].second.Component, QStringLiteral("Product Total"));
    QCOMPARE(ranking.Entries[2].second.Groups[sgDevl].Impact, 0.4);
}

void TestStatistics::projectStatistic()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    QVERIFY(fileRun(TStatisticMode::TimeSheets, dir.path(), QStringLiteral("Org"),
                    projectResult(QStringLiteral("Prod"), QStringLiteral("Org"), QStringLiteral("1.2"),
                                  {{QStringLiteral("Alpha"), QStringLiteral("Dev"), QStringLiteral("01/02/2010"),
                                    QStringLiteral("30/06/2010"), 3, 12, 5, 9000, true},
                                   {QStringLiteral("Be"), QStringLiteral("Test"), QStringLiteral("15/01/2010"),
                                    QStringLiteral("31/03/2010"), 2, 4, 3, 1000, false}}),
                    &reporter));
    // Be adds 2 persons, effort 4, elapsed time 3 and costs 1000, from 15/01 to 31/03/2010.
    const TProjectReport report = TStatistics(names(dir.path()), &reporter).ProjectStatistic();
    QCOMPARE(report.Title, QStringLiteral("Projects_Statistic_Report_Prod_V1_2"));
    QCOMPARE(report.Entries.size(), 3);
    // Right-aligned names: the shorter sorts first.
    QCOMPARE(report.Entries[0].second.EName, QStringLiteral("Be"));
    QCOMPARE(report.Entries[1].second.EName, QStringLiteral("Alpha"));
    const TProjectEntities &total = report.Entries[2].second;
    QCOMPARE(total.EName, QStringLiteral("Product Total"));
    QVERIFY(total.EType.isEmpty());
    // The total runs from the earliest start, Be's, to the latest end, Alpha's; the counts are
    // sums: 3 + 2, 12 + 4, 5 + 3 and 9000 + 1000.
    QCOMPARE(DaysToDate(total.StartDate), QDate(2010, 1, 15));
    QCOMPARE(DaysToDate(total.EndDate), QDate(2010, 6, 30));
    QCOMPARE(total.HeadCount, 5);
    QCOMPARE(total.Effort, 16);
    QCOMPARE(total.ElapsedTime, 8);
    QCOMPARE(total.AccumulatedCosts, 10000);
    QCOMPARE(total.CostsUnit, QStringLiteral("EUR"));
    // The total's key is only the right-aligned name Prod_Prod after 26 blanks.
    QCOMPARE(report.Entries[2].first, QString(26, u' ') + QStringLiteral("Prod_Prod"));
}

void TestStatistics::statisticFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("error");     // on the status bar, empty for none
    QTest::addColumn<QString>("dialog");
    const int stat = int(TStatisticKind::DefectStatistic), rank = int(TStatisticKind::DefectRanking);
    // The first three rows expect a status-bar error because they read an empty archive; the other
    // rows each plant one bad value for the statistic to meet.
    QTest::newRow("empty archive") << stat << "" << "" << "No error report files found in output directory"
                                   << "Operation aborted";
    QTest::newRow("empty change archive") << int(TStatisticKind::ChangeRanking) << "" << ""
                                          << "No change request files found in output directory" << "Operation aborted";
    QTest::newRow("empty project archive") << int(TStatisticKind::ProjectStatistic) << "" << ""
                                           << "No project report files found in output directory" << "Operation aborted";
    // The blanks around 1.5 do not appear in the message.
    QTest::newRow("counter not an integer") << stat << "<Minor_User_Defects>1</Minor_User_Defects>"
                                            << "<Minor_User_Defects> 1.5 </Minor_User_Defects>" << ""
                                            << "\"1.5\" is not a valid integer value,tag:<Minor_User_Defects>";
    QTest::newRow("missing element") << stat << "<Media_Mngr_Defects>2</Media_Mngr_Defects>" << "" << ""
                                     << "Tag \"Media_Mngr_Defects\" doesn't exist";
    // The only ranked component, Quiet, has its weight of 4 set to 0 in its component file, so the
    // shares divide by a total weight of zero.
    QTest::newRow("no weighted defects") << rank << "<Weighted_Self_Defects>4</Weighted_Self_Defects>"
                                         << "<Weighted_Self_Defects>0</Weighted_Self_Defects>" << ""
                                         << "Floating point division by zero";
}

void TestStatistics::statisticFailures()
{
    QFETCH(int, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, error);
    QFETCH(QString, dialog);
    QTemporaryDir dir;
    TTestReporter reporter;
    const std::array<TCounts, 4> allZero = {counts(0, 0, 0, 0, 0), counts(0, 0, 0, 0, 0), counts(0, 0, 2, 0, 0),
                                            counts(0, 0, 0, 1, 0)};
    // An Original folder with no results makes the archive exist but hold nothing.
    if (!error.isEmpty()) {
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/ErrorReports/Prod/V1.2/Original")));
    } else if (kind == int(TStatisticKind::DefectRanking)) {
        QVERIFY(fileRun(TStatisticMode::Defects, dir.path(), QStringLiteral("SysA"),
                        defectResult(QStringLiteral("Prod"), QStringLiteral("SysA"), QStringLiteral("1.2"), allZero,
                                     {{QStringLiteral("Quiet"), counts(0, 1, 0, 0, 0)}}),
                        &reporter));
        // The edit goes into the component file the import filed, not into the result.
        const QString file = dir.path() + QStringLiteral("/ErrorReports/Prod/V1.2/Components/SysA_Quiet.xml");
        const QString text = TextFile::readText(file);
        QVERIFY(text.contains(from));
        TextFile::writeText(file, QString(text).replace(from, to));
    } else {
        QString result = defectResult(QStringLiteral("Prod"), QStringLiteral("SysA"), QStringLiteral("1.2"), kSysA);
        QVERIFY(result.contains(from));
        // The bad result is written straight into the Original folder, without Import, so the
        // statistic meets the bad value itself.
        const QString archive = dir.path() + QStringLiteral("/ErrorReports/Prod/V1.2/Original");
        QVERIFY(QDir().mkpath(archive));
        TextFile::writeText(archive + QStringLiteral("/SysA.xml"), result.replace(from, to));
    }
    const TStatistics statistics(names(dir.path()), &reporter);
    // Builds the statistic the row names and returns its entry count; RunStatistic reports a
    // failure and returns an empty result.
    const auto build = [&]() -> int {
        switch (TStatisticKind(kind)) {
        case TStatisticKind::DefectStatistic:
            return int(statistics.DefectStatistic().Entries.size());
        case TStatisticKind::DefectRanking:
            return int(statistics.DefectRanking().Entries.size());
        case TStatisticKind::ChangeStatistic:
            return int(statistics.ChangeStatistic().Entries.size());
        case TStatisticKind::ChangeRanking:
            return int(statistics.ChangeRanking().Entries.size());
        case TStatisticKind::ProjectStatistic:
            return int(statistics.ProjectStatistic().Entries.size());
        }
        // Reached only for a kind outside the five cases.
        return 0;
    };
    // Messages from filing are cleared so that only the statistic's own are counted.
    reporter.clearRecords();
    QVERIFY(!RunStatistic(&reporter, build).has_value());
    // Rows with no expected status-bar error must leave none, and every row ends with exactly one
    // dialog.
    QCOMPARE(reporter.errors(), error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(reporter.messageCount(), 1);
    QCOMPARE(reporter.lastQuestion().text, QStringLiteral("XML processing error:\r\n") + dialog);
}

void TestStatistics::json()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    QVERIFY(fileRun(TStatisticMode::Defects, dir.path(), QStringLiteral("SysA"),
                    defectResult(QStringLiteral("Prod"), QStringLiteral("SysA"), QStringLiteral("1.2"), kSysA), &reporter));
    // SysA and the product total become an entries array, and SysA's Total group weighs 8 + 20 +
    // 28 + 1 = 57.
    const QJsonObject json = StatisticToJson(TStatistics(names(dir.path()), &reporter).DefectStatistic(), false);
    const QJsonArray entries = json.value(QStringLiteral("entries")).toArray();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.last().toObject().value(QStringLiteral("System")).toString(), QStringLiteral("Product total"));
    QCOMPARE(entries.first().toObject().value(QStringLiteral("Total")).toObject().value(QStringLiteral("Weighted")).toInt(), 57);
}

void TestStatistics::signalsAndFormats_data()
{
    QTest::addColumn<int>("weighted");
    QTest::addColumn<uint>("weightSignal");
    QTest::addColumn<double>("impact");
    QTest::addColumn<uint>("impactSignal");
    QTest::addColumn<QString>("portion");
    QTest::addColumn<QString>("impactText");
    // Weights up to 5 are green, 6 to 9 yellow and 10 or more red; impacts of 0.05 are green, 0.06
    // to 0.1 yellow, and 0.11 and 0.1234 red.
    QTest::newRow("low") << 5 << uint(kSignalGreen) << 0.05 << uint(kSignalGreen) << "0.33" << "0.050";
    QTest::newRow("middle low") << 6 << uint(kSignalYellow) << 0.06 << uint(kSignalYellow) << "1.00" << "0.060";
    QTest::newRow("middle high") << 9 << uint(kSignalYellow) << 0.1 << uint(kSignalYellow) << "0.25" << "0.100";
    QTest::newRow("high") << 10 << uint(kSignalRed) << 0.11 << uint(kSignalRed) << "0.67" << "0.110";
    // Impact texts have three digits and portion texts two.
    QTest::newRow("rounded") << 0 << uint(kSignalGreen) << 0.1234 << uint(kSignalRed) << "0.00" << "0.123";
    // 4/17 is 0.235 after three digits, 0.23499... in binary: still 0.24.
    QTest::newRow("half up") << 0 << uint(kSignalGreen) << 0.12345 << uint(kSignalRed) << "0.24" << "0.124";
}

void TestStatistics::signalsAndFormats()
{
    QFETCH(int, weighted);
    QFETCH(uint, weightSignal);
    QFETCH(double, impact);
    QFETCH(uint, impactSignal);
    QFETCH(QString, portion);
    QFETCH(QString, impactText);
    QCOMPARE(uint(DefectWeightSignal(weighted)), weightSignal);
    QCOMPARE(uint(ChangeImpactSignal(impact)), impactSignal);
    // The expected portion text selects the share to format, so 0.333 must give 0.33 and 2/3 must
    // give 0.67.
    static const QHash<QString, double> shares = {{QStringLiteral("0.33"), 0.333}, {QStringLiteral("1.00"), 1.0},
                                                  {QStringLiteral("0.25"), 0.25}, {QStringLiteral("0.67"), 2.0 / 3.0},
                                                  {QStringLiteral("0.00"), 0.0}, {QStringLiteral("0.24"), 4.0 / 17.0}};
    QCOMPARE(PortionText(shares.value(portion)), portion);
    QCOMPARE(ImpactText(impact), impactText);
}

// QTEST_GUILESS_MAIN runs these tests under a QCoreApplication, without widgets.
QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
