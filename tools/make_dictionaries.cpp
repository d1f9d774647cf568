// Builds JF.dat and FJ.dat from the readable pair list, byte for byte.
// Usage: make_dictionaries PAIRS_FILE OUTPUT_DIR

#include "GbkCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>
#include <stdexcept>

namespace
{

using morvelle::decodeGbk;
using morvelle::encodeGbk;

// Rows B0 to D6 hold 39 * 94 = 3666 codes and row D7 holds 89, together 3755. Without the two
// absent keys 3753 remain.
constexpr int kExpectedEntries = 3753;
// A pair lost from or added to the list stops the build, so this number has to change together
// with the pair file.
constexpr int kExpectedPairs = 1300;

// The code decides a key's place in the dictionary, and the character is what the pair list is
// matched against.
struct Key {
    int code; // GB2312 code, lead byte * 256 + trail byte
    QChar character;
};

// Ends the run from any depth: main() catches the exception, prints the message and returns 1.
[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

bool isAbsentKey(int code)
{
    return code == 0xBCCB /* 妓 */ || code == 0xC7A1 /* 恰 */;
}

// GB2312 level 1 in code order, less the two absent keys.
QList<Key> level1Keys()
{
    QList<Key> keys;
    for (int lead = 0xB0; lead <= 0xD7; ++lead) {
        // The last row stops at F9, while the other rows run to FE.
        const int lastTrail = lead == 0xD7 ? 0xF9 : 0xFE;
        for (int trail = 0xA1; trail <= lastTrail; ++trail) {
            // For example lead B0 and trail A1 give 176 * 256 + 161 = 45217, so comparing codes
            // compares lead bytes first.
            const int code = lead * 256 + trail;
            if (isAbsentKey(code))
                continue;
            const char bytes[2] = {char(lead), char(trail)};
            const std::optional<QString> decoded = decodeGbk(QByteArrayView(bytes, 2));
            if (!decoded || decoded->size() != 1)
                fail(QStringLiteral("GBK code %1 does not decode to one character")
                         .arg(code, 0, 16));
            keys.append({code, decoded->at(0)});
        }
    }
    return keys;
}

// The dictionary order: code order with the block 桔..兢 moved to just after 爵.
QList<Key> dictionaryOrder(const QList<Key> &keys)
{
    const auto inMovedBlock = [](const Key &key) {
        return key.code >= 0xBDDB && key.code <= 0xBEA4;
    };
    QList<Key> ordered;
    QList<Key> moved;
    for (const Key &key : keys) {
        // 爵 (BEF4) lies behind the block's end (BEA4), so the block is complete when 爵 is reached.
        // The result runs up to BDDA, then BEA5 to BEF4, then BDDB to BEA4, then on from BEF5.
        if (inMovedBlock(key)) {
            moved.append(key);
            continue;
        }
        ordered.append(key);
        if (key.code == 0xBEF4 /* 爵 */)
            ordered.append(moved);
    }
    return ordered;
}

QList<QPair<QChar, QChar>> readPairs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open '%1': %2").arg(path, file.errorString()));
    QList<QPair<QChar, QChar>> pairs;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        // Trimming also removes the carriage return of files with Windows line ends, which would
        // otherwise make the size 3.
        const QString line = lines[number].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // The size counts UTF-16 units, so both characters must fit in one unit, as QChar
        // requires.
        if (line.size() != 2)
            fail(QStringLiteral("%1:%2: expected a key and its replacement, got '%3'")
                     .arg(path)
                     .arg(number + 1)
                     .arg(line));
        pairs.append({line[0], line[1]});
    }
    return pairs;
}

// Applies the pairs to the keys, checking that they are keys, unique and in dictionary order.
QHash<QChar, QChar> replacementsInOrder(const QList<Key> &ordered,
                                        const QList<QPair<QChar, QChar>> &pairs)
{
    QHash<QChar, qsizetype> position;
    for (qsizetype i = 0; i < ordered.size(); ++i)
        position.insert(ordered[i].character, i);
    QHash<QChar, QChar> replacements;
    // Starts below the first index so that a pair for key 0 is accepted. Positions must rise
    // strictly: a repeated key at 7 fails because 7 <= 7.
    qsizetype previous = -1;
    for (const auto &[key, replacement] : pairs) {
        const qsizetype at = position.value(key, -1);
        if (at < 0)
            fail(QStringLiteral("'%1' is not a key").arg(key));
        if (at <= previous)
            fail(QStringLiteral("'%1' is out of dictionary order or repeated").arg(key));
        previous = at;
        replacements.insert(key, replacement);
    }
    return replacements;
}

void writeDictionary(const QString &path, const QString &text)
{
    // Encoding comes before the file is opened, so unencodable text leaves an existing dictionary
    // untouched.
    const std::optional<QByteArray> bytes = encodeGbk(text);
    if (!bytes)
        fail(QStringLiteral("%1: text cannot be encoded as GBK").arg(path));
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write never leaves half a dictionary.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit())
        fail(QStringLiteral("cannot write '%1': %2").arg(path, file.errorString()));
}

void makeDictionaries(const QString &pairsPath, const QString &outputDir)
{
    const QList<Key> ordered = dictionaryOrder(level1Keys());
    if (ordered.size() != kExpectedEntries)
        fail(
            QStringLiteral("expected %1 keys, found %2").arg(kExpectedEntries).arg(ordered.size()));
    const QList<QPair<QChar, QChar>> pairs = readPairs(pairsPath);
    if (pairs.size() != kExpectedPairs)
        fail(QStringLiteral("expected %1 pairs, found %2").arg(kExpectedPairs).arg(pairs.size()));
    const QHash<QChar, QChar> replacements = replacementsInOrder(ordered, pairs);

    QString simplifiedToTraditional;
    QString traditionalToSimplified;
    for (const Key &key : ordered) {
        // A key without a pair stands for itself, so it still gets an entry in both files.
        const QChar replacement = replacements.value(key.character, key.character);
        // A pair 爱愛 becomes "爱愛," here and "愛爱," in the other text. With two bytes a character an
        // entry takes 5 bytes, and both files list their entries in the same key order.
        simplifiedToTraditional.append(key.character).append(replacement).append(u',');
        traditionalToSimplified.append(replacement).append(key.character).append(u',');
    }
    const QDir dir(outputDir);
    writeDictionary(dir.filePath(QStringLiteral("JF.dat")), simplifiedToTraditional);
    writeDictionary(dir.filePath(QStringLiteral("FJ.dat")), traditionalToSimplified);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The program name counts as the first argument. Wrong usage returns 2, to tell it from a
    // failed build, which returns 1.
    if (arguments.size() != 3) {
        std::fputs("usage: make_dictionaries PAIRS_FILE OUTPUT_DIR\n", stderr);
        return 2;
    }
    try {
        makeDictionaries(arguments[1], arguments[2]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "make_dictionaries: %s\n", error.what());
        return 1;
    }
    return 0;
}
