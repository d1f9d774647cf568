/*
 * Turns input into UTF-8, runs the converter on it and writes the result in the output encoding.
 * convert feeds pieces through m_pending to convertThroughUtf8, which picks a decoder by input
 * encoding and one of three ways out: straight into the output, encoded by m_writer, or piece by
 * piece with unchanged input bytes kept. The converter's consumed length and the source of an
 * unwritable character are counted in UTF-8 bytes and mapped back by inputOffsetOf. At a UTF-16
 * unit that UTF-8 cannot hold, handOver creates a Utf16WorkingPath, and later calls of convert go
 * there.
 */
#include "Utf8WorkingPath.h"

#include "LegacyDecodeTable.h"
#include "StreamError.h"
#include "UnwritableSource.h"
#include "Utf16WorkingPath.h"

namespace morvelle
{

namespace
{

const QByteArrayView kUtf8ByteOrderMark("\xEF\xBB\xBF");

std::optional<LegacyUtf8Decoder> legacyDecoder(const Encoding &input, const Encoding &output)
{
    if (!LegacyDecodeTable::covers(input.family()))
        return std::nullopt;
    // The flag says whether text returns to the encoding it came from, the case where input bytes
    // can be copied unchanged.
    return LegacyUtf8Decoder(input, input == output);
}

std::optional<UnitUtf8Decoder> unitDecoder(const Encoding &input)
{
    if (input.unitWidth() == 0)
        return std::nullopt;
    return UnitUtf8Decoder(input);
}

} // namespace

Utf8WorkingPath::Utf8WorkingPath(std::shared_ptr<const TextConverter> converter,
                                 const Encoding &input, const Encoding &output)
    : m_converter(std::move(converter)), m_input(input), m_output(output),
      m_decoder(legacyDecoder(input, output)), m_unitDecoder(unitDecoder(input)), m_writer(output)
{
}

void Utf8WorkingPath::convert(QByteArrayView block, bool atEnd, QByteArray &out)
{
    if (m_fallback) {
        convertByFallback(block, atEnd, out);
        return;
    }
    m_pending.feed(block, atEnd, [&](QByteArrayView piece, qint64 start, bool pieceEnds) {
        return convertThroughUtf8(piece, start, pieceEnds, out);
    });
}

qsizetype Utf8WorkingPath::convertThroughUtf8(QByteArrayView input, qint64 start, bool atEnd,
                                              QByteArray &out)
{
    Piece piece{input, start, input, atEnd, false};
    qsizetype invalidAt = -1;
    if (m_decoder) {
        const LegacyUtf8Decoder::Decoded decoded = m_decoder->decode(input, atEnd);
        piece.utf8 = decoded.utf8;
        piece.unfaithful = decoded.unfaithful;
        invalidAt = decoded.errorAt;
        // An invalid byte makes this the last text, so the converter is told not to wait for more,
        // and the text before the error is written before the throw below.
        piece.atEnd = atEnd || invalidAt >= 0;
    } else if (m_unitDecoder) {
        const UnitUtf8Decoder::Decoded decoded = m_unitDecoder->decode(input, atEnd);
        piece.utf8 = decoded.utf8;
        invalidAt = decoded.errorAt;
        piece.atEnd = (atEnd && decoded.stoppedAt < 0) || invalidAt >= 0;
        if (decoded.stoppedAt >= 0) {
            // What the converter consumes before the unit goes this way, the rest the other.
            const qsizetype consumed =
                convertThroughUtf8(input.first(decoded.stoppedAt), start, false, out);
            // If the unit is at byte 10 and the converter consumed 6, the other path starts at
            // byte 6, so held-back text is converted together with what follows it. The sum is the
            // size of the whole input.
            return consumed + handOver(input.sliced(consumed), start + consumed, atEnd, out);
        }
    }
    ConversionDetails details;
    details.wantSources = piece.unfaithful;
    // UTF-8 output holds every character as it is, a byte order mark too: it goes straight out.
    const bool straight = m_output.isUtf8() && !piece.unfaithful;
    QByteArray &converted = straight ? out : m_converted;
    const qsizetype before = straight ? out.size() : 0;
    m_converted.resize(0);
    const ConversionStep step = m_converter->convertUtf8(piece.utf8, piece.atEnd, converted,
                                                         piece.unfaithful ? &details : nullptr);
    if (step.invalidAt >= 0)
        invalidAt = step.invalidAt; // UTF-8 input, where offsets are the input's
    // The flag stays set while nothing has been written, because handOver passes it on.
    if (straight)
        m_atStart = m_atStart && out.size() == before;
    else if (piece.unfaithful)
        writeKeepingPieces(piece, details, step.consumed, out);
    else
        write(piece, out);
    // Comes after the writing, so an unencodable character ahead of the bad byte is the error that
    // gets reported.
    if (invalidAt >= 0)
        throw StreamError::invalidInput(m_input.name(), start + invalidAt);
    return inputOffsetOf(step.consumed);
}

void Utf8WorkingPath::write(const Piece &piece, QByteArray &out)
{
    const qsizetype from = dropByteOrderMark();
    const qsizetype failed = m_writer.write(QByteArrayView(m_converted).sliced(from), out);
    // The writer saw the text without the mark, while the search needs an offset into m_converted,
    // so from is added back.
    if (failed >= 0)
        throwUnencodable(piece, findUnwritableSource(*m_converter, piece.utf8, piece.atEnd,
                                                     m_converted, from + failed));
}

// Piece by piece: one the converter left as it was keeps its input bytes, any other is encoded.
void Utf8WorkingPath::writeKeepingPieces(const Piece &piece, const ConversionDetails &details,
                                         qsizetype consumed, QByteArray &out)
{
    const qsizetype from = dropByteOrderMark();
    std::vector<qsizetype> utf8Offsets;
    for (const SourcePiece &source : details.sources)
        utf8Offsets.push_back(source.inputOffset);
    // The consumed length closes the last piece, so that entry i + 1 exists for each piece i.
    utf8Offsets.push_back(consumed);
    const std::vector<qsizetype> inputOffsets = m_decoder->inputOffsetsOf(utf8Offsets);
    const QByteArrayView converted(m_converted);
    for (size_t i = 0; i < details.sources.size(); ++i) {
        const SourcePiece &source = details.sources[i];
        const qsizetype outputEnd =
            i + 1 < details.sources.size() ? details.sources[i + 1].outputOffset : converted.size();
        // A dropped mark moves the start of the first piece from 0 to 3. A piece holding just the
        // mark is then empty and skipped; a longer one fails the offset test below and is encoded,
        // since copying its input bytes would bring the mark back.
        const qsizetype outputStart = std::max(source.outputOffset, from);
        if (outputStart >= outputEnd)
            continue;
        const QByteArrayView written = converted.sliced(outputStart, outputEnd - outputStart);
        if (outputStart == source.outputOffset &&
            written ==
                piece.utf8.sliced(source.inputOffset, utf8Offsets[i + 1] - source.inputOffset)) {
            out.append(piece.input.sliced(inputOffsets[i], inputOffsets[i + 1] - inputOffsets[i]));
            continue;
        }
        const qsizetype failed = m_writer.write(written, out);
        if (failed >= 0)
            throwUnencodable(piece, unwritableSource(details.sources, piece.utf8.first(consumed),
                                                     converted, outputStart + failed));
    }
}

// A byte order mark goes where the output encoding has no way to write one.
qsizetype Utf8WorkingPath::dropByteOrderMark()
{
    // An empty conversion leaves m_atStart set, so a mark still counts when the first text comes
    // out of a later piece. After that text the result is 0, and U+FEFF is a character like any
    // other.
    if (!m_atStart || m_converted.isEmpty())
        return 0;
    m_atStart = false;
    return !m_output.canWriteByteOrderMark() && m_converted.startsWith(kUtf8ByteOrderMark)
               ? kUtf8ByteOrderMark.size()
               : 0;
}

void Utf8WorkingPath::throwUnencodable(const Piece &piece, const UnwritableSource &source)
{
    throw StreamError::unencodableCharacter(m_output.name(),
                                            piece.start + inputOffsetOf(source.inputOffset),
                                            source.outputCodePoint, source.inputCodePoint);
}

qsizetype Utf8WorkingPath::inputOffsetOf(qsizetype utf8Offset) const
{
    // For a two-byte GBK character that takes three bytes in UTF-8, the offset after it is 3 here
    // and 2 in the input. UTF-8 input has no decoder, and its offsets are already the input's.
    if (m_unitDecoder)
        return m_unitDecoder->inputOffsetOf(utf8Offset);
    return m_decoder ? m_decoder->inputOffsetOf(utf8Offset) : utf8Offset;
}

// The rest of the stream goes through UTF-16, which holds every unit as it came.
qsizetype Utf8WorkingPath::handOver(QByteArrayView rest, qint64 start, bool atEnd, QByteArray &out)
{
    // The new path must know whether text has been written, or it would take a later U+FEFF for a
    // byte order mark.
    m_fallback = std::make_unique<Utf16WorkingPath>(m_converter, m_input, m_output, m_atStart);
    m_fallbackStart = start;
    convertByFallback(rest, atEnd, out);
    return rest.size();
}

void Utf8WorkingPath::convertByFallback(QByteArrayView block, bool atEnd, QByteArray &out)
{
    try {
        m_fallback->convert(block, atEnd, out);
    } catch (const StreamError &error) {
        // The fallback counts its input from 0 at the point of takeover: with a takeover at 4096,
        // an error it places at 10 belongs at 4106 of the stream.
        throw error.movedBy(m_fallbackStart);
    }
}

} // namespace morvelle
