#include "EncodingGuess.h"

#include "CharacterDictionaries.h"
#include "DictionaryError.h"

#include <QStringDecoder>
#include <QStringView>
#include <algorithm>
#include <bitset>
#include <memory>

namespace morvelle
{

namespace
{

// The commonest characters of simplified Chinese text; their traditional forms come from the
// built-in dictionary.
const char16_t kCommonSimplified[] =
    u"的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于着下自之"
    u"年过发后作里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还进好小部其些主样"
    u"理心她本前开但因只从想实日军者意无力它与长把机十民第公此已工使情明性知全三又关点正业外将"
    u"两高间由问很最重并物手应战向头文体政美相见被利什二等产或新己制身果加西月话合回特代内信表"
    u"化老给世位次度门任常先海通教儿原东声提立及比员解水名真论处走义各入几口认条平系气题活更别"
    u"打女变四神总何电数安少报才结反受目太量再感建务做接必场件计管期市直资命山金指许统区保至";

// Characters of a reading, how many of them are the commonest of Chinese, and how many are
// ideographs or CJK punctuation (U+3000..U+9FFF, U+F900..U+FAFF, U+FF00..U+FFEF).
struct Reading {
    qsizetype units = 0; // all, ASCII too
    qsizetype characters = 0;
    qsizetype common = 0;
    qsizetype cjk = 0;
};

bool isCjk(char16_t unit)
{
    return (unit >= 0x3000 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF) ||
           (unit >= 0xFF00 && unit <= 0xFFEF);
}

// A guess is made while reporting another error: a dictionary that fails to load only leaves
// the traditional forms out.
std::bitset<0x10000> commonCharactersOf(const CharacterTable *traditional)
{
    std::bitset<0x10000> set;
    for (const QChar unit : QStringView(kCommonSimplified)) {
        set.set(unit.unicode());
        if (traditional)
            set.set((*traditional)[unit.unicode()]);
    }
    return set;
}

const std::bitset<0x10000> &commonCharacters()
{
    static const std::bitset<0x10000> common = [] {
        try {
            return commonCharactersOf(&sharedCharacterDictionary(QStringLiteral("JF")).table());
        } catch (const DictionaryError &) {
            return commonCharactersOf(nullptr);
        }
    }();
    return common;
}

// How the bytes read in an encoding; nothing when Qt's decoder finds them invalid (a character
// cut off by the end of the head is not).
std::optional<Reading> readAs(QByteArrayView head, const char *encoding)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(head);
    if (decoder.hasError())
        return std::nullopt;
    Reading reading;
    reading.units = text.size();
    const std::bitset<0x10000> &common = commonCharacters();
    for (const QChar unit : text) {
        if (unit.unicode() < 0x80)
            continue;
        ++reading.characters;
        reading.common += common.test(unit.unicode()) ? 1 : 0;
        reading.cjk += isCjk(unit.unicode()) ? 1 : 0;
    }
    return reading;
}

// Chinese text has one of its commonest characters in every few; bytes read in the wrong
// encoding have them about as often as any other of thousands.
bool looksChinese(const Reading &reading)
{
    return reading.common > 0 && reading.common * 10 >= reading.characters;
}

// UTF-16 with ASCII in it has a NUL in every other byte, on the same side.
std::optional<Encoding> utf16ByItsNuls(QByteArrayView head)
{
    const qsizetype pairs = head.size() / 2;
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i + 1 < head.size(); i += 2) {
        evenNuls += head[i] == 0 ? 1 : 0;
        oddNuls += head[i + 1] == 0 ? 1 : 0;
    }
    const auto many = [pairs](qsizetype nuls) { return nuls * 4 >= pairs; };
    const auto few = [pairs](qsizetype nuls) { return nuls * 20 < pairs; };
    if (pairs == 0)
        return std::nullopt;
    if (many(oddNuls) && few(evenNuls))
        return Encoding::fromName(u"UTF-16LE");
    if (many(evenNuls) && few(oddNuls))
        return Encoding::fromName(u"UTF-16BE");
    return std::nullopt;
}

// UTF-16 of Chinese text with little or no ASCII has no NULs to go by: in its own byte order
// most of its units are ideographs and punctuation, and many the commonest; in the other, they
// fall all over the code space.
std::optional<Encoding> utf16ByItsCharacters(QByteArrayView head)
{
    std::optional<Encoding> best;
    qsizetype bestCommon = 0;
    for (const char *name : {"UTF-16LE", "UTF-16BE"}) {
        const std::optional<Reading> reading = readAs(head.first(head.size() & ~1), name);
        if (!reading || reading->units < 2 || reading->cjk * 2 < reading->units ||
            !looksChinese(*reading) || reading->common <= bestCommon)
            continue;
        best = Encoding::fromName(QString::fromLatin1(name));
        bestCommon = reading->common;
    }
    return best;
}

// FF FE 00 00 and 00 00 FE FF: UTF-32's marks (the first also starts UTF-16LE's).
bool startsWithUtf32Mark(QByteArrayView head)
{
    return head.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
           head.startsWith(QByteArrayView("\0\0\xFE\xFF", 4));
}

std::optional<Encoding> utf16Guess(QByteArrayView head)
{
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return Encoding::fromName(u"UTF-16");
    std::optional<Encoding> byNuls = utf16ByItsNuls(head);
    if (byNuls && readAs(head, byNuls->qtName().constData()))
        return byNuls;
    return utf16ByItsCharacters(head);
}

std::optional<Encoding> chineseGuess(QByteArrayView head, const Encoding &refused)
{
    std::optional<Encoding> best;
    qsizetype bestCommon = 0;
    for (const char *name : {"UTF-8", "GB18030", "Big5"}) {
        const Encoding candidate = Encoding::fromName(QString::fromLatin1(name));
        if (candidate.family() == refused.family())
            continue;
        const std::optional<Reading> reading = readAs(head, name);
        if (!reading || reading->characters == 0)
            continue;
        // Multi-byte UTF-8 that reads cleanly hardly happens by chance.
        if (candidate.isUtf8())
            return candidate;
        if (looksChinese(*reading) && reading->common > bestCommon) {
            best = candidate;
            bestCommon = reading->common;
        }
    }
    return best;
}

} // namespace

std::optional<Encoding> guessEncoding(QByteArrayView head, const Encoding &refused)
{
    // A UTF-32 mark says what the text is: damaged UTF-32 reads as nothing else.
    if (startsWithUtf32Mark(head)) {
        if (refused.unitWidth() == 4)
            return std::nullopt;
        return Encoding::fromName(u"UTF-32");
    }
    if (refused.unitWidth() != 2) {
        if (std::optional<Encoding> utf16 = utf16Guess(head))
            return utf16;
    }
    return chineseGuess(head, refused);
}

} // namespace morvelle
