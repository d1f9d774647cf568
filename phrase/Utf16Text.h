#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace morvelle::phrase
{

// UTF-16 for UTF-8 text, every character kept: QString::fromUtf8() drops a byte order mark at
// the start, which a key, a value or a converted piece may begin with.
inline QString utf16Of(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

} // namespace morvelle::phrase
