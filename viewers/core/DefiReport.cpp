/*
 * Reads deficiency reports line by line and finds the sources they concern. Parse makes two
 * passes: the first collects source and rule names and statistics blocks in reading order, then
 * sorts the names and moves the statistics mapping to the sorted positions; the second builds one
 * descriptor per violation with indexes into those sorted lists, its listing line range and its
 * free text. Entries turns descriptors into named records. The place, path and lookup helpers
 * split a report's path below the job's report folder, refuse paths outside it, and search the
 * job's root and file list for the source.
 */
#include "DefiReport.h"

#include "CodePage1250.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

const QString kSourcePrefix = QStringLiteral("|   SOURCE: ");
const QString kStatisticsPrefix = QStringLiteral("|   Number of major Rule Violations =");
// A statistics block is its first line and the nine after it.
constexpr int kStatisticsLines = 10;

// Names are keyed by their upper-case form, so spellings differing only in case share one key.
QString foldedName(const QString &name) { return CodePage1250::toUpper(name); }

QString betweenBars(const QString &text)
{
    return TextBefore(TextAfter(text, QStringLiteral("|")), QStringLiteral("|")).trimmed();
}

// Sorted without case, one entry per spelling-insensitive name (the first
// spelling met stays); index maps the folded names to their positions.
void sortDistinct(QStringList &names, QHash<QString, int> &index)
{
    // The first pass already keeps one spelling per folded name, so the index rebuilt after
    // sorting maps each key to one position.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
    index.clear();
    index.reserve(names.size());
    for (int i = 0; i < names.size(); ++i)
        index.insert(foldedName(names[i]), i);
}

} // namespace

namespace DefiLines {

int LevelOf(QStringView line)
{
    // A header is "|" plus a five-character tag: "| DEFI|..." gives level 2.
    if (!line.startsWith(u'|') || line.size() < 6)
        return 0;
    const QStringView tag = line.mid(1, 5);
    if (tag == u" PROB")
        return 1;
    if (tag == u" DEFI")
        return 2;
    if (tag == u" WARN")
        return 3;
    return 0;
}

// The rule follows the six-character header start, between the next two bars.
QString RuleName(const QString &line) { return betweenBars(line.mid(6)); }

bool IsSourceHeader(const QString &line) { return line.startsWith(kSourcePrefix); }

QString SourceName(const QString &line)
{
    QString name = TextBefore(TextBefore(line.mid(kSourcePrefix.size()), QStringLiteral("PAGE:")), QStringLiteral("|"))
                       .trimmed();
    // Only the part after the first delimiter stays: "MOD\PROG1" gives "PROG1", "A\B\C" gives
    // "B\C".
    qsizetype cut = name.indexOf(u'\\');
    if (cut < 0)
        cut = name.indexOf(u'/');
    return cut < 0 ? name : name.mid(cut + 1);
}

bool IsStatisticsStart(const QString &line) { return line.startsWith(kStatisticsPrefix); }

bool ListingNumber(const QString &line, int &number)
{
    if (line.size() < 2)
        return false;
    // mid stops at the line's end, so a short line hands fewer than seven characters to
    // IsIntegerText.
    const QString digits = line.mid(1, 7);
    if (!IsIntegerText(digits))
        return false;
    number = TrimControls(digits).toInt();
    return true;
}

} // namespace DefiLines

QString TDefiReport::LevelName(int level)
{
    switch (level) {
    case 1:
        return QStringLiteral("Problems");
    case 2:
        return QStringLiteral("Defi's");
    case 3:
        return QStringLiteral("Warnings");
    default:
        return QString();
    }
}

