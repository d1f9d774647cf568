#include "StageTableBuilder.h"

#include "ByteWriter.h"
#include "PhraseDataFormat.h"
#include "Utf16Text.h"
#include "Utf8Lead.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>

namespace morvelle::phrase
{

namespace
{

using namespace format;

constexpr std::uint32_t kNoEntry = kNone;

std::vector<char32_t> codePointsOf(QByteArrayView utf8)
{
    std::vector<char32_t> codePoints;
    for (const char32_t codePoint : utf16Of(utf8).toUcs4())
        codePoints.push_back(codePoint);
    return codePoints;
}

// The first byte of a character's UTF-8 (QString::fromUcs4() would take U+FEFF for a mark).
unsigned char utf8Lead(char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<unsigned char>(codePoint);
    if (codePoint < 0x800)
        return static_cast<unsigned char>(0xC0 | (codePoint >> 6));
    if (codePoint < 0x10000)
        return static_cast<unsigned char>(0xE0 | (codePoint >> 12));
    return static_cast<unsigned char>(0xF0 | (codePoint >> 18));
}

bool isIdsOperator(char32_t codePoint)
{
    return codePoint >= 0x2FF0 && codePoint <= 0x2FFF;
}

// A match candidate: an entry of one leaf dictionary, found at some depth of the trie.
struct Candidate {
    std::uint32_t entry = kNoEntry;
    std::uint32_t depth = 0;
};

// The dictionary tree with its leaves numbered in order.
struct PolicyTree {
    int leaf = -1; // >= 0 for a single dictionary
    MatchPolicy policy = MatchPolicy::ShortCircuit;
    std::vector<PolicyTree> children;

    // What the tree chooses from the longest candidate of each leaf.
    Candidate choose(const std::vector<Candidate> &longestOfLeaf) const
    {
        if (leaf >= 0)
            return longestOfLeaf[std::size_t(leaf)];
        Candidate best;
        for (const PolicyTree &child : children) {
            const Candidate candidate = child.choose(longestOfLeaf);
            if (candidate.entry == kNoEntry)
                continue;
            if (policy == MatchPolicy::ShortCircuit)
                return candidate;
            if (best.entry == kNoEntry || candidate.depth > best.depth)
                best = candidate;
        }
        return best;
    }
};

struct BuildNode {
    std::map<char32_t, std::uint32_t> children;
    std::vector<std::pair<int, std::uint32_t>> terminals; // leaf, entry
    std::uint32_t chosen = kNoEntry;
};

struct SourceEntry {
    const Lexicon *lexicon;
    std::uint32_t index;
    std::uint32_t keyCodePoints;
    std::uint32_t keyUtf16Length;
};

class Builder
{
public:
    explicit Builder(const DictionaryTree &tree) { m_policy = numberLeaves(tree); }

    QByteArray build()
    {
        for (std::size_t leaf = 0; leaf < m_leaves.size(); ++leaf)
            insertLeaf(int(leaf));
        std::vector<Candidate> longest(m_leaves.size());
        fold(0, 0, longest);
        orderBreadthFirst();
        return write();
    }

private:
    PolicyTree numberLeaves(const DictionaryTree &tree)
    {
        PolicyTree node;
        node.policy = tree.policy;
        if (!tree.isGroup()) {
            node.leaf = int(m_leaves.size());
            m_leaves.push_back(tree.lexicon.get());
            return node;
        }
        for (const DictionaryTree &child : tree.children)
            node.children.push_back(numberLeaves(child));
        return node;
    }

