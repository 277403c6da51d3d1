/*
 * Qt Test suite for TWorkbenchSettings. It covers command-line parsing, key lookup in the settings
 * text, finding and saving the settings file, applying run-control values, finding DOSBox,
 * mirroring its flag and registering the job file type. Each test runs in a fresh temporary folder
 * made by init, with a "bin" subfolder that holds the program path, its settings file and the
 * mirror file. Each test also gets a fresh TTestReporter, which collects messages and severities
 * and supplies canned answers to questions and file dialogs. Settings text must be loaded or set
 * before ApplySettings, LocateDosBox or any lookup is called.
 */
#include "ScopeGuard.h"
#include "WorkbenchSettings.h"
#include "WsdlGenerator.h"

#include "Errors.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"
#include "TestFiles.h"
#include "core/TestReporter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Message template for a rejected boolean, with %1 filled by the rejected value. Tests compare the
// whole text of the raised conversion error against it.
const QString kNoBool = QStringLiteral("%1 is not valid boolean value (Y,J,I,N,True,False)");

// A stand-in for DOSBox: records its arguments and SDL drivers in its working
// folder and, when asked the way the workbench asks, writes the configuration.
bool writeFakeDosBox(const QString &path, bool writesConfig)
{
    QFile f(path);
    // Returning false lets the caller's QVERIFY fail at once instead of later running a missing or
    // broken program.
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Each argument goes on its own line of dosbox-args.txt in the current directory, so tests
    // find it in whatever folder the program was started in. The second line records the two SDL
    // driver variables.
    QByteArray script = "#!/bin/sh\n"
                        "printf '%s\\n' \"$@\" > dosbox-args.txt\n"
                        "printf '%s\\n' \"$SDL_VIDEODRIVER\" \"$SDL_AUDIODRIVER\" > dosbox-env.txt\n";
    // The config file is created only when writesConfig is set and the first two arguments are
    // exactly the writeconf request. Otherwise the run leaves no config, which lets tests see a
    // candidate being rejected.
    if (writesConfig)
        script += "if [ \"$1\" = \"-c\" ] && [ \"$2\" = \"CONFIG -writeconf DOSBox.config\" ]; then\n"
                  "  echo '[sdl]' > DOSBox.config\n"
                  "fi\n";
    // A short write would leave a truncated script, so the byte count must match the whole script.
    if (f.write(script) != script.size())
        return false;
    // Closing first flushes the content before the file is made executable.
    f.close();
    // Owner-only read, write and execute. The result tells the caller whether the script can be
    // run.
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

// Qt Test runs each private slot as a test between init and cleanup. A slot ending in _data
// supplies the rows for the slot of the same name.
class TestWorkbenchSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void valueLookup();

    void locateSettingsFile_data();
    void locateSettingsFile();
    void locateSettingsFileMissing();

    void applySettings_data();
    void applySettings();
    void serviceAddressReachesTheGenerator();
    void askAfterProblems_data();
    void askAfterProblems();

    void saveSettingsText_data();
    void saveSettingsText();
    void saveSettingsTextFailure_data();
    void saveSettingsTextFailure();
    void dateWrittenText();

    void locateDosBoxCandidate_data();
    void locateDosBoxCandidate();
    void locateDosBoxManual_data();
    void locateDosBoxManual();
    void locateDosBoxCancelled();
    void locateDosBoxFromSettings();
    void mirrorIntoShellSettings_data();
    void mirrorIntoShellSettings();

    void toolRoot_data();
    void toolRoot();
    void converterDefault_data();
    void converterDefault();
    void captionAndFilter_data();
    void captionAndFilter();

    void registerJobFileType();
    void exampleSettings();

private:
    // Joins a relative name to the temporary folder and cleans it, so a trailing "/" or doubled
    // separators vanish. Expected paths are compared in this normalised form.
    QString path(const QString &rel) const { return QDir::cleanPath(m_dir->path() + QLatin1Char('/') + rel); }
    // No file exists at the program path; only its folder and name matter to the settings code.
    QString programPath() const { return path("bin/Quenbar"); }
    QString settingsPath() const { return path("bin/Quenbar.INI"); }
    // Second settings file beside the program, into which the DOSBox flag is mirrored.
    QString mirrorPath() const { return path("bin/Quenbar_Mireth.INI"); }
    // Settings file written to the program folder and loaded; no DOSBox is found.
    std::unique_ptr<TWorkbenchSettings> loaded(const QStringList &lines);

    // Recreated for every test and dropped in cleanup, so files never carry over from one test to
    // the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by every TWorkbenchSettings a test creates. Because it is recreated per test, its
    // message count and severity start from nothing.
    std::unique_ptr<TTestReporter> m_bar;
};

void TestWorkbenchSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failure here aborts the test before its slot runs.
    QVERIFY(m_dir->isValid());
    // The program and settings paths all live under "bin", so that folder must exist before any
    // file is written.
    QVERIFY(QDir().mkpath(path("bin")));
    m_bar = std::make_unique<TTestReporter>();
}

void TestWorkbenchSettings::cleanup()
{
    // Both are released after every test; dropping the QTemporaryDir removes the folder with
    // everything written into it.
    m_bar.reset();
    m_dir.reset();
}

std::unique_ptr<TWorkbenchSettings> TestWorkbenchSettings::loaded(const QStringList &lines)
{
    // LoadSettingsText reads from disk, so the file has to exist first.
    TextFile::writeLines(settingsPath(), lines);
    auto s = std::make_unique<TWorkbenchSettings>(m_bar.get(), programPath());
    // Installed before loading and applying so that no real DOSBox search runs. Tests that need
    // DOSBox replace it afterwards.
    s->FindDosBoxCandidates = [] { return QStringList(); };
    // The file was just written beside the program, so this loads it instead of throwing EAbort.
    s->LoadSettingsText();
    return s;
}

// ---- Command line and text --------------------------------------------------------

