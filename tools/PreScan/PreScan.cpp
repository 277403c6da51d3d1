// The pre-scanner's word statistics. A word is a noun candidate when an
// article comes before it, a modal verb after it, or it is capitalised away
// from a sentence start (names, acronyms, German nouns); frequency decides
// the order. Words right after a modal verb that no table knows are the
// text's actions: they are proposed with the open tag "????".
#include "PreScan.h"

#include "CodePage1250.h"
#include "DocScan.h"
#include "Errors.h"
#include "TextFile.h"
#include "ToolRuntime.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace PreScan {

namespace {

// Handed to startTool together with the word list's name; the run checks for it before each text
// and periodically during a scan.
const QString kSemaphore = QStringLiteral("Semaphore.xml");
// The word list is written directly in the output folder, not in a subfolder.
const QString kWordList = QStringLiteral("functab.wrl");
const QString kOpenTag = QStringLiteral("????");
constexpr qint64 kMaxTextBytes = qint64(64) * 1024 * 1024;
// A letter run of 41 or more is dropped along with any letters, digits and underscores that follow
// it.
constexpr qsizetype kMaxWordLength = 40;     // longer letter runs are no words
// Texts shorter than this never call the stop check, since the first check happens only after
// 65,536 characters.
constexpr qsizetype kStopCheckChars = 65536; // how often a long text asks to stop
// Only the noun list is cut to this size; the open action words have their own cap of 200.
constexpr int kMaxNouns = 2000;
constexpr int kMaxOpenWords = 200;

struct ControlRow
{
    const char *tag;
    const char *word;
};
// Several words share a tag, and no word appears twice, so each row becomes one entry of
// controlTable.
const ControlRow kControl[] = {
    {"INPT", "enter"},   {"INPT", "input"},     {"INPT", "select"},   {"INPT", "choose"},
    {"OUTP", "display"}, {"OUTP", "print"},     {"OUTP", "report"},   {"OUTP", "show"},   {"OUTP", "output"},
    {"MASK", "screen"},  {"MASK", "mask"},      {"MASK", "form"},     {"MASK", "window"}, {"MASK", "dialog"},
    {"MASK", "menu"},    {"REPO", "listing"},   {"REPO", "printout"},
    {"CASE", "if"},      {"CASE", "when"},      {"CASE", "unless"},   {"CASE", "otherwise"},
    {"CASE", "else"},    {"CASE", "whether"},   {"CASE", "case"},     {"CASE", "wenn"},   {"CASE", "falls"},
    {"FUNC", "calculate"}, {"FUNC", "compute"}, {"LINK", "send"},     {"LINK", "transmit"},
};

const QHash<QString, QString> &controlTable()
{
    // Built once, on the first call, and shared by every later lookup.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const ControlRow &r : kControl)
            t.insert(QLatin1String(r.word), QLatin1String(r.tag));
        return t;
    }();
    return table;
}

// The table word behind an inflected form ("entered", "displays", "choosing").
QString controlBase(const QString &lower)
{
    const QHash<QString, QString> &table = controlTable();
    // An exact table word is returned unchanged, before any ending is tried.
    if (table.contains(lower))
        return lower;
    static const QHash<QString, QString> irregular{{QStringLiteral("sent"), QStringLiteral("send")},
                                                   {QStringLiteral("shown"), QStringLiteral("show")},
                                                   {QStringLiteral("chose"), QStringLiteral("choose")},
                                                   {QStringLiteral("chosen"), QStringLiteral("choose")}};
    if (const auto it = irregular.constFind(lower); it != irregular.cend())
        return it.value();
    // Endings are tried in this order and the first stem found wins: "displays" maps through "s"
    // to "display", and "choosing" through "ing" plus an added "e" to "choose".
    static const char *const endings[] = {"ing", "ed", "es", "s", "d"};
    for (const char *ending : endings) {
        const QLatin1String e(ending);
        // At least three letters must remain after the ending: "ifs" has 3 letters, not more than
        // 1+2, so it is skipped and maps to no table word, while "cases" maps to "case".
        if (lower.size() <= e.size() + 2 || !lower.endsWith(e))
            continue;
        const QString stem = lower.chopped(e.size());
        if (table.contains(stem))
            return stem;
        if (table.contains(stem + u'e'))   // "choosing", "computed" through "d"
            return stem + u'e';
    }
    // An empty result means the word belongs to no control tag.
    return {};
}

