#pragma once

#include "Encoding.h"
#include "StreamPath.h"
#include "TextConverter.h"
#include "TextDecoder.h"
#include "TextEncoder.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace morvelle
{

// UTF-16 or UTF-32 input, any converter, any output: the input decoded by Qt to UTF-16, the
// converter's UTF-16 conversion, the result encoded (UTF-16, UTF-32 and UTF-8 by Qt, GBK,
// GB18030 and Big5 through tables learnt from Qt). Units the converter holds back wait, with
// their input offsets, for the next block.
class Utf16WorkingPath : public StreamPath
{
public:
    // `atStreamStart`: false where it takes over a stream another path began (a byte order
    // mark is then a character like any other).
    Utf16WorkingPath(std::shared_ptr<const TextConverter> converter, const Encoding &input,
                     const Encoding &output, bool atStreamStart = true);

    void convert(QByteArrayView block, bool atEnd, QByteArray &out) override;

private:
    void encodeConverted(QStringView offered, bool atEnd, QByteArray &out);
    qint64 offsetOfHeldOrNewUnit(qsizetype index);
    void holdUnconsumed(qsizetype consumed);
    TextEncoder &encoder();

    std::shared_ptr<const TextConverter> m_converter;
    Encoding m_input;
    Encoding m_output;
    bool m_atStart = true; // nothing written yet: a byte order mark may come

    // Units the converter left (a high surrogate waiting for its partner, the tail of a phrase)
    // with their input offsets, then those of the latest block.
    TextDecoder m_decoder;
    std::optional<TextEncoder> m_encoder; // made once the output's byte order is known
    QString m_units;
    std::vector<qint64> m_heldOffsets;
    QString m_converted;
};

} // namespace morvelle
