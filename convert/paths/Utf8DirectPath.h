#pragma once

#include "Encoding.h"
#include "PendingInput.h"
#include "StreamPath.h"
#include "TextConverter.h"

#include <memory>

namespace morvelle
{

// UTF-8 to UTF-8: the converter's own UTF-8 conversion, on the bytes as they come, never through
// UTF-16.
class Utf8DirectPath : public StreamPath
{
public:
    explicit Utf8DirectPath(std::shared_ptr<const TextConverter> converter);

    void convert(QByteArrayView block, bool atEnd, QByteArray &out) override;

private:
    std::shared_ptr<const TextConverter> m_converter;
    PendingInput m_pending;
};

} // namespace morvelle
