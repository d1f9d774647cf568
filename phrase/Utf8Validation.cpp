#include "Utf8Validation.h"

#include <cstdint>
#include <cstring>

namespace morvelle::phrase
{

namespace
{

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the valid sequence at `at`, 0 when invalid, -1 when cut off by the end.
int sequenceLength(const uchar *bytes, qsizetype at, qsizetype size)
{
    const uchar lead = bytes[at];
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead < 0xC2) {
        return 0; // a stray continuation byte, or an overlong lead C0/C1
    } else if (lead < 0xE0) {
        length = 2;
    } else if (lead < 0xF0) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // below: overlong
        else if (lead == 0xED)
            high = 0x9F; // above: surrogate halves
    } else if (lead < 0xF5) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // below: overlong
        else if (lead == 0xF4)
            high = 0x8F; // above: beyond U+10FFFF
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if (at + k >= size)
            return -1;
        const uchar byte = bytes[at + k];
        if (k == 1 ? byte < low || byte > high : !isContinuation(byte))
            return 0;
    }
    return length;
}

} // namespace

Utf8Validity validateUtf8(QByteArrayView text, bool atEnd)
{
    const auto *bytes = reinterpret_cast<const uchar *>(text.data());
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        if (size - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                at += 8;
                continue;
            }
        }
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const int length = sequenceLength(bytes, at, size);
        if (length == 0)
            return {at, at};
        if (length < 0)
            return {at, atEnd ? at : -1};
        at += length;
    }
    return {size, -1};
}

} // namespace morvelle::phrase
