// Runs quenbar-cli as a process, without a display, on temporary repositories.
#include "FolderGuard.h"
#include "QuenbarDB.h"
#include "ScopeGuard.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "WsdlTestDocuments.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the command-line tool as a child process with every display variable removed and private
// XDG folders, then checks its exit status, its stdout (plain text or one JSON document), its
// stderr reports and what it leaves on disk. The helpers in the anonymous namespace build inputs
// (the sample WSDL set, prepared demo jobs, private installations) and make outputs comparable by
// putting @DEMO@ in place of the per-test demo folder in reports and job-file lines. initTestCase
// imports the samples once into m_shared, which the xref cases only read; other tests import into
// their own temporary folders. Several tests run the windowed program offscreen on a twin demo and
// compare results, and others send SIGINT mid-run or hold a lock in this process to check
// refusals.
const QString kCli = QStringLiteral(QUENBAR_CLI_BINARY);
// The windowed program, started only by the comparison tests with an offscreen platform; all four
// paths are fixed when the test is built.
const QString kGui = QStringLiteral(QUENBAR_BINARY);
const QString kExamples = QStringLiteral(QUENBAR_EXAMPLES_DIR);
const QString kCorpus = QStringLiteral(QUENBAR_WSDL_CORPUS_DIR);

// The outcome of one tool run, filled by TestCli::run.
struct TRun
{
    // True only when the process ended by itself within the timeout, without crashing.
    bool finished = false;
    // Read even when finished is false, so it is meaningful only together with finished.
    int exitCode = -1;
    // Kept as bytes because parseJson reads stdout as raw UTF-8 JSON; stderr is decoded at once
    // for substring checks.
    QByteArray out;
    QString err;
};

// The demo's WSDL files and the corpus files of other base names: six
// interfaces, each file its own.
QStringList sampleFiles()
{
    // Demo files come first in name order, then the corpus files in name order; initTestCase pins
    // the total at six.
    QStringList files;
    QStringList bases;
    const QDir demo(kExamples + "/demo/sources");
    for (const QString &name : demo.entryList({"*.wsdl"}, QDir::Files, QDir::Name)) {
        files << demo.filePath(name);
        // completeBaseName keeps everything before the last dot, so "a.b.wsdl" gives "a.b".
        bases << QFileInfo(name).completeBaseName();
    }
    const QDir corpus(kCorpus);
    // A corpus X.wsdl is skipped when the demo already has X.wsdl, so no interface is imported
    // twice.
    for (const QString &name : corpus.entryList({"*.wsdl"}, QDir::Files, QDir::Name))
        if (!bases.contains(QFileInfo(name).completeBaseName()))
            files << corpus.filePath(name);
    return files;
}

QString demoFile(const QString &name)
{
    return kExamples + "/demo/sources/" + name;
}

// Returns an empty object when stdout is not one JSON object, so value("ok").toBool() then reads
// false and the test fails on a comparison instead of crashing.
QJsonObject parseJson(const QByteArray &out)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    // The warning prints the parser's reason and the raw output, which is what a maintainer needs
    // when the tool mixes text into its JSON.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qWarning("not one JSON document: %s\n%s", qPrintable(error.errorString()), out.constData());
    return doc.object();
}

QStringList outputLines(const QByteArray &out)
{
    // SkipEmptyParts drops the empty piece after the final newline, so the count equals the number
    // of printed lines.
    return QString::fromLocal8Bit(out).split('\n', Qt::SkipEmptyParts);
}

// The reports the programs print, with the demo folder made neutral.
QStringList messageLines(const QString &err, const QString &demoDir)
{
    // Only warning, error, fatal-error and dialog lines are kept; information lines and anything
    // else on stderr stay out of the comparison. Static so the pattern is compiled once.
    static const QRegularExpression report(
        QStringLiteral("^(Warning|Error|Fatal error): |^Dialog not shown|^  answer taken"));
    QStringList lines;
    for (QString line : err.split('\n'))
        if (report.match(line).hasMatch())
            lines << line.replace(demoDir, "@DEMO@");
    return lines;
}

// Lines of a job file with that name before the "=", the demo folder made neutral.
QStringList jobValues(const QString &jobFile, const QString &name, const QString &demoDir)
{
    QStringList values;
    // Job files are split on CRLF and read as Latin-1; matching on name + '=' keeps "ProjectName"
    // from also taking a "ProjectNameX=" line.
    for (const QString &line : QString::fromLatin1(fileBytes(jobFile)).split("\r\n"))
        if (line.startsWith(name + '='))
            values << QString(line).replace(demoDir, "@DEMO@");
    return values;
}

// The matching lines of a job file, sorted: where a block stands is the window's layout.
QStringList matchingJobLines(const QString &jobFile, const QRegularExpression &pattern, const QString &demoDir)
{
    QStringList lines;
    for (const QString &line : QString::fromLatin1(fileBytes(jobFile)).split("\r\n"))
        if (pattern.match(line).hasMatch())
            lines << QString(line).replace(demoDir, "@DEMO@");
    // Sorting removes the order of the blocks, so only the set of matching lines is compared.
    lines.sort();
    return lines;
}

// Runs the demo's preparation script on dir and returns the job file it prints on its last stdout
// line, or an empty string on a timeout of 30 s or a non-zero exit.
QString prepareDemo(const QString &dir)
{
    QProcess prepare;
    prepare.start(kExamples + "/prepare-demo", {dir});
    if (!prepare.waitForFinished(30000) || prepare.exitCode() != 0)
        return QString();
    // With empty stdout the split gives one empty piece, so the result is empty and the callers'
    // QFile::exists checks fail.
    return QString::fromLocal8Bit(prepare.readAllStandardOutput()).trimmed().split('\n').last().trimmed();
}