void TestWorkbenchSettings::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("hasRoot");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("hasProj");
    QTest::addColumn<QString>("proj");
    QTest::addColumn<bool>("showAdvanced");
    QTest::addColumn<bool>("registerType");
    QTest::addColumn<QString>("autoRun");

    // Rows show a value given either as the next argument or after "=", switch names matched in
    // any case, "-shell" acting like "-Register", a trailing "-" switching a flag off, and a
    // switch that is followed by another switch getting no value.
    QTest::newRow("none") << QStringList() << false << "" << false << "" << false << false << "";
    QTest::newRow("long forms") << QStringList{"-Root", "/opt/Tools", "-Proj", "/jobs/a.jQuenbar", "-ShowAdvanced", "-Register"}
                                << true << "/opt/Tools" << true << "/jobs/a.jQuenbar" << true << true << "";
    QTest::newRow("short forms") << QStringList{"-r=/opt/Tools", "-P=/jobs/a.jQuenbar", "-SHA", "-shell"} << true
                                 << "/opt/Tools" << true << "/jobs/a.jQuenbar" << true << true << "";
    QTest::newRow("registered command") << QStringList{"-sha", "-root", "/opt/Tools", "-proj", "/jobs/b.jQuenbar"}
                                        << true << "/opt/Tools" << true << "/jobs/b.jQuenbar" << true << false << "";
    QTest::newRow("switched off") << QStringList{"-sha-", "-register-"} << false << "" << false << "" << false << false
                                  << "";
    QTest::newRow("value missing") << QStringList{"-root", "-sha"} << false << "" << false << "" << true << false << "";
    QTest::newRow("auto run") << QStringList{"-ar", "nightly"} << false << "" << false << "" << false << false
                              << "nightly";
}

void TestWorkbenchSettings::commandLine()
{
    QFETCH(QStringList, args);
    // The list holds only the arguments, without the program name.
    const TWorkbenchCommandLine c = TWorkbenchCommandLine::parse(args);
    QTEST(c.HasRoot, "hasRoot");
    QTEST(c.Root, "root");
    QTEST(c.HasProj, "hasProj");
    QTEST(c.Proj, "proj");
    QTEST(c.ShowAdvanced, "showAdvanced");
    QTEST(c.Register, "registerType");
    QTEST(c.AutoRun, "autoRun");
    // HasAutoRun has no column; it is expected to be set exactly when an auto-run name is
    // expected.
    QFETCH(QString, autoRun);
    QCOMPARE(c.HasAutoRun, !autoRun.isEmpty());
}

void TestWorkbenchSettings::valueLookup()
{
    TWorkbenchSettings s(m_bar.get(), programPath());
    // The text holds a commented copy of the key, a bare name without "=", two assignments that
    // differ only in case, and a value that itself contains "=".
    s.setText("; Runcontrol.DebugMode=Y in a comment\n"
              "Runcontrol.DebugMode\n"
              "runcontrol.debugmode=J\n"
              "Runcontrol.DebugMode=N\n"
              "Key=a=b");
    // The lookup ignores case and skips the comment and the bare name. The first assignment wins,
    // so "J" is found, not "N".
    QCOMPARE(s.ValueOf("RUNCONTROL.DEBUGMODE"), QString("J"));
    // Only the first "=" separates name from value.
    QCOMPARE(s.ValueOf("Key"), QString("a=b"));
    QCOMPARE(s.ValueOf("Missing"), QString());

    // SetValue rewrites only the first matching line (index 2) and keeps that line's own spelling
    // of the name. The later duplicate stays as it was.
    s.SetValue("Runcontrol.DebugMode", "Y");
    QCOMPARE(s.Lines().value(2), QString("runcontrol.debugmode=Y"));
    QCOMPARE(s.Lines().value(3), QString("Runcontrol.DebugMode=N"));
    // An unknown key is appended, so the five lines become six.
    s.SetValue("New.Key", "1");
    QCOMPARE(s.Lines().size(), 6);
    QCOMPARE(s.Lines().last(), QString("New.Key=1"));
    // Text joins the lines with "\n" between them and adds none at the end: six lines give five
    // newlines.
    QCOMPARE(s.Text().count('\n'), 5);
}

// ---- Settings file location -----------------------------------------------------

void TestWorkbenchSettings::locateSettingsFile_data()
{
    QTest::addColumn<bool>("devExists");
    QTest::addColumn<bool>("normalExists");
    QTest::addColumn<QString>("expected");
    // The development copy lives in "_Quenbar.Src" beside the program folder. It wins whenever it
    // exists.
    QTest::newRow("development preferred") << true << true << "_Quenbar.Src/Quenbar.INI";
    QTest::newRow("development only") << true << false << "_Quenbar.Src/Quenbar.INI";
    QTest::newRow("normal only") << false << true << "bin/Quenbar.INI";
}

void TestWorkbenchSettings::locateSettingsFile()
{
    QFETCH(bool, devExists);
    QFETCH(bool, normalExists);
    QFETCH(QString, expected);
    if (devExists) {
        QVERIFY(QDir().mkpath(path("_Quenbar.Src")));
        TextFile::writeLines(path("_Quenbar.Src/Quenbar.INI"), {"Origin=dev"});
    }
    if (normalExists)
        TextFile::writeLines(settingsPath(), {"Origin=normal"});

    // Only the program path is given; nothing is read until LoadSettingsText.
    TWorkbenchSettings s(m_bar.get(), programPath());
    s.LoadSettingsText();
    QCOMPARE(s.SettingsFilePath(), path(expected));
    // The resolved path is absolute even though it is found relative to the program folder.
    QVERIFY(QFileInfo(s.SettingsFilePath()).isAbsolute());
    // Proves which copy was actually read, not just which path was chosen.
    QCOMPARE(s.ValueOf("Origin"), QString(devExists ? "dev" : "normal"));
    QCOMPARE(s.SettingsCaption(), "Product ini file : " + path(expected));
    QVERIFY(s.SettingsLoaded());
    // Severity 0 means nothing was reported.
    QCOMPARE(m_bar->Severity(), 0);

    // Resolved once: later calls keep the path even when the file is gone.
    QVERIFY(QFile::remove(path(expected)));
    QCOMPARE(s.LocateSettingsFile(), path(expected));
}

