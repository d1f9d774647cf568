#pragma once

#include <QByteArray>
#include <algorithm>
#include <cstring>

namespace morvelle::phrase
{

// The caller's QByteArray as a UnitBuffer<char> to write into (the same calls): room is made
// ahead, uninitialized, written through a pointer, and what was not used is cut off by
// finish(). Saves a copy of the whole output through a buffer of our own.
class ByteArrayOutput
{
public:
    explicit ByteArrayOutput(QByteArray &bytes) : m_bytes(bytes), m_size(bytes.size()) {}
    ByteArrayOutput(const ByteArrayOutput &) = delete;
    ByteArrayOutput &operator=(const ByteArrayOutput &) = delete;
    ~ByteArrayOutput() { finish(); }

    qsizetype size() const { return m_size; }
    char *data() { return m_bytes.data(); }

    void reserveExtra(qsizetype extra)
    {
        // QByteArray grows its capacity geometrically and leaves new bytes uninitialized.
        if (m_size + extra > m_bytes.size())
            m_bytes.resize(std::max(m_size + extra, m_bytes.size() + m_bytes.size() / 2));
    }

    void append(const char *units, qsizetype count)
    {
        if (count == 0)
            return;
        reserveExtra(count);
        std::memcpy(m_bytes.data() + m_size, units, std::size_t(count));
        m_size += count;
    }

    char *tail(qsizetype count)
    {
        reserveExtra(count);
        return m_bytes.data() + m_size;
    }
    void commit(qsizetype count) { m_size += count; }
    // Takes back what was written past `size`.
    void truncate(qsizetype size) { m_size = std::min(m_size, size); }

    // The array ends where the writing did.
    void finish() { m_bytes.resize(m_size); }

private:
    QByteArray &m_bytes;
    qsizetype m_size;
};

} // namespace morvelle::phrase
