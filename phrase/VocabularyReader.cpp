#include "VocabularyReader.h"

#include "ConfigurationError.h"

#include <QHash>

namespace morvelle::phrase
{

Lexicon readWordFrequencies(QByteArrayView bytes, const QString &fileName)
{
    std::vector<LexiconEntry> entries;
    QHash<QByteArray, qsizetype> lineOfWord;
    qsizetype lineNumber = 1;
    for (qsizetype start = 0; start < bytes.size(); ++lineNumber) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.front() == '#')
            continue;
        const QList<QByteArray> fields = line.toByteArray().split(' ');
        bool isNumber = false;
        if (fields.size() < 2 || (fields[1].toULongLong(&isNumber), !isNumber))
            throw ConfigurationError(fileName, lineNumber,
                                     QStringLiteral("no frequency after the word"));
        LexiconEntry entry{fields[0], {fields[1]}};
        if (const QString fault = Lexicon::faultIn(entry); !fault.isEmpty())
            throw ConfigurationError(fileName, lineNumber, fault);
        if (const auto seen = lineOfWord.constFind(entry.key); seen != lineOfWord.cend()) {
            throw ConfigurationError(fileName, lineNumber,
                                     QStringLiteral("word \"%1\" given twice (first on line %2)")
                                         .arg(QString::fromUtf8(entry.key))
                                         .arg(*seen));
        }
        lineOfWord.insert(entry.key, lineNumber);
        entries.push_back(std::move(entry));
    }
    return Lexicon(std::move(entries));
}

} // namespace morvelle::phrase
