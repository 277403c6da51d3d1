#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

// How a replaced file reaches the disk. Both ways a reader sees either the
// old or the new content, never half a file.
enum class TDurability {
    // Synced before it takes the old file's place: user documents, settings
    // and everything else that cannot be made again.
    Synced,
    // Left to the system to write back: results the next run makes again.
    // A crash of the machine may lose the new content, a failed write never
    // harms the old one.
    Regenerable,
};

// A file written under a temporary name in the target's folder and renamed
// into place at commit(). A failure, or a file dropped uncommitted, leaves
// the target as it was and removes the temporary file. A new file gets the
// permissions a plain create gives, a replaced one keeps its own; a symbolic
// link is kept and its target replaced.
class TAtomicFile
{
public:
    explicit TAtomicFile(const QString &path, TDurability durability = TDurability::Synced);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    bool commit();
    void cancel();

    QString fileName() const { return m_path; }
    QString temporaryName() const { return m_temp.fileName(); }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &why);

    QString m_path;   // the file replaced (a link's target)
    TDurability m_durability;
    QFile m_temp;
    QString m_error;
    bool m_failed = false;
};

// Renames a file within one file system, replacing a file of the target's
// name in the same step (rename(2)): readers see the old or the new file.
// False when either is a folder, the file systems differ, or on any other
// failure; nothing changes then.
bool RenameOver(const QString &from, const QString &to);

// Writes bytes into a file through TAtomicFile, making its folder first.
bool writeFileAtomically(const QString &path, const QByteArray &content,
                         TDurability durability = TDurability::Synced);
