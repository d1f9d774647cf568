#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace morvelle::phrase
{

// The lines of a dictionary file that hold entries: a line ends at LF and its content at the
// first CR or NUL (so CR LF files read as LF files); empty lines and lines starting with '#'
// are skipped. Calls take(content, lineNumber) for each other line, numbered from 1.
template <typename Take> void forEachDictionaryLine(QByteArrayView bytes, Take take)
{
    qsizetype lineNumber = 1;
    for (qsizetype start = 0; start < bytes.size(); ++lineNumber) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView content = bytes.sliced(start, end - start);
        start = end + 1;
        for (qsizetype at = 0; at < content.size(); ++at) {
            if (content[at] == '\r' || content[at] == '\0') {
                content = content.first(at);
                break;
            }
        }
        if (!content.isEmpty() && content.front() != '#')
            take(content, lineNumber);
    }
}

// Lines of a text dictionary made from those of another file, each at the number of the line it
// came from, so that the text dictionary's reader names the lines of the original.
class AlignedLines
{
public:
    void add(qsizetype lineNumber, QByteArrayView first, QByteArrayView second = {})
    {
        for (; m_lines < lineNumber - 1; ++m_lines)
            m_text.append('\n');
        m_text.append(first);
        m_text.append(second);
        m_text.append('\n');
        ++m_lines;
    }
    const QByteArray &text() const { return m_text; }

private:
    QByteArray m_text;
    qsizetype m_lines = 0;
};

} // namespace morvelle::phrase
