/*
 * Turns raw bytes into text that loses nothing, and that text into a form fit for messages.
 * losslessText() decodes valid runs and maps each stray byte to a lone low surrogate;
 * displayText() finds those surrogates again, spells them in hex and passes the result to
 * escapeControls(). Both steps must use the same base, or stray bytes would be shown with the
 * wrong value.
 */
#include "ArgumentText.h"

#include "Utf8Lead.h"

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
// forms, surrogates and code points past U+10FFFF are not valid), by the validator's own rules.
qsizetype validSequenceLength(QByteArrayView bytes)
{
    const uchar lead = uchar(bytes[0]);
    if (lead < 0x80)
        return 1;
    const utf8::LeadRule rule = utf8::leadRule(lead);
    // The size is tested before the second byte is read. UTF-8 narrows that byte's range after
    // some leads: E0 needs A0 to BF, so the overlong E0 80 80 gives 0.
    if (rule.length == 0 || bytes.size() < rule.length || uchar(bytes[1]) < rule.low ||
        uchar(bytes[1]) > rule.high)
        return 0;
    for (qsizetype i = 2; i < rule.length; ++i) {
        if (!isContinuation(uchar(bytes[i])))
            return 0;
    }
    return rule.length;
}

bool isEscapedByte(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    // U+1F480 is stored as D83D DC80; without this test its second half would be shown as the byte
    // 80.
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
        // Decodes the whole valid run at once, then replaces one bad byte and scans again after
        // it: 41 FF 42 gives A, U+DCFF, B.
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
