// quenbar-shell compound as built: the summaries filed under Dravik summed
// into the product's compound summary, as lines, as JSON and as the table
// report's PDF; bad summaries end the run with nothing written.

#include "CompoundFixture.h"
#include "TestProcess.h"
#include "TextFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace CompoundFixture;

namespace {

using TOutcome = TProgramOutcome;

// Runs the shell binary whose path the build defines, with the given arguments. The outcome
// carries the exit status, standard output, error text and a JSON view of the output.
TOutcome shell(const QStringList &arguments)
{
    return runProgram(QStringLiteral(QUENBAR_SHELL_BINARY), arguments);
}

// Batch: 1000 statements at 0.2; Online: 3000 at 0.6 -> 0.50.
void twoSystems(const QString &out, const QString &onlineComplexity = QStringLiteral("0.6"))
{
    // Both summaries go into the results subfolder under out, which the compound command reads
    // when no files are named. A non-numeric onlineComplexity leaves the online summary unreadable
    // as a number.
    TFigures batch, online;
    online.system = QStringLiteral("Online");
    online.stmts = 3000;
    online.complexity = onlineComplexity;
    write(out + QStringLiteral("/Dravik/Batch.xml"), summary(batch));
    write(out + QStringLiteral("/Dravik/Online.xml"), summary(online));
}

} // namespace

class TestCompoundCommand : public QObject
{
    Q_OBJECT

private slots:
    void sumsTheFiledSummaries();
    void namedFilesAndPdf();
    void failures_data();
    void failures();
};

void TestCompoundCommand::sumsTheFiledSummaries()
{
    // With only the output folder given, both filed summaries are summed: 1000 + 3000 = 4000
    // statements, and complexity (1000·0.2 + 3000·0.6) / 4000 = 0.50.
    QTemporaryDir dir;
    twoSystems(dir.path());
    const TOutcome o = shell({"compound", dir.path(), "--json"});
    QVERIFY2(o.status == 0, o.err.constData());
    const QJsonObject j = o.json();
    QCOMPARE(j["product"].toString(), QStringLiteral("Prod"));
    // The compound summary is written into the given folder under the name
    // <product>_Compound_Metrics.xml.
    const QString file = dir.path() + QStringLiteral("/Prod_Compound_Metrics.xml");
    QCOMPARE(j["file"].toString(), file);
    const QJsonObject compound = j["compound"].toObject();
    QCOMPARE(compound["statements"].toInt(), 4000);
    QCOMPARE(compound["complexity"].toString(), QStringLiteral("0.50"));
    QCOMPARE(compound["files"].toInt(), 2);
    const QJsonArray summed = j["summed"].toArray();
    QCOMPARE(summed.size(), 2);
    QCOMPARE(summed[1].toObject()["system"].toString(), QStringLiteral("Online"));
    // Per-system complexity is reported with two decimals, so the filed 0.6 reads 0.60.
    QCOMPARE(summed[1].toObject()["complexity"].toString(), QStringLiteral("0.60"));
    QVERIFY(TextFile::readText(file).contains(QLatin1String(
        "<Program_Complexity Caption=\"Weighted Average Product Complexity\">0.50</Program_Complexity>")));

    // Without --json the same run prints a line. Sources and modules are twice one system's 10 and
    // 4, lines are 1000 + 1000, and for procedural code the weight equals the statements.
    const TOutcome lines = shell({"compound", dir.path()});
    QCOMPARE(lines.status, 0);
    QVERIFY2(lines.out.contains("Compound summary: Sources 20, Lines 2000, Modules 8, Statements 4000, Weight 4000, "
                                "Complexity 0.50"),
             lines.out.constData());
}

void TestCompoundCommand::namedFilesAndPdf()
{
    QTemporaryDir dir;
    twoSystems(dir.path());
    // A summary of another product is placed outside the results subfolder, so only named paths
    // can reach it.
    TFigures other;
    other.product = QStringLiteral("Other");
    write(dir.filePath("elsewhere/o.xml"), summary(other));
    const QString pdf = dir.filePath("c.pdf");
    // Named: one file and a folder; the product named picks its files.
    const TOutcome o = shell({"compound", dir.path(), dir.filePath("Dravik/Batch.xml"), dir.filePath("elsewhere"),
                              "--product", "Other", "--system", "Sys", "--pdf", pdf, "--json"});
    QVERIFY2(o.status == 0, o.err.constData());
    // Of the named file and folder, only the summary of the product Other is summed, so the count
    // is 1.
    QCOMPARE(o.json()["compound"].toObject()["files"].toInt(), 1);
    // The output file name follows the --product value, not the product of the filed summaries.
    QVERIFY(QFile::exists(dir.filePath("Other_Compound_Metrics.xml")));
    QProcess p;
    // The PDF is turned back into text with its layout kept. The check then looks for the
    // statements row, its value and the systems line.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QLatin1String("Number of Statements")) && text.contains(QLatin1String("1000"))
                 && text.contains(QLatin1String("Systems: Batch")),
             qPrintable(text));

    // Without --product two products are one too many.
    const TOutcome two = shell({"compound", dir.path(), dir.filePath("Dravik"), dir.filePath("elsewhere")});
    // Without --product, summaries of two products make the run fail with status 1.
    QCOMPARE(two.status, 1);
    QVERIFY2(two.err.contains("2 products among the summaries"), two.err.constData());
}

void TestCompoundCommand::failures_data()
{
    QTest::addColumn<QString>("online");  // the online system's complexity
    QTest::addColumn<QString>("extra");   // a further summary's text, empty for none
    QTest::addColumn<QByteArray>("message");
    // Each row keeps both summaries and spoils the run in one of two ways: a bad online
    // complexity, or an extra file named junk.xml in the results subfolder.
    QTest::newRow("text for a number") << "high" << "" << QByteArray("\"high\" is not a valid floating point value");
    QTest::newRow("not a summary") << "0.6" << "plain words" << QByteArray("not valid for processing - junk.xml - ?");
    // A summary of the defect kind is refused, and its message shows the code with its kind label.
    QTest::newRow("defect summary")
        << "0.6" << "<!--DOCTYPE QMETRICS SYSTEM \"q.xsd\"-->\r\n<QMETRICS>\r\n"
        << QByteArray("junk.xml - QMETRICS(Defect)");
}

void TestCompoundCommand::failures()
{
    QFETCH(QString, online);
    QFETCH(QString, extra);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    twoSystems(dir.path(), online);
    // An empty extra means that only the two systems' summaries are present.
    if (!extra.isEmpty())
        write(dir.filePath("Dravik/junk.xml"), extra);
    const TOutcome o = shell({"compound", dir.path()});
    QCOMPARE(o.status, 1);
    QVERIFY2(o.err.contains(message), o.err.constData());
    // A failed run leaves no compound summary behind.
    QVERIFY(!QFile::exists(dir.filePath("Prod_Compound_Metrics.xml")));
}

QTEST_GUILESS_MAIN(TestCompoundCommand)
#include "tst_compoundcommand.moc"
