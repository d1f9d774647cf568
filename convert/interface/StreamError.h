#pragma once

#include <QByteArray>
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

    // "invalid UTF-8 input at byte offset 6 (bytes ED A0 80)": `bytes` are those of the bad
    // sequence (Encoding::badSequence()), left out of the message when empty.
    static StreamError invalidInput(const QString &encoding, qint64 byteOffset,
                                    const QByteArray &bytes = {})
    {
        QString message =
            QStringLiteral("invalid %1 input at byte offset %2").arg(encoding).arg(byteOffset);
        if (!bytes.isEmpty())
            message +=
                QStringLiteral(" (%1 %2)")
                    .arg(bytes.size() == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"),
                         QString::fromLatin1(bytes.toHex(' ').toUpper()));
        StreamError error(Kind::InvalidInput, encoding, byteOffset, 0, message);
        error.m_bytes = bytes;
        return error;
    }

    // "character 爲 (U+7232), converted from 为 (U+4E3A) at byte offset 3, cannot be written
    // as Big5": the character the output cannot hold, the input character it was converted
    // from (when it is another; `inputCodePoint` 0 when not known) and that one's offset. Each
    // character itself is shown where it can be (not a control, a space, a surrogate half or
    // unassigned).
    static StreamError unencodableCharacter(const QString &encoding, qint64 byteOffset,
                                            char32_t codePoint, char32_t inputCodePoint = 0)
    {
        const bool converted = inputCodePoint != 0 && inputCodePoint != codePoint;
        const QString message =
            converted ? QStringLiteral("character %1, converted from %2 at byte offset %3, "
                                       "cannot be written as %4")
                            .arg(describe(codePoint), describe(inputCodePoint))
                            .arg(byteOffset)
                            .arg(encoding)
                      : QStringLiteral("character %1 at byte offset %2 cannot be written as %3")
                            .arg(describe(codePoint))
                            .arg(byteOffset)
                            .arg(encoding);
        StreamError error(Kind::UnencodableCharacter, encoding, byteOffset, codePoint, message);
        error.m_inputCodePoint = converted ? inputCodePoint : codePoint;
        return error;
    }

    // The same error in a stream of which this one's input was the part from `start` on.
    StreamError movedBy(qint64 start) const
    {
        return m_kind == Kind::InvalidInput
                   ? invalidInput(m_encoding, m_byteOffset + start, m_bytes)
                   : unencodableCharacter(m_encoding, m_byteOffset + start, m_codePoint,
                                          m_inputCodePoint);
    }

    Kind kind() const { return m_kind; }
    // The encoding that judged: the input's for InvalidInput, the output's otherwise.
    QString encoding() const { return m_encoding; }
    // The first bad byte, or the first byte of the character that cannot be written.
    qint64 byteOffset() const { return m_byteOffset; }
    // The character that cannot be written, and the input character it came from; 0 for invalid
    // input.
    char32_t codePoint() const { return m_codePoint; }
    char32_t inputCodePoint() const { return m_inputCodePoint; }
    QString message() const { return QString::fromStdString(what()); }

private:
    StreamError(Kind kind, const QString &encoding, qint64 byteOffset, char32_t codePoint,
                const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_encoding(encoding),
          m_byteOffset(byteOffset), m_codePoint(codePoint)
    {
    }

    static QString describe(char32_t codePoint)
    {
        const QString hex = QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0');
        const bool shown = QChar::isPrint(codePoint) && !QChar::isSpace(codePoint);
        return shown ? QString::fromUcs4(&codePoint, 1) + QStringLiteral(" (U+%1)").arg(hex)
                     : QStringLiteral("U+%1").arg(hex);
    }

    Kind m_kind;
    QString m_encoding;
    qint64 m_byteOffset;
    char32_t m_codePoint;
    char32_t m_inputCodePoint = 0;
    QByteArray m_bytes; // of an invalid sequence
};

} // namespace morvelle
