#pragma once

#include "Dictionary.h"
#include "Direction.h"

namespace morvelle
{

// The embedded dictionary of a direction, loaded once on first use and shared by every caller.
// A dictionary that failed to load throws its DictionaryError on every call, so it can never
// be mistaken for an empty one.
const Dictionary &sharedDictionary(Direction direction);

} // namespace morvelle
