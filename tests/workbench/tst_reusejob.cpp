/*
 * Exercises the ReuseJob helpers in isolation: job and caption naming, the Properties section of a
 * job file, output-directory checks, depth-limited file removal, and choosing files for an output
 * reset. Each slot builds its own input, either literal strings, a fresh TStreamToIniCore, or
 * files in a QTemporaryDir. It then compares the helpers' results with fixed expectations. No
 * state is shared between slots, so they can run in any order. Data-driven slots take one row per
 * case from their _data companions.
 */
#include "Errors.h"
#include "ReuseJob.h"
#include "SharedRoutinesCommon.h"
#include "StreamToIniCore.h"
#include "TextFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace ReuseJob;

class TestReuseJob : public QObject
{
    Q_OBJECT
private slots:
    void namesAndCaption();
    void propertiesSection();
    void outputDirectory_data();
    void outputDirectory();
    void removeFilesBelow();
    void resetOutputFiles_data();
    void resetOutputFiles();
};

void TestReuseJob::namesAndCaption()
{
    // In the expected name, the first letter of each part and the letter after the underscore are
    // upper case, and the parts are joined without a separator.
    QCOMPARE(DeriveJobName("abc", "def_x"), QString("AbcDef_X"));
    // A name may not start with a digit or be empty; "A1" shows that digits are fine after a
    // letter.
    QVERIFY(!NameIsValid("1AB"));
    QVERIFY(!NameIsValid(""));
    QVERIFY(NameIsValid("A1"));
    // The job name is appended in brackets; in the next case an existing bracketed name is
    // replaced and the trailing " *" stays after it.
    QCOMPARE(CaptionWithJobName("Quenbar main shell - Gen", "AbcDef_X"), QString("Quenbar main shell - Gen [AbcDef_X]"));
    QCOMPARE(CaptionWithJobName("Main - Gen [Old] *", "New"), QString("Main - Gen [New] *"));
    // The item goes after the last " - ": a caption ending in the separator gets it appended,
    // otherwise the last segment ("x") is replaced.
    QCOMPARE(CaptionWithItem("Quenbar main shell - ", "Gen"), QString("Quenbar main shell - Gen"));
    QCOMPARE(CaptionWithItem("Quenbar main shell - Old - x", "Gen"), QString("Quenbar main shell - Old - Gen"));
    // Lower-case "cmp" with four digits is accepted, while "CMP12.wsd" is not.
    QVERIFY(IsNumberedConverterFile("cmp0012.wsd"));
    QVERIFY(!IsNumberedConverterFile("CMP12.wsd"));
}

void TestReuseJob::propertiesSection()
{
    TStreamToIniCore ini;
    TJobProperties p;
    p.ProjectName = "AbcDef";
    p.ProjectProductName = "abc";
    p.ProjectSystemName = "def";
    p.ProjectDirectory = "/jobs/";
    p.LanguageCode = "WSDLGEN";
    p.MaxDirDepth = 99;
    p.SelectedFilesScreenWidth = 640;
    WriteProperties(ini, p);
    // The order is fixed: BatchRunning=N is written although no field for it is set here, and
    // LanguageCode is written commented out under the ProjectVersion key.
    QCOMPARE(ini.lines(), (QStringList{"[Properties]", "ProjectName=AbcDef", "ProjectProductName=abc",
                                       "ProjectSystemName=def", "BatchRunning=N", "ProjectDirectory=/jobs/",
                                       ";ProjectVersion=WSDLGEN", "MaxDirDepth=99", "SelectedFilesScreenWidth=640"}));
    const TJobProperties back = ReadProperties(ini);
    QCOMPARE(back.ProjectName, p.ProjectName);
    QCOMPARE(back.MaxDirDepth, 99);
    QCOMPARE(back.SelectedFilesScreenWidth, 640);
    // ProjectCommonRoot is never written, so it comes back empty.
    QVERIFY(back.ProjectCommonRoot.isEmpty());
    QVERIFY(back.LanguageCode.isEmpty());   // commented out: not read back
    // A non-numeric value in a numeric key makes ReadProperties throw rather than fall back to a
    // default.
    ini.WriteValue("MaxDirDepth", "x");
    QVERIFY_THROWS_EXCEPTION(EConvertError, ReadProperties(ini));
    QCOMPARE(ZeroPrefixedInt(""), 0);
}

