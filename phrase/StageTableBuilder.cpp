#include "StageTableBuilder.h"

#include "ByteWriter.h"
#include "PhraseDataFormat.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <deque>
#include <map>

namespace morvelle::phrase
{

namespace
{

using namespace format;

constexpr std::uint32_t kNoEntry = kNone;

std::vector<char32_t> codePointsOf(const QByteArray &utf8)
{
    std::vector<char32_t> codePoints;
    for (const char32_t codePoint : QString::fromUtf8(utf8).toUcs4())
        codePoints.push_back(codePoint);
    return codePoints;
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
    const LexiconEntry *lexiconEntry;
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
        for (const LexiconEntry &entry : m_leaves[std::size_t(leaf)]->entries()) {
            const std::vector<char32_t> key = codePointsOf(entry.key);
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
            m_sources.push_back({&entry, std::uint32_t(key.size()), utf16Length});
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
    std::vector<std::uint32_t> writeEntries(ByteWriter &out, StageHeader &header);
    void writeFirstCharacters(ByteWriter &out, StageHeader &header);
    void writeNodes(ByteWriter &out, StageHeader &header,
                    const std::vector<std::uint32_t> &entryIndex);
    void writeKeyCharacters(ByteWriter &out, StageHeader &header);
    void describe(StageHeader &header) const;

    PolicyTree m_policy;
    std::vector<const Lexicon *> m_leaves;
    std::vector<BuildNode> m_nodes = std::vector<BuildNode>(1);
    std::vector<SourceEntry> m_sources;
    std::vector<char32_t> m_keyChars;
    std::vector<char32_t> m_firstChars;
    std::vector<std::uint32_t> m_order;   // build node -> written node
    std::vector<std::uint32_t> m_byOrder; // written node -> build node
};

Value appendValue(const QByteArray &utf8, QByteArray &utf8Pool, std::vector<char16_t> &utf16Pool)
{
    const QString units = QString::fromUtf8(utf8);
    Value value{};
    value.utf8Offset = std::uint32_t(utf8Pool.size());
    value.utf16Offset = std::uint32_t(utf16Pool.size());
    value.utf8Length = std::uint16_t(utf8.size());
    value.utf16Length = std::uint16_t(units.size());
    utf8Pool.append(utf8);
    utf16Pool.insert(utf16Pool.end(), units.utf16(), units.utf16() + units.size());
    return value;
}

// Only the entries some node chooses are written; returns their written index by source id.
std::vector<std::uint32_t> Builder::writeEntries(ByteWriter &out, StageHeader &header)
{
    std::vector<std::uint32_t> index(m_sources.size(), kNoEntry);
    std::vector<Entry> entries;
    std::vector<Value> alternatives;
    QByteArray utf8Pool;
    std::vector<char16_t> utf16Pool;
    for (const std::uint32_t built : m_byOrder) {
        const std::uint32_t source = m_nodes[built].chosen;
        if (source == kNoEntry || index[source] != kNoEntry)
            continue;
        index[source] = std::uint32_t(entries.size());
        const SourceEntry &from = m_sources[source];
        const std::vector<QByteArray> &values = from.lexiconEntry->values;
        Entry entry{};
        entry.value = appendValue(values.front(), utf8Pool, utf16Pool);
        entry.keyUtf8Length = std::uint16_t(from.lexiconEntry->key.size());
        entry.keyUtf16Length = std::uint16_t(from.keyUtf16Length);
        entry.keyCodePoints = std::uint16_t(from.keyCodePoints);
        entry.alternativeBase = std::uint32_t(alternatives.size());
        entry.alternativeCount = std::uint16_t(values.size() - 1);
        for (std::size_t k = 1; k < values.size(); ++k)
            alternatives.push_back(appendValue(values[k], utf8Pool, utf16Pool));
        entries.push_back(entry);
    }
    header.entryCount = std::uint32_t(entries.size());
    header.alternativeCount = std::uint32_t(alternatives.size());
    header.utf8PoolSize = std::uint32_t(utf8Pool.size());
    header.utf16PoolSize = std::uint32_t(utf16Pool.size());
    out.alignTo8();
    header.entries = out.appendAll(entries);
    out.alignTo8();
    header.alternatives = out.appendAll(alternatives);
    out.alignTo8();
    header.utf8Pool = out.appendBytes(utf8Pool);
    out.alignTo8();
    header.utf16Pool = out.appendAll(utf16Pool);
    return index;
}

void Builder::writeFirstCharacters(ByteWriter &out, StageHeader &header)
{
    std::vector<std::uint16_t> blockOf(kBlockCount, 0);
    std::vector<std::uint32_t> blocks(kBlockSize, 0); // block 0: no key starts there
    for (const auto &[codePoint, child] : m_nodes[0].children) {
        std::uint16_t &block = blockOf[codePoint >> 8];
        if (block == 0) {
            block = std::uint16_t(blocks.size() / kBlockSize);
            blocks.resize(blocks.size() + kBlockSize, 0);
        }
        blocks[std::size_t(block) * kBlockSize + (codePoint & 0xFF)] = m_order[child];
    }
    out.alignTo8();
    header.firstIndex = out.appendAll(blockOf);
    out.alignTo8();
    header.firstBlocks = out.appendAll(blocks);
}

void Builder::writeNodes(ByteWriter &out, StageHeader &header,
                         const std::vector<std::uint32_t> &entryIndex)
{
    std::vector<Node> nodes;
    std::vector<Slot> slotTable;
    for (const std::uint32_t built : m_byOrder) {
        const BuildNode &from = m_nodes[built];
        Node node{};
        node.entry = from.chosen == kNoEntry ? kNone : entryIndex[from.chosen];
        // The root's children are found through the first-character table instead.
        if (built != 0 && !from.children.empty()) {
            std::uint8_t bits = 1;
            while ((std::size_t(1) << bits) < 2 * from.children.size())
                ++bits;
            node.slotBits = bits;
            node.slotBase = std::uint32_t(slotTable.size());
            slotTable.resize(slotTable.size() + (std::size_t(1) << bits), Slot{0, 0});
            const std::uint32_t mask = (1u << bits) - 1;
            for (const auto &[codePoint, child] : from.children) {
                std::uint32_t at = slotOf(codePoint, bits);
                while (slotTable[node.slotBase + at].codePoint != 0)
                    at = (at + 1) & mask;
                slotTable[node.slotBase + at] = {std::uint32_t(codePoint), m_order[child]};
            }
        }
        nodes.push_back(node);
    }
    header.nodeCount = std::uint32_t(nodes.size());
    header.slotCount = std::uint32_t(slotTable.size());
    out.alignTo8();
    header.nodes = out.appendAll(nodes);
    out.alignTo8();
    header.slotTable = out.appendAll(slotTable);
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
        const LexiconEntry &entry = *source.lexiconEntry;
        header.longestKeyUtf8 = std::max(header.longestKeyUtf8, std::uint16_t(entry.key.size()));
        header.longestKeyUtf16 =
            std::max(header.longestKeyUtf16, std::uint16_t(source.keyUtf16Length));
        header.longestKeyCodePoints =
            std::max(header.longestKeyCodePoints, std::uint16_t(source.keyCodePoints));
        const auto valueCodePoints = std::uint32_t(codePointsOf(entry.values.front()).size());
        if (valueCodePoints == 0)
            shrink = kNone;
        else if (shrink != kNone)
            shrink =
                std::max(shrink, (source.keyCodePoints + valueCodePoints - 1) / valueCodePoints);
        for (const char32_t codePoint : codePointsOf(entry.values.front())) {
            if (isIdsOperator(codePoint))
                header.flags |= kValueHasIdsOperator;
        }
    }
    header.shrinkFactor = shrink;
    for (const char32_t codePoint : m_firstChars) {
        if (codePoint < 0x80)
            header.flags |= kAsciiBeginsKey;
        const QByteArray utf8 = QString::fromUcs4(&codePoint, 1).toUtf8();
        header.leadBytes[uchar(utf8[0])] = 1;
    }
    header.leadBytes[0xE2] = 1; // U+2FF0..U+2FFF, the IDS operators
}

QByteArray Builder::write()
{
    ByteWriter out;
    StageHeader header{};
    out.append(header);
    const std::vector<std::uint32_t> entryIndex = writeEntries(out, header);
    writeFirstCharacters(out, header);
    writeNodes(out, header, entryIndex);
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
