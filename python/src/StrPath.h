#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "Encoding.h"

#include <cstddef>

// How a str becomes the library's UTF-8 and a result becomes a str: by the core's transcoders
// without the GIL (see StrUtf8 and strOfUtf8()), or by CPython's own encoder and decoder, the
// plain path. morvelle._morvelle._use_plain_str_path(True) takes the plain one every time, so
// that the tests and the bench can hold the two side by side.
bool plainStrPath();
void usePlainStrPath(bool plain);

// Texts from this many characters (or bytes of UTF-8) on take the core's transcoders; below it,
// a call's fixed costs decide and CPython's are as fast.
constexpr std::size_t kTranscodedMinimum = 1024;

// A thread keeps the buffers of a long text's forms (its UTF-8, the output, the units of the
// result) for its next call, unless one grew past this: pages mapped afresh for each call cost
// more than the conversion (10 MB s2t on one core: 34 ms with every buffer let go of, 20 ms kept).
constexpr std::size_t kKeptMaximum = std::size_t(32) << 20;

// What the data of a str of `kind` (two or four bytes a unit) is: UTF-16 or UTF-32 in the
// machine's byte order.
morvelle::Encoding unitEncoding(int kind);
