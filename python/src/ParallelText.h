#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <memory>

// A long str's UTF-8, and a long str from UTF-8, made on several threads: for
// Converter(parallel=True), where CPython's own encoder and decoder, on one thread, would take
// as long as the conversion itself.

// Strings from this many characters on are worth it.
constexpr Py_ssize_t kParallelTextMinimum = Py_ssize_t(1) << 20;
// And UTF-8 from this many bytes on.
constexpr std::size_t kParallelBytesMinimum = std::size_t(4) << 20;

// The threads this process may run on at once (its CPU affinity), at least 1.
int usableThreads();

class ParallelUtf8
{
public:
    // Whether `text` is one to encode here: long, not ASCII (whose UTF-8 Python has already), and
    // without the UTF-8 Python may keep of it. Needs the GIL.
    static bool suits(PyObject *text, int threads);

    // Encodes `text` (which must live meanwhile) on `threads` threads; needs no GIL. False when
    // it holds a surrogate code point, which has no UTF-8: let Python encode it, to raise.
    bool encode(PyObject *text, int threads);

    const char *data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
};

// A str of `size` bytes of valid UTF-8 (as the library's output always is), decoded on
// `threads` threads without the GIL but for the moment the str is made (by Python's decoder
// where no thread can be had); nullptr with MemoryError set when there is no memory. Call with
// the GIL held.
PyObject *strFromUtf8OnThreads(const char *bytes, std::size_t size, int threads);
