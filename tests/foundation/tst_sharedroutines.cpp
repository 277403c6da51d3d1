/*
 * Tests the program's shared text, command-line, settings, file-search, path, file-copy, sorting
 * and external-editor routines, mostly through QtTest data tables where each `_data` slot builds
 * rows and its partner slot runs once per row. `initTestCase` points the XDG config and data homes
 * into one temporary folder before any test runs. The settings, file-type registration and
 * QSettings checks depend on that, so none of them touch the real user profile. File-system tests
 * each build their own `QTemporaryDir` and compare paths relative to it, so results do not depend
 * on where the folder lands.
 */
#include "ExternalEditor.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

// Settings go to a private config folder, files to a private data folder.
static QTemporaryDir *g_home = nullptr;

// Each private slot is a test; a slot whose name ends in `_data` only fills the table for the slot
// of the same name without that suffix.
class TestSharedRoutines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void textSplitting_data();
    void textSplitting();
    void commaText_data();
    void commaText();
    void textShaping_data();
    void textShaping();
    void utf8ToSingleByte_data();
    void utf8ToSingleByte();
    void matchesMask_data();
    void matchesMask();

    void commandLineSwitch_data();
    void commandLineSwitch();
    void commandLineValue_data();
    void commandLineValue();

    void textToBool_data();
    void textToBool();
    void integerText_data();
    void integerText();

    void settingsReadWriteBack();
    void settingsThroughQSettings();

    void findFiles_data();
    void findFiles();
    void findFilesDepthAndOddRoots();

    void normalizePath_data();
    void normalizePath();
    void resolvePath_data();
    void resolvePath();
    void copyAndMove();
    void tempNamesAndEnvironment();
    void registerFileType();

    void sortAndFind();

    void nameValueTexts();
    void programFile_data();
    void programFile();
    void externalEditor_data();
    void externalEditor();
    void toolRoot();
};

void TestSharedRoutines::initTestCase()
{
    // Runs once before every other test; after this, QSettings and the file-type registration
    // write below the temporary folder, which `settingsThroughQSettings` and `registerFileType`
    // check directly.
    g_home = new QTemporaryDir;
    QVERIFY(g_home->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(g_home->filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(g_home->filePath("data")));
}

void TestSharedRoutines::cleanupTestCase()
{
    // `QTemporaryDir` removes its whole folder tree when destroyed, so the settings and
    // registration files written by the tests go with it.
    delete g_home;
    g_home = nullptr;
}

void TestSharedRoutines::textSplitting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sep");
    // The four expected results in the order the test checks them: text after the first separator,
    // after the last, before the first, before the last. For "a=b=c" with "=" that gives "b=c",
    // "c", "a", "a=b".
    QTest::addColumn<QStringList>("afterAfterLastBeforeBeforeLast");
    QTest::newRow("a=b=c") << "a=b=c" << "=" << QStringList{"b=c", "c", "a", "a=b"};
    // A separator that never occurs leaves both "after" results empty and both "before" results as
    // the whole text; the empty separator on the next row behaves the same way.
    QTest::newRow("missing") << "a=b=c" << ";" << QStringList{"", "", "a=b=c", "a=b=c"};
    QTest::newRow("empty-sep") << "abc" << "" << QStringList{"", "", "abc", "abc"};
    QTest::newRow("long-sep") << "x::y::z" << "::" << QStringList{"y::z", "z", "x", "x::y"};
    // With a separator at index 0 the text before the first one is empty; with one at the end the
    // text after the last one is empty.
    QTest::newRow("at-edges") << "=mid=" << "=" << QStringList{"mid=", "", "", "=mid"};
}

void TestSharedRoutines::textSplitting()
{
    QFETCH(QString, text);
    QFETCH(QString, sep);
    QFETCH(QStringList, afterAfterLastBeforeBeforeLast);
    QCOMPARE(TextAfter(text, sep), afterAfterLastBeforeBeforeLast[0]);
    QCOMPARE(TextAfterLast(text, sep), afterAfterLastBeforeBeforeLast[1]);
    QCOMPARE(TextBefore(text, sep), afterAfterLastBeforeBeforeLast[2]);
    QCOMPARE(TextBeforeLast(text, sep), afterAfterLastBeforeBeforeLast[3]);
}

