/*
 * Qt Test suite that drives TConverterRun through TTestHost, an in-memory host whose getters
 * return plain fields and whose setters record their calls. The converters are small shell scripts
 * that write order.txt, CMPnnnn.wsd results and marker files in the output folder, so each test
 * can read back what ran and in which order. The host's ImportWsdl and ImportsUnderway hooks log
 * every import into m_imported and m_underwayCalls. A fresh temporary folder holds Out, Src and
 * Tools for each test function and data row. The tests check parameter files, staging, cancelling,
 * failures, unusual names, links, DOSBox runs, file counting and the watcher thread.
 */
#include "ConverterRun.h"
#include "Errors.h"
#include "core/TestReporter.h"
#include "TarvellToolWatcherThread.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <utility>

namespace {

// A fake converter: a shell script (the real converters live elsewhere).
QString writeScript(const QString &path, const QByteArray &body)
{
    // The "#!/bin/sh" line makes the system run the body with sh. qFatal stops the whole test
    // binary, so no test goes on with a converter that was never written.
    if (!writeBytes(path, "#!/bin/sh\n" + body))
        qFatal("cannot write %s", qPrintable(path));
    // The run starts the path as a program, so it needs the execute bits. The owner also keeps
    // read and write, so the same path can be rewritten later, as writeScript(m_host->programs[1],
    // ...) does.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // Returns the path so callers can store it straight into m_host->programs.
    return path;
}

// Reads its parameter file like a converter: every listed staged file
// becomes CMPnnnn.wsd holding the staged copy's bytes.
const QByteArray kConverterBody = R"SH(
echo "$(basename "$0") $1" >> order.txt
echo "converting $1 args=$#"
for n in $(sed -n 's/.*<File_\([0-9]*\)>.*/\1/p' "$1"); do
  staged=$(sed -n "s/.*<File_$n>\(.*\)<\/File_$n>.*/\1/p" "$1")
  cat "workinp/$staged" > "CMP$n.wsd"
done
mkdir -p Exports && echo "log of $1" > Exports/S1.log
)SH";

// Runs until the semaphore appears.
const QByteArray kPatientBody = R"SH(
echo "$(basename "$0") $1" >> order.txt
touch running
while [ ! -f Semaphore.xml ]; do sleep 0.05; done
)SH";

// Ignores the semaphore and the polite signals.
const QByteArray kStubbornBody = R"SH(
trap '' TERM INT HUP
touch running
while :; do sleep 0.05; done
)SH";

QString num4(int n)
{
    // Zero-pads to four digits, so 7 becomes "0007" and 12 becomes "0012". This matches the
    // numbering in the CMPnnnn and XCPYnnnn names.
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Reporter that records each message in texts and still forwards it to TTestReporter. Tests queue
// answers with answerMessage and read the last question with lastQuestion, and both go through the
// forwarded base behaviour.
class TRecordingBar : public TTestReporter
{
public:
    QStringList texts;   // every message, in order, as "kind: text"

    void ShowInfo(const QString &m) override
    {
        texts << QStringLiteral("info: ") + m;
        // Forwarding after recording keeps the base reporter's own handling of the message.
        TTestReporter::ShowInfo(m);
    }
    void ShowWarning(const QString &m) override
    {
        texts << QStringLiteral("warning: ") + m;
        TTestReporter::ShowWarning(m);
    }
    void ShowError(const QString &m, bool carryOn) override
    {
        texts << QStringLiteral("error: ") + m;
        TTestReporter::ShowError(m, carryOn);
    }
    void AddError(const QString &m, bool carryOn) override
    {
        // AddError gets the same "error: " prefix as ShowError, so has() and hasPrefix() cannot
        // tell the two apart.
        texts << QStringLiteral("error: ") + m;
        TTestReporter::AddError(m, carryOn);
    }
    // Compares the whole entry, prefix included, e.g. "warning: Some input files cannot be
    // found!".
    bool has(const QString &entry) const { return texts.contains(entry); }
    // Used where only the start of a message is fixed, e.g. to show that no "warning: Analysis
    // completed" line of any ending was reported.
    bool hasPrefix(const QString &prefix) const
    {
        for (const QString &t : texts)
            if (t.startsWith(prefix))
                return true;
        return false;
    }
};

// Lets events run at each step, as the progress window does, so a command
// can arrive in the middle of a watcher's hand-over; OnTick stands for a
// command the user gives just then.
class TEventfulProgress : public TConsoleProgress
{
public:
    TEventfulProgress() : TConsoleProgress(false) {}
    // One-shot hook: PingPongProgress clears it before calling it, so it runs in exactly one tick.
    std::function<void()> OnTick;
    void StepProgress() override
    {
        // Serving events here lets queued signals, such as a watcher's completion, arrive while a
        // progress step is under way. This is the window the cancel-during-a-tick case needs.
        QCoreApplication::processEvents();
        TConsoleProgress::StepProgress();
    }
    void PingPongProgress(bool reset) override
    {
        QCoreApplication::processEvents();
        // Once: the command is given in this tick only.
        if (const std::function<void()> tick = std::exchange(OnTick, nullptr))
            tick();
        TConsoleProgress::PingPongProgress(reset);
    }
};

// Host with fields for every value the run asks for. Tests change these fields between calls, and
// setters record what the run did, such as cursor balance, busy history, caption and the number of
// refreshes.
class TTestHost : public IConverterRunHost
{
public:
    // The owner members are declared before the raw pointers and initialised in that order, so bar
    // and progressLine see a live object. Swapping the declarations would leave them null.
    std::unique_ptr<TRecordingBar> barOwner = std::make_unique<TRecordingBar>();
    TRecordingBar *bar = barOwner.get();
    std::unique_ptr<TEventfulProgress> progressOwner = std::make_unique<TEventfulProgress>();
    TEventfulProgress *progressLine = progressOwner.get();

    // job "P1_S1" is what tests expect in the window caption and in the "Completed - P1_S1"
    // application title.
    QString product = QStringLiteral("P1"), system = QStringLiteral("S1"), job = QStringLiteral("P1_S1");
    QString out, root, work, staging;
    int maxDepth = 0;
    // Indexed by source kind: setUpHost fills entries 1 and 2, and converterProgram(kind) returns
    // programs[kind].
    QString programs[3];
    TConverterRunFlags flags;

    // lines, paths, kinds and checked are parallel lists: addSource appends one entry to each, so
    // index p means the same source in all four.
    QStringList lines, paths;
    QList<int> kinds;
    QList<bool> checked;
    QList<int> disabled;
    QStringList newNames, longExt;

    QString windowCaption = QStringLiteral("Quenbar main shell - P1_S1");
    QString appTitle;
    // logViews starts true so tests can see whether the run left the log views enabled at the end.
    // running is changed only through setBatchRunning.
    bool running = false, busy = false, stop = false, modified = false, cancelEnabled = false, logViews = true;
    int checkCalls = 0, refreshCalls = 0, productLogViews = 0;
    // One "on" or "off" per setBusyPreparing call. A successful prepare is expected to leave
    // exactly {"on", "off"}.
    QStringList busyHistory;

    void addSource(const QString &path, int kind, bool isChecked = true)
    {
        // The number is the list position before the append, so the first source gets "path=0000"
        // and the third "path=0002".
        lines << path + QLatin1Char('=') + num4(int(paths.size()));
        paths << path;
        kinds << kind;
        checked << isChecked;
    }

    // Both cursor kinds share one counter, so a run that shows and hides them in pairs ends at 0
    // whatever mix it used.
    int cursors = 0; // busy cursors shown and not yet taken back
    void waitCursor(bool on) override { cursors += on ? 1 : -1; }
    void watchCursor(bool on) override { cursors += on ? 1 : -1; }
    IReporter *reporter() override { return bar; }
    IProgress *progress() override { return progressLine; }
    QString appName() override { return QStringLiteral("Quenbar"); }
    QString productName() override { return product; }
    QString systemName() override { return system; }
    QString jobName() override { return job; }
    QString outputDirectory() override { return out; }
    QString commonRoot() override { return root; }
    QString workDir() override { return work; }
    QString stagingDir() override { return staging; }
    int maxDirDepth() override { return maxDepth; }
    QString converterProgram(int kind) override { return programs[kind]; }
    TConverterRunFlags runFlags() override { return flags; }
    QStringList sourceLines() override { return lines; }
    // QList::value returns false for an index out of range, so an unknown position reads as
    // unchecked.
    bool sourceChecked(int p) override { return checked.value(p); }
    void disableSource(int p) override
    {
        // Uses operator[], so p must be a valid position. The disabled list keeps the order of
        // calls for the prepare test.
        checked[p] = false;
        disabled << p;
    }
    QStringList holderPaths() override { return paths; }
    QList<int> holderKinds() override { return kinds; }
    QStringList newFileNames() override { return newNames; }
    void setNewFileNames(const QStringList &l) override { newNames = l; }
    QStringList longExtensions() override { return longExt; }
    void setLongExtensions(const QStringList &l) override { longExt = l; }
    void checkSourcesSelected() override { ++checkCalls; }
    void refreshSourceList() override { ++refreshCalls; }
    void updateSourceCountCaption() override {}
    void showNamesPage() override {}
    void leaveOutputDirectory() override {}
    QString caption() override { return windowCaption; }
    void setCaption(const QString &c) override { windowCaption = c; }
    void setApplicationTitle(const QString &t) override { appTitle = t; }
    bool batchRunning() override { return running; }
    // Setting the run state also sets modified. The cancel test clears modified after the start
    // and checks it again to see that the cancel changed the state.
    void setBatchRunning(bool r) override
    {
        running = r;
        modified = true;
    }
    void setBusyPreparing(bool b) override
    {
        busy = b;
        busyHistory << (b ? QStringLiteral("on") : QStringLiteral("off"));
    }
    // Tests set stop directly to simulate a stop request, and clearStopRequest is the only host
    // call that resets it.
    bool stopRequested() override { return stop; }
    void clearStopRequest() override { stop = false; }
    void markModified() override { modified = true; }
    bool cancelRunEnabled() override { return cancelEnabled; }
    void setCancelRunEnabled(bool e) override { cancelEnabled = e; }
    void setLogViewsEnabled(bool e) override { logViews = e; }
    void viewProductLog() override { ++productLogViews; }
};

// The message of the error the call raises; "<none>" when it returns.
template <typename F>
QString errorOf(F &&call)
{
    try {
        call();
    } catch (const EQuenbarError &e) {
        return e.message();
    } catch (const EAbort &) {
        return QStringLiteral("<abort>");
    }
    return QStringLiteral("<none>");
}

} // namespace

