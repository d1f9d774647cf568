/*
 * Parses JSON text, with a few relaxations, into a QJsonValue, or throws JsonSyntaxError. One
 * reader walks the bytes with a single position: value() chooses the parse by the first byte,
 * objects and arrays come back to value() through elements(), and strings gather UTF-8 before
 * becoming a QString. Each of these parses starts at its construct's first byte and leaves the
 * position just past its last, so that the caller can go on from there. Errors report that same
 * position, which is why some paths move it back before failing.
 */
#include "RelaxedJson.h"

#include "Utf8Validation.h"

#include <QJsonArray>
#include <QJsonObject>

namespace morvelle::phrase
{

namespace
{

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes a code point up to 0x10FFFF that is no surrogate, as escapedCodePoint() returns. U+20AC,
// for instance, takes the three-byte branch and gives E2 82 AC.
void appendUtf8(QByteArray &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// A recursive descent over the bytes; every step checks the end of the text first.
class JsonReader
{
public:
    explicit JsonReader(QByteArrayView text) : m_text(text) {}

    QJsonValue document()
    {
        // Skipped by moving the position, not by cutting the view, so that error offsets still
        // count from the first byte of the input.
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_at = 3;
        const QJsonValue root = value();
        skipSpace();
        if (m_at < m_text.size())
            fail(QStringLiteral("text after the end of the JSON value"));
        return root;
    }

private:
    [[noreturn]] void fail(const QString &reason) const { throw JsonSyntaxError(m_at, reason); }

    // The '\0' at the end equals none of the characters the callers compare with, so they stop or
    // fail there without a check of their own.
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool atEnd() const { return m_at >= m_text.size(); }

    void skipSpace()
    {
        while (!atEnd()) {
            if (isJsonSpace(m_text[m_at])) {
                ++m_at;
            } else if (m_text.sliced(m_at).startsWith("//")) {
                const qsizetype end = m_text.indexOf('\n', m_at);
                // The newline is left for the next round, which takes it as space; a comment on
                // the last line runs to the end of the text.
                m_at = end < 0 ? m_text.size() : end;
            } else if (m_text.sliced(m_at).startsWith("/*")) {
                const qsizetype close = m_text.indexOf("*/", m_at + 2);
                if (close < 0)
                    fail(QStringLiteral("unterminated comment"));
                m_at = close + 2;
            } else {
                return;
            }
        }
    }

    QJsonValue value()
    {
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("unexpected end of the text"));
        switch (m_text[m_at]) {
        case '{':
            return object();
        case '[':
            return array();
        case '"':
            return string();
        case 't':
            return literal("true", true);
        case 'f':
            return literal("false", false);
        case 'n':
            return literal("null", QJsonValue());
        default:
            if (peek() == '-' || isDigit(peek()))
                return number();
            fail(QStringLiteral("unexpected character"));
        }
    }

    // Compares the word's own bytes and no more: "nullx" passes here, and the caller then fails at
    // the x.
    QJsonValue literal(QByteArrayView word, const QJsonValue &meaning)
    {
        if (!m_text.sliced(m_at).startsWith(word))
            fail(QStringLiteral("unexpected character"));
        m_at += word.size();
        return meaning;
    }

    // Counts one more open array or object, which elements() takes back after the closing
    // character. Level 4096 is still read, level 4097 throws; this bounds the recursion, since
    // each level adds calls to the stack.
    void enter()
    {
        if (++m_depth > kDeepestJson)
            throw JsonSyntaxError(
                m_at,
                QStringLiteral("nested too deeply (limit %1 levels of arrays and objects)")
                    .arg(kDeepestJson),
                true);
    }

    // After an element: true at the closing `close`, false after a comma (a comma before the
    // closing character counts as none).
    bool closesAfterElement(char close)
    {
        skipSpace();
        if (peek() == close) {
            ++m_at;
            return true;
        }
        if (peek() != ',')
            fail(QStringLiteral("missing ',' or '%1'").arg(QLatin1Char(close)));
        ++m_at;
        skipSpace();
        // One comma is forgiven: "[1,]" ends here, while the second comma of "[1,,]" reaches
        // value(), which refuses it.
        if (peek() == close) {
            ++m_at;
            return true;
        }
        return false;
    }

    // The members of an object or the elements of an array, after its opening character.
    template <typename Read> void elements(char close, Read read)
    {
        // Comes before the position moves, so that a depth error points at the opening character.
        enter();
        ++m_at;
        skipSpace();
        if (peek() != close) {
            do
                read();
            while (!closesAfterElement(close));
        } else {
            ++m_at;
        }
        --m_depth;
    }

    QJsonObject object()
    {
        QJsonObject object;
        elements('}', [&] {
            skipSpace();
            if (peek() != '"')
                fail(QStringLiteral("a key must be a string"));
            const QString key = string();
            skipSpace();
            if (peek() != ':')
                fail(QStringLiteral("missing ':' after a key"));
            ++m_at;
            // Read even when the key is a repeat, since the position must pass it and its syntax
            // still counts: {"a":1,"a":2} gives 1.
            const QJsonValue member = value();
            if (!object.contains(key)) // the first of duplicate keys counts
                object.insert(key, member);
        });
        return object;
    }

    QJsonArray array()
    {
        QJsonArray array;
        elements(']', [&] { array.append(value()); });
        return array;
    }

    char32_t hexUnit()
    {
        // Checked once for all four digits, so the loop can index without looking for the end.
        if (m_at + 4 > m_text.size())
            fail(QStringLiteral("unexpected end of the text"));
        char32_t unit = 0;
        for (int k = 0; k < 4; ++k) {
            const int digit = hexValue(m_text[m_at]);
            if (digit < 0)
                fail(QStringLiteral("invalid \\u escape"));
            unit = unit * 16 + char32_t(digit);
            ++m_at;
        }
        return unit;
    }

    // After "\u": one code point, a surrogate pair taken whole.
    char32_t escapedCodePoint()
    {
        // The backslash, as escape() has just passed it and the 'u'. Surrogate errors go back
        // there, to the start of the whole escape.
        const qsizetype start = m_at - 2;
        const char32_t unit = hexUnit();
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            m_at = start;
            fail(QStringLiteral("a lone surrogate"));
        }
        if (unit < 0xD800 || unit > 0xDBFF)
            return unit;
        if (!m_text.sliced(m_at).startsWith("\\u")) {
            m_at = start;
            fail(QStringLiteral("a lone surrogate"));
        }
        m_at += 2;
        const char32_t low = hexUnit();
        if (low < 0xDC00 || low > 0xDFFF) {
            m_at = start;
            fail(QStringLiteral("a lone surrogate"));
        }
        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }

