/*
 * Decodes each block into m_units behind the units left from earlier blocks, converts them,
 * encodes the result and keeps what the converter did not consume. m_heldOffsets runs parallel to
 * the front of m_units, so an error can name its place in the whole input even for a unit from an
 * earlier block. holdUnconsumed has to run last, since the error lookup needs the offsets it
 * drops.
 */
#include "Utf16WorkingPath.h"

#include "StreamError.h"
#include "UnwritableSource.h"

#include <algorithm>

namespace morvelle
{

namespace
{

constexpr char16_t kByteOrderMark = 0xFEFF;

} // namespace

Utf16WorkingPath::Utf16WorkingPath(std::shared_ptr<const TextConverter> converter,
                                   const Encoding &input, const Encoding &output,
                                   bool atStreamStart)
    : m_converter(std::move(converter)), m_input(input), m_output(output), m_atStart(atStreamStart),
      m_decoder(input)
{
}

void Utf16WorkingPath::convert(QByteArrayView block, bool atEnd, QByteArray &out)
{
    const qint64 badByte = m_decoder.decode(block, atEnd, m_units);
    // A bad byte ends the input for the converter too, so that the good text before it is
    // converted and written before the error is thrown.
    const bool inputEnds = atEnd || badByte >= 0;
    qsizetype offered = m_units.size();
    if (!inputEnds && offered > 0 && m_units[offered - 1].isHighSurrogate())
        --offered; // its partner comes with the next block
    encodeConverted(QStringView(m_units).first(offered), inputEnds, out);
    if (badByte >= 0)
        throw StreamError::invalidInput(m_input.name(), badByte);
}

void Utf16WorkingPath::encodeConverted(QStringView offered, bool atEnd, QByteArray &out)
{
    m_converted.resize(0);
    const ConversionStep converted = m_converter->convertUtf16(offered, atEnd, m_converted);
    qsizetype from = 0;
    // Decided once, on the first output that is not empty; a later U+FEFF is encoded like any
    // other character.
    if (m_atStart && !m_converted.isEmpty()) {
        m_atStart = false;
        if (!m_output.canWriteByteOrderMark() && m_converted[0] == QChar(kByteOrderMark))
            from = 1;
    }
    // Nothing is encoded before there is something to encode: a UTF-16 or UTF-32 output may
    // take its byte order from the input's first bytes.
    const qsizetype failed = m_converted.size() > from
                                 ? encoder().encode(QStringView(m_converted).sliced(from), out)
                                 : -1;
    if (failed >= 0) {
        const UnwritableSource source =
            findUnwritableSource(*m_converter, offered, atEnd, m_converted, from + failed);
        throw StreamError::unencodableCharacter(m_output.name(),
                                                offsetOfHeldOrNewUnit(source.inputOffset),
                                                source.outputCodePoint, source.inputCodePoint);
    }
    holdUnconsumed(converted.consumed);
}

qint64 Utf16WorkingPath::offsetOfHeldOrNewUnit(qsizetype index)
{
    const auto held = qsizetype(m_heldOffsets.size());
    return index < held ? m_heldOffsets[size_t(index)] : m_decoder.offsetOfUnit(index - held);
}

void Utf16WorkingPath::holdUnconsumed(qsizetype consumed)
{
    const auto held = qsizetype(m_heldOffsets.size());
    // A high surrogate withheld from the converter still counts in m_units, so it fails this test
    // and its offset is kept below.
    if (consumed == m_units.size()) {
        m_units.resize(0);
        m_heldOffsets.clear();
        return;
    }
    std::vector<qint64> offsets;
    if (consumed < held)
        offsets.assign(m_heldOffsets.begin() + consumed, m_heldOffsets.end());
    // With 3 held units, consuming 1 keeps two held offsets and the fresh ones from index 0;
    // consuming 5 keeps no held offsets and the fresh ones from index 2.
    const std::vector<qint64> fresh = m_decoder.offsetsOfUnitsFrom(std::max(consumed, held) - held);
    offsets.insert(offsets.end(), fresh.begin(), fresh.end());
    m_heldOffsets = std::move(offsets);
    m_units.remove(0, consumed);
}

TextEncoder &Utf16WorkingPath::encoder()
{
    // Later calls keep the byte order settled at the first.
    if (!m_encoder)
        m_encoder.emplace(m_output.definiteAfter(m_decoder.encoding()));
    return *m_encoder;
}

} // namespace morvelle
