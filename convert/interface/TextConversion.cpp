/*
 * Converts a whole text in one call, with or without the converter's marks.
 */
#include "TextConversion.h"

namespace morvelle
{

ConvertedText convertWithMarks(const TextConverter &converter, QStringView text)
{
    ConvertedText converted;
    ConversionDetails details;
    details.wantMarks = true;
    converted.text.reserve(text.size());
    // The output is empty before this single call, so the marks' offsets count from the start of
    // the converted text.
    converter.convertUtf16(text, true, converted.text, &details);
    converted.marks = std::move(details.marks);
    return converted;
}

QString convertText(const TextConverter &converter, QStringView text)
{
    QString converted;
    converted.reserve(text.size());
    converter.convertUtf16(text, true, converted);
    return converted;
}

} // namespace morvelle
