/*
 * Turns text into JSON records, one a line: the plain stretches of the converted output, its
 * ambiguous pieces, each distinct source of such pieces, and the totals at the end. Output
 * collects in a window that may stay open over several calls and is written out once the input
 * passes the window's end. Those ends are counted from the start of the whole input, so they do
 * not follow the sizes of the texts passed in. The caller passes again, at the front of the next
 * text, whatever a call did not consume.
 */
#include "AmbiguityRecordWriter.h"

#include "AmbiguityWindows.h"

#include <algorithm>

namespace morvelle::phrase
{

namespace
{

bool needsEscape(char c)
{
    // The cast matters where char is signed: the bytes of a multi-byte character would be negative
    // there and count as control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
}

void appendJsonString(QByteArray &out, QByteArrayView text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.append('"');
    for (qsizetype at = 0; at < text.size(); ++at) {
        // What needs no escape goes in one piece.
        const qsizetype plain = at;
        // Bytes from 0x80 on are copied as they are, so the records stay UTF-8.
        while (at < text.size() && !needsEscape(text[at]))
            ++at;
        out.append(text.sliced(plain, at - plain));
        if (at == text.size())
            break;
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\').append(c);
        } else if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            const char letter = c == '\b'   ? 'b'
                                : c == '\t' ? 't'
                                : c == '\n' ? 'n'
                                : c == '\f' ? 'f'
                                            : 'r';
            out.append('\\').append(letter);
        } else {
            // The control characters without a short form; the byte 0x1B gives the digits 001B.
            out.append("\\u00").append(kHex[byte >> 4]).append(kHex[byte & 0xF]);
        }
    }
    out.append('"');
}

void appendRecord(QByteArray &out, const char *key, QByteArrayView text)
{
    // The key is written unescaped, so it has to be plain text such as "lit".
    out.append("{\"").append(key).append("\":");
    appendJsonString(out, text);
    out.append("}\n");
}

} // namespace

// What one call of the converter gave: its output, its ambiguous pieces and the places where
// its input and output line up (its start, each piece of every walk, its end).
struct AmbiguityRecordWriter::Converted {
    QByteArray output;
    std::vector<AmbiguousPiece> pieces;
    std::vector<SourcePiece> places;
};

AmbiguityRecordWriter::AmbiguityRecordWriter(std::shared_ptr<const PhraseConverter> converter)
    : m_conversion([converter = std::move(converter)](
                       QByteArrayView text, bool atEnd, QByteArray &out,
                       std::vector<AmbiguousPiece> &pieces, std::vector<SourcePiece> *places) {
          // The closure owns a share of the converter, which keeps it alive as long as the writer.
          return converter->convertUtf8Ambiguities(text, atEnd, out, pieces, places);
      })
{
}

AmbiguityRecordWriter::AmbiguityRecordWriter(Conversion conversion)
    : m_conversion(std::move(conversion))
{
}

ConversionStep AmbiguityRecordWriter::write(QByteArrayView text, bool atEnd, QByteArray &records)
{
    // Every read the text completes ends a window; it is worked out while the text before the
    // read's end is still at hand.
    const qint64 available = m_consumed + text.size();
    // m_nextRead counts from the start of the input and `text` from m_consumed: with 1000 bytes
    // consumed, a read ending at 1500 ends at offset 500 here. Moving it on at once makes each
    // read count once, though its text may be passed again.
    for (; m_nextRead <= available; m_nextRead += kAmbiguityRead)
        m_windowEnds.push_back(m_consumed +
                               referenceWindowEnd(text, qsizetype(m_nextRead - m_consumed)));
    // Text close to the next read's end waits until that read is in (at the end, none comes).
    const qsizetype limit =
        atEnd ? text.size()
              : qsizetype(std::clamp<qint64>(m_nextRead - kAmbiguityLookBack - m_consumed, 0,
                                             text.size()));
    const bool final = atEnd && limit == text.size();
    Converted converted;
    // Say 1000 bytes are consumed, the next read ends at 1500 and the look-back is 100: then only
    // the first 400 bytes go in, and the rest comes again with the next call.
    const ConversionStep step = m_conversion(text.first(limit), final, converted.output,
                                             converted.pieces, &converted.places);
    // With an invalid byte, everything before it counts as consumed, so the windows ending there
    // are still closed below.
    const qsizetype consumed = step.invalidAt >= 0 ? step.invalidAt : step.consumed;
    // This last place makes the search below sure to succeed: the loop handles only window ends up
    // to `consumed`, and this place lies exactly there.
    converted.places.push_back({consumed, converted.output.size()});
    qsizetype windowFrom = 0;
    while (!m_windowEnds.empty() && m_windowEnds.front() <= m_consumed + consumed) {
        // A window ends at the first place where input and output line up from its end on:
        // where no phrase spans its end, there.
        const qint64 end = m_windowEnds.front() - m_consumed;
        // With places at the input offsets 0, 7 and 12, a window end at 10 moves to 12, so the
        // piece from 7 to 12 stays whole.
        const auto place =
            std::find_if(converted.places.begin(), converted.places.end(),
                         [end](const SourcePiece &piece) { return piece.inputOffset >= end; });
        // Two window ends can move to the same place. The second window is then empty and writes
        // no record.
        const qsizetype outputEnd = std::max(windowFrom, place->outputOffset);
        addToWindow(converted, windowFrom, outputEnd);
        flushWindow(records);
        m_windowEnds.pop_front();
        windowFrom = outputEnd;
    }
    // What follows the last closed window stays in the open one until a later call reaches its
    // end.
    addToWindow(converted, windowFrom, converted.output.size());
    // Moved on only now, because the loop above measures window ends against the old value.
    m_consumed += consumed;
    if (step.invalidAt >= 0) {
        // The output before the bad byte is written, but no end record: its absence tells a reader
        // that the text was not completed.
        flushWindow(records);
        return {consumed, step.invalidAt};
    }
    if (final) {
        flushWindow(records);
        writeEnd(records);
    }
    return {consumed, -1};
}

