/*
 * Builds a Lexicon out of positions in the dictionary's own bytes, without copying keys or values
 * out. Each content line goes from forEachDictionaryLine() to addEntry(), which checks it and
 * hands offsets to the builder; finish() then gives the lexicon or a pair of duplicate keys. A
 * fault in a line is thrown with the line number at hand, while a duplicate is known only by its
 * offsets, so its line numbers are counted afterwards.
 */
#include "TextDictionaryReader.h"

#include "ConfigurationError.h"
#include "DictionaryLines.h"

#include <limits>

namespace morvelle::phrase
{

namespace
{

qsizetype lineAt(QByteArrayView bytes, qsizetype offset)
{
    return bytes.first(offset).count('\n') + 1;
}

class TextReader
{
public:
    TextReader(const QByteArray &file, const QString &fileName)
        : m_file(file), m_fileName(fileName), m_builder(file)
    {
    }

    Lexicon read() &&
    {
        // Without this skip the byte order mark would become part of the first key.
        const QByteArrayView text =
            QByteArrayView(m_file).sliced(m_file.startsWith("\xEF\xBB\xBF") ? 3 : 0);
        // About one entry in twenty bytes: enough room, most of the time, at once.
        m_builder.reserve(text.size() / 20, text.size() / 16);
        forEachDictionaryLine(text, [&](QByteArrayView content, qsizetype lineNumber) {
            // The offset in the whole file, a byte order mark included; this needs `content` to be
            // a view into m_file's own memory.
            addEntry(content.data() - m_file.constData(), content.size(), lineNumber);
        });
        Lexicon::Builder::Result result = std::move(m_builder).finish();
        if (result.duplicate) {
            const auto [first, second] = *result.duplicate;
            const QByteArrayView key = keyAt(second);
            throw ConfigurationError(m_fileName, lineAt(m_file, second),
                                     QStringLiteral("duplicate key \"%1\" (first on line %2)")
                                         .arg(QString::fromUtf8(key))
                                         .arg(lineAt(m_file, first)));
        }
        return std::move(result.lexicon);
    }

private:
    QByteArrayView keyAt(qsizetype offset) const
    {
        // Entries reach the builder only after addEntry() found their tab, so there is one to find
        // here.
        const qsizetype tab = m_file.indexOf('\t', offset);
        return QByteArrayView(m_file).sliced(offset, tab - offset);
    }

    void fail(qsizetype lineNumber, const QString &reason) const
    {
        throw ConfigurationError(m_fileName, lineNumber, reason);
    }

    void addEntry(qsizetype start, qsizetype length, qsizetype lineNumber)
    {
        const QByteArrayView content = QByteArrayView(m_file).sliced(start, length);
        const qsizetype tab = content.indexOf('\t');
        if (tab < 0)
            fail(lineNumber, QStringLiteral("no tab after the key"));
        const QByteArrayView key = content.first(tab);
        if (const QString fault = Lexicon::faultInKey(key); !fault.isEmpty())
            fail(lineNumber, fault);
        m_builder.addEntry(start, tab);
        qsizetype valueCount = 0;
        // For "k\ta b" the values are at 2 and 4, one byte each. With nothing after the tab, or
        // after a last space, a pass still runs with an empty value, which faultInValue() judges.
        for (qsizetype from = tab + 1;; ++valueCount) {
            qsizetype space = content.indexOf(' ', from);
            if (space < 0)
                space = content.size();
            const QByteArrayView value = content.sliced(from, space - from);
            if (const QString fault = Lexicon::faultInValue(key, value); !fault.isEmpty())
                fail(lineNumber, fault);
            // valueCount is how many were added before this one, so 65535 values pass and one more
            // fails.
            if (valueCount == 0xFFFF)
                fail(lineNumber, QStringLiteral("key \"%1\" has more than 65535 values")
                                     .arg(QString::fromUtf8(key)));
            m_builder.addValue(start + from, value.size());
            if (space == content.size())
                return;
            from = space + 1;
        }
    }

    const QByteArray &m_file;
    const QString &m_fileName;
    Lexicon::Builder m_builder;
};

} // namespace

Lexicon readTextDictionary(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.size() > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw ConfigurationError(fileName, 0, QStringLiteral("larger than 4 GiB"));
    return TextReader(bytes, fileName).read();
}

} // namespace morvelle::phrase
