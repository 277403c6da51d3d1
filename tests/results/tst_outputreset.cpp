// The output reset's plan and its execution, without a window: what goes,
// what stays, and the output directories that are refused.
#include "TestFiles.h"

#include "Errors.h"
#include "FolderGuard.h"
#include "OutputReset.h"

#include <QTemporaryDir>
#include <QtTest>

// The private slots run as tests in declaration order, and each slot ending in "_data" supplies
// the rows for the slot of the same name without that suffix.
class TestOutputReset : public QObject
{
    Q_OBJECT
private slots:
    void refusal_data();
    void refusal();
    void planAndExecute();
    void depth_data();
    void depth();
    void linksNeverLeadOut();
    void archiveOfTheProductVersion();
};

namespace {

// Each call writes one byte. Several tests touch paths whose folders do not exist yet and still
// expect true, so they depend on writeBytes creating the missing folders.
bool touch(const QString &path) { return writeBytes(path, "x"); }

// Turns absolute plan paths into paths relative to root, keeping their order, so they can be
// compared with the literal lists no matter where the temporary folder lies.
QStringList relative(const QString &root, const QStringList &files)
{
    QStringList out;
    for (const QString &f : files)
        out << QDir(root).relativeFilePath(f);
    return out;
}

} // namespace

// The "trailing delimiter" row shows that "@/out/" is accepted like "@/out". The "dot dot inside"
// row is refused even though "@/out/.." names a real folder.
void TestOutputReset::refusal_data()
{
    QTest::addColumn<QString>("outputDir");   // "@" stands for the temporary folder
    QTest::addColumn<QString>("refusal");     // a part of the message; empty: accepted
    QTest::newRow("accepted") << "@/out" << "";
    QTest::newRow("trailing delimiter") << "@/out/" << "";
    QTest::newRow("empty") << "" << "This field must not be empty";
    QTest::newRow("relative parent") << ".." << "No relative";
    QTest::newRow("root") << "/" << "the root folder";
    QTest::newRow("dot dot inside") << "@/out/.." << "holds \".\" or \"..\"";
    QTest::newRow("link") << "@/link" << "is a link to";
}

void TestOutputReset::refusal()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    // "elsewhere" is never created, so the link dangles, and the "link" row is still refused for
    // being a link. Every row builds "out" and "link" first, whether or not it uses them.
    QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath("link")));
    QFETCH(QString, outputDir);
    outputDir.replace("@", dir.path());
    QFETCH(QString, refusal);
    // An empty message means accepted. Any refusal starts with the prefix checked below and
    // contains the row's fragment.
    const QString message = OutputReset::Refusal(outputDir);
    if (refusal.isEmpty()) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        return;
    }
    QVERIFY2(message.startsWith("Reset output refused: ") && message.contains(refusal), qPrintable(message));
    // A refused plan lists nothing and its execution removes nothing.
    TResetRequest request;
    request.outputDir = outputDir;
    // Only outputDir is set, so the plan sees the request's defaults for everything else. Its
    // refusal must be exactly the text Refusal gave.
    const TResetPlan plan = OutputReset::Plan(request);
    QCOMPARE(plan.refusal, message);
    QVERIFY(plan.files.isEmpty());
    // Executing a refused plan throws instead of removing anything.
    QVERIFY_THROWS_EXCEPTION(EQuenbarError, OutputReset::Execute(plan));
}

