/*
 * Replaces a file so that it is never left half-written. open() creates a new hidden temporary
 * next to the target, write() appends to it, and commit() flushes it. For Synced files commit()
 * also calls fdatasync; it then closes the temporary and renames it over the target. Every failure
 * goes through fail(), which records the message, sets m_failed and removes the temporary, so
 * later write() and commit() calls return false until open() is called again. The destructor
 * cancels, so an uncommitted temporary is deleted. writeFileAtomically chains mkpath, open, write
 * and commit.
 */
#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

TAtomicFile::TAtomicFile(const QString &path, TDurability durability)
    : m_path(path), m_durability(durability)
{
    const QFileInfo info(path);
    // A link is replaced by its target here, so the rename replaces the target and leaves the link
    // itself in place.
    if (info.isSymLink())
        m_path = info.symLinkTarget();
}

TAtomicFile::~TAtomicFile()
{
    cancel();
}

bool TAtomicFile::fail(const QString &why)
{
    m_error = why;
    m_failed = true;
    cancel();
    return false;
}

bool TAtomicFile::open()
{
    // Cancelling first drops a temporary left by an earlier open.
    cancel();
    m_failed = false;
    m_error.clear();
    const QFileInfo target(m_path);
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(m_path));
    // A hidden name next to the target: the rename stays in one file
    // system, and folder listings that look for results pass it by.
    const QString prefix = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.');
    const QFileDevice::Permissions permissions =
        target.exists() ? target.permissions()
                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Up to 16 random base-36 names are tried. A retry happens only when the open fails and the
    // name already exists, which is a collision; any other error stops at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_temp.setFileName(prefix + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp"));
        // Only a new file: never one another writer holds.
        if (m_temp.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
            return true;
        if (m_temp.error() != QFileDevice::OpenError || !QFileInfo::exists(m_temp.fileName()))
            break;
    }
    m_error = m_temp.errorString();
    m_failed = true;
    m_temp.setFileName(QString());
    return false;
}

bool TAtomicFile::write(const char *data, qint64 size)
{
    if (m_failed || !m_temp.isOpen())
        return false;
    if (m_temp.write(data, size) != size)
        return fail(m_temp.errorString());
    return true;
}

bool TAtomicFile::commit()
{
    if (m_failed || !m_temp.isOpen())
        return false;
    if (!m_temp.flush())
        return fail(m_temp.errorString());
    // The sync comes before the rename, so the new content is on disk before it takes the target's
    // place.
    if (m_durability == TDurability::Synced && ::fdatasync(m_temp.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    m_temp.close();
    // Closing writes what is still buffered, which can fail.
    if (m_temp.error() != QFileDevice::NoError)
        return fail(m_temp.errorString());
    if (!RenameOver(m_temp.fileName(), m_path))
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // Clearing the name after a successful rename leaves cancel() and the destructor with nothing
    // to remove.
    m_temp.setFileName(QString());
    return true;
}

void TAtomicFile::cancel()
{
    if (m_temp.fileName().isEmpty())
        return;
    m_temp.close();
    QFile::remove(m_temp.fileName());
    m_temp.setFileName(QString());
}

// QFile::rename does not replace an existing file, and checks both names first.
bool RenameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool writeFileAtomically(const QString &path, const QByteArray &content, TDurability durability)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    TAtomicFile f(path, durability);
    return f.open() && f.write(content) && f.commit();
}
