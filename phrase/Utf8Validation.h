#pragma once

#include <QByteArrayView>

namespace morvelle::phrase
{

// How much of a piece of UTF-8 is valid, judged as Qt's decoder judges (no overlong forms, no
// encoded surrogates, nothing above U+10FFFF).
struct Utf8Validity {
    qsizetype validLength = 0; // whole characters from the start
    qsizetype errorAt = -1;    // the first byte that can start no valid character, or -1
};

// A sequence cut off by the end of the piece is an error only `atEnd`; otherwise it is left out
// of validLength, for the next piece to complete.
Utf8Validity validateUtf8(QByteArrayView text, bool atEnd);

// Valid UTF-8 as UTF-16 units at `out`, which holds text.size() units at least; returns how
// many were written.
qsizetype decodeValidUtf8(QByteArrayView text, char16_t *out);

inline bool isValidUtf8(QByteArrayView text)
{
    return validateUtf8(text, true).errorAt < 0;
}

} // namespace morvelle::phrase
