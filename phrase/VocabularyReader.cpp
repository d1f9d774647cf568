/*
 * Rewrites a word list as a text dictionary and has readTextDictionary() build the lexicon from
 * it; only the frequency is checked here.
 */
#include "VocabularyReader.h"

#include "ConfigurationError.h"
#include "DictionaryLines.h"
#include "TextDictionaryReader.h"

namespace morvelle::phrase
{

// Each word and its frequency become a line of a text dictionary, which its reader checks.
Lexicon readWordFrequencies(QByteArrayView bytes, const QString &fileName)
{
    AlignedLines entries;
    forEachDictionaryLine(bytes, [&](QByteArrayView line, qsizetype lineNumber) {
        const qsizetype wordEnd = line.indexOf(' ');
        const qsizetype frequencyEnd = wordEnd < 0 ? -1 : line.indexOf(' ', wordEnd + 1);
        const QByteArrayView frequency =
            wordEnd < 0 ? QByteArrayView()
                        : line.sliced(wordEnd + 1, (frequencyEnd < 0 ? line.size() : frequencyEnd) -
                                                       wordEnd - 1);
        // In "word 12 n" the spaces are at 4 and 7, which leaves 7 - 4 - 1 = 2 digits. A line
        // without a space has an empty frequency, which is no number, so wordEnd is not negative
        // below.
        bool isNumber = false;
        frequency.toULongLong(&isNumber);
        if (!isNumber)
            throw ConfigurationError(fileName, lineNumber,
                                     QStringLiteral("no frequency after the word"));
        // The line number goes along because the dictionary reader counts lines in the text built
        // here, not in `bytes`.
        entries.add(lineNumber, line.first(wordEnd), QByteArray("\t") + frequency.toByteArray());
    });
    return readTextDictionary(entries.text(), fileName);
}

} // namespace morvelle::phrase