void TDefiReport::Parse(const QStringList &lines, bool duplicatesAreErrors)
{
    *this = TDefiReport();
    // A first line starting with "/" is the analyser's title, not part of the listing.
    const int first = !lines.isEmpty() && lines.first().startsWith(u'/') ? 1 : 0;
    const int count = int(lines.size());

    // First pass: the names and the statistics texts.
    QHash<QString, int> sources;   // folded name -> position of reading
    QHash<QString, int> rules;
    QList<int> statisticsOf;       // by position of reading
    // The reading position of the source whose statistics come next; -1 before the first header,
    // so statistics there belong to no source.
    int current = -1;
    // Tells a real second listing from a page header repeated within one listing.
    bool statisticsSinceHeader = false;
    for (int i = first; i < count; ++i) {
        const QString &line = lines[i];
        if (DefiLines::IsSourceHeader(line)) {
            const QString name = DefiLines::SourceName(line);
            const QString key = foldedName(name);
            const auto found = sources.constFind(key);
            if (found == sources.cend()) {
                sources.insert(key, int(m_sourceNames.size()));
                m_sourceNames << name;
                statisticsOf << -1;
                current = int(m_sourceNames.size()) - 1;
                statisticsSinceHeader = false;
            } else if (duplicatesAreErrors && statisticsSinceHeader) {
                // A second listing of a source already complete; a repeated
                // page header before the statistics is no duplicate.
                m_duplicates << name;
            } else {
                // An accepted repeat makes that source current again, so a later statistics block
                // replaces its earlier mapping.
                current = *found;
                statisticsSinceHeader = false;
            }
        } else if (DefiLines::LevelOf(line)) {
            const QString rule = DefiLines::RuleName(line);
            const QString key = foldedName(rule);
            if (!rules.contains(key)) {
                rules.insert(key, int(m_ruleNames.size()));
                m_ruleNames << rule;
            }
        } else if (DefiLines::IsStatisticsStart(line)) {
            QStringList texts;
            // At most ten lines, cut at the report's end; empty bar texts are skipped and the rest
            // joined with CR LF.
            for (int k = i; k < i + kStatisticsLines && k < count; ++k) {
                const QString text = betweenBars(lines[k]);
                if (!text.isEmpty())
                    texts << text;
            }
            m_statistics << texts.join(QStringLiteral("\r\n"));
            if (current >= 0)
                statisticsOf[current] = int(m_statistics.size()) - 1;
            statisticsSinceHeader = true;
        }
    }
    // Names in order; the statistics numbers follow their sources.
    const QStringList readingOrder = m_sourceNames;
    // sortDistinct reorders the names and rebuilds sources with sorted positions, so the reading
    // order is saved first: reading B then A gives A, B, and B's statistics move from position 0
    // to 1.
    sortDistinct(m_sourceNames, sources);
    m_sourceStatistics.fill(-1, m_sourceNames.size());
    for (int i = 0; i < readingOrder.size(); ++i)
        m_sourceStatistics[sources.value(foldedName(readingOrder[i]))] = statisticsOf[i];
    sortDistinct(m_ruleNames, rules);

    // Second pass: the violations and their lines.
    int source = -1;
    TDefiDescriptor *descriptor = nullptr;
    // Starts true so free text before the first violation is attached to none.
    bool textTaken = true;
    m_descriptors.reserve(1024);
    for (int i = first; i < count; ++i) {
        const QString &line = lines[i];
        int number = 0;
        if (DefiLines::IsSourceHeader(line)) {
            // Every header name was indexed in the first pass, so a repeated one, even one listed
            // as duplicate, adds its violations to that name's source.
            source = sources.value(foldedName(DefiLines::SourceName(line)), -1);
        } else if (const int level = DefiLines::LevelOf(line)) {
            TDefiDescriptor d;
            d.Level = uint8_t(level);
            d.RuleIndex = rules.value(foldedName(DefiLines::RuleName(line)), -1);
            d.SourceIndex = source;
            m_descriptors << d;
            m_texts << QString();
            // Taken again after each append, so it always points at the newest violation; listing
            // lines before the first violation change nothing.
            descriptor = &m_descriptors.last();
            textTaken = false;
        } else if (DefiLines::IsStatisticsStart(line)) {
            continue;
        } else if (DefiLines::ListingNumber(line, number)) {
            if (descriptor) {
                descriptor->LastLine = number;
                if (descriptor->FirstLine == -1)
                    descriptor->FirstLine = number;
            }
            // A listing line ends the chance of free text for the current violation.
            textTaken = true;
        } else if (!textTaken) {
            // The free text the analyser puts between a violation and its lines.
            const QString text = line.count(u'|') >= 2 ? TextAfter(TextAfter(line, QStringLiteral("|")), QStringLiteral("|")).trimmed()
                                                       : line.trimmed();
            // Blank lines are passed over, so the first non-empty line after the header becomes
            // the text.
            if (!text.isEmpty()) {
                m_texts.last() = text;
                textTaken = true;
            }
        }
    }
    // A violation without lines of its own shows where the next one ends.
    for (qsizetype i = m_descriptors.size() - 2; i >= 0; --i)
        if (m_descriptors[i].FirstLine == -1) {
            // Walking backward lets a run of line-less violations take the next numbered one's
            // end: A and B without lines before C at 10..20 both become 20..20; a last violation
            // without lines stays -1.
            m_descriptors[i].FirstLine = m_descriptors[i + 1].LastLine;
            m_descriptors[i].LastLine = m_descriptors[i + 1].LastLine;
        }
}

