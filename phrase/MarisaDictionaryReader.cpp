/*
 * Turns the bytes of an .ocd2 dictionary into a sorted lexicon. The data is a format header, a
 * marisa trie holding the keys, then a section of values; where the trie ends is known only once
 * it is mapped, so the values are read after it. The trie gives each key an id, and that id picks
 * the key's values. Data that fails a check ends in a ConfigurationError carrying the file name.
 */
#include "MarisaDictionaryReader.h"

#include "ConfigurationError.h"

#include <marisa.h>

#include <cstdint>
#include <cstring>
#include <exception>

namespace morvelle::phrase
{

namespace
{

constexpr QByteArrayView kHeader = "OPENCC_MARISA_0.2.5";
// marisa's own header, then at least the sizes of its first structures.
constexpr QByteArrayView kTrieHeader = QByteArrayView("We love Marisa.\0", 16);
// 24 bytes: the 16 of marisa's header, whose closing NUL counts, and 8 more.
constexpr qsizetype kSmallestTrie = 16 + 8;

// Reads the little-endian integers of the values section, never past its end.
class ValueCursor
{
public:
    ValueCursor(QByteArrayView bytes, const QString &fileName) : m_bytes(bytes), m_file(fileName) {}

    template <typename Integer> Integer read()
    {
        Integer value = 0;
        const QByteArrayView raw = take(sizeof(Integer));
        // Goes from the last byte down, so the bytes 34 12 (hex) give 0x12 and then 0x1234,
        // whatever the host's byte order.
        for (qsizetype k = qsizetype(sizeof(Integer)) - 1; k >= 0; --k)
            value = Integer((value << 8) | uchar(raw[k]));
        return value;
    }

    QByteArrayView take(qsizetype size)
    {
        // Compares with what is left instead of adding to m_at, so a huge size cannot overflow the
        // sum.
        if (size > m_bytes.size() - m_at)
            throw ConfigurationError(m_file, 0, QStringLiteral("truncated .ocd2 values"));
        const QByteArrayView taken = m_bytes.sliced(m_at, size);
        m_at += size;
        return taken;
    }

private:
    QByteArrayView m_bytes;
    // Held by reference: the name must outlive the cursor.
    const QString &m_file;
    qsizetype m_at = 0;
};

// Every key's values, by key id. A value is stored with a NUL after it; like the format's own
// reader, a value ends at its first NUL.
std::vector<std::vector<QByteArray>> readValues(QByteArrayView bytes, const QString &fileName)
{
    // The layout is an item count, the pool's size, the pool of texts, then for each item a value
    // count and the length of each value. The pool is cut off first, so lengths come from the
    // cursor while texts come off the pool's front.
    ValueCursor cursor(bytes, fileName);
    const auto itemCount = cursor.read<std::uint32_t>();
    const auto poolSize = cursor.read<std::uint32_t>();
    QByteArrayView pool = cursor.take(poolSize);
    // Each item takes at least the two bytes of its count, so a larger number is impossible;
    // refusing it here avoids a huge allocation.
    if (itemCount > std::uint32_t(bytes.size()))
        throw ConfigurationError(fileName, 0, QStringLiteral("truncated .ocd2 values"));
    std::vector<std::vector<QByteArray>> values(itemCount);
    for (auto &itemValues : values) {
        const auto count = cursor.read<std::uint16_t>();
        for (std::uint16_t k = 0; k < count; ++k) {
            const auto length = cursor.read<std::uint16_t>();
            // The length includes the closing NUL, so an empty value has length 1 and 0 is
            // malformed. The last byte being NUL also guarantees that indexOf() below finds one.
            if (length == 0 || length > pool.size() || pool[length - 1] != '\0')
                throw ConfigurationError(fileName, 0, QStringLiteral("malformed .ocd2 value"));
            const QByteArrayView stored = pool.first(length);
            itemValues.push_back(stored.first(stored.indexOf('\0')).toByteArray());
            // Moves on by the stored length, even where the value ended at an earlier NUL.
            pool = pool.sliced(length);
        }
    }
    return values;
}

std::vector<LexiconEntry> readEntries(const marisa::Trie &trie,
                                      std::vector<std::vector<QByteArray>> values,
                                      const QString &fileName)
{
    if (trie.num_keys() != values.size())
        throw ConfigurationError(fileName, 0, QStringLiteral(".ocd2 key and value counts differ"));
    std::vector<LexiconEntry> entries;
    entries.reserve(values.size());
    marisa::Agent agent;
    // Every key starts with the empty query, so the search visits them all.
    agent.set_query("");
    while (trie.predictive_search(agent)) {
        const std::size_t id = agent.key().id();
        if (id >= values.size())
            throw ConfigurationError(fileName, 0, QStringLiteral(".ocd2 key id out of range"));
        // The key is copied, as the agent's buffer changes with the next search.
        LexiconEntry entry{QByteArray(agent.key().ptr(), qsizetype(agent.key().length())),
                           std::move(values[id])};
        if (const QString fault = Lexicon::faultIn(entry); !fault.isEmpty())
            throw ConfigurationError(fileName, 0, fault);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

Lexicon readMarisaDictionary(QByteArrayView bytes, const QString &fileName)
{
    if (!bytes.startsWith(kHeader))
        throw ConfigurationError(fileName, 0, QStringLiteral("not an .ocd2 dictionary"));
    const QByteArrayView body = bytes.sliced(kHeader.size());
    if (body.size() < kSmallestTrie || !body.startsWith(kTrieHeader))
        throw ConfigurationError(fileName, 0, QStringLiteral("truncated or foreign .ocd2 trie"));
    // marisa reads its structures in place and wants them 8-byte aligned.
    std::vector<std::uint64_t> aligned((std::size_t(body.size()) + 7) / 8);
    std::memcpy(aligned.data(), body.data(), std::size_t(body.size()));
    try {
        marisa::Trie trie;
        trie.map(aligned.data(), std::size_t(body.size()));
        const std::size_t trieSize = trie.io_size();
        if (trieSize > std::size_t(body.size()))
            throw ConfigurationError(fileName, 0, QStringLiteral("truncated .ocd2 trie"));
        return Lexicon(
            readEntries(trie, readValues(body.sliced(qsizetype(trieSize)), fileName), fileName));
    } catch (const marisa::Exception &error) {
        throw ConfigurationError(fileName, 0,
                                 QStringLiteral("unreadable .ocd2 trie (%1)")
                                     .arg(QString::fromLocal8Bit(error.error_message())));
    } catch (const std::bad_alloc &) {
        throw ConfigurationError(fileName, 0, QStringLiteral("unreadable .ocd2 trie"));
    }
}

} // namespace morvelle::phrase
