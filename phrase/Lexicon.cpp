/*
 * Builds a sorted, compact dictionary from keys and values laid out in one byte array, and words
 * the faults that make an entry unfit for it. A builder appends text and gets back offsets, then
 * records entries and values as spans of those offsets, so the array may grow while it is being
 * filled. Along the way it tracks whether the keys arrive in strictly rising order. Finishing
 * consumes the builder and sorts only if that order was broken, reporting a repeated key to the
 * caller rather than removing it.
 */
#include "Lexicon.h"

#include "Utf8Validation.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace morvelle::phrase
{

namespace
{

// The largest number an Item's 16-bit keyLength and valueCount can hold; a count of 65,536 would
// wrap to 0.
constexpr qsizetype kLongestText = 0xFFFF;

QString faultInText(QByteArrayView text, const char *what)
{
    // Needs its own test, since a NUL byte is valid UTF-8 and would pass the next one.
    if (text.contains('\0'))
        return QStringLiteral("%1 contains a NUL byte").arg(QLatin1String(what));
    if (!isValidUtf8(text))
        return QStringLiteral("%1 is not valid UTF-8").arg(QLatin1String(what));
    if (text.size() > kLongestText)
        return QStringLiteral("%1 is longer than %2 bytes")
            .arg(QLatin1String(what))
            .arg(kLongestText);
    return {};
}

QString keyText(QByteArrayView key)
{
    return QString::fromUtf8(key);
}

} // namespace

QString Lexicon::faultInKey(QByteArrayView key)
{
    if (key.isEmpty())
        return QStringLiteral("empty key");
    return faultInText(key, "key");
}

QString Lexicon::faultInValue(QByteArrayView key, QByteArrayView value)
{
    if (QString fault = faultInText(value, "value"); !fault.isEmpty())
        return QStringLiteral("key \"%1\": %2").arg(keyText(key), fault);
    return {};
}

QString Lexicon::faultIn(const LexiconEntry &entry)
{
    // The key is checked first, so the later messages can quote it as valid text.
    if (QString fault = faultInKey(entry.key); !fault.isEmpty())
        return fault;
    if (entry.values.empty())
        return QStringLiteral("key \"%1\" has no value").arg(keyText(entry.key));
    if (qsizetype(entry.values.size()) > kLongestText)
        return QStringLiteral("key \"%1\" has more than %2 values")
            .arg(keyText(entry.key))
            .arg(kLongestText);
    for (const QByteArray &value : entry.values) {
        if (QString fault = faultInValue(entry.key, value); !fault.isEmpty())
            return fault;
    }
    return {};
}

Lexicon::Lexicon(const std::vector<LexiconEntry> &entries)
{
    Builder builder;
    for (const LexiconEntry &entry : entries) {
        // The key's bytes go in before its entry, because addEntry() may read them back to compare
        // with the previous key.
        const qsizetype key = builder.append(entry.key);
        builder.addEntry(key, entry.key.size());
        for (const QByteArray &value : entry.values)
            builder.addValue(builder.append(value), value.size());
    }
    *this = std::move(builder).finish().lexicon;
}

// Copies the bytes out, so the result does not depend on the lexicon's lifetime.
LexiconEntry Lexicon::entry(qsizetype entry) const
{
    LexiconEntry copy{key(entry).toByteArray(), {}};
    for (qsizetype k = 0; k < valueCount(entry); ++k)
        copy.values.push_back(value(entry, k).toByteArray());
    return copy;
}

std::vector<LexiconEntry> Lexicon::entries() const
{
    std::vector<LexiconEntry> all;
    all.reserve(m_items.size());
    for (qsizetype k = 0; k < size(); ++k)
        all.push_back(entry(k));
    return all;
}

void Lexicon::Builder::reserve(qsizetype entries, qsizetype values, qsizetype bytes)
{
    m_lexicon.m_bytes.reserve(bytes);
    m_lexicon.m_items.reserve(std::size_t(entries));
    m_lexicon.m_values.reserve(std::size_t(values));
}

// Returns an offset, not a pointer: a later append may move the array.
qsizetype Lexicon::Builder::append(QByteArrayView text)
{
    const qsizetype at = m_lexicon.m_bytes.size();
    m_lexicon.m_bytes.append(text);
    return at;
}

void Lexicon::Builder::addEntry(qsizetype keyOffset, qsizetype keyLength)
{
    // Whether each key comes after the one before, as readers of sorted files find them: then
    // finish() need neither sort nor look for a key twice.
    if (m_rising && !m_lexicon.m_items.empty()) {
        const Item &last = m_lexicon.m_items.back();
        const QByteArrayView bytes(m_lexicon.m_bytes);
        m_rising = bytes.sliced(last.key, last.keyLength) < bytes.sliced(keyOffset, keyLength);
    }
    m_valuesOf = m_lexicon.m_items.size();
    // The values are expected next, so firstValue is the current end of m_values; startValuesOf()
    // moves it when all keys are added before any value.
    m_lexicon.m_items.push_back({std::uint32_t(keyOffset), std::uint32_t(m_lexicon.m_values.size()),
                                 std::uint16_t(keyLength), 0});
}

// An entry stores only its first value's index and a count, so its values must be consecutive.
// Calling this again for an entry starts its list anew.
void Lexicon::Builder::startValuesOf(qsizetype entry)
{
    m_valuesOf = std::size_t(entry);
    m_lexicon.m_items[m_valuesOf].firstValue = std::uint32_t(m_lexicon.m_values.size());
    m_lexicon.m_items[m_valuesOf].valueCount = 0;
}

// Needs an entry to exist already, as the count is raised on the one m_valuesOf names.
void Lexicon::Builder::addValue(qsizetype offset, qsizetype length)
{
    m_lexicon.m_values.push_back({std::uint32_t(offset), std::uint32_t(length)});
    ++m_lexicon.m_items[m_valuesOf].valueCount;
}

void Lexicon::Builder::appendAll(Builder &&other)
{
    Lexicon &part = other.m_lexicon;
    // With no keys there is no order to compare and no last entry to point at; the bytes are still
    // kept.
    if (part.m_items.empty()) {
        m_lexicon.m_bytes.append(part.m_bytes);
        return;
    }
    if (m_rising && !m_lexicon.m_items.empty()) {
        const Item &last = m_lexicon.m_items.back();
        const Item &first = part.m_items.front();
        m_rising = QByteArrayView(m_lexicon.m_bytes).sliced(last.key, last.keyLength) <
                   QByteArrayView(part.m_bytes).sliced(first.key, first.keyLength);
    }
    m_rising = m_rising && other.m_rising;
    // Both bases are taken before anything is appended. With 10 bytes here already, a key at
    // offset 3 of the part ends up at 13.
    const auto bytesBase = std::uint32_t(m_lexicon.m_bytes.size());
    const auto valuesBase = std::uint32_t(m_lexicon.m_values.size());
    m_lexicon.m_bytes.append(part.m_bytes);
    for (const Item &item : part.m_items)
        m_lexicon.m_items.push_back(
            {item.key + bytesBase, item.firstValue + valuesBase, item.keyLength, item.valueCount});
    for (const Span &value : part.m_values)
        m_lexicon.m_values.push_back({value.offset + bytesBase, value.length});
    m_valuesOf = m_lexicon.m_items.size() - 1;
    other = Builder();
}

Lexicon::Builder::Result Lexicon::Builder::finish() &&
{
    Lexicon lexicon = std::move(m_lexicon);
    const char *bytes = lexicon.m_bytes.constData();
    // Bytewise, and a prefix sorts first: "ab" and "abc" agree over two bytes, then 2 - 3 is
    // negative.
    const auto compare = [bytes](const Item &a, const Item &b) {
        const int order =
            std::memcmp(bytes + a.key, bytes + b.key, std::min(a.keyLength, b.keyLength));
        return order != 0 ? order : int(a.keyLength) - int(b.keyLength);
    };
    // Of one key, the entry inserted first comes first: keys are inserted at rising offsets.
    const auto inOrder = [&](const Item &a, const Item &b) {
        const int order = compare(a, b);
        return order != 0 ? order < 0 : a.key < b.key;
    };
    std::vector<Item> &items = lexicon.m_items;
    // Strictly rising keys are sorted and cannot repeat.
    if (m_rising)
        return {std::move(lexicon), std::nullopt};
    // Equal neighbours also clear m_rising: "a", "a", "b" needs no sort but must still be searched
    // for duplicates.
    if (!std::is_sorted(items.begin(), items.end(), inOrder))
        std::sort(items.begin(), items.end(), inOrder);
    std::optional<Duplicate> duplicate;
    for (std::size_t k = 1; k < items.size(); ++k) {
        // The second entry of each key is the one after its first.
        if (compare(items[k - 1], items[k]) != 0 ||
            (k >= 2 && compare(items[k - 2], items[k]) == 0))
            continue;
        // Sorted order is not insertion order, so the smallest second offset wins. For b, a, a, b
        // at offsets 0 to 3, the pairs are (1, 2) and (0, 3), and (1, 2) is reported.
        if (!duplicate || items[k].key < duplicate->second)
            duplicate = Duplicate{items[k - 1].key, items[k].key};
    }
    return {std::move(lexicon), duplicate};
}

} // namespace morvelle::phrase
