#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace morvelle::phrase
{

// One key of a dictionary and what it converts to: the first value is the conversion, the
// others are the alternatives a reader may pick. All UTF-8.
struct LexiconEntry {
    QByteArray key;
    std::vector<QByteArray> values;
};

// The entries of one dictionary file, sorted by key bytes, each key once, each key non-empty
// and valid UTF-8 without NUL, each value valid UTF-8 without NUL. The readers check all that
// and report where it fails; the lexicon only sorts.
//
// Held compactly, as a dictionary of millions of entries must be: the keys and values are
// spans of one byte array (a text dictionary's own bytes, shared), 12 bytes an entry and 8 a
// value beside it.
class Lexicon
{
public:
    class Builder;

    Lexicon() = default;
    explicit Lexicon(const std::vector<LexiconEntry> &entries);

    // What is wrong with an entry (see above; keys and values are also at most 65,535 bytes,
    // and a key has at most 65,535 values), or an empty string.
    static QString faultIn(const LexiconEntry &entry);
    static QString faultInKey(QByteArrayView key);
    static QString faultInValue(QByteArrayView key, QByteArrayView value);

    qsizetype size() const { return qsizetype(m_items.size()); }
    QByteArrayView key(qsizetype entry) const
    {
        const Item &item = m_items[std::size_t(entry)];
        return text({item.key, item.keyLength});
    }
    qsizetype valueCount(qsizetype entry) const { return m_items[std::size_t(entry)].valueCount; }
    QByteArrayView value(qsizetype entry, qsizetype k) const
    {
        return text(m_values[m_items[std::size_t(entry)].firstValue + std::size_t(k)]);
    }
    LexiconEntry entry(qsizetype entry) const;
    // A copy of every entry, for small lexicons.
    std::vector<LexiconEntry> entries() const;

private:
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    struct Item {
        std::uint32_t key;        // offset in m_bytes
        std::uint32_t firstValue; // index in m_values
        std::uint16_t keyLength;
        std::uint16_t valueCount;
    };

    QByteArrayView text(Span span) const
    {
        return QByteArrayView(m_bytes).sliced(span.offset, span.length);
    }

    QByteArray m_bytes;
    std::vector<Item> m_items;
    std::vector<Span> m_values;
};

// Makes a lexicon of spans of `bytes`, entry by entry in any order; checks nothing but sizes
// (the readers check the entries with Lexicon::faultIn...()). Keys over 65,535 bytes, more than
// 65,535 values, or a text over 4 GiB are refused by the readers first.
class Lexicon::Builder
{
public:
    explicit Builder(QByteArray bytes = {}) : m_lexicon() { m_lexicon.m_bytes = std::move(bytes); }

    void reserve(qsizetype entries, qsizetype values, qsizetype bytes = 0);
    // Appends to the bytes; returns where it went.
    qsizetype append(QByteArrayView text);
    const QByteArray &bytes() const { return m_lexicon.m_bytes; }

    void addEntry(qsizetype keyOffset, qsizetype keyLength);
    QByteArrayView key(qsizetype entry) const { return m_lexicon.key(entry); }
    // The values added from now on are those of `entry` (by default, of the entry added last);
    // each entry's values are added together.
    void startValuesOf(qsizetype entry);
    void addValue(qsizetype offset, qsizetype length);
    // Another builder's entries after these, its bytes after these bytes.
    void appendAll(Builder &&other);

    // Two entries of one key: the byte offsets of their keys, the earlier insertion first.
    using Duplicate = std::pair<qsizetype, qsizetype>;
    struct Result;
    // The lexicon sorted by key (entries of one key in the order they came), and the
    // duplicate whose second entry came first, if any.
    Result finish() &&;

private:
    Lexicon m_lexicon;
    std::size_t m_valuesOf = 0; // the entry addValue() adds to
    bool m_rising = true;       // every key so far after the one before
};

struct Lexicon::Builder::Result {
    Lexicon lexicon;
    std::optional<Duplicate> duplicate;
};

} // namespace morvelle::phrase