void TestSharedRoutines::commaText_data()
{
    using L = QStringList;
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("stored");     // TCommaBlanks::Separate
    QTest::addColumn<QStringList>("settings");   // TCommaBlanks::Trim
    // Both rules agree.
    QTest::newRow("empty") << "" << L() << L();
    // Text made only of blanks gives no items at all, not one empty item.
    QTest::newRow("blank") << " \t " << L() << L();
    QTest::newRow("quoted comma") << "\"Logic, generated\",WSDLGEN" << L{"Logic, generated", "WSDLGEN"}
                                  << L{"Logic, generated", "WSDLGEN"};
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",x" << L{"say \"hi\"", "x"} << L{"say \"hi\"", "x"};
    QTest::newRow("blanks around") << " a , b ,c" << L{"a", "b", "c"} << L{"a", "b", "c"};
    QTest::newRow("blanks at both ends") << "  a , b  " << L{"a", "b"} << L{"a", "b"};
    // A trailing comma still yields a final empty item, so "a,,b," gives four items.
    QTest::newRow("empty items") << "a,,b," << L{"a", "", "b", ""} << L{"a", "", "b", ""};
    QTest::newRow("empty first") << ",a" << L{"", "a"} << L{"", "a"};
    QTest::newRow("empty quoted middle") << "a,\"\",b" << L{"a", "", "b"} << L{"a", "", "b"};
    // A quote that is never closed runs to the end of the text and is not an error.
    QTest::newRow("unterminated quote") << "x,\"abc" << L{"x", "abc"} << L{"x", "abc"};
    // Blanks separate stored items but belong to settings captions.
    QTest::newRow("blanks inside items") << "Business logic generation,WSDLGEN"
                                         << L{"Business", "logic", "generation", "WSDLGEN"}
                                         << L{"Business logic generation", "WSDLGEN"};
    QTest::newRow("blank splits unquoted") << "a b" << L{"a", "b"} << L{"a b"};
    // The two rules differ only at the end: Separate drops the trailing blank item, while Trim
    // keeps it as an empty caption.
    QTest::newRow("comma blank end") << "a, " << L{"a"} << L{"a", ""};
    // Text straight after a closing quote becomes its own item under Separate, but Trim discards
    // it.
    QTest::newRow("text after quote") << "\"ab\"cd,e" << L{"ab", "cd", "e"} << L{"ab", "e"};
    // What counts as a blank: characters up to space, or Unicode white space.
    QTest::newRow("control character") << "a\x01" "b" << L{"a", "b"} << L{"a\x01" "b"};
    // Separate treats only characters up to space as blanks, so it strips the plain space but
    // keeps the no-break spaces. Trim also counts Unicode white space and reduces the item to "x".
    QTest::newRow("no-break space") << QString::fromUtf8(" \u00a0x\u00a0") << L{QString::fromUtf8("\u00a0x\u00a0")}
                                    << L{"x"};
}

void TestSharedRoutines::commaText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, settings);
    QCOMPARE(SplitCommaText(text, TCommaBlanks::Separate), stored);
    QCOMPARE(SplitCommaText(text, TCommaBlanks::Trim), settings);
}

void TestSharedRoutines::textShaping_data()
{
    // Chooses which routine a row exercises; for CollapseRepeats, the last character of this text
    // is the character to collapse.
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("capfirst") << "CapitalizeFirst" << QString::fromUtf8("őRÜLT ÉV") << QString::fromUtf8("Őrült év");
    QTest::newRow("capfirst-empty") << "CapitalizeFirst" << "" << "";
    QTest::newRow("capwords") << "CapitalizeWords" << "hELLO wide-world.of_FOO,bar" << "Hello Wide-World.Of_Foo,Bar";
    QTest::newRow("capwords-seps") << "CapitalizeWords" << "  a--b" << "  A--B";
    // The C++ literal holds two backslashes at the start and two in the middle. The leading run is
    // removed entirely and the inner run shrinks to one, giving `server\share\x`.
    QTest::newRow("collapse-path") << "CollapseRepeats\\" << "\\\\server\\\\share\\x" << "server\\share\\x";
    // The same rule applies to blanks: leading blanks disappear, and the inner and trailing runs
    // each become one space.
    QTest::newRow("collapse-blank") << "CollapseRepeats " << "  a   b  " << "a b ";
    // Tabs, CR and LF count as white space here; the leading run is dropped and the trailing run
    // is kept as a single space.
    QTest::newRow("whitespace") << "CollapseWhitespace" << "\t a \r\n\n b  \t" << "a b ";
    // Each letter is followed by two spaces, including the last one.
    QTest::newRow("spread") << "SpreadLetters" << "ab" << "a  b  ";
    // Letters that the routine does not map, such as the final `č`, come back unchanged.
    QTest::newRow("accents") << "RemoveAccents" << QString::fromUtf8("Árvíztűrő tükörfúrógép ŐŰ č")
                             << QString::fromUtf8("Arvizturo tukorfurogep OU č");
}

void TestSharedRoutines::textShaping()
{
    QFETCH(QString, routine);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QString got;
    // Any routine name not matched here falls through to RemoveAccents in the final `else`.
    if (routine == "CapitalizeFirst")
        got = CapitalizeFirst(input);
    else if (routine == "CapitalizeWords")
        got = CapitalizeWords(input);
    else if (routine.startsWith("CollapseRepeats"))
        got = CollapseRepeats(input, routine.back());
    else if (routine == "CollapseWhitespace")
        got = CollapseWhitespace(input);
    else if (routine == "SpreadLetters")
        got = SpreadLetters(input);
    else
        got = RemoveAccents(input);
    QCOMPARE(got, expected);
}

void TestSharedRoutines::utf8ToSingleByte_data()
{
    // The input is UTF-8 bytes; each valid sequence the routine maps becomes one byte.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("ascii") << QByteArray("plain text") << QByteArray("plain text");
    QTest::newRow("o-double-acute") << QByteArray("\xC5\x91") << QByteArray("\xF5");
    QTest::newRow("e-acute") << QByteArray("x\xC3\xA9y") << QByteArray("x\xE9y");
    // A four-byte sequence, whose code point needs more than 16 bits, turns into a single zero
    // byte. The expected value passes length 2 because a plain literal would end at the NUL.
    QTest::newRow("beyond-16-bit") << QByteArray("\xF0\x9F\x98\x80!") << QByteArray("\0!", 2);
    // A byte that cannot start a valid sequence, or a sequence cut short at the end (next row), is
    // copied through unchanged.
    QTest::newRow("invalid-start") << QByteArray("\xE9t\xE9") << QByteArray("\xE9t\xE9");
    QTest::newRow("truncated") << QByteArray("a\xC5") << QByteArray("a\xC5");
}

void TestSharedRoutines::utf8ToSingleByte()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(Utf8ToSingleByte(input), expected);
}

