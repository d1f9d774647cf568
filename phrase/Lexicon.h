#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace morvelle::phrase
{

// One key of a dictionary and what it converts to: the first value is the conversion, the
// others are the alternatives a reader may pick. All UTF-8.
struct LexiconEntry {
    QByteArray key;
    std::vector<QByteArray> values;
};

// The entries of one dictionary file, sorted by key bytes, each key once, each key non-empty
// and valid UTF-8 without NUL, each value valid UTF-8 without NUL. The readers check all that
// and report where it fails; the constructor only sorts.
class Lexicon
{
public:
    Lexicon() = default;
    explicit Lexicon(std::vector<LexiconEntry> entries);

    // What is wrong with an entry (see above; keys and values are also at most 65,535 bytes,
    // and a key has at most 65,535 values),
    // or an empty string.
    static QString faultIn(const LexiconEntry &entry);

    const std::vector<LexiconEntry> &entries() const { return m_entries; }
    qsizetype size() const { return qsizetype(m_entries.size()); }

private:
    std::vector<LexiconEntry> m_entries;
};

} // namespace morvelle::phrase
