/*
 * Tests two guards on an output directory: detecting paths below it that leave it through a
 * symbolic link, and a lock file that lets one program at a time write there. Each link case
 * builds a fresh temporary tree with TTree and places at most one extra link. It then compares
 * what LinkOut, FirstLinkOut and LinkOutBelow return against paths rebuilt from the row's relative
 * columns. The lock tests start this same executable again as a child with --hold-output and wait
 * for its "ready" line. They then check the refusal message and that the lock can be taken once
 * the child is killed, so main has to look for that argument before handing over to QTest.
 */
#include "FolderGuard.h"

#include "Errors.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

class TestFolderGuard : public QObject
{
    Q_OBJECT
private slots:
    void linkOut_data();
    void linkOut();
    void linkOutBelowFindsLinksDeepInTheTree_data();
    void linkOutBelowFindsLinksDeepInTheTree();
    void outputDirectoryIsSharedWithinTheProgram();
    void secondProgramIsRefusedAndADeadOnesLockTakenOver();
};

namespace {

// "out" and "elsewhere" side by side; the links are made below "out".
struct TTree
{
    // Owns the whole temporary tree, including every link made in it, and removes it when the
    // TTree goes out of scope.
    QTemporaryDir dir;
    QString out() const { return dir.filePath("out"); }
    QString elsewhere() const { return dir.filePath("elsewhere"); }
    TTree()
    {
        QDir().mkpath(out() + "/Metrics/A");
        QDir().mkpath(elsewhere() + "/sub");
        writeBytes(elsewhere() + "/keep.txt", "keep");
    }
    bool link(const QString &target, const QString &at) const
    {
        // QFile::link does not replace an existing entry, so a folder at that name (such as
        // "Metrics/A") is removed first and the link takes its place.
        QDir(out() + '/' + at).removeRecursively();   // a link in a folder's place
        // Creates the link's parent folders, so a link as deep as "Metrics/A/B" has somewhere to
        // go.
        QDir().mkpath(QFileInfo(out() + '/' + at).path());
        return QFile::link(target, out() + '/' + at);
    }
};

} // namespace

void TestFolderGuard::linkOut_data()
{
    QTest::addColumn<QString>("linkAt");   // below out; empty: no link
    QTest::addColumn<QString>("target");   // "@" stands for the temporary folder
    QTest::addColumn<QString>("path");     // asked about, below out
    QTest::addColumn<QString>("found");    // below out; "=" the path itself
    QTest::newRow("plain folders") << "" << "" << "Metrics/A/x.met" << "";
    QTest::newRow("not yet made") << "" << "" << "work/COMP0001/SRC0001.CBL" << "";
    QTest::newRow("folder link out") << "work" << "@/elsewhere" << "work/x" << "work";
    QTest::newRow("folder link out, asked itself") << "work" << "@/elsewhere" << "work" << "work";
    QTest::newRow("file link out") << "last.xml" << "@/elsewhere/keep.txt" << "last.xml" << "last.xml";
    QTest::newRow("dangling link") << "Console.log" << "@/elsewhere/none.txt" << "Console.log" << "Console.log";
    QTest::newRow("deeper link out") << "Metrics/A/B" << "@/elsewhere/sub" << "Metrics/A/B/C/x.met" << "Metrics/A/B";
    // A link whose target lies inside "out" is not reported, whether it points into a subfolder or
    // at "out" itself (next row).
    QTest::newRow("link that stays inside") << "work" << "@/out/Metrics" << "work/A/x.met" << "";
    QTest::newRow("link up to the output directory") << "Metrics/up" << "@/out" << "Metrics/up/Metrics/x" << "";
    // No link is involved here: the path leaves "out" through ".." alone and is expected back
    // exactly as it was asked.
    QTest::newRow("dot-dot out") << "" << "" << "work/../../elsewhere/keep.txt" << "=";
}

void TestFolderGuard::linkOut()
{
    QFETCH(QString, linkAt);
    QFETCH(QString, target);
    QFETCH(QString, path);
    QFETCH(QString, found);
    TTree t;
    if (!linkAt.isEmpty())
        QVERIFY(t.link(target.replace('@', t.dir.path()), linkAt));
    // Turns the row's relative answer into the expected result. Empty gives a null string, "="
    // gives the asked path unchanged, and anything else is made absolute, so "Metrics/A/B" becomes
    // <tmp>/out/Metrics/A/B.
    const QString expected = found.isEmpty() ? QString() : found == "=" ? path : t.out() + '/' + found;
    QCOMPARE(FolderGuard::LinkOut(t.out(), path), expected);
    // The same question asked with an absolute path must give the same answer, except in the "="
    // row, where the absolute path itself comes back.
    QCOMPARE(FolderGuard::LinkOut(t.out(), t.out() + '/' + path), found == "=" ? t.out() + '/' + path : expected);
    // "Metrics" is listed first but crosses no link in any row, even when a link lies below it, so
    // the result must come from the second entry.
    QCOMPARE(FolderGuard::FirstLinkOut(t.out(), {"Metrics", path}), expected);
}