// A private installation in bin: everything beside the tool linked, the
// tool itself copied (it finds its settings and programs beside its own
// file), except the entries named in own, which the test provides.
QString privateInstallation(const QString &bin, const QStringList &own)
{
    // Symbolic links for every sibling of the tool except the names in own, then a real copy of
    // the tool; returns the copy's path, or an empty string at the first failed step.
    const QFileInfo cli(kCli);
    if (!QDir().mkpath(bin))
        return QString();
    for (const QFileInfo &f : QDir(cli.absolutePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (!own.contains(f.fileName()) && f.fileName() != cli.fileName()
            && !QFile::link(f.absoluteFilePath(), bin + '/' + f.fileName()))
            return QString();
    // QFile::copy refuses an existing target, so bin must not already hold the tool.
    return QFile::copy(kCli, bin + '/' + cli.fileName()) ? bin + '/' + cli.fileName() : QString();
}

} // namespace

// QtTest runs the private slots in declaration order, with initTestCase first; every test uses its
// own QTemporaryDir except xref, which reads m_shared.
class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void badUsage_data();
    void badUsage();
    void help_data();
    void help();
    void importWsdlThenList();
    void importWsdlGoesOnPastAFailingFile();
    void generate_data();
    void generate();
    void generateUnknownInterface();
    void generateSharedNames();
    void xref_data();
    void xref();
    void readingNeedsARepository_data();
    void readingNeedsARepository();
    void lockedRepository_data();
    void lockedRepository();
    void interruptRollsBackTheDocument();
    void importJobAsTheProgramDoes();
    void importNeedsAJobFile_data();
    void importNeedsAJobFile();
    void damagedJobFails_data();
    void damagedJobFails();
    void unusableSettingsAreNamed_data();
    void unusableSettingsAreNamed();
    void reuseGoesFromSourcesToRepository();
    void reuseOnAJavaJob();
    void reuseWithoutAnalysisJobFails();
    void reuseMovesTheAnalysisIntoItsLanguageFolder();
    void reuseInterruptStopsTheAnalyser();
    void unattendedRunsRefuseABusyOutputDirectory_data();
    void unattendedRunsRefuseABusyOutputDirectory();
    void reuseRefusesARelativeOutputDirectoryBeforeMakingAnything();

private:
    // true gives the offscreen platform for the windowed program; false strips every display
    // variable for the tool.
    QProcessEnvironment environment(bool display) const;
    TRun run(const QStringList &arguments, const QString &workingDir = QString()) const;
    // A repository in dir/out with the sample files imported; empty when that failed.
    QString importedRepository(const QTemporaryDir &dir) const;

    // Root of the XDG folders for all child processes, kept apart per kind of run in "gui" and
    // "cli".
    QTemporaryDir m_home;
    // Filled once by initTestCase with the sample import and only read afterwards.
    QTemporaryDir m_shared; // a repository the reading tests share
    // Empty when the shared import failed; xref then fails at its first check.
    QString m_sharedOut;
};

// Builds the child environment from the current one, so PATH and the rest stay inherited.
QProcessEnvironment TestCli::environment(bool display) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        // No display of any kind: the tool must not need one.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
    }
    // Separate homes for the two kinds of run let the tests check that the cli config folder stays
    // empty even when the windowed program writes settings.
    const QString home = m_home.filePath(display ? "gui" : "cli");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    QDir().mkpath(home + "/runtime");
    // Qt warns when XDG_RUNTIME_DIR is not owner-only, and such a warning would turn up in the
    // stderr the tests compare.
    QFile(home + "/runtime").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    return env;
}

// Every tool run starts without a display; the 120 s limit covers the slowest job runs.
TRun TestCli::run(const QStringList &arguments, const QString &workingDir) const
{
    QProcess p;
    p.setProcessEnvironment(environment(false));
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(kCli, arguments);
    TRun result;
    // waitForFinished returns false on the timeout, and a crash gives CrashExit, so both leave
    // finished false.
    result.finished = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
    // Taken even after a timeout; callers check finished first.
    result.exitCode = p.exitCode();
    result.out = p.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(p.readAllStandardError());
    return result;
}

// Imports the sample files into dir/out so each caller gets its own repository that the test may
// change.
QString TestCli::importedRepository(const QTemporaryDir &dir) const
{
    const QString out = dir.filePath("out");
    const TRun r = run(QStringList{"import-wsdl", out} + sampleFiles());
    // Any failure, including a timeout, gives an empty path that callers check with QVERIFY.
    return r.finished && r.exitCode == 0 ? out : QString();
}

void TestCli::initTestCase()
{
    // Every child environment points into m_home, so it must exist before any run.
    QVERIFY(m_home.isValid());
    QVERIFY2(QFileInfo(kCli).isExecutable(), qPrintable(kCli));
    // The xref row counts and the generate names below depend on exactly this set of six files.
    QCOMPARE(sampleFiles().size(), 6);
    m_sharedOut = importedRepository(m_shared);
    QVERIFY(!m_sharedOut.isEmpty());
}

// ---- Usage --------------------------------------------------------------------

void TestCli::badUsage_data()
{
    // Each row gives a command line and a part of the message the tool must print beside its usage
    // text.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << "No command given";
    // An option alone still counts as no command.
    QTest::newRow("options only") << QStringList{"--json"} << "No command given";
    QTest::newRow("unknown command") << QStringList{"frob", "out"} << "Unknown command frob";
    QTest::newRow("import without job") << QStringList{"import"} << "Missing arguments for import";
    QTest::newRow("import-wsdl without files") << QStringList{"import-wsdl", "out"}
                                               << "Missing arguments for import-wsdl";
    QTest::newRow("list without folder") << QStringList{"list"} << "Missing arguments for list";
    QTest::newRow("list with two folders") << QStringList{"list", "out", "more"} << "Too many arguments for list";
    QTest::newRow("generate without folder") << QStringList{"generate", "--json"} << "Missing arguments for generate";
    QTest::newRow("xref without name") << QStringList{"xref", "out"} << "Missing arguments for xref";
    QTest::newRow("unknown option") << QStringList{"list", "out", "--frob"} << "Unknown option --frob";
    // --base is accepted only by xref; other commands name it as unknown for themselves.
    QTest::newRow("base outside xref") << QStringList{"list", "out", "--base", "operation"}
                                       << "Unknown option --base for list";
    // The "=" form of an option is checked as well as the separate-word form.
    QTest::newRow("unknown base") << QStringList{"xref", "out", "N", "--base=table"} << "Unknown base table";
    QTest::newRow("base without value") << QStringList{"xref", "out", "N", "--base"} << "Option --base needs a value";
    // An empty folder argument is refused before any path is built from it.
    QTest::newRow("empty folder") << QStringList{"list", ""} << "An argument is empty";
}

// Usage on stderr, nothing on stdout, nothing made.
void TestCli::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The temporary folder is the working directory, so a relative "out" made by mistake would
    // land there and fail the last check.
    const TRun r = run(arguments, dir.path());
    QVERIFY(r.finished);
    // Usage mistakes exit with 2, while runtime failures in the tests below exit with 1.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.out.isEmpty(), r.out.constData());
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains("Usage: quenbar-cli"), qPrintable(r.err));
    // The folder must stay empty: a bad command line creates no repository or lock.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestCli::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("-h") << QStringList{"-h"};
    // --help after a full command still prints help instead of running the command.
    QTest::newRow("after a command") << QStringList{"list", "out", "--help"};
    // Help wins even beside an unknown command and an option.
    QTest::newRow("beside bad usage") << QStringList{"frob", "--json", "--help"};
}

void TestCli::help()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const TRun r = run(arguments, dir.path());
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    // Help goes to stdout only; stderr must be exactly empty.
    QCOMPARE(r.err, QString());
    const QString usage = QString::fromLocal8Bit(r.out);
    QVERIFY2(usage.startsWith("Usage: quenbar-cli"), qPrintable(usage));
    // Each command form must appear in the usage text as written here.
    for (const char *command : {"import JOB", "import-wsdl OUTPUT_DIR FILE...", "list OUTPUT_DIR",
                                "generate OUTPUT_DIR [INTERFACE...]", "xref OUTPUT_DIR NAME", "--json"})
        QVERIFY2(usage.contains(QLatin1String(command)), command);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// ---- Import and list ----------------------------------------------------------

