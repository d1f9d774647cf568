#pragma once

#include "TextConverter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace morvelle::library
{

// Texts from this size on are worth sharing out between threads.
constexpr qsizetype kPartedTextMinimum = qsizetype(4) << 20;

// The threads this process may run on at once (its CPU affinity), at least 1.
int usableThreads();

// Converts a whole text on up to `threads` threads: cut where the converter says a cut is safe
// (TextConverter::isSafeCut) near equal shares, each part converted apart. The outputs, in
// order, joined are exactly what one call on the whole text gives, and the first invalid byte
// is the same: throws CallFailure with its offset. A text below kPartedTextMinimum, or without a
// safe cut, is converted in one call.
std::vector<QByteArray> convertInParts(const TextConverter &converter, QByteArrayView text,
                                       int threads);

} // namespace morvelle::library