void TestWorkbenchSettings::locateSettingsFileMissing()
{
    TWorkbenchSettings s(m_bar.get(), programPath());
    int unavailable = 0;
    // The callback checks the reporter at the moment it is called, which fixes the order of the
    // notice and the first message.
    s.OnSettingsUnavailable = [&] {
        ++unavailable;
        // The window learns of it before the message is reported.
        QCOMPARE(m_bar->Messages(), QString("- No ini file is available for Quenbar"));
    };
    // After reporting, loading aborts with EAbort instead of carrying on with empty text.
    QVERIFY_THROWS_EXCEPTION(EAbort, s.LoadSettingsText());
    QCOMPARE(unavailable, 1);
    QVERIFY(!s.SettingsLoaded());
    // When no file exists the path still falls back to the normal location beside the program.
    QCOMPARE(s.SettingsFilePath(), settingsPath());
    // Each message starts with "- ", and messages are joined with CRLF.
    QCOMPARE(m_bar->Messages(), "- No ini file is available for Quenbar\r\n- Cannot access product ini file - "
                                    + settingsPath());
    // A missing file gives severity 2, above the 1 that a cancelled DOSBox search gives.
    QCOMPARE(m_bar->Severity(), 2);
}

// ---- Applying --------------------------------------------------------------------

void TestWorkbenchSettings::applySettings_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("dosBox");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("blind");
    QTest::addColumn<bool>("capture");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("deleteAfter");
    QTest::addColumn<bool>("deleteControl");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("consoleShown");   // -1: not reached

    // Key prefix; each row appends its own value.
    const QString limitKey = "Runcontrol.SystemBigDirectoryLimit=";
    // With no keys the limit stays 50, and the console log callback is called with false (0).
    QTest::newRow("defaults") << QStringList() << false << "" << false << false << false << false << false << 50 << 0;
    // An empty value and a zero both keep the default limit of 50.
    QTest::newRow("limit empty") << QStringList{limitKey} << false << "" << false << false << false << false << false
                                 << 50 << 0;
    QTest::newRow("limit zero") << QStringList{limitKey + "0"} << false << "" << false << false << false << false
                                << false << 50 << 0;
    QTest::newRow("limit 75") << QStringList{limitKey + "75"} << false << "" << false << false << false << false
                              << false << 75 << 0;
    // The first assignment wins even when a later line spells the key in another case.
    QTest::newRow("limit first line wins")
        << QStringList{limitKey + "75", "runcontrol.systembigdirectorylimit=10"} << false << "" << false << false
        << false << false << false << 75 << 0;
    // The error message shows the value with a "0" in front ("x" becomes "0x"). That prefix is
    // also why an empty value reads as zero.
    QTest::newRow("limit not a number") << QStringList{limitKey + "x"} << false << "'0x' is not a valid integer value"
                                        << false << false << false << false << false << 50 << 0;
    // Blind run takes effect only without DOSBox; when DOSBox is active, BlindRun reads false.
    QTest::newRow("blind run without DOSBox") << QStringList{"Runcontrol.Blindrun=Y"} << false << "" << true << false
                                              << false << false << false << 50 << 0;
    QTest::newRow("blind run with DOSBox") << QStringList{"Runcontrol.UseDOSBox=Y", "Runcontrol.Blindrun=Y"} << true
                                           << "" << false << false << false << false << false << 50 << 0;
    // Capture log without DOSBox shows the console log (1). With DOSBox it is off and the log is
    // hidden (0).
    QTest::newRow("capture log without DOSBox") << QStringList{"Runcontrol.CaptureLog=y"} << false << "" << false
                                                << true << false << false << false << 50 << 1;
    QTest::newRow("capture log with DOSBox") << QStringList{"Runcontrol.UseDOSBox=True", "Runcontrol.CaptureLog=Y"}
                                             << true << "" << false << false << false << false << false << 50 << 0;
    QTest::newRow("flags") << QStringList{"Runcontrol.DebugMode=J", "Runcontrol.DeleteAfter=I",
                                          "Runcontrol.SystemDeleteAfterControl=True"}
                           << false << "" << false << false << true << true << true << 50 << 0;
    // Blind run was already applied when the bad DebugMode value raised the error. The console
    // callback was never reached (-1), so it runs after the boolean values.
    QTest::newRow("invalid boolean") << QStringList{"Runcontrol.Blindrun=Y", "Runcontrol.DebugMode=Maybe"} << false
                                     << kNoBool.arg("Maybe") << true << false << false << false << false << 50 << -1;
    // A key whose value this test never reads is still checked as a boolean.
    QTest::newRow("invalid boolean validated only") << QStringList{"SpecViewer.CompressedTree=x"} << false
                                                    << kNoBool.arg("x") << false << false << false << false << false
                                                    << 50 << -1;
    // DOSBox is already active when the bad Blindrun value is met.
    QTest::newRow("invalid boolean under DOSBox") << QStringList{"Runcontrol.UseDOSBox=Y", "Runcontrol.Blindrun=Q"}
                                                  << true << kNoBool.arg("Q") << false << false << false << false
                                                  << false << 50 << -1;
    // The buffer size is converted after the other values. Debug mode and the limit of 80 are
    // already in place when its error is raised.
    QTest::newRow("invalid buffer size after the rest")
        << QStringList{"Runcontrol.DebugMode=Y", "FileCopy.SystemIOBuffSize=200k", limitKey + "80"} << false
        << "'0200k' is not a valid integer value" << false << false << true << false << false << 80 << 0;
}

