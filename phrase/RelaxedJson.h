#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <stdexcept>

namespace morvelle::phrase
{

// Where and why a text is not JSON.
class JsonSyntaxError : public std::runtime_error
{
public:
    JsonSyntaxError(qsizetype offset, const QString &reason, bool tooDeep = false)
        : std::runtime_error(reason.toStdString()), m_offset(offset), m_reason(reason),
          m_tooDeep(tooDeep)
    {
    }
    qsizetype offset() const { return m_offset; }
    QString reason() const { return m_reason; }
    // Valid JSON, nested more deeply than kDeepestJson.
    bool tooDeep() const { return m_tooDeep; }

private:
    qsizetype m_offset;
    QString m_reason;
    bool m_tooDeep;
};

// The deepest nesting of arrays and objects read. The reference converter's reader has none, and
// Qt's stops at 1,024 levels, about 500 nested groups of dictionaries; this takes some 2,000.
inline constexpr int kDeepestJson = 4096;

// The JSON of a configuration file, read as the reference converter reads it: of keys given
// twice in one object, the first counts (Qt's reader keeps the last). Also taken: // and /* */
// comments, a comma before a closing bracket or brace, and a UTF-8 byte order mark at the start.
// Strings must be valid UTF-8, without lone surrogates. Throws JsonSyntaxError with the offset
// of the fault; nesting deeper than kDeepestJson is one too, named as such.
QJsonValue readRelaxedJson(QByteArrayView json);

} // namespace morvelle::phrase
