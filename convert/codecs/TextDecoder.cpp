#include "TextDecoder.h"

#include "Utf32Units.h"

#include <algorithm>
#include <array>
#include <utility>

namespace morvelle
{

namespace
{

// The longest character of any supported encoding (GB18030, UTF-16 pairs, UTF-32).
constexpr qsizetype kLongestCharacter = 4;

Encoding::ByteOrder byteOrderFromMark(const Encoding &encoding, QByteArrayView head)
{
    const bool little = encoding.unitWidth() == 2
                            ? head.startsWith("\xFF\xFE")
                            : head.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4));
    return little ? Encoding::ByteOrder::LittleEndian : Encoding::ByteOrder::BigEndian;
}

} // namespace

qsizetype TextDecoder::Decoder::pendingAtEnd()
{
    // Qt's own decoders count what they hold; ICU's tell only when asked to decode statelessly.
    const qsizetype held = state.remainingChars;
    const qsizetype invalidBefore = state.invalidChars;
    state.flags |= Flag::Stateless;
    std::array<QChar, 16> scratch;
    appendToBuffer(scratch.data(), QByteArrayView());
    return held + (state.invalidChars - invalidBefore);
}

TextDecoder::TextDecoder(const Encoding &encoding)
    : m_encoding(encoding),
      m_byteOrderWidth(encoding.byteOrder() == Encoding::ByteOrder::FromMark ? encoding.unitWidth()
                                                                             : 0)
{
    if (m_byteOrderWidth == 0)
        startDecoders(encoding);
}

void TextDecoder::startDecoders(const Encoding &encoding)
{
    const QByteArray name = encoding.qtName();
    m_decoder.emplace(name.constData(), QStringConverter::Flag::ConvertInitialBom);
    m_shadow.emplace(name.constData(), QStringConverter::Flag::ConvertInitialBom);
}

qint64 TextDecoder::decode(QByteArrayView block, bool atEnd, QString &units)
{
    if (m_byteOrderWidth > 0) {
        m_head.append(block);
        if (m_head.size() < m_byteOrderWidth && !atEnd)
            return -1;
        m_encoding = m_encoding.withByteOrder(byteOrderFromMark(m_encoding, m_head));
        startDecoders(m_encoding);
        m_byteOrderWidth = 0;
        const QByteArray head = std::exchange(m_head, {});
        return decodeWithQt(head, atEnd, units);
    }
    return decodeWithQt(block, atEnd, units);
}

qint64 TextDecoder::offsetOfUnit(qsizetype index)
{
    if (!m_shadowCurrent)
        replayShadow();
    return m_unitOffsets.at(size_t(index));
}

std::vector<qint64> TextDecoder::offsetsOfUnitsFrom(qsizetype index)
{
    std::vector<qint64> offsets;
    if (!m_shadowCurrent)
        replayShadow();
    offsets.assign(m_unitOffsets.begin() + index, m_unitOffsets.end());
    return offsets;
}

qint64 TextDecoder::decodeWithQt(QByteArrayView block, bool atEnd, QString &units)
{
    if (!m_shadowCurrent)
        advanceShadow();
    // Qt decodes what comes before an invalid UTF-32 unit; the unit is the error.
    const qint64 invalidUnit = firstInvalidUtf32Unit(block);
    if (invalidUnit >= 0)
        block = block.first(std::max<qint64>(0, invalidUnit - m_position));
    m_block = block.toByteArray();
    m_blockStart = m_position;
    m_position += block.size();
    m_shadowCurrent = false;
    m_unitOffsets.clear();

    const qsizetype before = units.size();
    units.resize(before + m_decoder->requiredSpace(block.size()));
    const QChar *end = m_decoder->appendToBuffer(units.data() + before, block);
    units.resize(end - units.constData());

    const bool failed = m_decoder->hasError() || (atEnd && m_decoder->pendingAtEnd() > 0);
    if (!failed)
        return invalidUnit;
    // Rare: find the bad byte, and keep only the units before it.
    replayShadow();
    units.resize(before + qsizetype(m_unitOffsets.size()));
    return m_replayBadByte >= 0 ? m_replayBadByte : m_charStart;
}

// The input offset of the first unit of `block` that is no character, or -1 (always for
// UTF-16); a unit begun in an earlier block is judged once it is whole.
qint64 TextDecoder::firstInvalidUtf32Unit(QByteArrayView block)
{
    if (m_encoding.unitWidth() != 4)
        return -1;
    const bool little = m_encoding.byteOrder() == Encoding::ByteOrder::LittleEndian;
    qsizetype from = 0;
    if (!m_unitTail.isEmpty()) {
        const qint64 tailStart = m_position - m_unitTail.size();
        from = std::min<qsizetype>(block.size(), 4 - m_unitTail.size());
        m_unitTail.append(block.first(from));
        if (m_unitTail.size() < 4)
            return -1;
        if (!utf32::isCharacter(utf32::unitAt(m_unitTail.constData(), little)))
            return tailStart;
        m_unitTail.clear();
    }
    const QByteArrayView rest = block.sliced(from);
    const qsizetype whole = rest.size() - rest.size() % 4;
    if (const qsizetype bad = utf32::firstInvalidUnit(rest.first(whole), little); bad >= 0)
        return m_position + from + bad;
    m_unitTail = rest.sliced(whole).toByteArray();
    return -1;
}

void TextDecoder::advanceShadow()
{
    // The bulk in one call; the last bytes one by one, so the shadow knows where a character
    // left incomplete by this block started.
    const qsizetype tail = std::min<qsizetype>(m_block.size(), kLongestCharacter);
    const qsizetype bulk = m_block.size() - tail;
    QString scratch(m_shadow->requiredSpace(bulk) + kLongestCharacter * 2, Qt::Uninitialized);
    if (m_shadow->appendToBuffer(scratch.data(), QByteArrayView(m_block).first(bulk)) !=
        scratch.constData())
        m_charStart = m_blockStart + bulk; // refined below: at most a few bytes are pending
    for (qsizetype i = bulk; i < m_block.size(); ++i) {
        if (m_shadow->appendToBuffer(scratch.data(), QByteArrayView(m_block).sliced(i, 1)) !=
            scratch.constData())
            m_charStart = m_blockStart + i + 1;
    }
    m_shadowCurrent = true;
}

void TextDecoder::replayShadow()
{
    m_unitOffsets.clear();
    m_replayBadByte = -1;
    std::array<QChar, 64> scratch;
    for (qsizetype i = 0; i < m_block.size(); ++i) {
        const QChar *end =
            m_shadow->appendToBuffer(scratch.data(), QByteArrayView(m_block).sliced(i, 1));
        if (m_shadow->hasError()) {
            m_replayBadByte = m_charStart;
            break;
        }
        if (end != scratch.data()) {
            m_unitOffsets.insert(m_unitOffsets.end(), end - scratch.data(), m_charStart);
            m_charStart = m_blockStart + i + 1;
        }
    }
    m_shadowCurrent = true;
}

} // namespace morvelle
