#include "MarisaTrie.h"

#include "PhraseDataFormat.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

namespace morvelle::phrase
{

namespace
{

constexpr QByteArrayView kTrieHeader = QByteArrayView("We love Marisa.\0", 16);
// A tail's end flags, and a next trie's labels, hold offsets and node ids of 32 bits.
constexpr std::uint64_t kLargestId = 0xFFFFFFFFu;

[[noreturn]] void fail(const QString &reason)
{
    throw MarisaFormatError(reason);
}

// Reads the trie's bytes front to back, never past their end, keeping marisa's 8-byte
// alignment (relative to the trie's start).
class Cursor
{
public:
    explicit Cursor(QByteArrayView bytes) : m_bytes(bytes) {}

    qsizetype at() const { return m_at; }

    QByteArrayView take(std::uint64_t size, const char *what)
    {
        if (size > std::uint64_t(m_bytes.size() - m_at))
            fail(QStringLiteral("truncated: %1 runs past the end of the file")
                     .arg(QLatin1String(what)));
        const QByteArrayView taken = m_bytes.sliced(m_at, qsizetype(size));
        m_at += qsizetype(size);
        return taken;
    }

    template <typename Integer> Integer integer(const char *what)
    {
        const QByteArrayView raw = take(sizeof(Integer), what);
        Integer value = 0;
        for (qsizetype k = qsizetype(sizeof(Integer)) - 1; k >= 0; --k)
            value = Integer((std::uint64_t(value) << 8) | uchar(raw[k]));
        return value;
    }

