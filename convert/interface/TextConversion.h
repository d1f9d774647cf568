#pragma once

#include "TextConverter.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace morvelle
{

// A whole text converted, with the places the converter marked (offsets in UTF-16 units).
struct ConvertedText {
    QString text;
    std::vector<MarkedSpan> marks;
};

ConvertedText convertWithMarks(const TextConverter &converter, QStringView text);
QString convertText(const TextConverter &converter, QStringView text);

} // namespace morvelle