void AmbiguityRecordWriter::addToWindow(const Converted &converted, qsizetype outputFrom,
                                        qsizetype outputTo)
{
    // Shifts offsets from this call's output to the window's, and must be taken before the append.
    // With 30 bytes in the window and outputFrom 100, the base is -70, and a piece at 104 lands at
    // 34.
    const qsizetype base = m_windowOutput.size() - outputFrom;
    m_windowOutput.append(
        QByteArrayView(converted.output).sliced(outputFrom, outputTo - outputFrom));
    for (const AmbiguousPiece &piece : converted.pieces) {
        // The half-open range puts a piece in the window where it begins, so no piece is taken
        // twice.
        if (piece.outputOffset >= outputFrom && piece.outputOffset < outputTo)
            m_windowPieces.push_back({piece.outputOffset + base, piece.outputLength, piece.source});
    }
}

void AmbiguityRecordWriter::flushWindow(QByteArray &records)
{
    // Definitions are written first, so that a reader knows every source before a record refers to
    // it by number.
    std::vector<qsizetype> indexOfPiece;
    for (const AmbiguousPiece &piece : m_windowPieces) {
        auto known = m_sourceIndex.constFind(piece.source);
        if (known == m_sourceIndex.cend()) {
            // The size before the insertion becomes the number: the first source gets 0. The table
            // lasts as long as the writer, so a source met again in a later window is not defined
            // again.
            known = m_sourceIndex.insert(piece.source, m_sourceIndex.size());
            appendRecord(records, "def", piece.source);
        }
        indexOfPiece.push_back(*known);
    }
    // The pieces must be in output order for this to work. For the output "abcXYde" with a piece
    // at 3 of length 2, the records are lit "abc", amb "XY" and lit "de".
    qsizetype written = 0;
    for (std::size_t k = 0; k < m_windowPieces.size(); ++k) {
        const AmbiguousPiece &piece = m_windowPieces[k];
        if (piece.outputOffset > written)
            appendRecord(
                records, "lit",
                QByteArrayView(m_windowOutput).sliced(written, piece.outputOffset - written));
        records.append("{\"amb\":{\"t\":");
        appendJsonString(
            records, QByteArrayView(m_windowOutput).sliced(piece.outputOffset, piece.outputLength));
        records.append(",\"s\":").append(QByteArray::number(indexOfPiece[k])).append("}}\n");
        written = piece.outputOffset + piece.outputLength;
    }
    if (m_windowOutput.size() > written)
        appendRecord(records, "lit", QByteArrayView(m_windowOutput).sliced(written));
    // Added up at each flush, so the totals are complete only when the last window has been
    // flushed before writeEnd().
    m_outputBytes += m_windowOutput.size();
    m_ambiguities += qint64(m_windowPieces.size());
    m_windowOutput.resize(0); // its room kept for the next window
    m_windowPieces.clear();
}

void AmbiguityRecordWriter::writeEnd(QByteArray &records) const
{
    // The byte count is that of the converted text, not of the records, and the sources are the
    // distinct ones.
    records.append("{\"end\":{\"output_bytes\":")
        .append(QByteArray::number(m_outputBytes))
        .append(",\"ambiguities\":")
        .append(QByteArray::number(m_ambiguities))
        .append(",\"sources\":")
        .append(QByteArray::number(m_sourceIndex.size()))
        .append("}}\n");
}

} // namespace morvelle::phrase
