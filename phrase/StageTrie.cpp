#include "StageTrie.h"

#include "Utf8Lead.h"

#include <algorithm>
#include <cstring>
#include <queue>

namespace morvelle::phrase
{

namespace
{

constexpr std::uint32_t kNoEntry = StageTrie::kNone;

// A match candidate: an entry of one leaf dictionary, found at some depth of the trie.
struct Candidate {
    std::uint32_t entry = kNoEntry;
    std::uint32_t depth = 0;
};

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The code point of the valid UTF-8 character at `at`, and where the next one starts.
char32_t decodeAt(QByteArrayView text, qsizetype &at)
{
    const auto *bytes = reinterpret_cast<const uchar *>(text.data()) + at;
    at += utf8::sequenceLength(bytes[0]);
    return utf8::codePointAt(bytes, text.size());
}

} // namespace

// The dictionary tree with its leaves numbered.
struct StageTrie::PolicyNode {
    int leaf = -1; // >= 0 for a single dictionary
    MatchPolicy policy = MatchPolicy::ShortCircuit;
    std::vector<PolicyNode> children;

    // What the tree chooses from the longest candidate of each leaf.
    Candidate choose(const std::vector<Candidate> &longestOfLeaf) const
    {
        if (leaf >= 0)
            return longestOfLeaf[std::size_t(leaf)];
        Candidate best;
        for (const PolicyNode &child : children) {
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

namespace
{

// Numbers the leaves, one number for each lexicon however often it appears; a lexicon is only
// between keys where any of its leaves says so.
StageTrie::PolicyNode numberLeaves(const DictionaryTree &tree, std::vector<const Lexicon *> &leaves,
                                   std::vector<bool> &onlyBetweenKeys)
{
    StageTrie::PolicyNode node;
    node.policy = tree.policy;
    if (!tree.isGroup()) {
        const auto known = std::find(leaves.begin(), leaves.end(), tree.lexicon.get());
        node.leaf = int(known - leaves.begin());
        if (known == leaves.end()) {
            leaves.push_back(tree.lexicon.get());
            onlyBetweenKeys.push_back(false);
        }
        if (tree.onlyBetweenKeys)
            onlyBetweenKeys[std::size_t(node.leaf)] = true;
        return node;
    }
    for (const DictionaryTree &child : tree.children)
        node.children.push_back(numberLeaves(child, leaves, onlyBetweenKeys));
    return node;
}

// The entries of every leaf in the order of their keys, the earlier leaf first for one key.
class MergedKeys
{
public:
    explicit MergedKeys(const std::vector<const Lexicon *> &leaves) : m_leaves(leaves)
    {
        for (std::size_t leaf = 0; leaf < leaves.size(); ++leaf) {
            if (leaves[leaf]->size() > 0)
                m_heads.push({int(leaf), 0});
        }
    }

    bool next(int &leaf, qsizetype &entry)
    {
        if (m_heads.empty())
            return false;
        const Head head = m_heads.top();
        m_heads.pop();
        leaf = head.leaf;
        entry = head.entry;
        if (head.entry + 1 < m_leaves[std::size_t(head.leaf)]->size())
            m_heads.push({head.leaf, head.entry + 1});
        return true;
    }

private:
    struct Head {
        int leaf;
        qsizetype entry;
    };
    struct Later {
        const std::vector<const Lexicon *> *leaves;
        bool operator()(const Head &a, const Head &b) const
        {
            const QByteArrayView keyA = (*leaves)[std::size_t(a.leaf)]->key(a.entry);
            const QByteArrayView keyB = (*leaves)[std::size_t(b.leaf)]->key(b.entry);
            return keyA != keyB ? keyB < keyA : b.leaf < a.leaf;
        }
    };

    const std::vector<const Lexicon *> &m_leaves;
    std::priority_queue<Head, std::vector<Head>, Later> m_heads{Later{&m_leaves}};
};

} // namespace

StageTrie::StageTrie(const DictionaryTree &tree)
{
    std::vector<const Lexicon *> leaves;
    std::vector<bool> onlyBetweenKeys;
    const PolicyNode policy = numberLeaves(tree, leaves, onlyBetweenKeys);
    std::uint32_t sources = 0;
    for (std::size_t leaf = 0; leaf < leaves.size(); ++leaf) {
        m_leaves.push_back({leaves[leaf], sources, onlyBetweenKeys[leaf]});
        sources += std::uint32_t(leaves[leaf]->size());
    }
    m_keyCodePoints.assign(sources, 0);
    build(policy);
}

// The trie as it is built: nodes depth first, a node's first child the node after it, its
// other children linked from their siblings.
struct StageTrie::DepthFirst {
    static constexpr std::uint32_t kHasChildren = 0x80000000u;
    std::vector<std::uint32_t> codePoints; // with kHasChildren
    std::vector<std::uint32_t> nextSibling;
    std::vector<std::uint32_t> chosen;

    std::uint32_t add(char32_t codePoint, std::uint32_t chosenEntry)
    {
        const auto node = std::uint32_t(codePoints.size());
        codePoints.push_back(std::uint32_t(codePoint));
        nextSibling.push_back(kNone);
        chosen.push_back(chosenEntry);
        return node;
    }
};

// Depth first over the keys in order: each key shares its start with the one before, down to
// a node on the path kept; the rest of it is new nodes. Each leaf's longest candidate along the
// path is kept too, and put back as the path is left.
void StageTrie::build(const PolicyNode &policy)
{
    std::vector<const Lexicon *> lexicons;
    for (const Leaf &leaf : m_leaves)
        lexicons.push_back(leaf.lexicon);
    struct Frame {
        std::uint32_t node;
        std::uint32_t depth; // in code points
        qsizetype keyEnd;    // in bytes of the key that made it
        std::uint32_t lastChild;
        std::size_t undoMark;
    };
    struct Undo {
        int leaf;
        Candidate previous;
    };
    std::vector<Frame> path{{0, 0, 0, kNone, 0}};
    std::vector<Undo> undo;
    std::vector<Candidate> longest(m_leaves.size());
    DepthFirst trie;
    trie.add(0, kNoEntry);
    MergedKeys keys(lexicons);
    QByteArrayView previous;
    int leaf = 0;
    qsizetype entry = 0;
    while (keys.next(leaf, entry)) {
        const QByteArrayView key = m_leaves[std::size_t(leaf)].lexicon->key(entry);
        qsizetype shared = 0;
        const qsizetype most = std::min(key.size(), previous.size());
        while (shared < most && key[shared] == previous[shared])
            ++shared;
        while (shared > 0 && shared < key.size() && isContinuation(key[shared]))
            --shared;
        while (path.back().keyEnd > shared) {
            for (std::size_t k = undo.size(); k > path.back().undoMark; --k)
                longest[std::size_t(undo[k - 1].leaf)] = undo[k - 1].previous;
            undo.resize(path.back().undoMark);
            path.pop_back();
        }
        for (qsizetype at = path.back().keyEnd; at < key.size();) {
            Frame &parent = path.back();
            const char32_t codePoint = decodeAt(key, at);
            const std::uint32_t node = trie.add(codePoint, trie.chosen[parent.node]);
            if (parent.lastChild == kNone)
                trie.codePoints[parent.node] |= DepthFirst::kHasChildren;
            else
                trie.nextSibling[parent.lastChild] = node;
            parent.lastChild = node;
            path.push_back({node, parent.depth + 1, at, kNone, undo.size()});
        }
        const Frame &end = path.back();
        const std::uint32_t source = m_leaves[std::size_t(leaf)].firstSource + std::uint32_t(entry);
        undo.push_back({leaf, longest[std::size_t(leaf)]});
        longest[std::size_t(leaf)] = {source, end.depth};
        trie.chosen[end.node] = policy.choose(longest).entry;
        m_keyCodePoints[source] = std::uint16_t(end.depth);
        previous = key;
    }
    numberBreadthFirst(std::move(trie));
}

// Renumbers the nodes breadth first; each array of the depth-first trie goes as soon as it
// has been read.
void StageTrie::numberBreadthFirst(DepthFirst &&built)
{
    const std::size_t nodes = built.codePoints.size();
    std::vector<std::uint32_t> order; // breadth-first number -> depth-first one
    order.reserve(nodes);
    order.push_back(0);
    m_firstChild.reserve(nodes + 1);
    for (std::size_t at = 0; at < order.size(); ++at) {
        m_firstChild.push_back(std::uint32_t(order.size()));
        const std::uint32_t node = order[at];
        if (!(built.codePoints[node] & DepthFirst::kHasChildren))
            continue;
        for (std::uint32_t child = node + 1; child != kNone; child = built.nextSibling[child])
            order.push_back(child);
    }
    m_firstChild.push_back(std::uint32_t(nodes));
    built.nextSibling = {};
    m_codePoints.reserve(nodes);
    for (const std::uint32_t node : order)
        m_codePoints.push_back(built.codePoints[node] & ~DepthFirst::kHasChildren);
    built.codePoints = {};
    m_chosen.reserve(nodes);
    for (const std::uint32_t node : order)
        m_chosen.push_back(built.chosen[node]);
}

void StageTrie::forgetLexicons()
{
    for (Leaf &leaf : m_leaves)
        leaf.lexicon = nullptr;
}

} // namespace morvelle::phrase
