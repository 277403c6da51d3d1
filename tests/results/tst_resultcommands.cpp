// quenbar-shell rank-modules, rank-deficiencies and reset, run as built,
// over what our analyser writes for the examples' COBOL system.
#include "TestFiles.h"
#include "TestProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// initTestCase runs once before the other slots and fills m_analysed. Tests that change the output
// work on a copy of it, so each test sees the same analysed results.
class TestResultCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void rankingsAsTheWindowWritesThem();
    void resetRemovesAndPrints();

private:
    // Holds the analysed output, the copies and the empty folder; it is removed when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_analysed;   // an output directory the analyser filled
};

namespace {

using TOutcome = TProgramOutcome;

TOutcome shell(const QStringList &arguments)
{
    // Runs the built quenbar-shell binary, whose path is set at build time, with a 120000 ms
    // limit.
    return runProgram(QStringLiteral(QUENBAR_SHELL_BINARY), arguments, 120000);
}

// A copy of the analysed output, for commands that change it.
QString copyOf(const QString &from, const QString &to)
{
    // cp -a copies the tree recursively and keeps links and attributes. The exit status is not
    // checked: the path is returned either way.
    QProcess cp;
    cp.start("cp", {"-a", from, to});
    cp.waitForFinished();
    return to;
}

} // namespace

void TestResultCommands::initTestCase()
{
    m_analysed = m_dir.filePath("analysed");
    // The examples folder and "/cobol/ORDERS" are adjacent literals, so they join into a single
    // argument.
    const TOutcome run = shell({"run", QUENBAR_EXAMPLES_DIR "/cobol/ORDERS", m_analysed, QUENBAR_COBREDOC});
    QVERIFY2(run.status == 0, run.err.constData());
    // This report is the one the later tests look for, so a missing file here stops everything
    // that follows.
    QVERIFY(QFileInfo::exists(m_analysed + "/Metrics/BATCH/ORDBATCH/ORDBATCH.met"));
}

void TestResultCommands::commands_data()
{
    // "@" and "#" are substituted in every argument before the shell runs, so a row such as "@/.."
    // becomes the analysed folder followed by "/..".
    QTest::addColumn<QStringList>("arguments");   // "@" the analysed output, "#" an empty folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");           // in the JSON document's errors, or on stderr for bad usage
    QTest::newRow("rank-modules") << QStringList{"rank-modules", "@", "--json"} << 0 << "";
    QTest::newRow("rank-modules limits") << QStringList{"rank-modules", "@", "--limits", "20,0.3,0.6", "--json"} << 0 << "";
    QTest::newRow("rank-deficiencies") << QStringList{"rank-deficiencies", "@", "--json"} << 0 << "";
    QTest::newRow("no metrics") << QStringList{"rank-modules", "#", "--json"} << 1
                                << "No metrics file found in output directory";
    QTest::newRow("no reports") << QStringList{"rank-deficiencies", "#", "--json"} << 1
                                << "No deficiency files found in output directory";
    QTest::newRow("reset of the root") << QStringList{"reset", "/", "--json"} << 1
                                       << "Reset output refused: the output directory is the root folder \"/\"";
    QTest::newRow("reset through ..") << QStringList{"reset", "@/..", "--json"} << 1 << "holds \".\" or \"..\"";
    QTest::newRow("bad limits") << QStringList{"rank-modules", "@", "--limits", "1,2"} << 2 << "--limits: ";
    QTest::newRow("no output directory") << QStringList{"rank-deficiencies"} << 2 << "expected: rank-deficiencies OUTPUT_DIR";
    QTest::newRow("unknown option") << QStringList{"reset", "@", "--force"} << 2 << "unknown option --force";
    QTest::newRow("unknown command") << QStringList{"rank"} << 2 << "expected a command";
}