void TestCli::importWsdlThenList()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    const QStringList files = sampleFiles();
    // The option stands before the folder here, so options are accepted at any place.
    const TRun imported = run(QStringList{"import-wsdl", "--json", out} + files);
    QVERIFY2(imported.finished && imported.exitCode == 0, qPrintable(imported.err));
    const QJsonObject importDoc = parseJson(imported.out);
    QCOMPARE(importDoc.value("ok").toBool(), true);
    QCOMPARE(importDoc.value("errors").toArray().size(), 0);
    const QJsonArray importedFiles = importDoc.value("files").toArray();
    QCOMPARE(importedFiles.size(), files.size());
    // Keyed by file base name, which list reports as csvName; this ties each listed interface to
    // the counts its import reported.
    QHash<QString, QJsonObject> byCsvName;
    for (const QJsonValue &v : importedFiles) {
        const QJsonObject f = v.toObject();
        QVERIFY2(f.value("ok").toBool(), qPrintable(f.value("file").toString()));
        QVERIFY(f.value("operations").toInt() > 0);
        byCsvName.insert(QFileInfo(f.value("file").toString()).completeBaseName(), f);
    }
    // The repository file is made under ParadoxDB inside the output folder.
    QVERIFY(QFileInfo(out + "/ParadoxDB/Interfaces.db").isFile());

    const TRun listed = run({"list", out, "--json"});
    QVERIFY2(listed.finished && listed.exitCode == 0, qPrintable(listed.err));
    const QJsonObject listDoc = parseJson(listed.out);
    QCOMPARE(listDoc.value("ok").toBool(), true);
    // The tool reports the output folder in cleanPath form.
    QCOMPARE(listDoc.value("outputDirectory").toString(), QDir::cleanPath(out));
    const QJsonArray interfaces = listDoc.value("interfaces").toArray();
    QCOMPARE(interfaces.size(), files.size());
    QStringList names;
    for (const QJsonValue &v : interfaces) {
        const QJsonObject face = v.toObject();
        names << face.value("name").toString();
        const QJsonObject counts = byCsvName.value(face.value("csvName").toString());
        QVERIFY2(!counts.isEmpty(), qPrintable(face.value("csvName").toString()));
        for (const char *count : {"operations", "messages", "parameters"})
            QCOMPARE(face.value(count).toInteger(), counts.value(count).toInteger());
    }
    QStringList sorted = names;
    // Interfaces are listed in case-insensitive order; toUpper lets "CUSTMAINT" come before
    // "CustomerAccountsPort" (M before O).
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
    QCOMPARE(names, sorted);

    const TRun text = run({"list", out});
    QVERIFY2(text.finished && text.exitCode == 0, qPrintable(text.err));
    const QStringList lines = outputLines(text.out);
    // Text mode prints one line per interface, in the same order as the JSON array.
    QCOMPARE(lines.size(), interfaces.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject face = interfaces.at(i).toObject();
        // Each text line starts with "name (csvName): " and carries the parameter count.
        QVERIFY2(lines[i].startsWith(face.value("name").toString() + " (" + face.value("csvName").toString() + "): "),
                 qPrintable(lines[i]));
        QVERIFY2(lines[i].contains(QString::number(face.value("parameters").toInteger()) + " parameters"),
                 qPrintable(lines[i]));
    }
}

// Each document is its own transaction: the broken and the missing one are
// reported, the others are imported, and the bulk run leaves no log behind.
void TestCli::importWsdlGoesOnPastAFailingFile()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    const QString broken = dir.filePath("Broken.wsdl");
    // The first 400 bytes of a valid document make a truncated file that cannot be parsed.
    QVERIFY(writeBytes(broken, fileBytes(demoFile("StockLedger.wsdl")).left(400)));
    const QString missing = dir.filePath("Missing.wsdl");
    // Order is good, broken, missing, good; the files array keeps the order of the arguments.
    const TRun r = run({"import-wsdl", out, "--json", demoFile("CustomerAccounts.wsdl"), broken, missing,
                        demoFile("StockLedger.wsdl")});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    const QJsonObject doc = parseJson(r.out);
    QCOMPARE(doc.value("ok").toBool(), false);
    const QJsonArray files = doc.value("files").toArray();
    QCOMPARE(files.size(), 4);
    // Index i of ok matches the i-th file argument.
    const QList<bool> ok{true, false, false, true};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(files.at(i).toObject().value("ok").toBool(), ok[i]);
    QVERIFY(files.at(1).toObject().value("error").toString().contains("Broken.wsdl"));
    QVERIFY(files.at(2).toObject().value("error").toString().contains("Missing.wsdl"));
    // One entry in errors for each failed file, with the same reasons printed on stderr.
    QCOMPARE(doc.value("errors").toArray().size(), 2);
    for (const QString &name : {QStringLiteral("Broken.wsdl"), QStringLiteral("Missing.wsdl")})
        QVERIFY2(r.err.contains(QRegularExpression("Error: .*" + QRegularExpression::escape(name))), qPrintable(r.err));

    // A fresh list run shows what really reached the repository.
    const QJsonObject listed = parseJson(run({"list", out, "--json"}).out);
    QStringList csvNames;
    for (const QJsonValue &v : listed.value("interfaces").toArray())
        csvNames << v.toObject().value("csvName").toString();
    // Only the two good documents were imported, in name order.
    QCOMPARE(csvNames, (QStringList{"CustomerAccounts", "StockLedger"}));
    // Back on the rollback journal: header bytes 18 and 19 are 1 (2 is a write-ahead log).
    const QByteArray header = fileBytes(out + "/ParadoxDB/Interfaces.db").left(20);
    QCOMPARE(header.size(), 20);
    QCOMPARE(int(header[18]), 1);
    QCOMPARE(int(header[19]), 1);
    // No write-ahead log file is left beside the repository after the run.
    QVERIFY(!QFileInfo::exists(out + "/ParadoxDB/Interfaces.db-wal"));
}

// ---- Generate -------------------------------------------------------------------

void TestCli::generate_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("json");
    // The six interfaces of the sample set in the tool's case-insensitive name order, which
    // generate keeps when no name is given.
    const QStringList all{"CUSTMAINT", "CustomerAccountsPort", "InvoiceService", "ORDENTRY", "RATECALC",
                          "StockLedgerPort"};
    QTest::newRow("all, text") << QStringList{} << all << false;
    QTest::newRow("all, json") << QStringList{} << all << true;
    QTest::newRow("one") << QStringList{"StockLedgerPort"} << QStringList{"StockLedgerPort"} << true;
    // A name given in another case finds the interface and the files carry its stored spelling.
    QTest::newRow("any case") << QStringList{"ratecalc"} << QStringList{"RATECALC"} << false;
    // The second RATECALC is dropped and the order asked for is kept, so RATECALC comes before
    // CUSTMAINT.
    QTest::newRow("two, named twice") << QStringList{"RATECALC", "CUSTMAINT", "RATECALC"}
                                      << QStringList{"RATECALC", "CUSTMAINT"} << true;
}

