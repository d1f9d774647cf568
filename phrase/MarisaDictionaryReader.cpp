#include "MarisaDictionaryReader.h"

#include "ConfigurationError.h"
#include "MarisaTrie.h"
#include "Prefetch.h"
#include "SharedWorkThreads.h"
#include "Utf8Validation.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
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
    QByteArrayView bytes() const { return m_bytes; }
    void seek(qsizetype at) { m_at = at; }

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

// Whether every key and value of a lexicon read without checks is sound: the text of them all
// is valid UTF-8 without NUL, and none of them begins inside a character (so each ends where a
// character does, too), and no key is empty.
class Soundness
{
public:
    void add(QByteArrayView text, bool isKey)
    {
        if (text.isEmpty())
            m_sound = m_sound && !isKey;
        else
            m_sound = m_sound && (static_cast<unsigned char>(text.front()) & 0xC0) != 0x80;
    }
    void fail() { m_sound = false; }
    void join(const Soundness &other) { m_sound = m_sound && other.m_sound; }
    bool holds(const QByteArray &text) const
    {
        return m_sound && !text.contains('\0') && isValidUtf8(text);
    }

private:
    bool m_sound = true;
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
            m_values += count;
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
    // Key `id`'s record, then (once that is at hand) its values, asked for ahead.
    void prefetchRecord(std::size_t id) const { prefetch(&m_records[id]); }
    void prefetchValues(std::size_t id) const
    {
        prefetch(m_cursor.bytes().data() + m_records[id].counts);
        prefetch(m_pool.data() + m_records[id].pool);
    }
    qsizetype valueCount() const { return m_values; }
    QByteArrayView pool() const { return m_pool; }