// QObject whose private slots QTest runs as test functions, calling init before and cleanup after
// each function and each data row. Helpers and members below hold the per-test temporary folder,
// host and import logs.
class tst_ConverterRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parameterFilesOfTheExample();
    void stagingLines_data();
    void stagingLines();
    void prepareStagesCheckedFiles();
    void prepareRefusalsAndStops();
    void wsdlOnlyJobStartsNoConverter();
    void bothKindsRunOneAfterTheOther();
    void captureLogReachesConsoleLog();
    void outputFolderEditedDuringRunIsLeftAlone();
    void cancelThroughSemaphore_data();
    void cancelThroughSemaphore();
    void converterIgnoringSemaphoreIsKilled();
    void missingConverterReportsCommandLine();
    void crashingConverterStopsTheBatch();
    void failedResultEndsTheCollection_data();
    void failedResultEndsTheCollection();
    void failedDirectImportEndsTheCommand_data();
    void failedDirectImportEndsTheCommand();
    void namesWithBlanksQuotesAndShellCharacters();
    void editedNamesNeverLeaveOutputDirectory();
    void linksNeverLeadOutOfOutputDirectory_data();
    void linksNeverLeadOutOfOutputDirectory();
    void dosBoxConfiguration();
    void dosBoxRealRun();
    void countOrDeleteFiles_data();
    void countOrDeleteFiles();
    void countOrDeleteNeverFollowsLinks();
    void watcherHandsOverOnCreatingThread();
    void runAndWaitWaitsForTheEnd();

private:
    // A host with output, source root and tools folders in the temp folder.
    void setUpHost(bool usedOutput = true);
    QString source(const QString &name, const QByteArray &bytes);
    void runToEnd(TConverterRun &run);
    // Imports of a document holding "garbage" fail, or are stopped by the user.
    void failImportsOfGarbage(bool stopped);

    // Held by pointer so init can make a new temporary folder for each test and cleanup can remove
    // it with all its files.
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<TTestHost> m_host;
    // One entry per import, "fileName|trimmed bytes|trimmed order.txt", written by the ImportWsdl
    // hook that setUpHost installs.
    QStringList m_imported;
    QStringList m_underwayCalls; // "on" and "off" as the run brackets its imports
    // Folder of the fake converters, outside the output folder, so converters are never found by
    // relative names.
    QString m_tools;
};

void tst_ConverterRun::init()
{
    // A new folder per test and per data row, so leftovers such as order.txt or links never reach
    // the next case.
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    // The logs are cleared here because setUpHost's hooks append to them and some tests never call
    // setUpHost.
    m_imported.clear();
    m_underwayCalls.clear();
}

void tst_ConverterRun::cleanup()
{
    // The host goes first, then the temporary folder, which removes every file the test made.
    m_host.reset();
    m_tmp.reset();
}

// Layout: Out is the output folder, with work and workinp (staging) inside it, Src is the source
// root and Tools holds the converters. Only mkpath creates folders, so work and workinp are left
// for the run to make.
void tst_ConverterRun::setUpHost(bool usedOutput)
{
    m_host = std::make_unique<TTestHost>();
    m_host->out = m_tmp->filePath(QStringLiteral("Out"));
    m_host->root = m_tmp->filePath(QStringLiteral("Src"));
    m_host->work = m_host->out + QStringLiteral("/work");
    m_host->staging = m_host->out + QStringLiteral("/workinp");
    m_tools = m_tmp->filePath(QStringLiteral("Tools"));
    QDir().mkpath(m_host->out);
    QDir().mkpath(m_host->root);
    QDir().mkpath(m_tools);
    // An existing WSDLDir marks the output folder as used. setUpHost(false) leaves it out, so the
    // run asks whether to use a fresh folder.
    if (usedOutput)
        QDir().mkpath(m_host->out + QStringLiteral("/WSDLDir"));
    // Both kinds get the same script under different names. The script writes basename $0 to
    // order.txt, so order.txt shows which converter ran, e.g. "WSDLProc lastprc.xml".
    m_host->programs[1] = writeScript(m_tools + QStringLiteral("/WSDLProc"), kConverterBody);
    m_host->programs[2] = writeScript(m_tools + QStringLiteral("/WSDLObjt"), kConverterBody);
    // Records the brackets the run puts around each list of imports.
    m_host->ImportsUnderway = [this](bool on) { m_underwayCalls << (on ? QStringLiteral("on") : QStringLiteral("off")); };
    m_host->ImportWsdl = [this](const QString &path) {
        // QStringList::value gives an empty string for an empty list, so an import before any
        // bracket, or after an "off", adds a marker entry that makes every m_imported comparison
        // fail.
        if (m_underwayCalls.value(m_underwayCalls.size() - 1) != QLatin1String("on"))
            m_imported << QStringLiteral("imported outside a list of imports");
        // order.txt is read at import time, so the entry shows which converters had run before the
        // import. "<missing>" is passed to fileBytes for a missing file, as in the WSDL-only test
        // where no converter runs.
        m_imported << QFileInfo(path).fileName() + QLatin1Char('|') + QString::fromUtf8(fileBytes(path)).trimmed()
                          + QLatin1Char('|')
                          + QString::fromUtf8(fileBytes(m_host->out + QStringLiteral("/order.txt"), "<missing>")).trimmed();
    };
}