void TestCli::generate()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QFETCH(bool, json);
    QTemporaryDir dir;
    // Each row imports its own repository because generate writes into its ExportDir.
    const QString out = importedRepository(dir);
    QVERIFY(!out.isEmpty());
    QStringList arguments{"generate", out};
    if (json)
        arguments << "--json";
    // Interface names follow the folder and the optional --json.
    const TRun r = run(arguments + names);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));

    QStringList written;
    if (json) {
        const QJsonObject doc = parseJson(r.out);
        QCOMPARE(doc.value("ok").toBool(), true);
        const QJsonArray files = doc.value("files").toArray();
        QCOMPARE(files.size(), expected.size());
        for (int i = 0; i < files.size(); ++i) {
            const QJsonObject f = files.at(i).toObject();
            QCOMPARE(f.value("interface").toString(), expected[i]);
            // Each interface gives its .wsdl and then its .asr path, which is the order of the
            // text output too.
            written << f.value("wsdl").toString() << f.value("asr").toString();
        }
    } else {
        // Text mode prints one written path per line.
        written = outputLines(r.out);
    }
    QStringList wanted;
    for (const QString &name : expected)
        wanted << out + "/ExportDir/" + name + ".wsdl" << out + "/ExportDir/" + name + ".asr";
    QCOMPARE(written, wanted);
    for (const QString &file : written)
        QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));
    // ExportDir holds nothing beyond the expected files.
    QCOMPARE(QDir(out + "/ExportDir").entryList(QDir::Files).size(), wanted.size());
}

// Every name is looked up before anything is written.
void TestCli::generateUnknownInterface()
{
    QTemporaryDir dir;
    const QString out = importedRepository(dir);
    QVERIFY(!out.isEmpty());
    // The known name comes first and the unknown one second, so a tool that wrote as it went would
    // have made StockLedgerPort's file.
    const TRun r = run({"generate", out, "StockLedgerPort", "Nope"});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Error: No interface Nope in " + out), qPrintable(r.err));
    // Nothing printed on stdout: no file was reported as written.
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFileInfo::exists(out + "/ExportDir/StockLedgerPort.wsdl"));
}

// Two documents with a port type of the same name: each interface gets its
// own files, named as the unattended import names them, also when only
// that name is asked for.
void TestCli::generateSharedNames()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    // Both documents get the same text, so both hold a port type of the same name.
    const QString doc = oneMessage(QString(), "<wsdl:part name=\"CUSTNO\" type=\"xsd:string\"/>");
    const QString a = writeFile(dir.filePath("shopA.wsdl"), doc);
    const QString b = writeFile(dir.filePath("shopB.wsdl"), doc);
    const TRun imported = run({"import-wsdl", out, a, b, demoFile("StockLedger.wsdl")});
    QVERIFY2(imported.finished && imported.exitCode == 0, qPrintable(imported.err));

    const QString folder = out + "/ExportDir/";
    // Shared port type names get the document's base name as a suffix.
    const QStringList shared{folder + "ShopPort_shopA.wsdl", folder + "ShopPort_shopA.asr",
                             folder + "ShopPort_shopB.wsdl", folder + "ShopPort_shopB.asr"};
    const TRun all = run({"generate", out});
    QVERIFY2(all.finished && all.exitCode == 0, qPrintable(all.err));
    QCOMPARE(outputLines(all.out),
             shared + (QStringList{folder + "StockLedgerPort.wsdl", folder + "StockLedgerPort.asr"}));
    // Four files for the two shared interfaces plus two for StockLedgerPort.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 6);

    // Emptying the folder lets the next check prove that asking for one name writes both
    // interfaces of that name.
    QVERIFY(QDir(folder).removeRecursively());
    // The lowercase name matches both interfaces that share it.
    const TRun one = run({"generate", out, "shopport"});
    QVERIFY2(one.finished && one.exitCode == 0, qPrintable(one.err));
    QCOMPARE(outputLines(one.out), shared);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
}

// ---- Cross-reference -----------------------------------------------------------------

void TestCli::xref_data()
{
    // options are added after the name; field is the row key that must equal the name searched
    // for; rows is the expected count in the shared sample repository.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("rows");
    // With no --base the search runs on parameters.
    QTest::newRow("parameter by default") << QStringList{} << "RETCODE" << "parameter" << "parameter" << 2;
    QTest::newRow("parameter") << QStringList{"--base", "parameter"} << "ITEMNO" << "parameter" << "parameter" << 1;
    QTest::newRow("message") << QStringList{"--base=message"} << "BookMovementRequest" << "message" << "message" << 5;
    QTest::newRow("operation") << QStringList{"--base", "operation"} << "BookMovement" << "operation" << "operation"
                               << 6;
    QTest::newRow("interface") << QStringList{"--base", "interface"} << "StockLedgerPort" << "interface" << "interface"
                               << 6;
    // An unknown name is not an error: exit 0 with zero rows.
    QTest::newRow("no such name") << QStringList{} << "NOSUCHNAME" << "parameter" << "parameter" << 0;
}

void TestCli::xref()
{
    QFETCH(QStringList, options);
    QFETCH(QString, name);
    QFETCH(QString, field);
    QFETCH(QString, base);
    QFETCH(int, rows);
    // The shared repository from initTestCase, which xref only reads.
    const QString out = m_sharedOut;
    QVERIFY(!out.isEmpty());

    const TRun r = run(QStringList{"xref", out, name, "--json"} + options);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    const QJsonObject doc = parseJson(r.out);
    QCOMPARE(doc.value("base").toString(), base);
    QCOMPARE(doc.value("name").toString(), name);
    const QJsonArray found = doc.value("rows").toArray();
    QCOMPARE(found.size(), rows);
    for (const QJsonValue &v : found) {
        const QJsonObject row = v.toObject();
        // Every row carries the searched name under the key of the chosen base.
        QCOMPARE(row.value(field).toString(), name);
        // Each row also names a parameter and a numeric depth, whatever the base.
        QVERIFY(!row.value("parameter").toString().isEmpty());
        QVERIFY(row.value("depth").isDouble());
    }

    const TRun text = run(QStringList{"xref", out, name} + options);
    QVERIFY2(text.finished && text.exitCode == 0, qPrintable(text.err));
    const QStringList lines = outputLines(text.out);
    QCOMPARE(lines.size(), rows);
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i].startsWith(found.at(i).toObject().value("interface").toString() + " > "),
                 qPrintable(lines[i]));
}

// ---- Repository problems ------------------------------------------------------------

void TestCli::readingNeedsARepository_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("json");
    // Each row names a command that reads a repository; the folder is put in by the test.
    QTest::newRow("list") << QStringList{"list"} << false;
    QTest::newRow("list, json") << QStringList{"list", "--json"} << true;
    QTest::newRow("generate") << QStringList{"generate"} << false;
    QTest::newRow("generate, json") << QStringList{"generate", "--json"} << true;
    QTest::newRow("xref") << QStringList{"xref", "--base", "interface", "N"} << false;
}

