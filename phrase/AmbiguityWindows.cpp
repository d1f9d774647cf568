#include "AmbiguityWindows.h"

#include "IdeographicDescription.h"
#include "TextCodec.h"

namespace morvelle::phrase
{

namespace
{

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

qsizetype sequenceLength(char lead)
{
    const auto byte = static_cast<unsigned char>(lead);
    return byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

// The start of the character before `at` (the text is valid UTF-8 up to `at`).
qsizetype previousStart(QByteArrayView text, qsizetype at)
{
    do
        --at;
    while (at > 0 && isContinuation(text[at]));
    return at;
}

// An ideographic description sequence starts at `at` and does not end by `end`.
bool isIncompleteDescription(QByteArrayView text, qsizetype at, qsizetype end)
{
    const char *start = text.data() + at;
    if (!isIdsOperator(Utf8Codec::decode(start, text.data() + end).codePoint))
        return false;
    return parseIds<Utf8Codec>(start, text.data() + end).status == IdsStatus::Incomplete;
}

} // namespace

qsizetype referenceWindowEnd(QByteArrayView text, qsizetype readEnd)
{
    // A character the read cut off stays for the next window.
    qsizetype completeEnd = readEnd;
    if (completeEnd > 0) {
        const qsizetype last = previousStart(text, completeEnd);
        if (last + sequenceLength(text[last]) > completeEnd)
            completeEnd = last;
    }
    qsizetype keepStart = completeEnd;
    for (qsizetype kept = 0; keepStart > 0 && kept < kAmbiguityKeptCharacters; ++kept)
        keepStart = previousStart(text, keepStart);
    qsizetype candidate = completeEnd;
    for (int scanned = 0; candidate > 0 && scanned < 64; ++scanned) {
        candidate = previousStart(text, candidate);
        if (candidate < keepStart && isIncompleteDescription(text, candidate, completeEnd))
            keepStart = candidate;
    }
    return keepStart;
}

} // namespace morvelle::phrase
