// The shell kinds as their users start them: the build's program under a kind's name.
#include "TestProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

// Each slot starts the built shell program as a separate process and judges it only by its exit
// status, exit code and the text on stdout and stderr.
class TestShellPrograms : public QObject
{
    Q_OBJECT
private slots:
    void startsUnderItsName_data();
    void startsUnderItsName();
    void withoutSettingsEndsWithFailure();
    void autoRunNeverWaits_data();
    void autoRunNeverWaits();
};


// Each row holds the name the program is started under and the caption its main window must print
// for that kind; the rows differ only in those two values.
void TestShellPrograms::startsUnderItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Mireth") << "Mireth" << "Mireth main shell - COBOL 85";
    QTest::newRow("Tarvell") << "Tarvell" << "Tarvell main shell - COBOL 85";
    QTest::newRow("Pelmar") << "Pelmar" << "Pelmar main shell - Problem reports";
}

// QUENBAR_SNAPSHOT makes the started window save a picture, name its caption and quit.
void TestShellPrograms::startsUnderItsName()
{
    QFETCH(QString, name);
    // The temporary folder holds both the quiet environment's base and the snapshot picture, and
    // it is removed when dir goes out of scope.
    QTemporaryDir dir;
    QProcessEnvironment env = quietEnvironment(dir.path());
    env.insert("QUENBAR_SNAPSHOT", dir.filePath("shell.png"));
    QProcess p;
    p.setProcessEnvironment(env);
    // The program is started straight from the build's bin directory under the row's name, with no
    // arguments.
    p.start(QStringLiteral(QUENBAR_BIN_DIR) + "/" + name, QStringList());
    QVERIFY(p.waitForStarted(10000));
    // Sixty seconds is the limit: a shell that waits for a user fails here instead of hanging the
    // test run.
    QVERIFY2(p.waitForFinished(60000), "the shell did not end by itself");
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // Stderr becomes the failure message, so a crash or an error exit shows what the shell said.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err));
    QFETCH(QString, caption);
    // For the Pelmar row, stdout must contain "frmOstrinMain: Pelmar main shell - Problem
    // reports".
    QVERIFY2(out.contains("frmOstrinMain: " + caption), qPrintable(out + err));
    // The picture file shows that the window was drawn before it quit.
    QVERIFY(QFile::exists(dir.filePath("shell.png")));
}

void TestShellPrograms::withoutSettingsEndsWithFailure()
{
    QTemporaryDir dir;
    // A shell kind's name for the program in a folder without that kind's settings file.
    QVERIFY(QFile::link(QStringLiteral(QUENBAR_BIN_DIR) + "/Quenbar", dir.filePath("Brisel")));
    QProcess p;
    p.setProcessEnvironment(quietEnvironment(dir.path()));
    p.start(dir.filePath("Brisel"), QStringList());
    QVERIFY(p.waitForStarted(10000));
    QVERIFY2(p.waitForFinished(60000), "the shell did not end by itself");
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // A normal exit with a nonzero code means the program stopped itself with a failure rather
    // than crashing.
    QVERIFY(p.exitCode() != 0);
    QVERIFY2(err.contains("Fatal errors during start, application will be stopped"), qPrintable(err));
}