void TestWorkbenchSettings::applySettings()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, dosBox);
    QFETCH(QString, error);

    // The leading comment line mirrors the header of a real settings file.
    auto s = loaded(QStringList{"; workbench"} + keys);
    if (dosBox) {
        // An existing program and configuration: DOSBox is taken without running it.
        TextFile::writeLines(path("dosbox"), {"x"});
        TextFile::writeLines(path("bin/DOSBox.config"), {"[sdl]"});
        const QString program = path("dosbox");
        // Captured by value because the lambda outlives this block.
        s->FindDosBoxCandidates = [program] { return QStringList{program}; };
    }
    // -1 stays if OnShowConsoleLog is never called.
    int consoleShown = -1;
    s->OnShowConsoleLog = [&](bool on) { consoleShown = on ? 1 : 0; };

    QString raised;
    // Only conversion errors are caught; any other exception fails the test.
    try {
        s->ApplySettings(false);
    } catch (const EConvertError &e) {
        raised = e.message();
    }
    QCOMPARE(raised, error);
    QCOMPARE(s->DOSBoxActive(), dosBox);
    QTEST(s->BlindRun(), "blind");
    QTEST(s->CaptureLog(), "capture");
    QTEST(s->DebugMode(), "debug");
    QTEST(s->DeleteAfter(), "deleteAfter");
    QTEST(s->DeleteAfterControl(), "deleteControl");
    QTEST(s->BigDirectoryLimit(), "limit");
    QTEST(consoleShown, "consoleShown");
    // Conversion errors are raised to the caller, never passed through the reporter.
    QCOMPARE(m_bar->messageCount(), 0);
}

// The generators take the service address from the settings when they are applied.
void TestWorkbenchSettings::serviceAddressReachesTheGenerator()
{
    // The address is global state inside WsdlGenerator. The guard clears it when the test ends,
    // even on failure, so later tests see the default.
    const TScopeGuard reset([] { WsdlGenerator::SetServiceAddress(QString()); });
    auto s = loaded(QStringList{"Generate.ServiceAddress=https://soap.example.invalid/x/"});
    s->ApplySettings(false);
    // ServiceAddress appends the port name to the configured address.
    QCOMPARE(WsdlGenerator::ServiceAddress("Port"), QString("https://soap.example.invalid/x/Port"));
    auto d = loaded(QStringList{"; no address"});
    d->ApplySettings(false);
    // Applying settings that lack the key brings back the default rather than keeping the previous
    // address.
    QCOMPARE(WsdlGenerator::ServiceAddress("Port"), WsdlGenerator::DefaultServiceAddress() + "Port");
}

void TestWorkbenchSettings::askAfterProblems_data()
{
    QTest::addColumn<bool>("ask");
    QTest::addColumn<QString>("problem");   // "", "warning" or "dosbox" (search cancelled)
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("warning, yes") << true << "warning" << int(mbYes) << true << true;
    QTest::newRow("warning, no") << true << "warning" << int(mbNo) << true << false;
    QTest::newRow("DOSBox search cancelled, yes") << true << "dosbox" << int(mbYes) << true << true;
    // With no warning and no DOSBox problem there is nothing to ask about, so no question and no
    // rewrite.
    QTest::newRow("nothing held") << true << "" << int(mbYes) << false << false;
    // Without ask, even a pending warning leads to no question.
    QTest::newRow("without ask") << false << "warning" << int(mbYes) << false << false;
}

void TestWorkbenchSettings::askAfterProblems()
{
    QFETCH(bool, ask);
    QFETCH(QString, problem);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, rewritten);

    // Only the "dosbox" row asks for DOSBox. Its search finds no candidates and, as the row's
    // comment says, ends as a cancelled search.
    const QStringList lines{"; workbench", QString("Runcontrol.UseDOSBox=") + (problem == "dosbox" ? "Y" : "N")};
    auto s = loaded(lines);
    // The raw bytes are kept so that "not rewritten" can be checked byte for byte.
    const QByteArray before = fileBytes(settingsPath());
    if (problem == "warning")
        m_bar->ShowWarning("Something to look at");
    // Canned answer for the yes/no question that ApplySettings may ask.
    m_bar->answerMessage(answer);
    s->ApplySettings(ask);

    const QList<TTestReporter::TQuestion> messages = m_bar->askedMessages();
    QCOMPARE(messages.size(), asked ? 1 : 0);
    if (asked) {
        // Only the end of the text is fixed; anything may come before it.
        QVERIFY(messages[0].text.endsWith("Errors occured durig installation, rewrite ini file?"));
        QCOMPARE(messages[0].buttons, int(mbYesNo));
        // The question was shown through a message box.
        QVERIFY(m_bar->UseMessageBox());
    }
    const QStringList onDisk = TextFile::readLines(settingsPath());
    if (rewritten) {
        // A rewrite inserts the "Date Written" stamp as the second line, so the file grows by one
        // line.
        QCOMPARE(onDisk.size(), lines.size() + 1);
        QVERIFY(onDisk[1].startsWith("Date Written="));
    } else {
        QCOMPARE(fileBytes(settingsPath()), before);
    }
}

// ---- Writing ---------------------------------------------------------------------

void TestWorkbenchSettings::saveSettingsText_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("stampLine");
    QTest::addColumn<bool>("inserted");
    // With no stamp present, it is inserted at index 1, after the header line.
    QTest::newRow("inserted as second line") << QStringList{"; Quenbar", "A=1", "B=2"} << 1 << true;
    // An existing stamp is updated in place at index 3, even though its name is in another case.
    QTest::newRow("existing value updated") << QStringList{"; Quenbar", "A=1", "B=2", "date written=01.01.2020 10:00:00"}
                                            << 3 << false;
    // The empty line gives way, so that no second stamp line is left behind.
    QTest::newRow("empty value moves to the second line") << QStringList{"; Quenbar", "A=1", "Date Written="} << 1
                                                         << false;
    // A single line gets the stamp after it, at index 1.
    QTest::newRow("single line") << QStringList{"A=1"} << 1 << true;
    // Empty text ends up with the stamp as its only line.
    QTest::newRow("empty text") << QStringList() << 0 << true;
}