void TestResultCommands::commands()
{
    QFETCH(QStringList, arguments);
    // The empty folder is created for every row, and the final check requires that no row wrote
    // into it.
    const QString empty = m_dir.filePath("empty");
    QDir().mkpath(empty);
    for (QString &a : arguments)
        a.replace("@", m_analysed).replace("#", empty);
    const TOutcome o = shell(arguments);
    QFETCH(int, status);
    QVERIFY2(o.status == status, o.err.constData());
    QFETCH(QString, error);
    // Status 2 is a usage error: no JSON is expected, only the message and the usage text on
    // stderr.
    if (status == 2) {
        QVERIFY2(o.err.contains(error.toUtf8()) && o.err.contains("Usage: quenbar-shell"), o.err.constData());
        return;
    }
    const QJsonObject json = o.json();
    QCOMPARE(json["ok"].toBool(), status == 0);
    QCOMPARE(json["command"].toString(), arguments.first());
    const QJsonArray errors = json["errors"].toArray();
    // Errors are present exactly when the row names one. A successful row must report an existing
    // report file instead.
    QCOMPARE(errors.isEmpty(), error.isEmpty());
    if (!error.isEmpty())
        QVERIFY2(errors.first().toString().contains(error), qPrintable(errors.first().toString()));
    else
        QVERIFY(QFileInfo::exists(json["report"].toString()));
    QVERIFY(QDir(empty).isEmpty());   // a failed ranking writes nothing
}

// The reports name what the analyser measured and found.
void TestResultCommands::rankingsAsTheWindowWritesThem()
{
    // Limits of 20 statements, 0.3 complexity and 0.6 quality, the same values the window test
    // types into the dialog.
    TOutcome o = shell({"rank-modules", m_analysed, "--limits", "20,0.3,0.6", "--json"});
    QJsonObject json = o.json();
    QCOMPARE(json["report"].toString(), m_analysed + "/Module Ranking.txt");
    QCOMPARE(json["sizeMetric"].toString(), QString("number of statements"));
    // 12 files read from the component folders of the analysed example.
    QCOMPARE(json["filesRead"].toInt(), 12);   // module and source files in component folders
    const QJsonArray sizes = json["sizes"].toArray();
    QVERIFY(!sizes.isEmpty());
    QCOMPARE(sizes.first().toObject()["module"].toString(), QString("BATCH/ORDBATCH/ORDBATCH.met"));
    const QByteArray report = fileBytes(m_analysed + "/Module Ranking.txt");
    QVERIFY(report.contains("   Modules with number of statements more than 20 \r\n"));

    o = shell({"rank-deficiencies", m_analysed});
    QCOMPARE(o.status, 0);
    // Without --json the plain output starts with the report's path followed by ": ".
    QVERIFY2(o.out.startsWith((m_analysed + "/Rule Violations.txt: ").toUtf8()), o.out.constData());
    QVERIFY(fileBytes(m_analysed + "/Rule Violations.txt").contains("   Medium deficiences sorted by"));
}

// Reset asks nothing, prints what it removed, keeps job files and leaves
// the output directory in place.
void TestResultCommands::resetRemovesAndPrints()
{
    const QString out = copyOf(m_analysed, m_dir.filePath("reset"));
    QVERIFY(writeBytes(out + "/ORDERS.jtvl", "job"));
    QVERIFY(writeBytes(m_dir.filePath("beside.txt"), "x"));
    // Reset runs here without --json and with product and system options, and completes with no
    // prompt.
    const TOutcome o = shell({"reset", out, "--product", "SHELL", "--system", "DEMO"});
    QVERIFY2(o.status == 0, o.err.constData());
    const QStringList lines = QString::fromUtf8(o.out).split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.contains(out + "/Metrics/BATCH/ORDBATCH/ORDBATCH.met"));
    // The last line is the summary; every line before it names a removed file, so the count is
    // lines.size() - 1.
    QVERIFY(lines.last().startsWith(QString("Removed %1 files from %2").arg(lines.size() - 1).arg(out)));
    // Hidden entries are listed too, so the folder must hold the job file and nothing else while
    // still existing itself.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"ORDERS.jtvl"});
    QVERIFY(QFileInfo::exists(m_dir.filePath("beside.txt")));
    // Nothing left: a second reset removes nothing and succeeds.
    const TOutcome again = shell({"reset", out, "--json"});
    QCOMPARE(again.status, 0);
    // With nothing left to remove, the JSON lists zero removed files and the status stays 0.
    QCOMPARE(again.json()["removed"].toArray().size(), 0);
}

QTEST_GUILESS_MAIN(TestResultCommands)
#include "tst_resultcommands.moc"