    void insertLeaf(int leaf)
    {
        const Lexicon &lexicon = *m_leaves[std::size_t(leaf)];
        for (qsizetype index = 0; index < lexicon.size(); ++index) {
            const std::vector<char32_t> key = codePointsOf(lexicon.key(index));
            std::uint32_t node = 0;
            std::uint32_t utf16Length = 0;
            for (const char32_t codePoint : key) {
                utf16Length += codePoint > 0xFFFF ? 2 : 1;
                m_keyChars.push_back(codePoint);
                const auto [child, fresh] =
                    m_nodes[node].children.try_emplace(codePoint, std::uint32_t(m_nodes.size()));
                node = child->second;
                if (fresh)
                    m_nodes.emplace_back();
            }
            m_firstChars.push_back(key.front());
            const auto entryId = std::uint32_t(m_sources.size());
            m_sources.push_back(
                {&lexicon, std::uint32_t(index), std::uint32_t(key.size()), utf16Length});
            m_nodes[node].terminals.emplace_back(leaf, entryId);
        }
    }

    // Depth-first, keeping each leaf's longest candidate on the path from the root.
    void fold(std::uint32_t node, std::uint32_t depth, std::vector<Candidate> &longest)
    {
        const std::vector<Candidate> saved = longest;
        for (const auto &[leaf, entry] : m_nodes[node].terminals)
            longest[std::size_t(leaf)] = {entry, depth};
        m_nodes[node].chosen = m_policy.choose(longest).entry;
        for (const auto &[codePoint, child] : m_nodes[node].children)
            fold(child, depth + 1, longest);
        longest = saved;
    }

    void orderBreadthFirst()
    {
        m_order.assign(m_nodes.size(), 0);
        std::deque<std::uint32_t> queue{0};
        std::uint32_t next = 0;
        while (!queue.empty()) {
            const std::uint32_t node = queue.front();
            queue.pop_front();
            m_order[node] = next++;
            m_byOrder.push_back(node);
            for (const auto &[codePoint, child] : m_nodes[node].children)
                queue.push_back(child);
        }
    }

    QByteArray write();
    void writeEntries(ByteWriter &out, StageHeader &header);
    void placeSlots();
    Node recordOf(std::uint32_t built) const;
    void writeFirstCharacters(ByteWriter &out, StageHeader &header);
    void writeSlots(ByteWriter &out, StageHeader &header);
    Slot packSlot(std::uint32_t codePoint, std::uint32_t built) const;
    void writeEdgeFilter(ByteWriter &out, StageHeader &header);
    std::uint32_t charEntryOf(std::uint32_t built) const;
    void writePairFilter(ByteWriter &out, StageHeader &header);
    PairHead pairHeadOf(std::uint32_t second, std::uint32_t built, std::uint64_t &value) const;
    bool placePairTable(std::uint32_t firstNode, std::uint32_t bits);
    void placePairs();
    void writePairs(ByteWriter &out, StageHeader &header);
    void writeTripleFilter(ByteWriter &out, StageHeader &header);
    void writeKeyCharacters(ByteWriter &out, StageHeader &header);
    void describe(StageHeader &header) const;

