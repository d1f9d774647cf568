#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace morvelle
{

// One way through a stream conversion, chosen once for the encodings and the converter (see
// StreamConverter): blocks in, converted bytes out, what is not yet convertible held for the
// next block. Throws StreamError; after an error it must not be used again.
class StreamPath
{
public:
    virtual ~StreamPath() = default;
    // Appends the conversion of the next block to `out`; `atEnd` marks the last one.
    virtual void convert(QByteArrayView block, bool atEnd, QByteArray &out) = 0;
};

} // namespace morvelle
