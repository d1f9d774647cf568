#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <memory>

// The UTF-8 of a str, for the library's calls. Where CPython has it at hand (an ASCII str is its
// own UTF-8; CPython keeps a str's UTF-8 once asked for it), that. A long str of two- or
// four-byte units is decoded by the core's UTF-16 or UTF-32 decoder without the GIL (on several
// threads for Converter(parallel=True)): CPython's encoder would run with the GIL, and keep its
// UTF-8 with the str. Other strs (Latin-1, short, the plain path) take CPython's encoder.
class StrUtf8
{
public:
    // Needs the GIL. Takes CPython's UTF-8 unless the str is one to decode here; ok() is false
    // where CPython's encoder raised.
    StrUtf8(PyObject *text, int threads);
    ~StrUtf8();
    StrUtf8(const StrUtf8 &) = delete;
    StrUtf8 &operator=(const StrUtf8 &) = delete;

    bool ok() const { return m_data != nullptr || m_units != nullptr; }
    // Whether decode() must make the UTF-8 first.
    bool pending() const { return m_data == nullptr; }

    // Needs no GIL, and the str must live meanwhile. False where it holds a surrogate code point,
    // which has no UTF-8, or memory or a thread could not be had: then encodeByPython().
    bool decode() noexcept;
    // Needs the GIL: CPython's encoder, which raises for a surrogate (false then).
    bool encodeByPython();

    const char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    bool decodeShares();

    PyObject *m_text;
    int m_threads;
    int m_kind = 0;
    const void *m_units = nullptr; // a str to decode here
    std::size_t m_count = 0;
    const char *m_data = nullptr;
    std::size_t m_size = 0;
    std::unique_ptr<char[]> m_joined; // the shares' UTF-8, decoded on threads
};