QString tst_ConverterRun::source(const QString &name, const QByteArray &bytes)
{
    // The name may include a subfolder, as in the blanks-and-quotes test, so the path is built
    // from root plus the raw name.
    const QString path = m_host->root + QLatin1Char('/') + name;
    if (!writeBytes(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_ConverterRun::failImportsOfGarbage(bool stopped)
{
    // The current hook is copied into the lambda by value. Assigning the new lambda therefore
    // cannot make it call itself, and it must run after setUpHost so there is a hook to wrap.
    m_host->ImportWsdl = [importer = m_host->ImportWsdl, stopped](const QString &path) {
        // Only files whose whole content is "garbage" fail: with EAbort when stopped is set, as a
        // user stop would, and otherwise with an EQuenbarError.
        if (fileBytes(path) == "garbage") {
            if (stopped)
                throw EAbort();
            throw EQuenbarError(QStringLiteral("not a WSDL document"));
        }
        importer(path);
    };
}

void tst_ConverterRun::runToEnd(TConverterRun &run)
{
    // The spy is created before ActRunTool so a runEnded emitted during the call is not missed.
    QSignalSpy ended(&run, &TConverterRun::runEnded);
    run.ActRunTool();
    // running is still true after ActRunTool returns, which shows the converter runs in the
    // background while this thread waits in the spy's event loop.
    QVERIFY(m_host->running);
    QVERIFY(ended.wait(30000));
    // Exactly one runEnded, even though a run may start two converters one after the other.
    QCOMPARE(ended.count(), 1);
    QVERIFY(!m_host->running);
}

void tst_ConverterRun::parameterFilesOfTheExample()
{
    setUpHost();
    const QString cobol = source(QStringLiteral("PROG1.csv"), "x\r\n");
    m_host->addSource(cobol, 1);
    TConverterRun run(*m_host);

    // One kind-1 source: kind 1 returns true and kind 2 returns false. lastobj.xml is still
    // written, as the compare below shows, and each call runs checkSourcesSelected once, hence
    // checkCalls 2.
    QVERIFY(run.WriteConverterParameters(1));
    QVERIFY(!run.WriteConverterParameters(2));
    QCOMPARE(m_host->checkCalls, 2);

    // Compared byte for byte: the padding of 17 and 49 blanks, the CRLF endings and the raw root
    // and output paths are all part of the expected file.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" + QByteArray(17, ' ') + "\r\n"
                            "<QUENBAR>\r\n"
                            " <Names" + QByteArray(49, ' ') + "\r\n"
                            "  ProductName = \"P1\"\r\n"
                            "  SystemName  = \"S1\"\r\n"
                            " />\r\n"
                            " <Directories>\r\n"
                            "  <Orig_Input_Dir>" + m_host->root.toUtf8() + "</Orig_Input_Dir>\r\n"
                            "  <Input_Dir>workinp</Input_Dir>\r\n"
                            "  <Orig_Output_Dir>" + m_host->out.toUtf8() + "</Orig_Output_Dir>\r\n"
                            "  <Output_Dir>.</Output_Dir>\r\n"
                            "  <Work_Dir>./work</Work_Dir>\r\n"
                            " </Directories>\r\n"
                            " <Files>\r\n";
    // The source sits at list position 0 but is numbered 0001: File numbers are the position plus
    // one, and its staged name keeps the ".CSV" extension upper-cased.
    const QByteArray procedural = head
                                  + "  <Orig_File_0001>" + cobol.toUtf8() + "</Orig_File_0001>\r\n"
                                    "  <File_0001>CMP0001.CSV</File_0001>\r\n"
                                    " </Files>\r\n"
                                    "</QUENBAR>\r\n";
    // The object-oriented file has the same head and an empty Files element, since no kind-2
    // source exists.
    const QByteArray objectOriented = head + " </Files>\r\n</QUENBAR>\r\n";
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/lastprc.xml")), procedural);
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/lastobj.xml")), objectOriented);
}

void tst_ConverterRun::stagingLines_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("cmpLine");
    QTest::addColumn<QString>("stagedName");
    QTest::addColumn<QStringList>("longExtensions");

    // ".csv" is three letters, so it is only upper-cased and no long-extension pair is recorded.
    QTest::newRow("csv") << "PROG.csv" << "CMP0003=PROG" << "CMP0003.CSV" << QStringList();
    // A longer extension is shortened to three letters, ".export" to ".EXP", and the mapping is
    // recorded in both directions.
    QTest::newRow("export") << "Klass.export" << "CMP0003=Klass" << "CMP0003.EXP"
                            << QStringList{QStringLiteral(".export=.EXP"), QStringLiteral(".EXP=.export")};
    // "x.WsD" has a three-letter extension and is only upper-cased to ".WSD".
    QTest::newRow("four with dot") << "x.WsD" << "CMP0003=x" << "CMP0003.WSD" << QStringList();
    // Only the last dot starts the extension: "a.b.wsdl" keeps "a.b" as its name and maps ".wsdl"
    // to ".WSD".
    QTest::newRow("several dots") << "a.b.wsdl" << "CMP0003=a.b" << "CMP0003.WSD"
                                  << QStringList{QStringLiteral(".wsdl=.WSD"), QStringLiteral(".WSD=.wsdl")};
    // Without an extension the staged copy is plain "CMP0003" and the name line keeps the whole
    // file name.
    QTest::newRow("no extension") << "README" << "CMP0003=README" << "CMP0003" << QStringList();
}

void tst_ConverterRun::stagingLines()
{
    QFETCH(QString, fileName);
    QFETCH(QString, cmpLine);
    QFETCH(QString, stagedName);
    QFETCH(QStringList, longExtensions);

    // Position 2 checked, 0 and 1 not: numbered from the list position.
    const QStringList paths{QStringLiteral("/s/a.csv"), QStringLiteral("/s/b.csv"), QStringLiteral("/s/") + fileName};
    QStringList longs;
    // Static call with plain lists: the bool list is parallel to paths and only checked entries
    // produce lines. longs is an output list filled with the extension pairs.
    const QStringList lines =
        TConverterRun::StagingLines(paths, {false, false, true}, QStringLiteral("/o/workinp"), longs);
    // Position 2 gives CMP0003 (position plus one) in the name line and XCPY0002 (position as is)
    // in the copy line. The copy path is the staging folder plus the staged name.
    QCOMPARE(lines, (QStringList{cmpLine, QStringLiteral("XCPY0002=/o/workinp/") + stagedName}));
    QCOMPARE(longs, longExtensions);
}

void tst_ConverterRun::prepareStagesCheckedFiles()
{
    setUpHost();
    // Sources get positions 0 to 3: a is checked kind 1, b unchecked, c kind 2, and gone.csv never
    // written.
    m_host->addSource(source(QStringLiteral("a.csv"), "proc a"), 1);
    m_host->addSource(source(QStringLiteral("b.csv"), "unchecked"), 1, false);
    m_host->addSource(source(QStringLiteral("c.export"), "objt c"), 2);
    m_host->addSource(m_host->root + QStringLiteral("/gone.csv"), 1);   // vanished since it was added
    // Stale files: an old staged copy and an old CMP result in the output folder, plus a non-CMP
    // file that must survive.
    QVERIFY(writeBytes(m_host->staging + QStringLiteral("/CMP0099.CSV"), "old staging"));
    QVERIFY(writeBytes(m_host->out + QStringLiteral("/CMP0042.wsd"), "old result"));
    QVERIFY(writeBytes(m_host->out + QStringLiteral("/notes.txt"), "kept"));
    TConverterRun run(*m_host);

    // Prepares only: stages the checked files, writes the parameter files and fills newNames,
    // without starting a converter.
    QVERIFY(run.PrepareConverterRun());

    const QString s = m_host->staging;
    // Name lines for the checked positions 0, 2 and 3 come first, then their copy lines. The
    // vanished file keeps its lines; the unchecked b gets none, so CMP0002 never appears.
    QCOMPARE(m_host->newNames, (QStringList{QStringLiteral("CMP0001=a"), QStringLiteral("CMP0003=c"),
                                            QStringLiteral("CMP0004=gone"), QStringLiteral("XCPY0000=") + s + QStringLiteral("/CMP0001.CSV"),
                                            QStringLiteral("XCPY0002=") + s + QStringLiteral("/CMP0003.EXP"),
                                            QStringLiteral("XCPY0003=") + s + QStringLiteral("/CMP0004.CSV")}));
    QCOMPARE(m_host->longExt, (QStringList{QStringLiteral(".export=.EXP"), QStringLiteral(".EXP=.export")}));
    QCOMPARE(fileBytes(s + QStringLiteral("/CMP0001.CSV")), QByteArray("proc a"));
    QCOMPARE(fileBytes(s + QStringLiteral("/CMP0003.EXP")), QByteArray("objt c"));
    // No staged copy for the unchecked source at position 1.
    QVERIFY(!QFile::exists(s + QStringLiteral("/CMP0002.CSV")));
    // Old staged copies and old CMP results are removed before staging, while notes.txt in the
    // output folder is left.
    QVERIFY(!QFile::exists(s + QStringLiteral("/CMP0099.CSV")));
    QVERIFY(!QFile::exists(m_host->out + QStringLiteral("/CMP0042.wsd")));
    QVERIFY(QFile::exists(m_host->out + QStringLiteral("/notes.txt")));
    // FirstKind is the lowest kind among checked sources. KindsNeeded 2 matches the one kind-2
    // file.
    QCOMPARE(run.FirstKind(), 1);
    QCOMPARE(run.KindsNeeded(), 2);
    // The missing file's line is unchecked and disabled, with the warning.
    QCOMPARE(m_host->disabled, QList<int>{3});
    QVERIFY(m_host->bar->has(QStringLiteral("warning: Some input files cannot be found!")));
    QCOMPARE(m_host->busyHistory, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
    // The kind-2 file keeps its list-based number 0003 in lastobj.xml.
    QVERIFY(fileBytes(m_host->out + QStringLiteral("/lastobj.xml")).contains("<File_0003>CMP0003.EXP</File_0003>"));
}

void tst_ConverterRun::prepareRefusalsAndStops()
{
    setUpHost(false);
    m_host->addSource(source(QStringLiteral("a.csv"), "a"), 1);
    m_host->addSource(source(QStringLiteral("b.csv"), "b"), 1);
    // The three blocks share this run and host: answers are queued with answerMessage and taken in
    // the order the questions come, and stop is set by hand.
    TConverterRun run(*m_host);
    {
        // No to the question about the unused output folder makes PrepareConverterRun end with
        // EAbort.
        m_host->bar->answerMessage(mbNo);
        QCOMPARE(errorOf([&] { run.PrepareConverterRun(); }), QStringLiteral("<abort>"));
        QCOMPARE(m_host->bar->lastQuestion().text,
                 QStringLiteral("Your current output directory \r\n") + m_host->out
                     + QStringLiteral("\r\nhasn't been used yet\r\ndo you really want to use this directory for output?"));
        QCOMPARE(m_host->bar->lastQuestion().type, TMsgDlgType::Warning);
        QVERIFY(m_host->bar->has(QStringLiteral("error: Go and select another output directory,and then try again")));
        // The refusal comes before any parameter file is written.
        QVERIFY(!QFile::exists(m_host->out + QStringLiteral("/lastprc.xml")));
    }
    {
        // Yes to the fresh directory; the stop request raised meanwhile is confirmed.
        m_host->bar->answerMessage(mbYes);
        m_host->bar->answerMessage(mbYes);
        // The stop flag is checked during staging. With Yes to its question, the prepare aborts
        // and the busy state is switched off again.
        m_host->stop = true;
        QCOMPARE(errorOf([&] { run.PrepareConverterRun(); }), QStringLiteral("<abort>"));
        QCOMPARE(m_host->bar->lastQuestion().text, QStringLiteral("The User requested to stop the process, please confirm?"));
        QVERIFY(m_host->bar->has(QStringLiteral("error: Process aborted on user request!")));
        QVERIFY(!m_host->busy);
        // Staging stopped before the second source: b at position 1 would have been CMP0002.CSV.
        QVERIFY(!QFile::exists(m_host->staging + QStringLiteral("/CMP0002.CSV")));
    }
    {
        // No clears the request and the staging goes on.
        m_host->bar->answerMessage(mbNo);
        m_host->stop = true;
        // Answering No to the stop question clears the flag, as the next check shows, and staging
        // runs to the end.
        QVERIFY(run.PrepareConverterRun());
        QVERIFY(!m_host->stop);
        QVERIFY(QFile::exists(m_host->staging + QStringLiteral("/CMP0002.CSV")));
    }
}

void tst_ConverterRun::wsdlOnlyJobStartsNoConverter()
{
    setUpHost();
    // Kind 3 files are imported directly rather than converted.
    const QString wsdl = source(QStringLiteral("Service.WSDL"), "<definitions/>");
    m_host->addSource(wsdl, 3);
    // Both converter paths point to nothing, so the test fails if any converter is started.
    m_host->programs[1] = m_host->programs[2] = m_tools + QStringLiteral("/does-not-exist");
    TConverterRun run(*m_host);

    // With only direct imports, ActRunTool finishes on this thread: no watcher and the batch is
    // not left running.
    run.ActRunTool();

    QVERIFY(!run.Watching());
    QVERIFY(!m_host->running);
    // The import happens with order.txt absent, showing no converter ran before it.
    QCOMPARE(m_imported, QStringList{QStringLiteral("Service.WSDL|<definitions/>|<missing>")});
    // The direct import also puts a copy in WSDLDir, with the extension written as ".wsdl".
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/WSDLDir/Service.wsdl")), QByteArray("<definitions/>"));
    // Both parameter files are still written, each with an empty Files element.
    for (const QString &file : {QStringLiteral("/lastprc.xml"), QStringLiteral("/lastobj.xml")})
        QVERIFY(fileBytes(m_host->out + file).contains(" <Files>\r\n </Files>\r\n"));
    QVERIFY(m_host->windowCaption.startsWith(QStringLiteral("Quenbar main shell - P1_S1 Last batch runtime: ")));
    QVERIFY(m_host->refreshCalls >= 1);
}

void tst_ConverterRun::bothKindsRunOneAfterTheOther()
{
    setUpHost();
    m_host->addSource(source(QStringLiteral("prog.csv"), "procedural export"), 1);
    m_host->addSource(source(QStringLiteral("Klass.export"), "object export"), 2);
    // With DeleteAfter, staged copies and the work folder are to be removed after the run.
    m_host->flags.DeleteAfter = true;
    TConverterRun run(*m_host);

    runToEnd(run);

    // WSDLProc runs first with lastprc.xml and WSDLObjt second with lastobj.xml.
    const QString order = QStringLiteral("WSDLProc lastprc.xml\nWSDLObjt lastobj.xml");
    QCOMPARE(QString::fromUtf8(fileBytes(m_host->out + QStringLiteral("/order.txt"), "<missing>")).trimmed(), order);
    // Imported after both runs, in result order, with the staged bytes.
    QCOMPARE(m_imported, (QStringList{QStringLiteral("prog.wsdl|procedural export|") + order,
                                      QStringLiteral("Klass.wsdl|object export|") + order}));
    // The direct imports and the results are each one list of imports.
    QCOMPARE(m_underwayCalls, (QStringList{QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("on"),
                                           QStringLiteral("off")}));
    // Each CMP result is gone from the output folder once collected; each reached WSDLDir under
    // its source name.
    QVERIFY(QDir(m_host->out).entryList({QStringLiteral("CMP*")}, QDir::Files).isEmpty());
    QVERIFY(m_host->bar->has(QStringLiteral("warning: Analysis completed, processing finished")));
    QVERIFY(!m_host->cancelEnabled);
    QVERIFY(m_host->logViews);
    QCOMPARE(m_host->productLogViews, 1);
    QCOMPARE(m_host->appTitle, QStringLiteral("Completed - P1_S1"));
    QVERIFY(m_host->windowCaption.startsWith(QStringLiteral("Quenbar main shell - P1_S1 Last batch runtime: ")));
    QVERIFY(!m_host->windowCaption.contains(QStringLiteral("started at")));
    // The progress title names the last parameter file.
    QCOMPARE(m_host->progressLine->Title(), QStringLiteral("Runnig bacth Converter lastobj.xml"));
    // The command line keeps a trailing blank after the parameter file name.
    QCOMPARE(run.LastCommandLine(), m_host->programs[2] + QStringLiteral(" lastobj.xml "));
    // Delete after: the staged copies and the work folder are gone.
    QVERIFY(!QFileInfo::exists(m_host->staging));
    QVERIFY(!QFileInfo::exists(m_host->work));
    QVERIFY(QFile::exists(m_host->out + QStringLiteral("/lastprc.xml")));
    // Every busy cursor shown during the run was taken back.
    QCOMPARE(m_host->cursors, 0);
}

void tst_ConverterRun::outputFolderEditedDuringRunIsLeftAlone()
{
    setUpHost();
    m_host->addSource(source(QStringLiteral("prog.csv"), "p"), 1);
    m_host->flags.DeleteAfter = true;
    TConverterRun run(*m_host);
    // The folders the run started with, kept to check where collection and cleanup happened.
    const QString started = m_host->out;
    const QString startedWork = m_host->work;
    // Another folder, typed into the field while the converter runs.
    const QString other = m_tmp->filePath(QStringLiteral("typed"));
    QVERIFY(QDir().mkpath(other + QStringLiteral("/work")));
    QVERIFY(writeBytes(other + QStringLiteral("/work/keep.txt"), "mine"));

    QSignalSpy ended(&run, &TConverterRun::runEnded);
    run.ActRunTool();
    QVERIFY(run.Watching());
    // The host's folders are changed only after the run has started, as if the user typed another
    // folder while the converter runs.
    m_host->out = other;
    m_host->work = other + QStringLiteral("/work");
    m_host->staging = other + QStringLiteral("/workinp");
    QVERIFY(ended.wait(30000));

    // The run collected and cleaned up in the folder it started in.
    QCOMPARE(fileBytes(other + QStringLiteral("/work/keep.txt")), QByteArray("mine"));
    QVERIFY(!QFileInfo::exists(startedWork));
    QVERIFY(QFile::exists(started + QStringLiteral("/WSDLDir/prog.wsdl")));
    QVERIFY(!QFileInfo::exists(other + QStringLiteral("/WSDLDir")));
}

void tst_ConverterRun::captureLogReachesConsoleLog()
{
    setUpHost();
    m_host->addSource(source(QStringLiteral("prog.csv"), "p"), 1);
    // CaptureLog sends the converter's output to Console.log in the output folder.
    m_host->flags.CaptureLog = true;
    TConverterRun run(*m_host);

    runToEnd(run);

    // The redirection appears in the recorded command line.
    QCOMPARE(run.LastCommandLine(), m_host->programs[1] + QStringLiteral(" lastprc.xml > Console.log "));
    // The redirection is done for the converter, which gets its one argument.
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/Console.log")), QByteArray("converting lastprc.xml args=1\n"));
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/WSDLDir/prog.wsdl")), QByteArray("p"));
}

void tst_ConverterRun::cancelThroughSemaphore_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel command") << QStringLiteral("cancel");
    QTest::newRow("window closed") << QStringLiteral("close");
    // Clicked while a progress tick lets events run: nothing can wait there.
    QTest::newRow("cancel during a tick") << QStringLiteral("tick");
}

// Cases: the cancel command, the window being closed, and a cancel given inside a progress tick
// while the watcher hands over.
void tst_ConverterRun::cancelThroughSemaphore()
{
    QFETCH(QString, how);
    const bool closing = how == QLatin1String("close");
    setUpHost();
    m_host->addSource(source(QStringLiteral("prog.csv"), "p"), 1);
    // Klass.csv is given kind 2 so the batch has a second converter that a cancel must prevent.
    m_host->addSource(source(QStringLiteral("Klass.csv"), "k"), 2);
    // The kind-1 converter now waits until Semaphore.xml exists, so the only way for it to end is
    // for the run to write that file.
    writeScript(m_host->programs[1], kPatientBody);
    TConverterRun run(*m_host);
    // Yes confirms the cancel question.
    m_host->bar->answerMessage(mbYes);

    run.ActRunTool();
    // Cancel is offered while the batch runs.
    QVERIFY(m_host->cancelEnabled);
    // The "running" marker shows the converter has started, so the cancel hits it mid-run.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_host->out + QStringLiteral("/running")), 10000);
    // Cleared so the later check shows that the cancel itself changed the batch state.
    m_host->modified = false;

    if (closing) {
        // Closing stops the run without the cancel question, which is why the question check below
        // skips this case.
        QCOMPARE(errorOf([&] { run.StopRunForClose(); }), QStringLiteral("<abort>"));
    } else if (how == QLatin1String("cancel")) {
        QCOMPARE(errorOf([&] { run.ActCancelRun(); }), QStringLiteral("<abort>"));
    } else {
        QSignalSpy ended(&run, &TConverterRun::runEnded);
        QString inTick;
        // The hook fires inside PingPongProgress while the watcher hands over. There the cancel
        // must still raise EAbort without waiting for the watcher, and runEnded arrives later.
        m_host->progressLine->OnTick = [&] {
            QVERIFY(run.InHandOver());
            inTick = errorOf([&] { run.ActCancelRun(); });
        };
        QVERIFY2(ended.wait(30000), qPrintable(QStringLiteral("cancel in a tick: ") + inTick));
        QCOMPARE(inTick, QStringLiteral("<abort>"));
    }

    if (!closing)
        QCOMPARE(m_host->bar->lastQuestion().text, QStringLiteral("Do you really want to cancel processing?"));
    QVERIFY(m_host->modified);
    QVERIFY(QFile::exists(m_host->out + QStringLiteral("/Semaphore.xml")));
    // After a tick cancel the watcher thread ends after its completion, so Watching is polled. The
    // other cases waited for it inside the cancel.
    if (how == QLatin1String("tick"))
        QTRY_VERIFY_WITH_TIMEOUT(!run.Watching(), 5000); // its thread ends after the completion
    else
        QVERIFY(!run.Watching()); // the cancel waited for it
    QVERIFY(!m_host->running);
    QVERIFY(!m_host->cancelEnabled);
    // "Process cancelled" must be reported before "Background process cancelled".
    const int cancelled = int(m_host->bar->texts.indexOf(QStringLiteral("error: Process cancelled, analysis incomplete!")));
    const int ended = int(m_host->bar->texts.indexOf(QStringLiteral("error: Background process cancelled!")));
    QVERIFY(cancelled >= 0);
    QVERIFY(ended > cancelled);
    QVERIFY(!m_host->bar->hasPrefix(QStringLiteral("warning: Analysis completed")));
    // The second converter is not started after a cancel.
    QCOMPARE(QString::fromUtf8(fileBytes(m_host->out + QStringLiteral("/order.txt"), "<missing>")).trimmed(),
             QStringLiteral("WSDLProc lastprc.xml"));
}

void tst_ConverterRun::converterIgnoringSemaphoreIsKilled()
{
    setUpHost();
    m_host->addSource(source(QStringLiteral("prog.csv"), "p"), 1);
    // This converter ignores TERM, INT and HUP and never checks the semaphore, so only a hard kill
    // ends it.
    writeScript(m_host->programs[1], kStubbornBody);
    TConverterRun run(*m_host);
    // Shortens the wait before the kill to 300 ms to keep the test quick.
    run.KillGraceMs = 300;
    m_host->bar->answerMessage(mbYes);

    run.ActRunTool();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_host->out + QStringLiteral("/running")), 10000);
    QCOMPARE(errorOf([&] { run.ActCancelRun(); }), QStringLiteral("<abort>"));

    QVERIFY(!run.Watching());
    QVERIFY(!m_host->running);
    // The report names the full command line of the killed converter.
    QVERIFY(m_host->bar->has(QStringLiteral("error: The converter did not stop on request and was terminated: ")
                             + m_host->programs[1] + QStringLiteral(" lastprc.xml")));
    QVERIFY(m_host->bar->has(QStringLiteral("error: Process cancelled, analysis incomplete!")));
    // Cursors are balanced even when the run ends by a kill.
    QCOMPARE(m_host->cursors, 0);
}

