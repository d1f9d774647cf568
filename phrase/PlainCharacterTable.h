#pragma once

#include "StageTable.h"
#include "Utf8PlainRuns.h"

#include <cstdint>
#include <memory>

namespace morvelle::phrase
{

// The characters the fused lane copies as they are (its table's value is their own bytes and
// nothing longer starts with them), where the table has so few others that runs of them are the
// common case (the regional variants): null elsewhere (s2t, t2s), where a run would end at once.
// `laneEntries`: the fused lane's table, every BMP code point's entry (FusedLaneTable), of
// `stage`'s keys.
std::unique_ptr<const utf8::PlainCharacters> plainCharactersOf(const std::uint32_t *laneEntries,
                                                               const StageTable &stage);

} // namespace morvelle::phrase
