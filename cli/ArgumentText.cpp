#include "ArgumentText.h"

namespace morvelle::cli
{

namespace
{

constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts `bytes`; 0 when there is none (overlong
// forms, surrogates and code points past U+10FFFF are not valid).
qsizetype validSequenceLength(QByteArrayView bytes)
{
    const uchar lead = uchar(bytes[0]);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    uchar low = 0x80; // the range of the second byte
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (bytes.size() < length || uchar(bytes[1]) < low || uchar(bytes[1]) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!isContinuation(uchar(bytes[i])))
            return 0;
    }
    return length;
}

bool isEscapedByte(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    const bool afterHighSurrogate = at > 0 && text[at - 1].isHighSurrogate();
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF && !afterHighSurrogate;
}

QString hexDigits(char16_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString losslessText(QByteArrayView bytes)
{
    QString text;
    while (!bytes.isEmpty()) {
        qsizetype valid = 0;
        while (valid < bytes.size()) {
            const qsizetype length = validSequenceLength(bytes.sliced(valid));
            if (length == 0)
                break;
            valid += length;
        }
        text += QString::fromUtf8(bytes.first(valid));
        if (valid < bytes.size())
            text += QChar(char16_t(kEscapeBase + uchar(bytes[valid++])));
        bytes = bytes.sliced(valid);
    }
    return text;
}

QString displayText(QByteArrayView bytes)
{
    return displayText(losslessText(bytes));
}

QString displayText(QStringView lossless)
{
    QString text;
    text.reserve(lossless.size());
    for (qsizetype at = 0; at < lossless.size(); ++at) {
        if (isEscapedByte(lossless, at))
            text += QStringLiteral("\\x") +
                    QString::number(lossless[at].unicode() - kEscapeBase, 16).toUpper();
        else
            text += lossless[at];
    }
    return escapeControls(text);
}

QString escapeControls(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || unit == 0x7F)
            escaped += QStringLiteral("\\x") + hexDigits(unit, 2);
        else if (unit >= 0x80 && unit <= 0x9F)
            escaped += QStringLiteral("\\u") + hexDigits(unit, 4);
        else
            escaped += c;
    }
    return escaped;
}

} // namespace morvelle::cli