// Read as UTF-8, so the umlaut entries such as "müssen" match text decoded to QString.
QSet<QString> wordSet(std::initializer_list<const char *> words)
{
    QSet<QString> s;
    for (const char *w : words)
        s.insert(QString::fromUtf8(w));
    return s;
}

const QSet<QString> &articles()
{
    static const QSet<QString> s = wordSet({"the", "a", "an", "each", "every", "this", "that", "these", "those", "all",
                                            "any", "no", "its", "their", "his", "her", "our", "your", "another", "some",
                                            "der", "die", "das", "den", "dem", "des", "ein", "eine", "einen", "einem",
                                            "eines", "einer", "jede", "jeder", "jedes", "jeden"});
    return s;
}

const QSet<QString> &modals()
{
    static const QSet<QString> s = wordSet({"shall", "must", "will", "should", "can", "may", "could", "would", "might",
                                            "soll", "muss", "kann", "wird", "sollte", "sollen", "müssen", "können"});
    return s;
}

// Words between a modal and its verb ("shall not be", "must also").
const QSet<QString> &modalFillers()
{
    static const QSet<QString> s = wordSet({"be", "not", "also", "then", "only", "always", "never", "immediately",
                                            "automatically", "first", "again", "nicht", "auch", "dann", "werden"});
    return s;
}

const QSet<QString> &stopWords()
{
    static const QSet<QString> s = wordSet({
        "i", "me", "my", "we", "us", "you", "he", "him", "she", "it", "they", "them", "what", "which", "who", "whom",
        "whose", "where", "why", "how", "there", "here", "than", "then", "so", "such", "too", "very", "and", "or",
        "but", "nor", "not", "of", "to", "in", "on", "at", "by", "for", "with", "from", "into", "onto", "upon", "about",
        "above", "below", "under", "over", "after", "before", "between", "through", "during", "without", "within",
        "against", "as", "per", "via", "up", "down", "out", "off", "is", "are", "was", "were", "be", "been", "being",
        "am", "has", "have", "had", "having", "do", "does", "did", "done", "also", "only", "just", "both", "either",
        "neither", "more", "most", "less", "least", "many", "much", "few", "other", "same", "own", "new", "old", "e",
        "g", "etc", "ie", "eg", "one", "two", "three", "first", "second", "last", "next", "following", "able", "again",
        "always", "never", "immediately", "automatically", "yes", "le", "und", "oder", "mit", "von", "zu", "im", "in",
        "auf", "für", "ist", "sind", "wird", "werden", "nicht", "auch", "dann", "sich", "es", "er", "sie", "wir"});
    return s;
}

bool isWordLetter(QChar c)
{
    // Any Unicode letter counts; digits, underscores and punctuation split words, and addText
    // handles inner hyphens and apostrophes.
    return c.isLetter();
}

bool representable(const QString &word)
{
    // A word with any character CodePage1250 cannot represent is kept out of both proposed lists.
    return std::all_of(word.cbegin(), word.cend(), [](QChar c) { return CodePage1250::isRepresentable(c); });
}

// The candidate's entry for the lists: a word the tables know is no noun.
bool nounCandidate(const QString &lower)
{
    // Single letters are rejected, as is any word found in the stop-word, article or modal table
    // or mapping to a control word.
    return lower.size() >= 2 && !stopWords().contains(lower) && !articles().contains(lower)
           && !modals().contains(lower) && controlBase(lower).isEmpty();
}

} // namespace

QString controlTag(const QString &word)
{
    // Lookup ignores case: "Entered" lowers to "entered", maps to "enter" and yields "INPT".
    const QString base = controlBase(word.toLower());
    return base.isEmpty() ? QString() : controlTable().value(base);
}

