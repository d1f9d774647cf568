/*
 * Merges a conversion stage's character entries with the normalization's stops into one array
 * indexed by BMP code point. The constructor's order matters: entries first, then the additional
 * stops, then the ASCII summary and the plain characters, which both read the finished entries.
 * Only the chain's first stage is used, so the chain must not be empty.
 */
#include "FusedLaneTable.h"

#include "IdeographicDescription.h"
#include "PlainCharacterTable.h"
#include "TextCodec.h"

namespace morvelle::phrase
{

namespace
{

// A character the stage leaves alone gets its own UTF-8 bytes as its value, so that the lane
// writes every character's value without asking whether it has one.
std::uint32_t withValue(std::uint32_t entry, char32_t bmpCodePoint)
{
    if (entry & format::kCharValue)
        return entry;
    // The bytes are packed lowest first: U+4E00 has length 3 and bytes E4 B8 80, giving 0x80B8E4.
    const std::uint32_t length = std::uint32_t(Utf8Codec::lengthOf(bmpCodePoint));
    std::uint32_t bytes = bmpCodePoint;
    if (length == 2)
        bytes = (0xC0 | (bmpCodePoint >> 6)) | ((0x80 | (bmpCodePoint & 0x3F)) << 8);
    else if (length == 3)
        bytes = (0xE0 | (bmpCodePoint >> 12)) | ((0x80 | ((bmpCodePoint >> 6) & 0x3F)) << 8) |
                ((0x80 | (bmpCodePoint & 0x3F)) << 16);
    return entry | bytes | (length << format::kCharLengthShift) | format::kCharValue;
}

} // namespace

bool normalizationLeavesAlone(const std::vector<StageTable> &normalization, char32_t codePoint)
{
    // A nonzero entry is enough for a no, even where the key it begins is longer and would not
    // match the text at hand. With no stages the answer is yes.
    for (const StageTable &stage : normalization) {
        if (stage.charEntry(codePoint) != 0)
            return false;
    }
    return true;
}

FusedLaneTable::FusedLaneTable(const StagePipeline &pipeline,
                               const std::vector<char32_t> &alsoStops, bool plainRuns)
    : m_entries(0x10000), m_otherStops(!alsoStops.empty())
{
    static_assert(((FusedLaneTable::kLaneStop | FusedLaneTable::kLaneResized) &
                   (format::kCharValue | format::kCharContinues | format::kCharSpecial)) == 0);
    const StageTable &chain = pipeline.chain.front();
    for (char32_t codePoint = 0; codePoint < 0x10000; ++codePoint) {
        const bool surrogate = codePoint >= 0xD800 && codePoint < 0xE000;
        const bool stop = surrogate || isIdsOperator(codePoint) ||
                          !normalizationLeavesAlone(pipeline.normalization, codePoint);
        const std::uint32_t entry = chain.charEntry(codePoint);
        // Tested on the stage's own entry: a character without a value gets its own bytes from
        // withValue(), so its length stays the same. A three-byte character with a two-byte value
        // is marked.
        const bool resized =
            (entry & format::kCharValue) && ((entry >> format::kCharLengthShift) & 3) !=
                                                std::uint32_t(Utf8Codec::lengthOf(codePoint));
        m_entries[codePoint] =
            withValue(entry, codePoint) | (stop ? kLaneStop : 0) | (resized ? kLaneResized : 0);
    }
    for (const char32_t codePoint : alsoStops)
        m_entries[codePoint] |= kLaneStop;
    classifyAscii(chain);
    if (plainRuns)
        m_plainCharacters = plainCharactersOf(m_entries.data(), chain);
}

void FusedLaneTable::classifyAscii(const StageTable &chain)
{
    for (char32_t byte = 0; byte < 0x80; ++byte) {
        m_ascii.starts[byte] = chain.charEntry(byte) != 0;
        m_ascii.stops[byte] = (m_entries[byte] & kLaneStop) != 0;
        if (m_ascii.starts[byte]) {
            // The product repeats the byte in all eight positions: 0x61 becomes
            // 0x6161616161616161.
            if (m_ascii.startCount < 4)
                m_ascii.startWords[m_ascii.startCount] = 0x0101010101010101ull * byte;
            m_ascii.manyStarts = ++m_ascii.startCount > 4;
        }
        m_ascii.manyStarts = m_ascii.manyStarts || m_ascii.stops[byte];
    }
    // A loop of its own, because manyStarts is settled only after all 128 bytes.
    for (char32_t byte = 0; byte < 0x80; ++byte)
        m_ascii.betweenKeys[byte] = !m_ascii.manyStarts && !chain.occursInKey(byte);
}

} // namespace morvelle::phrase