void tst_ConverterRun::missingConverterReportsCommandLine()
{
    setUpHost();
    m_host->addSource(source(QStringLiteral("prog.csv"), "p"), 1);
    // A path with a blank in a folder that does not exist, so the quoting in the error can be
    // checked.
    m_host->programs[1] = m_tools + QStringLiteral("/no such/WSDLProc.exe");
    TConverterRun run(*m_host);

    // The failure to start is raised from ActRunTool as one message of three CRLF-separated lines.
    const QStringList message = errorOf([&] { run.ActRunTool(); }).split(QStringLiteral("\r\n"));

    QCOMPARE(message.size(), 3);
    QVERIFY(!message[0].isEmpty());
    // The second line is the quoted program plus its argument and the third the output folder; the
    // first is only checked to be non-empty.
    QCOMPARE(message[1], QLatin1Char('"') + m_host->programs[1] + QStringLiteral("\" lastprc.xml"));
    QCOMPARE(message[2], m_host->out);
    QVERIFY(!run.Watching());
    QVERIFY(!m_host->running);
    QVERIFY(!m_host->cancelEnabled);
    QCOMPARE(m_host->cursors, 0);
    // Still usable: the next run with a real converter goes through.
    m_host->programs[1] = writeScript(m_tools + QStringLiteral("/WSDLProc"), kConverterBody);
    runToEnd(run);
    QVERIFY(QFile::exists(m_host->out + QStringLiteral("/WSDLDir/prog.wsdl")));
}