QStringList wordListLines(const QStringList &controlWords, const QStringList &nouns)
{
    QStringList lines;
    // The cap of 9,999 lines keeps the zero-padded line number within four digits.
    const auto add = [&lines](const QString &line) {
        if (lines.size() < 9999)
            lines << line;
    };
    for (const QString &entry : controlWords) {
        const QString e = entry.trimmed();
        // The control entries are "TAG word" with four-letter tags, so subtracting 5 leaves the
        // word's length: "INPT enter" becomes "0001 05 INPT enter".
        const qsizetype length = e.size() - 5;
        if (length < 1 || length > 99)
            continue;
        add(QStringLiteral("%1 %2 %3").arg(lines.size() + 1, 4, 10, QLatin1Char('0')).arg(length, 2, 10, QLatin1Char('0')).arg(e));
    }
    for (const QString &noun : nouns) {
        const QString n = noun.trimmed();
        if (n.isEmpty() || n.size() > 99)
            continue;
        // Numbering continues after the control words; for example, "Customer" as the twelfth line
        // becomes "0012 08 NOUN Customer".
        add(QStringLiteral("%1 %2 NOUN %3").arg(lines.size() + 1, 4, 10, QLatin1Char('0')).arg(n.size(), 2, 10, QLatin1Char('0')).arg(n));
    }
    return lines;
}

void Scanner::addWord(const QString &word, bool sentenceStart)
{
    // Known is always set, so a zero kind marks a word not yet classified and the table lookups
    // run only once per word.
    enum : unsigned { Known = 1, Article = 2, Modal = 4, Filler = 8 };
    const QString lower = word.toLower();
    // The first sighting creates the entry with zero counts.
    WordStats &w = m_words[lower];
    if (!w.kind)
        w.kind = Known | (articles().contains(lower) ? Article : 0u) | (modals().contains(lower) ? Modal : 0u)
                 | (modalFillers().contains(lower) ? Filler : 0u);
    ++w.count;
    if (m_previousKind & Article) {
        ++w.afterArticle;
        ++w.votes;
    }
    // A modal votes for the word before it as the subject, so "the customer shall" gives
    // "customer" two votes: one from "the" and one from "shall".
    if ((w.kind & Modal) && !m_previous.isEmpty()) {
        // The subject of "the customer shall ..." is a noun.
        auto subject = m_words.find(m_previous);
        if (subject != m_words.end())
            ++subject->votes;
    }
    // Fillers keep a modal pending, so in "must not be printed" only "printed" gains an afterModal
    // count.
    if (m_modalPending && !(w.kind & Filler))
        ++w.afterModal;
    if (w.kind & Modal)
        m_modalPending = true;
    else if (!(w.kind & Filler))
        m_modalPending = false;
    // At a sentence start capitalisation says nothing, so neither the spelling nor the capital
    // vote is recorded; elsewhere lower-case uses are counted apart from each other spelling so
    // nouns() can pick the most common one.
    if (!sentenceStart) {
        if (word == lower)
            ++w.lowerForms;
        else
            ++w.forms[word];
        if (word.at(0).isUpper())
            ++w.votes;
    }
    m_previous = lower;
    m_previousKind = w.kind;
}

// Phrase state is reset per text so no article or modal reaches into the next text; on a stop, the
// words already added remain in the statistics and false is returned.
bool Scanner::addText(QStringView text, const std::function<bool()> &stop)
{
    bool sentenceStart = true;
    m_previous.clear();
    m_previousKind = 0;
    m_modalPending = false;
    qsizetype nextCheck = kStopCheckChars;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (stop && i >= nextCheck) {
            if (stop())
                return false;
            nextCheck = i + kStopCheckChars;
        }
        const QChar c = text[i];
        if (!isWordLetter(c)) {
            // Of these, only ". ! ? : ;" and line ends start a new sentence; spaces, digits and
            // other non-letters leave the current phrase going.
            if (c == u'.' || c == u'!' || c == u'?' || c == u':' || c == u';' || c == u'\n' || c == u'\r'
                || c == u'(' || c == u')' || c == u',' || c == u'"') {
                // Punctuation ends the phrase the article or the modal belongs to.
                if (c != u',' && c != u'(' && c != u')' && c != u'"')
                    sentenceStart = true;
                m_previous.clear();
                m_previousKind = 0;
                m_modalPending = false;
            }
            ++i;
            continue;
        }
        // A word: letters, inner hyphens and apostrophes; runs touching digits are codes, not words.
        const qsizetype start = i;
        // A hyphen or apostrophe joins only between two letters, so "e-mail" and "customer's" stay
        // single words while a trailing hyphen ends the word.
        while (i < n && (isWordLetter(text[i])
                         || ((text[i] == u'-' || text[i] == u'\'') && i + 1 < n && isWordLetter(text[i + 1])
                             && isWordLetter(text[i - 1]))))
            ++i;
        // Runs such as "A4" or "x2y" count as codes because a digit touches them on either side.
        const bool touchesDigit = (start > 0 && text[start - 1].isDigit()) || (i < n && text[i].isDigit());
        if (touchesDigit || i - start > kMaxWordLength) {
            // The whole code, including trailing letters, digits and underscores, is skipped, and
            // the previous word is cleared so the next word gets no article or subject link.
            while (i < n && (text[i].isLetterOrNumber() || text[i] == u'_'))
                ++i;
            m_previous.clear();
            m_previousKind = 0;
            continue;
        }
        addWord(text.sliced(start, i - start).toString(), sentenceStart);
        sentenceStart = false;
    }
    return true;
}