void TestSharedRoutines::matchesMask_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mask");
    // When allowLonger is true the name may run past the end of the mask; a name shorter than the
    // mask never matches.
    QTest::addColumn<bool>("allowLonger");
    QTest::addColumn<bool>("expected");
    // `#` matches only a digit and `?` any character; letters compare without regard to case,
    // including accented ones (last row).
    QTest::newRow("exact-ci") << "COMP0001" << "comp####" << false << true;
    QTest::newRow("digit-fails") << "COMP00x1" << "COMP####" << false << false;
    QTest::newRow("question") << "abc" << "a?c" << false << true;
    QTest::newRow("longer-refused") << "abcd" << "abc" << false << false;
    QTest::newRow("longer-allowed") << "abcd" << "abc" << true << true;
    QTest::newRow("shorter") << "ab" << "abc" << true << false;
    QTest::newRow("accented-ci") << QString::fromUtf8("ŐSZ") << QString::fromUtf8("ősz") << false << true;
}

void TestSharedRoutines::matchesMask()
{
    QFETCH(QString, name);
    QFETCH(QString, mask);
    QFETCH(bool, allowLonger);
    QFETCH(bool, expected);
    QCOMPARE(MatchesMask(name, mask, allowLonger), expected);
}

void TestSharedRoutines::commandLineSwitch_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    // A colon-separated list of alternative option names, matched without regard to case.
    const QString sha = "-ShowAdvanced:-ShA";
    QTest::newRow("short") << QStringList{"-sha"} << sha << false << true;
    QTest::newRow("plus") << QStringList{"-SHA+"} << sha << false << true;
    // A long name followed by "=1" counts as on; a trailing "+" (previous row) also switches on,
    // and a trailing "-" (next row) switches off.
    QTest::newRow("long-value") << QStringList{"-showadvanced=1"} << sha << false << true;
    QTest::newRow("minus") << QStringList{"-sha-"} << sha << true << false;
    // No matching argument, so the supplied default comes back.
    QTest::newRow("absent-default") << QStringList{"-x", "file"} << sha << true << true;
    // Only the first matching argument counts; the later "-sha" does not override "-sha-".
    QTest::newRow("first-decides") << QStringList{"-sha-", "-sha"} << sha << true << false;
    // A name in the spec written without a dash still matches a dashed argument.
    QTest::newRow("no-dash-name") << QStringList{"-p"} << "-Proj:P" << false << true;
    // With an empty spec the result is false even though the default is true.
    QTest::newRow("empty-option") << QStringList{"-sha"} << "" << true << false;
    // None of these degenerate arguments matches, so the default false comes back.
    QTest::newRow("odd-args") << QStringList{"", "=", "-", "==-sha"} << sha << false << false;
}

void TestSharedRoutines::commandLineSwitch()
{
    QFETCH(QStringList, args);
    QFETCH(QString, option);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    QCOMPARE(CommandLineSwitch(args, option, def), expected);
}

void TestSharedRoutines::commandLineValue_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    // The value may be the following argument, or the text after "=" or ":" inside the same
    // argument.
    QTest::newRow("pair") << QStringList{"-r", "/tools"} << "-Root:-R" << true << "/tools";
    // Only the first "=" separates, so later ones stay in the value.
    QTest::newRow("equals") << QStringList{"-Root=/tools/x=y"} << "-Root:-R" << true << "/tools/x=y";
    // A following argument that starts with "-" is another option, not a value, so nothing is
    // found.
    QTest::newRow("next-is-option") << QStringList{"-r", "-proj=a"} << "-Root:-R" << false << "";
    QTest::newRow("last-without-value") << QStringList{"-r"} << "-Root:-R" << false << "";
    // "-p=a" comes first and wins over the later "-proj b".
    QTest::newRow("first-wins") << QStringList{"-p=a", "-proj", "b"} << "-Proj:P" << true << "a";
    // The ":default" suffix takes a lone argument without a dash as the value.
    QTest::newRow("default-single") << QStringList{"job.jQuenbar"} << "-Proj:P:default" << true << "job.jQuenbar";
    // With two such arguments, the ":default" suffix gives nothing.
    QTest::newRow("default-needs-one") << QStringList{"a", "b"} << "-Proj:P:default" << false << "";
    QTest::newRow("empty-value") << QStringList{"-proj="} << "-Proj:P" << true << "";
    QTest::newRow("colon") << QStringList{"-Proj:/jobs/a=b.jQuenbar"} << "-Proj:P" << true << "/jobs/a=b.jQuenbar";
    // Whichever of "=" or ":" comes first separates name from value; the rest is value, as in the
    // "colon" row above.
    QTest::newRow("equals-before-colon") << QStringList{"-root=/x:y"} << "-Root:-R" << true << "/x:y";
}

void TestSharedRoutines::commandLineValue()
{
    QFETCH(QStringList, args);
    QFETCH(QString, option);
    QFETCH(bool, found);
    QFETCH(QString, value);
    // Pre-filled so the test shows that the routine overwrites the output in every case, clearing
    // it to empty when nothing is found.
    QString got = "stale";
    QCOMPARE(CommandLineValue(args, option, got), found);
    QCOMPARE(got, value);
}

void TestSharedRoutines::textToBool_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");   // 0 false, 1 true, -1 error
    // J, I, Y and "True" mean true in any case; N and "False" mean false, and empty text is false
    // unless a default is given.
    QTest::newRow("J") << "J" << 1;
    QTest::newRow("i") << "i" << 1;
    QTest::newRow("Y") << "Y" << 1;
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("FALSE") << "FALSE" << 0;
    QTest::newRow("n") << "n" << 0;
    QTest::newRow("empty") << "" << 0;
    // "0" and "yes" are not in the accepted set and raise EConvertError rather than returning
    // false.
    QTest::newRow("0") << "0" << -1;
    QTest::newRow("yes") << "yes" << -1;
}

