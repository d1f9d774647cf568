#include "ReviewedDictionaryReader.h"

#include "ConfigurationError.h"
#include "TextDictionaryReader.h"

namespace morvelle::phrase
{

// The entries without their reasons go through the text dictionary's reader, which checks them
// and names their lines as they are in the file.
Lexicon readReviewedDictionary(QByteArrayView bytes, const QString &fileName)
{
    QByteArray entries;
    entries.reserve(bytes.size());
    qsizetype lineNumber = 1;
    for (qsizetype start = 0; start < bytes.size(); ++lineNumber) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && line.front() != '#') {
            const qsizetype keyEnd = line.indexOf('\t');
            const qsizetype valuesEnd = keyEnd < 0 ? -1 : line.indexOf('\t', keyEnd + 1);
            if (valuesEnd < 0 || line.sliced(valuesEnd + 1).trimmed().isEmpty())
                throw ConfigurationError(fileName, lineNumber,
                                         QStringLiteral("no reason after the values"));
            line = line.first(valuesEnd);
        } else {
            line = {};
        }
        entries.append(line);
        entries.append('\n');
    }
    return readTextDictionary(entries, fileName);
}

} // namespace morvelle::phrase
