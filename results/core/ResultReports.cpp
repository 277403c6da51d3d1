#include "ResultReports.h"

#include "Errors.h"
#include "FolderGuard.h"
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
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        const int c = CompareText(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return files;
}

QString RelativePath(const QString &folder, const QString &path)
{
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

} // namespace ResultReports
