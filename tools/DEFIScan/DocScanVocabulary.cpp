// The words that decide severity, origin, kind, impact and what is not
// counted, and the defaults shipped for the usual trackers.
#include "DocScan.h"

#include <QRegularExpression>

#include <algorithm>

namespace DocScan {

namespace {

// Indexed by Tag value: tagName and tagFromName convert between a tag and its four-letter name by
// position, so this order must follow the Tag enum's.
const char *const kTagNames[TagCount] = {"FATL", "MAJR", "MEDI", "MINR", "UNKN", "DEVL", "TEST", "MNGR", "USER", "BUGS",
                                         "EXTD", "ADPT", "PERF", "CONV", "INTG", "IMPH", "IMPM", "IMPL", "SKIP"};

// simplified() trims and turns every run of whitespace into one blank, then the text is
// lowercased, so "  Show   Stopper " becomes "show stopper", the form the word lists hold.
QString folded(const QString &text)
{
    return text.simplified().toLower();
}

// Only letters and digits join a word; blanks, punctuation and underscores count as boundaries.
bool wordChar(QChar c)
{
    return c.isLetterOrNumber();
}

// word occurs in value with no letter or digit on either side.
bool holdsWord(const QString &value, const QString &word)
{
    // Every occurrence is tried, not just the first. For "p1" in "p10, p1", the hit at 0 fails
    // because '0' follows, the search resumes one character later, and the hit at 5 ends the text
    // and matches.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = value.indexOf(word, from);
        if (at < 0)
            return false;
        const qsizetype end = at + word.size();
        // The boundary is only required where the word itself starts or ends with a letter or
        // digit, so a word such as "---" may touch letters on either side.
        const bool startOk = at == 0 || !wordChar(value.at(at - 1)) || !wordChar(word.front());
        const bool endOk = end == value.size() || !wordChar(value.at(end)) || !wordChar(word.back());
        if (startOk && endOk)
            return true;
        from = at + 1;
    }
}

} // namespace

std::optional<Mode> modeFromCode(const QString &code)
{
    // Trimmed and case-insensitive, so " defi" gives Mode::Defect; any other code gives no mode.
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("DEFI"))
        return Mode::Defect;
    if (c == QLatin1String("CHNG"))
        return Mode::Change;
    if (c == QLatin1String("TIME"))
        return Mode::Time;
    return std::nullopt;
}

QString modeCode(Mode mode)
{
    switch (mode) {
    case Mode::Defect: return QStringLiteral("DEFI");
    case Mode::Change: return QStringLiteral("CHNG");
    case Mode::Time: return QStringLiteral("TIME");
    }
    // Reached only for a value outside the enum.
    return QString();
}

QString tagName(Tag tag)
{
    // The names are built once, on the first call; later calls only index the array.
    static const std::array<QString, TagCount> names = [] {
        std::array<QString, TagCount> n;
        for (int t = 0; t < TagCount; ++t)
            n[size_t(t)] = QString::fromLatin1(kTagNames[t]);
        return n;
    }();
    // tag must be one of the TagCount values.
    return names[size_t(tag)];
}

std::optional<Tag> tagFromName(const QString &name)
{
    // Trimmed and case-insensitive, so "fatl" finds its tag. An unknown name gives no tag, which
    // is how addLines skips a line.
    const QString n = name.trimmed().toUpper();
    for (int t = 0; t < TagCount; ++t)
        if (n == QLatin1String(kTagNames[t]))
            return Tag(t);
    return std::nullopt;
}

Group groupOf(Tag tag)
{
    // The tags must lie in contiguous runs per group: severities up to TagUnknown, origins up to
    // TagUser, kinds up to TagIntegr, impacts up to TagImpactLow, everything after that is Skip.
    // TagTest, for instance, lies past TagUnknown but not past TagUser, so it is an origin.
    if (tag <= TagUnknown)
        return Group::Severity;
    if (tag <= TagUser)
        return Group::Origin;
    if (tag <= TagIntegr)
        return Group::Kind;
    if (tag <= TagImpactLow)
        return Group::Impact;
    return Group::Skip;
}

void Vocabulary::add(Tag tag, const QString &word)
{
    const QString w = folded(word);
    // A word that is blank after folding is dropped and not counted.
    if (w.isEmpty())
        return;
    const int g = int(groupOf(tag));
    // m_size counts every non-empty word given, including "*" and duplicates that the next steps
    // discard.
    ++m_size;
    // "*" is never stored as a word: for an origin tag it sets the default origin (the shipped
    // list makes USER the default this way), and for any other group it is ignored.
    if (w == QLatin1String("*")) {
        if (groupOf(tag) == Group::Origin)
            m_defaultOrigin = tag;
        return;
    }
    if (m_exact[g].contains(w))
        return;   // the first entry of a word wins, as in the list
    // m_exact answers whole-value matches; m_words serves the search for a word inside longer
    // text.
    m_exact[g].insert(w, tag);
    auto &words = m_words[g];
    // m_words stays sorted by falling length: a new word goes after every word at least as long,
    // so longer phrases are tried first and words of equal length keep their insertion order.
    const auto at = std::upper_bound(words.begin(), words.end(), w.size(),
                                     [](qsizetype size, const Word &x) { return size > x.text.size(); });
    words.insert(at, Word{w, tag});
    // Remembered results may no longer hold once a word is added.
    m_cache[g].clear();
}

