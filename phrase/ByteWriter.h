#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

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
        while (m_bytes.size() % 8 != 0)
            m_bytes.append('\0');
    }

    template <typename T> std::uint32_t append(const T &record)
    {
        const std::uint32_t at = size();
        m_bytes.append(reinterpret_cast<const char *>(&record), sizeof record);
        return at;
    }

    template <typename T> std::uint32_t appendAll(const std::vector<T> &records)
    {
        const std::uint32_t at = size();
        if (!records.empty())
            m_bytes.append(reinterpret_cast<const char *>(records.data()),
                           qsizetype(records.size() * sizeof(T)));
        return at;
    }

    std::uint32_t appendBytes(QByteArrayView bytes)
    {
        const std::uint32_t at = size();
        m_bytes.append(bytes);
        return at;
    }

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
        m_bytes.resize(m_bytes.size() + qsizetype(count * sizeof(T)), '\0');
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

    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

} // namespace morvelle::phrase
