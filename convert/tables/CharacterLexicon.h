#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace morvelle
{

// Dictionary text is a run of entries: key, replacement, comma. Nothing else.
inline constexpr qsizetype kEntryLength = 3;
inline constexpr char16_t kEntrySeparator = u',';
// Characters at or below this code are never dictionary characters.
inline constexpr char16_t kHighestPlainCode = 200;

struct CharacterPair {
    char16_t key;
    char16_t replacement;
};

// The entries of a character dictionary's text, in order, checked once: every place that needs
// them (the lookup table, the fuzz checks) reads them from here.
class CharacterLexicon
{
public:
    // Throws DictionaryError naming the dictionary and the first bad entry.
    static CharacterLexicon parse(const QString &dictionaryName, QStringView text);

    // In dictionary order; a key may appear more than once (the first entry decides).
    const std::vector<CharacterPair> &pairs() const { return m_pairs; }

private:
    explicit CharacterLexicon(std::vector<CharacterPair> pairs) : m_pairs(std::move(pairs)) {}

    std::vector<CharacterPair> m_pairs;
};

} // namespace morvelle