void tst_ConverterRun::crashingConverterStopsTheBatch()
{
    setUpHost();
    m_host->addSource(source(QStringLiteral("prog.csv"), "before the crash"), 1);
    m_host->addSource(source(QStringLiteral("Klass.csv"), "k"), 2);
    // The script converts first and then sends SIGSEGV to its own shell ($$), so the process ends
    // abnormally after writing its result.
    writeScript(m_host->programs[1], kConverterBody + "kill -SEGV $$\n");
    TConverterRun run(*m_host);

    runToEnd(run);

    // An abnormal end is reported with the command line, and no completion warning follows.
    QVERIFY(m_host->bar->has(QStringLiteral("error: Process broken with message - The converter ended abnormally: ")
                             + m_host->programs[1] + QStringLiteral(" lastprc.xml")));
    QVERIFY(!m_host->bar->hasPrefix(QStringLiteral("warning: Analysis completed")));
    // The second converter is not started after the crash.
    QCOMPARE(QString::fromUtf8(fileBytes(m_host->out + QStringLiteral("/order.txt"), "<missing>")).trimmed(),
             QStringLiteral("WSDLProc lastprc.xml"));
    // What it wrote before crashing is kept.
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/WSDLDir/prog.wsdl")), QByteArray("before the crash"));
    QVERIFY(!m_host->cancelEnabled);
}