int Vocabulary::addLines(const QStringList &lines)
{
    // "0001 08 FATL blocker" as the word list file holds it, or "FATL blocker".
    static const QRegularExpression wordList(QStringLiteral("^\\s*\\d{1,4}\\s+\\d{1,3}\\s+(\\S{4})\\s+(.+)$"));
    // Tried only when the numbered form fails, since "0001 08 FATL blocker" would also match here
    // with "0001" as its tag. The first capture is the tag name, the second the rest of the line,
    // which add folds.
    static const QRegularExpression plain(QStringLiteral("^\\s*(\\S{4})\\s+(.+)$"));
    int taken = 0;
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        // Blank lines and lines starting with ';' are skipped and not counted.
        if (t.isEmpty() || t.startsWith(u';'))
            continue;
        auto m = wordList.match(t);
        if (!m.hasMatch())
            m = plain.match(t);
        if (!m.hasMatch())
            continue;
        const std::optional<Tag> tag = tagFromName(m.captured(1));
        if (!tag)
            continue;
        add(*tag, m.captured(2));
        // A line counts as taken even when add then ignores its word as a duplicate or as "*"
        // outside the origins.
        ++taken;
    }
    return taken;
}

std::optional<Tag> Vocabulary::match(Group group, const QString &value) const
{
    const int g = int(group);
    // An empty value gives no tag and is not cached.
    if (value.isEmpty())
        return std::nullopt;
    // Values as written are remembered, so a repeated one costs one lookup.
    const qsizetype bytes = value.size() * qsizetype(sizeof(QChar));
    if (const std::optional<Tag> *cached = m_cache[g].find(value.constData(), bytes))
        return *cached;
    const QString v = folded(value);
    std::optional<Tag> found;
    // A whole-value hit wins. Otherwise the words are tried longest first: for "Major - p2",
    // "major" (5 characters) is tried before "p2" (2), so the severity is TagMajor whatever order
    // the two appear in.
    if (const auto exact = m_exact[g].constFind(v); exact != m_exact[g].constEnd()) {
        found = *exact;
    } else {
        // Words longer than the value cannot occur in it and are skipped.
        for (const Word &w : m_words[g])
            if (w.text.size() <= v.size() && holdsWord(v, w.text)) {
                found = w.tag;
                break;
            }
    }
    // Values repeat (a few severities, a team of reporters); distinct free
    // texts are not kept without bound.
    m_cache[g].insert(value.constData(), bytes, found);
    return found;
}

QStringList Vocabulary::defaultLines()
{
    // Each tag's words, separated by "|".
    static const struct
    {
        Tag tag;
        const char *words;
    } words[] = {
        {TagFatal, "fatal|blocker|critical|showstopper|show stopper|highest|urgent|emergency|immediate|catastrophic|p0|sev1|sev 1|s1|severity 1"},
        {TagMajor, "major|high|serious|severe|important|p1|sev2|sev 2|s2|severity 2"},
        {TagMedia, "medium|normal|moderate|average|p2|sev3|sev 3|s3|severity 3"},
        {TagMinor, "minor|low|lowest|trivial|cosmetic|p3|p4|p5|sev4|sev 4|s4|severity 4|nice to have"},
        {TagUnknown, "unknown|none|---|undecided|unclassified|not set|untriaged"},
        {TagDevl, "developer|development|dev|programmer|engineer|engineering|code review"},
        {TagTest, "tester|test|testing|qa|quality assurance|test team|verification|validation"},
        {TagMngr, "manager|management|project manager|product manager|product owner|team lead|scrum master|pm|po"},
        {TagUser, "customer|user|end user|client|support|helpdesk|help desk|service desk|hotline|operations|*"},
        {TagBug, "bug|defect|problem|problem report|incident|error|fault|failure|regression|corrective|bugfix"},
        {TagExtend, "new feature|feature|feature request|enhancement|story|user story|epic|extension|extend|new function|new requirement|requirement|additive"},
        {TagAdapt, "adaptation|adaptive|adapt|change|change request|regulatory|legal|compliance|upgrade|environment"},
        {TagPerfect, "improvement|perfective|perfect|refactoring|refactor|optimization|optimisation|performance|usability|cleanup|technical debt|maintainability"},
        {TagConvert, "conversion|convert|migration|migrate|porting|port|data migration|reengineering|re-engineering|rewrite"},
        {TagIntegr, "integration|integrate|interface|api|connector|interoperability"},
        {TagImpactHigh, "high|major|large|big|significant|severe|critical"},
        {TagImpactMedium, "medium|moderate|average|normal"},
        {TagImpactLow, "low|minor|small|little|minimal"},
        {TagSkip, "duplicate|duplicated|won't fix|wont fix|wontfix|invalid|rejected|not a bug|works as designed|works as intended|cannot reproduce|can't reproduce|worksforme|works for me|not reproducible|withdrawn|cancelled|canceled|not planned|spam"},
    };
    // Each word becomes "TAG word", the plain form addLines accepts. A word may appear under tags
    // of different groups (such as "high" for severity and impact) since each group has its own
    // lookup.
    QStringList lines;
    for (const auto &entry : words)
        for (const QString &w : QString::fromUtf8(entry.words).split(u'|'))
            lines << tagName(entry.tag) + u' ' + w;
    return lines;
}

Vocabulary Vocabulary::defaults()
{
    // Built through addLines, the same path a word list file takes.
    Vocabulary v;
    v.addLines(defaultLines());
    return v;
}

} // namespace DocScan
