/*
 * Turns UTF-8 into a Python str in two passes over the same shares of the text. The first counts
 * each share's characters and finds its largest byte; the sums give the length and width the str
 * is made with, and the place where each share's characters begin. The second pass writes each
 * share straight to its place. Both passes run without the GIL, while making or dropping the str
 * and the fallback to CPython's decoder run with it.
 */
#include "Utf8Str.h"

#include "GilReleased.h"
#include "Shares.h"
#include "StrPath.h"
#include "Utf8OutputWriter.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

using morvelle::Utf8OutputWriter;

namespace
{

// Results of separate shares combine: the counts add up and the larger byte wins.
struct Census {
    std::size_t characters = 0;
    unsigned char largestByte = 0; // the largest lead tells the widest character
};

// In blocks the compiler can widen.
Census censusOf(const unsigned char *bytes, std::size_t size)
{
    constexpr std::size_t kBlock = 64;
    Census census;
    std::size_t at = 0;
    for (; at + kBlock <= size; at += kBlock) {
        // Bytes 80 to BF continue a character and the others start one, so 61 E6 B1 89 ("a汉")
        // counts 2, with E6 the largest.
        unsigned count = 0;
        unsigned char largest = 0;
        for (std::size_t k = 0; k < kBlock; ++k) {
            count += unsigned((bytes[at + k] & 0xC0) != 0x80);
            largest = std::max(largest, bytes[at + k]);
        }
        census.characters += count;
        census.largestByte = std::max(census.largestByte, largest);
    }
    for (; at < size; ++at) {
        census.characters += (bytes[at] & 0xC0) != 0x80;
        census.largestByte = std::max(census.largestByte, bytes[at]);
    }
    return census;
}

// The leads C2 and C3 reach up to U+00FF, C4 starts at U+0100 and F0 at U+10000. Continuation
// bytes end at BF, below the lead they follow, so they cannot mislead the choice.
Py_UCS4 widestOf(unsigned char largestByte)
{
    return largestByte < 0x80   ? 0x7F
           : largestByte < 0xC4 ? 0xFF
           : largestByte < 0xF0 ? 0xFFFF
                                : 0x10FFFF;
}

// Each thread's units, kept for its next call (see kKeptMaximum).
thread_local QByteArray keptUnits;

// Writes the characters of `utf8` at `out` as units of `kind` bytes, `count` of them.
void writeUnits(QByteArrayView utf8, int kind, char *out, std::size_t count, QByteArray &units)
{
    // Emptying by resize(0) keeps the capacity for reuse.
    units.resize(0);
    Utf8OutputWriter(unitEncoding(kind)).write(utf8, units);
    // Checked before the copy, since more units than counted would run into the next share's place
    // or past the str.
    if (std::size_t(units.size()) != count * std::size_t(kind))
        throw std::logic_error("the units of a str are not as counted");
    std::memcpy(out, units.constData(), std::size_t(units.size()));
}

// Fills the new str `result` of the census's kind from the shares of `bytes`.
void fillStr(PyObject *result, const unsigned char *bytes, const std::vector<std::size_t> &starts,
             const std::vector<std::size_t> &firstCharacters)
{
    char *data = static_cast<char *>(PyUnicode_DATA(result));
    const int kind = PyUnicode_KIND(result);
    // Both lists have one entry more than there are shares, so entry k + 1 ends share k.
    const int shares = int(starts.size()) - 1;
    onThreads(shares, [&](int k) {
        const auto share = std::size_t(k);
        const QByteArrayView utf8(bytes + starts[share],
                                  qsizetype(starts[share + 1] - starts[share]));
        const std::size_t count = firstCharacters[share + 1] - firstCharacters[share];
        // With 1000 characters before it and units of 2 bytes, a share starts at byte 2000. The
        // places do not overlap, so no lock is needed.
        char *out = data + firstCharacters[share] * std::size_t(kind);
        if (PyUnicode_IS_ASCII(result)) {
            std::memcpy(out, utf8.data(), std::size_t(utf8.size()));
        } else if (k == 0) {
            writeUnits(utf8, kind, out, count, keptUnits);
            // One huge text must not leave its buffer with the thread for good.
            if (std::size_t(keptUnits.capacity()) > kKeptMaximum)
                keptUnits = QByteArray();
        } else {
            QByteArray units;
            writeUnits(utf8, kind, out, count, units);
        }
    });
}

PyObject *decodedByPython(const char *bytes, std::size_t size)
{
    return PyUnicode_DecodeUTF8(bytes, Py_ssize_t(size), "strict");
}

} // namespace

PyObject *strOfUtf8(const char *text, std::size_t size, int threads)
{
    if (size < kTranscodedMinimum || plainStrPath())
        return decodedByPython(text, size);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const int shares = threads > 1 && size >= kSharedBytes ? threads : 1;
    std::vector<std::size_t> starts;
    std::vector<Census> censuses(static_cast<std::size_t>(shares));
    bool counted = true;
    {
        // The catch lies inside this scope, so the GIL is held again before CPython's decoder is
        // called.
        const GilReleased released;
        try {
            starts = utf8Shares(bytes, size, shares);
            onThreads(shares, [&](int k) {
                const auto share = std::size_t(k);
                censuses[share] =
                    censusOf(bytes + starts[share], starts[share + 1] - starts[share]);
            });
        } catch (...) { // no memory, or no thread to be had
            counted = false;
        }
    }
    if (!counted)
        return decodedByPython(text, size);
    // Running sums: shares of 5 and 3 characters give 0, 5, 8, and the last is the length of the
    // str.
    std::vector<std::size_t> firstCharacters{0};
    unsigned char largestByte = 0;
    for (const Census &census : censuses) {
        firstCharacters.push_back(firstCharacters.back() + census.characters);
        largestByte = std::max(largestByte, census.largestByte);
    }
    const Py_UCS4 widest = widestOf(largestByte);
    if (widest == 0xFF) // no writer makes Latin-1
        return decodedByPython(text, size);
    PyObject *result = PyUnicode_New(Py_ssize_t(firstCharacters.back()), widest);
    if (!result)
        return nullptr;
    bool filled = true;
    {
        const GilReleased released;
        try {
            fillStr(result, bytes, starts, firstCharacters);
        } catch (...) {
            filled = false;
        }
    }
    if (filled)
        return result;
    // A partly filled str is dropped, and the text is decoded afresh.
    Py_DECREF(result);
    return decodedByPython(text, size);
}
