#pragma once

// UTF-16 and UTF-32 written unit by unit for the tests of their decoders, so that a test can put
// in what no encoder writes: unpaired surrogates, values past U+10FFFF.

#include "Encoding.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace unitbytes
{

// The text's units of `width` bytes (2: UTF-16 code units, 4: code points).
inline std::vector<char32_t> unitsOf(const QString &text, int width)
{
    std::vector<char32_t> units;
    if (width == 2) {
        for (const QChar unit : text)
            units.push_back(unit.unicode());
    } else {
        for (const char32_t codePoint : text.toUcs4())
            units.push_back(codePoint);
    }
    return units;
}

// Units in the encoding's width and byte order, as they are.
inline QByteArray bytesOf(const std::vector<char32_t> &units, const morvelle::Encoding &encoding)
{
    const int width = encoding.unitWidth();
    const bool little = encoding.byteOrder() == morvelle::Encoding::ByteOrder::LittleEndian;
    QByteArray bytes;
    for (const char32_t unit : units) {
        for (int k = 0; k < width; ++k)
            bytes.append(char(unit >> (8 * (little ? k : width - 1 - k))));
    }
    return bytes;
}

} // namespace unitbytes
