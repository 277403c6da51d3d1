/*
 * Stages a job's selected source files into numbered folders under the output directory, and
 * builds the name lists that tie each staged file back to its source. CheckOutputDirectory and
 * ValidateForRun check the output directory and the selection. BuildNameMap then fills m_nameMap
 * with COMP, MOD, FDR, FCDR, SRC and XCPY lines, fills m_fileEntries with the parameter-file tags,
 * and fills m_batch with batch lines. PrepareJob must come after BuildNameMap, because it reads
 * m_nameMap to create the FDR folders and to copy each XCPY row through CopyInput. CopyInput
 * converts documents, rewrites text and normalises line ends, and it adds to m_lines, which
 * becomes the job's source-line count. Progress, busy display, program runs and text hooks go
 * through optional callbacks, and each one is skipped when unset.
 */
#include "InputStaging.h"
#include "CodePage1250.h"
#include "Errors.h"
#include "FolderGuard.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "ShellJob.h"
#include "ShellSettings.h"
#include "SourceStructure.h"
#include "StagingRoutines.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QStringDecoder>

using Staging::Num4;

namespace {

// Folders whose presence (like a last.xml file) marks the output directory as already used, so
// PrepareJob asks before using it. It is ResultFolderNames without Lunvis and Dravik.
const QStringList kUsedMarkers = {
    QStringLiteral("Metrics"), QStringLiteral("Specs"), QStringLiteral("Defis"),
    QStringLiteral("Requs"),   QStringLiteral("Comments"), QStringLiteral("Exports"),
    QStringLiteral("Cases"),   QStringLiteral("Instru"), QStringLiteral("Tables")};

// Returns the text after the last '/', or the whole path when there is none. For example,
// "C:/src/proj" gives "proj", and "C:/src/" gives an empty string.
QString lastPart(const QString &path)
{
    // lastIndexOf returns -1 when there is no slash, which the next line tests with slash < 0.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

TShellStaging::TShellStaging(TShellJob &job, TShellSourceList &sources, IReporter *reporter)
    : m_job(job), m_sources(sources), m_reporter(reporter)
{
}

// The stored path without trailing slashes, except that a lone "/" root is kept. For example,
// "C:/out//" gives "C:/out".
QString TShellStaging::OutputDirectory() const
{
    QString out = FromStoredPath(m_job.OutputDirectory());
    while (out.size() > 1 && out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

// Derived on every call, so it follows any later SetOutputDirectory made by CheckOutputDirectory.
QString TShellStaging::InputFolder() const
{
    return OutputDirectory() + QStringLiteral("/workinp");
}

QString TShellStaging::WorkFolder() const
{
    return OutputDirectory() + QStringLiteral("/work");
}

// Created by PrepareJob after staging, unless it only counts. RefuseLinksOut also checks these
// trees.
QStringList TShellStaging::ResultFolderNames()
{
    return {QStringLiteral("Metrics"), QStringLiteral("Defis"), QStringLiteral("Requs"), QStringLiteral("Lunvis"),
            QStringLiteral("Dravik"), QStringLiteral("Specs"), QStringLiteral("Comments"), QStringLiteral("Exports"),
            QStringLiteral("Cases"), QStringLiteral("Instru"), QStringLiteral("Tables")};
}

// Created under the work folder only when the job's language code is "PB".
QStringList TShellStaging::PbWorkFolderNames()
{
    return {QStringLiteral("ProcTabs"), QStringLiteral("InclTabs"), QStringLiteral("CommTabs"),
            QStringLiteral("DataTabs"), QStringLiteral("MaskTabs"), QStringLiteral("StmtTabs")};
}

// Does nothing when no OnProgress callback is set.
void TShellStaging::progress(const QString &caption, qint64 position, qint64 maximum)
{
    if (OnProgress)
        OnProgress(caption, position, maximum);
}

// mkpath creates every missing parent and also succeeds when the folder already exists. Only a
// real failure aborts.
void TShellStaging::makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        m_reporter->ErrorAndAbort(QStringLiteral("Cannot create directory ") + path);
}

// The stop question of the stoppable steps; No goes on.
void TShellStaging::stopPoint()
{
    // The flag is cleared before asking, so one stop request raises one question. Answering No
    // lets the step go on until the flag is set again.
    if (!m_stop)
        return;
    m_stop = false;
    if (m_reporter->Ask(TMsgDlgType::Confirmation, QStringLiteral("The User requested to stop the process, please confirm?"),
                        mbYesNo)
        == mbYes)
        m_reporter->ErrorAndAbort(QStringLiteral("Process aborted on user request!"));
}

QString TShellStaging::SourceLinesText() const
{
    // Thousands always grouped, also where the system's locale would leave them out.
    QLocale locale = QLocale::system();
    // With an English locale, 1234567 is shown as "1,234,567".
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // The job's count: the last preparation's, or the one its file holds.
    return QStringLiteral(" Number of source lines(%1)").arg(locale.toString(m_job.SourceLines()));
}

// ---- Output directory ----------------------------------------------------------------

QString TShellStaging::CheckOutputDirectory(bool createFolder)
{
    // Checks the stored output directory, may move it into a language-code subfolder, offers to
    // create it, and stores the cleaned result back into the job.
    m_reporter->ClearMessage();
    QString out = FromStoredPath(m_job.OutputDirectory());
    // A local absolute path; no relative path and no network share.
    if (out.isEmpty())
        m_reporter->ErrorAndAbort(QStringLiteral("This field must not be empty"));
    // Accepts "/..." or a path with a drive letter and refuses a leading "//". For example,
    // "out/x" and "//host/share" both abort.
    if (!(out.startsWith(QLatin1Char('/')) || HasDriveLetter(out)) || out.startsWith(QLatin1String("//")))
        m_reporter->ErrorAndAbort(QStringLiteral("Invalid output directory (No relative or UNC format path is allowed here)!"));
    // Nothing above the output directory may be named "..": it would lead outside it.
    if (out.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        m_reporter->ErrorAndAbort(QStringLiteral("Invalid output directory (No relative or UNC format path is allowed here)!"));
    // The base folder is created first, before any language subfolder is appended below.
    if (createFolder)
        makeFolder(QDir::cleanPath(out));

    const QString code = m_job.LanguageCode();
    const QString jobName = m_job.JobName();
    // The trailing slash lets the last path segment match as a whole segment too. For example,
    // "C:/out/ENG" becomes "C:/out/ENG/", which contains "/ENG/".
    QString dir = WithTrailingChar(out, QLatin1Char('/'));
    const bool hasJob = !jobName.isEmpty() && dir.contains(QLatin1Char('/') + jobName + QLatin1Char('/'));
    const bool hasCode = !code.isEmpty() && dir.contains(QLatin1Char('/') + code + QLatin1Char('/'));
    // When the job has a language code and neither the job name nor the code is a whole segment of
    // the path, output is forced into a code subfolder. For example, code "ENG", job "J1" and
    // "C:/out" give "C:/out/ENG/".
    if (!code.isEmpty() && !hasJob && !hasCode) {
        const int kind = m_job.Kind();
        // For kind 6 the other language's folder is cut off at its last occurrence before the code
        // is added. For example, "C:/x/GER/" with code ENG gives "C:/x/" and then "C:/x/ENG/". The
        // test > 0 ignores a match at index 0.
        if (kind == 6 && code == QLatin1String("ENG") && dir.lastIndexOf(QLatin1String("GER/")) > 0)
            dir = dir.left(dir.lastIndexOf(QLatin1String("GER/")));
        else if (kind == 6 && code == QLatin1String("GER") && dir.lastIndexOf(QLatin1String("ENG/")) > 0)
            dir = dir.left(dir.lastIndexOf(QLatin1String("ENG/")));
        else if (kind == 4) {
            const QString trimmed = dir.left(dir.size() - 1);
            if (m_job.Settings().LanguageCodes().contains(lastPart(trimmed), Qt::CaseInsensitive))
                dir = WithTrailingChar(Staging::FolderPart(trimmed), QLatin1Char('/'));
        }
        // cleanPath drops the trailing slash, and the code folder is appended with one. The job
        // keeps the path without it.
        dir = QDir::cleanPath(dir) + QLatin1Char('/') + code + QLatin1Char('/');
        makeFolder(dir);
        out = dir;
        m_job.SetOutputDirectory(dir.left(dir.size() - 1));
        const QString forced = QStringLiteral("Output directory forced to %1 subdirectory!").arg(code);
        // Either way the check goes on. ForcedFolderIsWarning only chooses how the message is
        // shown.
        if (ForcedFolderIsWarning)
            m_reporter->ShowWarning(forced);
        else
            m_reporter->ShowError(forced, true);
    }
    // Repeated and trailing delimiters go ("." too; ".." was refused above).
    out = QDir::cleanPath(out);
    // Cancel leaves the folder missing, and a failed mkpath only warns. The path is stored either
    // way.
    if (!QFileInfo(out).isDir()) {
        if (m_reporter->Ask(TMsgDlgType::Confirmation, QStringLiteral("Directory %1 doesn't exists, create it? ").arg(out),
                            mbOKCancel)
            == mbOK) {
            if (!QDir().mkpath(out))
                m_reporter->ShowWarning(QStringLiteral("Cannot create directory"));
        }
    }
    m_job.SetOutputDirectory(out);
    m_job.SetModified(true);
    return out;
}

// Resets m_modules, takes the ticked count, and aborts when nothing is ticked or the output
// directory is missing, before the structure analysis runs.
void TShellStaging::ValidateForRun()
{
    m_job.ValidateJobNames();
    m_sourceFiles = m_sources.TickedCount();
    m_modules = 0;
    if (m_sourceFiles == 0)
        m_reporter->ErrorAndAbort(QStringLiteral("No files are selected for processing!"));
    if (!QFileInfo(OutputDirectory()).isDir())
        m_reporter->ErrorAndAbort(QStringLiteral("Output directory error - ") + QStringLiteral("Directory doesn't exist"));
    m_sources.AnalyseStructure(true);
}

// Every top-level file and result tree that preparation writes or cleans is passed to FolderGuard.
// Any non-empty answer aborts before anything is touched.
void TShellStaging::RefuseLinksOut() const
{
    const QString out = OutputDirectory();
    QStringList trees = ResultFolderNames();
    trees << QStringLiteral("workinp") << QStringLiteral("work");
    if (!m_job.SystemName().isEmpty())
        trees << m_job.SystemName();
    const QString link = FolderGuard::FirstLinkOut(
        out,
        {QStringLiteral("last.xml"), QStringLiteral("lastbatch.cmd"), QStringLiteral("functab.wrl"),
         QStringLiteral("Semaphore.xml"), QStringLiteral("Console.log"), QStringLiteral("DOSBox.config")},
        trees);
    if (!link.isEmpty())
        m_reporter->ErrorAndAbort(FolderGuard::LinkOutMessage(out, link));
}

// ---- Name map ----------------------------------------------------------------------------

QString TShellStaging::MappedExtension(const QString &extension)
{
    // Keeps the first four characters (the dot and three more) in upper case. For example, ".java"
    // gives ".JAV", and m_extMap gets ".java"→".JAV" and ".JAV"→".java". ".cpp" adds no entry.
    const QString shortExt = UpperCase(extension.left(4));
    if (extension.size() > 4) {
        SetValueOfNameIn(m_extMap, extension, shortExt);
        SetValueOfNameIn(m_extMap, shortExt, extension);
    }
    return shortExt;
}

// Adds two tags per source: the source's relative name and its staged name. With NameByDirectory,
// the first tag is prefixed by the module number and '@'. Only the source name is escaped.
void TShellStaging::addEntries(int moduleNo, int sourceNo, const QString &sourceRel, const QString &staged)
{
    const QString orig = m_job.NameByDirectory()
                             ? Num4(moduleNo) + QStringLiteral("@Orig_File_") + Num4(sourceNo)
                             : QStringLiteral("Orig_File_") + Num4(sourceNo);
    const QString file = QStringLiteral("File_") + Num4(sourceNo);
    // A source name may hold "<", ">" or "&": escaped, the parameter file stays readable.
    m_fileEntries << QStringLiteral("  <%1>%2</%1>").arg(orig, sourceRel.toHtmlEscaped());
    m_fileEntries << QStringLiteral("  <%1>%2</%1>").arg(file, staged);
}

// The folder of the configured analyser program, where the sub-processor executables of
// addBatchLine are looked for.
QString TShellStaging::analyserFolder() const
{
    return Staging::FolderPart(FromStoredPath(m_options.AnalyserProgram));
}

// Writes batch lines only for the "WAA" language or for NameByDirectory jobs. ext is the source's
// own extension, not the mapped one, so subProcessor sees the original.
void TShellStaging::addBatchLine(bool firstOfModule, int moduleNo, int sourceNo, const QString &ext)
{
    const bool waa = m_job.LanguageCode() == QLatin1String("WAA");
    const bool byDir = m_job.NameByDirectory();
    if (!waa && !byDir)
        return;
    // Both set: one line per file for the sub-processor. The module's first file is marked with
    // '@' and the module number.
    if (byDir && waa) {
        const QString mark = firstOfModule ? QLatin1Char('@') + Num4(moduleNo) : QString();
        m_batch << QStringLiteral("%1%2/%3.exe %4;%5 ").arg(mark, analyserFolder(), subProcessor(ext),
                                                        QStringLiteral("last.xml"), Num4(sourceNo));
    } else if (byDir) {
        if (firstOfModule)
            m_batch << QStringLiteral("%1 last%2.xml ").arg(FromStoredPath(m_options.AnalyserProgram), Num4(moduleNo));
    } else {
        m_batch << QStringLiteral("%1/%2.exe %3;%4 ").arg(analyserFolder(), subProcessor(ext), QStringLiteral("last.xml"),
                                                      Num4(sourceNo));
    }
}

// Starts every list empty, so a rebuild never mixes runs. Depth 99 selects a flat layout, with
// method-file mode choosing its own builder; any other depth uses the folder structure.
void TShellStaging::BuildNameMap()
{
    m_nameMap.clear();
    m_extMap.clear();
    m_fileEntries.clear();
    m_staged = 0;
    const int depth = m_job.MaxDirDepth();
    if (depth == 99 && MethodFileMode())
        methodFileBuilder();
    else if (depth == 99)
        flatBuilder();
    else
        structureBuilder(m_job.Kind() == 7 || m_job.Kind() == 8);
    // After sorting, consumers find lines by their name prefix, never by position, as PrepareJob
    // does.
    SortListByName(m_nameMap);
}

// Walks every source row, ticked or not, so the component, module and source numbers stay fixed
// whatever is ticked. Only ticked rows produce staged files.
void TShellStaging::structureBuilder(bool folderBuilder)
{
    const QString root = m_sources.CommonRoot();
    const QString rootPrefix = WithTrailingChar(root, QLatin1Char('/'));
    const QString rootName = lastPart(root);
    const QString input = InputFolder();
    const int depth = m_job.MaxDirDepth();
    const bool componentLevel = depth == 2 || depth == 3;
    const bool moduleLevel = depth >= 1 && depth <= 3;
    int compNo = 0, modNo = 0, srcNo = 1;
    // The six blanks make the first row open component 1 and module 1.
    const QString blanks(6, QLatin1Char(' '));
    QString prevComp = blanks, prevMod = blanks;
    // Holds a module number until a ticked file of that module takes the first-of-module batch
    // mark. If the module's first rows are unticked, the next ticked file carries it.
    int firstOfModule = -1;   // module whose first ticked file is still to come
    QStringList lines;
    QStringList entries;
    const int count = m_sources.Count();
    for (int i = 0; i < count; ++i) {
        const QString path = m_sources.PathAt(i);
        // The path relative to the common root, or the whole path when it lies outside it.
        const QString rel = path.startsWith(rootPrefix) ? path.mid(rootPrefix.size()) : path;
        QString comp, mod, file;
        if (folderBuilder) {
            // Component, module and file are the last three path parts. Short paths are padded
            // with the root's name: with root "C:/src/proj", "a.c" gives proj, proj and a.c, and
            // "m/a.c" gives proj, m and a.c.
            QStringList parts = rel.split(QLatin1Char('/'));
            while (parts.size() <= 2)
                parts.prepend(rootName);
            const qsizetype n = parts.size();
            comp = parts[n - 3];
            mod = parts[n - 2];
            file = parts[n - 1];
        } else {
            const TSourceDerived d = m_sources.DerivedAt(i);
            comp = d.Component;
            mod = d.Module;
            file = d.UniqueName();
        }
        // Numbering follows changes from the previous row, so a component that appears again after
        // another one gets a new number. A new component always opens a new module too.
        if (comp != prevComp) {
            ++compNo;
            ++modNo;
            lines << QStringLiteral("COMP%1=%2").arg(Num4(compNo), comp);
            lines << QStringLiteral("MOD%1=%2/%3").arg(Num4(modNo), comp, mod);
            // FDR names the staged folder input/COMP…/MOD… that PrepareJob creates.
            lines << QStringLiteral("FDR%1=%2/COMP%3/MOD%4").arg(Num4(modNo), input, Num4(compNo), Num4(modNo));
            firstOfModule = modNo;
        } else if (mod != prevMod) {
            ++modNo;
            lines << QStringLiteral("MOD%1=%2/%3").arg(Num4(modNo), comp, mod);
            lines << QStringLiteral("FDR%1=%2/COMP%3/MOD%4").arg(Num4(modNo), input, Num4(compNo), Num4(modNo));
            firstOfModule = modNo;
        }
        prevComp = comp;
        prevMod = mod;
        // Only ticked rows get tags, batch lines, a SRC line and an XCPY line.
        if (m_sources.CheckedAt(i)) {
            const QString sourceExt = Staging::ExtensionOf(file);
            QString ext = MappedExtension(sourceExt);
            if (!folderBuilder) {
                const QString lower = LowerCase(sourceExt);
                // PDF and DOC sources are staged as text because CopyInput converts them.
                if (lower == QLatin1String(".pdf") || lower == QLatin1String(".doc"))
                    ext = QStringLiteral(".TXT");
            }
            const QString staged = QStringLiteral("COMP%1/MOD%2/SRC%3%4").arg(Num4(compNo), Num4(modNo), Num4(srcNo), ext);
            QString sourceRel = rel;
            // In derived mode the original name is the rel folder plus the derived unique name,
            // not rel's own file name.
            if (!folderBuilder) {
                const QString relFolder = Staging::FolderPart(rel);
                sourceRel = relFolder.isEmpty() ? file : relFolder + QLatin1Char('/') + file;
            }
            // Moves this source's new tags out of m_fileEntries into entries, so that adjust later
            // works only on them. m_fileEntries gets them all back at the end.
            const qsizetype before = m_fileEntries.size();
            addEntries(modNo, srcNo, sourceRel, staged);
            entries << m_fileEntries.mid(before);
            m_fileEntries.resize(before);
            addBatchLine(firstOfModule == modNo, modNo, srcNo, sourceExt);
            firstOfModule = -1;
            lines << QStringLiteral("SRC%1=%2/%3/%4").arg(Num4(srcNo), comp, mod, file);
            // XCPY carries the row index i, not srcNo, because PrepareJob looks the source up with
            // FileAt(row).
            lines << QStringLiteral("XCPY%1=%2/COMP%3/MOD%4/SRC%5%6")
                         .arg(Num4(i), input, Num4(compNo), Num4(modNo), Num4(srcNo), ext);
            ++m_staged;
        }
        // srcNo counts every row, so unticked rows leave gaps in the SRC numbers.
        ++srcNo;
    }
    m_modules = modNo;
    // Without the component (and module) level the generated folders that
    // stand for nothing are left out of every line.
    const auto adjust = [&](QString &line, bool mapLine) {
        if (componentLevel)
            return;
        if (moduleLevel) {
            if (mapLine && line.startsWith(QLatin1String("COMP0001=")))
                line = QStringLiteral("COMP0001=");
            else if (mapLine && line.startsWith(QLatin1String("MOD")))
                line = ListName(line) + QLatin1Char('=') + TextAfter(TextAfter(line, QStringLiteral("=")), QStringLiteral("/"));
            else if (mapLine && line.startsWith(QLatin1String("SRC")))
                line = ListName(line) + QLatin1Char('=') + TextAfter(TextAfter(line, QStringLiteral("=")), QStringLiteral("/"));
            else
                line.remove(QStringLiteral("COMP0001/"));
        } else {
            if (mapLine && (line.startsWith(QLatin1String("COMP0001=")) || line.startsWith(QLatin1String("MOD0001="))))
                line = ListName(line) + QLatin1Char('=');
            else if (mapLine && line.startsWith(QLatin1String("SRC"))) {
                const QString value = TextAfter(line, QStringLiteral("="));
                line = ListName(line) + QLatin1Char('=') + TextAfter(TextAfter(value, QStringLiteral("/")), QStringLiteral("/"));
            } else {
                line.remove(QStringLiteral("COMP0001/"));
                line.remove(QStringLiteral("MOD0001/"));
            }
        }
    };
    // Only the first component's and module's folder text is removed, so the shallow depths rely
    // on the sources forming a single component (and module).
    for (QString &line : lines)
        adjust(line, true);
    // The staged entries name the staged files: they follow the same change.
    for (QString &entry : entries)
        if (entry.startsWith(QLatin1String("  <File_")))
            adjust(entry, false);
    // Replaces the lists that BuildNameMap cleared, so no earlier lines remain.
    m_nameMap = lines;
    m_fileEntries = entries;
}

// Stages ticked files directly in the input folder as SRC plus mapped extension, without FDR lines
// or subfolders. Each run of consecutive ticked files sharing a folder is one module, recorded as
// an FCDR line.
void TShellStaging::flatBuilder()
{
    const QString root = m_sources.CommonRoot();
    const QString rootPrefix = WithTrailingChar(root, QLatin1Char('/'));
    const QString input = InputFolder();
    // Unlike structureBuilder, srcNo counts only ticked files here, so SRC numbers have no gaps.
    int modNo = 0, srcNo = 1;
    QString prevFolder = QString(6, QLatin1Char(' '));
    for (int i = 0; i < m_sources.Count(); ++i) {
        if (!m_sources.CheckedAt(i))
            continue;
        const QString path = m_sources.PathAt(i);
        const QString rel = path.startsWith(rootPrefix) ? path.mid(rootPrefix.size()) : path;
        const QString folder = Staging::FolderPart(rel);
        bool first = false;
        if (folder != prevFolder) {
            ++modNo;
            // PrepareJob uses FCDR values, for kinds 5 and 6 only, to create matching folders
            // under Instru.
            m_nameMap << QStringLiteral("FCDR%1=%2").arg(Num4(modNo), folder);
            prevFolder = folder;
            first = true;
        }
        const QString sourceExt = Staging::ExtensionOf(rel);
        const QString ext = MappedExtension(sourceExt);
        addEntries(modNo, srcNo, rel, QStringLiteral("SRC%1%2").arg(Num4(srcNo), ext));
        addBatchLine(first, modNo, srcNo, sourceExt);
        m_nameMap << QStringLiteral("SRC%1=%2").arg(Num4(srcNo), rel);
        m_nameMap << QStringLiteral("XCPY%1=%2/SRC%3%4").arg(Num4(i), input, Num4(srcNo), ext);
        ++m_staged;
        ++srcNo;
    }
    m_modules = modNo;
}

bool TShellStaging::MethodFileMode() const
{
    return m_sources.MethodFileMode();
}

// The test tools' inputs, each staged flat under its own extension and
// named in the parameter file by its kind: the single ones first, then every
// ticked log and trace. Their map values are the full paths.
void TShellStaging::methodFileBuilder()
{
    // The label finds a source row; orig and staged are the two tag names; single means that only
    // the first matching row is taken.
    struct TEntryKind
    {
        QString label, orig, staged;
        bool single;
    };
    static const TEntryKind kinds[] = {
        {QStringLiteral("Test Cases:"), QStringLiteral("Orig_TestCases"), QStringLiteral("TestCases"), true},
        {QStringLiteral("Methods:"), QStringLiteral("Orig_Methods"), QStringLiteral("Methods"), true},
        {QStringLiteral("Problems:"), QStringLiteral("Orig_Problemfile"), QStringLiteral("ProblemFile"), true},
        {QStringLiteral("Test execution log:"), QStringLiteral("Orig_Test_Exec_Log"), QStringLiteral("Test_Exec_Log"), false},
        {QStringLiteral("Trace file:"), QStringLiteral("Orig_Trace_File"), QStringLiteral("TraceFile"), false}};
    const QString input = InputFolder();
    int srcNo = 0;
    // The outer loop over kinds fixes the SRC order: test cases, methods and problems first, then
    // logs and traces.
    for (const TEntryKind &kind : kinds) {
        for (int i = 0; i < m_sources.Count(); ++i) {
            const QString entry = m_sources.PathAt(i);
            // Rows count only as "label=value" entries whose name matches the label, ignoring
            // case.
            if (!entry.contains(QLatin1Char('=')) || !SameText(ListName(entry), kind.label))
                continue;
            // Single kinds are staged even when unticked; logs and traces only when ticked.
            if (!kind.single && !m_sources.CheckedAt(i))
                continue;
            const QString path = m_sources.FileAt(i);
            // The extension is kept as it is, with no MappedExtension, so nothing enters m_extMap.
            const QString ext = Staging::ExtensionOf(path);
            ++srcNo;
            m_fileEntries << QStringLiteral("  <%1>%2</%1>").arg(kind.orig, path.toHtmlEscaped());
            m_fileEntries << QStringLiteral("  <%1>SRC%2%3</%1>").arg(kind.staged, Num4(srcNo), ext);
            m_nameMap << QStringLiteral("SRC%1=%2").arg(Num4(srcNo), path);
            m_nameMap << QStringLiteral("XCPY%1=%2/SRC%3%4").arg(Num4(i), input, Num4(srcNo), ext);
            ++m_staged;
            if (kind.single)
                break;
        }
    }
}

// ---- Preparation ---------------------------------------------------------------------------

void TShellStaging::PrepareJob(bool countOnly)
{
    // m_lines collects the line counts of every copy made below. m_countOnly makes copyPlain skip
    // writing.
    m_countOnly = countOnly;
    m_stop = false;
    m_lines = 0;
    if (ShowBusy)
        ShowBusy(true);
    // The destructor turns the busy display off on every way out of the function, including an
    // early return and stack unwinding.
    struct TBusyEnd {
        TShellStaging *s;
        ~TBusyEnd() { if (s->ShowBusy) s->ShowBusy(false); }
    } busyEnd{this};
    progress(QStringLiteral("Preparing directories"), 0, 0);

    // Before anything is created, written or deleted there.
    if (QFileInfo(OutputDirectory()).isDir())
        RefuseLinksOut();
    WriteParameterText();
    const QString out = OutputDirectory();
    const QString input = InputFolder();
    const int depth = m_job.MaxDirDepth();
    // A source is never a staging target nor a generated file to clean up,
    // wherever the user keeps it.
    QSet<QString> keep;
    // Builds the set of every source's absolute, cleaned path, ticked or not, and passes it to
    // each CleanFolder below.
    const QString inputPrefix = QDir::cleanPath(input) + QLatin1Char('/');
    for (int i = 0; i < m_sources.Count(); ++i) {
        const QString source = QDir::cleanPath(QFileInfo(m_sources.FileAt(i)).absoluteFilePath());
        // A ticked source inside the staging folder stops the run before any cleaning or copying.
        if (m_sources.CheckedAt(i) && source.startsWith(inputPrefix))
            m_reporter->ErrorAndAbort(QStringLiteral("Source file %1 lies in the staging folder %2, move it elsewhere!").arg(source, input));
        keep.insert(source);
    }
    // Cleans the staging folder with the mask SRC####, to one level below the job's depth, and
    // then recreates the folder.
    Staging::CleanFolder(input, QString(), depth + 1, false, QStringLiteral("SRC####"), &keep);
    makeFolder(input);

    // The directory counts as used when last.xml or any marker folder exists. Otherwise the user
    // must confirm, and No aborts.
    bool used = QFileInfo::exists(out + QStringLiteral("/last.xml"));
    for (const QString &f : kUsedMarkers)
        used = used || QFileInfo(out + QLatin1Char('/') + f).isDir();
    if (!used) {
        const QString question = QStringLiteral("Your current output directory \r\n") + out + QStringLiteral("\r\n")
                                 + QStringLiteral("hasn't been used yet") + QStringLiteral("\r\n")
                                 + QStringLiteral("do you really want to use this directory for output?");
        if (m_reporter->Ask(TMsgDlgType::Confirmation, question, mbYesNo) != mbYes)
            m_reporter->ErrorAndAbort(QStringLiteral("Go and select another output directory,and then try again"));
    }

    // Clears LAST#### items at the top level and SRC, MOD and COMP items down to depth plus one.
    // The input folder is made again in case the cleaning removed it.
    Staging::CleanFolder(out, QString(), 1, false, QStringLiteral("LAST####"), &keep);
    for (const QString &mask : {QStringLiteral("SRC####"), QStringLiteral("MOD####"), QStringLiteral("COMP####")})
        Staging::CleanFolder(out, QString(), depth + 1, false, mask, &keep);
    makeFolder(input);

    // With RunType 4 nothing is created or copied, so m_lines stays 0 and the job's source lines
    // become 0.
    if (m_options.RunType != 4) {
        progress(QStringLiteral("Building input structure"), 0, 0);
        const int kind = m_job.Kind();
        int total = 0;
        // The first pass creates every folder and counts the copies for the progress total, so all
        // targets exist before the second pass copies.
        for (const QString &line : std::as_const(m_nameMap)) {
            const QString name = ListName(line);
            if (name.startsWith(QLatin1String("FDR")))
                makeFolder(TextAfter(line, QStringLiteral("=")));
            else if ((kind == 5 || kind == 6) && name.startsWith(QLatin1String("FCDR")))
                makeFolder(out + QStringLiteral("/Instru/") + TextAfter(line, QStringLiteral("=")));
            else if (name.startsWith(QLatin1String("XCPY")))
                ++total;
        }
        int done = 0;
        for (const QString &line : std::as_const(m_nameMap)) {
            if (!line.startsWith(QLatin1String("XCPY")))
                continue;
            // The number after "XCPY" is the source row. For example, "XCPY0012" gives row 12.
            const int row = ListName(line).mid(4).toInt();
            const QString source = m_sources.FileAt(row);
            const QString target = TextAfter(line, QStringLiteral("="));
            // A source that has vanished is unticked and disabled with a warning. The progress
            // count still advances.
            if (QFileInfo(source).isFile()) {
                // Any failed copy aborts the whole preparation. The detailed reason was already
                // added by the copy methods.
                if (!CopyInput(source, target))
                    m_reporter->ErrorAndAbort(QStringLiteral("Process cancelled by the user!"));
            } else {
                m_sources.SetChecked(row, false);
                m_sources.SetEnabled(row, false);
                m_reporter->ShowWarning(QStringLiteral("Some input files cannot be found!"));
            }
            ++done;
            progress(QStringLiteral("Building input structure, Processing %1 of %2").arg(done).arg(total), done, total);
            // Checked after each file; copyPlain also checks within a large file.
            stopPoint();
        }
    }
    // Clamped because m_lines is 64-bit while the job keeps an int.
    m_job.SetSourceLines(int(std::min<qint64>(m_lines, std::numeric_limits<int>::max())));
    // Counting returns before result folders, parameter files and test-case or function-table
    // copies are made.
    if (countOnly) {
        // Counting leaves nothing staged: documents were converted to be
        // counted, and the empty staging folders go with them.
        Staging::CleanFolder(input, QString(), depth + 1, false, QStringLiteral("SRC####"), &keep);
        return;
    }

    for (const QString &f : ResultFolderNames())
        makeFolder(out + QLatin1Char('/') + f);
    if (!m_job.SystemName().isEmpty())
        makeFolder(out + QLatin1Char('/') + m_job.SystemName());
    makeFolder(WorkFolder());
    if (m_job.LanguageCode() == QLatin1String("PB"))
        for (const QString &f : PbWorkFolderNames())
            makeFolder(WorkFolder() + QLatin1Char('/') + f);

    SaveParameterFiles();

    // Kind 1 needs a CSV named after the system. The host test-case file is copied when it exists;
    // otherwise a header and one dummy row are written, with a warning.
    if (m_job.Kind() == 1) {
        const QString csv = input + QLatin1Char('/') + m_job.SystemName() + QStringLiteral(".csv");
        const QString host = FromStoredPath(m_options.HostTestCaseFile);
        if (!host.isEmpty() && QFileInfo(host).isFile()) {
            QFile::remove(csv);
            CopyFileTo(host, csv, TDurability::Regenerable);
        } else {
            writeFile(csv, {QStringLiteral("\"TestCaseId\";\"UseCaseId\";\"TestType\";\"TestObjects\";\"Operations\";\"Inputs\";"
                                           "\"InputValues\";\"Outputs\";\"OutputValues\";\"TestDate\";\"Tester\";"
                                           "\"TestCaseStatus\";\"ErrorMsgId\";\"TestCaseDescription\";"),
                            QStringLiteral("\"Dummy_TC_001\"; ; ; ; ; ; ; ; ; ; ; ; ;")});
            m_reporter->ShowWarning(QStringLiteral("Testcase file missing, dummy file inserted"));
        }
    }

    // The word-list page writes functab.wrl through the callback. Otherwise the configured
    // function table is copied into the output directory.
    if (m_options.WordListPage) {
        if (WriteWordList)
            WriteWordList(out + QStringLiteral("/functab.wrl"));
    } else if (m_config.AnalysisParametersPage && m_config.FunctabPage && !m_config.PreScanner
               && !m_options.FunctionTableFile.isEmpty()) {
        const QString table = FromStoredPath(m_options.FunctionTableFile);
        const QString copy = out + QLatin1Char('/') + lastPart(table);
        // Skipped when the table already is that copy, because removing the copy first would
        // delete the table itself.
        if (QFileInfo(table).absoluteFilePath() != QFileInfo(copy).absoluteFilePath()) {
            QFile::remove(copy);
            CopyFileTo(table, copy, TDurability::Regenerable);
        }
    }
}

// Turns an EFileError from the text writer into an abort carrying its message.
void TShellStaging::writeFile(const QString &path, const QStringList &lines)
{
    try {
        TextFile::writeLines(path, lines, TDurability::Regenerable);
    } catch (const EFileError &e) {
        m_reporter->ErrorAndAbort(e.message());
    }
}

// ---- Copying one input ----------------------------------------------------------------------

bool TShellStaging::runProgram(const QString &program, const QStringList &arguments, const QString &folder)
{
    if (RunProgram)
        return RunProgram(program, arguments, folder);
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ProgramFile(program), arguments);
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    return true;
}

// Documents go through the converter. Dictionary or tagged-text jobs get a byte copy, then the
// hooks, then the text rewrite. Everything else goes through copyPlain, which also handles
// counting only.
bool TShellStaging::CopyInput(const QString &source, const QString &target)
{
    const QString lower = LowerCase(Staging::ExtensionOf(source));
    if (lower == QLatin1String(".pdf") || lower == QLatin1String(".doc"))
        return convertDocument(source, target, lower);
    if (m_config.DictionaryMode || m_config.TextTags) {
        QFile::remove(target);
        if (!QFile::copy(source, target)) {
            m_reporter->AddError(QStringLiteral("Cannot create file %1 for ouput \r\n  %2").arg(target, QStringLiteral("copy failed")), true);
            return false;
        }
        if (m_config.TextTags && PrepareTaggedText)
            PrepareTaggedText(target);
        if (m_config.DictionaryMode && MarkNouns)
            MarkNouns(target);
        rewriteText(target);
        return true;
    }
    return copyPlain(source, target);
}

bool TShellStaging::convertDocument(const QString &source, const QString &target, const QString &ext)
{
    // The document is copied beside the target under the staged name with its own extension. For
    // example, target SRC0003.TXT and ".pdf" give SRC0003.pdf.
    const QString document = Staging::WithoutExtension(target) + ext;
    QFile::remove(document);
    QFile::remove(target);
    if (!QFile::copy(source, document)) {
        m_reporter->AddError(QStringLiteral("Cannot create file %1 for ouput \r\n  %2").arg(document, QStringLiteral("copy failed")), true);
        return false;
    }
    const QString program = m_job.Settings().ToolRoot() + QStringLiteral("/PDF2TXT.exe");
    const QString folder = Staging::FolderPart(target);
    // The text file keeps the staged name's own case: the file system tells cases apart.
    const bool started = runProgram(program, {lastPart(document), lastPart(target)}, folder);
    // The document copy is removed whether or not the conversion ran.
    QFile::remove(document);
    if (!started) {
        m_reporter->AddError(QStringLiteral("Problem converting %1 %2 ").arg(ext, source), true);
        return false;
    }
    // A started converter may still leave no output, so the target file's existence is the real
    // test.
    if (!QFileInfo(target).isFile()) {
        m_reporter->AddError(QStringLiteral("File %1 %2 was not converted to %3").arg(ext, source, target), true);
        return false;
    }
    // Keeps the converter's output unchanged as .raw before the hooks and the rewrite alter the
    // target. The copy's result is not checked.
    const QString raw = Staging::WithoutExtension(target) + QStringLiteral(".raw");
    QFile::remove(raw);
    QFile::copy(target, raw);
    if (m_config.TextTags && PrepareTaggedText)
        PrepareTaggedText(target);
    if (m_config.DictionaryMode && MarkNouns)
        MarkNouns(target);
    rewriteText(target);
    return true;
}

// Empty lines dropped, every line wrapped at 398 characters.
void TShellStaging::rewriteText(const QString &target)
{
    QStringList out;
    try {
        const QStringList lines = TextFile::readLines(target);
        for (const QString &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            for (qsizetype at = 0; at < line.size(); at += 398)
                out << line.mid(at, 398);
        }
        m_lines += out.size();
        TextFile::writeLines(target, out, TDurability::Regenerable);
    } catch (const EFileError &e) {
        m_reporter->AddError(e.message(), true);
    }
}

// Copies a file in chunks and counts its lines. With m_countOnly no target is opened and the file
// is only read.
bool TShellStaging::copyPlain(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        m_reporter->AddError(QStringLiteral("Cannot open file %1 for input \r\n  %2").arg(source, in.errorString()), true);
        return false;
    }
    // A staged copy is made again by every preparation: a plain file (no
    // sync to disk per file, which would make staging many times slower
    // than copying), removed again when the copy fails.
    std::unique_ptr<QFile> outFile;
    if (!m_countOnly) {
        outFile = std::make_unique<QFile>(target);
        if (!outFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_reporter->AddError(QStringLiteral("Cannot create file %1 for ouput \r\n  %2").arg(target, outFile->errorString()), true);
            return false;
        }
    }
    const auto discard = [&]() {
        if (outFile) {
            outFile->close();
            outFile->remove();
        }
    };
    const qint64 size = in.size();
    // At least one byte per read, and no larger than a non-empty file. For example, a 100-byte
    // file with a 65536-byte buffer reads 100 bytes at once.
    qint64 chunk = std::max(1, m_job.Settings().IOBuffSize());
    if (size > 0 && size < chunk)
        chunk = size;
    // Chosen from the first chunk. An FF FE start gives UTF-16 mode; a chunk containing CR LF is
    // copied unchanged; otherwise CRs are inserted before bare LFs.
    enum { Plain, LfOnly, Utf16 } mode = Plain;
    // LF-only mode adds a CR only where none is: a CR LF pair that a chunk
    // border splits (or a later CR LF) is never doubled.
    char previous = 0;
    // The decoder keeps its state between calls, so a character split across a chunk border is
    // completed by the next chunk.
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    bool first = true;
    // Byte progress is shown only for files larger than 20 chunks.
    const bool counting = size > 20 * chunk;
    const QString shown = TrimControls(source);
    qint64 position = 0;
    const auto breakOn = [&](const QString &what, const QString &path, const QString &reason) {
        const QString message = what.arg(path, reason);
        if (m_reporter->Ask(TMsgDlgType::Error, message + QStringLiteral("\r\n\r\n") + QStringLiteral("Break the process ?"), mbYesNo)
            == mbYes) {
            m_reporter->AddError(message, true);
            return true;
        }
        return false;
    };
    while (true) {
        QByteArray bytes = in.read(chunk);
        // An empty read ends the copy unless an error occurred before the end. Then Yes to "Break"
        // drops the partial output, and No clears the error and reads again.
        if (bytes.isEmpty()) {
            if (in.error() != QFileDevice::NoError && !in.atEnd()) {
                if (breakOn(QStringLiteral("File read error %1\r\n  %2"), source, in.errorString())) {
                    if (outFile)
                        discard();
                    return false;
                }
                in.unsetError();
                continue;
            }
            break;
        }
        if (first) {
            // The byte-order mark needs more than two bytes. The file is re-read from byte 2 in
            // chunks of 2000, and this chunk is dropped.
            if (bytes.size() > 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) {
                mode = Utf16;
                chunk = 2000;
                in.seek(2);   // the byte-order mark is not text
                position = 2;
                first = false;
                continue;
            }
            mode = bytes.contains("\r\n") ? Plain : LfOnly;
            first = false;
        }
        position += bytes.size();
        QByteArray written;
        if (mode == Utf16) {
            // Line feeds are counted in the text: a UTF-16 character may hold a 0x0A byte.
            const QString text = utf16.decode(bytes);
            m_lines += text.count(QLatin1Char('\n'));
            if (outFile)
                written = Utf8ToSingleByte(CodePage1250::encode(text));
        } else {
            m_lines += bytes.count('\n');
            if (outFile) {
                if (mode == LfOnly) {
                    // Reserves an eighth more room for the CRs that may be added.
                    written.reserve(bytes.size() + bytes.size() / 8);
                    for (const char b : std::as_const(bytes)) {
                        // previous carries over from the last chunk, so an LF that starts a chunk
                        // after a CR is left alone.
                        if (b == '\n' && previous != '\r')
                            written += '\r';
                        written += b;
                        previous = b;
                    }
                } else {
                    written = bytes;
                }
            }
        }
        // On a short write, Yes drops the partial output and No goes on with the next chunk.
        if (outFile && outFile->write(written) != written.size()) {
            if (breakOn(QStringLiteral("File write error %1\r\n  %2"), target, outFile->errorString())) {
                discard();
                return false;
            }
        }
        if (counting)
            progress(QStringLiteral("Building input structure, Processing bytes %1 of %2 of file %3").arg(position).arg(size).arg(shown),
                     position, size);
        // Checked once per chunk. A confirmed stop removes the partial target before aborting.
        if (m_stop) {
            m_stop = false;
            if (m_reporter->Ask(TMsgDlgType::Confirmation,
                                QStringLiteral("The User requested to stop the process, please confirm?"), mbYesNo)
                == mbYes) {
                if (outFile)
                    discard();
                m_reporter->ErrorAndAbort(QStringLiteral("Process aborted on user request!"));
            }
        }
    }
    // A failed final flush removes the target. The file is closed when outFile goes out of scope.
    if (outFile && !outFile->flush()) {
        m_reporter->AddError(QStringLiteral("File write error %1\r\n  %2").arg(target, outFile->errorString()), true);
        discard();
        return false;
    }
    return true;
}
