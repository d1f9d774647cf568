#include "RelaxedJson.h"

namespace morvelle::phrase
{

namespace
{

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Blanks [from, to), keeping line breaks so line numbers stay true.
void blank(QByteArray &text, qsizetype from, qsizetype to)
{
    for (qsizetype at = from; at < to; ++at) {
        if (text[at] != '\n')
            text[at] = ' ';
    }
}

qsizetype endOfString(const QByteArray &text, qsizetype at)
{
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return text.size();
}

// A comment starting at `at`, blanked; returns where scanning goes on, or -1 if there is none.
qsizetype blankComment(QByteArray &text, qsizetype at)
{
    if (at + 1 >= text.size() || text[at] != '/')
        return -1;
    if (text[at + 1] == '/') {
        qsizetype end = text.indexOf('\n', at);
        end = end < 0 ? text.size() : end;
        blank(text, at, end);
        return end;
    }
    if (text[at + 1] == '*') {
        const qsizetype close = text.indexOf("*/", at + 2);
        if (close < 0)
            return text.size(); // unterminated: the parser reports it
        blank(text, at, close + 2);
        return close + 2;
    }
    return -1;
}

// The comma at `comma` ends a list when only blanks and comments stand before ']' or '}'.
bool isTrailingComma(const QByteArray &text, qsizetype comma)
{
    for (qsizetype at = comma + 1; at < text.size(); ++at) {
        if (isJsonSpace(text[at]))
            continue;
        return text[at] == ']' || text[at] == '}';
    }
    return false;
}

} // namespace

QByteArray blankJsonComments(QByteArrayView json)
{
    QByteArray text = json.toByteArray();
    // Comments first, so that a comma followed by a comment is judged on what comes after it.
    for (qsizetype at = 0; at < text.size();) {
        if (text[at] == '"') {
            at = endOfString(text, at);
            continue;
        }
        const qsizetype after = blankComment(text, at);
        at = after >= 0 ? after : at + 1;
    }
    for (qsizetype at = 0; at < text.size();) {
        if (text[at] == '"') {
            at = endOfString(text, at);
            continue;
        }
        if (text[at] == ',' && isTrailingComma(text, at))
            text[at] = ' ';
        ++at;
    }
    return text;
}

} // namespace morvelle::phrase
