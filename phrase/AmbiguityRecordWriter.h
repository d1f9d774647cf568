#pragma once

#include "PhraseConverter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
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
// Records come in windows of about a MiB of input, as the reference reads its input: a
// window's new sources first, then its text. Up to a MiB the records are the reference's;
// beyond, its windows end where it cut the text and converts each window apart from the next
// (changing phrases across the cut), ours at the first safe place after each MiB, so the
// "lit" records split elsewhere and the converted text differs where the reference's did.
class AmbiguityRecordWriter
{
public:
    explicit AmbiguityRecordWriter(std::shared_ptr<const PhraseConverter> converter);

    // As TextConverter::convertUtf8(): converts a prefix of `text` (the rest is offered again
    // with what follows), appending the records of every window it completes. `atEnd` ends
    // the stream with the end record. On invalid input, the records of what precedes it and
    // no end record.
    ConversionStep write(QByteArrayView text, bool atEnd, QByteArray &records);

private:
    void flushWindow(QByteArray &records);
    void writeEnd(QByteArray &records) const;

    std::shared_ptr<const PhraseConverter> m_converter;
    QHash<QByteArray, qsizetype> m_sourceIndex;
    qsizetype m_windowInput = 0;
    QByteArray m_windowOutput;
    std::vector<AmbiguousPiece> m_windowPieces;
    qint64 m_outputBytes = 0;
    qint64 m_ambiguities = 0;
};

} // namespace morvelle::phrase
