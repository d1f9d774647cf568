#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace morvelle::phrase
{

static_assert(std::endian::native == std::endian::little,
              "the compiled phrase data is written and read as little-endian");

// Builds a blob of plain records: appends, aligns, and patches what was reserved earlier.
class ByteWriter
{
public:
    std::uint32_t size() const { return std::uint32_t(m_bytes.size()); }

    void alignTo8()
    {
        makeRoom(8);
        while (m_bytes.size() % 8 != 0)
            m_bytes.append('\0');
    }

    template <typename T> std::uint32_t append(const T &record)
    {
        const std::uint32_t at = size();
        makeRoom(sizeof record);
        m_bytes.append(reinterpret_cast<const char *>(&record), sizeof record);
        return at;
    }

    template <typename T> std::uint32_t appendAll(const std::vector<T> &records)
    {
        const std::uint32_t at = size();
        makeRoom(records.size() * sizeof(T));
        if (!records.empty())
            m_bytes.append(reinterpret_cast<const char *>(records.data()),
                           qsizetype(records.size() * sizeof(T)));
        return at;
    }

    std::uint32_t appendBytes(QByteArrayView bytes)
    {
        const std::uint32_t at = size();
        makeRoom(std::size_t(bytes.size()));
        m_bytes.append(bytes);
        return at;
    }

    // Overwrites bytes already appended; `at` plus the record's size must stay within size(), as
    // nothing is checked here.
    template <typename T> void patch(std::uint32_t at, const T &record)
    {
        std::memcpy(m_bytes.data() + at, &record, sizeof record);
    }

    // Room for what is to come: a large table is then written without being moved as it grows.
    void reserve(qsizetype bytes) { m_bytes.reserve(bytes); }

    // `count` zeroed records, written later in place with patch() and read with read().
    template <typename T> std::uint32_t appendZeroed(std::size_t count)
    {
        const std::uint32_t at = size();
        makeRoom(count * sizeof(T));
        m_bytes.resize(m_bytes.size() + qsizetype(count * sizeof(T)));
        populate(at, count * sizeof(T));
        std::memset(m_bytes.data() + at, 0, count * sizeof(T));
        return at;
    }

    // Room for `count` records that the caller writes whole with patch() before anything reads
    // them: a large section is then written only once, not zeroed first.
    template <typename T> std::uint32_t appendRoom(std::size_t count)
    {
        const std::uint32_t at = size();
        makeRoom(count * sizeof(T));
        m_bytes.resize(m_bytes.size() + qsizetype(count * sizeof(T))); // left as it is
        populate(at, count * sizeof(T));
        return at;
    }

    // The same, its pages left to come in as they are written (by several threads, say).
    template <typename T> std::uint32_t appendUnpopulated(std::size_t count)
    {
        const std::uint32_t at = size();
        makeRoom(count * sizeof(T));
        m_bytes.resize(m_bytes.size() + qsizetype(count * sizeof(T))); // left as it is
        return at;
    }

    void patchBytes(std::uint32_t at, QByteArrayView bytes)
    {
        std::memcpy(m_bytes.data() + at, bytes.data(), std::size_t(bytes.size()));
    }

    template <typename T> T read(std::uint32_t at) const
    {
        T record;
        std::memcpy(&record, m_bytes.constData() + at, sizeof record);
        return record;
    }
    const char *data() const { return m_bytes.constData(); }
    // Where `at` is, for writing in place (by several threads, each its own records): valid
    // until the next append.
    char *writableAt(std::uint32_t at) { return m_bytes.data() + at; }

    QByteArray take() { return std::move(m_bytes); }

private:
    // A large section about to be written gets its pages in one call where the system offers
    // that, rather than one fault a page; only a hint, whatever its outcome.
    void populate(std::uint32_t at, std::size_t bytes)
    {
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
        constexpr std::uintptr_t kPage = 4096;
        if (bytes < (std::size_t(1) << 20))
            return;
        const auto start = reinterpret_cast<std::uintptr_t>(m_bytes.data() + at);
        const std::uintptr_t begin = (start + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
        if (end > begin)
            madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
        (void)at;
        (void)bytes;
#endif
    }
    // Grows by reserving, twice as much each time: an append beyond the room would copy the
    // whole blob into a new one, where reserving lets the allocator extend it in place.
    void makeRoom(std::size_t bytes)
    {
        const qsizetype wanted = m_bytes.size() + qsizetype(bytes);
        if (wanted > m_bytes.capacity())
            m_bytes.reserve(std::max(wanted, 2 * m_bytes.capacity()));
    }

    QByteArray m_bytes;
};

} // namespace morvelle::phrase