// A folder without a repository stays without one.
void TestCli::readingNeedsARepository()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, json);
    QTemporaryDir dir;
    const QString out = dir.path();
    // The folder goes right after the command, e.g. {"xref","--base","interface","N"} becomes
    // {"xref", out, "--base","interface","N"}.
    arguments.insert(1, out);
    const TRun r = run(arguments);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    const QString message = "No repository in " + out;
    QVERIFY2(r.err.contains("Error: " + message), qPrintable(r.err));
    if (json) {
        const QJsonObject doc = parseJson(r.out);
        QCOMPARE(doc.value("ok").toBool(), false);
        // In JSON mode the first entry of errors starts with the same message.
        QVERIFY(doc.value("errors").toArray().at(0).toString().startsWith(message));
    } else {
        // In text mode nothing at all goes to stdout.
        QVERIFY(r.out.isEmpty());
    }
    // The empty folder stays empty: reading never creates a repository.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestCli::lockedRepository_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("generate") << QStringList{"generate"};
    QTest::newRow("xref") << QStringList{"xref", "ITEMNO"};
    // For import-wsdl the folder goes in before the file, so the repository is written to, not
    // only read.
    QTest::newRow("import-wsdl") << QStringList{"import-wsdl", demoFile("StockLedger.wsdl")};
}

// The data module of this process holds the repository: the tool gets the
// module's own message and changes nothing.
void TestCli::lockedRepository()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString out = importedRepository(dir);
    QVERIFY(!out.isEmpty());
    // The repository bytes before the attempt, compared after the holder is released.
    const QByteArray before = fileBytes(out + "/ParadoxDB/Interfaces.db");
    {
        // holder keeps the repository open until the end of this block, so every run inside meets
        // it in use by this test's own process.
        TDM holder;
        QVERIFY(holder.OpenRepository(out + "/ParadoxDB", false));
        arguments.insert(1, out);
        const TRun r = run(arguments);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        // The message names the pid of this test process, which is the one holding the repository.
        const QString inUse = "is in use by another program (process "
                              + QString::number(QCoreApplication::applicationPid()) + ")";
        QVERIFY2(r.err.contains(inUse), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // generate made no ExportDir while the repository was held.
        QVERIFY(!QFileInfo::exists(out + "/ExportDir"));
    }
    // After the holder is gone the file is byte for byte unchanged, so import-wsdl wrote nothing
    // either.
    QCOMPARE(fileBytes(out + "/ParadoxDB/Interfaces.db"), before);
}

// ---- Stop -----------------------------------------------------------------------------

// Ctrl-C while a document is being read: the import stops at its first
// step and the document's transaction, which had already deleted the
// interface of the same name, is rolled back. The document comes through
// a pipe, so the signal arrives while the tool is inside it.
void TestCli::interruptRollsBackTheDocument()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    // The first import leaves one interface that the interrupted import must not lose.
    const TRun first = run({"import-wsdl", out, demoFile("StockLedger.wsdl")});
    QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.err));
    const QJsonArray before = parseJson(run({"list", out, "--json"}).out).value("interfaces").toArray();
    QCOMPARE(before.size(), 1);

    QVERIFY(QDir().mkpath(dir.filePath("pipe")));
    // The pipe has the document's file name, so the interrupted import replaces the same
    // interface.
    const QString pipe = dir.filePath("pipe/StockLedger.wsdl");
    // 0600 keeps the FIFO owner-only; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray document = fileBytes(demoFile("StockLedger.wsdl"));
    QVERIFY(document.size() < 4096); // one write into the pipe, never blocking

    QProcess p;
    p.setProcessEnvironment(environment(false));
    p.start(kCli, {"import-wsdl", "--json", out, pipe});
    QVERIFY(p.waitForStarted(10000));
    // A writer gets the pipe open only while the tool has it open to read.
    QDeadlineTimer deadline(30000);
    int fd = -1;
    while (fd < 0 && !deadline.hasExpired() && p.state() == QProcess::Running) {
        // A non-blocking open for writing fails while no reader has the FIFO open, so the loop
        // polls every 10 ms until the tool opens it, the tool exits or 30 s pass.
        fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            QThread::msleep(10);
    }
    QVERIFY2(fd >= 0, "the tool never read the document");
    // The check of the end tag opens the file again; a name that is gone
    // leaves it to the reader, which has read the whole document.
    QVERIFY(QFile::remove(pipe));
    // SIGINT is sent before any byte is written, so the tool is still blocked reading the document
    // when the signal comes.
    QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
    // The result is kept and checked after close so the descriptor is closed even when the write
    // fell short.
    const bool written = ::write(fd, document.constData(), size_t(document.size())) == document.size();
    ::close(fd);
    QVERIFY(written);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // Exit status 1 after a stop, the status used for other runtime failures.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(err.contains("Error: Stopped on request"), qPrintable(err));
    const QJsonObject doc = parseJson(p.readAllStandardOutput());
    QCOMPARE(doc.value("ok").toBool(), false);
    // The file entry marks the document as stopped, not as failed for a reason of its own.
    QCOMPARE(doc.value("files").toArray().at(0).toObject().value("stopped").toBool(), true);

    // The interface list equals the one before the interrupted import, so the deletion inside the
    // document's transaction was undone.
    QCOMPARE(parseJson(run({"list", out, "--json"}).out).value("interfaces").toArray(), before);
}

// ---- The reuse job --------------------------------------------------------------------

