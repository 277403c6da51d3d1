/*
 * Holds the reuse job's rules that need no window: the folder names under an output directory, the
 * derived job name, the [Properties] section written to and read from a TStreamToIniCore, the
 * checks on a typed output directory, and the file list behind Reset output. ResetOutputFiles
 * gathers candidates with FindFiles and FilesBelow, then drops job files, non-files, repeats and
 * the lock file, and ResetOutputQuestion turns that list into the confirmation text. FilesBelow
 * and RemoveFilesBelow walk folders with the same depth rule; the first only lists, the second
 * deletes.
 */
#include "ReuseJob.h"

#include "FolderGuard.h"
#include "SharedRoutinesCommon.h"
#include "ShellKinds.h"
#include "StreamToIniCore.h"
#include "WorkbenchRow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace ReuseJob {

QString WorkDirOf(const QString &outputDir)
{
    // Plain concatenation with no delimiter check, so an outputDir that already ends in "/" gives
    // a doubled delimiter.
    return outputDir + QStringLiteral("/work");
}

QString StagingDirOf(const QString &outputDir)
{
    return outputDir + QStringLiteral("/workinp");
}

QString RepositoryFolderOf(const QString &outputDir)
{
    return QDir(outputDir).filePath(QStringLiteral("ParadoxDB"));
}


QString DeriveJobName(const QString &product, const QString &system)
{
    return CapitalizeWords(product) + CapitalizeWords(system);
}

void WriteProperties(TStreamToIniCore &ini, const TJobProperties &p)
{
    ini.add(QStringLiteral("[Properties]"));
    ini.WriteValue(QStringLiteral("ProjectName"), p.ProjectName);
    ini.WriteValue(QStringLiteral("ProjectProductName"), p.ProjectProductName);
    ini.WriteValue(QStringLiteral("ProjectSystemName"), p.ProjectSystemName);
    ini.WriteValue(QStringLiteral("BatchRunning"), BoolToYN(p.BatchRunning));
    ini.WriteValue(QStringLiteral("ProjectDirectory"), p.ProjectDirectory);
    // LanguageCode and ToolRoot go out under ";"-prefixed keys, and ReadProperties does not read
    // them, so after a round trip both are empty.
    ini.WriteValue(QStringLiteral(";ProjectVersion"), p.LanguageCode);
    ini.WriteValue(QStringLiteral(";ToolRootDir"), p.ToolRoot);
    ini.WriteValue(QStringLiteral("ProjectInterFaceType"), p.ProjectInterFaceType);
    ini.WriteValue(QStringLiteral("MaxDirDepth"), QString::number(p.MaxDirDepth));
    ini.WriteValue(QStringLiteral("ProjectCommonRoot"), p.ProjectCommonRoot);
    ini.WriteValue(QStringLiteral("SelectedFilesScreenWidth"), QString::number(p.SelectedFilesScreenWidth));
    ini.WriteValue(QStringLiteral("QuenbarJobName"), p.QuenbarJobName);
}

TJobProperties ReadProperties(const TStreamToIniCore &ini)
{
    TJobProperties p;
    p.ProjectName = ini.ReadValue(QStringLiteral("ProjectName"));
    p.ProjectProductName = ini.ReadValue(QStringLiteral("ProjectProductName"));
    p.ProjectSystemName = ini.ReadValue(QStringLiteral("ProjectSystemName"));
    // Only the exact text "Y" gives true; "y", "Yes" or a missing key all read as false.
    p.BatchRunning = ini.ReadValue(QStringLiteral("BatchRunning")) == QLatin1String("Y");
    p.ProjectDirectory = ini.ReadValue(QStringLiteral("ProjectDirectory"));
    p.ProjectInterFaceType = ini.ReadValue(QStringLiteral("ProjectInterFaceType"));
    p.MaxDirDepth = ZeroPrefixedInt(ini.ReadValue(QStringLiteral("MaxDirDepth")));
    p.ProjectCommonRoot = ini.ReadValue(QStringLiteral("ProjectCommonRoot"));
    p.SelectedFilesScreenWidth = ZeroPrefixedInt(ini.ReadValue(QStringLiteral("SelectedFilesScreenWidth")));
    p.QuenbarJobName = ini.ReadValue(QStringLiteral("QuenbarJobName"));
    return p;
}

QString CorruptSettingsText(const QString &settingsFile, const QString &key)
{
    return QStringLiteral("Corrupt ini file! %1 has no usable \"%2\" entry (a name and a language code)")
        .arg(settingsFile, key);
}

QString OutputDirectoryProblem(const QString &text)
{
    // Checked first, so an empty field gets its own message rather than the path message.
    if (text.isEmpty())
        return QStringLiteral("This field must not be empty");
    // Only absolute local paths: relative and network ("//server/share") ones are refused.
    if (!text.startsWith(u'/') || text.startsWith(QLatin1String("//")) || text.startsWith(u'\\'))
        return QStringLiteral("Invalid output directory (No relative or UNC format path is allowed here)!");
    // An empty result means the text is acceptable: "/data/out" passes, while "out", "//srv/share"
    // and "\srv" get the path message.
    return QString();
}

QString NormalizeOutputDirectory(const QString &text)
{
    // The root's own "/" stays: on this platform it is what makes the path absolute.
    const bool absolute = text.startsWith(u'/');
    // absolute is read from the text before anything changes, so a path that the chop below
    // empties still comes back as "/".
    QString p = CollapseRepeats(text, QLatin1Char('/'));
    if (p.endsWith(u'/'))
        p.chop(1);
    return absolute ? QLatin1Char('/') + p : p;
}

