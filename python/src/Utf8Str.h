#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

// The str of `size` bytes of valid UTF-8 (as the library's output always is); nullptr with an
// exception set where there is no memory. Call with the GIL held. A long text's characters are
// counted and its widest found without the GIL, the str is made of the kind CPython wants for
// it, and filled without the GIL (no other thread can reach it yet) by the core's UTF-16 or
// UTF-32 writer, whose units a two- or four-byte str holds as they are; on `threads` threads for
// a long one. A text whose widest character is Latin-1, a short one, and every one on the plain
// path take CPython's decoder.
PyObject *strOfUtf8(const char *bytes, std::size_t size, int threads);
