/*
 * Walks the text once from the front, skipping ASCII eight bytes at a time and checking each other
 * character as one sequence. It stops at the first sequence that is invalid or cut off, so
 * validLength ends on a character boundary.
 */
#include "Utf8Validation.h"

#include "Utf8Lead.h"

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
    const utf8::LeadRule rule = utf8::leadRule(bytes[at]);
    const int length = rule.length;
    for (int k = 1; k < length; ++k) {
        if (at + k >= size)
            return -1;
        const uchar byte = bytes[at + k];
        // The lead byte narrows the range of the second byte only; later ones need just be
        // continuation bytes.
        if (k == 1 ? byte < rule.low || byte > rule.high : !isContinuation(byte))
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
            // No top bit set means eight ASCII bytes, whatever the byte order.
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
