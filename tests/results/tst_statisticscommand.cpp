// quenbar-shell statistics and run --kind, run as built: the records of a
// hand-made archive as JSON and as a PDF, the failures with their exit
// statuses, and the examples' problem reports scanned, filed and summed.

#include "StatisticsArchive.h"
#include "StatisticsFixture.h"
#include "TestProcess.h"
#include "TextFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace StatisticsFixture;

namespace {

using TOutcome = TProgramOutcome;

// Each command goes through the binary as built, so the exit status, stdout, stderr and JSON
// parsing all come from a real process run.
TOutcome shell(const QStringList &arguments)
{
    return runProgram(QStringLiteral(QUENBAR_SHELL_BINARY), arguments);
}

QString pdfText(const QString &file)
{
    // pdf reads the table back through this text rather than parsing the PDF itself.
    QProcess p;
    // The -layout option keeps a table row's cells on one line, which is what lets pdf match a
    // ranking row with one regular expression. The trailing "-" sends the text to stdout.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // The wait is at most 30 seconds. If pdftotext cannot start or produces nothing, this returns
    // an empty string, and the checks in pdf then fail rather than crash.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void fileRun(const QString &out, const QString &system, const QString &result)
{
    TextFile::writeText(out + u'/' + system + QStringLiteral(".xml"), result);
    TextFile::writeText(out + u'/' + system + QStringLiteral(".txt"), QStringLiteral("log\r\n"));
    // QVERIFY returns only from this helper, so a failed import marks the test failed while
    // initTestCase goes on to the next system.
    QVERIFY(TStatisticsArchive(TStatisticMode::Defects, {out, QStringLiteral("Prod"), system, QStringLiteral("2.1")}, nullptr)
                .Import());
}

} // namespace

class TestStatisticsCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void records();
    void pdf();
    void failures_data();
    void failures();
    void examplesScannedAndSummed();

private:
    // The archive that initTestCase fills is shared by every later test. records, pdf and failures
    // all read it, so they depend on initTestCase having run first. pdf also writes ranking.pdf
    // into it.
    QTemporaryDir m_dir;
};

// Each call files one system into the shared archive as a result XML plus a one-line CRLF log
// named after the system, then imports it in Defects mode under product Prod, version 2.1. Both
// systems land under that single product and version, which is what lets records and pdf read one
// combined statistic with a product total.
void TestStatisticsCommand::initTestCase()
{
    // SysA weighs 8 + 4 = 12 of the product's 12 + 3 = 15.
    fileRun(m_dir.path(), QStringLiteral("SysA"),
            defectResult(QStringLiteral("Prod"), QStringLiteral("SysA"), QStringLiteral("2.1"),
                         {counts(1, 0, 0, 0, 0), counts(0, 1, 0, 0, 0), counts(0, 0, 0, 0, 0), counts(0, 0, 0, 0, 1)},
                         {{QStringLiteral("Core"), counts(1, 1, 0, 0, 0)}}));
    // SysB adds the product's remaining weight of 3 under component Edge. Together with SysA, that
    // gives the weighted total 15 and the defect count 5 that records checks, and a ranking of
    // Core at 12 ahead of Edge at 3.
    fileRun(m_dir.path(), QStringLiteral("SysB"),
            defectResult(QStringLiteral("Prod"), QStringLiteral("SysB"), QStringLiteral("2.1"),
                         {counts(0, 0, 1, 0, 0), counts(0, 0, 0, 1, 0), counts(0, 0, 0, 0, 0), counts(0, 0, 0, 0, 0)},
                         {{QStringLiteral("Edge"), counts(0, 0, 1, 1, 0)}}));
}

void TestStatisticsCommand::records()
{
    const TOutcome o = shell({QStringLiteral("statistics"), m_dir.path(), QStringLiteral("--mode"), QStringLiteral("defect"),
                              QStringLiteral("--json")});
    QCOMPARE(o.status, 0);
    const QJsonObject statistic = o.json().value(QStringLiteral("statistic")).toObject();
    QCOMPARE(statistic.value(QStringLiteral("title")).toString(), QStringLiteral("Defect_Statistic_Report_Prod_V2_1"));
    const QJsonArray entries = statistic.value(QStringLiteral("entries")).toArray();
    // Three entries means one per system plus the product total, which comes last.
    QCOMPARE(entries.size(), 3);
    const QJsonObject total = entries.last().toObject();
    QCOMPARE(total.value(QStringLiteral("System")).toString(), QStringLiteral("Product total"));
    // The product total's weighted sum is the 15 given in initTestCase.
    QCOMPARE(total.value(QStringLiteral("Total")).toObject().value(QStringLiteral("Weighted")).toInt(), 15);
    QCOMPARE(total.value(QStringLiteral("Total")).toObject().value(QStringLiteral("Total")).toInt(), 5);
    // The share is compared as an exact double, so the program must produce the same value as 10.0
    // / 15.0.
    QCOMPARE(total.value(QStringLiteral("Devl")).toObject().value(QStringLiteral("Share")).toDouble(), 10.0 / 15.0);

    // The ranking as lines: the heavier component first, the product total last.
    const TOutcome ranking = shell({QStringLiteral("statistics"), m_dir.path(), QStringLiteral("--mode"),
                                    QStringLiteral("defect"), QStringLiteral("--ranking")});
    QCOMPARE(ranking.status, 0);
    const QStringList lines = QString::fromUtf8(ranking.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1], QStringLiteral("Core (SysA): Fatal 1, Severe 1, Medium 0, Minor 0, Unknown 0, Total 2, "
                                      "Weighted total 12, Portion 0.80"));
    // The ranking spells "Product Total" with a capital T, while the JSON records use "Product
    // total".
    QVERIFY(lines[3].startsWith(QLatin1String("Product Total: ")));
}

