#pragma once

#include "DictionaryTree.h"

#include <QByteArrayView>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace morvelle::phrase
{

// The trie of a dictionary tree, over the code points of all its keys, each node with the entry
// the tree's policies choose for a text that walks down to it and no further. Built in one pass
// over the keys of all the leaves in order (each lexicon is sorted), so that it takes a few
// words a node: a dictionary of millions of entries must compile in little memory.
//
// Nodes are numbered breadth first, the order the table is written: the root is node 0, each
// node's children are consecutive and come in code point order, so every pass over the trie
// reads its arrays front to back. Entries ("sources") are numbered leaf after leaf, each leaf's
// in its lexicon's order. A lexicon that appears more than once in the tree is one leaf: it
// matches the same wherever it is.
class StageTrie
{
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // The tree's policies over its numbered leaves.
    struct PolicyNode;

    // Numbers the tree's leaves: keys and values may be read from here on. The trie itself is
    // made by build(), which work that reads only the keys and values may run beside.
    explicit StageTrie(const DictionaryTree &tree);
    ~StageTrie();
    StageTrie(const StageTrie &) = delete;
    StageTrie &operator=(const StageTrie &) = delete;
    void build();

    std::uint32_t nodeCount() const { return std::uint32_t(m_codePoints.size()); }
    // The root has no code point.
    char32_t codePoint(std::uint32_t node) const { return m_codePoints[node]; }
    std::uint32_t firstChild(std::uint32_t node) const { return m_firstChild[node]; }
    std::uint32_t childCount(std::uint32_t node) const
    {
        return m_firstChild[node + 1] - m_firstChild[node];
    }
    bool hasChildren(std::uint32_t node) const { return childCount(node) != 0; }
    // The entry chosen at a node, or kNone.
    std::uint32_t chosen(std::uint32_t node) const { return m_chosen[node]; }

    // A node's children, in code point order: for (const auto &[codePoint, child] : ...).
    class Children;
    Children children(std::uint32_t node) const;

    std::uint32_t sourceCount() const { return std::uint32_t(m_keyCodePoints.size()); }
    QByteArrayView key(std::uint32_t source) const
    {
        const Leaf &leaf = leafOf(source);
        return leaf.lexicon->key(source - leaf.firstSource);
    }
    qsizetype valueCount(std::uint32_t source) const
    {
        const Leaf &leaf = leafOf(source);
        return leaf.lexicon->valueCount(source - leaf.firstSource);
    }
    QByteArrayView value(std::uint32_t source, qsizetype k) const
    {
        const Leaf &leaf = leafOf(source);
        return leaf.lexicon->value(source - leaf.firstSource, k);
    }
    std::uint32_t keyCodePoints(std::uint32_t source) const { return m_keyCodePoints[source]; }
    // Whether the entry's dictionary holds only between a segmentation's keys.
    bool onlyBetweenKeys(std::uint32_t source) const { return leafOf(source).onlyBetweenKeys; }
    // After this, key() and value() must not be called: the lexicons may be gone.
    void forgetLexicons();

private:
    struct Leaf {
        const Lexicon *lexicon;
        std::uint32_t firstSource;
        bool onlyBetweenKeys;
    };
    std::vector<const Lexicon *> lexicons() const;
    std::vector<std::uint32_t> depthStarts() const;
    const Leaf &leafOf(std::uint32_t source) const
    {
        if (m_leaves.size() == 1)
            return m_leaves.front();
        const auto after = std::upper_bound(
            m_leaves.begin(), m_leaves.end(), source,
            [](std::uint32_t wanted, const Leaf &leaf) { return wanted < leaf.firstSource; });
        return *(after - 1);
    }

    std::vector<Leaf> m_leaves;
    std::unique_ptr<const PolicyNode> m_policy;
    std::vector<std::uint32_t> m_codePoints;
    std::vector<std::uint32_t> m_firstChild; // nodeCount() + 1: a node's children end where the
                                             // next node's begin
    std::vector<std::uint32_t> m_chosen;
    std::vector<std::uint16_t> m_keyCodePoints; // by source
};

class StageTrie::Children
{
public:
    struct Child {
        char32_t codePoint;
        std::uint32_t node;
    };
    class Iterator
    {
    public:
        Iterator(const StageTrie *trie, std::uint32_t node) : m_trie(trie), m_node(node) {}
        Child operator*() const { return {m_trie->codePoint(m_node), m_node}; }
        Iterator &operator++()
        {
            ++m_node;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return m_node != other.m_node; }

    private:
        const StageTrie *m_trie;
        std::uint32_t m_node;
    };

    Children(const StageTrie *trie, std::uint32_t first, std::uint32_t end)
        : m_trie(trie), m_first(first), m_end(end)
    {
    }
    Iterator begin() const { return {m_trie, m_first}; }
    Iterator end() const { return {m_trie, m_end}; }

private:
    const StageTrie *m_trie;
    std::uint32_t m_first;
    std::uint32_t m_end;
};

inline StageTrie::Children StageTrie::children(std::uint32_t node) const
{
    return Children(this, m_firstChild[node], m_firstChild[node + 1]);
}

} // namespace morvelle::phrase
