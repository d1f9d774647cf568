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

// How bytes are shown in a message: UTF-8 as it is, any other byte as \xFF, and control
// characters escaped as escapeControls() does.
QString displayText(QByteArrayView bytes);
// The same for text from losslessText(), such as what Qt's parser says about an argument.
QString displayText(QStringView lossless);

// Text safe to print on a terminal: every control character (C0, DEL, C1) escaped, the ones of
// one byte as \x1B, the others as \u0085. ESC and line breaks in a file name or a dictionary's
// key cannot then move the cursor, recolour the terminal or fake another line of output.
QString escapeControls(QStringView text);

} // namespace morvelle::cli
