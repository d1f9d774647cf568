#pragma once

#include "TextConverter.h"

#include <memory>

namespace morvelle
{

// Another converter, offering no lane of its own for legacy streams: they go through UTF-8,
// which is what a lane must give the same bytes and errors as.
class ThroughUtf8Converter : public TextConverter
{
public:
    explicit ThroughUtf8Converter(std::shared_ptr<const TextConverter> inner)
        : m_inner(std::move(inner))
    {
    }

    ConversionStep convertUtf8(QByteArrayView text, bool atEnd, QByteArray &out,
                               ConversionDetails *details = nullptr) const override
    {
        return m_inner->convertUtf8(text, atEnd, out, details);
    }
    ConversionStep convertUtf16(QStringView text, bool atEnd, QString &out,
                                ConversionDetails *details = nullptr) const override
    {
        return m_inner->convertUtf16(text, atEnd, out, details);
    }

private:
    std::shared_ptr<const TextConverter> m_inner;
};

} // namespace morvelle
