#pragma once

#include <QString>

namespace morvelle
{

// Dictionary text is a run of entries: key, replacement, comma. Nothing else.
inline constexpr qsizetype kEntryLength = 3;
inline constexpr char16_t kEntrySeparator = u',';
// Characters at or below this code are never dictionary characters.
inline constexpr char16_t kHighestPlainCode = 200;

// Throws DictionaryError naming the dictionary and the first bad entry.
void validateDictionaryText(const QString &dictionaryName, QStringView text);

} // namespace morvelle