void TDefiReport::Load(const QString &path, bool duplicatesAreErrors)
{
    // Parse resets every member first, so each Load starts from an empty report.
    Parse(TextFile::readLines(path), duplicatesAreErrors);
}

QString TDefiReport::StatisticsTextOf(int sourceIndex) const
{
    if (sourceIndex >= 0 && sourceIndex < m_sourceStatistics.size()) {
        const int k = m_sourceStatistics[sourceIndex];
        if (k >= 0)
            return m_statistics.value(k);
    }
    // Without its own block, or for an index out of range, the first block is returned; value
    // yields an empty string when the report holds none.
    return m_statistics.value(0);
}

QList<TDefiEntry> TDefiReport::Entries() const
{
    QList<TDefiEntry> out;
    out.reserve(m_descriptors.size());
    for (qsizetype i = 0; i < m_descriptors.size(); ++i) {
        const TDefiDescriptor &d = m_descriptors[i];
        // value turns an index of -1 into an empty name, so a violation before any source header
        // has an empty File.
        out << TDefiEntry{m_sourceNames.value(d.SourceIndex), d.FirstLine, d.LastLine, m_ruleNames.value(d.RuleIndex),
                          d.Level, m_texts.value(i)};
    }
    return out;
}

QList<TDefiEntry> ReadDeficiencyEntries(const QString &path)
{
    TDefiReport report;
    report.Load(path);
    return report.Entries();
}

// ---- Places and paths --------------------------------------------------------

namespace {

QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension goes: "a.b.def" gives "a.b".
    return dot < 0 ? name : name.left(dot);
}

// Backslashes become slashes before cleanPath, so "." and ".." in either spelling are resolved.
QString cleaned(const QString &path) { return QDir::cleanPath(QString(path).replace(u'\\', u'/')); }

} // namespace

TDefiReportPlace TDefiReportPlace::FromRelativePath(const QString &relative)
{
    const QStringList parts = QString(relative).replace(u'/', u'\\').split(u'\\');
    TDefiReportPlace place;
    place.ComponentName = parts.value(0);
    place.ModuleName = parts.value(1);
    place.SourceName = parts.value(2);
    // Only the last part present loses its extension: "COMP\MOD.def" gives module "MOD", while
    // "COMP\MOD\PROG.def" keeps "PROG.def" as source.
    if (place.SourceName.isEmpty())
        place.ModuleName = withoutExtension(place.ModuleName);
    if (place.ModuleName.isEmpty())
        place.ComponentName = withoutExtension(place.ComponentName);
    return place;
}

QString TDefiReportPlace::Caption() const
{
    QString caption;
    if (!ComponentName.isEmpty())
        caption += QStringLiteral("Component: ") + ComponentName;
    if (!ModuleName.isEmpty())
        caption += QStringLiteral(" Module: ") + ModuleName;
    if (!SourceName.isEmpty())
        caption += QStringLiteral(" Source: ") + SourceName;
    return caption;
}

