#pragma once

#include "TextConverter.h"

#include <memory>

namespace morvelle
{

// Converts through another converter character by character, as a character table would, but
// is not one: it holds back its last characters until the input ends, and lists one source piece
// per character. What the stream converter's ways for any converter must get right, with output
// that is easy to foresee.
class HoldingConverter : public TextConverter
{
public:
    explicit HoldingConverter(std::shared_ptr<const TextConverter> inner);

    ConversionStep convertUtf8(QByteArrayView text, bool atEnd, QByteArray &out,
                               ConversionDetails *details = nullptr) const override;
    ConversionStep convertUtf16(QStringView text, bool atEnd, QString &out,
                                ConversionDetails *details = nullptr) const override;

private:
    std::shared_ptr<const TextConverter> m_inner;
};

} // namespace morvelle