void TestSharedRoutines::textToBool()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    if (expected < 0) {
        try {
            TextToBool(text);
            QFAIL("no error raised");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), text + " is not valid boolean value (Y,J,I,N,True,False)");
        }
    } else {
        QCOMPARE(TextToBool(text), expected == 1);
    }
    // The second argument is the result used for empty text.
    QCOMPARE(TextToBool(QString(), true), true);
    QCOMPARE(BoolToYN(true) + BoolToYN(false), QString("YN"));
}

void TestSharedRoutines::integerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    // Leading and trailing blanks (tab, CR and LF too) and a leading "+" are accepted. A sign
    // alone, an inner blank, hex notation or a value beyond int all fail and set the output to 0.
    QTest::newRow("plain") << "42" << true << 42;
    QTest::newRow("blanks") << " \t-17 \r\n" << true << -17;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("sign-only") << "-" << false << 0;
    QTest::newRow("empty") << "   " << false << 0;
    QTest::newRow("inner-blank") << "1 2" << false << 0;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("overflow") << "99999999999" << false << 0;
}

void TestSharedRoutines::integerText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // Starts at -1 so a failed parse is seen to reset the output to 0.
    int got = -1;
    QCOMPARE(TryTextToInt(text, got), valid);
    QCOMPARE(got, value);
    if (text != "99999999999")
        QCOMPARE(IsIntegerText(text), valid);
}

void TestSharedRoutines::settingsReadWriteBack()
{
    QMap<QString, QString> store;
    QStringList writes;
    // Installs a reader and a writer that replace the default settings storage; here both go to a
    // local map, and every write is logged.
    SetSettingsProcedures([&](const QString &n) { return store.value(n); },
                          [&](const QString &n, const QString &t) {
                              writes << n + "=" + t;
                              store[n] = t;
                          });
    // A missing setting returns its default and is written back at once. The three reads therefore
    // produce three writes, with the boolean stored as "1".
    QCOMPARE(ReadSetting("Font", "Courier"), QString("Courier"));
    QCOMPARE(ReadSettingInt("Width", 640), 640);
    QCOMPARE(ReadSettingBool("Max", true), true);
    QCOMPARE(writes, (QStringList{"Font=Courier", "Width=640", "Max=1"}));
    // The stored value now wins over the new default.
    QCOMPARE(ReadSetting("Font", "Other"), QString("Courier"));

    store["Width"] = "wide";
    writes.clear();
    QCOMPARE(ReadSettingInt("Width", 800), 800);   // not an integer: default, nothing written
    QVERIFY(writes.isEmpty());
    store["Max"] = "yes";
    QCOMPARE(ReadSettingBool("Max", true), false); // only "1" is true
    // Removes the procedures, whose lambdas refer to this function's locals. The next test then
    // reads and writes through QSettings again.
    SetSettingsProcedures({}, {});
}

void TestSharedRoutines::settingsThroughQSettings()
{
    // Program name and section together decide where QSettings keeps the values, checked below
    // under the key "Parameters/LastFolder".
    SetSettingsProgram("Quenbar Shell");
    SetSettingsSection("Parameters");
    QCOMPARE(ReadSetting("LastFolder", "/home/x"), QString("/home/x"));
    WriteSettingInt("Left", 12);
    QCOMPARE(ReadSettingInt("Left", 0), 12);
    // A value that was never written reads back as empty text.
    QCOMPARE(RegistrySettingsReader("NeverWritten"), QString());
    QSettings check(QSettings::NativeFormat, QSettings::UserScope, "Velmora", "Quenbar Shell");
    QCOMPARE(check.value("Parameters/LastFolder").toString(), QString("/home/x"));
    QVERIFY(check.contains("Parameters/NeverWritten"));   // a read creates the value
    // The file lies below the temporary folder because `initTestCase` redirected XDG_CONFIG_HOME.
    QVERIFY(check.fileName().startsWith(g_home->path()));
}

// Creates an empty file, making any missing parent folders first. A failing QVERIFY returns only
// from this helper, so the calling test goes on after recording the failure.
static void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

void TestSharedRoutines::findFiles_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<QStringList>("expected");
    // Extensions are a ";"-separated list matched without regard to case, and "*.*" accepts any
    // extension. Hidden entries (".hidden.xml" and everything in ".git") appear in no row.
    QTest::newRow("last*") << "last*" << "*.*" << QStringList{"lastprc.xml", "sub/lastobj.xml"};
    QTest::newRow("exact-name") << "Module Ranking.txt" << "*.*" << QStringList{"Module Ranking.txt"};
    // A bare "." entry in the extension list stands for files without an extension, so only README
    // matches.
    QTest::newRow("no-ext") << "*" << ".;" << QStringList{"README"};
    // An empty mask accepts every name, so only the extension list filters.
    QTest::newRow("ext-list-ci") << "" << ".XML;.txt" << QStringList{"Module Ranking.txt", "lastprc.xml", "xlastx.xml", "sub/lastobj.xml"};
    QTest::newRow("lead-star") << "*x" << ".xml" << QStringList{"xlastx.xml"};
    QTest::newRow("both-stars") << "*last*" << ".xml" << QStringList{"lastprc.xml", "xlastx.xml", "sub/lastobj.xml"};
    // `#` needs a digit, so only the file with four digits after "COMP" is found.
    QTest::newRow("digits") << "COMP####" << "*.*" << QStringList{"sub/COMP0001.met"};
}

