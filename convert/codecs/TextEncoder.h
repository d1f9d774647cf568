#pragma once

#include "Encoding.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>
#include <optional>

namespace morvelle
{

class LegacyEncodeTable;

// UTF-16 to the bytes of one encoding: GBK, GB18030 and Big5 through tables learnt from Qt's
// encoder (LegacyEncodeTable), the others through QStringEncoder. Every call stands alone, so
// the caller hands over whole characters only (a surrogate pair never split across calls).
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
    qsizetype encodeThroughTable(QStringView units, QByteArray &out) const;
    qsizetype firstUnencodable(QStringView units) const;

    QByteArray m_encoding;
    bool m_refusesLoneSurrogates; // UTF-32, which Qt would write U+FFFD for without an error
    const LegacyEncodeTable *m_table = nullptr;
    std::optional<QStringEncoder> m_encoder;
};

} // namespace morvelle
