#pragma once

#include "ConversionTable.h"
#include "Dictionary.h"

#include <QString>

namespace morvelle
{

// Replaces each UTF-16 code unit by its table entry. Everything that is no key, line breaks,
// spaces and surrogate halves included, comes through unchanged, so a whole text converts
// exactly as its lines would one by one. `in` and `out` may be the same buffer.
void convertUnits(const char16_t *in, char16_t *out, qsizetype count, const ConversionTable &table);

QString convertText(QStringView text, const Dictionary &dictionary);
void convertInPlace(QString &text, const Dictionary &dictionary);

} // namespace morvelle
