#pragma once

#include "CharacterDictionary.h"

namespace morvelle
{

// The embedded character dictionary "JF" or "FJ", loaded once on first use and shared by every
// caller. A dictionary that failed to load throws its DictionaryError on every call, so it can
// never be mistaken for an empty one; any other name throws std::invalid_argument.
const CharacterDictionary &sharedCharacterDictionary(const QString &name);

} // namespace morvelle