// The same demo job run by the program's unattended import and by the tool
// leaves the same messages, repository and files; the tool keeps the job
// file's window lines as they were and writes no per-user settings.
void TestCli::importJobAsTheProgramDoes()
{
    QTemporaryDir dir;
    const QString guiDemo = dir.filePath("gui");
    const QString cliDemo = dir.filePath("cli");
    // Two prepared demos in separate folders keep the two programs from sharing outputs or locks.
    const QString guiJob = prepareDemo(guiDemo);
    const QString cliJob = prepareDemo(cliDemo);
    QVERIFY(QFile::exists(guiJob) && QFile::exists(cliJob));
    // The caption before the run, which the tool extends after the run.
    const QStringList captionBefore = jobValues(cliJob, "frmQuenbarMain.Caption", cliDemo);
    QCOMPARE(captionBefore.size(), 1);

    QProcess gui;
    gui.setProcessEnvironment(environment(true));
    // The windowed program runs the same import unattended on its own copy of the demo.
    gui.start(kGui, {"-Proj:" + guiJob, "-AutoRun:Import"});
    QVERIFY(gui.waitForFinished(120000));
    const QString guiErr = QString::fromLocal8Bit(gui.readAllStandardError());
    QVERIFY2(gui.exitStatus() == QProcess::NormalExit && gui.exitCode() == 0, qPrintable(guiErr));

    const TRun cli = run({"import", "--json", cliJob});
    QVERIFY2(cli.finished && cli.exitCode == 0, qPrintable(cli.err));
    const QJsonObject doc = parseJson(cli.out);
    QCOMPARE(doc.value("ok").toBool(), true);
    QCOMPARE(doc.value("job").toString(), cliJob);
    // Reported as given, without cleaning: the prepared demo folder plus "/out".
    QCOMPARE(doc.value("outputDirectory").toString(), cliDemo + "/out");
    const QStringList messages = messageLines(cli.err, cliDemo);
    QVERIFY(!messages.isEmpty());
    // With @DEMO@ in place of each folder, both programs print the same reports in the same order.
    QCOMPARE(messages, messageLines(guiErr, guiDemo));

    // The repository.
    const QJsonArray interfaces = doc.value("interfaces").toArray();
    // One interface per file in the demo's sources folder.
    const int sources = QDir(cliDemo + "/sources").entryList(QDir::Files).size();
    QCOMPARE(interfaces.size(), sources);
    const QJsonObject guiList = parseJson(run({"list", "--json", guiDemo + "/out"}).out);
    // The tool's list of the windowed program's repository must equal what the tool itself
    // imported.
    QCOMPARE(guiList.value("interfaces").toArray(), interfaces);

    // The files.
    for (const QString &folder : {QStringLiteral("/out/ExportDir"), QStringLiteral("/out/WSDLDir")}) {
        const QStringList files = QDir(cliDemo + folder).entryList(QDir::Files, QDir::Name);
        // Both folders hold the same file names in name order, and each pair of files must be
        // byte-equal.
        QCOMPARE(files, QDir(guiDemo + folder).entryList(QDir::Files, QDir::Name));
        QVERIFY(files.size() >= sources);
        for (const QString &file : files)
            QVERIFY2(fileBytes(cliDemo + folder + '/' + file) == fileBytes(guiDemo + folder + '/' + file),
                     qPrintable(file));
    }
    // Exactly one .asr per source file, so no interface got doubled output.
    QCOMPARE(QDir(cliDemo + "/out/ExportDir").entryList({"*.asr"}, QDir::Files).size(), sources);
    // Both say where they wrote each interface's files.
    const QJsonArray generated = doc.value("files").toArray();
    QCOMPARE(generated.size(), sources);
    for (const QJsonValue &v : generated)
        for (const char *key : {"wsdl", "asr"}) {
            const QString path = v.toObject().value(QLatin1String(key)).toString();
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            // The windowed program reports each path in its own demo folder, so the tool's path is
            // moved there and escaped; MultilineOption lets ^ and $ match at each stderr line.
            const QRegularExpression said("^Information: Interface .*: "
                                              + QRegularExpression::escape(QString(path).replace(cliDemo, guiDemo))
                                              + "$",
                                          QRegularExpression::MultilineOption);
            QVERIFY2(said.match(guiErr).hasMatch(), qPrintable(guiErr));
        }

    // The job file: the job's state as the program saves it, the window's other lines as they were.
    for (const char *name : {"ProjectName", "ProjectCommonRoot", "BatchRunning",
                             "frmQuenbarMain.FrameFindDirectoryOutputDir.Edit"})
        QCOMPARE(jobValues(cliJob, QLatin1String(name), cliDemo), jobValues(guiJob, QLatin1String(name), guiDemo));
    // Lines starting with these prefixes are compared as sorted sets with the demo folder neutral.
    const QRegularExpression stateLine(QStringLiteral("^(CMP|XCPY)[0-9]{4}=|^YY|^<"));
    QCOMPARE(matchingJobLines(cliJob, stateLine, cliDemo), matchingJobLines(guiJob, stateLine, guiDemo));
    // The caption as the program leaves it: the last batch's runtime after the job name.
    const QStringList caption = jobValues(cliJob, "frmQuenbarMain.Caption", cliDemo);
    QCOMPARE(caption.size(), 1);
    // The caption keeps its old text and gains " Last batch runtime: " and a runtime that differs
    // per run.
    QVERIFY2(caption.first().startsWith(captionBefore.value(0) + QStringLiteral(" Last batch runtime: ")),
             qPrintable(caption.first()));
    // The tool's config home is empty; entryList on a folder that was never made also gives an
    // empty list.
    QCOMPARE(QDir(environment(false).value("XDG_CONFIG_HOME")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestCli::importNeedsAJobFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("message");
    // The missing job creates nothing; the other row writes a job-like text under a name without
    // the job suffix.
    QTest::newRow("missing") << "Gone.jQuenbar" << false << "Error: No job file ";
    QTest::newRow("not a job") << "notes.txt" << true << " is not a job file (*.jQuenbar)";
}

void TestCli::importNeedsAJobFile()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString job = dir.filePath(name);
    // Job-like contents prove the refusal rests on the file name.
    if (create)
        QVERIFY(writeBytes(job, "[Properties]\r\nProjectName=Notes\r\n"));
    const TRun r = run({"import", job});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains(job), qPrintable(r.err));
    // Afterwards the folder holds only what the test wrote, so the refusal created no files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             create ? QStringList{name} : QStringList());
}

void TestCli::damagedJobFails_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");   // "@" stands for the job file
    // A fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
    QByteArray noise(4096, 0);
    QRandomGenerator random(26);
    for (char &c : noise)
        c = char(random.bounded(256));
    const QString damaged = "The job file @ is damaged";
    // Each damaged content is tried with both commands that read a job file.
    for (const char *command : {"import", "reuse"}) {
        QTest::addRow("%s empty", command) << command << QByteArray() << damaged;
        QTest::addRow("%s random bytes", command) << command << noise << damaged;
        QTest::addRow("%s format line only", command) << command << QByteArray("StreamToIni.FileFormat=1\r\n") << damaged;
        // A format line and sections but no product name get their own message.
        QTest::addRow("%s no names", command)
            << command << QByteArray("StreamToIni.FileFormat=1\r\n[Properties]\r\nBatchRunning=N\r\n[Konyec szkazki]\r\n")
            << "Product name missing or incorrect";
    }
}

// A job file that holds no job ends the run with its message and status 1, never with an abort.
void TestCli::damagedJobFails()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString job = dir.filePath("Damaged.jQuenbar");
    QVERIFY(writeBytes(job, content));
    // The command word comes from the row, so one body covers import and reuse.
    const TRun r = run({command, job});
    QVERIFY2(r.finished, qPrintable(r.err));
    QCOMPARE(r.exitCode, 1);
    // The row's message is a copy, so replacing "@" with the job path does not change the data.
    QVERIFY2(r.err.contains("Error: " + message.replace("@", job)), qPrintable(r.err));
    // "terminate called" is what the GNU C++ runtime prints when an exception escapes; its absence
    // shows the failure was handled.
    QVERIFY2(!r.err.contains("terminate called"), qPrintable(r.err));
}

void TestCli::unusableSettingsAreNamed_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("empty") << QByteArray();
    // The length is given because the bytes contain a NUL, which would end a plain C string.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe=\x7f\r\n\x02,\x03", 11);
}

// A settings file that cannot start a job: the message names it, and no
// guess about an old job file follows.
void TestCli::unusableSettingsAreNamed()
{
    QFETCH(QByteArray, settings);
    QTemporaryDir dir;
    const QString job = prepareDemo(dir.filePath("demo"));
    QVERIFY(QFile::exists(job));
    const QString bin = dir.filePath("bin");
    // Quenbar.INI is left out of the links so the test can write its own settings beside the
    // copied tool.
    const QString cli = privateInstallation(bin, {"Quenbar.INI"});
    QVERIFY(!cli.isEmpty());
    QVERIFY(writeBytes(bin + "/Quenbar.INI", settings));
    QProcess p;
    p.setProcessEnvironment(environment(false));
    p.start(cli, {"import", job});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    // The message names the settings file by its full path inside the private installation.
    QVERIFY2(err.contains("Corrupt ini file! " + bin + "/Quenbar.INI"), qPrintable(err));
    QVERIFY2(!err.contains("older version"), qPrintable(err));
}

