#include "StageTableBuilder.h"

#include "ByteWriter.h"
#include "PhraseDataFormat.h"
#include "SharedWorkThreads.h"
#include "StageTrie.h"
#include "Utf8Lead.h"
#include "Utf8Validation.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <thread>
#include <unordered_map>

namespace morvelle::phrase
{

namespace
{

using namespace format;

constexpr std::uint32_t kNoEntry = kNone;
// Room after the value pools, in bytes and in units.
constexpr std::size_t kPoolSlack = 16;

// The first byte of a character's UTF-8 (QString::fromUcs4() would take U+FEFF for a mark).
unsigned char utf8Lead(char32_t codePoint)
{
    // U+00E9 gives 0xC0 | 3 = 0xC3, and U+4E2D gives 0xE0 | 4 = 0xE4. describe() uses the result
    // as an index into leadSkip.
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

class Builder
{
public:
    // Defined once SlotRange is complete: the members' clean-up needs its size.
    explicit Builder(const DictionaryTree &tree, DictionaryTree *owned = nullptr);

    QByteArray build() { return write(); }

private:
    QByteArray write();
    void writeEntries();
    void writeUtf16Pool();
    void placeSlots();
    std::uint8_t slotBitsOf(std::uint32_t node) const;
    class SlotBases;
    Node recordOf(std::uint32_t built, std::uint32_t slotBase,
                  std::uint32_t *valueOffset = nullptr) const;
    void writeFirstCharacters();
    void writeSlots();
    void writeSlotRange(std::uint32_t begin, std::uint32_t end, SlotBases parents,
                        SlotBases children, char *table, std::vector<std::uint64_t> &filter) const;
    Slot packSlot(std::uint32_t codePoint, std::uint32_t built, std::uint32_t slotBase) const;
    void writeEdgeFilter();
    std::uint32_t charEntryOf(std::uint32_t built, const Node &node) const;
    void writePairFilter();
    PairHead pairHeadOf(std::uint32_t second, std::uint32_t built, std::uint64_t &value) const;
    struct PairCandidate {
        std::uint32_t second;
        PairHead head;
        std::uint64_t value;
    };
    bool placePairTable(std::uint32_t firstNode, const std::vector<PairCandidate> &pairs,
                        std::uint32_t homes);
    void placePairs();
    void writePairs();
    void writeTripleFilter();
    void readKeys();
    void markKeyCharacter(char32_t codePoint);
    void writeKeyCharacters();
    void releaseLexicons();
    void describeFirstCharacters();

    StageTrie m_trie;
    DictionaryTree *m_owned; // let go of once the entries are written, when set
    // The key characters' index and bits, worked out while the keys are at hand.
    std::vector<std::uint16_t> m_keyCharIndex;
    std::vector<std::uint64_t> m_keyCharBits;
    // Each key's length in UTF-16 units, by source, until the entries are written.
    std::vector<std::uint16_t> m_keyUtf16Lengths;
    // What the written entries are, by source entry.
    // The table as it is written: large parts are written in place, never built beside it.
    ByteWriter m_out;
    StageHeader m_header{};
    // Which entry each source became (kNoEntry: none), read back from the table.
    std::vector<std::uint32_t> m_written;
    std::uint32_t m_slotCount = 0;
    std::size_t m_edgeCount = 0; // children of the nodes with slots
    // The ranges of nodes whose slots are written apart, and the end of the last.
    struct SlotRange;
    std::vector<SlotRange> m_slotRanges;
    int m_slotThreads = 1;
    // The pair tables, and where each first character's is, by node: none for none, kNone
    // when its table did not fit.
    std::vector<PairHead> m_pairHeads;
    std::vector<std::uint64_t> m_pairValues;
    std::vector<std::uint32_t> m_pairTrial; // a table being tried: a pair's index a slot
    // The edge filter, filled as the slots are written.
    std::vector<std::uint64_t> m_edgeFilter;
    std::uint32_t m_edgeFilterBits = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> m_pairTableOf;

    Entry writtenEntry(std::uint32_t source) const
    {
        return m_out.read<Entry>(m_header.entries + m_written[source] * sizeof(Entry));
    }
    const char *poolBytes(const Value &value) const
    {
        return m_out.data() + m_header.utf8Pool + value.utf8Offset;
    }
    std::uint32_t pairTableOf(std::uint32_t node) const
    {
        const auto found = m_pairTableOf.find(node);
        return found == m_pairTableOf.end() ? 0 : found->second;
    }
};

std::uint32_t utf16LengthOf(QByteArrayView utf8)
{
    std::uint32_t units = 0;
    for (const char byte : utf8) {
        const auto unit = static_cast<unsigned char>(byte);
        units += (unit & 0xC0) != 0x80 ? 1 : 0;
        units += unit >= 0xF0 ? 1 : 0;
    }
    return units;
}

// Only the entries some node chooses are written, in the order their nodes come: first which,
// then how much room they take (read in the lexicons' order, which is where their bytes are),
// then each in its place.
void Builder::writeEntries()
{
    m_written.assign(m_trie.sourceCount(), kNoEntry);
    std::vector<std::uint32_t> order;
    order.reserve(m_trie.sourceCount());
    for (std::uint32_t built = 0; built < m_trie.nodeCount(); ++built) {
        const std::uint32_t source = m_trie.chosen(built);
        if (source == kNoEntry || m_written[source] != kNoEntry)
            continue;
        m_written[source] = std::uint32_t(order.size());
        order.push_back(source);
    }
    std::size_t alternatives = 0;
    std::size_t utf8Bytes = 0;
    for (std::uint32_t source = 0; source < m_trie.sourceCount(); ++source) {
        if (m_written[source] == kNoEntry)
            continue;
        const qsizetype valueCount = m_trie.valueCount(source);
        alternatives += std::size_t(valueCount) - 1;
        for (qsizetype k = 0; k < valueCount; ++k)
            utf8Bytes += std::size_t(m_trie.value(source, k).size());
    }
    m_header.entryCount = std::uint32_t(order.size());
    m_header.alternativeCount = std::uint32_t(alternatives);
    m_header.utf8PoolSize = std::uint32_t(utf8Bytes);
    // Every entry, alternative and pool byte is written below; the room after the pools stays
    // zero, so that a short value can be copied with a few whole-word moves.
    m_out.alignTo8();
    m_header.entries = m_out.appendRoom<Entry>(order.size());
    m_out.alignTo8();
    m_header.alternatives = m_out.appendRoom<Value>(alternatives);
    m_out.alignTo8();
    m_header.utf8Pool = m_out.appendRoom<char>(utf8Bytes);
    m_out.appendZeroed<char>(kPoolSlack);

    std::uint32_t utf8At = 0;
    std::uint32_t utf16At = 0;
    std::uint32_t alternativeAt = 0;
    // The UTF-16 pool is the UTF-8 one decoded, afterwards.
    const auto place = [&](QByteArrayView utf8) {
        Value value{};
        value.utf8Offset = utf8At;
        value.utf16Offset = utf16At;
        value.utf8Length = std::uint16_t(utf8.size());
        value.utf16Length = std::uint16_t(utf16LengthOf(utf8));
        m_out.patchBytes(m_header.utf8Pool + utf8At, utf8);
        utf8At += value.utf8Length;
        utf16At += value.utf16Length;
        return value;
    };
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::uint32_t source = order[k];
        const qsizetype valueCount = m_trie.valueCount(source);
        Entry entry{};
        entry.value = place(m_trie.value(source, 0));
        entry.keyUtf8Length = std::uint16_t(m_trie.key(source).size());
        entry.keyUtf16Length = m_keyUtf16Lengths[source];
        entry.keyCodePoints = std::uint16_t(m_trie.keyCodePoints(source));
        entry.alternativeBase = alternativeAt;
        entry.alternativeCount = std::uint16_t(valueCount - 1);
        for (qsizetype v = 1; v < valueCount; ++v)
            m_out.patch(m_header.alternatives + sizeof(Value) * alternativeAt++,
                        place(m_trie.value(source, v)));
        m_out.patch(m_header.entries + std::uint32_t(k * sizeof(Entry)), entry);
    }
    m_keyUtf16Lengths = {};
    m_header.utf16PoolSize = utf16At;
    writeUtf16Pool();
}

// The values are whole characters one after the other, so the UTF-8 pool decodes to the UTF-16
// one in pieces cut at any character.
void Builder::writeUtf16Pool()
{
    constexpr qsizetype kPiece = 1 << 16;
    std::vector<char16_t> units(static_cast<std::size_t>(kPiece));
    m_out.alignTo8();
    m_header.utf16Pool = m_out.appendRoom<char16_t>(m_header.utf16PoolSize);
    m_out.appendZeroed<char16_t>(kPoolSlack);
    const QByteArrayView utf8(m_out.data() + m_header.utf8Pool, m_header.utf8PoolSize);
    std::uint32_t unitsAt = 0;
    for (qsizetype at = 0; at < utf8.size();) {
        qsizetype end = std::min(utf8.size(), at + kPiece);
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        const qsizetype written = decodeValidUtf8(utf8.sliced(at, end - at), units.data());
        m_out.patchBytes(m_header.utf16Pool + 2 * unitsAt,
                         QByteArrayView(reinterpret_cast<const char *>(units.data()), 2 * written));
        unitsAt += std::uint32_t(written);
        at = end;
    }
    Q_ASSERT(unitsAt == m_header.utf16PoolSize);
}

// A node's children are in 2^bits slots of its own, at most three quarters full: the edge
// filter keeps most lookups of a missing child away, so what counts is the size. The root's
// children are found through the first-character table instead.
std::uint8_t Builder::slotBitsOf(std::uint32_t node) const
{
    const std::size_t children = m_trie.childCount(node);
    if (node == 0 || children == 0)
        return 0;
    std::uint8_t bits = 1;
    while ((std::size_t(1) << bits) * 3 < 4 * children)
        ++bits;
    return bits;
}

// Where the slots of each node begin (0 for a node without), for nodes asked for in rising
// order: the nodes' slots come one after another in the order of the nodes.
class Builder::SlotBases
{
public:
    explicit SlotBases(const Builder &builder) : m_builder(&builder) {}
    // Standing at `node`, whose slots (or the next node's that has any) begin at `base`.
    SlotBases(const Builder &builder, std::uint32_t node, std::uint32_t base)
        : m_builder(&builder), m_next(node), m_base(base)
    {
    }