    // A marisa vector: its size in bytes, its elements, then padding to 8 bytes.
    QByteArrayView vector(std::size_t elementSize, const char *what)
    {
        const auto bytes = integer<std::uint64_t>(what);
        if (bytes % elementSize != 0)
            fail(QStringLiteral("a size that is no multiple of its elements in %1")
                     .arg(QLatin1String(what)));
        const QByteArrayView elements = take(bytes, what);
        take((8 - bytes % 8) % 8, what);
        return elements;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// A bit vector's bits, with a rank index of our own: the 1s before each 64-bit word.
class Bits
{
public:
    Bits() = default;

    // marisa's layout: the words, the size in bits, the count of 1s, then its rank and select
    // indexes, which are skipped (ranks are 12-byte records, selects 4-byte positions).
    Bits(Cursor &cursor, const char *what)
    {
        m_words = cursor.vector(8, what);
        const auto size = cursor.integer<std::uint32_t>(what);
        const auto ones = cursor.integer<std::uint32_t>(what);
        cursor.vector(12, what);
        cursor.vector(4, what);
        cursor.vector(4, what);
        if (size > std::uint64_t(m_words.size()) * 8)
            fail(QStringLiteral("more bits than words in %1").arg(QLatin1String(what)));
        m_size = size;
        m_ranks.reserve(std::size_t(size / 64) + 1);
        std::uint32_t counted = 0;
        for (std::uint64_t word = 0; word * 64 < size; ++word) {
            m_ranks.push_back(counted);
            counted += format::bitCount(wordAt(word));
        }
        m_ranks.push_back(counted);
        if (counted != ones)
            fail(QStringLiteral("a wrong count of 1s in %1").arg(QLatin1String(what)));
        m_ones = ones;
    }

    std::uint64_t size() const { return m_size; }
    std::uint64_t ones() const { return m_ones; }
    bool empty() const { return m_size == 0; }

    // Bits beyond the size are 0, whatever the word holds.
    bool operator[](std::uint64_t i) const
    {
        return i < m_size && ((wordAt(i / 64) >> (i % 64)) & 1);
    }

    // The 1s before bit i (i <= size).
    std::uint64_t rank(std::uint64_t i) const
    {
        const std::uint64_t word = i / 64;
        const std::uint64_t below = i % 64 == 0 ? 0 : wordAt(word) & ((1ull << (i % 64)) - 1);
        return m_ranks[std::size_t(word)] + format::bitCount(below);
    }

private:
    // Only the bits below the size count (word * 64 < size).
    std::uint64_t wordAt(std::uint64_t word) const
    {
        const std::uint64_t value = qFromLittleEndian<quint64>(m_words.data() + word * 8);
        const std::uint64_t valid = m_size - word * 64;
        return valid >= 64 ? value : value & ((1ull << valid) - 1);
    }

    QByteArrayView m_words;
    std::uint64_t m_size = 0;
    std::uint64_t m_ones = 0;
    std::vector<std::uint32_t> m_ranks;
};

// marisa's packed vector of small integers: `width` bits each, little-endian across words.
class PackedIntegers
{
public:
    explicit PackedIntegers(Cursor &cursor)
    {
        m_words = cursor.vector(8, "the link extras");
        m_width = cursor.integer<std::uint32_t>("the link extras");
        const auto mask = cursor.integer<std::uint32_t>("the link extras");
        m_count = cursor.integer<std::uint64_t>("the link extras");
        if (m_width > 32 || mask != (m_width == 0 ? 0 : 0xFFFFFFFFu >> (32 - m_width)))
            fail(QStringLiteral("the link extras have a width of %1 bits").arg(m_width));
        if (m_width != 0 && m_count > std::uint64_t(m_words.size()) * 8 / m_width)
            fail(QStringLiteral("the link extras hold more values than bits"));
    }

    std::uint64_t count() const { return m_count; }

    // i < count(): its bits lie within the words.
    std::uint32_t operator[](std::uint64_t i) const
    {
        const std::uint64_t first = i * m_width;
        const std::uint64_t bytes = (first % 8 + m_width + 7) / 8;
        std::uint64_t value = 0;
        for (std::uint64_t k = 0; k < bytes; ++k)
            value |= std::uint64_t(uchar(m_words[qsizetype(first / 8 + k)])) << (8 * k);
        value >>= first % 8;
        return std::uint32_t(m_width == 32 ? value : value & ((1ull << m_width) - 1));
    }

private:
    QByteArrayView m_words;
    std::uint32_t m_width = 0;
    std::uint64_t m_count = 0;
};

// Restores labels into one key, within its limits.
class KeyText
{
public:
    // `shared`, when given, counts the text of keys restored by other KeyTexts too, for the
    // `most` of them all.
    KeyText(qsizetype longest, qsizetype most, std::atomic<qsizetype> *shared = nullptr)
        : m_longest(longest), m_most(most), m_shared(shared)
    {
    }

    void push(char byte)
    {
        if (qsizetype(m_text.size()) >= m_longest)
            fail(QStringLiteral("a key is longer than %1 bytes").arg(m_longest));
        m_text.push_back(byte);
    }

    void truncate(std::size_t length) { m_text.resize(length); }
    QByteArrayView text() const { return QByteArrayView(m_text.data(), qsizetype(m_text.size())); }
    std::size_t length() const { return m_text.size(); }

    QByteArrayView finishKey()
    {
        m_emitted += qsizetype(m_text.size());
        if (m_emitted > m_most)
            failTooMuch();
        // Counted together now and then: a count for each key would keep the threads waiting
        // on each other.
        if (m_shared && m_emitted - m_settled >= kSettleEvery)
            settle();
        return QByteArrayView(m_text.data(), qsizetype(m_text.size()));
    }

    // Adds what is not counted together yet.
    void settle()
    {
        if (!m_shared)
            return;
        const qsizetype unsettled = m_emitted - m_settled;
        m_settled = m_emitted;
        if (m_shared->fetch_add(unsettled) + unsettled > m_most)
            failTooMuch();
    }

private:
    static constexpr qsizetype kSettleEvery = 1 << 16;

    [[noreturn]] static void failTooMuch()
    {
        fail(QStringLiteral("the keys hold more text than a file of this size can"));
    }

    std::vector<char> m_text;
    qsizetype m_longest;
    qsizetype m_most;
    std::atomic<qsizetype> *m_shared;
    qsizetype m_emitted = 0;
    qsizetype m_settled = 0;
};

// A label of the tail: from `offset` to its NUL, or (a binary tail) to its end flag.
void appendTailLabel(QByteArrayView tail, const Bits &ends, std::uint64_t offset, KeyText &key)
{
    if (offset >= std::uint64_t(tail.size()))
        fail(QStringLiteral("a link points past the tail"));
    for (auto at = qsizetype(offset);; ++at) {
        if (at == tail.size())
            fail(QStringLiteral("a label in the tail has no end"));
        if (ends.empty() && tail[at] == '\0') {
            if (at == qsizetype(offset))
                fail(QStringLiteral("a label in the tail is empty"));
            return;
        }
        key.push(tail[at]);
        if (!ends.empty() && ends[std::uint64_t(at)])
            return;
    }
}

} // namespace

// One trie of the chain: the keys' trie first, then the tries of the links' labels (each
// spelled backwards, so that walking up from a node reads a label forwards).
struct MarisaTrie::Tail {
    QByteArrayView bytes;
    Bits ends; // none: each label ends at a NUL
};

struct MarisaTrie::Level {
    Bits louds;
    Bits terminals;
    Bits links;
    QByteArrayView labels; // a byte a node
    std::unique_ptr<PackedIntegers> extras;
    std::uint64_t nodes = 0;
    // Worked out from the LOUDS: where each node's children start (nodes + 1 of them, children
    // being consecutive), and each node's parent.
    std::vector<std::uint32_t> firstChild;
    std::vector<std::uint32_t> parent;

