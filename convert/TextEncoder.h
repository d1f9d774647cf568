#pragma once

#include "Encoding.h"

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
    // A UTF-16 or UTF-32 encoding must have a definite byte order.
    explicit TextEncoder(const Encoding &encoding);
    TextEncoder(const TextEncoder &) = delete;
    TextEncoder &operator=(const TextEncoder &) = delete;

    // Appends the encoded units to `out`. Returns -1, or the index in `units` of the first
    // character the encoding cannot hold (then `out` is left as it was).
    qsizetype encode(QStringView units, QByteArray &out);

    bool canEncode(char32_t codePoint) const;

private:
    qsizetype firstUnencodable(QStringView units) const;

    QByteArray m_encoding;
    QStringEncoder m_encoder;
};

} // namespace morvelle
