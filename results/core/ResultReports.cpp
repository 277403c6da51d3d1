#include "ResultReports.h"

#include "Errors.h"
#include "FolderGuard.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <QDir>

#include <algorithm>

namespace ResultReports {

QStringList FindResultFiles(const QString &outputDir, const QString &folder, const QString &extension)
{
    QStringList files;
    FindFiles(outputDir, folder, QString(), -1, files, extension);
    // The search returns the file system's order; the first file decides a
    // metrics family, so the same tree always gives the same report.
    std::sort(files.begin(), files.end());
    return files;
}

QString RelativePath(const QString &folder, const QString &path)
{
    // The search names every file as the folder, "/" and the rest.
    if (path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == QLatin1Char('/'))
        return path.mid(folder.size() + 1);
    return QDir(folder).relativeFilePath(path);
}

QString WriteReport(const QString &outputDir, const QString &fileName, const QStringList &lines)
{
    const QString path = QDir(outputDir).filePath(fileName);
    if (const QString link = FolderGuard::LinkOut(outputDir, path); !link.isEmpty())
        throw EQuenbarError(FolderGuard::LinkOutMessage(outputDir, link));
    TextFile::writeLines(path, lines);
    return path;
}

QString Column(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

TFileProgress::TFileProgress(IProgress *progress, qsizetype files, int bigDirectoryLimit, const QString &caption)
{
    if (!progress || files <= bigDirectoryLimit)
        return;
    progress->StartCounting(int(files), caption);
    progress->ShowProgressWindow(true);
    m_shown = progress;
}

TFileProgress::~TFileProgress()
{
    if (m_shown)
        m_shown->ShowProgressWindow(false);
}

void TFileProgress::Step()
{
    if (m_shown)
        m_shown->StepProgress();
}

} // namespace ResultReports
