#pragma once

#include "Encoding.h"

#include <QString>
#include <QStringView>
#include <stdexcept>

// Text files as the window opens and saves them. No widgets: the window shows what these return
// and the messages of what they throw.

// A file read into a box: its text (no byte order mark; line breaks as '\n'), the encoding it was
// found in, and whether its lines ended in CR LF (saved again the same way).
struct TextFileContent {
    QString text;
    morvelle::Encoding encoding;
    bool crLf = false;
};

// Why a file was not opened or saved, in a sentence for the user that names the file.
class TextFileError : public std::runtime_error
{
public:
    explicit TextFileError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// More than a text box holds at a usable speed; morvelle-convert takes any size.
constexpr qint64 kLargestTextFileBytes = qint64(64) * 1024 * 1024;

// The encoding is the byte order mark's, else UTF-8 where the bytes are valid UTF-8, else the one
// their start reads as (UTF-16 without a mark, GB18030, Big5: morvelle::guessEncoding). Throws
// TextFileError for a file that cannot be read, is larger than kLargestTextFileBytes, holds NUL
// characters or reads in no encoding.
TextFileContent readTextFile(const QString &path);

// Decodes bytes as readTextFile does; `fileName` names them in messages.
TextFileContent decodeTextFile(const QByteArray &bytes, const QString &fileName);

// Writes `text` ('\n' between lines) in `encoding`, its lines ending in CR LF where `crLf` says so,
// with a byte order mark for UTF-16 and UTF-32. Written to a temporary file beside the target that
// replaces it only once complete, so an existing file is never left half-written. Throws
// TextFileError, having written nothing, for a character the encoding cannot hold (the message
// shows it and its line) or a file that cannot be written.
void writeTextFile(const QString &path, QStringView text, const morvelle::Encoding &encoding,
                   bool crLf);
