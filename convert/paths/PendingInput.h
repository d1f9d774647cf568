#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <utility>

namespace morvelle
{

// The input bytes that one step of a conversion left for the next (the start of a character cut
// off by the end of a block, or text a converter holds back), with their offset in the whole
// input. Blocks are fed to a step function `qsizetype step(QByteArrayView piece, qint64 start,
// bool atEnd)` that converts what it can and returns how many bytes it used; what was left is
// offered again, with the start of the next block, so the block itself is copied only when that
// start is not enough to get past what was left.
class PendingInput
{
public:
    template <typename Step> void feed(QByteArrayView block, bool atEnd, Step &&step);

    // The input offset of the first byte not yet used.
    qint64 position() const { return m_position; }

private:
    // How much of a block is first tried with what was left (at least as much as was left, so
    // that a long hold-back takes ever larger steps).
    static constexpr qsizetype kJoinedProbe = 4096;

    QByteArray m_held;
    qint64 m_position = 0;
};

template <typename Step> void PendingInput::feed(QByteArrayView block, bool atEnd, Step &&step)
{
    qsizetype taken = 0; // bytes of the block joined to what was held so far
    while (!m_held.isEmpty() && taken < block.size()) {
        const qsizetype probe =
            std::min(block.size() - taken, std::max(kJoinedProbe, m_held.size()));
        QByteArray joined = m_held;
        joined.append(block.sliced(taken, probe));
        const bool ends = atEnd && taken + probe == block.size();
        const qsizetype used = step(QByteArrayView(joined), m_position, ends);
        m_position += used;
        if (ends || used < m_held.size()) {
            m_held = joined.sliced(used);
            taken += probe;
        } else {
            taken += used - m_held.size();
            m_held.clear();
        }
        if (ends)
            return;
    }
    if (!m_held.isEmpty() && !atEnd)
        return; // the whole block waits with what was held
    const QByteArray held = std::exchange(m_held, {});
    const QByteArrayView rest = held.isEmpty() ? block.sliced(taken) : QByteArrayView(held);
    const qsizetype used = step(rest, m_position, atEnd);
    m_position += used;
    m_held = rest.sliced(used).toByteArray();
}

} // namespace morvelle
