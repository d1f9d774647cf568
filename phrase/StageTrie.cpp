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
    m_policy = std::make_unique<const PolicyNode>(numberLeaves(tree, leaves, onlyBetweenKeys));
    std::uint32_t sources = 0;
    for (std::size_t leaf = 0; leaf < leaves.size(); ++leaf) {
        m_leaves.push_back({leaves[leaf], sources, onlyBetweenKeys[leaf]});
        sources += std::uint32_t(leaves[leaf]->size());
    }
    m_keyCodePoints.assign(sources, 0);
}

StageTrie::~StageTrie() = default;

namespace
{

// Where a key leaves the key before it: the bytes they share, cut back to a whole character.
qsizetype sharedStart(QByteArrayView key, QByteArrayView previous)
{
    qsizetype shared = 0;
    const qsizetype most = std::min(key.size(), previous.size());
    while (shared < most && key[shared] == previous[shared])
        ++shared;
    while (shared > 0 && shared < key.size() && isContinuation(key[shared]))
        --shared;
    return shared;
}

// Each key of every leaf in order (the earlier leaf first for one key), with where it leaves
// the key before: take(leaf, entry, key, shared).
template <typename Take>
void forEachKeyInOrder(const std::vector<const Lexicon *> &lexicons, Take &&take)
{
    MergedKeys keys(lexicons);
    QByteArrayView previous;
    int leaf = 0;
    qsizetype entry = 0;
    while (keys.next(leaf, entry)) {
        const QByteArrayView key = lexicons[std::size_t(leaf)]->key(entry);
        take(leaf, entry, key, sharedStart(key, previous));
        previous = key;
    }
}

} // namespace

std::vector<const Lexicon *> StageTrie::lexicons() const
{
    std::vector<const Lexicon *> lexicons;
    for (const Leaf &leaf : m_leaves)
        lexicons.push_back(leaf.lexicon);
    return lexicons;
}

// How many nodes each depth has: the keys in order, each adding a node for every character
// after what it shares with the key before. Breadth first, the nodes of depth d then begin
// after those of the depths above, and within a depth they come in the order they are made.
std::vector<std::uint32_t> StageTrie::depthStarts() const
{
    std::vector<std::uint32_t> nodesAtDepth{1}; // the root
    std::vector<qsizetype> keyEnds{0};          // of the previous key's characters, by depth
    forEachKeyInOrder(lexicons(), [&](int, qsizetype, QByteArrayView key, qsizetype shared) {
        while (keyEnds.back() > shared)
            keyEnds.pop_back();
        for (qsizetype at = keyEnds.back(); at < key.size();) {
            at += utf8::sequenceLength(uchar(key[at]));
            keyEnds.push_back(at);
            if (keyEnds.size() > nodesAtDepth.size())
                nodesAtDepth.push_back(0);
            ++nodesAtDepth[keyEnds.size() - 1];
        }
    });
    std::vector<std::uint32_t> starts;
    std::uint32_t nodes = 0;
    for (const std::uint32_t count : nodesAtDepth) {
        starts.push_back(nodes);
        nodes += count;
    }
    starts.push_back(nodes);
    return starts;
}

// Depth first over the keys in order: each key shares its start with the one before, down to
// a node on the path kept; the rest of it is new nodes, each numbered next in its depth. Each
// leaf's longest candidate along the path is kept too, and put back as the path is left.
void StageTrie::build()
{
    const PolicyNode &policy = *m_policy;
    std::vector<std::uint32_t> nextAtDepth = depthStarts();
    const std::uint32_t nodes = nextAtDepth.back();
    m_codePoints.assign(nodes, 0);
    m_chosen.assign(nodes, kNoEntry);
    m_firstChild.assign(std::size_t(nodes) + 1, kNone);
    struct Frame {
        std::uint32_t node;
        std::uint32_t depth; // in code points
        qsizetype keyEnd;    // in bytes of the key that made it
        std::size_t undoMark;
    };
    struct Undo {
        int leaf;
        Candidate previous;
    };
    std::vector<Frame> path{{0, 0, 0, 0}};
    std::vector<Undo> undo;
    std::vector<Candidate> longest(m_leaves.size());
    ++nextAtDepth[0];
    forEachKeyInOrder(lexicons(), [&](int leaf, qsizetype entry, QByteArrayView key,
                                      qsizetype shared) {
        while (path.back().keyEnd > shared) {
            for (std::size_t k = undo.size(); k > path.back().undoMark; --k)
                longest[std::size_t(undo[k - 1].leaf)] = undo[k - 1].previous;
            undo.resize(path.back().undoMark);
            path.pop_back();
        }
        for (qsizetype at = path.back().keyEnd; at < key.size();) {
            const Frame parent = path.back();
            const char32_t codePoint = decodeAt(key, at);
            const std::uint32_t node = nextAtDepth[parent.depth + 1]++;
            m_codePoints[node] = std::uint32_t(codePoint);
            m_chosen[node] = m_chosen[parent.node];
            if (m_firstChild[parent.node] == kNone)
                m_firstChild[parent.node] = node;
            path.push_back({node, parent.depth + 1, at, undo.size()});
        }
        const Frame &end = path.back();
        const std::uint32_t source = m_leaves[std::size_t(leaf)].firstSource + std::uint32_t(entry);
        undo.push_back({leaf, longest[std::size_t(leaf)]});
        longest[std::size_t(leaf)] = {source, end.depth};
        m_chosen[end.node] = policy.choose(longest).entry;
        m_keyCodePoints[source] = std::uint16_t(end.depth);
    });
    // A node without children has them where the next node's begin.
    m_firstChild[nodes] = nodes;
    for (std::uint32_t node = nodes; node-- > 0;) {
        if (m_firstChild[node] == kNone)
            m_firstChild[node] = m_firstChild[node + 1];
    }
}

void StageTrie::forgetLexicons()
{
    for (Leaf &leaf : m_leaves)
        leaf.lexicon = nullptr;
}

} // namespace morvelle::phrase