// The reports, "last" files, result folders, masks and staged inputs go;
// job files, the run lock and files beside the output directory stay.
void TestOutputReset::planAndExecute()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    // These twelve paths are expected in the plan. "ACME" and "ORDERS" match the request's product
    // and system strings; "ACME_ORDERS_COB85_x.txt" goes while "ACME_ORDERS_COB85.jtvl" stays,
    // although both begin with the request's fifth field.
    const QStringList goes{"Module Ranking.txt", "Rule Violations.txt", "last.xml", "lastbatch.cmd", "ACME",
                           "ORDERS", "Metrics/BATCH/ORDBATCH.met", "Defis/BATCH/ORDBATCH/ORDBATCH.def",
                           "Exports/ORDERS.log", "ACME_ORDERS_COB85_x.txt", "Console.log", "workinp/COMP0001/SRC0001"};
    for (const QString &f : goes)
        QVERIFY(touch(out + "/" + f));
    const QStringList stays{"ACME_ORDERS_COB85.jtvl", "Orders.jQuenbar", "Metrics/kept.JTVL"};
    for (const QString &f : stays)
        QVERIFY(touch(out + "/" + f));
    QVERIFY(touch(dir.filePath("beside.txt")));
    // The request's depth is 2, and this file sits four folders below Metrics, so the plan must
    // not list it.
    QVERIFY(touch(out + "/Metrics/A/B/C/D/deep.met"));   // deeper than the clean-up reaches

    // Fields in order: output directory, product, system, "1", "ACME_ORDERS_COB85", depth 2 and an
    // empty string. archiveOfTheProductVersion sets a folder name in that last field.
    TResetRequest request{out, "ACME", "ORDERS", "1", "ACME_ORDERS_COB85", 2, QString()};
    const TResetPlan plan = OutputReset::Plan(request);
    QVERIFY2(plan.refusal.isEmpty(), qPrintable(plan.refusal));
    QStringList listed = relative(out, plan.files);
    // The question's order: the masks in the output directory, then the result folders, then the rest.
    QCOMPARE(listed.mid(0, 2), QStringList({"Module Ranking.txt", "Rule Violations.txt"}));
    // Result-folder files come before the rest, shown by the Metrics report preceding Console.log.
    QVERIFY(listed.indexOf("Metrics/BATCH/ORDBATCH.met") < listed.indexOf("Console.log"));
    listed.sort();
    QStringList expected = goes;
    expected.sort();
    QCOMPARE(listed, expected);
    // The count is goes.size(), 12, so the text must start "...You have  12 files", with the two
    // spaces kept as written.
    QVERIFY(plan.Question().startsWith(QString("You are going to reset your job to it's initial state.\r\nYou have  %1 files")
                                           .arg(goes.size())));

    const QStringList removed = OutputReset::Execute(plan);
    // Execute returns exactly the plan's file list, in the same order.
    QCOMPARE(removed, plan.files);
    for (const QString &f : goes)
        QVERIFY2(!QFileInfo::exists(out + "/" + f), qPrintable(f));
    for (const QString &f : stays)
        QVERIFY2(QFileInfo::exists(out + "/" + f), qPrintable(f));
    QVERIFY(QFileInfo::exists(dir.filePath("beside.txt")));
    QVERIFY(QFileInfo::exists(out + "/Metrics/A/B/C/D/deep.met"));
    // Only files are listed, yet the folders left empty (workinp, Defis) are gone too.
    QVERIFY(!QFileInfo::exists(out + "/workinp"));
    QVERIFY(!QFileInfo::exists(out + "/Defis"));
    QVERIFY(!QFileInfo::exists(out + "/" + TOutputDirectoryLock::LockFileName()));
    // Nothing left to list: no question next time.
    QVERIFY(OutputReset::Plan(request).files.isEmpty());
}

void TestOutputReset::depth_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("listed");
    // A depth of 99 yields the same list a depth of 1 would. Under Metrics it reaches one folder
    // down (Metrics/A/a.met); elsewhere it reaches two (A/B/a.txt).
    QTest::newRow("99 as 1") << 99 << QStringList{"Metrics/A/a.met", "Metrics/a.met", "a.txt", "A/a.txt", "A/B/a.txt"};
    // Depth 2 reaches one level further in both places: Metrics/A/B/a.met and A/B/C/a.txt.
    // Metrics/A/B/C/a.met and A/B/C/D/a.txt stay out.
    QTest::newRow("2") << 2 << QStringList{"Metrics/A/B/a.met", "Metrics/A/a.met", "Metrics/a.met", "a.txt", "A/a.txt",
                                           "A/B/a.txt", "A/B/C/a.txt"};
}

