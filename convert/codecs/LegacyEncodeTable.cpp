/*
 * Looks up the bytes of a character in a legacy Chinese encoding, in a table of 65,536 entries
 * filled by asking Qt's encoder. GBK and Big5 are learnt whole in the constructor, from the units
 * their decode table yields. GB18030 starts with ASCII alone and gains a page when a unit of it is
 * looked up, or all pages when the whole table is asked for. A flag for each page tells readers
 * that its entries are ready, so a learnt page is read without a lock, while learning takes a
 * mutex.
 */
#include "LegacyEncodeTable.h"

#include "CharacterOutputTable.h"
#include "CountingCodecs.h"
#include "Gb18030FourByte.h"
#include "LegacyDecodeTable.h"

#include <bitset>
#include <cstring>
#include <stdexcept>

namespace morvelle
{

namespace
{

constexpr auto kStateless = QStringConverter::Flag::Stateless;
// Between two characters of one call: no byte of a longer character is ever 0A.
constexpr char kSeparator = '\n';

// Every unit the decoder gives for some bytes, once each, ASCII aside.
std::vector<char16_t> decodableUnits(const LegacyDecodeTable &decoding)
{
    // Several keys may decode to the same unit, so a bit for each possible unit keeps the list
    // free of repeats.
    std::bitset<0x10000> seen;
    std::vector<char16_t> units;
    for (qsizetype key = 0x80; key < decoding.keyCount(); ++key) {
        const std::optional<char16_t> unit = decoding.unitOf(key);
        if (unit && !seen.test(*unit)) {
            seen.set(*unit);
            units.push_back(*unit);
        }
    }
    return units;
}

// The encoder is reused and its error count adds up, so only a rise during this call means that
// the unit was refused.
EncodedCharacter encodedAlone(CountingEncoder &encoder, char16_t unit)
{
    const qsizetype errorsBefore = encoder.errorCount();
    const QChar character(unit);
    const QByteArray bytes = encoder.encode(QStringView(&character, 1));
    if (encoder.errorCount() != errorsBefore || bytes.isEmpty() || bytes.size() > 4)
        return {};
    return EncodedCharacter::fromBytes(reinterpret_cast<const uchar *>(bytes.constData()),
                                       int(bytes.size()));
}

} // namespace

const LegacyEncodeTable &LegacyEncodeTable::of(Encoding::Family family)
{
    switch (family) {
    case Encoding::Family::Gbk: {
        static const LegacyEncodeTable gbk(Encoding::fromName(u"GBK"));
        return gbk;
    }
    case Encoding::Family::Gb18030: {
        static const LegacyEncodeTable gb18030(Encoding::fromName(u"GB18030"));
        return gb18030;
    }
    case Encoding::Family::Big5: {
        static const LegacyEncodeTable big5(Encoding::fromName(u"Big5"));
        return big5;
    }
    default:
        throw std::invalid_argument("not a legacy encoding");
    }
}

LegacyEncodeTable::LegacyEncodeTable(const Encoding &encoding)
    : m_family(encoding.family()), m_qtName(encoding.qtName()), m_bytes(0x10000)
{
    // ASCII is filled in here because neither decodableUnits() nor learnPage() passes it on.
    for (int unit = 0; unit < 0x80; ++unit) {
        const uchar byte = uchar(unit);
        m_bytes[size_t(unit)] = EncodedCharacter::fromBytes(&byte, 1);
    }
    if (m_family == Encoding::Family::Gb18030)
        return; // page by page, as they are used
    learnEncodable(decodableUnits(LegacyDecodeTable::of(m_family)));
    // Relaxed order is enough: other threads reach the table only once the static in of() is
    // initialised, which makes these writes visible to them.
    for (std::atomic<bool> &learnt : m_pagesLearnt)
        learnt.store(true, std::memory_order_relaxed);
}

const EncodedCharacter *LegacyEncodeTable::data() const
{
    // Callers index the returned array directly, without the page check of operator[], so every
    // page has to be learnt first.
    for (std::size_t page = 0; page < kPages; ++page) {
        if (!m_pagesLearnt[page].load(std::memory_order_acquire))
            learnPage(page);
    }
    return m_bytes.data();
}

const std::uint32_t *LegacyEncodeTable::usualWords() const
{
    std::call_once(m_usualWordsMade, [this] {
        const EncodedCharacter *const bytes = data();
        // 中 takes two bytes in all three encodings, so a four-byte GB18030 character gets 0, as
        // does a unit without bytes.
        const int ideographLength = bytes[u'中'].length();
        m_usualWords.resize(m_bytes.size());
        for (std::size_t unit = 0; unit < m_bytes.size(); ++unit) {
            const int usual = unit < 0x80 ? 1 : ideographLength;
            m_usualWords[unit] =
                bytes[unit].length() == usual
                    ? std::uint32_t(bytes[unit].value()) | CharacterOutputTable::kUsualWordBit
                    : 0;
        }
    });
    return m_usualWords.data();
}

// GB18030's units of one page but ASCII and the surrogate halves, which have their bytes already
// or none.
void LegacyEncodeTable::learnPage(std::size_t page) const
{
    const std::lock_guard<std::mutex> lock(m_learning);
    // Another thread may have learnt the page while this one waited for the lock.
    if (m_pagesLearnt[page].load(std::memory_order_relaxed))
        return;
    std::vector<char16_t> units;
    // The counter is wider than a unit because the last page ends at 0x10000, which char16_t would
    // wrap to 0.
    for (char32_t unit = char32_t(page << 8); unit < char32_t((page + 1) << 8); ++unit) {
        if (unit >= 0x80 && (unit < 0xD800 || unit > 0xDFFF))
            units.push_back(char16_t(unit));
    }
    if (!units.empty())
        learnEncodable(units);
    // Stored after the entries are written, and with release order, so that a reader who sees the
    // flag also sees the bytes. Pages made only of surrogate halves are flagged too, their entries
    // staying empty.
    m_pagesLearnt[page].store(true, std::memory_order_release);
}

// One call for all, split at the separators; should Qt refuse any, each is asked on its own.
void LegacyEncodeTable::learnEncodable(const std::vector<char16_t> &units) const
{
    QString text(qsizetype(units.size()) * 2, Qt::Uninitialized);
    QChar *to = text.data();
    for (const char16_t unit : units) {
        *to++ = QChar(unit);
        *to++ = QLatin1Char(kSeparator);
    }
    CountingEncoder encoder(m_qtName.constData(), kStateless);
    const QByteArray bytes = encoder.encode(text);

    std::vector<EncodedCharacter> found;
    found.reserve(units.size());
    const auto *from = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *const end = from + bytes.size();
    // The nth piece belongs to the nth unit; a piece of impossible length still adds an empty
    // entry, so that those after it keep their places.
    while (const auto *separator =
               static_cast<const uchar *>(std::memchr(from, kSeparator, size_t(end - from)))) {
        const qsizetype length = separator - from;
        found.push_back(length >= 1 && length <= 4 ? EncodedCharacter::fromBytes(from, int(length))
                                                   : EncodedCharacter());
        from = separator + 1;
    }
    // After any error or a wrong number of pieces none of them is relied on, and every unit is
    // asked alone; otherwise only the empty ones are.
    const bool whole = encoder.errorCount() == 0 && found.size() == units.size();
    for (size_t i = 0; i < units.size(); ++i) {
        m_bytes[units[i]] =
            whole && !found[i].isEmpty() ? found[i] : encodedAlone(encoder, units[i]);
    }
}

EncodedCharacter LegacyEncodeTable::supplementary(char32_t codePoint) const
{
    if (m_family != Encoding::Family::Gb18030 || codePoint < 0x10000 || codePoint > 0x10FFFF)
        return {};
    // For example, U+1F600 is 62976 past U+10000, so its number is 189000 + 62976 = 251976, which
    // gives 94 39 FC 36.
    const std::array<uchar, 4> bytes = gb18030::bytesOfSupplementary(codePoint);
    return EncodedCharacter::fromBytes(bytes.data(), 4);
}

} // namespace morvelle
