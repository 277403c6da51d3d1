/*
 * Tests the settings-text wrapper over a product ini file. roundTrip loads the file, passes its
 * lines through the memo text and back, saves, and then checks both the lines and the raw bytes on
 * disk. locate checks which of a development copy and a normal copy is chosen, and what happens
 * when neither exists. A test reporter collects messages, so a test can require that none, or one
 * specific message, was issued.
 */
#include "SettingsText.h"

#include "Errors.h"
#include "SharedRoutinesCommon.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "core/TestReporter.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsText : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void locate_data();
    void locate();
};

void TestSettingsText::roundTrip_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("kept");   // what the file holds besides its one stamp line
    QTest::addColumn<QByteArray>("stored");  // bytes the file holds

    // Covers a comment line, blank and whitespace-only lines, a non-ASCII value, keys differing
    // only in case, and an empty value. Every one of them must survive unchanged.
    const QStringList body{"; Nastavení – komentář", "", "Jméno=Žluťoučký kůň", "A=1", "a=2", "   ", "B="};
    // The expected stored form of the accented body line, framed by CR LF line ends.
    const QByteArray name = "\r\nJm\xe9no=\x8elu\x9dou\xe8k\xfd k\xf9\xf2\r\n";
    QTest::newRow("stamp present") << QStringList{body[0], "Date Written=01.01.2020 10:00:00"} + body.mid(1) << body
                                   << name;
    QTest::newRow("stamp missing") << body << body << name;
    // An empty stamp is dropped. After the save, the file holds A=1 followed by the one fresh
    // stamp.
    QTest::newRow("empty stamp standing first") << QStringList{"Date Written=", "A=1"} << QStringList{"A=1"}
                                                << QByteArray("A=1\r\n");
    // The empty stamp at the end is dropped, and the fresh stamp goes in as the second line,
    // between "; x" and A=1.
    QTest::newRow("empty stamp further down") << QStringList{"; x", "A=1", "Date Written="} << QStringList{"; x", "A=1"}
                                              << QByteArray("\r\nA=1\r\n");
}

// Loaded, shown as the memo's text, taken back and saved: the file keeps
// every line as it was, in its code page and line ends, with one fresh stamp
// as its second line.
void TestSettingsText::roundTrip()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, kept);
    QFETCH(QByteArray, stored);
    QTemporaryDir dir;
    // The ini path is the program path with .INI appended, in the same folder.
    const QString settingsPath = dir.filePath("bin/Tool.INI");
    QVERIFY(QDir().mkpath(dir.filePath("bin")));
    TextFile::writeLines(settingsPath, lines);
    TTestReporter reporter;
    TSettingsText s(&reporter, dir.filePath("bin/Tool"), {"Tool", "", ""});

    s.LoadSettingsText();
    // Loading alone changes no line; any stamp is still as written.
    QCOMPARE(s.Lines(), lines);
    // Passing the lines through the memo text and back must not alter them.
    s.setText(s.Text());
    QCOMPARE(s.Lines(), lines);
    s.SaveSettingsText();

    const QStringList onDisk = TextFile::readLines(settingsPath);
    QCOMPARE(onDisk, s.Lines());
    // Exactly one stamp line, whether the row had a full stamp, an empty one, or none.
    QCOMPARE(onDisk.filter(QRegularExpression("^Date Written=")).size(), 1);
    QCOMPARE(onDisk.value(1), "Date Written=" + s.ValueOf("Date Written"));
    QVERIFY(s.ValueOf("Date Written").size() > 1);
    QStringList rest = onDisk;
    // Removing the stamp at index 1 must leave exactly the expected kept lines.
    rest.removeAt(1);
    QCOMPARE(rest, kept);
    const QByteArray bytes = fileBytes(settingsPath);
    // On failure the file's bytes are printed.
    QVERIFY2(bytes.contains(stored), bytes.constData());
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(reporter.messageCount(), 0);
}

void TestSettingsText::locate_data()
{
    QTest::addColumn<bool>("development");
    QTest::addColumn<bool>("normal");
    QTest::addColumn<QString>("expected");   // below the temporary folder; empty: none, the command ends
    QTest::newRow("development wins") << true << true << "src/Tool.INI";
    QTest::newRow("normal") << false << true << "bin/Tool.INI";
    QTest::newRow("none") << false << false << QString();
}

void TestSettingsText::locate()
{
    QFETCH(bool, development);
    QFETCH(bool, normal);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("bin")));
    QVERIFY(QDir().mkpath(dir.filePath("src")));
    if (development)
        TextFile::writeLines(dir.filePath("src/Tool.INI"), {"Where=src"});
    if (normal)
        TextFile::writeLines(dir.filePath("bin/Tool.INI"), {"Where=bin"});
    TTestReporter reporter;
    int unavailable = 0;
    // The second entry is a development location given relative to the bin folder. The expected
    // paths are compared after cleanPath.
    TSettingsText s(&reporter, dir.filePath("bin/Tool"), {"Tool", "..\\src\\Tool.INI", ""});
    s.OnSettingsUnavailable = [&] { ++unavailable; };

    if (expected.isEmpty()) {
        // With no file present, the load calls OnSettingsUnavailable once and then throws EAbort.
        // The reported path is still the normal bin location.
        QVERIFY_THROWS_EXCEPTION(EAbort, s.LoadSettingsText());
        QCOMPARE(unavailable, 1);
        QVERIFY(!s.SettingsLoaded());
        QCOMPARE(s.SettingsFilePath(), QDir::cleanPath(dir.filePath("bin/Tool.INI")));
        QVERIFY2(reporter.LastMessage().startsWith("Cannot access product ini file - "),
                 qPrintable(reporter.LastMessage()));
        return;
    }
    s.LoadSettingsText();
    QCOMPARE(unavailable, 0);
    QCOMPARE(s.SettingsFilePath(), QDir::cleanPath(dir.filePath(expected)));
    // The lookup uses "where" while the file holds Where=, so it must match regardless of case.
    // The value, src or bin, shows which file was read.
    QCOMPARE(s.ValueOf("where"), QFileInfo(expected).path());
    QCOMPARE(s.SettingsCaption(), "Product ini file : " + s.SettingsFilePath());
}

QTEST_GUILESS_MAIN(TestSettingsText)
#include "tst_settingstext.moc"
