/*
 * Scans text for the characters a box would alter and words the refusal shown for one that is
 * found.
 */
#include "BoxCharacters.h"

qsizetype firstCharacterABoxCannotHold(QStringView text)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index].unicode();
        if (unit == 0x2029 || unit == 0xFDD0 || unit == 0xFDD1)
            return index;
    }
    return -1;
}

QString describeCharacter(QStringView text, qsizetype index)
{
    const char16_t unit = text[index].unicode();
    // Four hex digits padded with zeros: 0x2029 gives U+2029, and toUpper() turns fdd0 into FDD0.
    const QString code = QStringLiteral("U+%1").arg(unit, 4, 16, QLatin1Char('0')).toUpper();
    if (unit == 0x2029)
        return code + QStringLiteral("（段落分隔符）");
    return code + QStringLiteral("（非字符）");
}