QStringList Scanner::controlWords() const
{
    struct Found
    {
        QString tag, word;
        int count;
    };
    QHash<QString, Found> byBase;
    // Each inflected form adds its count to its base, so "print", "prints" and "printed" give one
    // "print" entry.
    for (auto it = m_words.cbegin(); it != m_words.cend(); ++it) {
        const QString base = controlBase(it.key());
        if (base.isEmpty())
            continue;
        Found &f = byBase[base];
        f.word = base;
        f.count += it->count;
        f.tag = controlTable().value(base);
    }
    // "the report" is a report, "shall report" an output; a draw stays open.
    if (auto report = byBase.find(QStringLiteral("report")); report != byBase.end()) {
        int nounUses = 0;
        for (auto it = m_words.cbegin(); it != m_words.cend(); ++it)
            if (controlBase(it.key()) == QLatin1String("report"))
                nounUses += it->afterArticle;
        const int verbUses = report->count - nounUses;
        report->tag = nounUses > verbUses ? QStringLiteral("REPO") : nounUses < verbUses ? QStringLiteral("OUTP") : kOpenTag;
    }
    std::vector<Found> known(byBase.cbegin(), byBase.cend());
    std::vector<Found> open;
    // An open action word followed a modal but was never after an article, never capitalised
    // mid-sentence and never before a modal, and is in no table.
    for (auto it = m_words.cbegin(); it != m_words.cend(); ++it)
        if (it->afterModal > 0 && it->votes == 0 && it->afterArticle == 0 && nounCandidate(it.key())
            && representable(it.key()))
            open.push_back({kOpenTag, it.key(), it->count});
    // Ordered by count descending, then alphabetically, so equal counts always come out in the
    // same order.
    const auto order = [](const Found &a, const Found &b) {
        return a.count != b.count ? a.count > b.count : a.word < b.word;
    };
    std::sort(known.begin(), known.end(), order);
    std::sort(open.begin(), open.end(), order);
    // Only the open list is capped at 200 entries; every known control word is kept.
    if (open.size() > size_t(kMaxOpenWords))
        open.resize(kMaxOpenWords);
    QStringList entries;
    // Known tags come first, so they take the lowest numbers in the word list.
    for (const std::vector<Found> *list : {&known, &open})
        for (const Found &f : *list)
            entries << f.tag + u' ' + f.word;
    return entries;
}

QStringList Scanner::nouns() const
{
    // Plurals count for their singular when the singular is seen too.
    QHash<QString, WordStats> merged;
    for (auto it = m_words.cbegin(); it != m_words.cend(); ++it) {
        if (!nounCandidate(it.key()))
            continue;
        QString key = it.key();
        // "entries" joins "entry" and "orders" joins "order" only when the singular was seen; "ss"
        // endings such as "address" are never shortened.
        if (key.endsWith(QLatin1String("ies")) && m_words.contains(key.chopped(3) + u'y'))
            key = key.chopped(3) + u'y';
        else if (key.endsWith(u's') && !key.endsWith(QLatin1String("ss")) && m_words.contains(key.chopped(1)))
            key = key.chopped(1);
        WordStats &m = merged[key];
        m.count += it->count;
        m.votes += it->votes;
        // Spellings come only from the entry whose key is the merged key, so a plural's
        // capitalisation never decides how the singular is shown.
        if (key == it.key()) {
            m.forms = it->forms;
            m.lowerForms = it->lowerForms;
        }
    }
    struct Noun
    {
        QString text;
        int count;
    };
    std::vector<Noun> nouns;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        // A noun needs two votes, or one vote and two sightings: a word seen once after "the" is
        // dropped, while one seen twice with one such vote is kept.
        if (it->votes < 2 && (it->votes < 1 || it->count < 2))
            continue;
        QString text = it.key();
        // The most frequent mid-sentence spelling wins, starting from the lower-case count; on a
        // tie the spelling that sorts first wins, which for ASCII capitals is the capitalised one,
        // and a word seen only at sentence starts stays lower case.
        int best = it->lowerForms;
        for (auto f = it->forms.cbegin(); f != it->forms.cend(); ++f)
            if (f.value() > best || (f.value() == best && f.key() < text)) {
                best = f.value();
                text = f.key();
            }
        if (representable(text))
            nouns.push_back({text, it->count});
    }
    std::sort(nouns.begin(), nouns.end(), [](const Noun &a, const Noun &b) {
        return a.count != b.count ? a.count > b.count : a.text < b.text;
    });
    QStringList out;
    for (const Noun &noun : nouns) {
        if (out.size() >= kMaxNouns)
            break;
        out << noun.text;
    }
    return out;
}