void TestSharedRoutines::findFiles()
{
    QFETCH(QString, mask);
    QFETCH(QString, extensions);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    for (const char *f : {"lastprc.xml", "xlastx.xml", "Module Ranking.txt", "README", ".hidden.xml",
                          "sub/lastobj.xml", "sub/COMP0001.met", ".git/last.xml"})
        touch(dir.filePath(f));
    // Starts with one entry to show that FindFiles adds to the list rather than replacing it.
    QStringList found{"kept"};
    // Depth -1 searches every level, which is why files in "sub" are found.
    FindFiles(dir.path(), QString(), mask, -1, found, extensions);
    QCOMPARE(found.takeFirst(), QString("kept"));   // appends, never clears
    QStringList relative;
    // Relative paths make the rows independent of where the temporary folder lives, and both lists
    // are sorted because the search order is not part of the contract.
    for (const QString &f : found)
        relative << QDir(dir.path()).relativeFilePath(f);
    relative.sort();
    expected.sort();
    QCOMPARE(relative, expected);
}

void TestSharedRoutines::findFilesDepthAndOddRoots()
{
    QTemporaryDir dir;
    touch(dir.filePath("a.met"));
    touch(dir.filePath("s1/b.met"));
    touch(dir.filePath("s1/s2/c.met"));
    QStringList l;
    // Depth counts folder levels with the root as level 1: 0 finds nothing, 1 finds only a.met,
    // and 2 also finds s1/b.met.
    FindFilesToDepth(dir.path(), QString(), ".met", 0, l);
    QVERIFY(l.isEmpty());
    FindFilesToDepth(dir.path(), QString(), ".met", 1, l);
    QCOMPARE(l.size(), 1);
    l.clear();
    FindFilesToDepth(dir.path(), QString(), ".met", 2, l);
    QCOMPARE(l.size(), 2);
    l.clear();
    // The second argument names a subfolder to start in; from "s1" the search goes all the way
    // down and finds b.met and c.met.
    FindFilesByExtension(dir.path(), "s1", ".met", l);
    QCOMPARE(l.size(), 2);
    l.clear();
    // A folder link back to the root must not loop.
    QVERIFY(QFile::link(dir.path(), dir.filePath("s1/loop")));
    // Three files means each was found once, even though "s1/loop" leads back to the root.
    FindFilesByMask(dir.path(), QString(), "*", l, "*.*");
    QCOMPARE(l.size(), 3);
    l.clear();
    // A root that does not exist gives an empty list and raises nothing.
    FindFilesByExtension(dir.filePath("missing"), "x", ".met", l);
    QVERIFY(l.isEmpty());
}

void TestSharedRoutines::normalizePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("delim");
    QTest::addColumn<QString>("expected");
    // Only the given delimiter separates segments; "." segments are dropped and ".." removes the
    // segment before it.
    QTest::newRow("dot-seg") << "a\\.\\.\\b" << "\\" << "a\\b";
    QTest::newRow("lead-trail-dot") << "./a/b/." << "/" << "a/b";
    QTest::newRow("dotdot") << "a/b/../c" << "/" << "a/c";
    QTest::newRow("dotdot-twice") << "a/b/c/../../d" << "/" << "a/d";
    // ".." segments that have nothing above them to remove are kept.
    QTest::newRow("dotdot-above") << "../../x" << "/" << "../../x";
    // At an absolute root, surplus ".." segments are dropped rather than kept.
    QTest::newRow("abs-root") << "/a/../../b" << "/" << "/b";
    QTest::newRow("root-dotdot") << "/.." << "/" << "";
    // ".." cannot climb above a drive: "C:\..\x" stays on C:.
    QTest::newRow("drive") << "C:\\..\\x" << "\\" << "C:\\x";
    QTest::newRow("drive-only") << "C:\\.." << "\\" << "C:";
    QTest::newRow("drive-stop") << "C:\\a\\..\\..\\b" << "\\" << "C:\\b";
    // A trailing dot on the last name is removed, and a path of only "." becomes empty.
    QTest::newRow("trailing-dot") << "file." << "/" << "file";
    QTest::newRow("dot-only") << "." << "/" << "";
    QTest::newRow("dots-kept") << "a/.." << "/" << "";
    QTest::newRow("empty") << "" << "/" << "";
    // With "/" as the delimiter, `a\b` is one segment, so ".." removes all of it and only "c"
    // remains.
    QTest::newRow("mixed") << "a\\b/../c" << "/" << "c";
}

void TestSharedRoutines::normalizePath()
{
    QFETCH(QString, path);
    QFETCH(QString, delim);
    QFETCH(QString, expected);
    // The delimiter column holds one character; `[0]` takes it as a QChar.
    QCOMPARE(NormalizePath(path, delim[0]), expected);
}

void TestSharedRoutines::resolvePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    // An empty path resolves to the base itself.
    QTest::newRow("empty") << "" << "/work/out" << "/work/out";
    // A relative path is joined to the base and normalized: "/work/out" + "../in/a.txt" gives
    // "/work/in/a.txt".
    QTest::newRow("relative") << "../in/a.txt" << "/work/out" << "/work/in/a.txt";
    QTest::newRow("absolute") << "/etc/x" << "/work" << "/etc/x";
    // Absolute paths and paths with a drive letter come back as given, whatever the base is.
    QTest::newRow("drive") << "D:\\x" << "/work" << "D:\\x";
    // A base that already ends in "/" is not given a second one.
    QTest::newRow("trailing-base") << "a" << "/work/" << "/work/a";
}