void tst_ConverterRun::failedResultEndsTheCollection_data()
{
    // true means the user stopped the import (EAbort), false means the document was rejected.
    QTest::addColumn<bool>("stopped"); // the user stopped the import, or it failed
    QTest::addColumn<QString>("report");
    QTest::newRow("garbage") << false << QStringLiteral("error: Process broken with message - not a WSDL document");
    // A stopped import is reported with the text "Operation aborted".
    QTest::newRow("stopped") << true << QStringLiteral("error: Process broken with message - Operation aborted");
}

void tst_ConverterRun::failedResultEndsTheCollection()
{
    QFETCH(bool, stopped);
    QFETCH(QString, report);
    setUpHost();
    // bad.csv becomes CMP0001 and good.csv CMP0002, so the failing result is collected first.
    m_host->addSource(source(QStringLiteral("bad.csv"), "garbage"), 1);
    m_host->addSource(source(QStringLiteral("good.csv"), "<definitions/>"), 1);
    failImportsOfGarbage(stopped);
    TConverterRun run(*m_host);

    runToEnd(run);

    QVERIFY2(m_host->bar->has(report), qPrintable(m_host->bar->texts.join(u'\n')));
    QVERIFY(!m_host->bar->has(QStringLiteral("warning: Analysis completed, processing finished")));
    // Nothing after the failure is imported; its result stays where the converter left it.
    QVERIFY(m_imported.isEmpty());
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/CMP0002.wsd")), QByteArray("<definitions/>"));
    // The list of imports is closed with "off" even though it ended with an exception.
    QCOMPARE(m_underwayCalls.value(m_underwayCalls.size() - 1), QStringLiteral("off"));
    QVERIFY(!m_host->cancelEnabled);
    // The runtime still goes into the caption after a failed collection.
    QVERIFY(m_host->windowCaption.contains(QStringLiteral(" Last batch runtime: ")));
}

void tst_ConverterRun::failedDirectImportEndsTheCommand_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("error");
    // The rejected document's message passes out of ActRunTool unchanged, and a user stop passes
    // out as EAbort.
    QTest::newRow("malformed") << false << QStringLiteral("not a WSDL document");
    QTest::newRow("stopped") << true << QStringLiteral("<abort>");
}