void TestFolderGuard::linkOutBelowFindsLinksDeepInTheTree_data()
{
    QTest::addColumn<QString>("linkAt");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("found");
    QTest::newRow("none") << "" << "" << "";
    QTest::newRow("file deep down") << "Metrics/A/x.met" << "@/elsewhere/keep.txt" << "Metrics/A/x.met";
    QTest::newRow("the tree itself") << "Metrics" << "@/elsewhere" << "Metrics";
    // Behind a link that stays inside lies a tree that is written too.
    QTest::newRow("behind an inside link") << "Metrics/A/in" << "@/out/work" << "work/out";
    QTest::newRow("a loop inside") << "Metrics/A/loop" << "@/out/Metrics" << "";
}

void TestFolderGuard::linkOutBelowFindsLinksDeepInTheTree()
{
    QFETCH(QString, linkAt);
    QFETCH(QString, target);
    QFETCH(QString, found);
    TTree t;
    // Every row also has "work/out" pointing to "elsewhere", so the checks after the branch have
    // one known outside link.
    QVERIFY(QDir().mkpath(t.out() + "/work"));
    QVERIFY(QFile::link(t.elsewhere(), t.out() + "/work/out"));
    if (!linkAt.isEmpty())
        QVERIFY(t.link(target.replace('@', t.dir.path()), linkAt));
    // In this row the outside link is reached through the inside link Metrics/A/in, and the
    // expected answer is that path rather than "work/out".
    if (found == "work/out")
        QCOMPARE(FolderGuard::LinkOutBelow(t.out(), "Metrics"), t.out() + "/Metrics/A/in/out");
    else
        QCOMPARE(FolderGuard::LinkOutBelow(t.out(), "Metrics"), found.isEmpty() ? QString() : t.out() + '/' + found);
    QCOMPARE(FolderGuard::LinkOutBelow(t.out(), "work"), t.out() + "/work/out");
    QCOMPARE(FolderGuard::LinkOutBelow(t.out(), t.out() + "/work"), t.out() + "/work/out");
    // The message names the link, its target and the output directory.
    QCOMPARE(FolderGuard::LinkOutMessage(t.out(), t.out() + "/work/out"),
             t.out() + "/work/out is a link to " + t.elsewhere() + ", outside the output directory " + t.out()
                 + ": nothing is written or deleted through it");
}

void TestFolderGuard::outputDirectoryIsSharedWithinTheProgram()
{
    QTemporaryDir dir;
    {
        // While this lock is held, its lock file must exist in the directory.
        TOutputDirectoryLock run(dir.path());
        QVERIFY(QFileInfo::exists(dir.filePath(TOutputDirectoryLock::LockFileName())));
        // A run inside the run (the analysis of a reuse) goes on.
        TOutputDirectoryLock inner(dir.path() + "/.");
    }
    // The lock file is expected to be gone once both locks have left scope.
    QVERIFY(!QFileInfo::exists(dir.filePath(TOutputDirectoryLock::LockFileName())));
}

void TestFolderGuard::secondProgramIsRefusedAndADeadOnesLockTakenOver()
{
    QTemporaryDir dir;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this test binary again in hold mode (see main) so that a second program holds the lock.
    child.start(QCoreApplication::applicationFilePath(), {"--hold-output", dir.path()});
    QVERIFY(child.waitForStarted());
    QByteArray output;
    // Collects output until the child prints "ready"; each wait gives up after 60 seconds, and the
    // check below reports whatever was read.
    while (!output.contains("ready\n") && child.waitForReadyRead(60000))
        output += child.readAllStandardOutput();
    QVERIFY2(output.contains("ready\n"), output.constData());

    QString refusal;
    try {
        TOutputDirectoryLock second(dir.path());
    } catch (const EQuenbarError &e) {
        refusal = e.message();
    }
    // The refusal is expected to name the holding program's process id.
    QCOMPARE(refusal, "Output directory " + dir.path() + " is in use by another program (process "
                          + QString::number(child.processId()) + ")");

    child.kill();
    QVERIFY(child.waitForFinished());
    // Killing leaves the child's lock file behind; taking the lock here must succeed anyway, which
    // the test shows by not throwing.
    TOutputDirectoryLock taken(dir.path());   // the killed run's lock is stale
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Hold mode: takes the lock, signals "ready" on stdout (flushed so the parent sees it at once)
    // and sleeps until the parent kills it.
    if (argc == 3 && qstrcmp(argv[1], "--hold-output") == 0) {
        const TOutputDirectoryLock lock(QString::fromLocal8Bit(argv[2]));
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        QThread::sleep(600);
        return 0;
    }
    TestFolderGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folderguard.moc"
