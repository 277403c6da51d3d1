#pragma once
// A map from short texts to what they were found to be, for the values of a
// column or field that repeat row after row: an FNV-style hash over the few
// bytes of a value and a probe in an open table cost less than the library's hash
// and a node lookup, which made up most of a large export's scan.

#include <QByteArray>

#include <cstring>
#include <vector>

namespace DocScan {

template<typename Value>
class TextCache
{
public:
    explicit TextCache(qsizetype limit = 100000) : m_limit(limit) {}

    // The value stored for the bytes, or nullptr.
    const Value *find(const void *data, qsizetype bytes) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t hash = hashOf(data, bytes);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &s = m_slots[i];
            if (!s.used)
                return nullptr;
            if (s.hash == hash && s.key.size() == bytes && std::memcmp(s.key.constData(), data, size_t(bytes)) == 0)
                return &s.value;
        }
    }

    // Stores the value; nullptr once the cache holds its limit (the caller
    // then keeps the value itself). The pointer stays valid until the next insert.
    const Value *insert(const void *data, qsizetype bytes, Value value)
    {
        if (m_count >= m_limit)
            return nullptr;
        if (2 * (m_count + 1) > qsizetype(m_slots.size()))
            grow();
        const size_t hash = hashOf(data, bytes);
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].used)
            i = (i + 1) & mask;
        Slot &s = m_slots[i];
        s.used = true;
        s.hash = hash;
        s.key = QByteArray(static_cast<const char *>(data), bytes);
        s.value = std::move(value);
        ++m_count;
        return &s.value;
    }

    void clear()
    {
        m_slots.clear();
        m_count = 0;
    }

private:
    struct Slot
    {
        QByteArray key;
        size_t hash = 0;
        Value value{};
        bool used = false;
    };

    // FNV-1a over eight bytes at a time, then the bytes left.
    static size_t hashOf(const void *data, qsizetype bytes)
    {
        quint64 h = 1469598103934665603ULL;
        const auto *p = static_cast<const unsigned char *>(data);
        for (; bytes >= 8; bytes -= 8, p += 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 1099511628211ULL;
            h ^= h >> 32;
        }
        for (; bytes > 0; --bytes, ++p)
            h = (h ^ *p) * 1099511628211ULL;
        return size_t(h ^ (h >> 29));
    }

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot());
        const size_t mask = m_slots.size() - 1;
        for (Slot &s : old) {
            if (!s.used)
                continue;
            size_t i = s.hash & mask;
            while (m_slots[i].used)
                i = (i + 1) & mask;
            m_slots[i] = std::move(s);
        }
    }

    std::vector<Slot> m_slots;
    qsizetype m_count = 0;
    qsizetype m_limit;
};

} // namespace DocScan
