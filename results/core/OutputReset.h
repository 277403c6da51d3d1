#pragma once
// "Reset output": what earlier runs left in a job's output directory (the
// result folders, the ranking reports, the "last" files, the staged inputs,
// the statistics archive of the current product version) is listed, asked
// about and removed. Only files below the output directory go, never a job
// file, and an output directory that could lead elsewhere ("/", a path
// with "..", a link) is refused as a whole.

#include <QString>
#include <QStringList>

class IProgress;
class TShellAnalysis;
class TShellJob;

struct TResetRequest
{
    QString outputDir;    // as the job holds it
    QString product, system, version, jobName;
    int depth = 2;        // the job's directory depth; 99 counts as 1
    QString archiveArea;  // the statistics kind's archive area of its mode, else empty
};

struct TResetPlan
{
    QString outputDir;
    QString refusal;      // set: nothing may be removed, the message says why
    QStringList files;    // everything that goes, in the question's order, each once
    QStringList trees;    // the folders whose emptied sub-folders go afterwards
    int depth = 1;

    // The confirmation naming the files.
    QString Question() const;
};

namespace OutputReset {

// The analyser's result folders, in the order they are searched.
QStringList ResultFolders();
// The request for the shell's job as it stands (its names validated).
TResetRequest RequestOf(TShellJob &job);
// What the shell forgets before it asks: the audit and re-documentation
// kinds their renaming maps and irrelevant names, the hosted test kind its
// test case file. The hosts' job files are never deleted.
void ForgetRunState(TShellAnalysis &analysis, TShellJob &job);
// Empty when the output directory can be reset, else the refusal.
QString Refusal(const QString &outputDir);
// What a reset of the request removes; nothing is touched.
TResetPlan Plan(const TResetRequest &request);
// Removes the plan's files (one that cannot be removed stays, silently),
// then the folders left empty, and makes the output directory again.
// Returns the files removed. Raises EQuenbarError for a refused plan and
// when another program works in the output directory.
QStringList Execute(const TResetPlan &plan, IProgress *progress = nullptr);

} // namespace OutputReset
