#pragma once

#include "PhraseConverter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <deque>
#include <functional>
#include <memory>

namespace morvelle::phrase
{

// Converts UTF-8 text and writes what the reference converter's --ambiguities writes: JSON
// lines, {"def":SOURCE} the first time a source is seen (its index is the count of sources
// before it), {"lit":TEXT} for converted text without ambiguity, {"amb":{"t":TEXT,"s":INDEX}}
// for an ambiguous piece, and at the end {"end":{"output_bytes":N,"ambiguities":N,
// "sources":N}}. Strings are escaped as the reference's JSON writer escapes them: '"', '\',
// and control characters only (\b \t \n \f \r, else \u00XX), everything else as it is.
//
// Records come in windows, as the reference makes them: a window's new sources first, then its
// text. A window ends where the reference's does (referenceWindowEnd(), near each MiB of the
// input), so the records depend on the text alone, never on how it is offered; up to a MiB
// there is one window. The reference converts each window apart, so a phrase across a window's
// end is cut in two there; here the text is converted whole, and a window that would cut a
// phrase ends after it instead. Elsewhere the records are the reference's, byte for byte.
class AmbiguityRecordWriter
{
public:
    // What converts the text the writer is offered, as PhraseConverter::convertUtf8Ambiguities()
    // does (for text converted in parts elsewhere, what hands over their results in turn).
    using Conversion = std::function<ConversionStep(
        QByteArrayView text, bool atEnd, QByteArray &out, std::vector<AmbiguousPiece> &pieces,
        std::vector<SourcePiece> *places)>;

    explicit AmbiguityRecordWriter(std::shared_ptr<const PhraseConverter> converter);
    explicit AmbiguityRecordWriter(Conversion conversion);

    // As TextConverter::convertUtf8(): converts a prefix of `text` (the rest is offered again
    // with what follows), appending the records of every window it completes. `atEnd` ends
    // the stream with the end record. On invalid input, the records of what precedes it and
    // no end record.
    ConversionStep write(QByteArrayView text, bool atEnd, QByteArray &records);

private:
    struct Converted;
    void addToWindow(const Converted &converted, qsizetype outputFrom, qsizetype outputTo);
    void flushWindow(QByteArray &records);
    void writeEnd(QByteArray &records) const;

    Conversion m_conversion;
    QHash<QByteArray, qsizetype> m_sourceIndex;
    qint64 m_consumed = 0;           // of the stream, before the text offered now
    qint64 m_nextRead = kFirstRead;  // the end of the reference's next read not yet in
    std::deque<qint64> m_windowEnds; // of the reads that are in, where windows should end
    QByteArray m_windowOutput;
    std::vector<AmbiguousPiece> m_windowPieces;
    qint64 m_outputBytes = 0;
    qint64 m_ambiguities = 0;

    static constexpr qint64 kFirstRead = 1024 * 1024;
};

} // namespace morvelle::phrase
