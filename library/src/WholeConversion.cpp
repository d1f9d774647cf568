/*
 * Converts a complete text in one go, to the converted text or to its ambiguity records. The
 * converter is told that the text ends here, so it holds nothing back for later input. An invalid
 * byte ends the call with an exception, and the output made before it is dropped, unlike in a
 * stream.
 */
#include "WholeConversion.h"

#include "AmbiguityRecordWriter.h"
#include "CallFailure.h"
#include "PartedText.h"

namespace morvelle::library
{

QByteArrayView callerText(const char *utf8, std::size_t length)
{
    // NULL with a length of 0 passes and gives an empty view.
    requireText(utf8, length);
    return QByteArrayView(utf8, static_cast<qsizetype>(length));
}

QByteArray convertWhole(const morvelle_converter &c, QByteArrayView text,
                        ConversionDetails *details)
{
    QByteArray out;
    // Most conversions keep the length; a little room spares a reallocation where phrases grow.
    out.reserve(text.size() + text.size() / 16 + 16);
    const ConversionStep step = c.converter->convertUtf8(text, true, out, details);
    if (step.invalidAt >= 0)
        throw invalidUtf8At(text, step.invalidAt);
    return out;
}

std::vector<QByteArray> convertPieces(const morvelle_converter &c, QByteArrayView text)
{
    // Both conditions must hold before threads are used; a handle opened without
    // MORVELLE_OPEN_PARALLEL has one thread and takes the plain path for every length.
    if (c.threads > 1 && text.size() >= kPartedTextMinimum)
        return convertInParts(*c.converter, text, c.threads);
    std::vector<QByteArray> pieces;
    pieces.push_back(convertWhole(c, text));
    return pieces;
}

const std::shared_ptr<const phrase::PhraseConverter> &requirePhrase(const morvelle_converter &c)
{
    // The reference returned below is to the handle's own pointer, so a caller that outlives the
    // handle has to copy it.
    if (!c.phrase)
        throw usageFailure(QStringLiteral("%1 converts character by character, with one "
                                          "candidate a character: it has no ambiguity records")
                               .arg(QString::fromUtf8(c.name)));
    return c.phrase;
}

QByteArray ambiguityRecords(const morvelle_converter &c, QByteArrayView text)
{
    // A new writer for each call: source numbers start at 0 again and the totals cover this text
    // alone.
    phrase::AmbiguityRecordWriter writer(requirePhrase(c));
    QByteArray records;
    const ConversionStep step = writer.write(text, true, records);
    if (step.invalidAt >= 0)
        throw invalidUtf8At(text, step.invalidAt);
    return records;
}

} // namespace morvelle::library
