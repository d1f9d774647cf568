/*
 * Replaces characters and writes them in the output encoding block by block. m_pending hands
 * convertPiece each piece with its input offset; there a scanner reads characters and a sink
 * writes the bytes the lookup table gives. What stops the scan decides the outcome: bad input or a
 * character the output cannot hold becomes a StreamError, while a leading byte order mark it
 * cannot write is skipped.
 */
#include "CharacterTablePath.h"

#include "LegacyScan.h"
#include "OutputTableSink.h"
#include "StreamError.h"
#include "Utf8Scan.h"

namespace morvelle
{

namespace
{

constexpr char32_t kByteOrderMark = 0xFEFF;

// Null for a family the legacy table does not cover; convertPiece then scans the input as UTF-8.
const LegacyDecodeTable *legacyTableOf(const Encoding &encoding)
{
    return LegacyDecodeTable::covers(encoding.family()) ? &LegacyDecodeTable::of(encoding.family())
                                                        : nullptr;
}

CharacterOutputTable::SourceBytes sourceBytesFor(const Encoding &input, const Encoding &output)
{
    return input == output ? CharacterOutputTable::SourceBytes::KeepUnconverted
                           : CharacterOutputTable::SourceBytes::Ignore;
}

} // namespace

// m_table's constructor takes m_legacyInput and the address of m_conversion, so both must stay
// declared before it.
CharacterTablePath::CharacterTablePath(CharacterTable table, const Encoding &input,
                                       const Encoding &output)
    : m_conversion(std::move(table)), m_input(input), m_output(output),
      m_legacyInput(legacyTableOf(input)),
      m_table(m_legacyInput, &m_conversion, CharacterEncoder(output), sourceBytesFor(input, output))
{
}

void CharacterTablePath::convert(QByteArrayView block, bool atEnd, QByteArray &out)
{
    m_pending.feed(block, atEnd, [&](QByteArrayView piece, qint64 start, bool pieceEnds) {
        return convertPiece(piece, start, pieceEnds, out);
    });
}

qsizetype CharacterTablePath::convertPiece(QByteArrayView piece, qint64 start, bool atEnd,
                                           QByteArray &out)
{
    const qsizetype before = out.size();
    out.resize(before + OutputTableSink::room(piece.size()));
    OutputTableSink sink(m_table, reinterpret_cast<uchar *>(out.data()) + before);
    const auto *bytes = reinterpret_cast<const uchar *>(piece.data());
    const ScanResult scan = m_legacyInput
                                ? scanLegacy(*m_legacyInput, bytes, piece.size(), atEnd, sink)
                                : scanUtf8(bytes, piece.size(), atEnd, sink);
    out.resize(reinterpret_cast<char *>(sink.end()) - out.constData());
    if (scan.stoppedAt < 0)
        return scan.consumed;

    const qint64 offset = start + scan.stoppedAt;
    const CharacterOutputTable::Lookup &refusal = sink.refusal();
    // When the scanner itself stopped, the sink refused nothing, so its refusal is read only after
    // a stop by the sink.
    if (!scan.stoppedBySink ||
        refusal.failure == CharacterOutputTable::Lookup::Failure::InvalidInput)
        throw StreamError::invalidInput(m_input.name(), offset);
    // A byte order mark goes where the output encoding has no way to write one.
    if (offset == 0 && refusal.codePoint == kByteOrderMark && !m_output.canWriteByteOrderMark()) {
        // The return value counts the mark's bytes as consumed too. The nested call starts past
        // offset 0, so it cannot skip a second mark: a later U+FEFF is an error.
        const qsizetype skipped = scan.stoppedAt + sink.refusedLength();
        return skipped + convertPiece(piece.sliced(skipped), start + skipped, atEnd, out);
    }
    throw StreamError::unencodableCharacter(m_output.name(), offset, refusal.codePoint);
}

} // namespace morvelle