void TestWorkbenchSettings::saveSettingsText()
{
    QFETCH(QStringList, lines);
    QFETCH(int, stampLine);
    QFETCH(bool, inserted);
    TWorkbenchSettings s(m_bar.get(), programPath());
    // An old file makes LocateSettingsFile resolve to this path. Its content is then replaced by
    // the lines set below.
    TextFile::writeLines(settingsPath(), {"Old=1"});
    // The path is resolved without loading anything; setLines supplies the text.
    s.LocateSettingsFile();
    s.setLines(lines);
    int changed = 0;
    s.OnTextChanged = [&] { ++changed; };

    // The save is bracketed by two clock readings so that the stamp can be matched against each
    // second in between.
    const QDateTime before = QDateTime::currentDateTime();
    s.SaveSettingsText();
    const QDateTime after = QDateTime::currentDateTime();

    const QStringList onDisk = TextFile::readLines(settingsPath());
    QCOMPARE(onDisk, s.Lines());
    QVERIFY(changed >= 1);
    QCOMPARE(onDisk.size(), lines.size() + (inserted ? 1 : 0));
    // Removing the stamp line from the file gives back exactly the lines that were set.
    if (inserted)
        QCOMPARE(onDisk.mid(0, stampLine) + onDisk.mid(stampLine + 1), lines);
    const QString line = onDisk.value(stampLine);
    QVERIFY2(SameText(ListName(line), "Date Written"), qPrintable(line));
    const QString stamp = TextAfter(line, "=");
    bool matches = false;
    // Tries every whole second from one before to one after the save, because the stamp has no
    // fractions and the clock may tick during the save.
    for (QDateTime t = before.addSecs(-1); t <= after.addSecs(1) && !matches; t = t.addSecs(1))
        matches = stamp == TWorkbenchSettings::DateWrittenText(t);
    QVERIFY2(matches, qPrintable(stamp));
    // Lines on disk end with CRLF, the last one included.
    QVERIFY(fileBytes(settingsPath()).endsWith("\r\n"));
}

void TestWorkbenchSettings::saveSettingsTextFailure_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("folder is a file") << "file";
}