void TestSharedRoutines::resolvePath()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(ResolvePath(path, base), expected);
    // A leading backslash or a letter with a colon makes a path absolute; a digit before the colon
    // is no drive letter, and the empty path is not absolute.
    QVERIFY(!IsAbsolutePath("") && IsAbsolutePath("\\x") && IsAbsolutePath("c:") && !HasDriveLetter("1:"));
    QCOMPARE(WithTrailingChar("", '/'), QString());
}

void TestSharedRoutines::copyAndMove()
{
    QTemporaryDir dir;
    const QString src = dir.filePath("src.bin");
    // A 20000-byte payload with one different byte, so a copy that loses or shifts data fails the
    // comparison.
    QByteArray payload(20000, 'x');
    payload[12345] = 'y';
    {
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(payload);
    }
    QDir().mkpath(dir.filePath("to"));
    CopyFileTo(src, dir.filePath("to"));   // into a folder: keeps the name
    QFile copied(dir.filePath("to/src.bin"));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), payload);
    copied.close();

    try {
        CopyFileTo(dir.filePath("none"), dir.filePath("x"));
        QFAIL("no error");
    } catch (const EFileError &e) {
        // The error message names the source that could not be opened.
        QCOMPARE(e.message(), "Can not open file " + dir.filePath("none"));
    }
    // A target folder that does not exist also raises EFileError.
    QVERIFY_THROWS_EXCEPTION(EFileError, CopyFileTo(src, dir.filePath("no/such/folder/x")));

    MoveFileTo(src, dir.filePath("moved.bin"));
    QVERIFY(!QFile::exists(src));
    QVERIFY(QFile::exists(dir.filePath("moved.bin")));
    try {
        // The source is gone after the first move, so a second move raises an error that names it.
        MoveFileTo(src, dir.filePath("again.bin"));
        QFAIL("no error");
    } catch (const EFileError &e) {
        QCOMPARE(e.message(), "Can not move file " + src);
    }
    QVERIFY(FileModifiedTime(dir.filePath("moved.bin")).isValid());
    // A missing file gives an invalid time instead of raising.
    QVERIFY(!FileModifiedTime(src).isValid());
    QVERIFY(FileHasAttribute(dir.filePath("to"), faDirectory));
    QVERIFY(!FileHasAttribute(dir.filePath("moved.bin"), faDirectory | faHidden));
}

void TestSharedRoutines::tempNamesAndEnvironment()
{
    // The name starts with "~", ends in the given extension, and no file is created for it.
    const QString a = UniqueTempFileName(".xml");
    QVERIFY(a.endsWith(".xml"));
    QVERIFY(QFileInfo(a).fileName().startsWith("~"));
    QVERIFY(!QFile::exists(a));
    QCOMPARE(TempFilePath("x.txt"), QDir(QDir::tempPath()).absoluteFilePath("x.txt"));

    qputenv("QUENBAR_TEST_VAR", "value");
    // `%NAME%` is replaced by the variable's value; an undefined name stays as written, and a lone
    // "%" is copied as is.
    QCOMPARE(ExpandEnvironment("a%QUENBAR_TEST_VAR%b"), QString("avalueb"));
    QCOMPARE(ExpandEnvironment("%QUENBAR_UNDEFINED%/%QUENBAR_TEST_VAR%"), QString("%QUENBAR_UNDEFINED%/value"));
    QCOMPARE(ExpandEnvironment("100% sure %"), QString("100% sure %"));
    // A known version key gives text and an unknown key gives empty text.
    QVERIFY(!ProgramVersionString("FileVersion").isEmpty());
    QVERIFY(ProgramVersionString("NoSuchKey").isEmpty());
}

void TestSharedRoutines::registerFileType()
{
    // Each call writes below XDG_DATA_HOME, which `initTestCase` redirected; the files are read
    // back below.
    QVERIFY(RegisterFileExtension(".jQuenbar", "Quenbar.Job"));
    QVERIFY(RegisterFileTypeIcon("Quenbar.Job", "quenbar"));
    QVERIFY(RegisterFileTypeVerb("Quenbar.Job", "OpenAdvanced", "Open advanced", "/opt/Quenbar -ShA -Proj:\"%1\""));
    QVERIFY(RegisterFileTypeVerb("Quenbar.Job", "Open", "Open", "/opt/Quenbar -Proj:\"%1\""));
    const QString data = g_home->filePath("data");
    const QString mime = TextFile::readText(data + "/mime/packages/velmora-quenbar-job.xml");
    QVERIFY(mime.contains("<glob pattern=\"*.jQuenbar\"/>"));
    QVERIFY(mime.contains("<icon name=\"quenbar\"/>"));
    const QString entry = TextFile::readText(data + "/applications/velmora-quenbar-job-open.desktop");
    // The quoted `%1` placeholder of the command becomes a bare `%f` in the desktop entry.
    QVERIFY(entry.contains("Exec=/opt/Quenbar -Proj:%f"));
    QVERIFY(entry.contains("MimeType=application/x-velmora-quenbar-job;"));
    QVERIFY(TextFile::readText(data + "/applications/mimeapps.list").contains("velmora-quenbar-job-open.desktop"));

    // An unusable data folder is reported as false, never raised.
    const QString blocker = g_home->filePath("blocker");
    touch(blocker);
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    QVERIFY(!RegisterFileExtension(".x", "Other"));
    QVERIFY(!RegisterFileTypeVerb("Other", "Open", "Open", "x"));
    // Restores the data folder that `initTestCase` set.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
}

