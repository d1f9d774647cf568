#include "MarisaDictionaryReader.h"

#include "ConfigurationError.h"
#include "MarisaTrie.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace morvelle::phrase
{

namespace
{

constexpr QByteArrayView kHeader = "OPENCC_MARISA_0.2.5";
constexpr qsizetype kLongestKey = 0xFFFF;

// Reads the little-endian integers of the values section, never past its end.
class ValueCursor
{
public:
    ValueCursor(QByteArrayView bytes, const QString &fileName) : m_bytes(bytes), m_file(fileName) {}

    qsizetype at() const { return m_at; }
    void seek(qsizetype at) { m_at = at; }

    template <typename Integer> Integer read()
    {
        Integer value = 0;
        const QByteArrayView raw = take(sizeof(Integer));
        for (qsizetype k = qsizetype(sizeof(Integer)) - 1; k >= 0; --k)
            value = Integer((value << 8) | uchar(raw[k]));
        return value;
    }

    QByteArrayView take(qsizetype size)
    {
        if (size > m_bytes.size() - m_at)
            throw ConfigurationError(m_file, 0, QStringLiteral("truncated .ocd2 values"));
        const QByteArrayView taken = m_bytes.sliced(m_at, size);
        m_at += size;
        return taken;
    }

private:
    QByteArrayView m_bytes;
    const QString &m_file;
    qsizetype m_at = 0;
};

// The values section: a count of keys, a pool of NUL-terminated values, then for each key (by
// its id in the trie) a count of values and each one's length in the pool, NUL included.
class ValueSection
{
public:
    ValueSection(QByteArrayView bytes, const QString &fileName)
        : m_cursor(bytes, fileName), m_file(fileName)
    {
        const auto itemCount = m_cursor.read<std::uint32_t>();
        const auto poolSize = m_cursor.read<std::uint32_t>();
        m_pool = m_cursor.take(poolSize);
        // Each key's record takes two bytes at least: a count this large cannot be there.
        if (itemCount > std::uint32_t(bytes.size() / 2))
            throw ConfigurationError(m_file, 0, QStringLiteral("truncated .ocd2 values"));
        // Where each key's record is, and where in the pool its first value is.
        m_records.reserve(itemCount);
        qsizetype poolAt = 0;
        for (std::uint32_t item = 0; item < itemCount; ++item) {
            m_records.push_back({std::uint32_t(m_cursor.at()), std::uint32_t(poolAt)});
            const auto count = m_cursor.read<std::uint16_t>();
            for (std::uint16_t k = 0; k < count; ++k) {
                const auto length = m_cursor.read<std::uint16_t>();
                if (length == 0 || length > m_pool.size() - poolAt ||
                    m_pool[poolAt + length - 1] != '\0')
                    throw ConfigurationError(m_file, 0, QStringLiteral("malformed .ocd2 value"));
                poolAt += length;
            }
        }
    }

    std::size_t count() const { return m_records.size(); }
    QByteArrayView pool() const { return m_pool; }

    // Adds the values of key `id` to the entry the builder added last; a value ends at its first
    // NUL, as the format's own reader has it. The pool is at offset 0 of the builder's bytes.
    void addValues(std::size_t id, QByteArrayView key, Lexicon::Builder &builder)
    {
        const Record record = m_records[id];
        m_cursor.seek(record.counts);
        const auto count = m_cursor.read<std::uint16_t>();
        if (count == 0)
            fail(QStringLiteral("key \"%1\" has no value").arg(QString::fromUtf8(key)));
        qsizetype poolAt = record.pool;
        for (std::uint16_t k = 0; k < count; ++k) {
            const auto length = m_cursor.read<std::uint16_t>();
            const QByteArrayView stored = m_pool.sliced(poolAt, length);
            const QByteArrayView value = stored.first(stored.indexOf('\0'));
            if (const QString fault = Lexicon::faultInValue(key, value); !fault.isEmpty())
                fail(fault);
            builder.addValue(poolAt, value.size());
            poolAt += length;
        }
    }

private:
    struct Record {
        std::uint32_t counts; // offset in the section
        std::uint32_t pool;   // offset of the first value in the pool
    };

    [[noreturn]] void fail(const QString &reason) const
    {
        throw ConfigurationError(m_file, 0, reason);
    }

    ValueCursor m_cursor;
    const QString &m_file;
    QByteArrayView m_pool;
    std::vector<Record> m_records;
};

Lexicon readEntries(const MarisaTrie &trie, ValueSection &values, qsizetype fileSize,
                    const QString &fileName)
{
    if (trie.keyCount() != values.count())
        throw ConfigurationError(fileName, 0, QStringLiteral(".ocd2 key and value counts differ"));
    Lexicon::Builder builder(values.pool().toByteArray());
    builder.reserve(qsizetype(values.count()), qsizetype(values.count()));
    // A trie shares its keys' beginnings and ends, but no dictionary holds sixty-four times
    // its file's size in keys.
    const qsizetype mostKeyBytes = 64 * fileSize + (1 << 20);
    trie.forEachKey(
        [&](QByteArrayView key, std::size_t id) {
            if (const QString fault = Lexicon::faultInKey(key); !fault.isEmpty())
                throw ConfigurationError(fileName, 0, fault);
            builder.addEntry(builder.append(key), key.size());
            values.addValues(id, key, builder);
        },
        kLongestKey, mostKeyBytes);
    Lexicon::Builder::Result result = std::move(builder).finish();
    if (result.duplicate)
        throw ConfigurationError(fileName, 0, QStringLiteral("damaged .ocd2 trie: a key twice"));
    return std::move(result.lexicon);
}

} // namespace

Lexicon readMarisaDictionary(QByteArrayView bytes, const QString &fileName)
{
    if (!bytes.startsWith(kHeader))
        throw ConfigurationError(fileName, 0, QStringLiteral("not an .ocd2 dictionary"));
    if (bytes.size() > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw ConfigurationError(fileName, 0, QStringLiteral("larger than 4 GiB"));
    const QByteArrayView body = bytes.sliced(kHeader.size());
    try {
        const MarisaTrie trie(body);
        ValueSection values(body.sliced(trie.size()), fileName);
        return readEntries(trie, values, bytes.size(), fileName);
    } catch (const MarisaFormatError &error) {
        throw ConfigurationError(fileName, 0,
                                 QStringLiteral("damaged .ocd2 trie: %1").arg(error.reason()));
    } catch (const std::bad_alloc &) {
        throw ConfigurationError(fileName, 0, QStringLiteral("damaged .ocd2 trie (too large)"));
    }
}

} // namespace morvelle::phrase