void TestWorkbenchSettings::saveSettingsTextFailure()
{
    QFETCH(QString, how);
    QString target;
    if (how == "read-only") {
        QVERIFY(QDir().mkpath(path("locked")));
        target = path("locked/Quenbar.INI");
        // Owner may read and enter the folder but not write into it.
        QVERIFY(QFile(path("locked")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QFile probe(path("locked/probe"));
        // Some users, such as root, can write anyway. Write access is then restored, so cleanup
        // can delete the folder, and the row is skipped.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QFile(path("locked")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("This user can write into read-only folders");
        }
    } else {
        // "plain" is a file, so no file can be created beneath it.
        TextFile::writeLines(path("plain"), {"x"});
        target = path("plain/Quenbar.INI");
    }
    TWorkbenchSettings s(m_bar.get(), programPath());
    // Setting the path directly skips the lookup, so the save aims at the unwritable target.
    s.setSettingsFilePath(target);
    s.setLines({"A=1"});
    // The save reports the failure and then aborts with EAbort.
    QVERIFY_THROWS_EXCEPTION(EAbort, s.SaveSettingsText());
    // Write access is restored so the temporary folder can be removed.
    if (how == "read-only")
        QFile(path("locked")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(m_bar->UseMessageBox());
    QCOMPARE(m_bar->messageCount(), 1);
    QCOMPARE(m_bar->lastQuestion().text, "Cannot write to " + target);
    // A failed save leaves no partial file behind.
    QVERIFY(!QFileInfo::exists(target));
}

void TestWorkbenchSettings::dateWrittenText()
{
    const QDateTime moment(QDate(2026, 3, 14), QTime(9, 41, 27));
    const QString text = TWorkbenchSettings::DateWrittenText(moment);
    // The date part follows the system locale, so only its start and the separating space are
    // checked.
    QVERIFY2(text.startsWith(QLocale::system().toString(moment.date(), QLocale::ShortFormat) + ' '), qPrintable(text));
    // The minutes (41) and seconds (27) must appear in the time part.
    QVERIFY2(text.contains("41") && text.contains("27"), qPrintable(text));
    QVERIFY2(!text.endsWith(' '), qPrintable(text));
}

// ---- DOSBox ----------------------------------------------------------------------

void TestWorkbenchSettings::locateDosBoxCandidate_data()
{
    QTest::addColumn<bool>("writesConfig");
    QTest::newRow("configuration written") << true;
    QTest::newRow("configuration not written") << false;
}

void TestWorkbenchSettings::locateDosBoxCandidate()
{
    QFETCH(bool, writesConfig);
    // DOSBox is requested in the loaded settings.
    auto s = loaded({"Runcontrol.UseDOSBox=Y"});
    // The mirror starts with "N" on its second line, which the checks below read.
    TextFile::writeLines(mirrorPath(), {"ActiveRadioButton=RadioButtonJava1", "Runcontrol.UseDOSBox=N"});
    const QString program = path("dosbox");
    QVERIFY(writeFakeDosBox(program, writesConfig));
    // The empty entry and the missing path come first. Both must be skipped before the script is
    // tried.
    s->FindDosBoxCandidates = [&] { return QStringList{"", path("not-there/dosbox"), program}; };

    s->LocateDosBox(true);
    // The arguments file appears in "bin", so the candidate was run from the program folder.
    QStringList args = QString::fromLocal8Bit(fileBytes(path("bin/dosbox-args.txt"))).split('\n');
    // Splitting drops a trailing empty entry, left by the final newline.
    args.removeAll(QString());
    // DOSBox is asked to write its config, run without a console and exit.
    QCOMPARE(args, (QStringList{"-c", "CONFIG -writeconf DOSBox.config", "-noconsole", "-c", "exit"}));
    // No display here: DOSBox gets the dummy drivers.
    QCOMPARE(QString::fromLocal8Bit(fileBytes(path("bin/dosbox-env.txt"))), QString("dummy\ndummy\n"));
    // A candidate is kept only if its run produced the config file.
    QCOMPARE(s->DOSBoxActive(), writesConfig);
    // When it is rejected, both program and config stay empty.
    QCOMPARE(s->DOSBoxProgram(), writesConfig ? program : QString());
    QCOMPARE(s->DOSBoxConfigFile(), writesConfig ? path("bin/DOSBox.config") : QString());
    // The mirror's flag follows the outcome.
    QCOMPARE(TextFile::readLines(mirrorPath()).value(1), "Runcontrol.UseDOSBox=" + BoolToYN(writesConfig));
    // Neither row opens a file dialog, even when the only candidate is rejected.
    QCOMPARE(m_bar->asked().size(), 0);

    // Already active: neither searched nor run again.
    QVERIFY(QFile::remove(path("bin/dosbox-args.txt")));
    s->LocateDosBox(true);
    // A rejected candidate left DOSBox inactive, so the second call searched and ran it again.
    QCOMPARE(QFileInfo::exists(path("bin/dosbox-args.txt")), !writesConfig);

    // Passing false switches DOSBox off, clears program and config, and writes "N" to the mirror.
    s->LocateDosBox(false);
    QVERIFY(!s->DOSBoxActive());
    QVERIFY(s->DOSBoxProgram().isEmpty());
    QVERIFY(s->DOSBoxConfigFile().isEmpty());
    QCOMPARE(TextFile::readLines(mirrorPath()).value(1), QString("Runcontrol.UseDOSBox=N"));
}

void TestWorkbenchSettings::locateDosBoxManual_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("no location line") << QStringList{"; workbench", "Runcontrol.UseDOSBox=Y", "Runcontrol.Blindrun=N"};
    // The empty line would stay first and hide the chosen path.
    QTest::newRow("empty location line before")
        << QStringList{"; workbench", "Runcontrol.DOSBoxLocation=", "Runcontrol.UseDOSBox=Y", "Runcontrol.Blindrun=N"};
}

void TestWorkbenchSettings::locateDosBoxManual()
{
    QFETCH(QStringList, lines);
    auto s = loaded(lines);
    const QString program = path("chosen/dosbox");
    QVERIFY(QDir().mkpath(path("chosen")));
    QVERIFY(writeFakeDosBox(program, true));
    // Canned answer for the file dialog. The candidate search finds nothing, so the dialog is the
    // only source.
    m_bar->answerFile(program);
    int changed = 0;
    s->OnTextChanged = [&] { ++changed; };

    s->LocateDosBox(true);

    QCOMPARE(m_bar->asked().size(), 1);
    const TTestReporter::TQuestion dialog = m_bar->asked().first();
    QCOMPARE(dialog.kind, TTestReporter::TQuestion::OpenFile);
    // The dialog suggests the file name "dosbox".
    QCOMPARE(dialog.text, QString("Please locate DOSBox-0.74\\DOSBox.exe manually"));
    QCOMPARE(dialog.fileName, QString("dosbox"));

    const QStringList onDisk = TextFile::readLines(settingsPath());
    // The text was saved and then read back, so memory and disk agree.
    QCOMPARE(s->Lines(), onDisk);   // saved and read back
    QVERIFY(changed >= 1);
    const int useLine = TWorkbenchSettings::IndexOfName(onDisk, "Runcontrol.UseDOSBox");
    QVERIFY(useLine >= 0);
    QCOMPARE(onDisk.value(useLine), QString("Runcontrol.UseDOSBox=Y"));
    // The location line sits directly after the UseDOSBox line.
    QCOMPARE(onDisk.value(useLine + 1), "Runcontrol.DOSBoxLocation=" + program);
    // Exactly one location line remains, so the empty one was not left behind.
    QCOMPARE(onDisk.filter("DOSBoxLocation").size(), 1);
    QCOMPARE(s->ValueOf("Runcontrol.DOSBoxLocation"), program);
    // Saving also stamped the file.
    QVERIFY(!s->ValueOf("Date Written").isEmpty());
    QVERIFY(s->DOSBoxActive());
    QCOMPARE(s->DOSBoxProgram(), program);
    QCOMPARE(m_bar->Severity(), 0);
}

void TestWorkbenchSettings::locateDosBoxCancelled()
{
    const QStringList lines{"Runcontrol.UseDOSBox=Y"};
    auto s = loaded(lines);
    const QByteArray before = fileBytes(settingsPath());
    // An empty answer means the dialog was cancelled.
    m_bar->answerFile(QString());
    s->LocateDosBox(true);
    QCOMPARE(m_bar->asked().size(), 1);
    QCOMPARE(m_bar->LastMessage(), QString("DOSBox-0.74\\DOSBox.exe file search cancelled"));
    // A cancelled search is a warning (severity 1).
    QCOMPARE(m_bar->Severity(), 1);
    QVERIFY(!s->DOSBoxActive());
    QCOMPARE(s->Lines(), lines);
    // After a cancel, neither the text nor the file is touched.
    QCOMPARE(fileBytes(settingsPath()), before);
}

void TestWorkbenchSettings::locateDosBoxFromSettings()
{
    const QString program = path("opt/dosbox");
    QVERIFY(QDir().mkpath(path("opt")));
    QVERIFY(writeFakeDosBox(program, true));
    // A location stored in the settings is run directly, without searching or asking.
    auto s = loaded({"Runcontrol.UseDOSBox=Y", "Runcontrol.DOSBoxLocation=" + program});
    s->ApplySettings(false);
    QCOMPARE(m_bar->asked().size(), 0);
    QVERIFY(s->DOSBoxActive());
    QCOMPARE(s->DOSBoxProgram(), program);
    // The script wrote the config into "bin", which shows it was run from there.
    QVERIFY(QFileInfo::exists(path("bin/DOSBox.config")));
}

void TestWorkbenchSettings::mirrorIntoShellSettings_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QByteArray>("mirror");     // empty: no file
    QTest::addColumn<QStringList>("expected");  // empty: file unchanged (or still missing)
    // A missing mirror file is not created.
    QTest::newRow("missing file") << false << QByteArray() << QStringList();
    QTest::newRow("Y becomes N") << false << QByteArray("; shell\r\nRuncontrol.UseDOSBox=Y\r\nB=2\r\n")
                                 << QStringList{"; shell", "Runcontrol.UseDOSBox=N", "B=2"};
    // The key is found in any case and keeps its own spelling when its value is changed.
    QTest::newRow("N becomes Y") << true << QByteArray("runcontrol.usedosbox=N\r\n")
                                 << QStringList{"runcontrol.usedosbox=Y"};
    // A missing key is appended.
    QTest::newRow("key missing") << false << QByteArray("A=1\r\n") << QStringList{"A=1", "Runcontrol.UseDOSBox=N"};
    // An equal value leaves the bytes untouched, including the bare LF line endings.
    QTest::newRow("already equal stays untouched") << false << QByteArray("A=1\nRuncontrol.UseDOSBox=N\n")
                                                   << QStringList();
}