void TestSharedRoutines::sortAndFind()
{
    // Each entry is name=value; ListName gives the part before "=", or the whole text for "c".
    QStringList list{"b=1", QString::fromUtf8("Ábel=2"), "a=3", "B=4", "c", "A=5", "b=6"};
    int calls = 0;
    // The callback must be called at least once during the sort.
    SortListByName(list, [&] { ++calls; });
    QVERIFY(calls > 0);
    for (int i = 1; i < list.size(); ++i)
        QVERIFY2(CompareText(ListName(list[i - 1]), ListName(list[i])) <= 0, qPrintable(list.join(' ')));
    const int b = FindFirstByName(list, "b");
    QVERIFY(b >= 0);
    // The returned index is the first of its name: the entry before it, if any, has a different
    // name.
    QVERIFY(b == 0 || ListName(list[b - 1]) != "b");
    // Names match without regard to case, so the entry found may be "b" or "B".
    QCOMPARE(ListName(list[b]).toLower(), QString("b"));
    QCOMPARE(FindFirstByName(list, "zz"), -1);
    QCOMPARE(FindFirstByName(list, "c"), int(list.indexOf("c")));
    QCOMPARE(FindFirstByName({}, "a"), -1);

    // A large list with many equal names sorts without trouble.
    QStringList big;
    // 20000 lines over 7 names: 20000 = 7 × 2857 + 1, so n0 occurs 2858 times and every other name
    // 2857 times.
    for (int i = 0; i < 20000; ++i)
        big << QString("n%1=%2").arg(i % 7).arg(i);
    SortListByName(big);
    QCOMPARE(ListName(big.first()), QString("n0"));
    QCOMPARE(ListName(big.last()), QString("n6"));
    // In sorted order the first "n3" comes right after every smaller name: 2858 + 2857 + 2857 =
    // 8572 lines.
    const int firstN3 = int(std::count_if(big.cbegin(), big.cend(), [](const QString &l) { return ListName(l) < "n3"; }));
    QCOMPARE(FindFirstByName(big, "n3"), firstN3);
}

void TestSharedRoutines::nameValueTexts()
{
    // A line without "=" has no name, and "=empty name" has an empty one.
    QStringList lines{"; no name", "Key=a=b", "KEY=second", "=empty name"};
    // Names compare without regard to case, and the first match wins, so "KEY=second" is never
    // found.
    QCOMPARE(IndexOfNameIn(lines, "key"), 1);
    QCOMPARE(ValueOfNameIn(lines, "kEy"), QStringLiteral("a=b"));   // everything after the first "="
    QCOMPARE(IndexOfNameIn(lines, "; no name"), -1);
    // Replaces only the value of the first match and keeps the name's case as it stands in the
    // list.
    SetValueOfNameIn(lines, "KEY", "c");
    QCOMPARE(lines[1], QStringLiteral("Key=c"));
    // A name not in the list is appended, here with an empty value.
    SetValueOfNameIn(lines, "New", "");
    QCOMPARE(lines.last(), QStringLiteral("New="));

    // Items come from between the first "(" and its matching ")". They are split at commas outside
    // quotes, trimmed of blanks, and stripped of their quotes.
    QCOMPARE(ParenthesisedItems("(DirDepth=2,Rules=N, \"A,B\" )"), (QStringList{"DirDepth=2", "Rules=N", "A,B"}));
    // Nested parentheses stay inside their item, and text outside the list is ignored.
    QCOMPARE(ParenthesisedItems("x(a,(b),c)y"), (QStringList{"a", "(b)", "c"}));
    QVERIFY(ParenthesisedItems("no list").isEmpty());
    // A ")" before any "(" gives no items.
    QVERIFY(ParenthesisedItems(")(").isEmpty());

    // A "0" is put in front before converting, so empty text gives 0; for "x" the error message
    // quotes the prefixed text "0x".
    QCOMPARE(ZeroPrefixedInt(""), 0);
    QCOMPARE(ZeroPrefixedInt("75"), 75);
    try {
        ZeroPrefixedInt("x");
        QFAIL("no conversion error");
    } catch (const EConvertError &e) {
        QCOMPARE(e.message(), QStringLiteral("'0x' is not a valid integer value"));
    }
}

void TestSharedRoutines::programFile_data()
{
    // Backslashes in the result become "/". The file as written wins; otherwise the name without
    // ".exe", in any case, is used when that file exists.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("exists");
    QTest::newRow("as written") << QStringList{"a/Tool.exe", "a/Tool"} << "a/Tool.exe" << "a/Tool.exe" << true;
    QTest::newRow("without .exe") << QStringList{"a/Tool"} << "a/Tool.exe" << "a/Tool" << true;
    QTest::newRow("any case") << QStringList{"a/Tool"} << "a/Tool.EXE" << "a/Tool" << true;
    QTest::newRow("backslashes") << QStringList{"a/b/Tool"} << "a\\b\\Tool.exe" << "a/b/Tool" << true;
    QTest::newRow("neither") << QStringList{} << "a\\Tool.exe" << "a/Tool.exe" << false;
    // Only ".exe" is dropped; other extensions stay even when the bare name exists.
    QTest::newRow("other extension kept") << QStringList{"a/Tool"} << "a/Tool.com" << "a/Tool.com" << false;
    // A folder of that name does not count as the program, so the name stays as given and does not
    // exist.
    QTest::newRow("a folder is no program") << QStringList{"a/Tool/x"} << "a/Tool.exe" << "a/Tool.exe" << false;
}

