#include "PartCuts.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <vector>

namespace morvelle::cli
{

namespace
{

// A part that starts with one would keep it or drop it as a whole input's first character.
constexpr char16_t kByteOrderMark = 0xFEFF;

qsizetype utf8Cut(QByteArrayView window, const TextConverter &converter)
{
    // The window's text starts at its first character.
    qsizetype first = 0;
    while (first < window.size() && (static_cast<unsigned char>(window[first]) & 0xC0) == 0x80)
        ++first;
    const QByteArrayView text = window.sliced(first);
    for (qsizetype at = text.size() - 1; at > 0; --at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 &&
            !text.sliced(at).startsWith("\xEF\xBB\xBF") && converter.isSafeCut(text, at))
            return first + at;
    }
    return -1;
}

char32_t unitAt(QByteArrayView window, qsizetype at, int width, bool littleEndian)
{
    char32_t value = 0;
    for (int k = 0; k < width; ++k) {
        const auto byte = char32_t(static_cast<unsigned char>(window[at + k]));
        value |= byte << (8 * (littleEndian ? k : width - 1 - k));
    }
    return value;
}

// UTF-16 and UTF-32: every unit is at a place the bytes show; the text is the window's units
// as UTF-16, with where each starts in the window.
qsizetype unitCut(QByteArrayView window, qint64 windowStart, const Encoding &encoding,
                  const TextConverter &converter)
{
    const int width = encoding.unitWidth();
    const bool littleEndian = encoding.byteOrder() == Encoding::ByteOrder::LittleEndian;
    const qsizetype first = qsizetype((width - windowStart % width) % width);
    QString text;
    std::vector<qsizetype> startOf; // of each UTF-16 unit, in the window; -1 for a pair's second
    for (qsizetype at = first; at + width <= window.size(); at += width) {
        char32_t value = unitAt(window, at, width, littleEndian);
        if (width == 2 || (value < 0x10000 && (value < 0xD800 || value >= 0xE000))) {
            text.append(QChar(char16_t(value)));
            startOf.push_back(at);
            continue;
        }
        if (value > 0x10FFFF || value < 0x10000)
            value = 0xFFFD;
        const QString pair = QString::fromUcs4(&value, 1);
        text.append(pair);
        startOf.push_back(at);
        if (pair.size() == 2)
            startOf.push_back(-1);
    }
    for (qsizetype unit = text.size() - 1; unit > 0; --unit) {
        if (startOf[std::size_t(unit)] >= 0 && text[unit] != QChar(kByteOrderMark) &&
            converter.isSafeCut(QStringView(text), unit))
            return startOf[std::size_t(unit)];
    }
    return -1;
}

bool isSureLegacyStart(char byte)
{
    return static_cast<unsigned char>(byte) < 0x30;
}

// GBK, GB18030, Big5: the text between two sure starts decodes apart from the rest.
qsizetype legacyCut(QByteArrayView window, const Encoding &encoding, const TextConverter &converter)
{
    std::vector<qsizetype> sure;
    for (qsizetype at = 0; at < window.size(); ++at) {
        if (isSureLegacyStart(window[at]))
            sure.push_back(at);
    }
    if (sure.size() < 2)
        return -1;
    QStringDecoder decoder(encoding.qtName().constData());
    QString text;
    std::vector<qsizetype> unitOf(sure.size());
    for (std::size_t k = 0; k < sure.size(); ++k) {
        unitOf[k] = text.size();
        const qsizetype end = k + 1 < sure.size() ? sure[k + 1] : window.size();
        text.append(decoder.decode(window.sliced(sure[k], end - sure[k])));
        decoder.resetState();
    }
    for (std::size_t k = sure.size() - 1; k > 0; --k) {
        if (converter.isSafeCut(QStringView(text), unitOf[k]))
            return sure[k];
    }
    return -1;
}

} // namespace

qsizetype lastSafeCut(QByteArrayView window, qint64 windowStart, const Encoding &encoding,
                      const TextConverter &converter)
{
    if (encoding.isUtf8())
        return utf8Cut(window, converter);
    if (encoding.unitWidth() > 0)
        return unitCut(window, windowStart, encoding, converter);
    return legacyCut(window, encoding, converter);
}

qint64 cutBefore(const FileHandle &input, qint64 nominal, qint64 floor, const Encoding &encoding,
                 const TextConverter &converter)
{
    // Where a cut is looked for: this much before the nominal start, then ever more.
    constexpr qint64 kFirstWindow = 16 * 1024;
    for (qint64 window = kFirstWindow;; window *= 8) {
        const qint64 from = std::max<qint64>(0, nominal - window);
        QByteArray bytes(qsizetype(nominal - from), Qt::Uninitialized);
        const qsizetype read = input.readAt(bytes.data(), bytes.size(), from);
        if (read < bytes.size())
            return -1; // the file shrank: its parts' reading says so
        const qsizetype cut = lastSafeCut(bytes, from, encoding, converter);
        if (cut > 0)
            return from + cut > floor ? from + cut : -1;
        if (from == 0 || from < floor - kFirstWindow)
            return -1;
    }
}

} // namespace morvelle::cli