void TestWorkbenchSettings::mirrorIntoShellSettings()
{
    QFETCH(bool, active);
    QFETCH(QByteArray, mirror);
    QFETCH(QStringList, expected);
    auto s = loaded({"Runcontrol.UseDOSBox=" + BoolToYN(active)});
    // Written raw so that the exact bytes, line endings included, can be compared later.
    if (!mirror.isEmpty()) {
        QFile f(mirrorPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(mirror), mirror.size());
    }
    // Same setup as in applySettings: an existing program and config make DOSBox active without
    // running it.
    if (active) {
        TextFile::writeLines(path("bin/DOSBox.config"), {"[sdl]"});
        TextFile::writeLines(path("dosbox"), {"x"});
        const QString program = path("dosbox");
        s->FindDosBoxCandidates = [program] { return QStringList{program}; };
    }
    s->ApplySettings(false);
    QCOMPARE(s->DOSBoxActive(), active);
    if (mirror.isEmpty())
        QVERIFY(!QFileInfo::exists(mirrorPath()));
    else if (expected.isEmpty())
        QCOMPARE(fileBytes(mirrorPath()), mirror);
    else
        QCOMPARE(TextFile::readLines(mirrorPath()), expected);
}

// ---- Tool root, converters, captions ---------------------------------------------

void TestWorkbenchSettings::toolRoot_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("withInstall");
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("expected");
    // A "-root" folder named tools, in any case and with or without a trailing "/", moves into its
    // Maintain/Quenbar subfolder when that exists. Otherwise the given folder is used as it is.
    QTest::newRow("tools with install folder") << "tools" << true << true << "tools/Maintain/Quenbar";
    QTest::newRow("tools without install folder") << "tools" << false << true << "tools";
    QTest::newRow("upper case") << "TOOLS" << true << true << "TOOLS/Maintain/Quenbar";
    QTest::newRow("trailing delimiter") << "tools/" << true << true << "tools/Maintain/Quenbar";
    QTest::newRow("other name") << "Programs" << true << true << "Programs";
    // Without "-root", the program folder goes through the same rule.
    QTest::newRow("program folder named tools") << "Tools" << true << false << "Tools/Maintain/Quenbar";
    QTest::newRow("program folder") << "bin" << true << false << "bin";
}

void TestWorkbenchSettings::toolRoot()
{
    QFETCH(QString, folder);
    QFETCH(bool, withInstall);
    QFETCH(bool, given);
    QFETCH(QString, expected);
    QVERIFY(QDir().mkpath(path(folder)));
    if (withInstall)
        QVERIFY(QDir().mkpath(path(folder + "/Maintain/Quenbar")));
    // Without "-root", the program is placed inside the folder under test.
    const QString program = given ? programPath() : path(folder + "/Quenbar");
    TWorkbenchSettings s(m_bar.get(), program);
    // The raw folder is passed, so a trailing "/" reaches the parser.
    const QStringList args = given ? QStringList{"-root", m_dir->path() + '/' + folder} : QStringList();
    s.DetermineToolRoot(TWorkbenchCommandLine::parse(args));
    QCOMPARE(s.ToolRoot(), path(expected));
}

void TestWorkbenchSettings::converterDefault_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absolute") << "/opt/conv/WSDLProc" << "/opt/conv/WSDLProc";
    // A stored relative path with backslashes is turned into "/" and joined to the tool root.
    QTest::newRow("relative, stored form") << "WSDLProc\\WSDLProc" << "/opt/Tools/WSDLProc/WSDLProc";
    QTest::newRow("relative") << "bin/WSDLObjt" << "/opt/Tools/bin/WSDLObjt";
    // A missing key gives the tool root with a trailing "/".
    QTest::newRow("missing") << "" << "/opt/Tools/";
}

void TestWorkbenchSettings::converterDefault()
{
    QFETCH(QString, value);
    TWorkbenchSettings s(m_bar.get(), programPath());
    s.setToolRoot("/opt/Tools");
    if (!value.isEmpty())
        s.setLines({"WSDLObjt_Processor=/elsewhere", "WSDLProc_Processor=" + value});
    // The key is given in lowercase, which shows the lookup ignores case.
    QTEST(s.ConverterDefault("wsdlproc_processor"), "expected");
}

void TestWorkbenchSettings::captionAndFilter_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("filter");
    const QString filter = "CSV exports (*.csv);;WSDL files (*.wsdl)";
    QTest::newRow("plain") << "Business logic generation,WSDLGEN" << "Business logic generation" << "WSDLGEN" << filter;
    // A quoted caption may contain a comma; the quotes are removed.
    QTest::newRow("quoted caption") << "\"Logic, generated\",WSDLGEN" << "Logic, generated" << "WSDLGEN" << filter;
    // The space after the comma is trimmed, and the filter key is found in another case.
    QTest::newRow("key in other case") << "Caption, wsdlgen" << "Caption" << "wsdlgen" << filter;
    // A code with no Filters line gives an empty filter.
    QTest::newRow("unknown key") << "Caption,OTHER" << "Caption" << "OTHER" << "";
    // With no comma the code is empty. The ".Filters=never" line shows that an empty code does not
    // match it.
    QTest::newRow("caption only") << "Caption" << "Caption" << "" << "";
    QTest::newRow("missing") << "" << "" << "" << "";
}

