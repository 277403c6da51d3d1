/*
 * Exercises the path-picker helpers in PathPicker with Qt Test, against a temporary tree that
 * initTestCase builds once: out/sub, two empty files in out, and Rules.txt beside Rules.2. Each
 * data-driven case pairs a _data method, which fills named columns row by row, with a test method
 * that fetches those columns, so every row runs the same checks. Most checks compare returned
 * strings. The browse-start cases also check whether a default folder got created on disk. The
 * validation case passes its own existence callback, so its rows never touch the file system.
 */
#include "PathPickerLogic.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace PathPicker;

// QTest calls initTestCase before any test slot, so every later case can rely on the folders and
// files it makes.
class TestPathPickerLogic : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void browseStart_data();
    void browseStart();
    void browseStartCreatesDefault();
    void droppedFolder_data();
    void droppedFolder();
    void validate_data();
    void validate();
    void namesDropTarget_data();
    void namesDropTarget();
    void defaultExtension();
    void reloadAndFilters();

private:
    // One temporary directory lives as long as the test object; path() joins a relative name onto
    // it, so path("out/sub") gives <temp>/out/sub.
    QTemporaryDir m_dir;
    QString path(const QString &rel) const { return m_dir.filePath(rel); }
};

void TestPathPickerLogic::initTestCase()
{
    // If the temporary directory could not be made, every path below would be wrong, so the run
    // stops here.
    QVERIFY(m_dir.isValid());
    QDir().mkpath(path("out/sub"));
    // Each file is opened for writing and closed when its QFile leaves scope, which leaves it
    // empty; only its existence matters to the cases.
    for (const char *f : {"out/a.txt", "out/b.txt", "Rules.txt", "Rules.2"}) {
        QFile file(path(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestPathPickerLogic::browseStart_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("existing") << path("out/sub") << path("out/sub");
    // A missing chain of folders falls back to the nearest existing ancestor: gone/deeper is
    // stripped until out/sub remains.
    QTest::newRow("gone-folder") << path("out/sub/gone/deeper") << path("out/sub");
    // With a trailing delimiter, the missing last folder is dropped too, which gives out.
    QTest::newRow("gone-trailing") << path("out/gone/") << path("out");
    // A two-character entry, or a relative path that does not exist, yields the third argument
    // unchanged.
    QTest::newRow("short") << "ab" << "DOCS";
    QTest::newRow("relative-missing") << "nothere/x" << "DOCS";
}

void TestPathPickerLogic::browseStart()
{
    QFETCH(QString, edit);
    QFETCH(QString, expected);
    // A default proposal is passed, but in every row the edit text decides the start, so the two
    // checks below require that the default is neither used nor created.
    const TBrowseStart s = BrowseStartFolder(edit, path("never-created"), "DOCS");
    QCOMPARE(s.folder, expected);
    QVERIFY(s.created.isEmpty());
    QVERIFY(!QFileInfo::exists(path("never-created")));
}

void TestPathPickerLogic::browseStartCreatesDefault()
{
    // With empty edit text the default proposal is used and made with all its missing parents;
    // created names the folder that was made.
    const TBrowseStart s = BrowseStartFolder("", path("proposal/deep"), "DOCS");
    QCOMPARE(s.folder, path("proposal/deep"));
    QCOMPARE(s.created, path("proposal/deep"));
    QVERIFY(QFileInfo(path("proposal/deep")).isDir());
    // A bare drive designator as default is not taken as a folder, so the fallback comes back
    // instead.
    QCOMPARE(BrowseStartFolder("", "C:", "DOCS").folder, QString("DOCS"));
    // An existing default is proposed, not reported as created.
    QVERIFY(BrowseStartFolder("", path("out"), "DOCS").created.isEmpty());
}

void TestPathPickerLogic::droppedFolder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");
    // Several dropped files give no folder.
    QTest::newRow("two-files") << QStringList{path("out/a.txt"), path("out/b.txt")} << "" << "";
    // One dropped file gives its containing folder.
    QTest::newRow("one-file") << QStringList{path("out/a.txt")} << "" << path("out");
    // A dropped folder replaces the folder in the edit text.
    QTest::newRow("folder") << QStringList{path("out/sub")} << path("out") << path("out/sub");
    // A folder equal to the edit text, trailing delimiter aside, gives an empty result, meaning no
    // change.
    QTest::newRow("same-folder") << QStringList{path("out/a.txt")} << path("out") + "/" << "";
    // A dropped path that does not exist gives nothing.
    QTest::newRow("missing") << QStringList{path("nothing/x.txt")} << "" << "";
    QTest::newRow("none") << QStringList{} << "" << "";
}

void TestPathPickerLogic::droppedFolder()
{
    QFETCH(QStringList, names);
    QFETCH(QString, edit);
    QFETCH(QString, expected);
    QCOMPARE(DroppedFolder(names, edit), expected);
}

void TestPathPickerLogic::validate_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("checked");
    // An empty edit with the default name "@" is exempt and checks no path.
    QTest::newRow("exempt-empty") << "" << "@" << int(TValidity::Exempt) << "";
    // A wildcard default makes the field unavailable, yet the edit text is still reported as the
    // path.
    QTest::newRow("unavailable") << "/x" << "Rules*" << int(TValidity::Unavailable) << "/x";
    QTest::newRow("exists") << "have" << "" << int(TValidity::Valid) << "have";
    QTest::newRow("missing") << "gone" << "have" << int(TValidity::Missing) << "gone";
    // Empty edit text falls back to the default name, which the callback finds.
    QTest::newRow("empty-default") << "" << "have" << int(TValidity::Valid) << "have";
    // "?" also falls back to the default; here the default is missing.
    QTest::newRow("question-default") << "?" << "gone" << int(TValidity::Missing) << "gone";
    // With no edit text and no default, the result is missing with an empty path.
    QTest::newRow("empty-no-default") << "" << "" << int(TValidity::Missing) << "";
}

void TestPathPickerLogic::validate()
{
    QFETCH(QString, edit);
    QFETCH(QString, defaultName);
    QFETCH(int, state);
    QFETCH(QString, checked);
    // The callback answers true only for the exact string "have", so each row controls existence
    // without touching disk.
    const TValidation v = ValidateFile(edit, defaultName, [](const QString &p) { return p == "have"; });
    QCOMPARE(int(v.state), state);
    QCOMPARE(v.path, checked);
}

void TestPathPickerLogic::namesDropTarget_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // The job name is appended to the folder after its trailing delimiters are dropped, including
    // a doubled one.
    QTest::newRow("plain") << "/Out" << "WSDLGEN" << "/Out/AbcDef";
    QTest::newRow("trailing") << "/Out/" << "WSDLGEN" << "/Out/AbcDef";
    QTest::newRow("doubled trailing") << "/Out//" << "COB85" << "/Out/AbcDef";
    // A folder that already ends in the job name, or in the job name followed by the language
    // folder, gives an empty result, meaning no change.
    QTest::newRow("already") << "/Out/AbcDef" << "WSDLGEN" << "";
    QTest::newRow("language-folder") << "/Out/AbcDef/WSDLGEN" << "WSDLGEN" << "";
    // A last folder equal to the language code is replaced by the job name.
    QTest::newRow("language-other") << "/Out/WSDLGEN" << "WSDLGEN" << "/Out/AbcDef";
    QTest::newRow("language-folder-trailing") << "/Out/COB85/" << "COB85" << "/Out/AbcDef";
    // The language match is case-sensitive, so cob85 stays and the job name goes below it.
    QTest::newRow("language case differs") << "/Out/cob85" << "COB85" << "/Out/cob85/AbcDef";
    // Without a language code, no folder counts as a language folder.
    QTest::newRow("no language") << "/Out/COB85" << "" << "/Out/COB85/AbcDef";
    QTest::newRow("root") << "/" << "WSDLGEN" << "/AbcDef";
    // The drive prefix is kept while the language folder is swapped.
    QTest::newRow("drive") << "C:/Out/COB85" << "COB85" << "C:/Out/AbcDef";
}

