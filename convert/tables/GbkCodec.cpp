/*
 * Converts GBK both ways, all or nothing: a codec Qt lacks and input it cannot convert both give
 * nullopt.
 */
#include "GbkCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace morvelle
{

std::optional<QString> decodeGbk(QByteArrayView bytes)
{
    // Stateless makes a character cut off at the end an error, not something kept for a further
    // call.
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> encodeGbk(QStringView text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

} // namespace morvelle
