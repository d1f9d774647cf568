#include "ReviewedDictionaryReader.h"

#include "ConfigurationError.h"
#include "DictionaryLines.h"
#include "TextDictionaryReader.h"

namespace morvelle::phrase
{

// The entries without their reasons go through the text dictionary's reader, which checks them
// and names their lines as they are in the file.
Lexicon readReviewedDictionary(QByteArrayView bytes, const QString &fileName)
{
    AlignedLines entries;
    forEachDictionaryLine(bytes, [&](QByteArrayView line, qsizetype lineNumber) {
        const qsizetype keyEnd = line.indexOf('\t');
        const qsizetype valuesEnd = keyEnd < 0 ? -1 : line.indexOf('\t', keyEnd + 1);
        if (valuesEnd < 0 || line.sliced(valuesEnd + 1).trimmed().isEmpty())
            throw ConfigurationError(fileName, lineNumber,
                                     QStringLiteral("no reason after the values"));
        entries.add(lineNumber, line.first(valuesEnd));
    });
    return readTextDictionary(entries.text(), fileName);
}

} // namespace morvelle::phrase