    // A linked node's label: an offset in the tail, or a node of the next trie.
    std::uint64_t link(std::uint64_t node) const
    {
        const std::uint64_t rank = links.rank(node);
        if (rank >= extras->count())
            fail(QStringLiteral("a link has no extra bits"));
        return std::uint64_t(uchar(labels[qsizetype(node)])) |
               (std::uint64_t((*extras)[rank]) << 8);
    }

    // The LOUDS is "10", then for each node in turn a 1 for each child and a 0, then a 0. A
    // node whose list comes before it was named a child is no part of the tree.
    void readShape(bool keysLevel)
    {
        if (louds.size() < 2 || !louds[0] || louds[1])
            fail(QStringLiteral("the trie does not start with its root"));
        nodes = louds.ones();
        // Only the keys' trie marks where keys end.
        if (nodes > kLargestId || std::uint64_t(labels.size()) != nodes || links.size() != nodes ||
            (keysLevel ? terminals.size() < nodes : !terminals.empty()))
            fail(QStringLiteral("the trie's parts disagree on its number of nodes"));
        firstChild.assign(std::size_t(nodes) + 1, 0);
        parent.assign(std::size_t(nodes), 0);
        std::uint64_t named = 1; // the root; children are numbered from 1 on
        std::uint64_t bit = 2;
        for (std::uint64_t node = 0; node < nodes; ++node) {
            if (node >= named)
                fail(QStringLiteral("the trie's nodes do not form one tree"));
            firstChild[std::size_t(node)] = std::uint32_t(named);
            while (louds[bit]) {
                if (named >= nodes)
                    fail(QStringLiteral("the trie's nodes do not form one tree"));
                parent[std::size_t(named++)] = std::uint32_t(node);
                ++bit;
            }
            if (bit >= louds.size())
                fail(QStringLiteral("the trie's LOUDS ends early"));
            ++bit; // the 0 that ends the list
        }
        firstChild[std::size_t(nodes)] = std::uint32_t(named);
        if (named != nodes)
            fail(QStringLiteral("the trie's nodes do not form one tree"));
    }
};

MarisaTrie::~MarisaTrie() = default;

MarisaTrie::MarisaTrie(QByteArrayView bytes)
{
    Cursor cursor(bytes);
    if (!bytes.startsWith(kTrieHeader))
        fail(QStringLiteral("truncated or foreign: no marisa trie"));
    cursor.take(kTrieHeader.size(), "the trie's header");
    for (;;) {
        if (int(m_levels.size()) == kMostTries)
            fail(QStringLiteral("more than %1 levels of tries").arg(kMostTries));
        auto level = std::make_unique<Level>();
        level->louds = Bits(cursor, "the LOUDS");
        level->terminals = Bits(cursor, "the terminal flags");
        level->links = Bits(cursor, "the link flags");
        level->labels = cursor.vector(1, "the labels");
        level->extras = std::make_unique<PackedIntegers>(cursor);
        const QByteArrayView tail = cursor.vector(1, "the tail");
        Bits tailEnds(cursor, "the tail's end flags");
        level->readShape(m_levels.empty());
        const bool last = level->links.ones() == 0 || !tail.isEmpty();
        m_levels.push_back(std::move(level));
        if (last) {
            m_tail = std::make_unique<Tail>(Tail{tail, std::move(tailEnds)});
            break;
        }
    }
    // Each level ends with its cache and two words, the innermost level's first.
    for (std::size_t k = 0; k < m_levels.size(); ++k) {
        cursor.vector(12, "the cache");
        cursor.integer<std::uint32_t>("the trie's end");
        cursor.integer<std::uint32_t>("the trie's end");
    }
    m_size = cursor.at();
}

std::size_t MarisaTrie::keyCount() const
{
    return std::size_t(m_levels.front()->terminals.rank(m_levels.front()->nodes));
}

// The walk of the keys' trie: each node's label (a byte, or a link into the tail or the next
// level, whose walk goes up to a child of its root), and the keys below a node, depth first.
class MarisaTrie::Walk
{
public:
    explicit Walk(const MarisaTrie &trie) : m_levels(trie.m_levels), m_tail(*trie.m_tail) {}