QString LastOutputDirFor(const QString &outputDir)
{
    const QString parent = TextBeforeLast(outputDir, QStringLiteral("/"));
    // When the parent keeps no delimiter, as for a directory directly below the root, the output
    // directory itself is remembered.
    return parent.contains(u'/') ? parent : outputDir;
}

bool IsJobFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // The workbench's extension and each kind's extension are matched as a suffix of the file
    // name, ignoring case.
    if (name.endsWith(QuenbarRow().JobExtension, Qt::CaseInsensitive))
        return true;
    // Kinds with no extension are skipped, because endsWith on an empty text is true for every
    // name.
    for (const Ostrin::TAnalTypeConstants &row : Ostrin::KindTable())
        if (!row.JobExtension.isEmpty() && name.endsWith(row.JobExtension, Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList ResetOutputFiles(const QString &outputDir, const QString &product, const QString &system,
                             const QString &jobName, int maxDirDepth)
{
    // A MaxDirDepth of 99 is searched as depth 1; the subfolders below are then searched to depth
    // + 1 and depth + 2.
    const int depth = maxDirDepth == 99 ? 1 : maxDirDepth;
    QStringList found;
    // A mask is skipped when it is empty, and when an empty jobName leaves "_*" or "*", which
    // would take every file.
    for (const QString &mask : {QStringLiteral("last*"), product, system, jobName + QStringLiteral("_*"),
                                jobName + QStringLiteral("*")})
        if (!mask.isEmpty() && mask != QLatin1String("_*") && mask != QLatin1String("*"))
            FindFiles(outputDir, QString(), mask, 1, found, QStringLiteral("*.*"));
    FindFiles(outputDir, QString(), QString(), 1, found, QStringLiteral(".wsdl"));
    for (const QString &sub : {QStringLiteral("WSDLDir"), QStringLiteral("ExportDir"), QStringLiteral("ParadoxDB")})
        FindFiles(outputDir, sub, QString(), depth + 1, found, QStringLiteral("*.*"));
    // What the clean-up below the output directory and in the staging folder takes besides.
    found += FilesBelow(outputDir, depth + 2, [](const QString &) { return true; });
    // From the staging folder only the numbered converter files are taken.
    found += FilesBelow(StagingDirOf(outputDir), depth + 2, [](const QString &path) {
        return IsNumberedConverterFile(QFileInfo(path).fileName());
    });
    QStringList files;
    QSet<QString> seen;
    // Each path is keyed by its absolute form, so a file found by several masks and again by
    // FilesBelow is kept once, at its first position; folders, job files and the lock file are
    // left out.
    for (const QString &path : std::as_const(found)) {
        const QString key = QFileInfo(path).absoluteFilePath();
        if (IsJobFile(path) || !QFileInfo(path).isFile() || seen.contains(key)
            || QFileInfo(path).fileName() == TOutputDirectoryLock::LockFileName())
            continue;
        seen.insert(key);
        files << path;
    }
    return files;
}

QString ResetOutputQuestion(const QStringList &files)
{
    QString q = QStringLiteral("You are going to reset your job to it's initial state.\r\nYou have  ")
                + QString::number(files.size())
                + QStringLiteral(" files in your output folders. Should I continue ?") + QStringLiteral("\r\n")
                + QStringLiteral("\r\n") + QStringLiteral("Your files:");
    const int shown = int(std::min<qsizetype>(files.size(), 11));
    for (int i = 0; i < shown; ++i)
        q += QStringLiteral("\r\n") + files[i];
    if (files.size() > 10)
        q += QStringLiteral("\r\n...");
    return q;
}

bool IsNumberedConverterFile(const QString &fileName)
{
    // For example "cmp0012.txt" becomes "CMP####.TXT" and matches, while "CMP12A.txt" becomes
    // "CMP##A.TXT" and does not.
    QString u = UpperCase(fileName);
    for (QChar &c : u)
        if (c >= u'0' && c <= u'9')
            c = u'#';
    return u.startsWith(QLatin1String("CMP####"));
}

int RemoveFilesBelow(const QString &folder, int depth, const std::function<bool(const QString &path)> &accept)
{
    // Depth counts levels: at depth 1 only the folder's own files are considered, and its
    // subfolders are entered with depth 0 and return at once.
    if (depth == 0 || folder.isEmpty())
        return 0;
    int removed = 0;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        // A link to a folder takes the file branch, so when it is accepted the link is removed and
        // the folder behind it is left alone.
        if (fi.isDir() && !fi.isSymLink()) {
            removed += RemoveFilesBelow(fi.absoluteFilePath(), depth - 1, accept);
            // This also runs after a depth-0 call, so an already empty subfolder at the last level
            // is removed as well; a failed rmdir is neither counted nor reported.
            dir.rmdir(fi.fileName());   // only when it became empty
        } else if (accept(fi.absoluteFilePath()) && QFile::remove(fi.absoluteFilePath())) {
            ++removed;
        }
    }
    return removed;
}

QStringList FilesBelow(const QString &folder, int depth, const std::function<bool(const QString &path)> &accept)
{
    QStringList files;
    if (depth == 0 || folder.isEmpty())
        return files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                              | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        if (fi.isDir() && !fi.isSymLink())
            files += FilesBelow(fi.absoluteFilePath(), depth - 1, accept);
        else if (!fi.isDir() && accept(fi.absoluteFilePath()))
            files << fi.absoluteFilePath();
    }
    return files;
}

} // namespace ReuseJob
