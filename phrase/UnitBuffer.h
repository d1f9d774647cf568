#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <memory>

namespace morvelle::phrase
{

// A growable run of code units for text between stages: no zero-filling on growth, no
// allocation once it is big enough, so a converter can keep one per call and reuse it.
template <typename Unit> class UnitBuffer
{
public:
    qsizetype size() const { return m_size; }
    const Unit *data() const { return m_data.get(); }
    Unit *data() { return m_data.get(); }

    void clear() { m_size = 0; }

    // Gives the memory back when one long text made it large, for a buffer kept between calls.
    void releaseIfLarge()
    {
        if (m_capacity > kKeptCapacity) {
            m_data.reset();
            m_size = m_capacity = 0;
        }
    }
    void truncate(qsizetype size) { m_size = std::min(m_size, size); }

    void reserveExtra(qsizetype extra)
    {
        if (m_size + extra > m_capacity)
            grow(m_size + extra);
    }

    void append(const Unit *units, qsizetype count)
    {
        if (count == 0)
            return; // memcpy may not be given the null pointers of empty buffers
        reserveExtra(count);
        std::memcpy(m_data.get() + m_size, units, std::size_t(count) * sizeof(Unit));
        m_size += count;
    }

    // Room for `count` more units, written by the caller, then commit()ed.
    Unit *tail(qsizetype count)
    {
        reserveExtra(count);
        return m_data.get() + m_size;
    }
    void commit(qsizetype count) { m_size += count; }

private:
    static constexpr qsizetype kKeptCapacity = qsizetype(4) << 20;

    void grow(qsizetype needed)
    {
        const qsizetype capacity = std::max<qsizetype>({needed, 2 * m_capacity, 256});
        auto larger = std::make_unique_for_overwrite<Unit[]>(std::size_t(capacity));
        if (m_size > 0)
            std::memcpy(larger.get(), m_data.get(), std::size_t(m_size) * sizeof(Unit));
        m_data = std::move(larger);
        m_capacity = capacity;
    }

    std::unique_ptr<Unit[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

} // namespace morvelle::phrase