void tst_ConverterRun::failedDirectImportEndsTheCommand()
{
    QFETCH(bool, stopped);
    QFETCH(QString, error);
    setUpHost();
    // Two kind-3 files and one converter source; the direct imports come first and Bad.wsdl fails.
    m_host->addSource(source(QStringLiteral("Bad.wsdl"), "garbage"), 3);
    m_host->addSource(source(QStringLiteral("Good.wsdl"), "<definitions/>"), 3);
    m_host->addSource(source(QStringLiteral("prog.csv"), "procedural export"), 1);
    failImportsOfGarbage(stopped);
    TConverterRun run(*m_host);

    // The direct import's failure ends ActRunTool itself rather than being reported later.
    QCOMPARE(errorOf([&] { run.ActRunTool(); }), error);

    // Nothing staged, no converter started; the list was refreshed all the same.
    QVERIFY(m_imported.isEmpty());
    QVERIFY(!m_host->running);
    QVERIFY(!QFile::exists(m_host->out + QStringLiteral("/lastprc.xml")));
    QVERIFY(!QFile::exists(m_host->out + QStringLiteral("/WSDLDir/Bad.wsdl")));
    // The source list is refreshed once even though the command failed.
    QCOMPARE(m_host->refreshCalls, 1);
    QCOMPARE(m_underwayCalls, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
}

void tst_ConverterRun::namesWithBlanksQuotesAndShellCharacters()
{
    setUpHost();
    // Blanks, semicolons, $(...), backticks, quotes and & in the folder and file names. A file
    // named pwned would appear only if a shell ran part of a name.
    const QString folder = QStringLiteral("dir with blank; $(touch pwned) a=b");
    const QString name = QStringLiteral("it's \"q\" $(touch pwned) & `touch pwned` x.csv");
    const QString path = source(folder + QLatin1Char('/') + name, "odd");
    m_host->addSource(path, 1);
    const QString tools = m_tmp->filePath(QStringLiteral("Program Files"));
    // The program path has a blank and is given in quotes, as the host may return it.
    m_host->programs[1] = QLatin1Char('"') + writeScript(tools + QStringLiteral("/WSDL Proc"), kConverterBody) + QLatin1Char('"');
    TConverterRun run(*m_host);

    runToEnd(run);

    // Drops ".csv" (four characters) to get the base name the result takes in WSDLDir.
    const QString base = name.left(name.size() - 4);
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/WSDLDir/") + base + QStringLiteral(".wsdl")), QByteArray("odd"));
    // In the parameter file & is written as &amp;, while quotes and the other characters stay as
    // they are.
    QVERIFY(fileBytes(m_host->out + QStringLiteral("/lastprc.xml"))
                .contains("<Orig_File_0001>" + m_host->root.toUtf8() + "/dir with blank; $(touch pwned) a=b/it's \"q\" "
                          "$(touch pwned) &amp; `touch pwned` x.csv</Orig_File_0001>"));
    // The quoted program keeps its quotes in the recorded command line.
    QCOMPARE(run.LastCommandLine(), QLatin1Char('"') + tools + QStringLiteral("/WSDL Proc\" lastprc.xml "));
    // Searches the whole temporary tree, hidden entries included, for a created pwned file.
    QDirIterator it(m_tmp->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY2(it.next().section(QLatin1Char('/'), -1) != QLatin1String("pwned"), qPrintable(it.filePath()));
    // Also checks the test's own working folder.
    QVERIFY(!QFile::exists(QDir::currentPath() + QStringLiteral("/pwned")));
}

void tst_ConverterRun::editedNamesNeverLeaveOutputDirectory()
{
    setUpHost();
    // No sources and no prepare: the result files and newNames are set by hand to test collection
    // alone.
    TConverterRun run(*m_host);
    const QString outside = m_tmp->filePath(QStringLiteral("outside.txt"));
    QVERIFY(writeBytes(outside, "keep me"));
    QVERIFY(writeBytes(m_host->out + QStringLiteral("/CMP0001.wsd"), "one"));
    QVERIFY(writeBytes(m_host->out + QStringLiteral("/CMP0002.wsd"), "two"));
    QVERIFY(writeBytes(m_host->out + QStringLiteral("/CMP0003.wsd"), "three"));
    // The text is editable by the user: a path, a missing line, a relative escape.
    m_host->newNames = {QStringLiteral("CMP0001=../../escaped"), QStringLiteral("CMP0003=fine"),
                        QStringLiteral("XCPY0000=") + outside, QStringLiteral("XCPY0001=../outside.txt")};

    run.CollectConverterResults();

    // A name that would leave the output folder falls back to the CMP number, and CMP0002 with no
    // line keeps its number too.
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/WSDLDir/CMP0001.wsdl")), QByteArray("one"));
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/WSDLDir/CMP0002.wsdl")), QByteArray("two"));
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/WSDLDir/fine.wsdl")), QByteArray("three"));
    QVERIFY(!QFile::exists(m_tmp->filePath(QStringLiteral("escaped.wsdl"))));
    // One import per result file, the escaped one included.
    QCOMPARE(m_imported.size(), 3);

    m_host->flags.DeleteAfter = true;
    // The work folder is set to the temporary root, outside the output folder, so cleanup must not
    // delete it.
    m_host->work = m_tmp->path();   // a work folder outside the output directory is left alone
    run.CleanupAfterRun();
    // The copy lines pointed at files outside the output folder, and cleanup left those files in
    // place.
    QCOMPARE(fileBytes(outside), QByteArray("keep me"));
    QVERIFY(QFile::exists(m_host->out + QStringLiteral("/WSDLDir/fine.wsdl")));
}

void tst_ConverterRun::linksNeverLeadOutOfOutputDirectory_data()
{
    QTest::addColumn<QString>("link");   // below the output directory
    QTest::addColumn<QString>("target"); // outside it
    QTest::addColumn<bool>("existing");  // the target exists
    QTest::newRow("parameter file") << QStringLiteral("lastprc.xml") << QStringLiteral("victim.txt") << true;
    // A dangling link where the staged copy goes would create the file at its target.
    QTest::newRow("staged copy") << QStringLiteral("workinp/CMP0001.CSV") << QStringLiteral("created.csv") << false;
    QTest::newRow("work folder") << QStringLiteral("work") << QStringLiteral("elsewhere") << true;
}

void tst_ConverterRun::linksNeverLeadOutOfOutputDirectory()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, existing);
    setUpHost();
    m_host->addSource(source(QStringLiteral("prog.csv"), "procedural export"), 1);
    // For an existing target, a name with a dot is made as a file and a name without one as a
    // folder holding keep.txt.
    const QString outside = m_tmp->filePath(target);
    if (existing)
        QVERIFY(target.contains(u'.') ? writeBytes(outside, "keep me") : writeBytes(outside + "/keep.txt", "keep me"));
    const QString linkPath = m_host->out + QLatin1Char('/') + link;
    // Clears whatever is at the link path so QFile::link can create it there.
    QDir(linkPath).removeRecursively();
    // Creates the parent, e.g. workinp for the staged copy case, so the link can be placed.
    QDir().mkpath(QFileInfo(linkPath).path());
    QVERIFY(QFile::link(outside, linkPath));
    TConverterRun run(*m_host);

    // The run is refused before anything is written, naming the link.
    QCOMPARE(errorOf([&] { run.ActRunTool(); }),
             linkPath + QStringLiteral(" is a link to ") + outside + QStringLiteral(", outside the output directory ")
                 + m_host->out + QStringLiteral(": nothing is written or deleted through it"));
    QVERIFY(!m_host->running);
    // Nothing was written through the link: a dangling target stays absent, and existing ones keep
    // "keep me".
    if (!existing)
        QVERIFY(!QFileInfo::exists(outside));
    else if (target.contains(u'.'))
        QCOMPARE(fileBytes(outside), QByteArray("keep me"));
    else
        QCOMPARE(fileBytes(outside + "/keep.txt"), QByteArray("keep me"));
}

void tst_ConverterRun::dosBoxConfiguration()
{
    setUpHost();
    m_host->addSource(source(QStringLiteral("prog.csv"), "p"), 1);
    const QString baseConfig = m_tmp->filePath(QStringLiteral("Settings/DOSBox.config"));
    // The base config has an old cycles setting and an old autoexec mount, which the run must
    // replace.
    QVERIFY(writeBytes(baseConfig, "[sdl]\r\nfullscreen=false\r\n[cpu]\r\ncore=auto\r\ncycles=auto\r\n[autoexec]\r\nmount d /old\r\n"));
    m_host->flags.DOSBoxActive = true;
    m_host->flags.DOSBoxConfigFile = baseConfig;
    // The fake DOSBox records what it got and does the converter's work.
    m_host->flags.DOSBoxProgram = writeScript(m_tools + QStringLiteral("/dosbox"), R"SH(
echo "$*" > dosbox-args.txt
echo "$SDL_VIDEODRIVER" > dosbox-video.txt
cp workinp/CMP0001.CSV CMP0001.WSD
)SH");
    TConverterRun run(*m_host);

    runToEnd(run);

    // The written config keeps the other sections, turns cycles to max, and replaces the autoexec
    // contents. The tools folder is mounted as c:, the output folder as x:, and the converter is
    // started by file name with its parameter file, then exit.
    const QByteArray expected = "[sdl]\r\nfullscreen=false\r\n[cpu]\r\ncore=auto\r\ncycles=max\r\n[autoexec]\r\n"
                                "mount c: \"" + m_tools.toUtf8() + "/\"\r\n"
                                "mount x: .\r\n"
                                "x:\r\n"
                                "c:\\WSDLProc lastprc.xml\r\n"
                                "exit\r\n";
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/DOSBox.config")), expected);
    // DOSBox is started with the written config, without a console, and exits at the end.
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/dosbox-args.txt")), QByteArray("-conf DOSBox.config -noconsole -exit\n"));
    // The video driver is set to "dummy" for the DOSBox process.
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/dosbox-video.txt")), QByteArray("dummy\n"));
    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/WSDLDir/prog.wsdl")), QByteArray("p"));

    // Without an autoexec section the block goes to the end, cycles too.
    const QStringList lines = TConverterRun::DOSBoxConfigLines({QStringLiteral("[cpu]")}, QStringLiteral("/t/CONV.BAT"),
                                                               {QStringLiteral("lastobj.xml")});
    QCOMPARE(lines, (QStringList{QStringLiteral("[cpu]"), QStringLiteral("[autoexec]"), QStringLiteral("mount c: \"/t/\""),
                                 QStringLiteral("mount x: ."), QStringLiteral("x:"),
                                 QStringLiteral("call c:\\CONV.BAT lastobj.xml"), QStringLiteral("exit"),
                                 QStringLiteral("cycles=max")}));
}

void tst_ConverterRun::dosBoxRealRun()
{
    // Runs only where a dosbox executable is on the search path; otherwise the test is skipped.
    const QString dosbox = QStandardPaths::findExecutable(QStringLiteral("dosbox"));
    if (dosbox.isEmpty())
        QSKIP("dosbox is not installed");
    setUpHost();
    m_host->addSource(source(QStringLiteral("prog.csv"), "through dos"), 1);
    const QString baseConfig = m_tmp->filePath(QStringLiteral("Settings/DOSBox.config"));
    QVERIFY(writeBytes(baseConfig, "[cpu]\r\ncycles=auto\r\n[autoexec]\r\n"));
    m_host->flags.DOSBoxActive = true;
    m_host->flags.DOSBoxConfigFile = baseConfig;
    m_host->flags.DOSBoxProgram = dosbox;
    // A real batch file copies the staged copy to the result name through the x: mount of the
    // output folder.
    QVERIFY(writeBytes(m_tools + QStringLiteral("/FAKE.BAT"), "@echo off\r\ncopy x:\\workinp\\CMP0001.CSV x:\\CMP0001.WSD\r\n"));
    m_host->programs[1] = m_tools + QStringLiteral("/FAKE.BAT");
    TConverterRun run(*m_host);

    runToEnd(run);

    QCOMPARE(fileBytes(m_host->out + QStringLiteral("/WSDLDir/prog.wsdl")), QByteArray("through dos"));
    QVERIFY(m_host->bar->has(QStringLiteral("warning: Analysis completed, processing finished")));
}

