/*
 * Converts between Python strs and UTF-8 on several threads in two passes. The first measures each
 * share, a running sum turns those sizes into offsets, and the second writes each share from its
 * own offset, so threads write to separate places and need no lock. Encoding cuts the text by
 * units and fills a buffer the object owns; decoding cuts by bytes, at character starts, and fills
 * a new str directly. A failed encode returns false, while a decode that throws goes to Python's
 * decoder.
 */
#include "ParallelText.h"

#include "GilReleased.h"

#include <algorithm>
#include <new>
#include <sched.h>
#include <thread>
#include <vector>

namespace
{

// Runs work(k) for k in [0, threads), each on a thread of its own but the first, which runs on
// the calling one. Throws what starting a thread throws.
template <typename Work> void onThreads(int threads, Work &&work)
{
    // A jthread joins when destroyed, so what the threads capture by reference outlives them, even
    // when starting one throws. An exception leaving work on a started thread would end the
    // process.
    std::vector<std::jthread> started;
    for (int k = 1; k < threads; ++k)
        started.emplace_back([&, k] { work(k); });
    work(0);
}

// Runs work(k, begin, end) for `shares` equal shares of [0, count).
template <typename Work> void inShares(int shares, std::size_t count, Work &&work)
{
    onThreads(shares, [&](int k) {
        // Neighbouring shares compute the same bound, so none overlap or leave a gap: 10 units in
        // 3 shares give 0-3, 3-6 and 6-10.
        work(k, count * std::size_t(k) / std::size_t(shares),
             count * std::size_t(k + 1) / std::size_t(shares));
    });
}

// Without branches, so that the compiler counts many units at a time.
std::size_t utf8Length(Py_UCS4 unit)
{
    // U+20AC passes the first two tests and not the third: 1 + 1 + 1 + 0 = 3 bytes.
    return 1 + std::size_t(unit >= 0x80) + std::size_t(unit >= 0x800) +
           std::size_t(unit >= 0x10000);
}

bool isSurrogate(Py_UCS4 unit)
{
    // Clearing the low 11 bits maps the whole range D800 to DFFF onto D800.
    return (unit & 0xFFFFF800u) == 0xD800u;
}

// Writes without a bounds check, so its thresholds must match those of utf8Length(), which sized
// the buffer. E9, for example, becomes C3 A9.
template <typename Unit>
char *encodeUnits(const Unit *units, std::size_t begin, std::size_t end, char *out)
{
    for (std::size_t k = begin; k < end; ++k) {
        const Py_UCS4 unit = units[k];
        if (unit < 0x80) {
            *out++ = char(unit);
        } else if (unit < 0x800) {
            *out++ = char(0xC0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (unit < 0x10000) {
            *out++ = char(0xE0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
        } else {
            *out++ = char(0xF0 | (unit >> 18));
            *out++ = char(0x80 | ((unit >> 12) & 0x3F));
            *out++ = char(0x80 | ((unit >> 6) & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

// Counts each share's bytes (and finds surrogates), then encodes each at its place.
template <typename Unit>
bool encodeOnThreads(const Unit *units, std::size_t count, int threads,
                     std::unique_ptr<char[]> &bytes, std::size_t &size)
{
    // Share k puts its size in slot k + 1, so that after the sum slot k is its offset and the last
    // slot the total: sizes 5, 7, 4 become 0, 5, 12, 16.
    std::vector<std::size_t> sizes(std::size_t(threads) + 1, 0);
    // Not vector<bool>, whose packed bits would make threads write to the same byte.
    std::vector<char> surrogates(std::size_t(threads), 0);
    inShares(threads, count, [&](int k, std::size_t begin, std::size_t end) {
        // Kept in locals and stored once, so that threads don't contend for neighbouring slots in
        // the loop.
        std::size_t bytesOfShare = 0;
        unsigned found = 0;
        for (std::size_t at = begin; at < end; ++at) {
            bytesOfShare += utf8Length(units[at]);
            found |= unsigned(isSurrogate(units[at]));
        }
        sizes[std::size_t(k) + 1] = bytesOfShare;
        surrogates[std::size_t(k)] = found;
    });
    if (std::find(surrogates.begin(), surrogates.end(), 1) != surrogates.end())
        return false;
    for (std::size_t k = 1; k < sizes.size(); ++k)
        sizes[k] += sizes[k - 1];
    size = sizes.back();
    // Left uninitialised, since the shares overwrite all of it; the extra byte is for the
    // terminator.
    bytes = std::make_unique_for_overwrite<char[]>(size + 1);
    char *out = bytes.get();
    inShares(threads, count, [&](int k, std::size_t begin, std::size_t end) {
        encodeUnits(units, begin, end, out + sizes[std::size_t(k)]);
    });
    out[size] = '\0';
    return true;
}

// Checks nothing: the range must be valid UTF-8 that starts and ends between characters, and Char
// wide enough for its largest. E2 82 AC gives 2000 | 80 | 2C = 20AC.
template <typename Char>
void decodeInto(const unsigned char *bytes, const unsigned char *end, Char *out)
{
    while (bytes < end) {
        const unsigned lead = *bytes;
        if (lead < 0x80) {
            *out++ = Char(lead);
            bytes += 1;
        } else if (lead < 0xE0) {
            *out++ = Char(((lead & 0x1F) << 6) | (bytes[1] & 0x3F));
            bytes += 2;
        } else if (lead < 0xF0) {
            *out++ = Char(((lead & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F));
            bytes += 3;
        } else {
            *out++ = Char(((lead & 0x07) << 18) | ((bytes[1] & 0x3F) << 12) |
                          ((bytes[2] & 0x3F) << 6) | (bytes[3] & 0x3F));
            bytes += 4;
        }
    }
}

// Where each share of the bytes starts: at a character's start.
std::vector<std::size_t> shareStarts(const unsigned char *bytes, std::size_t size, int threads)
{
    std::vector<std::size_t> starts{0};
    for (int k = 1; k < threads; ++k) {
        // The previous start may already have moved past this share's equal cut; max keeps the
        // starts ascending. Two three-byte characters on four threads give 0, 3, 3, 6, 6, where
        // two shares are empty.
        std::size_t at = std::max(starts.back(), size * std::size_t(k) / std::size_t(threads));
        while (at < size && (bytes[at] & 0xC0) == 0x80)
            ++at;
        starts.push_back(at);
    }
    starts.push_back(size);
    return starts;
}

} // namespace

int usableThreads()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

bool ParallelUtf8::suits(PyObject *text, int threads)
{
    // The ASCII test must come before the cast, because a compact ASCII str has the shorter
    // header, without the utf8 field.
    return threads > 1 && PyUnicode_GET_LENGTH(text) >= kParallelTextMinimum &&
           !PyUnicode_IS_ASCII(text) && !reinterpret_cast<PyCompactUnicodeObject *>(text)->utf8;
}

bool ParallelUtf8::encode(PyObject *text, int threads)
try {
    const std::size_t count = std::size_t(PyUnicode_GET_LENGTH(text));
    const void *units = PyUnicode_DATA(text);
    switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND:
        return encodeOnThreads(static_cast<const Py_UCS1 *>(units), count, threads, m_bytes,
                               m_size);
    case PyUnicode_2BYTE_KIND:
        return encodeOnThreads(static_cast<const Py_UCS2 *>(units), count, threads, m_bytes,
                               m_size);
    default:
        return encodeOnThreads(static_cast<const Py_UCS4 *>(units), count, threads, m_bytes,
                               m_size);
    }
} catch (...) { // no memory, or no thread to be had: Python's own encoder then
    return false;
}

namespace
{

PyObject *decodeOnThreads(const char *text, std::size_t size, int threads)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const std::vector<std::size_t> starts = shareStarts(bytes, size, threads);
    const int shares = int(starts.size()) - 1;
    std::vector<std::size_t> counts(std::size_t(shares) + 1, 0);
    std::vector<unsigned char> largest(std::size_t(shares), 0);
    {
        const GilReleased released;
        onThreads(shares, [&](int k) {
            std::size_t count = 0;
            unsigned char most = 0;
            for (std::size_t at = starts[std::size_t(k)]; at < starts[std::size_t(k) + 1]; ++at) {
                count += (bytes[at] & 0xC0) != 0x80;
                // Continuation bytes end at BF, below every multi-byte lead, so the maximum is a
                // lead byte whenever there is a non-ASCII character.
                most = std::max(most, bytes[at]);
            }
            counts[std::size_t(k) + 1] = count;
            largest[std::size_t(k)] = most;
        });
    }
    for (std::size_t k = 1; k < counts.size(); ++k)
        counts[k] += counts[k - 1];
    // The largest lead byte tells the largest character, and so the kind Python wants.
    const unsigned char most = *std::max_element(largest.begin(), largest.end());
    // C3 BF is U+00FF and C4 80 is U+0100, so leads below C4 fit one byte a unit; three-byte
    // sequences, with leads below F0, end at U+FFFF.
    const Py_UCS4 maximum = most < 0x80   ? 0x7F
                            : most < 0xC4 ? 0xFF
                            : most < 0xF0 ? 0xFFFF
                                          : 0x10FFFF;
    PyObject *result = PyUnicode_New(Py_ssize_t(counts.back()), maximum);
    if (!result)
        return nullptr;
    void *data = PyUnicode_DATA(result);
    const int kind = PyUnicode_KIND(result);
    try {
        // No other thread can reach the new str yet.
        const GilReleased released;
        onThreads(shares, [&](int k) {
            const unsigned char *begin = bytes + starts[std::size_t(k)];
            const unsigned char *end = bytes + starts[std::size_t(k) + 1];
            const std::size_t at = counts[std::size_t(k)];
            if (kind == PyUnicode_1BYTE_KIND)
                decodeInto(begin, end, static_cast<Py_UCS1 *>(data) + at);
            else if (kind == PyUnicode_2BYTE_KIND)
                decodeInto(begin, end, static_cast<Py_UCS2 *>(data) + at);
            else
                decodeInto(begin, end, static_cast<Py_UCS4 *>(data) + at);
        });
    } catch (...) {
        // Unwinding has already destroyed `released`, so its scope is over before the reference
        // count is touched.
        Py_DECREF(result);
        throw;
    }
    return result;
}

} // namespace

PyObject *strFromUtf8OnThreads(const char *text, std::size_t size, int threads)
{
    // A nullptr from PyUnicode_New is no exception: it is returned as it is, without a second
    // attempt.
    try {
        return decodeOnThreads(text, size, threads);
    } catch (...) { // no thread to be had (the first share's failure leaves no str behind)
        return PyUnicode_DecodeUTF8(text, Py_ssize_t(size), "strict");
    }
}