void TestStatisticsCommand::pdf()
{
    const QString file = m_dir.filePath(QStringLiteral("ranking.pdf"));
    const TOutcome o = shell({QStringLiteral("statistics"), m_dir.path(), QStringLiteral("--mode"), QStringLiteral("defect"),
                              QStringLiteral("--ranking"), QStringLiteral("--pdf"), file});
    QVERIFY2(o.status == 0, o.err.constData());
    const QString text = pdfText(file);
    // Whitespace is stripped before the title search because the layout text may space or break
    // the title's words. The full text is printed on failure.
    QVERIFY2(QString(text).remove(QRegularExpression(QStringLiteral("\\s"))).contains(QLatin1String("PelmarDefectRankingReport")),
             qPrintable(text));
    // The \s+ separators match the Core row however wide pdftotext makes the columns.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Core\\s+1\\s+1\\s+0\\s+0\\s+0\\s+2\\s+12\\s+0\\.80"))));
    QVERIFY(text.contains(QLatin1String("Product Total")));
}

// Argument errors are expected to exit with 2, and errors in what the archive holds with 1. Each
// message is matched as a substring of stderr.
void TestStatisticsCommand::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no mode") << QStringList{QStringLiteral("--json")} << 2 << "--mode is defect, change or project";
    QTest::newRow("project ranking") << QStringList{QStringLiteral("--mode"), QStringLiteral("project"), QStringLiteral("--ranking")}
                                     << 2 << "the project mode has no ranking";
    // The archive holds only version 2.1, so version 9 finds no report files.
    QTest::newRow("empty archive") << QStringList{QStringLiteral("--mode"), QStringLiteral("defect"), QStringLiteral("--product"),
                                                  QStringLiteral("Prod"), QStringLiteral("--version"), QStringLiteral("9")}
                                   << 1 << "No error report files found in output directory";
    // initTestCase imported in Defects mode only, so change mode finds no product.
    QTest::newRow("no change archive") << QStringList{QStringLiteral("--mode"), QStringLiteral("change")} << 1
                                       << "no product in";
}

void TestStatisticsCommand::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The archive directory always comes first, so each row supplies only the options.
    const TOutcome o = shell(QStringList{QStringLiteral("statistics"), m_dir.path()} + arguments);
    QCOMPARE(o.status, status);
    QVERIFY2(QString::fromUtf8(o.err).contains(message), o.err.constData());
}

void TestStatisticsCommand::examplesScannedAndSummed()
{
    QTemporaryDir out;
    // The run command files the example defect reports into a fresh archive, and statistics then
    // reads that archive back.
    const TOutcome run = shell({QStringLiteral("run"), QStringLiteral(QUENBAR_EXAMPLES_DIR "/pelmar/defects"), out.path(),
                                QStringLiteral("--kind"), QStringLiteral("Pelmar"), QStringLiteral("--language"),
                                QStringLiteral("DEFI"), QStringLiteral("--product"), QStringLiteral("Shop"),
                                QStringLiteral("--system"), QStringLiteral("Orders"), QStringLiteral("--version"),
                                QStringLiteral("1.0")});
    QVERIFY2(run.status == 0, run.err.constData());
    // The shell runs in the language's folder below the one named.
    const QString output = out.path() + QStringLiteral("/DEFI");
    // The filed path includes the product Shop and the version 1.0 given on the command line.
    QVERIFY(run.out.contains("Filed into " + output.toUtf8() + "/ErrorReports/Shop/V1.0"));
    QVERIFY(QFileInfo::exists(output + QStringLiteral("/ErrorReports/Shop/V1.0/Exports/Orders.xml")));
    // The result sits only in the archive's Exports folder, not at the top of the output folder.
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/Orders.xml")));

    const TOutcome ranking = shell({QStringLiteral("statistics"), output, QStringLiteral("--mode"), QStringLiteral("defect"),
                                    QStringLiteral("--ranking"), QStringLiteral("--json")});
    QCOMPARE(ranking.status, 0);
    const QJsonArray entries =
        ranking.json().value(QStringLiteral("statistic")).toObject().value(QStringLiteral("entries")).toArray();
    // More than one entry means at least one component besides the product total.
    QVERIFY(entries.size() > 1);
    // The components add up to the product total.
    int weighted = 0;
    // The loop stops before the last entry, the product total, so only components are summed.
    for (qsizetype i = 0; i + 1 < entries.size(); ++i)
        weighted += entries[i].toObject().value(QStringLiteral("Counts")).toObject().value(QStringLiteral("Weighted")).toInt();
    const QJsonObject total = entries.last().toObject();
    QCOMPARE(total.value(QStringLiteral("Component")).toString(), QStringLiteral("Product Total"));
    QCOMPARE(total.value(QStringLiteral("Counts")).toObject().value(QStringLiteral("Weighted")).toInt(), weighted);
    // A zero sum would let the comparison above pass trivially, so at least one weighted defect is
    // required.
    QVERIFY(weighted > 0);
}

QTEST_GUILESS_MAIN(TestStatisticsCommand)
#include "tst_statisticscommand.moc"