void TestPathPickerLogic::namesDropTarget()
{
    QFETCH(QString, field);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(PathPicker::NamesDropTarget(field, code, "AbcDef"), expected);
    QCOMPARE(PathPicker::NamesDropTarget(field, code, QString()), QString());   // no job name, no change
}

void TestPathPickerLogic::defaultExtension()
{
    // The default's extension is replaced by the given one, with or without a leading dot, and the
    // result comes back only if that file exists: Rules.2 was made in initTestCase, Rules.3 was
    // not.
    QCOMPARE(DefaultWithExtension(path("Rules.txt"), "2"), path("Rules.2"));
    QCOMPARE(DefaultWithExtension(path("Rules.txt"), ".2"), path("Rules.2"));
    QCOMPARE(DefaultWithExtension(path("Rules.txt"), "3"), QString());
    // An empty default or an empty extension gives an empty string.
    QCOMPARE(DefaultWithExtension("", "2"), QString());
    QCOMPARE(DefaultWithExtension(path("Rules.txt"), ""), QString());
}

void TestPathPickerLogic::reloadAndFilters()
{
    // The empty line and the one-character line are dropped, while the two-character "ab" is kept.
    QCOMPARE(ReloadedItems({"Rule one", "", "x", "Rule two", "ab"}), (QStringList{"Rule one", "Rule two", "ab"}));
    // A tab is text; a file with binary garbage anywhere holds no definition.
    QCOMPARE(ReloadedItems({"R001\tGO TO", "\x1a"}), QStringList{"R001\tGO TO"});
    QCOMPARE(ReloadedItems({"R001\tGO TO", QString("\x01\x7f\x02") + "ab"}), QStringList());
    // A NUL at the start of any line empties the whole result as well.
    QCOMPARE(ReloadedItems({QString(QChar(0)) + "zz", "R002 ALTER"}), QStringList());
    const QDateTime t0 = QDateTime::currentDateTime();
    // True when the first time is later than the second or the second is null; equal times, or a
    // null first time, give false.
    QVERIFY(NeedsReload(t0, QDateTime()));
    QVERIFY(NeedsReload(t0.addSecs(5), t0));
    QVERIFY(!NeedsReload(t0, t0));
    QVERIFY(!NeedsReload(QDateTime(), t0));

    // A tool path with an extension yields a filter for that extension before the catch-all;
    // without an extension only the catch-all remains.
    QCOMPARE(FindFileFilter("Editor", "/usr/bin/gedit.exe"), QString("Editor files (*.exe)|*.exe|All files(*.*)|*.*"));
    QCOMPARE(FindFileFilter("Editor", "/usr/bin/gedit"), QString("All files(*.*)|*.*"));
    // The pipe-separated description|pattern pairs become Qt's ";;"-separated descriptions, with
    // the catch-all written as (*).
    QCOMPARE(QtFilter("Editor files (*.exe)|*.exe|All files(*.*)|*.*"), QString("Editor files (*.exe);;All files (*)"));
    // An empty directory stays empty.
    QCOMPARE(DirectoryWithDelimiter(""), QString());
    // All trailing delimiters are removed, but the root keeps its single slash.
    QCOMPARE(DirectoryWithoutDelimiter("/a/b//"), QString("/a/b"));
    QCOMPARE(DirectoryWithoutDelimiter("/"), QString("/"));
}

QTEST_GUILESS_MAIN(TestPathPickerLogic)
#include "tst_pathpickerlogic.moc"
