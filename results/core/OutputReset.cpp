/*
 * Removes the analyser's results from an output directory in two steps. Plan first checks the
 * directory and the statistics archive below it, refusing through a message rather than an
 * exception. It then gathers candidate files from the result folders, top-level reports, job-named
 * files and the archive, and keeps each path inside the directory once. Execute throws when the
 * plan was refused; otherwise it holds an output-directory lock while removing the listed files,
 * prunes the planned trees and recreates the directory. RequestOf and ForgetRunState connect a
 * shell job to this.
 */
#include "OutputReset.h"

#include "Errors.h"
#include "FolderGuard.h"
#include "Reporting.h"
#include "ReuseJob.h"
#include "ScopeGuard.h"
#include "ShellAnalysis.h"
#include "ShellJob.h"
#include "SharedRoutinesCommon.h"
#include "StagingRoutines.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

QString refused(const QString &why)
{
    return QStringLiteral("Reset output refused: ") + why;
}

// The statistics archive of the product version, below the output directory.
QString archiveTree(const TResetRequest &r)
{
    // Empty when no archive area is set; otherwise, for example, "Stats/Prod/V3" from area Stats,
    // product Prod and version 3.
    return r.archiveArea.isEmpty() ? QString()
                                   : r.archiveArea + QLatin1Char('/') + r.product + QStringLiteral("/V") + r.version;
}

bool inside(const QString &folder, const QString &path)
{
    // Compares cleaned paths with the folder plus "/", so neither the folder itself nor a sibling
    // such as "/out2" for "/out" counts as inside.
    return QDir::cleanPath(path).startsWith(folder + QLatin1Char('/'));
}

} // namespace

QString TResetPlan::Question() const
{
    return ReuseJob::ResetOutputQuestion(files);
}

