#pragma once

#include "CharacterOutputTable.h"
#include "Encoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace morvelle
{

// What a converter wrote as UTF-8, in the output encoding: UTF-8 as it is, GBK, GB18030 and
// Big5 through tables learnt from Qt, UTF-16 and UTF-32 unit by unit (they hold every
// character, as Qt's encoders do).
class Utf8OutputWriter
{
public:
    // A UTF-16 or UTF-32 output needs a definite byte order.
    explicit Utf8OutputWriter(const Encoding &output);

    // Appends the bytes of valid UTF-8 `text`. Returns -1, or the offset in `text` of the first
    // character the encoding cannot hold.
    qsizetype write(QByteArrayView text, QByteArray &out);

private:
    qsizetype writeThroughTable(QByteArrayView text, QByteArray &out);
    template <typename Kernel>
    qsizetype writeThroughTableWith(QByteArrayView text, QByteArray &out);

    Encoding m_output;
    std::optional<CharacterOutputTable> m_table; // GBK, GB18030, Big5
};

} // namespace morvelle
