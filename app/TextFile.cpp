/*
 * Turns the bytes of a file into text with '\n' line breaks, and such text back into bytes.
 * Reading checks the path and size, then tries the byte order mark, UTF-8 and a guess in turn;
 * each attempt takes the whole input or fails. Writing encodes everything in memory before it
 * opens the target, so a character that cannot be encoded never touches the disk. Failures leave
 * as TextFileError, and no state is kept between calls.
 */
#include "TextFile.h"

#include "EncodingGuess.h"
#include "TextEncoder.h"
#include "Utf32Units.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>

using morvelle::Encoding;

namespace
{

// What guessEncoding reads of the start: enough text to tell, without scanning a whole file.
constexpr qsizetype kGuessHeadBytes = 64 * 1024;

QString shownName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The four-byte marks must be tested before the two-byte ones: FF FE 00 00 also starts with FF FE
// and would otherwise be taken for UTF-16LE.
std::optional<Encoding> encodingOfByteOrderMark(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Encoding::utf8();
    if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
        return Encoding::fromName(u"UTF-32LE");
    // The explicit length is needed: measured as a C string this literal is empty, and every array
    // starts with an empty one.
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        return Encoding::fromName(u"UTF-32BE");
    if (bytes.startsWith("\xFF\xFE"))
        return Encoding::fromName(u"UTF-16LE");
    if (bytes.startsWith("\xFE\xFF"))
        return Encoding::fromName(u"UTF-16BE");
    return std::nullopt;
}

// The whole text, or nothing when a byte does not belong to the encoding. The mark is dropped.
std::optional<QString> decoded(const QByteArray &bytes, const Encoding &encoding)
{
    // Stateless: a character cut short at the end is an error, not one waiting for more bytes.
    QStringDecoder decoder(encoding.qtName().constData(), QStringConverter::Flag::Stateless);
    // Qt's UTF-16 and UTF-32 decoders drop a unit cut short at the end without an error.
    const int width = encoding.unitWidth();
    // With two-byte units, 7 bytes leave a remainder of 1 and are refused. Testing for a width
    // above 0 first also keeps the remainder from dividing by zero.
    if (!decoder.isValid() || (width > 0 && bytes.size() % width != 0))
        return std::nullopt;
    // Qt's UTF-32 decoder lets surrogate halves and values past U+10FFFF through.
    const bool little = encoding.byteOrder() == Encoding::ByteOrder::LittleEndian;
    // Comes after the size check, so the bytes are whole four-byte units here.
    if (width == 4 && morvelle::utf32::firstInvalidUnit(bytes, little) >= 0)
        return std::nullopt;
    // decode() returns a lazy object; storing it in a QString runs the conversion, so hasError()
    // can only be asked afterwards.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString readFailure(const QString &path)
{
    // Looks at the path afresh after the failure, from the most specific cause to the general one.
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("文件“%1”不存在。").arg(shownName(path));
    if (info.isDir())
        return QStringLiteral("“%1”是文件夹，不是文本文件。").arg(shownName(path));
    return QStringLiteral("无法读取文件“%1”（没有读取权限或读取出错）。").arg(shownName(path));
}

QString characterName(QStringView character)
{
    const char32_t code = character.toUcs4().value(0);
    // Four digits are a minimum: 0x20 gives "U+0020", 0x1F600 gives "U+1F600".
    return QStringLiteral("U+%1").arg(qulonglong(code), 4, 16, QLatin1Char('0')).toUpper();
}

// Line `line` (from 1) of the text that holds `index`.
int lineOf(QStringView text, qsizetype index)
{
    return int(text.first(index).count(u'\n')) + 1;
}

} // namespace

TextFileContent decodeTextFile(const QByteArray &bytes, const QString &fileName)
{
    std::optional<Encoding> encoding = encodingOfByteOrderMark(bytes);
    std::optional<QString> text;
    if (encoding) {
        // A mark settles the encoding: if the rest does not decode, the file is refused and no
        // other encoding is tried.
        text = decoded(bytes, *encoding);
        if (!text)
            throw TextFileError(QStringLiteral("文件“%1”以 %2 的字节顺序标记开头，但其中有不是有效 "
                                               "%2 的内容，所以没有打开。")
                                    .arg(fileName, encoding->name()));
    } else {
        // NULs are valid UTF-8, but text that has them is UTF-16 without a mark, or no text.
        text = decoded(bytes, Encoding::utf8());
        encoding = Encoding::utf8();
        if (!text || text->contains(QChar(u'\0'))) {
            // Only the guess is limited to the head. The guessed encoding must still decode all
            // the bytes; if it fails, the UTF-8 result stands, whether text or nothing.
            const QByteArrayView head =
                QByteArrayView(bytes).first(std::min(bytes.size(), kGuessHeadBytes));
            if (std::optional<Encoding> guess = morvelle::guessEncoding(head, Encoding::utf8())) {
                // No mark was found on this path, so an order left to the mark has to be fixed
                // before decoding.
                if (guess->byteOrder() == Encoding::ByteOrder::FromMark)
                    guess = guess->withByteOrder(Encoding::ByteOrder::BigEndian);
                if (std::optional<QString> other = decoded(bytes, *guess)) {
                    text = std::move(other);
                    encoding = guess;
                }
            }
        }
    }
    if (!text)
        throw TextFileError(QStringLiteral("无法识别文件“%1”的编码：它不是有效的 UTF-8，也不能读作 "
                                           "UTF-16、GB18030 或 Big5，所以没有打开。")
                                .arg(fileName));
    // Applies to every route, so marked and guessed text with NULs is refused too.
    if (text->contains(QChar(u'\0')))
        throw TextFileError(
            QStringLiteral("文件“%1”不是文本文件（其中有空字符），所以没有打开。").arg(fileName));
    TextFileContent content{*text, *encoding, false};
    const qsizetype firstBreak = content.text.indexOf(u'\n');
    // The first break decides for the whole file: "a\r\nb\nc" counts as CR LF. This has to be read
    // before the replacement below removes the '\r'. Above 0 covers both no break (-1) and a break
    // at the very start, where nothing precedes it.
    content.crLf = firstBreak > 0 && content.text.at(firstBreak - 1) == u'\r';
    content.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return content;
}

TextFileContent readTextFile(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw TextFileError(readFailure(path));
    // Checked before readAll(), so an oversized file is never loaded; one of exactly the limit
    // passes.
    if (file.size() > kLargestTextFileBytes)
        throw TextFileError(QStringLiteral("文件“%1”有 %2 MB，超过了文本框能容纳的 %3 MB，所以没有"
                                           "打开。大文件请用命令行的 morvelle-convert 转换。")
                                .arg(shownName(path))
                                .arg(double(file.size()) / (1024 * 1024), 0, 'f', 1)
                                .arg(kLargestTextFileBytes / (1024 * 1024)));
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading fails, so only error() tells a partial read
    // from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw TextFileError(readFailure(path));
    return decodeTextFile(bytes, shownName(path));
}

void writeTextFile(const QString &path, QStringView text, const Encoding &encoding, bool crLf)
{
    // Expects bare '\n' breaks: a "\r\n" already in the text would become "\r\r\n" when `crLf` is
    // set.
    QString lines = text.toString();
    if (crLf)
        lines.replace(u'\n', QStringLiteral("\r\n"));
    const bool withMark = encoding.family() == Encoding::Family::Utf16 ||
                          encoding.family() == Encoding::Family::Utf32;
    // Text that already begins with U+FEFF does not get a second mark.
    if (withMark && !lines.startsWith(QChar(0xFEFF)))
        lines.prepend(QChar(0xFEFF));
    QByteArray bytes;
    morvelle::TextEncoder encoder(encoding);
    // The index refers to `lines`, with its added '\r' and mark, so the character and line number
    // must be looked up there and not in `text`.
    if (const qsizetype bad = encoder.encode(lines, bytes); bad >= 0) {
        const qsizetype length = lines.at(bad).isHighSurrogate() ? 2 : 1;
        const QStringView character = QStringView(lines).sliced(bad, length);
        throw TextFileError(QStringLiteral("第 %1 行的“%2”（%3）无法用 %4 保存，所以没有写入文件"
                                           "“%5”。请换一种编码，例如 UTF-8。")
                                .arg(lineOf(lines, bad))
                                .arg(character.toString(), characterName(character),
                                     encoding.name(), shownName(path)));
    }
    QSaveFile file(path);
    // The order matters: commit() is reached only after a complete write. Otherwise the QSaveFile
    // is destroyed uncommitted and its temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw TextFileError(QStringLiteral("无法写入文件“%1”：%2。原有的文件没有改动。")
                                .arg(shownName(path), file.errorString()));
}
