// The Pelmar examples as a user runs them: prepare-pelmar lays out the
// inputs with a job for each document type, and the statistics shell runs
// each job unattended, its scanner counting the inputs and the archive
// filing the result.
#include "TestProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestPelmarExamples : public QObject
{
    Q_OBJECT
private slots:
    void jobsRunUnattended_data();
    void jobsRunUnattended();
};

void TestPelmarExamples::jobsRunUnattended_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("counted");
    QTest::newRow("problem reports") << "DemoBillingDefects" << "DEFI" << "ErrorReports" << "13 record(s) counted";
    QTest::newRow("change requests") << "DemoBillingChanges" << "CHNG" << "ChangeReports" << "8 record(s) counted";
    QTest::newRow("time sheets") << "DemoBillingTimes" << "TIME" << "ProjectReports" << "8 record(s) counted";
}

void TestPelmarExamples::jobsRunUnattended()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("pelmar");
    QProcess prepare;
    prepare.start(QStringLiteral(QUENBAR_EXAMPLES_DIR "/pelmar/prepare-pelmar"), {root});
    QVERIFY(prepare.waitForFinished(30000));
    QCOMPARE(prepare.exitCode(), 0);
    QFETCH(QString, job);
    const QString jobFile = root + "/jobs/" + job + ".jPelmar";
    QVERIFY(QString::fromLocal8Bit(prepare.readAllStandardOutput()).contains(jobFile));

    QProcess shell;
    shell.setProcessEnvironment(quietEnvironment(dir.filePath("home")));
    shell.start(QStringLiteral(QUENBAR_BIN_DIR "/Pelmar"), {"-Proj:" + jobFile, "-AutoRun:Anal"});
    QVERIFY(shell.waitForStarted(10000));
    QVERIFY2(shell.waitForFinished(120000), "the shell did not end by itself");
    const QString err = QString::fromLocal8Bit(shell.readAllStandardError());
    QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0, qPrintable(err));

    // The scan was filed: the result in Original, its log in the archive folder.
    QFETCH(QString, code);
    QFETCH(QString, area);
    const QString archive = root + "/out/" + code + "/" + area + "/Demo/V1.0";
    QVERIFY2(QFile::exists(archive + "/Original/Billing.xml"), qPrintable(err));
    QFile log(archive + "/Billing.txt");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QFETCH(QString, counted);
    const QString text = QString::fromLatin1(log.readAll());
    QVERIFY2(text.contains(counted), qPrintable(text));
    QVERIFY(!QDir(archive + "/Components").entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestPelmarExamples)
#include "tst_pelmarexamples.moc"
