#pragma once
// Looking up the words of a source: Qt's string hash costs more than the rest
// of a token's analysis, so the analyser hashes its words with FNV-1a over
// the UTF-16 units, cheap for words of a few characters.

#include <QString>

#include <initializer_list>
#include <vector>

namespace Cobol {

inline quint64 wordHash(QStringView s)
{
    quint64 h = 14695981039346656037ull;
    for (const QChar c : s)
        h = (h ^ c.unicode()) * 1099511628211ull;
    return h;
}

// A fixed set of words (reserved words of one kind).
class WordSet
{
public:
    WordSet(std::initializer_list<const char *> words)
    {
        size_t size = 16;
        while (size < words.size() * 4)
            size *= 2;
        m_slots.resize(size);
        const size_t mask = size - 1;
        for (const char *w : words) {
            const QString text = QString::fromLatin1(w);
            const quint64 h = wordHash(text);
            size_t k = size_t(h) & mask;
            while (!m_slots[k].text.isNull() && m_slots[k].text != text)
                k = (k + 1) & mask;
            m_slots[k] = {h, text};
        }
    }

    bool contains(QStringView w) const
    {
        const size_t mask = m_slots.size() - 1;
        const quint64 h = wordHash(w);
        for (size_t k = size_t(h) & mask; !m_slots[k].text.isNull(); k = (k + 1) & mask)
            if (m_slots[k].hash == h && QStringView(m_slots[k].text) == w)
                return true;
        return false;
    }

private:
    struct Slot
    {
        quint64 hash = 0;
        QString text;
    };
    std::vector<Slot> m_slots;
};

} // namespace Cobol