namespace {

// Interface name -> "level name" of its parameters, in key order.
QMap<QString, QStringList> repositoryParameters(const QString &outputDir)
{
    // Interfaces with no parameters still get a key, through the first query.
    QMap<QString, QStringList> rows;
    {
        // A named connection keeps this one apart from the default connection and any other.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reuse");
        db.setDatabaseName(outputDir + "/ParadoxDB/Interfaces.db");
        if (db.open()) {
            QSqlQuery interfaces("SELECT Name FROM Interfaces", db);
            while (interfaces.next())
                rows[interfaces.value(0).toString()];
            // Ordering by the parameter key gives each interface's parameters in key order.
            QSqlQuery q("SELECT i.Name, p.LevelX, p.Name FROM Parameters p JOIN Interfaces i ON p.InterfacesKulcs = i.Kulcs "
                        "ORDER BY p.Kulcs",
                        db);
            while (q.next())
                rows[q.value(0).toString()] << QString::number(q.value(1).toInt()) + ' ' + q.value(2).toString();
        }
    }
    // The block above has already destroyed the database handle and queries; removing a connection
    // still in use makes Qt warn.
    QSqlDatabase::removeDatabase("reuse");
    return rows;
}

} // namespace

// The demo job's COBOL system, analysed in the hosted shell, renamed back,
// exported, converted and imported: one interface per program with its
// LINKAGE items at their levels; the program and the command line alike.
void TestCli::reuseGoesFromSourcesToRepository()
{
    QTemporaryDir dir;
    const QString guiDemo = dir.filePath("gui");
    const QString cliDemo = dir.filePath("cli");
    const QString guiJob = prepareDemo(guiDemo);
    const QString cliJob = prepareDemo(cliDemo);
    QVERIFY(QFile::exists(guiJob) && QFile::exists(cliJob));

    // The tool's run comes first; each program works on its own prepared demo.
    const TRun cli = run({"reuse", "--json", cliJob});
    QVERIFY2(cli.finished && cli.exitCode == 0, qPrintable(cli.err));
    QCOMPARE(parseJson(cli.out).value("ok").toBool(), true);
    QProcess gui;
    gui.setProcessEnvironment(environment(true));
    gui.start(kGui, {"-Proj:" + guiJob, "-AutoRun:Reuse"});
    QVERIFY(gui.waitForFinished(120000));
    QVERIFY2(gui.exitStatus() == QProcess::NormalExit && gui.exitCode() == 0,
             qPrintable(QString::fromLocal8Bit(gui.readAllStandardError())));

    for (const QString &demo : {cliDemo, guiDemo}) {
        // The hosted shell's output lives in the language folder under the job's output folder.
        const QString shellOut = demo + "/out/COB85";
        // The results came back under the source tree; the staging is gone.
        QVERIFY(QFile::exists(shellOut + "/Exports/BATCH/RATECALC/RATECALC.csv"));
        QVERIFY(QFile::exists(shellOut + "/Metrics/BATCH/RATECALC/RATECALC.met"));
        QVERIFY(!QFileInfo::exists(shellOut + "/workinp"));
        // Both repositories are read the same way and checked against the same expectations.
        const QMap<QString, QStringList> rows = repositoryParameters(demo + "/out");
        for (const char *program : {"CUSTINQ", "ORDBATCH", "ORDRPT", "RATECALC"})
            QVERIFY2(rows.contains(program), program);
        // The subprogram's interface: its USING items from the copybook, with their levels.
        QCOMPARE(rows.value("RATECALC").mid(0, 10),
                 (QStringList{"1 RATE-PARAMETERS", "2 RP-CUSTOMER-CLASS", "2 RP-ORDER-AMOUNT", "2 RP-DISCOUNT-RATE",
                              "2 RP-RESULT", "3 RP-NET-AMOUNT", "3 RP-RETURN-CODE", "1 RATE-CONTROL",
                              "2 RC-TRACE-FLAG", "2 RC-RATE-TABLE-DATE"}));
        QCOMPARE(rows.value("CUSTINQ").value(0), QString("1 DFHCOMMAREA"));
        // The demo's own sources are there too.
        QVERIFY(rows.contains("CUSTMAINT") && rows.contains("InvoiceService"));
        // The job remembers the shell's job for the next hand-off.
        QCOMPARE(jobValues(demo == cliDemo ? cliJob : guiJob, "QuenbarJobName", demo),
                 QStringList{"QuenbarJobName=IBM Enterprise"});
    }
    // A second run finds the analysis job the first one saved.
    const TRun again = run({"reuse", cliJob});
    QVERIFY2(again.finished && again.exitCode == 0, qPrintable(again.err));
    // The tool wrote no per-user settings.
    QCOMPARE(QDir(environment(false).value("XDG_CONFIG_HOME")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// The demo's Java job: the hosted shell opens its analysis job on Java 1,
// JAV1ReDoc writes a CSV export per public class, WSDLObjt converts them
// and the repository gets one interface per class with its public methods.
void TestCli::reuseOnAJavaJob()
{
#ifndef QUENBAR_HAS_JAVA
    // Without the Java analyser the test is skipped, not failed.
    QSKIP("JAV1ReDoc is not built (no tree-sitter runtime or Java grammar)");
#endif
    QTemporaryDir dir;
    QVERIFY(QFile::exists(prepareDemo(dir.path())));
    // The preparation script also writes this Java job beside the demo.
    const QString job = dir.filePath("jobs/DemoShop.jQuenbar");
    const TRun r = run({"reuse", job});
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    // This job's output folder is out-shop, with the Java language folder inside it.
    const QString shellOut = dir.filePath("out-shop/JAV1");
    QVERIFY(QFile::exists(shellOut + "/Exports/service/order/OrderService.csv"));
    QVERIFY(QFile::exists(shellOut + "/Specs/service/order/OrderService.JAV1"));
    QVERIFY(QFile::exists(shellOut + "/Defis/data/jdbc/OrderDao.def"));
    QVERIFY(!QFileInfo::exists(shellOut + "/workinp"));
    QStringList interfaces, operations;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "java");
        db.setDatabaseName(dir.filePath("out-shop/ParadoxDB/Interfaces.db"));
        QVERIFY(db.open());
        QSqlQuery i("SELECT Name FROM Interfaces ORDER BY Name", db);
        while (i.next())
            interfaces << i.value(0).toString();
        QSqlQuery o("SELECT o.Name FROM Operations o JOIN Interfaces i ON o.InterfacesKulcs = i.Kulcs "
                    "WHERE i.Name = 'OrderService' ORDER BY o.Kulcs", db);
        while (o.next())
            operations << o.value(0).toString();
    }
    QSqlDatabase::removeDatabase("java");
    // One interface per class, sorted by name.
    QCOMPARE(interfaces, (QStringList{"Customer", "CustomerService", "Order", "OrderDao", "OrderLine", "OrderService"}));
    QCOMPARE(operations, (QStringList{"placeOrder", "findOrders", "cancelOrder"}));
}

void TestCli::reuseWithoutAnalysisJobFails()
{
    QTemporaryDir dir;
    const QString job = prepareDemo(dir.path());
    QVERIFY(QFile::exists(job));
    // With the analysis job gone, reuse has nothing to hand to the shell.
    QVERIFY(QFile::remove(dir.filePath("out/DemoLegacyIbm Enterprise.jmrt")));
    const TRun r = run({"reuse", job});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("No analysis job with source files for Demo Legacy"), qPrintable(r.err));
    QVERIFY2(r.err.contains("nothing was imported"), qPrintable(r.err));
    // No repository file was made because the failure came before the import step.
    QVERIFY(!QFileInfo::exists(dir.filePath("out/ParadoxDB/Interfaces.db")));
}

