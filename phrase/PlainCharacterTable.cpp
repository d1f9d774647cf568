#include "PlainCharacterTable.h"

#include "FusedLaneTable.h"
#include "TextCodec.h"

namespace morvelle::phrase
{

namespace
{

// Of the unified ideographs' 20,992, how many may begin keys for runs to pay: t2tw, t2hk and hk2t
// have 51 to 250; tw2t and the Japanese tables about 500 (their runs end too often to pay), s2t
// and t2s thousands.
constexpr int kMostUnplainIdeographs = 320;

// Whether the lane writes the character as it is where no longer key starts with it and the next
// character (`longer`: whether one may): its value its own bytes, and nothing that stops the lane
// or wants the slower steps.
bool copiedAsItIs(std::uint32_t entry, char32_t codePoint, bool longer)
{
    constexpr std::uint32_t kOtherSteps =
        format::kCharSpecial | FusedLaneTable::kLaneStop | FusedLaneTable::kLaneResized;
    const std::uint32_t length = (entry >> format::kCharLengthShift) & 3;
    return !(entry & kOtherSteps) && bool(entry & format::kCharContinues) == longer &&
           (entry & format::kCharValue) &&
           length == std::uint32_t(Utf8Codec::lengthOf(codePoint)) &&
           Utf8Codec::decode(reinterpret_cast<const char *>(&entry),
                             reinterpret_cast<const char *>(&entry) + length)
                   .codePoint == codePoint;
}

} // namespace

std::unique_ptr<const utf8::PlainCharacters> plainCharactersOf(const std::uint32_t *laneEntries,
                                                               const StageTable &stage)
{
    // The count first, so that a dense table (s2t) costs its start no walk of the trie.
    int unplainIdeographs = 0;
    for (char32_t codePoint = 0x4E00; codePoint <= 0x9FFF; ++codePoint)
        unplainIdeographs += copiedAsItIs(laneEntries[codePoint], codePoint, false) ? 0 : 1;
    if (unplainIdeographs > kMostUnplainIdeographs)
        return nullptr;
    auto plain = std::make_unique<utf8::PlainCharacters>();
    for (char32_t codePoint = 0; codePoint < 0x10000; ++codePoint) {
        const std::uint32_t entry = laneEntries[codePoint];
        format::Node node;
        if (copiedAsItIs(entry, codePoint, false)) {
            plain->setPlain(codePoint);
        } else if (copiedAsItIs(entry, codePoint, true) && stage.firstNode(codePoint, node)) {
            plain->setPairPlain(codePoint);
            stage.forEachChild(node, [&](char32_t second, const format::Node &) {
                plain->addKeyPair(codePoint, second);
            });
        }
    }
    plain->prepareFilters();
    return plain;
}

} // namespace morvelle::phrase
