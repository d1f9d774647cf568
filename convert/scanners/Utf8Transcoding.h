#pragma once

#include "Utf8CharacterTable.h"

#include <QByteArrayView>

namespace morvelle
{

// UTF-8 handled directly, without a detour through QString: fully validated (no overlong forms,
// no encoded surrogates, nothing above U+10FFFF, no truncated sequence), judged as Qt's UTF-8
// decoder judges, and with the offset of the first bad byte when something is wrong. The
// validator itself is in Utf8Scan.h.

// The outcome of one pass over a piece of UTF-8. A sequence cut off at the end of the piece is
// left unconsumed unless the piece is the end of the input, where it is an error.
struct Utf8Step {
    qsizetype consumed = 0; // input bytes used; the rest belongs to the next piece
    qsizetype written = 0;  // output bytes (transcoding) or UTF-16 units (decoding)
    qsizetype errorAt = -1; // offset of the first bad byte in the piece, or -1
};

// Room the output of transcodeUtf8 may need: a two-byte character can map to a three-byte one,
// and wide steps store 16 bytes at a time.
inline qsizetype utf8TranscodingCapacity(qsizetype inputSize)
{
    return inputSize + inputSize / 2 + 16;
}

// UTF-8 to UTF-8 through the table.
Utf8Step transcodeUtf8(QByteArrayView in, char *out, const Utf8CharacterTable &table, bool atEnd);

// UTF-8 to UTF-16 code units, unconverted; `out` holds at least in.size() units.
Utf8Step decodeUtf8(QByteArrayView in, char16_t *out, bool atEnd);

// Byte offset, within valid UTF-8, of the character that decodes to UTF-16 unit `unitIndex`.
qsizetype utf8OffsetOfUnit(QByteArrayView validUtf8, qsizetype unitIndex);

} // namespace morvelle
