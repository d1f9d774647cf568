#include "PlainCharacterTable.h"

#include "FusedLaneTable.h"
#include "TextCodec.h"

namespace morvelle::phrase
{

namespace
{

// Of the unified ideographs' 20,992, how many may be other than plain for runs to pay: the
// Taiwan variants have 51 (runs 2.4 times as fast), the Hong Kong and Japanese ones 190 to 550 (runs
// too short to pay), s2t and t2s thousands.
constexpr int kMostUnplainIdeographs = 128;

// Whether the lane writes the character as it is and goes on: its value its own bytes, no key
// longer than it, and nothing that stops the lane or wants the slower steps.
bool copiedAsItIs(std::uint32_t entry, char32_t codePoint)
{
    constexpr std::uint32_t kOtherSteps = format::kCharContinues | format::kCharSpecial |
                                          FusedLaneTable::kLaneStop | FusedLaneTable::kLaneResized;
    const std::uint32_t length = (entry >> format::kCharLengthShift) & 3;
    return !(entry & kOtherSteps) && (entry & format::kCharValue) &&
           length == std::uint32_t(Utf8Codec::lengthOf(codePoint)) &&
           Utf8Codec::decode(reinterpret_cast<const char *>(&entry),
                             reinterpret_cast<const char *>(&entry) + length)
                   .codePoint == codePoint;
}

} // namespace

std::unique_ptr<const utf8::PlainCharacters> plainCharactersOf(const std::uint32_t *laneEntries)
{
    auto plain = std::make_unique<utf8::PlainCharacters>();
    int unplainIdeographs = 0;
    for (char32_t codePoint = 0; codePoint < 0x10000; ++codePoint) {
        if (copiedAsItIs(laneEntries[codePoint], codePoint))
            plain->setPlain(codePoint);
        else if (codePoint >= 0x4E00 && codePoint <= 0x9FFF)
            ++unplainIdeographs;
    }
    if (unplainIdeographs > kMostUnplainIdeographs)
        return nullptr;
    plain->prepareFilters();
    return plain;
}

} // namespace morvelle::phrase
