/*
 * Renames a run's results, which the analyser writes under the staging's generated names (prefixes
 * MOD, COMP, SRC), back to the names recorded in the staging's name map, then deletes the run's
 * temporary files and removes result folders left empty. PostRunProcessing runs the optional hooks
 * and calls RenameResults once for each of the nine folders from RenamedFolderNames. RenameResults
 * reads one folder, builds a case-insensitive lookup from the name map, creates the needed
 * sub-folders and moves each result, raising the job's RenamedModules and RenamedSourceFiles
 * counters, which ResetCounters sets back to zero. Sub-folders, rename targets, staged copies and
 * FDR folders taken from the map are checked with insideFolder before they are created, moved or
 * removed.
 */
#include "ResultRenaming.h"
#include "AtomicFile.h"
#include "InputStaging.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "ShellJob.h"
#include "ShellSettings.h"
#include "StagingRoutines.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>

TResultRenaming::TResultRenaming(TShellJob &job, TShellStaging &staging, IReporter *reporter)
    : m_job(job), m_staging(staging), m_reporter(reporter)
{
}

QStringList TResultRenaming::RenamedFolderNames()
{
    return {QStringLiteral("Metrics"), QStringLiteral("Defis"), QStringLiteral("Specs"),
            QStringLiteral("Requs"), QStringLiteral("Comments"), QStringLiteral("Exports"),
            QStringLiteral("Cases"), QStringLiteral("Instru"), QStringLiteral("Tables")};
}

void TResultRenaming::progress(const QString &caption, int position, int maximum)
{
    if (OnProgress)
        OnProgress(caption, position, maximum);
}