void TestReuseJob::outputDirectory_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("lastOutputDir");
    // Normalizing collapses doubled slashes and drops a trailing slash; LastOutputDirFor gives the
    // parent folder, but a top-level folder such as "/Out" is its own.
    QTest::newRow("doubled-trailing") << "/Out//Sub/" << "/Out/Sub" << true << "/Out";
    QTest::newRow("top") << "/Out" << "/Out" << true << "/Out";
    QTest::newRow("nested") << "/home/u/Out/Job1" << "/home/u/Out/Job1" << true << "/home/u/Out";
    QTest::newRow("relative") << "Out" << "Out" << false << "";
    // Normalizing turns the network path into "/server/share", yet the raw text is still rejected.
    QTest::newRow("network") << "//server/share" << "/server/share" << false << "";
    QTest::newRow("empty") << "" << "" << false << "";
}

void TestReuseJob::outputDirectory()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QFETCH(bool, accepted);
    QFETCH(QString, lastOutputDir);
    // An empty problem text means accepted; normalization is checked for rejected rows too.
    QCOMPARE(OutputDirectoryProblem(text).isEmpty(), accepted);
    QCOMPARE(NormalizeOutputDirectory(text), normalized);
    if (accepted)
        QCOMPARE(LastOutputDirFor(normalized), lastOutputDir);
}

void TestReuseJob::removeFilesBelow()
{
    QTemporaryDir dir;
    // Counting from the temporary folder, a.txt lies at depth 1, b.txt at 2, c.txt at 3 and d.txt
    // at 4.
    for (const char *f : {"a.txt", "s1/b.txt", "s1/s2/c.txt", "s1/s2/s3/d.txt", "keep/job.jQuenbar"}) {
        QDir().mkpath(QFileInfo(dir.filePath(f)).absolutePath());
        TextFile::writeText(dir.filePath(f), "x");
    }
    // With depth 3 and a predicate that spares job files, a.txt, b.txt and c.txt go.
    const int removed = RemoveFilesBelow(dir.path(), 3, [](const QString &p) { return !p.endsWith(".jQuenbar"); });
    QCOMPARE(removed, 3);   // d.txt lies below the depth
    QVERIFY(QFile::exists(dir.filePath("s1/s2/s3/d.txt")));
    QVERIFY(QFile::exists(dir.filePath("keep/job.jQuenbar")));
    QVERIFY(!QFile::exists(dir.filePath("s1/b.txt")));
    // With depth 5 and a predicate that accepts everything, d.txt and the job file go, 2 in all.
    QCOMPARE(RemoveFilesBelow(dir.path(), 5, [](const QString &) { return true; }), 2);
    QVERIFY(!QFileInfo::exists(dir.filePath("s1")));   // emptied folders go
}

void TestReuseJob::resetOutputFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("listed");
    QTest::newRow("parameter file") << "lastprc.xml" << true;
    QTest::newRow("matches two masks") << "AbcDef_run.log" << true;
    QTest::newRow("generated WSDL") << "ExportDir/Orders.wsdl" << true;
    QTest::newRow("a result folder's file") << "COB85/ORDBATCH.met" << true;
    QTest::newRow("staged input") << "workinp/sub/CMP0001.CSV" << true;
    QTest::newRow("other staged file") << "workinp/sub/keep.txt" << false;
    QTest::newRow("below the depth") << "COB85/Metrics/ORDBATCH.met" << false;
    QTest::newRow("workbench job") << "AbcDef.jQuenbar" << false;
    QTest::newRow("hosted shell's job") << "AbcDefIbm Enterprise.jmrt" << false;
    QTest::newRow("shell job, other case") << "COB85/Other.JMRT" << false;
    QTest::newRow("audit job in a result folder") << "WSDLDir/Audit.jtvl" << false;
    QTest::newRow("test job") << "ParadoxDB/x.jtst" << false;
    QTest::newRow("instrumentation job") << "y.jcvt" << false;
    QTest::newRow("statistics job") << "z.JPELMAR" << false;
}

// Everything the reset takes is named once; job files of any kind never.
void TestReuseJob::resetOutputFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    TextFile::writeText(path, "x");
    // Each row puts exactly one file into an empty folder, so the result is either empty or that
    // single path; the row that matches two masks checks that it is still named once.
    const QStringList files = ResetOutputFiles(dir.path(), "abc", "def", "AbcDef", 0);
    QCOMPARE(files.count(path), listed ? 1 : 0);
    QCOMPARE(files.size(), listed ? 1 : 0);
    // IsJobFile holds for every unlisted row except the staged keep.txt and the file inside
    // Metrics.
    QCOMPARE(IsJobFile(path), !listed && !file.contains("keep") && !file.contains("Metrics"));
}

QTEST_GUILESS_MAIN(TestReuseJob)
#include "tst_reusejob.moc"
