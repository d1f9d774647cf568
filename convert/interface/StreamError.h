#pragma once

#include <QString>
#include <stdexcept>

namespace morvelle
{

// Why a byte stream could not be converted, and where. Offsets count bytes from the start of the
// input, so a streamed conversion and a one-shot conversion of the same bytes report the same one.
class StreamError : public std::runtime_error
{
public:
    enum class Kind {
        InvalidInput,         // bytes that are not valid in the input encoding
        UnencodableCharacter, // a character the output encoding cannot hold
    };

    static StreamError invalidInput(const QString &encoding, qint64 byteOffset)
    {
        return StreamError(
            Kind::InvalidInput, encoding, byteOffset, 0,
            QStringLiteral("invalid %1 input at byte offset %2").arg(encoding).arg(byteOffset));
    }

    // "character 们 (U+4EEC) at byte offset 6 cannot be written as Big5": the character itself
    // where it can be shown (not a control, a space, a surrogate half or unassigned).
    static StreamError unencodableCharacter(const QString &encoding, qint64 byteOffset,
                                            char32_t codePoint)
    {
        const QString hex = QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0');
        const bool shown = QChar::isPrint(codePoint) && !QChar::isSpace(codePoint);
        const QString character =
            shown ? QString::fromUcs4(&codePoint, 1) + QStringLiteral(" (U+%1)").arg(hex)
                  : QStringLiteral("U+%1").arg(hex);
        return StreamError(Kind::UnencodableCharacter, encoding, byteOffset, codePoint,
                           QStringLiteral("character %1 at byte offset %2 cannot be written as %3")
                               .arg(character)
                               .arg(byteOffset)
                               .arg(encoding));
    }

    // The same error in a stream of which this one's input was the part from `start` on.
    StreamError movedBy(qint64 start) const
    {
        return m_kind == Kind::InvalidInput
                   ? invalidInput(m_encoding, m_byteOffset + start)
                   : unencodableCharacter(m_encoding, m_byteOffset + start, m_codePoint);
    }

    Kind kind() const { return m_kind; }
    // The encoding that judged: the input's for InvalidInput, the output's otherwise.
    QString encoding() const { return m_encoding; }
    // The first bad byte, or the first byte of the character that cannot be written.
    qint64 byteOffset() const { return m_byteOffset; }
    // The character that cannot be written; 0 for invalid input.
    char32_t codePoint() const { return m_codePoint; }
    QString message() const { return QString::fromStdString(what()); }

private:
    StreamError(Kind kind, const QString &encoding, qint64 byteOffset, char32_t codePoint,
                const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_encoding(encoding),
          m_byteOffset(byteOffset), m_codePoint(codePoint)
    {
    }

    Kind m_kind;
    QString m_encoding;
    qint64 m_byteOffset;
    char32_t m_codePoint;
};

} // namespace morvelle
