#include "StreamConverter.h"

#include "PathFor.h"

#include <algorithm>

namespace morvelle
{

namespace
{

constexpr qsizetype kHeadSize = 64 * 1024;
// An invalid sequence starts at most a few bytes before the block in which it is found (a
// character cut off by the block before), and is at most four bytes long.
constexpr qsizetype kRecent = 8;
constexpr qsizetype kLongestSequence = 4;

} // namespace

StreamConverter::StreamConverter(std::shared_ptr<const TextConverter> converter,
                                 const Encoding &input, const Encoding &output)
    : m_input(input)
{
    ChosenPath chosen = pathFor(std::move(converter), input, output);
    m_path = std::move(chosen.path);
    m_route = chosen.route;
}

void StreamConverter::convert(QByteArrayView block, QByteArray &out)
{
    if (m_head.size() < kHeadSize)
        m_head.append(block.first(std::min(block.size(), kHeadSize - m_head.size())));
    convertOrHold(block, false, out);
}

void StreamConverter::finish(QByteArray &out)
{
    convertOrHold(QByteArrayView(), true, out);
}

void StreamConverter::convertOrHold(QByteArrayView block, bool atEnd, QByteArray &out)
{
    if (m_held) {
        m_heldBytes.append(block.first(std::min<qsizetype>(block.size(), kLongestSequence)));
        holdOrThrow(*m_held, {}, atEnd);
        return;
    }
    try {
        m_path->convert(block, atEnd, out);
    } catch (const StreamError &error) {
        if (error.kind() != StreamError::Kind::InvalidInput)
            throw;
        holdOrThrow(error, block, atEnd);
        return;
    }
    // The last bytes fed, for the next block's errors.
    if (block.size() >= kRecent) {
        m_recentStart += m_recent.size() + block.size() - kRecent;
        m_recent = block.last(kRecent).toByteArray();
    } else {
        m_recent.append(block);
        const qsizetype drop = std::max<qsizetype>(0, m_recent.size() - kRecent);
        m_recent.remove(0, drop);
        m_recentStart += drop;
    }
}

// The bytes of the invalid sequence, from those before the block and the block itself; when
// they may go on beyond what has come, the error waits for the next block.
void StreamConverter::holdOrThrow(const StreamError &error, QByteArrayView block, bool atEnd)
{
    if (!m_held) {
        const qint64 at = error.byteOffset() - m_recentStart;
        m_heldBytes.clear();
        if (at >= 0 && at < m_recent.size())
            m_heldBytes = m_recent.sliced(qsizetype(at));
        const qint64 inBlock = std::max<qint64>(0, at - m_recent.size());
        if (at >= 0 && inBlock < block.size())
            m_heldBytes.append(block.sliced(qsizetype(inBlock))
                                   .first(std::min<qsizetype>(block.size() - qsizetype(inBlock),
                                                              kLongestSequence)));
        m_heldBytes.truncate(kLongestSequence);
        m_held = error;
    }
    bool cutShort = false;
    m_input.badSequence(m_heldBytes, &cutShort);
    if (cutShort && !atEnd && !m_heldBytes.isEmpty())
        return;
    throwHeld();
}

void StreamConverter::throwHeld()
{
    const StreamError error = *m_held;
    throw StreamError::invalidInput(error.encoding(), error.byteOffset(),
                                    m_input.badSequence(m_heldBytes));
}

QByteArray convertBytes(QByteArrayView bytes, std::shared_ptr<const TextConverter> converter,
                        const Encoding &input, const Encoding &output)
{
    StreamConverter stream(std::move(converter), input, output);
    QByteArray out;
    stream.convert(bytes, out);
    stream.finish(out);
    return out;
}

} // namespace morvelle
