#pragma once

#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>

namespace morvelle
{

// UTF-16 to the bytes of one encoding through QStringEncoder. Every call stands alone, so the
// caller hands over whole characters only (a surrogate pair never split across calls).
class TextEncoder
{
public:
    // `encoding` must be one QStringEncoder accepts.
    explicit TextEncoder(const QString &encoding);
    TextEncoder(const TextEncoder &) = delete;
    TextEncoder &operator=(const TextEncoder &) = delete;

    // Appends the encoded units to `out`. Returns -1, or the index in `units` of the first
    // character the encoding cannot hold (then `out` is left as it was).
    qsizetype encode(QStringView units, QByteArray &out);

    bool canEncode(char32_t codePoint) const;

private:
    qsizetype firstUnencodable(QStringView units) const;

    QString m_encoding;
    QStringEncoder m_encoder;
};

} // namespace morvelle