int runPreScan(const QStringList &arguments)
{
    using ToolRuntime::now;
    const QString program = QStringLiteral("PreScan");
    ToolRuntime::ToolStart start;
    // Besides the semaphore, the word list's name and the Exports folder are handed to startTool.
    if (const int status = ToolRuntime::startTool(program, arguments, {kSemaphore, kWordList}, {QStringLiteral("Exports")}, start))
        return status;
    const QString &outDir = start.outDir;
    const ToolRuntime::JobParameters &job = start.job;
    ToolRuntime::ProductLog log(outDir + QStringLiteral("/Exports/") + job.system + QStringLiteral(".log"));
    const auto note = [&](const QString &line) {
        log.add(QStringLiteral("%1 %2 %3").arg(now(), program, line));
        ToolRuntime::out(program + QStringLiteral(": ") + line);
    };
    const QString semaphore = outDir + u'/' + kSemaphore;
    // Checked before each file and, through addText, every 65,536 characters within a long text.
    const auto cancelled = [&semaphore] { return QFileInfo::exists(semaphore); };
    Scanner scanner;
    int failed = 0, read = 0;
    bool stopped = false;
    for (const ToolRuntime::JobFile &file : job.files) {
        if (cancelled()) {
            stopped = true;
            break;
        }
        const QString path = start.inputDir + u'/' + QString(file.staged).replace(u'\\', u'/');
        const QFileInfo info(path);
        // An unsafe staged name, a missing file and an oversize file all produce the same "not
        // read" line.
        if (!ToolRuntime::safeRelative(file.staged) || !info.isFile() || info.size() > kMaxTextBytes) {
            note(QStringLiteral("%1 (%2): not read").arg(file.staged, file.orig));
            ++failed;
            continue;
        }
        QString text;
        try {
            text = DocScan::decodeText(TextFile::readBytes(path));
        } catch (const EQuenbarError &e) {
            note(QStringLiteral("%1 (%2): cannot be read: %3").arg(file.staged, file.orig, e.message()));
            ++failed;
            continue;
        }
        // One scanner collects all texts, so counts and votes reflect the whole job rather than a
        // single text.
        if (!scanner.addText(text, cancelled)) {
            stopped = true;
            break;
        }
        ++read;
    }
    // A cancelled run writes no word list at all, not even from the texts already scanned.
    if (stopped) {
        note(QStringLiteral("cancelled: %1 found, no word list written").arg(kSemaphore));
        log.flush(true);
        return ToolRuntime::ExitCancelled;
    }
    const QStringList control = scanner.controlWords();
    const QStringList nouns = scanner.nouns();
    // Unread texts still let the word list be written, but the exit becomes ExitSourcesFailed.
    int status = failed ? ToolRuntime::ExitSourcesFailed : ToolRuntime::ExitOk;
    try {
        ToolRuntime::writeLines(outDir + u'/' + kWordList, wordListLines(control, nouns));
        note(QStringLiteral("%1 text(s) read, %2 control word(s) and %3 noun(s) proposed in %4")
                 .arg(read).arg(control.size()).arg(nouns.size()).arg(kWordList));
    } catch (const EQuenbarError &e) {
        note(kWordList + QStringLiteral(" not written: ") + e.message());
        status = ToolRuntime::ExitSourcesFailed;
    }
    log.flush(true);
    return status;
}

} // namespace PreScan
