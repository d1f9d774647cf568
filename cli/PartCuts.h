#pragma once

#include "Encoding.h"
#include "FileHandle.h"
#include "TextConverter.h"

#include <QByteArrayView>

namespace morvelle::cli
{

// The last place in `window` (bytes of an input in `encoding`, from byte `windowStart` of the
// input on) where the converter says the input may be cut, or -1. Only places the bytes show
// for certain to start a character are offered to it: in UTF-8, UTF-16 and UTF-32 every
// character's start (units counted from the input's start); in GBK, GB18030 and Big5 the bytes
// 00-2F, which are never part of a longer character. The window's text before each place is
// shown to the converter, decoded; invalid bytes in it only make a cut less likely.
qsizetype lastSafeCut(QByteArrayView window, qint64 windowStart, const Encoding &encoding,
                      const TextConverter &converter);

// The last safe cut of `input` before `nominal` and after `floor` (lastSafeCut() over ever longer
// stretches before `nominal`, the text before each shown to the converter too), or -1 where there
// is none, or where the file is shorter than `nominal` now.
qint64 cutBefore(const FileHandle &input, qint64 nominal, qint64 floor, const Encoding &encoding,
                 const TextConverter &converter);

} // namespace morvelle::cli