    void escape(QByteArray &utf8)
    {
        ++m_at; // the backslash
        if (atEnd())
            fail(QStringLiteral("unexpected end of the text"));
        const char c = m_text[m_at++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            utf8 += c;
            return;
        case 'b':
            utf8 += '\b';
            return;
        case 'f':
            utf8 += '\f';
            return;
        case 'n':
            utf8 += '\n';
            return;
        case 'r':
            utf8 += '\r';
            return;
        case 't':
            utf8 += '\t';
            return;
        case 'u':
            appendUtf8(utf8, escapedCodePoint());
            return;
        default:
            // Back onto the character after the backslash, so that the error points at it.
            --m_at;
            fail(QStringLiteral("invalid escape"));
        }
    }

    QString string()
    {
        ++m_at; // the opening quote
        QByteArray utf8;
        for (;;) {
            // A run is copied whole up to a quote, a backslash, a control byte or the end. The
            // cast to uchar matters where char is signed: bytes from 0x80 up would otherwise
            // compare as below 0x20.
            const qsizetype runStart = m_at;
            while (!atEnd() && m_text[m_at] != '"' && m_text[m_at] != '\\' &&
                   uchar(m_text[m_at]) >= 0x20)
                ++m_at;
            const QByteArrayView run = m_text.sliced(runStart, m_at - runStart);
            if (const Utf8Validity validity = validateUtf8(run, true); validity.errorAt >= 0) {
                // errorAt counts from the start of the run: 3 in a run that starts at 10 is
                // reported as 13.
                m_at = runStart + validity.errorAt;
                fail(QStringLiteral("invalid UTF-8 in a string"));
            }
            utf8 += run;
            if (atEnd())
                fail(QStringLiteral("unterminated string"));
            if (m_text[m_at] == '"') {
                ++m_at;
                return QString::fromUtf8(utf8);
            }
            if (m_text[m_at] != '\\')
                fail(QStringLiteral("a control character in a string"));
            escape(utf8);
        }
    }

    void digits()
    {
        if (!isDigit(peek()))
            fail(QStringLiteral("invalid number"));
        while (isDigit(peek()))
            ++m_at;
    }

    QJsonValue number()
    {
        const qsizetype start = m_at;
        if (peek() == '-')
            ++m_at;
        // A leading zero stands alone: of "01" this takes the 0, and the caller then fails at the
        // 1.
        if (peek() == '0')
            ++m_at;
        else
            digits();
        if (peek() == '.') {
            ++m_at;
            digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_at;
            if (peek() == '+' || peek() == '-')
                ++m_at;
            digits();
        }
        // The steps above have already checked the syntax, so this just converts. The result is a
        // double, so integers beyond 2^53 may be rounded.
        return m_text.sliced(start, m_at - start).toByteArray().toDouble();
    }

    QByteArrayView m_text;
    // The next byte to read, from 0 to the size of the text, and the offset that errors carry.
    qsizetype m_at = 0;
    int m_depth = 0;
};

} // namespace

// Each call makes its own reader, so position and depth start at zero. The reader holds a view, so
// `json` must stay valid until the call returns.
QJsonValue readRelaxedJson(QByteArrayView json)
{
    return JsonReader(json).document();
}

} // namespace morvelle::phrase
