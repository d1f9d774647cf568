/*
 * Decodes blocks to UTF-16 and can tell the input offset of each unit of the latest block. UTF-8
 * has its own way, which keeps the block and counts offsets when asked. Other encodings use two Qt
 * decoders: m_decoder takes whole blocks, while m_shadow stays one block behind and replays the
 * kept block byte by byte only when an error or an offset is wanted. Plain UTF-16 and UTF-32 first
 * gather enough bytes to settle the byte order. Offsets must be asked for before the next decode
 * call, which replaces the kept block.
 */
#include "TextDecoder.h"

#include "Utf8Transcoding.h"

#include <QSysInfo>
#include <algorithm>
#include <array>
#include <utility>

namespace morvelle
{

namespace
{

// The longest character of any supported encoding (GB18030, UTF-16 pairs, UTF-32).
constexpr qsizetype kLongestCharacter = 4;

bool isUtf8(const QString &encoding)
{
    return QStringConverter::encodingForName(encoding.toLatin1().constData()) ==
           QStringConverter::Utf8;
}

// Only the names without a byte order give a width; UTF-16LE and its like are separate values in
// Qt and give 0, so their decoders start at once.
qsizetype byteOrderWidth(const QString &encoding)
{
    const auto known = QStringConverter::encodingForName(encoding.toLatin1().constData());
    if (known == QStringConverter::Utf16)
        return 2;
    if (known == QStringConverter::Utf32)
        return 4;
    return 0;
}

// The mark decides, and without one the host's order does: 41 00 reads as UTF-16LE on a
// little-endian machine.
QString byteOrderedEncoding(qsizetype width, QByteArrayView head)
{
    const bool hostLittle = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (width == 2) {
        const bool little =
            head.startsWith("\xFF\xFE") || (!head.startsWith("\xFE\xFF") && hostLittle);
        return little ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
    }
    // The lengths are given because the marks contain zero bytes, at which a view made from the
    // bare literal would end.
    const bool little = head.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) ||
                        (!head.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)) && hostLittle);
    return little ? QStringLiteral("UTF-32LE") : QStringLiteral("UTF-32BE");
}

char16_t *unitsAt(QString &units, qsizetype index)
{
    return reinterpret_cast<char16_t *>(units.data()) + index;
}

} // namespace

// Leaves the decoder stateless, so it suits only the end of input.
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

TextDecoder::TextDecoder(const QString &encoding)
    : m_utf8(isUtf8(encoding)), m_byteOrderWidth(byteOrderWidth(encoding))
{
    if (!m_utf8 && m_byteOrderWidth == 0)
        startDecoders(encoding);
}

void TextDecoder::startDecoders(const QString &encoding)
{
    const QByteArray name = encoding.toLatin1();
    // The flag keeps a leading byte order mark as a unit, leaving the caller to write or drop it.
    // Both decoders need the same flags, or the shadow's offsets would not match the units.
    m_decoder.emplace(name.constData(), QStringConverter::Flag::ConvertInitialBom);
    m_shadow.emplace(name.constData(), QStringConverter::Flag::ConvertInitialBom);
}

qint64 TextDecoder::decode(QByteArrayView block, bool atEnd, QString &units)
{
    if (m_utf8)
        return decodeUtf8(block, atEnd, units);
    if (m_byteOrderWidth > 0) {
        m_head.append(block);
        // m_position does not move while bytes gather, so the gathered head is decoded from offset
        // 0. At the end of input a shorter head goes on as it is, to be judged by the decoder.
        if (m_head.size() < m_byteOrderWidth && !atEnd)
            return -1;
        startDecoders(byteOrderedEncoding(m_byteOrderWidth, m_head));
        m_byteOrderWidth = 0;
        const QByteArray head = std::exchange(m_head, {});
        return decodeWithQt(head, atEnd, units);
    }
    return decodeWithQt(block, atEnd, units);
}

qint64 TextDecoder::offsetOfUnit(qsizetype index)
{
    if (m_utf8)
        return m_blockStart + utf8OffsetOfUnit(m_block, index);
    if (!m_shadowCurrent)
        replayShadow();
    return m_unitOffsets.at(size_t(index));
}

qint64 TextDecoder::decodeUtf8(QByteArrayView block, bool atEnd, QString &units)
{
    // The kept block starts with the carried bytes: with 10 bytes read and 2 carried, it starts at
    // offset 8.
    m_blockStart = m_position - m_carry.size();
    m_block = m_carry;
    m_block.append(block);
    m_position += block.size();

    const qsizetype before = units.size();
    // One unit per byte is room enough, as even a four-byte sequence gives only two units.
    units.resize(before + m_block.size());
    const Utf8Step step = morvelle::decodeUtf8(m_block, unitsAt(units, before), atEnd);
    units.resize(before + step.written);
    if (step.errorAt >= 0)
        return m_blockStart + step.errorAt;
    m_carry = m_block.sliced(step.consumed);
    m_block.truncate(step.consumed);
    return -1;
}

qint64 TextDecoder::decodeWithQt(QByteArrayView block, bool atEnd, QString &units)
{
    // The shadow must take in the previous block before m_block is overwritten, or it would miss
    // those bytes for good.
    if (!m_shadowCurrent)
        advanceShadow();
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
        return -1;
    // Rare: find the bad byte, and keep only the units before it.
    replayShadow();
    // The replay records units only up to the failing character, so their count is the number of
    // good units.
    units.resize(before + qsizetype(m_unitOffsets.size()));
    // No bad byte in the replay means the input ended inside a character, which starts at
    // m_charStart.
    return m_replayBadByte >= 0 ? m_replayBadByte : m_charStart;
}

void TextDecoder::advanceShadow()
{
    // The bulk in one call; the last bytes one by one, so the shadow knows where a character
    // left incomplete by this block started.
    const qsizetype tail = std::min<qsizetype>(m_block.size(), kLongestCharacter);
    // Four bytes complete any character the bulk cuts off, so the byte-by-byte tail ends with
    // m_charStart exact.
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

// Expects the shadow to stand just before the kept block. In GBK, 41 B0 A1 at offset 0 gives a
// unit at once for 41, with offset 0, and m_charStart becomes 1; B0 gives nothing; A1 completes
// the second unit, which gets offset 1, and m_charStart becomes 3.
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
            // Units that come out together share the start of their character, as both surrogates
            // of a four-byte GB18030 character do.
            m_unitOffsets.insert(m_unitOffsets.end(), end - scratch.data(), m_charStart);
            m_charStart = m_blockStart + i + 1;
        }
    }
    m_shadowCurrent = true;
}

} // namespace morvelle