namespace DefiReports {

QString Folder(const QString &outputDirectory, const QString &folderWord)
{
    return cleaned(outputDirectory) + u'/' + folderWord;
}

QString RelativePath(const QString &path, const QString &outputDirectory, const QString &folderWord)
{
    if (outputDirectory.trimmed().isEmpty())
        return QString();
    // Resolved first, so that "Defis/../../x.def" is not taken for a report of the job.
    const QString folder = Folder(outputDirectory, folderWord) + u'/';
    const QString file = cleaned(path);
    // A path equal to the folder or outside it has no relative part; for output "C:/job" and
    // "C:/job/Defis/A/B.def" the result is "A/B.def".
    if (file.size() <= folder.size() || !StartsWithText(folder, file))
        return QString();
    return file.mid(folder.size());
}

QString Refusal(const QString &path, const QString &outputDirectory, const QString &folderWord)
{
    // Belonging is checked before existence, so a missing file outside the job is reported as not
    // belonging.
    if (RelativePath(path, outputDirectory, folderWord).isEmpty())
        return QStringLiteral("File ") + path + QStringLiteral(" doesn't belong to the current project");
    if (!QFileInfo(path).isFile())
        return QStringLiteral("File ") + path + QStringLiteral(" doesn't exist");
    return QString();
}

} // namespace DefiReports

QString TDefiSourceLookup::Locate(const TDefiReportPlace &place, const QString &sourceName, bool &found) const
{
    QString name = QString(sourceName).replace(u'\\', u'/');
    const auto form = [&](bool withComponent) {
        QString path = cleaned(CommonRoot) + u'/';
        if (withComponent && !place.ComponentName.isEmpty())
            path += place.ComponentName + u'/';
        if (!place.ModuleName.isEmpty())
            path += place.ModuleName + u'/';
        return path + name;
    };
    // Names built from a report may differ from the file's in case only.
    const auto existing = [&found](const QString &path) {
        const QString file = ExistingFileAnyCase(path);
        found = !file.isEmpty();
        return found ? file : path;
    };
    // Tries in order: with component, then with the language code added, then with a long
    // extension, then without the component; each success returns at once.
    QString path = existing(form(true));
    if (found)
        return path;
    if (QFileInfo(name).suffix().isEmpty() && !LanguageCode.isEmpty()) {
        // The added extension stays in name for every later try.
        name += u'.' + LanguageCode;
        path = existing(form(true));
        if (found)
            return path;
    }
    const QString suffix = QFileInfo(name).suffix();
    for (const auto &[extension, longExtension] : LongExtensions)
        if (!suffix.isEmpty() && SameText(QString(extension).remove(u'.'), suffix)) {
            const QString kept = name;
            // The dot is kept and the long extension appended without its own: with the pair
            // (".c", ".cpp") "a.c" becomes "a.cpp".
            name = name.left(name.size() - suffix.size()) + QString(longExtension).remove(u'.');
            path = existing(form(true));
            if (found)
                return path;
            // Restored so the try without component uses the earlier name; only the first matching
            // pair is tried.
            name = kept;
            break;
        }
    path = existing(form(false));
    if (found)
        return path;

    // The job's own list: the component, in it the module, in that module the file.
    qsizetype i = 0;
    // Skips to the first entry of the component, then from there to the first entry of the module;
    // entries with an empty module still count as part of it.
    while (i < Files.size() && !SameText(Files[i].Component, place.ComponentName))
        ++i;
    while (i < Files.size() && !SameText(Files[i].Module, place.ModuleName))
        ++i;
    for (; i < Files.size(); ++i) {
        const TDefiJobFile &f = Files[i];
        if (!f.Module.isEmpty() && !SameText(f.Module, place.ModuleName))
            break;
        if (SameText(f.FileName, sourceName)) {
            // The list entry is returned even when its file does not exist; found tells which.
            found = QFileInfo(f.Path).isFile();
            return f.Path;
        }
    }
    // Nothing matched: the path without component, the last one tried, is returned.
    found = false;
    return path;
}