// The '/' appended to the folder means the folder itself and siblings such as "Metrics2" do not
// count. Example: folder "/o/Metrics" and path "/o/Metrics/a/../../x" clean to "/o/x", so the
// result is false.
bool TResultRenaming::insideFolder(const QString &path, const QString &folder) const
{
    const QString clean = QDir::cleanPath(path);
    return clean.startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

void TResultRenaming::ResetCounters()
{
    m_job.RenamedModules = 0;
    m_job.RenamedSourceFiles = 0;
}

// Run type 3 first reloads the word lists from the output directory's "functab.wrl"; kind 8 then
// imports statistics. The progress shows step 1 of 8 before any folder is renamed.
void TResultRenaming::PostRunProcessing(int runType)
{
    if (runType == 3 && LoadWordList)
        LoadWordList(m_staging.OutputDirectory() + QStringLiteral("/functab.wrl"));
    if (m_job.Kind() == 8 && ImportStatistics) {
        // The archive is a by-product: a failing import must not stop the renaming.
        try {
            ImportStatistics();
        } catch (...) {
        }
    }
    progress(QStringLiteral("Rename result files"), 1, 8);
    if (m_job.Settings().RenameAfter()) {
        m_staging.RefuseLinksOut();
        for (const QString &folder : RenamedFolderNames())
            RenameResults(folder);
    }
}

int TResultRenaming::RenameResults(const QString &folderName)
{
    progress(QStringLiteral("Rename ") + folderName + QStringLiteral(" files"), 0, 0);
    const QString folder = m_staging.OutputDirectory() + QLatin1Char('/') + folderName;
    // A result folder the run did not create yields 0 and is skipped.
    if (!QFileInfo(folder).isDir())
        return 0;
    // Every step below costs the same for each file, whatever the count: the
    // folder is read once without a look at each entry, the name map is
    // indexed once, and each result takes one rename.
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot); it.hasNext();) {
        it.next();
        const QString name = it.fileName();
        if (StartsWithText(QStringLiteral("MOD"), name) || StartsWithText(QStringLiteral("COMP"), name)
            || StartsWithText(QStringLiteral("SRC"), name))
            files << name;
    }
    if (files.isEmpty())
        return 0;
    // CompareText sorting fixes the order in which sub-folders are created and results are moved.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });

    const QStringList &map = m_staging.NameMap();
    // The first line of a name counts, names compared without regard to case.
    QHash<QString, QString> values;
    values.reserve(map.size());
    // For "SRC0001=src/a.c" the key is ListName of the line in upper case and the value is
    // "src/a.c". When a key repeats, its first line is kept and later lines are ignored.
    for (const QString &line : map) {
        const QString name = UpperCase(ListName(line));
        if (!values.contains(name))
            values.insert(name, TextAfter(line, QStringLiteral("=")));
    }
    // MOD results get a sub-folder only at depth 2 or 3. SRC results get one at depths 1 to 3 or
    // at depth 99. COMP results never get one.
    const int depth = m_job.MaxDirDepth();
    const bool componentLevel = depth == 2 || depth == 3;
    const bool moduleLevel = depth >= 1 && depth <= 3;
    const auto valueOf = [&values](const QString &name) { return values.value(UpperCase(name)); };
    // A source's further results ("SRC0001_2": its second program) follow its
    // own name with their number kept.
    static const QRegularExpression further(QStringLiteral("^(SRC\\d+)(_\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    // "SRC0001_2" gives "SRC0001" with suffix "_2"; "MOD0003" or "SRC0001" comes back unchanged
    // with an empty suffix.
    const auto splitFurther = [](const QString &name, QString &suffix) {
        const QRegularExpressionMatch m = further.match(name);
        suffix = m.hasMatch() ? m.captured(2) : QString();
        return m.hasMatch() ? m.captured(1) : name;
    };

    // The QSet removes duplicates, and the list keeps the sub-folders in the order of the sorted
    // files.
    QStringList folders;
    QSet<QString> seen;
    for (const QString &file : std::as_const(files)) {
        QString suffix;
        const QString value = valueOf(splitFurther(Staging::WithoutExtension(file), suffix));
        QString sub;
        if (StartsWithText(QStringLiteral("MOD"), file) && componentLevel)
            sub = Staging::FolderPart(value);
        else if (StartsWithText(QStringLiteral("SRC"), file) && (moduleLevel || depth == 99))
            sub = Staging::FolderPart(value);
        if (!sub.isEmpty() && !seen.contains(sub)) {
            seen.insert(sub);
            folders << sub;
        }
    }
    // The "/x" probe rejects a sub-folder that cleans to a path outside the folder. Example:
    // "../Specs" under "/o/Metrics" becomes "/o/Specs/x" and is not created.
    for (const QString &sub : std::as_const(folders))
        if (insideFolder(folder + QLatin1Char('/') + sub + QStringLiteral("/x"), folder))
            QDir().mkpath(folder + QLatin1Char('/') + sub);

    // Test documentation's instrumented sources come back under their own
    // names; the test tools' results (method-file mode) keep their own extension.
    const bool javaLike = m_job.Kind() == 7 && !m_staging.MethodFileMode();
    int moved = 0;
    for (const QString &file : std::as_const(files)) {
        QString suffix;
        const QString name = splitFurther(Staging::WithoutExtension(file), suffix);
        const QString ext = Staging::ExtensionOf(file);
        const QString value = valueOf(name);
        // A file whose base name has no map entry stays where it is.
        if (value.isEmpty())
            continue;   // not a generated name of this run
        QString target;
        const bool src = StartsWithText(QStringLiteral("SRC"), file);
        // A .JAV or Java-like source without suffix takes the mapped name whole: SRC0001 with
        // "src/A.java" becomes "src/A.java". SRC0001_2.MET with "src/a.c" becomes "src/a_2.MET".
        // MOD0003.MET with "comp/m" becomes "comp/m.MET".
        if (src && suffix.isEmpty() && (SameText(ext, QStringLiteral(".JAV")) || javaLike))
            target = value;
        else if (src)
            target = Staging::WithoutExtension(value) + suffix + ext;
        else
            target = value + ext;
        const QString to = folder + QLatin1Char('/') + target;
        if (!insideFolder(to, folder))
            continue;
        // An existing target file is replaced in the same step; a folder
        // of that name stays and the result keeps its generated name.
        if (!RenameOver(folder + QLatin1Char('/') + file, to))
            continue;
        ++moved;
        // Only module results in "Metrics" count as renamed modules. A source counts only for its
        // suffix-free result in "Exports" or "Cases".
        if (folderName == QLatin1String("Metrics") && StartsWithText(QStringLiteral("MOD"), file))
            ++m_job.RenamedModules;
        // A source's further results do not count as another source.
        if (src && suffix.isEmpty() && (folderName == QLatin1String("Exports") || folderName == QLatin1String("Cases")))
            ++m_job.RenamedSourceFiles;
    }
    return moved;
}

// Does nothing unless the settings ask for deletion after a run. Control files and "LAST####"
// names are deleted only when DeleteAfterControl is also set.
void TResultRenaming::DeleteTemporaryFiles()
{
    const TShellSettings &settings = m_job.Settings();
    if (!settings.DeleteAfter())
        return;
    m_staging.RefuseLinksOut();
    if (ShowBusy)
        ShowBusy(true);
    const QString out = m_staging.OutputDirectory();
    const QString input = m_staging.InputFolder();
    if (settings.DeleteAfterControl()) {
        const QString table = FromStoredPath(m_staging.Options().FunctionTableFile);
        const QString copy = out + QLatin1Char('/') + QFileInfo(table).fileName();
        // The copy goes, never the table itself when it lives in the output directory.
        if (!table.isEmpty() && QFileInfo(copy).absoluteFilePath() != QFileInfo(table).absoluteFilePath())
            QFile::remove(copy);
        for (const QString &name : {QStringLiteral("functab.wrl"), QStringLiteral("last.xml"), QStringLiteral("lastbatch.cmd")})
            QFile::remove(out + QLatin1Char('/') + name);
        Staging::CleanFolder(out, QString(), 1, false, QStringLiteral("LAST####"));
    }
    if (m_job.Kind() == 1)
        QFile::remove(input + QLatin1Char('/') + m_job.SystemName() + QStringLiteral(".csv"));
    progress(QStringLiteral("Delete temporary files"), 0, 0);
    const QStringList &map = m_staging.NameMap();
    // Only "XCPY" entries name staged copies. Each copy goes together with its ".raw" file of the
    // same base name.
    for (qsizetype i = map.size() - 1; i >= 0; --i) {
        if (!map[i].startsWith(QLatin1String("XCPY")))
            continue;
        const QString staged = TextAfter(map[i], QStringLiteral("="));
        // Only staged copies go: never anything outside the input folder.
        if (!insideFolder(staged, input))
            continue;
        QFile::remove(staged);
        QFile::remove(Staging::WithoutExtension(staged) + QStringLiteral(".raw"));
    }
    const int depth = m_job.MaxDirDepth();
    const bool componentLevel = depth == 2 || depth == 3;
    const bool moduleLevel = depth >= 1 && depth <= 3;
    QString parent;
    for (const QString &line : map) {
        if (!line.startsWith(QLatin1String("FDR")))
            continue;
        const QString fdr = TextAfter(line, QStringLiteral("="));
        if (!insideFolder(fdr, input))
            continue;
        // QDir::rmdir removes only an empty directory, so a folder still holding files survives.
        QDir().rmdir(fdr);
        const QString own = Staging::FolderPart(fdr);
        if (own != parent && !parent.isEmpty() && moduleLevel)
            QDir().rmdir(parent);
        parent = own;
    }
    if (!parent.isEmpty() && moduleLevel && insideFolder(parent, input)) {
        QDir().rmdir(parent);
        const QString grand = Staging::FolderPart(parent);
        if (componentLevel && insideFolder(grand, input))
            QDir().rmdir(grand);
    }
    Staging::CleanFolder(m_staging.WorkFolder(), QString(), 99, false, QString());
    QDir().rmdir(input);
    if (ShowBusy)
        ShowBusy(false);
}

// Removes the result folders and the system-named folder, each only when empty.
void TResultRenaming::RemoveEmptyResultFolders()
{
    const QString out = m_staging.OutputDirectory();
    QStringList names = TShellStaging::ResultFolderNames();
    if (!m_job.SystemName().isEmpty())
        names << m_job.SystemName();
    for (const QString &name : std::as_const(names))
        QDir().rmdir(out + QLatin1Char('/') + name);
}
