#pragma once
// What the rankings share: the result files of one kind below the output
// directory, and the report they write into it.

#include <QString>
#include <QStringList>

class IProgress;

namespace ResultReports {

// The files with extension (".met") in outputDir/folder and its
// sub-folders, as full paths in path order; linked folders are not entered.
QStringList FindResultFiles(const QString &outputDir, const QString &folder, const QString &extension);
// The path below folder ("/" delimited).
QString RelativePath(const QString &folder, const QString &path);
// Writes the report outputDir/fileName (replacing an earlier one) and
// returns its path. A report name that leads out of the output directory
// through a link is refused (EQuenbarError), so nothing is written outside it.
QString WriteReport(const QString &outputDir, const QString &fileName, const QStringList &lines);
// Text cut or padded with blanks to width characters ("%-W.Ws").
QString Column(const QString &text, int width);

// The progress of a ranking over files: shown only for more files than
// bigDirectoryLimit, stepped per file, hidden again when the ranking ends
// whichever way. Nothing without a progress.
class TFileProgress
{
public:
    TFileProgress(IProgress *progress, qsizetype files, int bigDirectoryLimit, const QString &caption);
    ~TFileProgress();
    TFileProgress(const TFileProgress &) = delete;
    TFileProgress &operator=(const TFileProgress &) = delete;
    void Step();

private:
    IProgress *m_shown = nullptr;
};

} // namespace ResultReports
