#pragma once
// What keeps a run inside its output directory and alone in it.
//
// Links: nothing the programs write or delete may leave the output
// directory, so a link on the way that leads out of it (or nowhere) is
// named and the work refused; links that stay inside are followed.
//
// Locks: a lock file held while the work runs. A second program gets
// "... is in use by another program (process N)"; the lock of a program
// that died is taken over. Within one program the output directory's lock
// is shared, so a run inside a run (the analysis of a reuse) goes on.

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

namespace FolderGuard {

// The first link on the way from folder down to path (path included) that
// leads out of folder or nowhere; path itself when it lies outside folder;
// empty when every step stays inside. Parts that do not exist yet are
// created inside.
QString LinkOut(const QString &folder, const QString &path);
// The first such link anywhere in the tree of sub (relative to folder, or
// absolute), the way to it included; empty when none.
QString LinkOutBelow(const QString &folder, const QString &sub);
// The first link out on the ways to the names (relative to folder), and
// below those in trees; empty when none.
QString FirstLinkOut(const QString &folder, const QStringList &ways, const QStringList &trees = {});
// The refusal naming the link.
QString LinkOutMessage(const QString &folder, const QString &link);

} // namespace FolderGuard

// One lock file, held from a successful TryLock until destruction.
class TFolderLock
{
public:
    explicit TFolderLock(const QString &lockFile);
    ~TFolderLock();
    TFolderLock(const TFolderLock &) = delete;
    TFolderLock &operator=(const TFolderLock &) = delete;

    // False when another program holds it (OwnerPid names it) or the file
    // cannot be made (CannotCreate).
    bool TryLock();
    qint64 OwnerPid() const;
    bool CannotCreate() const;
    // "<what> <folder> is in use by another program (process N)".
    QString InUseMessage(const QString &what, const QString &folder) const;

private:
    std::unique_ptr<QLockFile> m_lock;
};

// The output directory taken by a run, until destruction. Raises
// EQuenbarError with the in-use message when another program runs there.
class TOutputDirectoryLock
{
public:
    static QString LockFileName() { return QStringLiteral("Quenbar.lock"); }
    explicit TOutputDirectoryLock(const QString &folder);
    ~TOutputDirectoryLock();
    TOutputDirectoryLock(const TOutputDirectoryLock &) = delete;
    TOutputDirectoryLock &operator=(const TOutputDirectoryLock &) = delete;

private:
    QString m_key;
};