    std::uint32_t of(std::uint32_t node)
    {
        for (; m_next < node; ++m_next) {
            if (const std::uint8_t bits = m_builder->slotBitsOf(m_next))
                m_base += 1u << bits;
        }
        return m_builder->slotBitsOf(node) == 0 ? 0 : m_base;
    }

private:
    const Builder *m_builder;
    std::uint32_t m_next = 0;
    std::uint32_t m_base = 0;
};

struct Builder::SlotRange {
    std::uint32_t begin;
    SlotBases parents;  // standing at `begin`
    SlotBases children; // standing at its first child
};

Builder::Builder(const DictionaryTree &tree, DictionaryTree *owned) : m_trie(tree), m_owned(owned)
{
}

// How many slots and edges there are, and, for a trie written by several threads, where each
// range of nodes starts, with its own and its children's bases.
void Builder::placeSlots()
{
    const std::uint32_t nodes = m_trie.nodeCount();
    // The slots come apart: each is a few lookups that the trie's order leaves far apart.
    m_slotThreads = sharedWorkThreads(nodes);
    // A few ranges a thread, so that one that takes long does not hold the others up.
    const int ranges = m_slotThreads == 1 ? 1 : 8 * m_slotThreads;
    m_slotRanges.clear();
    for (int k = 0; k <= ranges; ++k)
        m_slotRanges.push_back(
            {std::uint32_t(std::uint64_t(nodes) * std::uint64_t(k) / std::uint64_t(ranges)),
             SlotBases(*this), SlotBases(*this)});
    std::vector<std::pair<std::uint32_t, SlotBases *>> stops; // a node, the bases to stand there
    for (int k = 0; k < ranges; ++k) {
        SlotRange &range = m_slotRanges[std::size_t(k)];
        stops.emplace_back(range.begin, &range.parents);
        stops.emplace_back(m_trie.firstChild(range.begin), &range.children);
    }
    std::sort(stops.begin(), stops.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    auto stop = stops.begin();
    for (std::uint32_t built = 0; built < nodes; ++built) {
        for (; stop != stops.end() && stop->first == built; ++stop)
            *stop->second = SlotBases(*this, built, m_slotCount);
        if (const std::uint8_t bits = slotBitsOf(built)) {
            m_slotCount += 1u << bits;
            m_edgeCount += m_trie.childCount(built);
        }
    }
    for (; stop != stops.end(); ++stop)
        *stop->second = SlotBases(*this, nodes, m_slotCount);
}

Node Builder::recordOf(std::uint32_t built, std::uint32_t slotBase,
                       std::uint32_t *valueOffset) const
{
    Node node{};
    node.flags = kNodeExists;
    node.slotBase = slotBase;
    node.slotBits = slotBitsOf(built);
    const std::uint32_t source = m_trie.chosen(built);
    if (source == kNoEntry)
        return node;
    const Entry written = writtenEntry(source);
    node.flags |= kHasEntry;
    if (m_trie.onlyBetweenKeys(source))
        node.flags |= kBetweenKeysEntry;
    node.entry = m_written[source];
    if (valueOffset)
        *valueOffset = written.value.utf8Offset;
    if (written.keyUtf8Length > 0xFF || written.value.utf8Length > 0xFF) {
        node.flags |= kLongEntry;
        return node;
    }
    node.keyUtf8Length = std::uint8_t(written.keyUtf8Length);
    node.valueUtf8Length = std::uint8_t(written.value.utf8Length);
    node.value = written.value.utf8Offset;
    if (written.value.utf8Length <= 4) {
        node.flags |= kInlineValue;
        node.value = 0;
        std::memcpy(&node.value, poolBytes(written.value), written.value.utf8Length);
    }
    return node;
}

void Builder::writeFirstCharacters()
{
    std::vector<std::uint16_t> blockOf(kBlockCount, 0);
    std::vector<FirstBlock> blocks(1, FirstBlock{}); // block 0: no key starts there
    std::vector<std::uint32_t> chars(kBlockSize, 0);
    std::vector<PairTable> pairTables(kBlockSize, 0);
    // Node 0 is no node: a lookup that finds nothing may read it instead of branching.
    std::vector<Node> nodes(1, Node{});
    // The root's children come in code point order, so each block's nodes are consecutive.
    SlotBases bases(*this);
    for (const auto &[codePoint, child] : m_trie.children(0)) {
        const Node node = recordOf(child, bases.of(child));
        std::uint16_t &block = blockOf[codePoint >> 8];
        if (block == 0) {
            block = std::uint16_t(blocks.size());
            blocks.push_back(FirstBlock{});
            blocks.back().base = std::uint32_t(nodes.size());
            chars.resize(chars.size() + kBlockSize, 0);
            pairTables.resize(pairTables.size() + kBlockSize, 0);
        }
        const std::size_t at = std::size_t(block) * kBlockSize + (codePoint & 0xFF);
        chars[at] = charEntryOf(child, node);
        pairTables[at] = pairTableOf(child) == kNone ? 0 : pairTableOf(child);
        FirstBlock &first = blocks[block];
        const std::uint32_t word = (codePoint >> 6) & 3;
        first.bits[word] |= 1ull << (codePoint & 63);
        for (std::uint32_t later = word + 1; later < 4; ++later)
            ++first.before[later];
        nodes.push_back(node);
    }
    m_out.alignTo8();
    m_header.firstIndex = m_out.appendAll(blockOf);
    m_out.alignTo8();
    m_header.firstBlocks = m_out.appendAll(blocks);
    m_out.alignTo8();
    m_header.firstNodes = m_out.appendAll(nodes);
    m_out.alignTo8();
    m_header.charBlocks = m_out.appendAll(chars);
    m_out.alignTo8();
    m_header.pairTableOf = m_out.appendAll(pairTables);
}

std::uint32_t Builder::charEntryOf(std::uint32_t built, const Node &node) const
{
    std::uint32_t entry = 0; // no key of its own: the character is copied
    if (node.flags & kHasEntry) {
        entry = (node.flags & kInlineValue) && node.valueUtf8Length <= 3
                    ? kCharValue | (std::uint32_t(node.valueUtf8Length) << kCharLengthShift) |
                          node.value
                    : kCharSpecial;
    }
    if (!m_trie.hasChildren(built))
        return entry;
    entry |= kCharContinues;
    if (pairTableOf(built) == kNone) // no pair table: every step from it walks the trie
        entry |= kCharSpecial;
    return entry;
}

void Builder::writePairFilter()
{
    std::size_t pairs = 0;
    for (const auto &[first, child] : m_trie.children(0))
        pairs += m_trie.childCount(child);
    // About twenty bits a pair: a few in a hundred lookups of other pairs get through.
    std::uint32_t bits = 1;
    while ((std::size_t(1) << bits) * 64 < pairs * 20)
        ++bits;
    std::vector<std::uint64_t> filter(std::size_t(1) << bits, 0);
    for (const auto &[first, child] : m_trie.children(0)) {
        for (const auto &[second, grandchild] : m_trie.children(child)) {
            const PairFilterBits pair = pairBits(std::uint32_t(first), std::uint32_t(second), bits);
            const std::uint32_t chosen = m_trie.chosen(grandchild);
            const bool twoCharacters = chosen != kNoEntry && m_trie.keyCodePoints(chosen) == 2;
            const bool deeperOnly = m_trie.hasChildren(grandchild) && !twoCharacters;
            filter[pair.word] |= deeperOnly ? pair.deeperOnly : pair.settled;
        }
    }
    m_header.pairFilterBits = bits;
    m_out.alignTo8();
    m_header.pairFilter = m_out.appendAll(filter);
}

// The slot of the pair of a first character and `second`, whose node is `built`.
PairHead Builder::pairHeadOf(std::uint32_t second, std::uint32_t built, std::uint64_t &value) const
{
    const std::uint32_t chosen = m_trie.chosen(built);
    PairHead head = second;
    value = 0;
    if (m_trie.hasChildren(built))
        head |= kPairDeeper;
    if (chosen != kNoEntry && m_trie.keyCodePoints(chosen) == 2) {
        const Entry written = writtenEntry(chosen);
        head |= kPairTwoCharacters;
        // A key between keys is checked where it matches: the trie walk does that.
        if (written.value.utf8Length > 8 || m_trie.onlyBetweenKeys(chosen)) {
            head |= kPairLong;
        } else {
            std::memcpy(&value, poolBytes(written.value), written.value.utf8Length);
            head |= std::uint32_t(written.value.utf8Length) << kPairLengthShift;
        }
    }
    return head;
}

// The pair table of a first character's node, of `homes` homes, at the end of the slots; false
// when some pair finds no room in its window.
bool Builder::placePairTable(std::uint32_t firstNode, const std::vector<PairCandidate> &pairs,
                             std::uint32_t homes)
{
    const std::size_t base = m_pairHeads.size();
    const std::size_t size = homes + kPairWindow - 1;
    if (base + size > kPairBaseMask)
        return false;
    // Tried apart from the table: which pair each slot would hold.
    m_pairTrial.assign(size, kNone);
    for (std::uint32_t k = 0; k < pairs.size(); ++k) {
        std::size_t at = pairHome(pairs[k].second, homes);
        const std::size_t windowEnd = at + kPairWindow;
        while (at < windowEnd && m_pairTrial[at] != kNone)
            ++at;
        if (at == windowEnd)
            return false;
        m_pairTrial[at] = k;
    }
    m_pairHeads.resize(base + size, kNoPair);
    m_pairValues.resize(base + size, 0);
    for (std::size_t at = 0; at < size; ++at) {
        if (m_pairTrial[at] == kNone)
            continue;
        m_pairHeads[base + at] = pairs[m_pairTrial[at]].head;
        m_pairValues[base + at] = pairs[m_pairTrial[at]].value;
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
    m_pairTableOf.clear();
    // A first character's pairs are worked out once for all the sizes its table is tried at.
    std::vector<PairCandidate> pairs;
    for (const auto &[first, built] : m_trie.children(0)) {
        if (!m_trie.hasChildren(built))
            continue;
        pairs.clear();
        for (const auto &[second, node] : m_trie.children(built)) {
            PairCandidate pair{std::uint32_t(second), 0, 0};
            pair.head = pairHeadOf(pair.second, node, pair.value);
            pairs.push_back(pair);
        }
        std::size_t homes = pairs.size();
        while (homes <= kMostPairHomes && !placePairTable(built, pairs, std::uint32_t(homes)))
            homes += std::max<std::size_t>(1, homes / 16);
        if (homes > kMostPairHomes)
            m_pairTableOf[built] = kNone;
    }
}

void Builder::writePairs()
{
    // Written in place: a copy of the slots beside them would be the last straw of memory.
    m_header.pairSlotCount = std::uint32_t(m_pairHeads.size());
    m_out.alignTo8();
    m_header.pairSlots = m_out.appendZeroed<PairSlot>(m_pairHeads.size());
    for (std::size_t k = 0; k < m_pairHeads.size(); ++k) {
        PairSlot slot{m_pairHeads[k], {}};
        std::memcpy(slot.value, &m_pairValues[k], sizeof slot.value);
        m_out.patch(m_header.pairSlots + std::uint32_t(k * sizeof(PairSlot)), slot);
    }
    m_pairHeads = {};
    m_pairValues = {};
}

void Builder::writeTripleFilter()
{
    // Breadth first, the nodes of one depth are consecutive, their children too: the triples
    // are the nodes three characters deep.
    std::uint32_t depthBegin = 0;
    std::uint32_t depthEnd = 1;
    for (int depth = 0; depth < 3; ++depth) {
        depthBegin = m_trie.firstChild(depthBegin);
        depthEnd = m_trie.firstChild(depthEnd);
    }
    const std::size_t triples = depthEnd - depthBegin;
    std::uint32_t bits = 1;
    while ((std::size_t(1) << bits) * 4 < triples)
        ++bits;
    std::vector<std::uint64_t> filter(std::size_t(1) << bits, 0);
    for (const auto &[first, child] : m_trie.children(0)) {
        for (const auto &[second, grandchild] : m_trie.children(child)) {
            for (const auto &[third, node] : m_trie.children(grandchild)) {
                const EdgeBits triple = tripleBits(std::uint32_t(first), std::uint32_t(second),
                                                   std::uint32_t(third), bits);
                filter[triple.word] |= triple.mask;
            }
        }
    }
    m_header.tripleFilterBits = bits;
    m_out.alignTo8();
    m_header.tripleFilter = m_out.appendAll(filter);
}

Slot Builder::packSlot(std::uint32_t codePoint, std::uint32_t built, std::uint32_t slotBase) const
{
    std::uint32_t valueOffset = 0;
    const Node node = recordOf(built, slotBase, &valueOffset);
    Slot slot{};
    slot.head = codePoint | (std::uint32_t(node.slotBits) << kSlotBitsShift);
    slot.slotBase = node.slotBase;
    if (!(node.flags & kHasEntry))
        return slot;
    slot.head |= kSlotHasEntry;
    if (node.flags & kBetweenKeysEntry)
        slot.head |= kSlotBetweenKeys;
    const bool fits =
        !(node.flags & kLongEntry) && node.entry < (1u << 24) && valueOffset < (1u << 24);
    if (!fits) {
        slot.head |= kSlotLongEntry;
        slot.entry = node.entry;
        return slot;
    }
    slot.entry = node.entry | (std::uint32_t(node.valueUtf8Length) << 24);
    slot.value = valueOffset | (std::uint32_t(node.keyUtf8Length) << 24);
    return slot;
}

// The slots of the nodes in [begin, end), each node's in turn, in the order of their bases: a
// node's block is placed apart, then copied to where it goes in `table`; `filter` gets their
// edges. `parents` and `children` stand at `begin` and at its first child.
void Builder::writeSlotRange(std::uint32_t begin, std::uint32_t end, SlotBases parents,
                             SlotBases children, char *table,
                             std::vector<std::uint64_t> &filter) const
{
    std::vector<Slot> block;
    for (std::uint32_t built = begin; built < end; ++built) {
        const std::uint8_t bits = slotBitsOf(built);
        if (bits == 0)
            continue;
        const std::uint32_t base = parents.of(built);
        const std::uint32_t mask = (1u << bits) - 1;
        block.assign(std::size_t(1) << bits, Slot{});
        for (const auto &[codePoint, child] : m_trie.children(built)) {
            std::uint32_t at = slotOf(codePoint, bits);
            while (block[at].head != 0)
                at = (at + 1) & mask;
            block[at] = packSlot(std::uint32_t(codePoint), child, children.of(child));
            const EdgeBits edge = edgeBits(base, std::uint32_t(codePoint), m_edgeFilterBits);
            filter[edge.word] |= edge.mask;
        }
        std::memcpy(table + std::size_t(base) * sizeof(Slot), block.data(),
                    block.size() * sizeof(Slot));
    }
}

// A large trie's slots are written by a few threads, each taking ranges of nodes in turn and
// putting their edges in a filter of its own, the filters joined after: every slot's place is
// its node's, so the table is the same however it is cut. The threads' writes bring the
// table's pages in, not one call before.
void Builder::writeSlots()
{
    const std::size_t ranges = m_slotRanges.size() - 1;
    m_header.nodeCount = m_trie.nodeCount() - 1;
    m_header.slotCount = m_slotCount;
    m_out.alignTo8();
    m_header.slotTable = ranges > 1 ? m_out.appendUnpopulated<Slot>(m_slotCount)
                                    : m_out.appendRoom<Slot>(m_slotCount);
    // About a dozen bits an edge: a few in a hundred lookups of a missing edge get through.
    m_edgeFilterBits = 1;
    while ((std::size_t(1) << m_edgeFilterBits) * 8 < m_edgeCount)
        ++m_edgeFilterBits;
    const std::size_t filterWords = std::size_t(1) << m_edgeFilterBits;
    char *const table = m_out.writableAt(m_header.slotTable);
    auto filters = std::vector<std::vector<std::uint64_t>>(std::size_t(m_slotThreads));
    std::atomic<std::size_t> nextRange = 0;
    const auto work = [&](std::size_t thread) {
        std::vector<std::uint64_t> &filter = filters[thread];
        filter.assign(filterWords, 0);
        for (std::size_t k; (k = nextRange.fetch_add(1)) < ranges;) {
            const SlotRange &range = m_slotRanges[k];
            writeSlotRange(range.begin, m_slotRanges[k + 1].begin, range.parents, range.children,
                           table, filter);
        }
    };
    {
        std::vector<std::jthread> workers;
        for (int k = 1; k < m_slotThreads; ++k)
            workers.emplace_back(work, std::size_t(k));
        work(0);
    }
    m_edgeFilter = std::move(filters.front());
    for (std::size_t k = 1; k < filters.size(); ++k) {
        for (std::size_t word = 0; word < filterWords; ++word)
            m_edgeFilter[word] |= filters[k][word];
    }
    m_slotRanges = {};
}

void Builder::writeEdgeFilter()
{
    m_header.edgeFilterBits = m_edgeFilterBits;
    m_out.alignTo8();
    m_header.edgeFilter = m_out.appendAll(m_edgeFilter);
    m_edgeFilter = {};
}

// Blocks numbered in the order their characters first come in the keys.
void Builder::markKeyCharacter(char32_t codePoint)
{
    std::uint16_t &block = m_keyCharIndex[codePoint >> 8];
    if (block == 0) {
        block = std::uint16_t(m_keyCharBits.size() / 4);
        m_keyCharBits.resize(m_keyCharBits.size() + 4, 0);
    }
    m_keyCharBits[std::size_t(block) * 4 + ((codePoint & 0xFF) >> 6)] |= 1ull << (codePoint & 63);
}

// Every key and first value once, in the lexicons' order: the longest keys, the characters of
// the keys, the UTF-16 lengths of the keys, and what the values hold. Nothing the trie's
// building makes is read: the two may run side by side.
void Builder::readKeys()
{
    m_keyCharIndex.assign(kBlockCount, 0);
    m_keyCharBits.assign(4, 0); // block 0: none of these occurs in a key
    m_keyUtf16Lengths.assign(m_trie.sourceCount(), 0);
    std::uint32_t shrink = 1;
    for (std::uint32_t source = 0; source < m_trie.sourceCount(); ++source) {
        const QByteArrayView key = m_trie.key(source);
        std::uint32_t keyUtf16Length = 0;
        std::uint32_t keyCodePoints = 0;
        for (qsizetype at = 0; at < key.size(); ++keyCodePoints) {
            const auto *bytes = reinterpret_cast<const uchar *>(key.data()) + at;
            const int length = utf8::sequenceLength(bytes[0]);
            markKeyCharacter(utf8::codePointAt(bytes, key.size() - at));
            keyUtf16Length += length == 4 ? 2 : 1;
            at += length;
        }
        m_keyUtf16Lengths[source] = std::uint16_t(keyUtf16Length);
        m_header.longestKeyUtf8 = std::max(m_header.longestKeyUtf8, std::uint16_t(key.size()));
        m_header.longestKeyUtf16 =
            std::max(m_header.longestKeyUtf16, std::uint16_t(keyUtf16Length));
        m_header.longestKeyCodePoints =
            std::max(m_header.longestKeyCodePoints, std::uint16_t(keyCodePoints));
        std::uint32_t valueCodePoints = 0;
        const QByteArrayView value = m_trie.value(source, 0);
        for (qsizetype at = 0; at < value.size(); ++valueCodePoints) {
            const auto *bytes = reinterpret_cast<const uchar *>(value.data()) + at;
            if (isIdsOperator(utf8::codePointAt(bytes, value.size() - at)))
                m_header.flags |= kValueHasIdsOperator;
            at += utf8::sequenceLength(bytes[0]);
        }
        if (valueCodePoints == 0)
            shrink = kNone;
        else if (shrink != kNone)
            shrink = std::max(shrink, (keyCodePoints + valueCodePoints - 1) / valueCodePoints);
    }
    m_header.shrinkFactor = shrink;
}

void Builder::writeKeyCharacters()
{
    m_out.alignTo8();
    m_header.keyCharIndex = m_out.appendAll(m_keyCharIndex);
    m_out.alignTo8();
    m_header.keyCharBits = m_out.appendAll(m_keyCharBits);
}

// Every leaf's lexicon let go: nothing after this reads a key or a value.
void Builder::releaseLexicons()
{
    if (!m_owned)
        return;
    m_trie.forgetLexicons();
    const auto release = [](auto &self, DictionaryTree &tree) -> void {
        tree.lexicon.reset();
        for (DictionaryTree &child : tree.children)
            self(self, child);
    };
    release(release, *m_owned);
}

void Builder::describeFirstCharacters()
{
    m_header.lowestFirstCodePoint = 0x110000;
    for (const auto &[codePoint, first] : m_trie.children(0))
        m_header.lowestFirstCodePoint =
            std::min<std::uint32_t>(m_header.lowestFirstCodePoint, codePoint);
    for (int lead = 0; lead < 256; ++lead)
        m_header.leadSkip[lead] = std::uint8_t(utf8::sequenceLength(uchar(lead)));
    for (const auto &[codePoint, first] : m_trie.children(0)) {
        if (codePoint < 0x80)
            m_header.flags |= kAsciiBeginsKey;
        m_header.leadSkip[utf8Lead(codePoint)] = 0;
    }
    m_header.leadSkip[0xE2] = 0; // U+2FF0..U+2FFF, the IDS operators
}

QByteArray Builder::write()
{
    m_out.append(m_header);
    // What reads the keys and values comes first; for a large dictionary, the keys are read
    // for the header beside the trie's building.
    if (sharedWorkThreads(m_trie.sourceCount()) > 1) {
        std::exception_ptr failure;
        {
            const std::jthread keys([this, &failure] {
                try {
                    readKeys();
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            m_trie.build();
        }
        if (failure)
            std::rethrow_exception(failure);
    } else {
        m_trie.build();
        readKeys();
    }
    writeEntries();
    describeFirstCharacters();
    releaseLexicons();
    placeSlots();
    placePairs();
    writeFirstCharacters();
    writeSlots();
    writeEdgeFilter();
    writePairFilter();
    writePairs();
    writeTripleFilter();
    writeKeyCharacters();
    m_out.alignTo8();
    m_out.patch(0, m_header);
    return m_out.take();
}

} // namespace

// The tree is needed only during the call; the returned array holds its own copy of all keys' and
// values' data.
QByteArray buildStageTable(const DictionaryTree &tree)
{
    return Builder(tree).build();
}

QByteArray buildStageTable(DictionaryTree &&tree)
{
    DictionaryTree owned = std::move(tree);
    Builder b(owned, &owned);
    return b.build();
}

} // namespace morvelle::phrase
