#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace morvelle::phrase
{

// Where the reference converter's --ambiguities ends its windows of input. It reads the input a
// MiB at a time; after each full MiB it converts what it holds except its last 16 characters
// (and, before them, a character cut off by the read, or an ideographic description sequence
// that may still be incomplete), and it converts each window apart from the next. So windows
// end near every multiple of a MiB of the input, wherever the input comes from.
inline constexpr qsizetype kAmbiguityRead = 1024 * 1024;
inline constexpr qsizetype kAmbiguityKeptCharacters = 16;
// How far before a read's end the window can end: a cut-off character, the kept characters
// and the longest incomplete description sequence the reference looks back over (64
// characters), at four bytes a character at most.
inline constexpr qsizetype kAmbiguityLookBack = 3 + 4 * 64 + 1;

// The end of the window that the reference's read ending at `readEnd` of `text` (UTF-8) closes:
// what it converts of the text before `readEnd`. `text` must hold at least kAmbiguityLookBack
// bytes before `readEnd` unless it starts at the input's start.
qsizetype referenceWindowEnd(QByteArrayView text, qsizetype readEnd);

} // namespace morvelle::phrase