namespace OutputReset {

QStringList ResultFolders()
{
    return {QStringLiteral("Metrics"), QStringLiteral("Defis"),    QStringLiteral("Specs"),
            QStringLiteral("Requs"),   QStringLiteral("Comments"), QStringLiteral("Exports"),
            QStringLiteral("Cases"),   QStringLiteral("Instru"),   QStringLiteral("Tables")};
}

TResetRequest RequestOf(TShellJob &job)
{
    TResetRequest r;
    r.outputDir = job.OutputDirectory();
    r.product = job.ProductName();
    r.system = job.SystemName();
    r.version = job.Version();
    r.jobName = job.DerivedJobName();
    r.depth = job.MaxDirDepth();
    return r;
}

void ForgetRunState(TShellAnalysis &analysis, TShellJob &job)
{
    // Kinds are compared as numbers: kind 6 with a host drops its test case file, and only kinds 0
    // and 3 go on to clear the staging maps and name lists.
    if (job.Kind() == 6 && job.Host())
        job.Host()->TestCaseFile.clear();
    if (job.Kind() != 0 && job.Kind() != 3)
        return;
    analysis.Staging.SetNameMap({});
    analysis.Staging.SetExtensionMap({});
    analysis.Sources.ComponentNames().Clear();
    analysis.Sources.ModuleNames().Clear();
    // Listeners hear of the cleared maps only when a callback is set.
    if (analysis.OnMapsChanged)
        analysis.OnMapsChanged();
}

QString Refusal(const QString &outputDir)
{
    if (const QString problem = ReuseJob::OutputDirectoryProblem(outputDir); !problem.isEmpty())
        return refused(QStringLiteral("the output directory \"%1\": %2").arg(outputDir, problem));
    QString path = outputDir;
    // Trailing slashes are dropped but a lone "/" is kept, so "/data/out/" is checked as
    // "/data/out".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Any path that cleaning would change, such as "/data/../out", is refused rather than
    // resolved.
    if (QDir::cleanPath(path) != path)
        return refused(QStringLiteral("the output directory \"%1\" holds \".\" or \"..\"; name the folder itself")
                           .arg(outputDir));
    if (path == QLatin1String("/"))
        return refused(QStringLiteral("the output directory is the root folder \"/\""));
    if (const QFileInfo info(path); info.isSymLink())
        return refused(QStringLiteral("the output directory %1 is a link to %2; name the folder itself")
                           .arg(path, info.symLinkTarget()));
    return QString();
}

TResetPlan Plan(const TResetRequest &request)
{
    TResetPlan plan;
    plan.refusal = Refusal(request.outputDir);
    if (!plan.refusal.isEmpty())
        return plan;
    const QString out = QDir::cleanPath(request.outputDir);
    plan.outputDir = out;
    // Depth 99 counts as 1 and any depth below 1 is raised to 1; the searches below go e + 1 to e
    // + 5 levels deep.
    const int e = request.depth == 99 ? 1 : std::max(1, request.depth);
    plan.depth = e;
    const QString tree = archiveTree(request);
    // The archive is joined to the directory and cleaned, so an area such as "../s" that escapes
    // the directory refuses the plan.
    if (!tree.isEmpty() && !inside(out, out + QLatin1Char('/') + tree)) {
        plan.refusal = refused(QStringLiteral("the archive %1 lies outside the output directory %2").arg(tree, out));
        return plan;
    }
    QStringList ways = ResultFolders();
    ways << QStringLiteral("workinp");
    if (!tree.isEmpty())
        ways << tree;
    // A link reported by FirstLinkOut for any of these paths refuses the whole plan before a file
    // is listed.
    if (const QString link = FolderGuard::FirstLinkOut(out, ways); !link.isEmpty()) {
        plan.refusal = refused(FolderGuard::LinkOutMessage(out, link));
        return plan;
    }

    QStringList found;
    const QString every = QStringLiteral("*.*");
    if (!tree.isEmpty())
        FindFiles(out, tree, QString(), e + 1, found, every);
    // Top-level reports and names are matched one level deep; empty product or system names are
    // skipped.
    for (const QString &mask : {QStringLiteral("Module Ranking.txt"), QStringLiteral("Rule Violations.txt"),
                                QStringLiteral("last*"), request.product, request.system})
        if (!mask.isEmpty())
            FindFiles(out, QString(), mask, 1, found, every);
    for (const QString &folder : ResultFolders())
        FindFiles(out, folder, QString(), e + 1, found, every);
    if (!request.jobName.isEmpty())
        FindFiles(out, QString(), request.jobName + QStringLiteral("_*"), 1, found, every);
    // What the clean-ups after the listed files take besides.
    const auto all = [](const QString &) { return true; };
    if (!tree.isEmpty())
        found += ReuseJob::FilesBelow(out + QLatin1Char('/') + tree, e + 5, all);
    found += ReuseJob::FilesBelow(out, e + 2, all);
    // In workinp only names matching the generated pattern SRC#### are taken.
    found += ReuseJob::FilesBelow(out + QStringLiteral("/workinp"), e + 2, [](const QString &path) {
        return Staging::MatchesGeneratedMask(QFileInfo(path).fileName(), QStringLiteral("SRC####"));
    });

    QSet<QString> seen;
    for (const QString &path : std::as_const(found)) {
        const QFileInfo info(path);
        const QString key = QDir::cleanPath(info.absoluteFilePath());
        // Each path is kept once by its cleaned absolute form, and only if it lies inside the
        // directory, is not a job file, the lock file or a folder, and is a file or a link.
        if (seen.contains(key) || !inside(out, key) || ReuseJob::IsJobFile(path) || info.isDir()
            || (!info.isFile() && !info.isSymLink()) || info.fileName() == TOutputDirectoryLock::LockFileName())
            continue;
        seen.insert(key);
        plan.files << key;
    }
    // Execute prunes both trees after the files are gone.
    plan.trees << out;
    if (!tree.isEmpty())
        plan.trees << out + QLatin1Char('/') + tree;
    return plan;
}

QStringList Execute(const TResetPlan &plan, IProgress *progress)
{
    // A refused plan reaches Execute as an EQuenbarError carrying the refusal text.
    if (!plan.refusal.isEmpty())
        throw EQuenbarError(plan.refusal);
    QStringList removed;
    // An empty plan returns at once, without a lock and without pruning or recreating the
    // directory.
    if (plan.files.isEmpty())
        return removed;
    // Another program's run there would lose what it works on.
    std::unique_ptr<TOutputDirectoryLock> lock;
    // The lock is only taken when the directory exists, and it is released when this function
    // returns.
    if (QFileInfo(plan.outputDir).isDir())
        lock = std::make_unique<TOutputDirectoryLock>(plan.outputDir);
    // Declared after the lock, so on any exit, exceptions included, the progress window is hidden
    // before the lock is released.
    const TScopeGuard hide([progress] {
        if (progress)
            progress->ShowProgressWindow(false);
    });
    if (progress) {
        progress->StartCounting(int(plan.files.size()) + 3);
        progress->ShowProgressWindow(true);
    }
    for (const QString &file : plan.files) {
        // Only files whose removal succeeded are reported back.
        if (QFile::remove(file))
            removed << file;
        if (progress)
            progress->StepProgress();
    }
    // The folders the removal emptied go too (staged inputs lie a level deeper).
    for (const QString &tree : plan.trees)
        ReuseJob::RemoveFilesBelow(tree, plan.depth + 5, [](const QString &) { return false; });
    // Recreates the output directory so that it exists afterwards, whatever the pruning took.
    QDir().mkpath(plan.outputDir);
    return removed;
}

} // namespace OutputReset