void TestSharedRoutines::programFile()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    for (const QString &f : existing) {
        QDir().mkpath(QFileInfo(dir.filePath(f)).absolutePath());
        QFile file(dir.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Expected paths are relative, so the test puts the temporary folder in front of both sides.
    const QString base = dir.path() + QLatin1Char('/');
    QCOMPARE(ProgramFile(base + path), base + expected);
    QCOMPARE(ProgramFileExists(base + path), exists);
    // An empty path gives empty text.
    QCOMPARE(ProgramFile(QString()), QString());
}

void TestSharedRoutines::externalEditor_data()
{
    QTest::addColumn<QString>("visual");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("currentFile");
    QTest::addColumn<QString>("defaultName");   // "bin/" stands for the folder on the PATH
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // The three ways an editor start can end: run a program, hand the file to the desktop, or do
    // nothing.
    const int program = int(TEditorStart::TKind::Program), desktop = int(TEditorStart::TKind::DesktopFile),
              nothing = int(TEditorStart::TKind::Nothing);
    // VISUAL is split like a command line: the quotes group "-x y" into one argument. The program
    // is then looked up on PATH.
    QTest::newRow("VISUAL with its arguments") << "ed --wait \"-x y\"" << "other" << "" << "" << "bin/ed" << program
                                               << "bin/ed" << QStringList{"--wait", "-x y"};
    // EDITOR is used when VISUAL is not set.
    QTest::newRow("EDITOR without VISUAL") << "" << "ed" << "?" << "" << "bin/ed" << program << "bin/ed" << QStringList{};
    // A program not found on PATH keeps its name as given.
    QTest::newRow("not on the PATH: as named") << "" << "gone -n" << "" << "" << "gone" << program << "gone"
                                                << QStringList{"-n"};
    // When the field holds the default editor, that editor runs with its arguments from VISUAL.
    QTest::newRow("the field shows the default") << "ed --wait" << "" << "bin/ed" << "" << "bin/ed" << program
                                                 << "bin/ed" << QStringList{"--wait"};
    // Any other program in the field runs as it is, without the environment's arguments.
    QTest::newRow("a program chosen in the field") << "ed --wait" << "" << "/opt/x/Pad.exe" << "" << "bin/ed" << program
                                                   << "/opt/x/Pad.exe" << QStringList{};
    // Without VISUAL and EDITOR the default name is "@", and the desktop opens the current file.
    QTest::newRow("no user editor: the desktop opens the file")
        << "" << "" << "@" << "/r/Exports/A.log" << "@" << desktop << "" << QStringList{};
    // With no editor and no file there is nothing to start.
    QTest::newRow("no user editor and no file") << "" << "" << "" << "" << "@" << nothing << "" << QStringList{};
}

// The external editor is the user's (VISUAL, else EDITOR), else the desktop's
// handler for the file in front; a program chosen in the field runs as it is.
void TestSharedRoutines::externalEditor()
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    QFile ed(bin + "/ed");
    QVERIFY(ed.open(QIODevice::WriteOnly));
    // The empty "ed" must be executable to be found on PATH.
    ed.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ed.close();
    // Replaces the three letters "bin" with the real folder, so "bin/ed" becomes the temporary
    // folder's "bin/ed". Other texts are left alone.
    const auto expand = [&bin](QString text) { return text.startsWith("bin/") ? text.replace(0, 3, bin) : text; };
    // A fresh environment that holds only what the row sets, so the user's own VISUAL or EDITOR
    // cannot affect the result.
    QProcessEnvironment env;
    env.insert("PATH", bin);
    QFETCH(QString, visual);
    QFETCH(QString, editor);
    if (!visual.isEmpty())
        env.insert("VISUAL", visual);
    if (!editor.isEmpty())
        env.insert("EDITOR", editor);
    QFETCH(QString, defaultName);
    QCOMPARE(DefaultEditorName(env), expand(defaultName));
    QFETCH(QString, field);
    QFETCH(QString, currentFile);
    const TEditorStart start = ExternalEditorStart(expand(field), currentFile, env);
    QFETCH(int, kind);
    QCOMPARE(int(start.Kind), kind);
    QFETCH(QString, program);
    QCOMPARE(start.Program, expand(program));
    QFETCH(QStringList, arguments);
    QCOMPARE(start.Arguments, arguments);
    // Only a desktop start carries the file; the other kinds leave it empty.
    QCOMPARE(start.File, kind == int(TEditorStart::TKind::DesktopFile) ? currentFile : QString());
}

void TestSharedRoutines::toolRoot()
{
    QTemporaryDir dir;
    // The last folder is "TOOLS", while the call below names "Tools"; the match ignores case.
    const QString tools = dir.path() + QStringLiteral("/X/TOOLS");
    QVERIFY(QDir().mkpath(tools));
    QCOMPARE(ToolRootOf(tools + "/", "Tools", "\\Test\\Brisel"), tools);   // stays without the install folder
    QVERIFY(QDir().mkpath(tools + "/Test/Brisel"));
    // Once the install subfolder exists, it is appended, with its backslashes written as "/".
    QCOMPARE(ToolRootOf(tools, "Tools", "\\Test\\Brisel"), tools + "/Test/Brisel");
    // A folder whose last part is not the named one comes back unchanged.
    QCOMPARE(ToolRootOf(dir.path() + "/X", "Tools", "\\Test\\Brisel"), dir.path() + "/X");
}

// Runs the tests under a QCoreApplication, with no GUI. The moc include below is required because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSharedRoutines)
#include "tst_sharedroutines.moc"