    PolicyTree m_policy;
    std::vector<const Lexicon *> m_leaves;
    std::vector<BuildNode> m_nodes = std::vector<BuildNode>(1);
    std::vector<SourceEntry> m_sources;
    std::vector<char32_t> m_keyChars;
    std::vector<char32_t> m_firstChars;
    std::vector<std::uint32_t> m_order;   // build node -> breadth-first rank
    std::vector<std::uint32_t> m_byOrder; // breadth-first rank -> build node
    // What the written entries are, by source entry.
    struct Written {
        std::uint32_t index = kNoEntry;
        Value value{};
        bool longKey = false;
    };
    std::vector<Written> m_written;
    // Where each build node's children are.
    std::vector<std::uint32_t> m_slotBase;
    std::vector<std::uint8_t> m_slotBits;
    std::uint32_t m_slotCount = 0;
    QByteArray m_valuePool;
    // The pair tables, and where each first character's is, by build node: 0 for none, kNone
    // when its table did not fit.
    std::vector<PairHead> m_pairHeads;
    std::vector<std::uint64_t> m_pairValues;
    std::vector<std::uint32_t> m_pairTableOf;
};

Value appendValue(QByteArrayView utf8, QByteArray &utf8Pool, std::vector<char16_t> &utf16Pool)
{
    const QString units = utf16Of(utf8);
    Value value{};
    value.utf8Offset = std::uint32_t(utf8Pool.size());
    value.utf16Offset = std::uint32_t(utf16Pool.size());
    value.utf8Length = std::uint16_t(utf8.size());
    value.utf16Length = std::uint16_t(units.size());
    utf8Pool.append(utf8);
    utf16Pool.insert(utf16Pool.end(), units.utf16(), units.utf16() + units.size());
    return value;
}

// Only the entries some node chooses are written.
void Builder::writeEntries(ByteWriter &out, StageHeader &header)
{
    m_written.assign(m_sources.size(), Written{});
    std::vector<Entry> entries;
    std::vector<Value> alternatives;
    QByteArray utf8Pool;
    std::vector<char16_t> utf16Pool;
    for (const std::uint32_t built : m_byOrder) {
        const std::uint32_t source = m_nodes[built].chosen;
        if (source == kNoEntry || m_written[source].index != kNoEntry)
            continue;
        const SourceEntry &from = m_sources[source];
        const Lexicon &lexicon = *from.lexicon;
        const qsizetype valueCount = lexicon.valueCount(from.index);
        const qsizetype keyLength = lexicon.key(from.index).size();
        Entry entry{};
        entry.value = appendValue(lexicon.value(from.index, 0), utf8Pool, utf16Pool);
        entry.keyUtf8Length = std::uint16_t(keyLength);
        entry.keyUtf16Length = std::uint16_t(from.keyUtf16Length);
        entry.keyCodePoints = std::uint16_t(from.keyCodePoints);
        entry.alternativeBase = std::uint32_t(alternatives.size());
        entry.alternativeCount = std::uint16_t(valueCount - 1);
        for (qsizetype k = 1; k < valueCount; ++k)
            alternatives.push_back(appendValue(lexicon.value(from.index, k), utf8Pool, utf16Pool));
        m_written[source] = {std::uint32_t(entries.size()), entry.value, keyLength > 0xFF};
        entries.push_back(entry);
    }
    m_valuePool = utf8Pool;
    header.entryCount = std::uint32_t(entries.size());
    header.alternativeCount = std::uint32_t(alternatives.size());
    header.utf8PoolSize = std::uint32_t(utf8Pool.size());
    header.utf16PoolSize = std::uint32_t(utf16Pool.size());
    // Room after the pools, so a short value can be copied with a few whole-word moves.
    utf8Pool.append(16, '\0');
    utf16Pool.resize(utf16Pool.size() + 16, 0);
    out.alignTo8();
    header.entries = out.appendAll(entries);
    out.alignTo8();
    header.alternatives = out.appendAll(alternatives);
    out.alignTo8();
    header.utf8Pool = out.appendBytes(utf8Pool);
    out.alignTo8();
    header.utf16Pool = out.appendAll(utf16Pool);
}

void Builder::placeSlots()
{
    m_slotBase.assign(m_nodes.size(), 0);
    m_slotBits.assign(m_nodes.size(), 0);
    for (const std::uint32_t built : m_byOrder) {
        const std::size_t children = m_nodes[built].children.size();
        // The root's children are found through the first-character table instead.
        if (built == 0 || children == 0)
            continue;
        // At most three quarters full: the edge filter keeps most lookups of a missing child
        // away, so what counts is the size.
        std::uint8_t bits = 1;
        while ((std::size_t(1) << bits) * 3 < 4 * children)
            ++bits;
        m_slotBits[built] = bits;
        m_slotBase[built] = m_slotCount;
        m_slotCount += 1u << bits;
    }
}

Node Builder::recordOf(std::uint32_t built) const
{
    Node node{};
    node.flags = kNodeExists;
    node.slotBase = m_slotBase[built];
    node.slotBits = m_slotBits[built];
    const std::uint32_t source = m_nodes[built].chosen;
    if (source == kNoEntry)
        return node;
    const Written &written = m_written[source];
    node.flags |= kHasEntry;
    node.entry = written.index;
    if (written.longKey || written.value.utf8Length > 0xFF) {
        node.flags |= kLongEntry;
        return node;
    }
    node.keyUtf8Length =
        std::uint8_t(m_sources[source].lexicon->key(m_sources[source].index).size());
    node.valueUtf8Length = std::uint8_t(written.value.utf8Length);
    node.value = written.value.utf8Offset;
    if (written.value.utf8Length <= 4) {
        node.flags |= kInlineValue;
        node.value = 0;
        std::memcpy(&node.value, m_valuePool.constData() + written.value.utf8Offset,
                    written.value.utf8Length);
    }
    return node;
}

void Builder::writeFirstCharacters(ByteWriter &out, StageHeader &header)
{
    std::vector<std::uint16_t> blockOf(kBlockCount, 0);
    std::vector<FirstBlock> blocks(1, FirstBlock{}); // block 0: no key starts there
    std::vector<std::uint32_t> chars(kBlockSize, 0);
    std::vector<PairTable> pairTables(kBlockSize, 0);
    // Node 0 is no node: a lookup that finds nothing may read it instead of branching.
    std::vector<Node> nodes(1, Node{});
    // The root's children come in code point order, so each block's nodes are consecutive.
    for (const auto &[codePoint, child] : m_nodes[0].children) {
        std::uint16_t &block = blockOf[codePoint >> 8];
        if (block == 0) {
            block = std::uint16_t(blocks.size());
            blocks.push_back(FirstBlock{});
            blocks.back().base = std::uint32_t(nodes.size());
            chars.resize(chars.size() + kBlockSize, 0);
            pairTables.resize(pairTables.size() + kBlockSize, 0);
        }
        const std::size_t at = std::size_t(block) * kBlockSize + (codePoint & 0xFF);
        chars[at] = charEntryOf(child);
        pairTables[at] = m_pairTableOf[child] == kNone ? 0 : m_pairTableOf[child];
        FirstBlock &first = blocks[block];
        const std::uint32_t word = (codePoint >> 6) & 3;
        first.bits[word] |= 1ull << (codePoint & 63);
        for (std::uint32_t later = word + 1; later < 4; ++later)
            ++first.before[later];
        nodes.push_back(recordOf(child));
    }
    out.alignTo8();
    header.firstIndex = out.appendAll(blockOf);
    out.alignTo8();
    header.firstBlocks = out.appendAll(blocks);
    out.alignTo8();
    header.firstNodes = out.appendAll(nodes);
    out.alignTo8();
    header.charBlocks = out.appendAll(chars);
    out.alignTo8();
    header.pairTableOf = out.appendAll(pairTables);
}

std::uint32_t Builder::charEntryOf(std::uint32_t built) const
{
    const Node node = recordOf(built);
    std::uint32_t entry = 0; // no key of its own: the character is copied
    if (node.flags & kHasEntry) {
        entry = (node.flags & kInlineValue) && node.valueUtf8Length <= 3
                    ? kCharValue | (std::uint32_t(node.valueUtf8Length) << kCharLengthShift) |
                          node.value
                    : kCharSpecial;
    }
    if (m_nodes[built].children.empty())
        return entry;
    entry |= kCharContinues;
    if (m_pairTableOf[built] == kNone) // no pair table: every step from it walks the trie
        entry |= kCharSpecial;
    return entry;
}

void Builder::writePairFilter(ByteWriter &out, StageHeader &header)
{
    std::size_t pairs = 0;
    for (const auto &[first, child] : m_nodes[0].children)
        pairs += m_nodes[child].children.size();
    // About twenty bits a pair: a few in a hundred lookups of other pairs get through.
    std::uint32_t bits = 1;
    while ((std::size_t(1) << bits) * 64 < pairs * 20)
        ++bits;
    std::vector<std::uint64_t> filter(std::size_t(1) << bits, 0);
    for (const auto &[first, child] : m_nodes[0].children) {
        for (const auto &[second, grandchild] : m_nodes[child].children) {
            const PairFilterBits pair = pairBits(std::uint32_t(first), std::uint32_t(second), bits);
            const BuildNode &node = m_nodes[grandchild];
            const bool twoCharacters =
                node.chosen != kNoEntry && m_sources[node.chosen].keyCodePoints == 2;
            const bool deeperOnly = !node.children.empty() && !twoCharacters;
            filter[pair.word] |= deeperOnly ? pair.deeperOnly : pair.settled;
        }
    }
    header.pairFilterBits = bits;
    out.alignTo8();
    header.pairFilter = out.appendAll(filter);
}

// The slot of the pair of a first character and `second`, whose node is `built`.
PairHead Builder::pairHeadOf(std::uint32_t second, std::uint32_t built, std::uint64_t &value) const
{
    const BuildNode &node = m_nodes[built];
    PairHead head = second;
    value = 0;
    if (!node.children.empty())
        head |= kPairDeeper;
    if (node.chosen != kNoEntry && m_sources[node.chosen].keyCodePoints == 2) {
        const Written &written = m_written[node.chosen];
        head |= kPairTwoCharacters;
        if (written.value.utf8Length > 8) {
            head |= kPairLong;
        } else {
            std::memcpy(&value, m_valuePool.constData() + written.value.utf8Offset,
                        written.value.utf8Length);
            head |= std::uint32_t(written.value.utf8Length) << kPairLengthShift;
        }
    }
    return head;
}

// The pair table of a first character's node, of `homes` homes, at the end of the slots; false
// when some pair finds no room in its window.
bool Builder::placePairTable(std::uint32_t firstNode, std::uint32_t homes)
{
    const std::size_t base = m_pairHeads.size();
    const std::size_t size = homes + kPairWindow - 1;
    if (base + size > kPairBaseMask)
        return false;
    m_pairHeads.resize(base + size, kNoPair);
    m_pairValues.resize(base + size, 0);
    for (const auto &[second, built] : m_nodes[firstNode].children) {
        std::size_t at = base + pairHome(std::uint32_t(second), homes);
        const std::size_t windowEnd = at + kPairWindow;
        while (at < windowEnd && m_pairHeads[at] != kNoPair)
            ++at;
        if (at == windowEnd) {
            m_pairHeads.resize(base);
            m_pairValues.resize(base);
            return false;
        }
        m_pairHeads[at] = pairHeadOf(std::uint32_t(second), built, m_pairValues[at]);
    }
    m_pairTableOf[firstNode] = std::uint32_t(base) | (homes << kPairHomesShift);
    return true;
}

// Slot 0 starts the empty table every other character has. Each table starts with as many
// homes as pairs and grows, a little at a time, until every pair has room near its home; a
// character whose table would not fit has none, and its steps walk the trie.
void Builder::placePairs()
{
    m_pairHeads.assign(kPairWindow, kNoPair);
    m_pairValues.assign(kPairWindow, 0);
    m_pairTableOf.assign(m_nodes.size(), 0);
    for (const auto &[first, built] : m_nodes[0].children) {
        const std::size_t pairs = m_nodes[built].children.size();
        if (pairs == 0)
            continue;
        std::size_t homes = pairs;
        while (homes <= kMostPairHomes && !placePairTable(built, std::uint32_t(homes)))
            homes += std::max<std::size_t>(1, homes / 16);
        if (homes > kMostPairHomes)
            m_pairTableOf[built] = kNone;
    }
}

void Builder::writePairs(ByteWriter &out, StageHeader &header)
{
    std::vector<PairSlot> pairSlots(m_pairHeads.size());
    for (std::size_t k = 0; k < pairSlots.size(); ++k) {
        pairSlots[k].head = m_pairHeads[k];
        std::memcpy(pairSlots[k].value, &m_pairValues[k], sizeof pairSlots[k].value);
    }
    header.pairSlotCount = std::uint32_t(pairSlots.size());
    out.alignTo8();
    header.pairSlots = out.appendAll(pairSlots);
}

void Builder::writeTripleFilter(ByteWriter &out, StageHeader &header)
{
    std::vector<std::array<char32_t, 3>> triples;
    for (const auto &[first, child] : m_nodes[0].children) {
        for (const auto &[second, grandchild] : m_nodes[child].children) {
            for (const auto &[third, node] : m_nodes[grandchild].children)
                triples.push_back({first, second, third});
        }
    }
    std::uint32_t bits = 1;
    while ((std::size_t(1) << bits) * 4 < triples.size())
        ++bits;
    std::vector<std::uint64_t> filter(std::size_t(1) << bits, 0);
    for (const auto &[first, second, third] : triples) {
        const EdgeBits triple =
            tripleBits(std::uint32_t(first), std::uint32_t(second), std::uint32_t(third), bits);
        filter[triple.word] |= triple.mask;
    }
    header.tripleFilterBits = bits;
    out.alignTo8();
    header.tripleFilter = out.appendAll(filter);
}

Slot Builder::packSlot(std::uint32_t codePoint, std::uint32_t built) const
{
    const Node node = recordOf(built);
    Slot slot{};
    slot.head = codePoint | (std::uint32_t(node.slotBits) << kSlotBitsShift);
    slot.slotBase = node.slotBase;
    if (!(node.flags & kHasEntry))
        return slot;
    const Written &written = m_written[m_nodes[built].chosen];
    slot.head |= kSlotHasEntry;
    const bool fits = !(node.flags & kLongEntry) && node.entry < (1u << 24) &&
                      written.value.utf8Offset < (1u << 24);
    if (!fits) {
        slot.head |= kSlotLongEntry;
        slot.entry = node.entry;
        return slot;
    }
    slot.entry = node.entry | (std::uint32_t(node.valueUtf8Length) << 24);
    slot.value = written.value.utf8Offset | (std::uint32_t(node.keyUtf8Length) << 24);
    return slot;
}

void Builder::writeSlots(ByteWriter &out, StageHeader &header)
{
    std::vector<Slot> slotTable(m_slotCount, Slot{});
    for (const std::uint32_t built : m_byOrder) {
        const std::uint8_t bits = m_slotBits[built];
        if (bits == 0)
            continue;
        const std::uint32_t mask = (1u << bits) - 1;
        for (const auto &[codePoint, child] : m_nodes[built].children) {
            std::uint32_t at = slotOf(codePoint, bits);
            while (slotTable[m_slotBase[built] + at].head != 0)
                at = (at + 1) & mask;
            slotTable[m_slotBase[built] + at] = packSlot(std::uint32_t(codePoint), child);
        }
    }
    header.nodeCount = std::uint32_t(m_nodes.size() - 1);
    header.slotCount = m_slotCount;
    out.alignTo8();
    header.slotTable = out.appendAll(slotTable);
}

// About a dozen bits an edge: a few in a hundred lookups of a missing edge get through.
void Builder::writeEdgeFilter(ByteWriter &out, StageHeader &header)
{
    std::size_t edges = 0;
    for (const std::uint32_t built : m_byOrder)
        edges += m_slotBits[built] != 0 ? m_nodes[built].children.size() : 0;
    std::uint32_t bits = 1;
    while ((std::size_t(1) << bits) * 8 < edges)
        ++bits;
    std::vector<std::uint64_t> filter(std::size_t(1) << bits, 0);
    for (const std::uint32_t built : m_byOrder) {
        if (m_slotBits[built] == 0)
            continue;
        for (const auto &[codePoint, child] : m_nodes[built].children) {
            const EdgeBits edge = edgeBits(m_slotBase[built], std::uint32_t(codePoint), bits);
            filter[edge.word] |= edge.mask;
        }
    }
    header.edgeFilterBits = bits;
    out.alignTo8();
    header.edgeFilter = out.appendAll(filter);
}

void Builder::writeKeyCharacters(ByteWriter &out, StageHeader &header)
{
    std::vector<std::uint16_t> blockOf(kBlockCount, 0);
    std::vector<std::uint64_t> bits(4, 0); // block 0: none of these occurs in a key
    for (const char32_t codePoint : m_keyChars) {
        std::uint16_t &block = blockOf[codePoint >> 8];
        if (block == 0) {
            block = std::uint16_t(bits.size() / 4);
            bits.resize(bits.size() + 4, 0);
        }
        bits[std::size_t(block) * 4 + ((codePoint & 0xFF) >> 6)] |= 1ull << (codePoint & 63);
    }
    out.alignTo8();
    header.keyCharIndex = out.appendAll(blockOf);
    out.alignTo8();
    header.keyCharBits = out.appendAll(bits);
}

void Builder::describe(StageHeader &header) const
{
    std::uint32_t shrink = 1;
    for (const SourceEntry &source : m_sources) {
        const QByteArrayView key = source.lexicon->key(source.index);
        const QByteArrayView value = source.lexicon->value(source.index, 0);
        header.longestKeyUtf8 = std::max(header.longestKeyUtf8, std::uint16_t(key.size()));
        header.longestKeyUtf16 =
            std::max(header.longestKeyUtf16, std::uint16_t(source.keyUtf16Length));
        header.longestKeyCodePoints =
            std::max(header.longestKeyCodePoints, std::uint16_t(source.keyCodePoints));
        const auto valueCodePoints = std::uint32_t(codePointsOf(value).size());
        if (valueCodePoints == 0)
            shrink = kNone;
        else if (shrink != kNone)
            shrink =
                std::max(shrink, (source.keyCodePoints + valueCodePoints - 1) / valueCodePoints);
        for (const char32_t codePoint : codePointsOf(value)) {
            if (isIdsOperator(codePoint))
                header.flags |= kValueHasIdsOperator;
        }
    }
    header.shrinkFactor = shrink;
    header.lowestFirstCodePoint = 0x110000;
    for (const char32_t codePoint : m_firstChars)
        header.lowestFirstCodePoint =
            std::min<std::uint32_t>(header.lowestFirstCodePoint, codePoint);
    for (int lead = 0; lead < 256; ++lead)
        header.leadSkip[lead] = std::uint8_t(utf8::sequenceLength(uchar(lead)));
    for (const char32_t codePoint : m_firstChars) {
        if (codePoint < 0x80)
            header.flags |= kAsciiBeginsKey;
        header.leadSkip[utf8Lead(codePoint)] = 0;
    }
    header.leadSkip[0xE2] = 0; // U+2FF0..U+2FFF, the IDS operators
}

QByteArray Builder::write()
{
    ByteWriter out;
    StageHeader header{};
    out.append(header);
    writeEntries(out, header);
    placeSlots();
    placePairs();
    writeFirstCharacters(out, header);
    writeSlots(out, header);
    writeEdgeFilter(out, header);
    writePairFilter(out, header);
    writePairs(out, header);
    writeTripleFilter(out, header);
    writeKeyCharacters(out, header);
    describe(header);
    out.alignTo8();
    out.patch(0, header);
    return out.take();
}

} // namespace

QByteArray buildStageTable(const DictionaryTree &tree)
{
    return Builder(tree).build();
}

} // namespace morvelle::phrase
