#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Command-line arguments and file names are bytes, and not always UTF-8.
namespace morvelle::cli
{

// Text that keeps every byte: UTF-8 is decoded, and each byte that is not part of valid UTF-8
// becomes the lone surrogate U+DC80..U+DCFF, which decoding UTF-8 never gives. Qt's option parser
// reads this form; file names are never made from it.
QString losslessText(QByteArrayView bytes);

// How bytes are shown in a message: UTF-8 as it is, any other byte as \xFF.
QString displayText(QByteArrayView bytes);
// The same for text from losslessText(), such as what Qt's parser says about an argument.
QString displayText(QStringView lossless);

} // namespace morvelle::cli