void TestOutputReset::depth()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    // Nine files, each one level deeper than the last, under Metrics and directly under the output
    // directory, so the cut-off for each depth can be read off the lists above.
    for (const char *f : {"Metrics/a.met", "Metrics/A/a.met", "Metrics/A/B/a.met", "Metrics/A/B/C/a.met", "a.txt",
                          "A/a.txt", "A/B/a.txt", "A/B/C/a.txt", "A/B/C/D/a.txt"})
        QVERIFY(touch(out + "/" + f));
    QFETCH(int, depth);
    TResetRequest request;
    request.outputDir = out;
    request.depth = depth;
    QStringList got = relative(out, OutputReset::Plan(request).files);
    got.sort();
    QFETCH(QStringList, listed);
    listed.sort();
    QCOMPARE(got, listed);
}

// A link inside the output directory goes as a link; its target stays. A
// result folder linked out of the output directory refuses the reset.
void TestOutputReset::linksNeverLeadOut()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    QVERIFY(touch(dir.filePath("outside/keep.met")));
    QVERIFY(touch(out + "/Metrics/C1/A.met"));
    QVERIFY(QFile::link(dir.filePath("outside/keep.met"), out + "/Metrics/C1/link.met"));
    TResetRequest request;
    request.outputDir = out;
    TResetPlan plan = OutputReset::Plan(request);
    QVERIFY2(plan.refusal.isEmpty(), qPrintable(plan.refusal));
    // The two files are A.met and the link itself; the link's target outside is not counted.
    QCOMPARE(plan.files.size(), 2);
    OutputReset::Execute(plan);
    QVERIFY(QFileInfo::exists(dir.filePath("outside/keep.met")));
    // The link is removed as a link, not followed, which is why keep.met still exists above.
    QVERIFY(!QFileInfo(out + "/Metrics/C1/link.met").isSymLink());

    // Replacing Defis with a link to a folder outside the output directory makes the next plan
    // refuse the reset and list nothing.
    QVERIFY(QFile::link(dir.filePath("outside"), out + "/Defis"));
    plan = OutputReset::Plan(request);
    QVERIFY2(plan.refusal.contains("is a link to"), qPrintable(plan.refusal));
    QVERIFY(plan.files.isEmpty());
    QVERIFY(QFileInfo::exists(dir.filePath("outside/keep.met")));
}

// The statistics kind's archive: only the current product version's tree
// is listed first; an archive path leading out is refused.
void TestOutputReset::archiveOfTheProductVersion()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    QVERIFY(touch(out + "/ErrorReports/ACME/V1/2026/a.met"));
    QVERIFY(touch(out + "/ErrorReports/OTHER/V1/2026/deeper/b.met"));
    // Depth 1 and "ErrorReports" as the last field. Only the tree under the product's name, ACME,
    // may be listed; the OTHER tree beside it must stay.
    TResetRequest request{out, "ACME", "ORDERS", "1", QString(), 1, "ErrorReports"};
    const TResetPlan plan = OutputReset::Plan(request);
    QVERIFY2(plan.refusal.isEmpty(), qPrintable(plan.refusal));
    QCOMPARE(relative(out, plan.files), QStringList{"ErrorReports/ACME/V1/2026/a.met"});
    OutputReset::Execute(plan);
    QVERIFY(QFileInfo::exists(out + "/ErrorReports/OTHER/V1/2026/deeper/b.met"));
    // The emptied ACME folder is removed along with its file.
    QVERIFY(!QFileInfo::exists(out + "/ErrorReports/ACME"));

    // A product of "../../.." would point the archive path above the output directory, so the plan
    // is refused.
    request.product = "../../..";
    QVERIFY(OutputReset::Plan(request).refusal.contains("lies outside the output directory"));
}

// Runs the tests with a core application only, so no widgets or display are needed.
QTEST_GUILESS_MAIN(TestOutputReset)
#include "tst_outputreset.moc"
