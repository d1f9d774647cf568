#include "CharacterTablePath.h"

#include "KernelDispatch.h"
#include "LegacyScan.h"
#include "OutputTableSink.h"
#include "StreamError.h"
#include "Utf16Scan.h"
#include "Utf8Lead.h"
#include "Utf8Scan.h"

#include <QtEndian>
#include <cstdint>
#include <cstring>

namespace morvelle
{

namespace
{

constexpr char32_t kByteOrderMark = 0xFEFF;

const LegacyDecodeTable *legacyTableOf(const Encoding &encoding)
{
    return LegacyDecodeTable::covers(encoding.family()) ? &LegacyDecodeTable::of(encoding.family())
                                                        : nullptr;
}

// Only legacy encodings have characters whose bytes Qt's encoder would not give back.
CharacterOutputTable::SourceBytes sourceBytesFor(const Encoding &input, const Encoding &output)
{
    return input == output && LegacyDecodeTable::covers(input.family())
               ? CharacterOutputTable::SourceBytes::KeepUnconverted
               : CharacterOutputTable::SourceBytes::Ignore;
}

// Units of one byte order through the table into another, four at a time in a 64-bit word read
// and written in each order's way: one load and one store for four, which runs at the same speed
// in each of the four pairs of byte orders (unit by unit, a pair without a swap ran slower).
template <bool inputLittle, bool outputLittle>
void mapUnits(const uchar *in, uchar *out, qsizetype count, const char16_t *table)
{
    constexpr int kUnitsInWord = 4;
    // Where the k-th unit of a word sits once the word is read in that byte order.
    const auto shiftOf = [](bool little, int k) {
        return 16 * (little ? k : kUnitsInWord - 1 - k);
    };
    qsizetype i = 0;
    for (; count - i >= kUnitsInWord; i += kUnitsInWord) {
        std::uint64_t raw;
        std::memcpy(&raw, in + 2 * i, sizeof raw);
        const std::uint64_t units = inputLittle ? qFromLittleEndian(raw) : qFromBigEndian(raw);
        std::uint64_t mapped = 0;
        for (int k = 0; k < kUnitsInWord; ++k) {
            const char16_t unit = char16_t(units >> shiftOf(inputLittle, k));
            mapped |= std::uint64_t(table[unit]) << shiftOf(outputLittle, k);
        }
        const std::uint64_t stored = outputLittle ? qToLittleEndian(mapped) : qToBigEndian(mapped);
        std::memcpy(out + 2 * i, &stored, sizeof stored);
    }
    for (; i < count; ++i) {
        char16_t raw;
        std::memcpy(&raw, in + 2 * i, sizeof raw);
        const char16_t unit = inputLittle ? qFromLittleEndian(raw) : qFromBigEndian(raw);
        const char16_t mapped = table[unit];
        const char16_t stored = outputLittle ? qToLittleEndian(mapped) : qToBigEndian(mapped);
        std::memcpy(out + 2 * i, &stored, sizeof stored);
    }
}

} // namespace

CharacterTablePath::CharacterTablePath(CharacterTable table, const Encoding &input,
                                       const Encoding &output)
    : m_conversion(std::move(table)), m_input(input), m_output(output),
      m_legacyInput(legacyTableOf(input)), m_utf16Input(input.unitWidth() == 2),
      m_table(m_legacyInput, &m_conversion, CharacterEncoder(output), sourceBytesFor(input, output))
{
}

void CharacterTablePath::convert(QByteArrayView block, bool atEnd, QByteArray &out)
{
    m_pending.feed(block, atEnd, [&](QByteArrayView piece, qint64 start, bool pieceEnds) {
        return convertPiece(piece, start, pieceEnds, out);
    });
}

template <typename Kernel>
ScanResult CharacterTablePath::scan(const uchar *bytes, qsizetype size, bool atEnd,
                                    OutputTableSink<Kernel> &sink) const
{
    if (m_legacyInput)
        return scanLegacy<Kernel>(*m_legacyInput, bytes, size, atEnd, sink);
    if (m_utf16Input) {
        const bool littleEndian = m_input.byteOrder() == Encoding::ByteOrder::LittleEndian;
        return scanUtf16<Kernel>(bytes, size, littleEndian, atEnd, sink);
    }
    return scanUtf8<Kernel>(bytes, size, atEnd, sink);
}

// UTF-16 to UTF-16 is unit for unit, surrogate halves included (the table keeps them): only a
// byte left over at the end of the input can be wrong.
qsizetype CharacterTablePath::mapUtf16Units(QByteArrayView piece, qint64 start, bool atEnd,
                                            QByteArray &out) const
{
    const qsizetype units = piece.size() / 2;
    const qsizetype before = out.size();
    out.resize(before + units * 2);
    const auto *in = reinterpret_cast<const uchar *>(piece.data());
    auto *written = reinterpret_cast<uchar *>(out.data()) + before;
    const bool inLittle = m_input.byteOrder() == Encoding::ByteOrder::LittleEndian;
    const bool outLittle = m_output.byteOrder() == Encoding::ByteOrder::LittleEndian;
    const char16_t *table = m_conversion.data();
    if (inLittle)
        outLittle ? mapUnits<true, true>(in, written, units, table)
                  : mapUnits<true, false>(in, written, units, table);
    else
        outLittle ? mapUnits<false, true>(in, written, units, table)
                  : mapUnits<false, false>(in, written, units, table);
    if (piece.size() % 2 != 0 && atEnd)
        throw StreamError::invalidInput(m_input.name(), start + units * 2);
    return units * 2;
}

qsizetype CharacterTablePath::convertPiece(QByteArrayView piece, qint64 start, bool atEnd,
                                           QByteArray &out)
{
    if (m_utf16Input && m_output.unitWidth() == 2)
        return mapUtf16Units(piece, start, atEnd, out);
    return wide::withActiveKernel(
        [&](auto kernel) { return convertPieceWith<decltype(kernel)>(piece, start, atEnd, out); });
}

template <typename Kernel>
qsizetype CharacterTablePath::convertPieceWith(QByteArrayView piece, qint64 start, bool atEnd,
                                               QByteArray &out)
{
    const qsizetype before = out.size();
    out.resize(before + OutputTableSink<Kernel>::room(piece.size()));
    OutputTableSink<Kernel> sink(m_table, reinterpret_cast<uchar *>(out.data()) + before);
    const auto *bytes = reinterpret_cast<const uchar *>(piece.data());
    const ScanResult scanned = scan(bytes, piece.size(), atEnd, sink);
    out.resize(reinterpret_cast<char *>(sink.end()) - out.constData());
    if (scanned.stoppedAt < 0)
        return scanned.consumed;

    const qint64 offset = start + scanned.stoppedAt;
    const CharacterOutputTable::Lookup &refusal = sink.refusal();
    if (!scanned.stoppedBySink ||
        refusal.failure == CharacterOutputTable::Lookup::Failure::InvalidInput)
        throw StreamError::invalidInput(m_input.name(), offset);
    // A byte order mark goes where the output encoding has no way to write one.
    if (offset == 0 && refusal.codePoint == kByteOrderMark && !m_output.canWriteByteOrderMark()) {
        const qsizetype skipped = scanned.stoppedAt + sink.refusedLength();
        return skipped + convertPiece(piece.sliced(skipped), start + skipped, atEnd, out);
    }
    throw StreamError::unencodableCharacter(
        m_output.name(), offset, refusal.codePoint,
        inputCharacterAt(bytes + scanned.stoppedAt, piece.size() - scanned.stoppedAt));
}

// The input character at `bytes`, which the scan read whole: the one the table converted.
char32_t CharacterTablePath::inputCharacterAt(const uchar *bytes, qsizetype size) const
{
    if (m_legacyInput) {
        const LegacyDecodeTable::Character character = m_legacyInput->characterAt(bytes);
        return character.key < 0 ? 0 : m_legacyInput->unitOf(character.key).value_or(0);
    }
    if (m_utf16Input) {
        const bool little = m_input.byteOrder() == Encoding::ByteOrder::LittleEndian;
        const auto unitAt = [&](qsizetype at) {
            return char16_t(little ? bytes[at] | (bytes[at + 1] << 8)
                                   : (bytes[at] << 8) | bytes[at + 1]);
        };
        const char16_t unit = unitAt(0);
        if (QChar::isHighSurrogate(unit) && size >= 4 && QChar::isLowSurrogate(unitAt(2)))
            return QChar::surrogateToUcs4(unit, unitAt(2));
        return unit;
    }
    return utf8::codePointAt(bytes, size);
}

} // namespace morvelle