// An analysis job saved before its first run still names the workbench's
// output directory: the run moves it into the language's folder, says so as
// a warning and succeeds.
void TestCli::reuseMovesTheAnalysisIntoItsLanguageFolder()
{
    QTemporaryDir dir;
    const QString job = prepareDemo(dir.path());
    const QString analysisJob = dir.filePath("out/DemoLegacyIbm Enterprise.jmrt");
    QByteArray text = fileBytes(analysisJob);
    // The language folder as written in the analysis job, encoded as file names are.
    const QByteArray language = QFile::encodeName(dir.filePath("out/COB85"));
    // The line must be there, or the replace below would change nothing and the test would prove
    // nothing.
    QVERIFY(text.contains("=" + language + "\r\n"));
    // The analysis job now names the bare output folder instead of its COB85 subfolder.
    text.replace("=" + language + "\r\n", "=" + QFile::encodeName(dir.filePath("out")) + "\r\n");
    QVERIFY(writeBytes(analysisJob, text));

    const TRun r = run({"reuse", job});
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains("Warning: Output directory forced to COB85 subdirectory!"), qPrintable(r.err));
    QVERIFY(QFile::exists(dir.filePath("out/COB85/Exports/BATCH/RATECALC/RATECALC.csv")));
    // After the run the analysis job names COB85 again.
    QVERIFY(fileBytes(analysisJob).contains("=" + language + "\r\n"));
}

// Ctrl-C during the hosted analysis stops the analyser and fails the run.
void TestCli::reuseInterruptStopsTheAnalyser()
{
    QTemporaryDir dir;
    const QString job = prepareDemo(dir.filePath("demo"));
    QVERIFY(QFile::exists(job));
    // A private installation (the tool finds everything beside itself) whose
    // analyser waits for the cancel request.
    const QString bin = dir.filePath("bin");
    // COBReDoc is not linked, so the test can put its own analyser in its place.
    const QString cli = privateInstallation(bin, {"COBReDoc"});
    QVERIFY(!cli.isEmpty());
    QVERIFY(QDir().mkpath(bin + "/COBReDoc"));
    const QString pidFile = dir.filePath("analyser.pid");
    const QString analyser = bin + "/COBReDoc/COBReDoc";
    QVERIFY(writeBytes(analyser, "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile)
                                     + "'\nwhile [ ! -e Semaphore.xml ]; do sleep 0.05; done\n"));
    // The script must be executable to be started.
    QVERIFY(QFile::setPermissions(analyser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess p;
    p.setProcessEnvironment(environment(false));
    p.start(cli, {"reuse", job});
    QVERIFY(p.waitForStarted(10000));
    pid_t pid = 0;
    // If a check below fails, the guard kills the analyser so no looping script is left behind.
    const TScopeGuard noneLeft([&pid] {
        if (pid > 0)
            ::kill(pid, SIGKILL);
    });
    QDeadlineTimer deadline(60000);
    while (pid <= 0 && !deadline.hasExpired() && p.state() == QProcess::Running) {
        // A missing or partly written pid file gives 0 from toInt, so the loop goes on polling
        // every 20 ms.
        pid = pid_t(fileBytes(pidFile).trimmed().toInt());
        if (pid <= 0)
            QThread::msleep(20);
    }
    QVERIFY2(pid > 0, qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
    // The signal goes to the tool, not the analyser; the tool must pass the stop on.
    QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(err.contains("Process cancelled, analysis incomplete!"), qPrintable(err));
    // kill with signal 0 only checks the pid; QTRY_VERIFY polls until it fails, which shows the
    // analyser has ended.
    QTRY_VERIFY(::kill(pid, 0) != 0);
}

void TestCli::unattendedRunsRefuseABusyOutputDirectory_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("reuse") << "reuse";
    QTest::newRow("import") << "import";
}

// Another program runs in the job's output directory (here: this test):
// the run is refused with that program's process and touches nothing.
void TestCli::unattendedRunsRefuseABusyOutputDirectory()
{
    QFETCH(QString, command);
    QTemporaryDir dir;
    const QString job = prepareDemo(dir.path());
    QVERIFY(QFile::exists(job));
    const QString out = dir.filePath("out");
    // otherRun holds the output folder for this test's whole scope, so the tool meets it in use by
    // this process.
    const TOutputDirectoryLock otherRun(out);
    const TRun r = run({command, job});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Output directory " + out + " is in use by another program (process "
                            + QString::number(QCoreApplication::applicationPid()) + ")"),
             qPrintable(r.err));
    // Neither command got as far as the repository, the shell's staging folder or the WSDL folder.
    QVERIFY(!QFileInfo::exists(out + "/ParadoxDB/Interfaces.db"));
    QVERIFY(!QFileInfo::exists(out + "/COB85/workinp"));
    QVERIFY(!QFileInfo::exists(out + "/WSDLDir"));
}

// A job file whose output directory is relative: the run is refused and
// nothing is made relative to the folder the tool runs in.
void TestCli::reuseRefusesARelativeOutputDirectoryBeforeMakingAnything()
{
    QTemporaryDir dir;
    const QString job = prepareDemo(dir.filePath("demo"));
    QVERIFY(QFile::exists(job));
    // The job is edited through TextFile so its lines are read and written back in the job file's
    // format.
    QStringList lines = TextFile::readLines(job);
    int changed = 0;
    for (QString &line : lines)
        if (line.startsWith("frmQuenbarMain.FrameFindDirectoryOutputDir.Edit=")) {
            line = "frmQuenbarMain.FrameFindDirectoryOutputDir.Edit=relout";
            ++changed;
        }
    // Exactly one output-directory line was there and got the relative value.
    QCOMPARE(changed, 1);
    TextFile::writeLines(job, lines);
    QVERIFY(QDir().mkpath(dir.filePath("cwd")));
    // The relative path would resolve against cwd, which the test watches.
    const TRun r = run({"reuse", job}, dir.filePath("cwd"));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Invalid output directory (No relative or UNC format path is allowed here)!"),
             qPrintable(r.err));
    // cwd stays empty: the refusal came before any folder was made.
    QCOMPARE(QDir(dir.filePath("cwd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// QTEST_GUILESS_MAIN starts a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