namespace {

// A COBOL job of the example system, its output below out.
QByteArray cobolJob(const QString &out, bool batchRunning)
{
    // The job's lines in order. The bracketed lines open sections, BatchRunning gets Y or N, and
    // the output directory edit gets out.
    QStringList lines{"StreamToIni.FileFormat=1", "[RadioButtons]", "ActiveRadioButton=RadioButtonCob85", "[Properties]",
                      "ProjectName=Orders", "ProjectProductName=ACME", "ProjectSystemName=ORDERS",
                      "ProjectSystemVersion=1", QString("BatchRunning=") + (batchRunning ? "Y" : "N"),
                      "[Form - frmOstrinMain]", "[TFrames]", "frmOstrinMain.FrameFindDirectoryOutputDir.Edit=" + out,
                      "[CheckListBoxes]", "[TCheckListBox - frmOstrinMain.CheckListBoxSelectedFiles]",
                      "frmOstrinMain.CheckListBoxSelectedFiles=CheckListBoxSelectedFiles"};
    // Two sources of the example system are listed, each as "YY" followed by its absolute path.
    for (const char *source : {"/BATCH/ORDBATCH/ORDBATCH.cbl", "/BATCH/RATECALC/RATECALC.cbl"})
        lines << QString("YY") + QUENBAR_EXAMPLES_DIR "/cobol/ORDERS" + source;
    lines << "[Konyec szkazki]";
    // The lines are joined with CRLF, and one more CRLF ends the last line as well.
    return lines.join("\r\n").toUtf8() + "\r\n";
}

// This gives 4096 pseudo-random bytes. A fixed seed produces the same bytes on every run, so a
// failing row fails the same way again.
QByteArray noise(quint32 seed)
{
    QByteArray bytes(4096, 0);
    QRandomGenerator random(seed);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

} // namespace

void TestShellPrograms::autoRunNeverWaits_data()
{
    QTest::addColumn<QByteArray>("job");          // "@" stands for the output directory
    QTest::addColumn<QString>("jobName");
    // A null QByteArray links the build's own Mireth.INI. QByteArray("") is empty but not null, so
    // the "empty settings" row writes a zero-length file.
    QTest::addColumn<QByteArray>("settings");     // null: the build's own
    // The whole job is built once and reused by the rows that cut it, clear a name or replace the
    // settings.
    const QByteArray job = cobolJob("@", false);
    QTest::newRow("empty job") << QByteArray() << "Orders.jmrt" << QByteArray();
    QTest::newRow("random job") << noise(2) << "Orders.jmrt" << QByteArray();
    // left(size / 2) keeps the first half, so the job ends in the middle of its lines.
    QTest::newRow("job cut in half") << job.left(job.size() / 2) << "Orders.jmrt" << QByteArray();
    // This row differs from the plain job both in BatchRunning=Y and in the job file's name.
    QTest::newRow("batch running, other name") << cobolJob("@", true) << "Other.jmrt" << QByteArray();
    // replace works in place, so it runs on a copy and job stays whole for the rows below.
    QTest::newRow("job without names") << QByteArray(job).replace("ProjectProductName=ACME", "ProjectProductName=")
                                       << "Orders.jmrt" << QByteArray();
    QTest::newRow("empty settings") << job << "Orders.jmrt" << QByteArray("");
    QTest::newRow("binary settings") << job << "Orders.jmrt" << noise(3);
}

// "-AutoRun:Anal" is a run nobody watches: whatever it cannot do, it says on
// stderr and ends with a failure instead of waiting.
void TestShellPrograms::autoRunNeverWaits()
{
    QFETCH(QByteArray, job);
    QFETCH(QString, jobName);
    QFETCH(QByteArray, settings);
    QTemporaryDir dir;
    // The shell under its name in a folder of its own: everything else of the build beside it.
    const QString bin = dir.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    // Every build entry is linked except Mireth. Mireth.INI is left out too when the row brings
    // settings, so those settings are written to a file of their own and not through a link into
    // the build.
    for (const QFileInfo &f : QDir(QUENBAR_BIN_DIR).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (f.fileName() != "Mireth" && (settings.isNull() || f.fileName() != "Mireth.INI"))
            QVERIFY(QFile::link(f.absoluteFilePath(), bin + '/' + f.fileName()));
    // The program itself is linked under the name Mireth, beside the linked build files.
    QVERIFY(QFile::link(QStringLiteral(QUENBAR_BIN_DIR) + "/Quenbar", bin + "/Mireth"));
    if (!settings.isNull()) {
        QFile ini(bin + "/Mireth.INI");
        // All bytes must be written; for the empty settings row, zero written equals size zero.
        QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write(settings) == settings.size());
    }
    const QString out = dir.filePath("out/COB85");
    // The output directory and its Metrics subfolder exist before the run starts.
    QVERIFY(QDir().mkpath(out + "/Metrics"));
    const QString jobFile = dir.filePath("jobs/" + jobName);
    QVERIFY(QDir().mkpath(dir.filePath("jobs")));
    QFile file(jobFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each "@" byte becomes the output path in local file name encoding. This also applies to any
    // "@" among the noise bytes.
    file.write(QByteArray(job).replace("@", QFile::encodeName(out)));
    file.close();

    QProcess p;
    p.setProcessEnvironment(quietEnvironment(dir.path()));
    // -Proj names the job file and -AutoRun:Anal starts the unattended analysis.
    p.start(bin + "/Mireth", {"-Proj:" + jobFile, "-AutoRun:Anal"});
    QVERIFY(p.waitForStarted(10000));
    // The result is kept rather than verified at once, so a hanging process is killed first and
    // its stderr can still be read for the failure message.
    const bool ended = p.waitForFinished(60000);
    if (!ended)
        p.kill();
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(ended, qPrintable("the unattended shell did not end by itself\n" + err));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() != 0, qPrintable(err));
    // Besides the failing exit code, stderr has to mention an error, so the failure is reported
    // and not silent.
    QVERIFY2(err.contains("Error"), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestShellPrograms)
#include "tst_shellprograms.moc"
