/*
 * Finds symbolic links that would let writes under an output folder reach outside it, and locks
 * output folders. LinkOut walks a path one component at a time, LinkOutBelow also searches an
 * existing tree recursively, and FirstLinkOut checks the given paths, then the given trees, and
 * returns the first link found. TOutputDirectoryLock shares one lock file per folder among the
 * holders in this process, using a mutex-guarded table that counts users. The first user takes the
 * file lock, and the last one to leave releases it.
 */
#include "FolderGuard.h"

#include "Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QSet>

namespace FolderGuard {

namespace {

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool within(const QString &root, const QString &path)
{
    // The root is compared with a trailing slash, so /out/ab does not count as inside /out/a.
    return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

// The folder as the links resolve it (as written while it does not exist).
QString resolvedRoot(const QString &base)
{
    const QString canonical = QFileInfo(base).canonicalFilePath();
    return canonical.isEmpty() ? base : canonical;
}

// A link whose target is outside root or missing (a dangling link is written through).
bool leadsOut(const QString &root, const QFileInfo &entry)
{
    if (!entry.isSymLink())
        return false;
    // A dangling link has an empty canonical path and so counts as leading out.
    const QString target = entry.canonicalFilePath();
    return target.isEmpty() || !within(root, target);
}

QString linkOutIn(const QString &root, const QString &folder, QSet<QString> &visited, int depth)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The set of canonical paths already visited, together with the depth cap of 64, stops loops
    // of links that point back into the tree.
    if (canonical.isEmpty() || visited.contains(canonical) || depth > 64)
        return QString();
    visited.insert(canonical);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (leadsOut(root, entry))
            return entry.filePath();
        // A link that stays inside is followed: what lies behind it is written too.
        if (entry.isDir())
            if (QString found = linkOutIn(root, entry.filePath(), visited, depth + 1); !found.isEmpty())
                return found;
    }
    return QString();
}

} // namespace

QString LinkOut(const QString &folder, const QString &path)
{
    const QString base = absoluteClean(folder);
    const QString target = QDir::cleanPath(QDir(base).absoluteFilePath(path));
    // A path that already lies outside the folder, such as "../x", is returned as it is:
    // non-empty, so the caller treats it as leading out.
    if (!within(base, target))
        return path;
    // Targets are compared against the folder with its links resolved, so a folder that is itself
    // reached through a link does not flag every entry.
    const QString root = resolvedRoot(base);
    // Example: folder /out and path Metrics/a.met give the parts Metrics and a.met, so
    // /out/Metrics is checked, then /out/Metrics/a.met.
    const QStringList parts = target.mid(base.size()).split(u'/', Qt::SkipEmptyParts);
    QString current = base;
    for (const QString &part : parts) {
        current += (current.endsWith(u'/') ? QString() : QStringLiteral("/")) + part;
        const QFileInfo entry(current);
        if (leadsOut(root, entry))
            return current;
        if (!entry.exists())
            break;   // what is created from here on is created inside
    }
    return QString();
}

QString LinkOutBelow(const QString &folder, const QString &sub)
{
    const QString base = absoluteClean(folder);
    const QString top = QDir::cleanPath(QDir(base).absoluteFilePath(sub));
    if (QString found = LinkOut(base, top); !found.isEmpty())
        return found;
    // The way down to top is checked first. The tree search runs only when top is an existing
    // folder.
    if (!QFileInfo(top).isDir())
        return QString();
    QSet<QString> visited;
    return linkOutIn(resolvedRoot(base), top, visited, 0);
}

QString FirstLinkOut(const QString &folder, const QStringList &ways, const QStringList &trees)
{
    for (const QString &name : ways)
        if (QString found = LinkOut(folder, name); !found.isEmpty())
            return found;
    for (const QString &name : trees)
        if (QString found = LinkOutBelow(folder, name); !found.isEmpty())
            return found;
    return QString();
}

QString LinkOutMessage(const QString &folder, const QString &link)
{
    const QFileInfo entry(link);
    const QString target = entry.isSymLink() ? entry.symLinkTarget() : QString();
    return target.isEmpty()
               ? QStringLiteral("%1 lies outside the output directory %2: nothing is written or deleted there")
                     .arg(link, folder)
               : QStringLiteral("%1 is a link to %2, outside the output directory %3: nothing is written or deleted "
                                "through it")
                     .arg(link, target, folder);
}

} // namespace FolderGuard

// ---- Locks ------------------------------------------------------------------------------

TFolderLock::TFolderLock(const QString &lockFile) : m_lock(std::make_unique<QLockFile>(lockFile))
{
    m_lock->setStaleLockTime(0); // only the lock of a program that is gone is stale
}

TFolderLock::~TFolderLock() = default;

bool TFolderLock::TryLock()
{
    return m_lock->tryLock(0);
}

bool TFolderLock::CannotCreate() const
{
    // Any error other than LockFailedError, which means another holder has the lock, means the
    // lock file itself could not be made.
    return m_lock->error() != QLockFile::LockFailedError;
}

qint64 TFolderLock::OwnerPid() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    m_lock->getLockInfo(&pid, &host, &application);
    return pid;
}

QString TFolderLock::InUseMessage(const QString &what, const QString &folder) const
{
    return what + u' ' + folder + QStringLiteral(" is in use by another program (process ") + QString::number(OwnerPid())
           + u')';
}

namespace {

struct THeldOutput
{
    std::shared_ptr<TFolderLock> lock;
    int users = 0;
};

QMutex &heldMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, THeldOutput> &held()
{
    static QHash<QString, THeldOutput> locks;
    return locks;
}

} // namespace

TOutputDirectoryLock::TOutputDirectoryLock(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The key is the canonical path, or the cleaned absolute path while the folder does not exist,
    // so two spellings of one folder share one entry.
    m_key = canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
    QMutexLocker locker(&heldMutex());
    THeldOutput &entry = held()[m_key];
    // Only the first user takes the file lock. On failure the entry that operator[] created is
    // erased again, so the next attempt starts from zero users.
    if (entry.users == 0) {
        auto lock = std::make_unique<TFolderLock>(QDir(m_key).filePath(LockFileName()));
        if (!lock->TryLock()) {
            held().remove(m_key);
            if (lock->CannotCreate())
                throw EFileError(QStringLiteral("Cannot create lock file ") + QDir(folder).filePath(LockFileName()));
            throw EQuenbarError(lock->InUseMessage(QStringLiteral("Output directory"), folder));
        }
        entry.lock = std::move(lock);
    }
    ++entry.users;
}

TOutputDirectoryLock::~TOutputDirectoryLock()
{
    QMutexLocker locker(&heldMutex());
    auto it = held().find(m_key);
    // The last user erases the entry. This drops the shared TFolderLock, whose QLockFile releases
    // the lock when it is destroyed.
    if (it != held().end() && --it->users <= 0)
        held().erase(it);
}