void TestWorkbenchSettings::captionAndFilter()
{
    QFETCH(QString, entry);
    TWorkbenchSettings s(m_bar.get(), programPath());
    QStringList lines{"WSDLGEN.Filters=CSV exports (*.csv);;WSDL files (*.wsdl)", ".Filters=never"};
    // Prepended so that the entry is the first line.
    if (!entry.isEmpty())
        lines.prepend("BussinesLogicGeneration=" + entry);
    s.setLines(lines);
    QTEST(s.CaptionItem(), "caption");
    QTEST(s.LanguageCode(), "code");
    QTEST(s.SourceFileFilter(), "filter");
}

// ---- Job file type ----------------------------------------------------------------

void TestWorkbenchSettings::registerJobFileType()
{
    // Both the old value and whether it was set are kept, so the guard can unset the variable
    // instead of leaving it empty.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    const bool hadHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QString home = path("data");
    QVERIFY(QDir().mkpath(home));
    // Points the XDG data folder into the temporary folder, so registration writes nothing into
    // the user's real desktop files.
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    auto restore = qScopeGuard([&] {
        if (hadHome)
            qputenv("XDG_DATA_HOME", oldHome);
        else
            qunsetenv("XDG_DATA_HOME");
    });

    TWorkbenchSettings s(m_bar.get(), programPath());
    s.setToolRoot(path("Tools"));
    // Returns true when every file was written.
    QVERIFY(s.RegisterJobFileType());

    const QString id = "kt-quenbar-job-definition";
    const QString open = QString::fromUtf8(fileBytes(home + "/applications/velmora-" + id + "-open.desktop"));
    const QString advanced = QString::fromUtf8(fileBytes(home + "/applications/velmora-" + id + "-openadvanced.desktop"));
    // Program and root are quoted, so paths with spaces survive.
    const QString exe = '"' + programPath() + '"';
    const QString root = "-root \"" + path("Tools") + '"';
    // The plain entry passes the root and then the job file, using the desktop entry's "%f" file
    // code.
    QVERIFY2(open.contains("Exec=" + exe + ' ' + root + " -proj %f\n"), qPrintable(open));
    QVERIFY2(open.contains("Name=Start job\n"), qPrintable(open));
    QVERIFY2(open.contains("Icon=quenbar\n"), qPrintable(open));
    // The advanced entry adds "-sha" before the root.
    QVERIFY2(advanced.contains("Exec=" + exe + " -sha " + root + " -proj %f\n"), qPrintable(advanced));
    QVERIFY2(advanced.contains("Name=Start job with advanced options enabled\n"), qPrintable(advanced));

    const QString mime = QString::fromUtf8(fileBytes(home + "/mime/packages/velmora-" + id + ".xml"));
    // Job files are recognised by their extension.
    QVERIFY2(mime.contains("<glob pattern=\"*.jQuenbar\"/>"), qPrintable(mime));
    QVERIFY2(mime.contains("<comment>KT Quenbar Job Definition</comment>"), qPrintable(mime));

    // "Open" went last, so it is the default.
    QSettings apps(home + "/applications/mimeapps.list", QSettings::IniFormat);
    QCOMPARE(apps.value("Default Applications/application/x-velmora-" + id).toString(),
             "velmora-" + id + "-open.desktop");
}

// ---- The shipped example files ------------------------------------------------------

void TestWorkbenchSettings::exampleSettings()
{
    // QUENBAR_EXAMPLES_DIR names the folder of shipped examples; the Tools/Maintain/Quenbar part
    // is appended to it.
    const QString examples = QStringLiteral(QUENBAR_EXAMPLES_DIR) + "/Tools/Maintain/Quenbar/";
    // Both example files are copied beside the program.
    for (const char *name : {"Quenbar.INI", "Quenbar_Mireth.INI"})
        QVERIFY(QFile::copy(examples + name, path(QStringLiteral("bin/") + name)));
    // Kept so the last checks can prove the mirror was not rewritten.
    const QByteArray shellBefore = fileBytes(mirrorPath());

    TWorkbenchSettings s(m_bar.get(), programPath());
    // Stubbed so that no real DOSBox search can run.
    s.FindDosBoxCandidates = [] { return QStringList(); };
    s.LoadSettingsText();
    // Every key the settings code reads must be present in the shipped example.
    for (const char *key : {"BussinesLogicGeneration", "WSDLGEN.Filters", "WSDLProc_Processor", "WSDLObjt_Processor",
                            "Runcontrol.UseDOSBox", "Runcontrol.DOSBoxLocation", "Runcontrol.Blindrun",
                            "Runcontrol.CaptureLog", "Runcontrol.DebugMode", "Runcontrol.DeleteAfter",
                            "Runcontrol.SystemDeleteAfterControl", "Runcontrol.SystemBigDirectoryLimit",
                            "SpecViewer.CompressedTree", "Viewer.AutoExpand", "FileCopy.SystemIOBuffSize",
                            "Date Written"})
        QVERIFY2(TWorkbenchSettings::IndexOfName(s.Lines(), key) >= 0, key);
    // Asking is allowed, yet nothing is asked because the examples cause no problems.
    s.ApplySettings(true);
    QCOMPARE(m_bar->Severity(), 0);
    QCOMPARE(m_bar->asked().size(), 0);
    QVERIFY(!s.DOSBoxActive());
    QCOMPARE(s.CaptionItem(), QString("Business logic generation"));
    QCOMPARE(s.LanguageCode(), QString("WSDLGEN"));
    QVERIFY(s.SourceFileFilter().contains("(*.csv)"));
    QVERIFY(s.SourceFileFilter().contains("(*.wsdl)"));
    QCOMPARE(fileBytes(mirrorPath()), shellBefore);   // already "N" there

    const QStringList shell = TextFile::readLines(mirrorPath());
    QCOMPARE(TWorkbenchSettings::ValueIn(shell, "Runcontrol.UseDOSBox"), QString("N"));
    // ActiveRadioButton's value names another key, and that key must have a value.
    const QString active = TWorkbenchSettings::ValueIn(shell, "ActiveRadioButton");
    QVERIFY(!TWorkbenchSettings::ValueIn(shell, active).isEmpty());
}

// Runs with a QCoreApplication and no GUI; dialogs and messages go through the reporter.
QTEST_GUILESS_MAIN(TestWorkbenchSettings)
#include "tst_workbenchsettings.moc"
