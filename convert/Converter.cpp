/*
 * Converts text by one array read per UTF-16 unit, so the length never changes and a result can
 * overwrite its source.
 */
#include "Converter.h"

namespace morvelle
{

void convertUnits(const char16_t *in, char16_t *out, qsizetype count, const ConversionTable &table)
{
    const char16_t *units = table.data();
    for (qsizetype i = 0; i < count; ++i)
        out[i] = units[in[i]];
}

QString convertText(QStringView text, const Dictionary &dictionary)
{
    QString result(text.size(), Qt::Uninitialized);
    convertUnits(text.utf16(), reinterpret_cast<char16_t *>(result.data()), text.size(),
                 dictionary.table());
    return result;
}

void convertInPlace(QString &text, const Dictionary &dictionary)
{
    // The non-const data() detaches a shared QString, so other copies of the text keep their
    // content.
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    convertUnits(units, units, text.size(), dictionary.table());
}

} // namespace morvelle