    // Each node's children in the order of their labels' first bytes (marisa may keep them in
    // another order), so that the keys come sorted.
    using Children = std::vector<std::pair<uchar, std::uint32_t>>; // first byte, node
    void sortedChildren(std::uint64_t node, Children &children) const
    {
        const Level &top = *m_levels.front();
        children.clear();
        for (std::uint64_t child = top.firstChild[std::size_t(node)];
             child < top.firstChild[std::size_t(node) + 1]; ++child)
            children.emplace_back(first(0, child), std::uint32_t(child));
        // Stable, and by insertion for the few children most nodes have (stable_sort would
        // allocate a buffer each time).
        if (children.size() > 16) {
            std::stable_sort(children.begin(), children.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            return;
        }
        for (std::size_t k = 1; k < children.size(); ++k) {
            for (std::size_t at = k; at > 0 && children[at].first < children[at - 1].first; --at)
                std::swap(children[at], children[at - 1]);
        }
    }

    // A node's label, after the text down to its parent.
    void appendLabel(std::uint64_t node, KeyText &key) const
    {
        const std::size_t before = key.length();
        append(0, node, key);
        if (key.length() == before)
            fail(QStringLiteral("a label is empty"));
    }

    // `take` with the key that ends at `node`, if one does (`key` holds the text down to it).
    template <typename Take> void takeKeyAt(std::uint64_t node, KeyText &key, Take &take) const
    {
        const Level &top = *m_levels.front();
        if (top.terminals[node])
            take(key.finishKey(), std::size_t(top.terminals.rank(node)));
    }

    // `take` with the key at `node` and every key below it, in order. A visit's vector is kept
    // for the next visit at its depth.
    template <typename Take> void keysFrom(std::uint64_t node, KeyText &key, Take &take) const
    {
        struct Visit {
            Children children;
            std::size_t next = 0;
            std::size_t keyLength = 0;
        };
        std::vector<Visit> path(1);
        std::size_t depth = 0; // visits in use: path[0 .. depth]
        path[0].keyLength = key.length();
        takeKeyAt(node, key, take);
        sortedChildren(node, path[0].children);
        for (;;) {
            Visit &visit = path[depth];
            if (visit.next == visit.children.size()) {
                key.truncate(visit.keyLength);
                if (depth == 0)
                    break;
                --depth;
                continue;
            }
            const std::uint32_t child = visit.children[visit.next++].second;
            const std::size_t before = key.length();
            appendLabel(child, key);
            takeKeyAt(child, key, take);
            if (++depth == path.size())
                path.emplace_back();
            path[depth].keyLength = before;
            path[depth].next = 0;
            sortedChildren(child, path[depth].children);
        }
    }

private:
    const Level &next(std::size_t at, std::uint64_t link) const
    {
        const Level &level = *m_levels[at + 1];
        if (link == 0 || link >= level.nodes)
            fail(QStringLiteral("a link points to no node of the next trie"));
        return level;
    }

    void append(std::size_t at, std::uint64_t node, KeyText &key) const
    {
        const Level &level = *m_levels[at];
        if (!level.links[node]) {
            key.push(level.labels[qsizetype(node)]);
            return;
        }
        const std::uint64_t link = level.link(node);
        if (at + 1 == m_levels.size()) {
            appendTailLabel(m_tail.bytes, m_tail.ends, link, key);
            return;
        }
        const Level &deeper = next(at, link);
        for (std::uint64_t up = link;; up = deeper.parent[std::size_t(up)]) {
            append(at + 1, up, key);
            if (deeper.parent[std::size_t(up)] == 0)
                break;
        }
    }

    // The label's first byte, without the rest of it.
    uchar first(std::size_t at, std::uint64_t node) const
    {
        for (;;) {
            const Level &level = *m_levels[at];
            if (!level.links[node])
                return uchar(level.labels[qsizetype(node)]);
            const std::uint64_t link = level.link(node);
            if (at + 1 == m_levels.size()) {
                if (link >= std::uint64_t(m_tail.bytes.size()))
                    fail(QStringLiteral("a link points past the tail"));
                return uchar(m_tail.bytes[qsizetype(link)]);
            }
            next(at, link);
            ++at;
            node = link;
        }
    }

    const std::vector<std::unique_ptr<Level>> &m_levels;
    const Tail &m_tail;
};

void MarisaTrie::forEachKey(const std::function<void(QByteArrayView key, std::size_t id)> &take,
                            qsizetype longestKey, qsizetype mostKeyBytes) const
{
    KeyText key(longestKey, mostKeyBytes);
    Walk(*this).keysFrom(0, key, take);
}

// Finer and finer, a level of the trie at a time: each part that holds the keys below a node
// becomes the part of the node's own key and the parts below each of its children.
std::vector<MarisaTrie::KeyPart> MarisaTrie::keyParts(std::size_t wanted,
                                                      qsizetype longestKey) const
{
    constexpr int kDeepest = 8;
    const Walk walk(*this);
    std::vector<KeyPart> parts{{0, {}, true}};
    Walk::Children children;
    for (int depth = 0; depth < kDeepest && parts.size() < wanted; ++depth) {
        std::vector<KeyPart> finer;
        for (KeyPart &part : parts) {
            if (!part.below) {
                finer.push_back(std::move(part));
                continue;
            }
            finer.push_back({part.node, part.text, false});
            walk.sortedChildren(part.node, children);
            for (const auto &[first, child] : children) {
                KeyText label(longestKey, std::numeric_limits<qsizetype>::max());
                for (const char byte : part.text)
                    label.push(byte);
                walk.appendLabel(child, label);
                finer.push_back({child, label.text().toByteArray(), true});
            }
        }
        parts = std::move(finer);
    }
    return parts;
}

void MarisaTrie::forEachKeyOf(const KeyPart &part,
                              const std::function<void(QByteArrayView key, std::size_t id)> &take,
                              qsizetype longestKey, qsizetype mostKeyBytes,
                              std::atomic<qsizetype> &keyBytes) const
{
    const Walk walk(*this);
    KeyText key(longestKey, mostKeyBytes, &keyBytes);
    for (const char byte : part.text)
        key.push(byte);
    if (part.below)
        walk.keysFrom(part.node, key, take);
    else
        walk.takeKeyAt(part.node, key, take);
    key.settle();
}

} // namespace morvelle::phrase