void tst_ConverterRun::countOrDeleteFiles_data()
{
    // Columns: depth of folders searched, file mask, expected count, and the files left after the
    // delete call.
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("left");   // files left after deleting

    const QStringList all{QStringLiteral("CMP0001.CSV"), QStringLiteral("cmp0002.wsd"), QStringLiteral("CMPX001.CSV"),
                          QStringLiteral("notes.txt"), QStringLiteral("sub/CMP0003.CSV"),
                          QStringLiteral("sub/deeper/CMP0004.CSV")};
    const QString hidden = QStringLiteral(".hidden/CMP0005.CSV");
    // At depth 1 only the top folder is searched. "CMP####" matches CMP0001.CSV and cmp0002.wsd,
    // so case is ignored, but not CMPX001.CSV, giving a count of 2.
    QTest::newRow("mask depth 1") << 1 << "CMP####" << 2
                                  << QStringList{all[2], all[3], all[4], all[5], hidden, QStringLiteral(".dot.CSV")};
    // Depth 2 adds sub/CMP0003.CSV for a count of 3, and depth 3 adds sub/deeper for 4.
    QTest::newRow("mask depth 2") << 2 << "CMP####" << 3 << QStringList{all[2], all[3], all[5], hidden, QStringLiteral(".dot.CSV")};
    QTest::newRow("mask depth 3") << 3 << "cmp####" << 4 << QStringList{all[2], all[3], hidden, QStringLiteral(".dot.CSV")};
    // An empty mask and "*.*" both match all six visible files. Hidden entries (.hidden and
    // .dot.CSV) are never counted or deleted.
    QTest::newRow("no mask") << 99 << "" << 6 << QStringList{hidden, QStringLiteral(".dot.CSV")};
    QTest::newRow("every file") << 99 << "*.*" << 6 << QStringList{hidden, QStringLiteral(".dot.CSV")};
    // Depth 0 searches nothing and leaves every file.
    QTest::newRow("depth 0") << 0 << "" << 0 << (all + QStringList{hidden, QStringLiteral(".dot.CSV")});
}

void tst_ConverterRun::countOrDeleteFiles()
{
    QFETCH(int, depth);
    QFETCH(QString, mask);
    QFETCH(int, count);
    QFETCH(QStringList, left);

    const QString root = m_tmp->filePath(QStringLiteral("tree"));
    for (const char *name : {"CMP0001.CSV", "cmp0002.wsd", "CMPX001.CSV", "notes.txt", "sub/CMP0003.CSV",
                             "sub/deeper/CMP0004.CSV", ".hidden/CMP0005.CSV", ".dot.CSV"})
        QVERIFY(writeBytes(root + QLatin1Char('/') + QLatin1String(name), "x"));
    // Lists every file under the tree, hidden ones included, as sorted relative paths.
    auto files = [&] {
        QStringList found;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next().mid(root.size() + 1);
        found.sort();
        return found;
    };
    const QStringList before = files();

    // With true the call only counts: the file list is unchanged after it.
    QCOMPARE(TConverterRun::CountOrDeleteFiles(root, QString(), depth, true, mask), count);
    QCOMPARE(files(), before);
    // With false it deletes, reaching the same tree as parent folder plus subfolder name, and
    // returns the same count.
    QCOMPARE(TConverterRun::CountOrDeleteFiles(m_tmp->path(), QStringLiteral("tree"), depth, false, mask), count);
    left.sort();
    QCOMPARE(files(), left);
    // Emptied folders go; the tree itself stays while hidden entries hold it.
    QCOMPARE(QFileInfo::exists(root + QStringLiteral("/sub")), left.join(QLatin1Char(',')).contains(QStringLiteral("sub/")));
    // The tree root stays because the hidden entries remain in it.
    QVERIFY(QFileInfo::exists(root));
}

void tst_ConverterRun::countOrDeleteNeverFollowsLinks()
{
    const QString root = m_tmp->filePath(QStringLiteral("tree"));
    const QString elsewhere = m_tmp->filePath(QStringLiteral("elsewhere"));
    QVERIFY(writeBytes(root + QStringLiteral("/CMP0001.CSV"), "x"));
    QVERIFY(writeBytes(elsewhere + QStringLiteral("/CMP0009.CSV"), "not ours"));
    // A link inside the tree to a folder holding a matching file.
    QVERIFY(QFile::link(elsewhere, root + QStringLiteral("/linked")));

    // Only the file really in the tree is counted and deleted; the linked folder is not entered.
    QCOMPARE(TConverterRun::CountOrDeleteFiles(root, QString(), 99, false, QString()), 1);
    QCOMPARE(fileBytes(elsewhere + QStringLiteral("/CMP0009.CSV")), QByteArray("not ours"));
}

void tst_ConverterRun::watcherHandsOverOnCreatingThread()
{
    // The shell's flavour: one more tick after the wait, then the completion;
    // all on this thread, while it waits with its events served.
    auto *watcher = new TTarvellToolWatcherThread;
    QPointer<TTarvellToolWatcherThread> guard(watcher);
    QThread *const ui = QThread::currentThread();
    int polls = 0;
    int ticks = 0;
    bool onUiThread = true;
    QStringList steps;
    // Asks for one more progress tick after the wait has ended.
    watcher->TickAfterWait = true;
    watcher->ProcessEnded = [&] {
        onUiThread = onUiThread && QThread::currentThread() == ui;
        // The wait ends on the third poll. The expected steps below are three ticks and then done.
        return ++polls == 3;
    };
    watcher->OnProgress = [&] {
        onUiThread = onUiThread && QThread::currentThread() == ui;
        // Waiting from inside a hand-over cannot succeed; it must not hang.
        if (ticks++ == 0)
            TTarvellToolWatcherThread::WaitFor(watcher);
        steps << QStringLiteral("tick");
    };
    watcher->OnCompleted = [&] {
        onUiThread = onUiThread && QThread::currentThread() == ui;
        steps << QStringLiteral("done");
    };
    watcher->Start();
    // Waits while serving events, so the hand-over callbacks run on this thread, as onUiThread
    // checks.
    TTarvellToolWatcherThread::WaitFor(watcher);

    QVERIFY(onUiThread);
    QCOMPARE(steps, (QStringList{QStringLiteral("tick"), QStringLiteral("tick"), QStringLiteral("tick"),
                                 QStringLiteral("done")}));
    // Polled, because deletion happens through the event loop after the end.
    QTRY_VERIFY(guard.isNull());   // freed once it has ended
}

void tst_ConverterRun::runAndWaitWaitsForTheEnd()
{
    const QString folder = m_tmp->filePath(QStringLiteral("work place"));
    QDir().mkpath(folder);
    // The script sleeps before writing, so done.txt exists only if RunAndWait waited for the end.
    const QString program = writeScript(m_tmp->filePath(QStringLiteral("slow tool")), "sleep 0.3\necho \"$1\" > done.txt\n");

    // The quoted program path has a blank. "a b" arrives as one argument, and done.txt lands in
    // the given folder, which is the program's working folder.
    QVERIFY(TConverterRun::RunAndWait(QLatin1Char('"') + program + QLatin1Char('"'), {QStringLiteral("a b")}, folder));
    QCOMPARE(fileBytes(folder + QStringLiteral("/done.txt")), QByteArray("a b\n"));
    // A program that does not exist makes RunAndWait return false.
    QVERIFY(!TConverterRun::RunAndWait(m_tmp->filePath(QStringLiteral("missing")), {}, folder));
}

// A QCoreApplication without GUI gives the event loop that signal spies, processEvents and the
// watcher's hand-overs need.
QTEST_GUILESS_MAIN(tst_ConverterRun)
#include "tst_converterrun.moc"
