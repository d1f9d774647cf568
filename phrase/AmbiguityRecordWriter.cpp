/*
 * Converts UTF-8 text chunk by chunk and writes the result as JSON records, one per line, with the
 * ambiguous pieces set apart from the plain output. Calls to write gather output and pieces in a
 * window, which is flushed when it has taken in enough input or the text ends. Source numbers and
 * totals outlive the windows, so one writer serves one text and must be given its chunks in order.
 */
#include "AmbiguityRecordWriter.h"

namespace morvelle::phrase
{

namespace
{

// Counted in consumed input bytes and tested after a chunk is converted, so a window can run past
// it by most of a chunk.
constexpr qsizetype kWindow = 1024 * 1024;

void appendJsonString(QByteArray &out, QByteArrayView text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.append('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\').append(c);
        } else if (byte >= 0x20) {
            out.append(c);
        } else if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            const char letter = c == '\b'   ? 'b'
                                : c == '\t' ? 't'
                                : c == '\n' ? 'n'
                                : c == '\f' ? 'f'
                                            : 'r';
            out.append('\\').append(letter);
        } else {
            out.append("\\u00").append(kHex[byte >> 4]).append(kHex[byte & 0xF]);
        }
    }
    out.append('"');
}

// The key goes in unescaped, so it must need no escaping.
void appendRecord(QByteArray &out, const char *key, QByteArrayView text)
{
    out.append("{\"").append(key).append("\":");
    appendJsonString(out, text);
    out.append("}\n");
}

} // namespace

AmbiguityRecordWriter::AmbiguityRecordWriter(std::shared_ptr<const PhraseConverter> converter)
    : m_converter(std::move(converter))
{
}

ConversionStep AmbiguityRecordWriter::write(QByteArrayView text, bool atEnd, QByteArray &records)
{
    const qsizetype outputStart = m_windowOutput.size();
    std::vector<AmbiguousPiece> pieces;
    const ConversionStep step =
        m_converter->convertUtf8Ambiguities(text, atEnd, m_windowOutput, pieces);
    for (AmbiguousPiece &piece : pieces) {
        // Offsets arrive relative to this call's output; with 100 bytes already in the window, 5
        // becomes 105.
        piece.outputOffset += outputStart;
        m_windowPieces.push_back(std::move(piece));
    }
    m_windowInput += step.consumed;
    // Invalid input flushes too, so what was converted before it still gets its records, but no
    // end record follows.
    const bool ended = atEnd || step.invalidAt >= 0;
    if (ended || m_windowInput >= kWindow)
        flushWindow(records);
    if (atEnd && step.invalidAt < 0)
        writeEnd(records);
    return step;
}

void AmbiguityRecordWriter::flushWindow(QByteArray &records)
{
    std::vector<qsizetype> indexOfPiece;
    for (const AmbiguousPiece &piece : m_windowPieces) {
        auto known = m_sourceIndex.constFind(piece.source);
        if (known == m_sourceIndex.cend()) {
            // The size before insertion is the new number, so sources count from 0, and a repeated
            // source reuses its number.
            known = m_sourceIndex.insert(piece.source, m_sourceIndex.size());
            appendRecord(records, "def", piece.source);
        }
        indexOfPiece.push_back(*known);
    }
    // Everything before `written` is already in records. Pieces must be in output order and not
    // overlap: for 10 bytes with a piece at 4 of length 3, the records cover 0 to 3, 4 to 6 and 7
    // to 9.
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
    m_outputBytes += m_windowOutput.size();
    m_ambiguities += qint64(m_windowPieces.size());
    // The source numbers are kept, since later windows may refer to them.
    m_windowOutput.clear();
    m_windowPieces.clear();
    m_windowInput = 0;
}

void AmbiguityRecordWriter::writeEnd(QByteArray &records) const
{
    records.append("{\"end\":{\"output_bytes\":")
        .append(QByteArray::number(m_outputBytes))
        .append(",\"ambiguities\":")
        .append(QByteArray::number(m_ambiguities))
        .append(",\"sources\":")
        .append(QByteArray::number(m_sourceIndex.size()))
        .append("}}\n");
}

} // namespace morvelle::phrase