    // Adds the values of key `id` to the builder's entry of it, their bytes copied into the
    // lexicon's, so that a lexicon read in the order of its keys reads its values in that order
    // too; a value ends at its first NUL, as the format's own reader has it. Each value is
    // checked as it comes, or, given `deferred`, left for it to judge.
    void addValues(std::size_t id, QByteArrayView key, Lexicon::Builder &builder,
                   Soundness *deferred) const
    {
        const Record record = m_records[id];
        ValueCursor cursor = m_cursor; // its own: threads read parts of one section at once
        cursor.seek(record.counts);
        const auto count = cursor.read<std::uint16_t>();
        if (count == 0) {
            if (deferred) {
                deferred->fail();
                return;
            }
            fail(QStringLiteral("key \"%1\" has no value").arg(QString::fromUtf8(key)));
        }
        qsizetype poolAt = record.pool;
        for (std::uint16_t k = 0; k < count; ++k) {
            const auto length = cursor.read<std::uint16_t>();
            const char *const stored = m_pool.data() + poolAt;
            const QByteArrayView value(stored, std::find(stored, stored + length, '\0'));
            if (deferred) {
                deferred->add(value, false);
            } else if (const QString fault = Lexicon::faultInValue(key, value); !fault.isEmpty()) {
                fail(fault);
            }
            builder.addValue(builder.append(value), value.size());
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
    qsizetype m_values = 0;
};

// How much key text a trie may give: it shares its keys' beginnings and ends, but no dictionary
// holds sixty-four times its file's size in keys; and the lexicon's offsets are of 32 bits.
qsizetype mostKeyBytes(qsizetype fileSize, const ValueSection &values)
{
    return std::min<qsizetype>(64 * fileSize + (1 << 20),
                               qsizetype(std::numeric_limits<std::uint32_t>::max()) -
                                   values.pool().size());
}

Lexicon::Builder builderFor(const MarisaTrie &trie, const ValueSection &values)
{
    Lexicon::Builder builder;
    builder.reserve(qsizetype(values.count()), values.valueCount(),
                    values.pool().size() + trie.size());
    return builder;
}

// Every key and value checked as it comes, in the order of the keys: the first fault is the
// one named.
Lexicon::Builder readChecked(const MarisaTrie &trie, const ValueSection &values, qsizetype fileSize,
                             const QString &fileName)
{
    Lexicon::Builder builder = builderFor(trie, values);
    trie.forEachKey(
        [&](QByteArrayView key, std::size_t id) {
            if (const QString fault = Lexicon::faultInKey(key); !fault.isEmpty())
                throw ConfigurationError(fileName, 0, fault);
            builder.addEntry(builder.append(key), key.size());
            values.addValues(id, key, builder, nullptr);
        },
        kLongestKey, mostKeyBytes(fileSize, values));
    return builder;
}

// One part of the keys read with nothing checked one by one, apart from the other parts.
struct PartRead {
    Lexicon::Builder builder;
    Soundness soundness;
    std::exception_ptr failure;
};

// The values come after all the part's keys, in the keys' order, each key's asked for a few
// keys ahead (in the walk, each would wait for its key).
void readPart(const MarisaTrie &trie, const MarisaTrie::KeyPart &part, const ValueSection &values,
              qsizetype mostKeyBytes, std::atomic<qsizetype> &keyBytes, PartRead &read)
{
    try {
        std::vector<std::uint32_t> ids;
        trie.forEachKeyOf(
            part,
            [&](QByteArrayView key, std::size_t id) {
                read.soundness.add(key, true);
                read.builder.addEntry(read.builder.append(key), key.size());
                ids.push_back(std::uint32_t(id));
            },
            kLongestKey, mostKeyBytes, keyBytes);
        constexpr std::size_t kRecordsAhead = 16;
        constexpr std::size_t kValuesAhead = 6;
        for (std::size_t entry = 0; entry < ids.size(); ++entry) {
            if (entry + kRecordsAhead < ids.size())
                values.prefetchRecord(ids[entry + kRecordsAhead]);
            if (entry + kValuesAhead < ids.size())
                values.prefetchValues(ids[entry + kValuesAhead]);
            read.builder.startValuesOf(qsizetype(entry));
            values.addValues(ids[entry], read.builder.key(qsizetype(entry)), read.builder,
                             &read.soundness);
        }
    } catch (...) {
        read.failure = std::current_exception();
    }
}

// A part's builder has room for a few times its share at the start, so that threads do not
// wait on each other to grow their arrays (room not written to takes no memory).
void reserveShare(Lexicon::Builder &builder, const MarisaTrie &trie, const ValueSection &values,
                  std::size_t parts)
{
    constexpr qsizetype kShares = 4;
    const auto share = [parts](qsizetype whole) { return kShares * whole / qsizetype(parts); };
    builder.reserve(share(qsizetype(values.count())), share(values.valueCount()),
                    share(values.pool().size() + trie.size()));
}

// Every key and value with nothing checked one by one: the text is checked whole at the end,
// which is much faster. Nothing when anything is wrong. Several threads read parts of a large
// trie; the calling thread joins each part to the ones before as soon as it is read.
std::optional<Lexicon::Builder> readUnchecked(const MarisaTrie &trie, const ValueSection &values,
                                              qsizetype fileSize)
{
    // A large trie is read by a few threads, each a part of its keys at a time: the walk down the
    // trie and the values each key's id points to are most of the time a large dictionary takes.
    const int threads = sharedWorkThreads(trie.keyCount());
    const qsizetype mostBytes = mostKeyBytes(fileSize, values);
    std::atomic<qsizetype> keyBytes = 0;
    try {
        if (threads == 1) {
            PartRead read{builderFor(trie, values), {}, {}};
            readPart(trie, {0, {}, true}, values, mostBytes, keyBytes, read);
            if (read.failure)
                std::rethrow_exception(read.failure);
            if (!read.soundness.holds(read.builder.bytes()))
                return std::nullopt;
            return std::move(read.builder);
        }
        // A few parts a thread, so that one that takes long does not hold the others up.
        const std::vector<MarisaTrie::KeyPart> parts =
            trie.keyParts(std::size_t(threads) * 16, kLongestKey);
        std::vector<PartRead> reads(parts.size());
        for (PartRead &read : reads)
            reserveShare(read.builder, trie, values, parts.size());
        const auto done = std::make_unique<std::atomic<bool>[]>(parts.size());
        std::atomic<std::size_t> nextPart = 0;
        const auto work = [&] {
            for (std::size_t k; (k = nextPart.fetch_add(1)) < parts.size();) {
                readPart(trie, parts[k], values, mostBytes, keyBytes, reads[k]);
                done[k].store(true);
                done[k].notify_one();
            }
        };
        Lexicon::Builder builder = builderFor(trie, values);
        Soundness soundness;
        std::exception_ptr failure;
        {
            std::vector<std::jthread> workers;
            for (int k = 0; k < threads; ++k)
                workers.emplace_back(work);
            for (std::size_t k = 0; k < parts.size(); ++k) {
                done[k].wait(false);
                PartRead &read = reads[k];
                if (read.failure && !failure)
                    failure = read.failure;
                soundness.join(read.soundness);
                if (!failure)
                    builder.appendAll(std::move(read.builder));
                read.builder = Lexicon::Builder(); // what it held goes now
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        if (!soundness.holds(builder.bytes()))
            return std::nullopt;
        return builder;
    } catch (const MarisaFormatError &) {
        return std::nullopt;
    }
}

Lexicon readEntries(const MarisaTrie &trie, const ValueSection &values, qsizetype fileSize,
                    const QString &fileName)
{
    if (trie.keyCount() != values.count())
        throw ConfigurationError(fileName, 0, QStringLiteral(".ocd2 key and value counts differ"));
    std::optional<Lexicon::Builder> builder = readUnchecked(trie, values, fileSize);
    if (!builder) // read again to name the fault
        builder = readChecked(trie, values, fileSize, fileName);
    Lexicon::Builder::Result result = std::move(*builder).finish();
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
