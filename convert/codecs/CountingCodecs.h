#pragma once

#include <QStringDecoder>
#include <QStringEncoder>

namespace morvelle
{

// Qt's decoder and encoder, telling how many errors they have met so far: hasError() says only
// whether there was one, and Qt 6.4 counts them only for converters built in place, never moved.
class CountingDecoder : public QStringDecoder
{
public:
    using QStringDecoder::QStringDecoder;
    qsizetype errorCount() const { return state.invalidChars; }
};

class CountingEncoder : public QStringEncoder
{
public:
    using QStringEncoder::QStringEncoder;
    qsizetype errorCount() const { return state.invalidChars; }
};

} // namespace morvelle
