/*
 * Holds the picker decisions as plain functions: where a folder dialog opens, which folder a drop
 * names, the dialog filter in stored and Qt form, whether a file entry passes, which default name
 * with another extension exists, which lines of a definition file reload, and where a names drag
 * points the output directory. Each takes strings, times or an injected check and returns its
 * verdict, so a frame may call them in any order. Only BrowseStartFolder writes to the disk, by
 * creating DefaultDir.
 */
#include "PathPickerLogic.h"

#include "SharedRoutinesCommon.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace PathPicker {

TBrowseStart BrowseStartFolder(const QString &editText, const QString &defaultDir, const QString &documentsFolder)
{
    TBrowseStart s;
    if (!editText.isEmpty()) {
        QString start = editText;
        // Climbs toward the root until an existing folder is met: for "C:/a/b/f.txt" with only
        // "C:/a" existing it tries "C:/a/b", then stops at "C:/a".
        while (start.size() >= 3 && !QFileInfo(start).isDir()) {
            QString trimmed = start;
            // Trailing delimiters are chopped first, since the path of "C:/a/b/" is "C:/a/b"
            // itself and the climb would not move.
            while (trimmed.size() > 1 && (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\')))
                trimmed.chop(1);
            const QString parent = QFileInfo(trimmed).path();
            // A root is its own parent and a bare name has "." as its parent; either ends the
            // climb.
            if (parent == start || parent == QLatin1String("."))
                break;
            start = parent;
        }
        // Two characters or fewer, such as a bare drive "C:", or a climb that found no folder
        // falls back to the documents folder.
        if (start.size() <= 2 || !QFileInfo(start).isDir())
            start = documentsFolder;
        s.folder = start;
        return s;
    }
    if (defaultDir.size() > 2) {
        // created is set only when mkpath made the folder in this call; a failed mkpath still
        // opens the dialog at DefaultDir.
        if (!QFileInfo(defaultDir).isDir() && QDir().mkpath(defaultDir))
            s.created = defaultDir;
        s.folder = defaultDir;
    } else {
        s.folder = documentsFolder;
    }
    return s;
}

QString DroppedFolder(const QStringList &names, const QString &editFolder)
{
    if (names.size() != 1)
        return QString();
    const QFileInfo fi(names.first());
    const QString folder = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QString();
    // Both sides get the trailing delimiter, so "C:/x" and "C:/x/" count as the same folder.
    if (DirectoryWithDelimiter(folder) == DirectoryWithDelimiter(editFolder))
        return QString();
    return DirectoryWithoutDelimiter(folder);
}

QString DirectoryWithDelimiter(const QString &path)
{
    return WithTrailingChar(path, QLatin1Char('/'));
}

QString DirectoryWithoutDelimiter(const QString &path)
{
    QString p = path;
    // At least one character stays, so "/" remains the root instead of becoming empty.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString FindFileFilter(const QString &caption, const QString &proposedName)
{
    const QString name = QFileInfo(proposedName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 skips names like ".profile" whose only dot leads; for caption "Report" and "a.csv"
    // the result is "Report files (*.csv)|*.csv|All files(*.*)|*.*".
    if (dot > 0) {
        const QString ext = name.mid(dot);
        return QStringLiteral("%1 files (*%2)|*%2|All files(*.*)|*.*").arg(caption, ext);
    }
    return QStringLiteral("All files(*.*)|*.*");
}

QString QtFilter(const QString &storedFilter)
{
    const QStringList parts = storedFilter.split(u'|');
    QStringList entries;
    // Parts pair up as description and pattern; an odd last part has no pattern and is dropped.
    // "Text files (*.txt)|*.txt" becomes "Text files (*.txt)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        // The pattern in the description is shown again from the pattern part.
        const qsizetype open = desc.lastIndexOf(u'(');
        if (open > 0 && desc.endsWith(u')'))
            desc = desc.left(open).trimmed();
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));   // names without a dot too
        pattern.replace(u';', u' ');
        entries << QStringLiteral("%1 (%2)").arg(desc, pattern);
    }
    return entries.join(QLatin1String(";;"));
}

TValidation ValidateFile(const QString &editText, const QString &defaultName,
                         const std::function<bool(const QString &)> &fileExists)
{
    TValidation v;
    v.path = editText;
    if (defaultName == QLatin1String("@")) {
        v.state = TValidity::Exempt;
        return v;
    }
    // A default holding a wildcard names no single file, so existence is not checked.
    if (defaultName.contains(u'*')) {
        v.state = TValidity::Unavailable;
        return v;
    }
    // An empty or "?" edit takes the default name; with an empty path the verdict is Missing
    // without calling fileExists.
    if ((editText.isEmpty() || editText == QLatin1String("?")) && !defaultName.isEmpty())
        v.path = defaultName;
    v.state = (!v.path.isEmpty() && fileExists(v.path)) ? TValidity::Valid : TValidity::Missing;
    return v;
}

QString DefaultWithExtension(const QString &defaultName, const QString &extension)
{
    if (defaultName.isEmpty() || extension.isEmpty())
        return QString();
    // For "C:/d/a.txt" and "log" the candidate is "C:/d/a.log"; the folder is cut from defaultName
    // itself, so its spelling is kept.
    const QString ext = extension.startsWith(u'.') ? extension : QLatin1Char('.') + extension;
    const QFileInfo fi(defaultName);
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = defaultName.left(defaultName.size() - name.size());
    const QString candidate = folder + base + ext;
    return QFileInfo(candidate).isFile() ? candidate : QString();
}

QStringList ReloadedItems(const QStringList &lines)
{
    // Control characters other than tab, form feed and the end-of-file mark
    // of old text files make the file binary: none of it is a definition.
    const auto binary = [](const QString &line) {
        return std::any_of(line.cbegin(), line.cend(), [](QChar c) {
            return c.unicode() < 0x20 && c != u'\t' && c != u'\f' && c != QChar(0x1A);
        });
    };
    if (std::any_of(lines.cbegin(), lines.cend(), binary))
        return {};
    QStringList items = lines;
    // Walks backward so removeAt leaves the indexes still to visit unchanged; empty and
    // one-character lines go.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (items[i].size() <= 1)
            items.removeAt(i);
    return items;
}

bool NeedsReload(const QDateTime &fileTime, const QDateTime &saveTime)
{
    // Without a file time there is nothing to compare; without a save time any dated file counts
    // as newer.
    if (!fileTime.isValid())
        return false;
    return !saveTime.isValid() || fileTime > saveTime;
}

QString NamesDropTarget(const QString &fieldText, const QString &languageCode, const QString &jobName)
{
    QString text = fieldText;
    while (text.size() > 1 && text.endsWith(u'/'))
        text.chop(1);
    QString last = TextAfterLast(text, QStringLiteral("/"));
    // For "/out/J/de" with language "de" and job "J" the language folder goes, the last folder is
    // then "J" and the result is empty.
    if (!languageCode.isEmpty() && last == languageCode) {
        text = TextBeforeLast(text, languageCode);
        while (text.size() > 1 && text.endsWith(u'/'))
            text.chop(1);
        last = TextAfterLast(text, QStringLiteral("/"));
    }
    if (jobName.isEmpty() || last == jobName)
        return QString();
    return (text == QLatin1String("/") ? QString() : text) + QLatin1Char('/') + jobName;
}

} // namespace PathPicker
