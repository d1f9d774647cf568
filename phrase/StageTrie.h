#pragma once

#include "DictionaryTree.h"

#include <QByteArrayView>
#include <cstdint>
#include <vector>

namespace morvelle::phrase
{

// The trie of a dictionary tree, over the code points of all its keys, each node with the entry
// the tree's policies choose for a text that walks down to it and no further. Built in one pass
// over the keys of all the leaves in order (each lexicon is sorted), so that it takes a few
// words a node: a dictionary of millions of entries must compile in little memory.
//
// Nodes are numbered depth first: a node's first child is the node after it, its other
// children follow their siblings; children come in code point order. Entries ("sources") are
// numbered leaf after leaf, each leaf's in its lexicon's order. A lexicon that appears more
// than once in the tree is one leaf: it matches the same wherever it is.
class StageTrie
{
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // The tree's policies over its numbered leaves.
    struct PolicyNode;

    explicit StageTrie(const DictionaryTree &tree);

    std::uint32_t nodeCount() const { return std::uint32_t(m_codePoints.size()); }
    // The root is node 0 and has no code point.
    char32_t codePoint(std::uint32_t node) const { return m_codePoints[node] & kCodePointMask; }
    bool hasChildren(std::uint32_t node) const { return m_codePoints[node] & kHasChildren; }
    // The entry chosen at a node, or kNone.
    std::uint32_t chosen(std::uint32_t node) const { return m_chosen[node]; }

    // A node's children, in code point order: for (const auto &[codePoint, child] : ...).
    class Children;
    Children children(std::uint32_t node) const;
    std::uint32_t childCount(std::uint32_t node) const;

    // Every node, breadth first (children in code point order): the order the table is written.
    std::vector<std::uint32_t> breadthFirst() const;

    std::uint32_t sourceCount() const { return std::uint32_t(m_keyCodePoints.size()); }
    QByteArrayView key(std::uint32_t source) const;
    qsizetype valueCount(std::uint32_t source) const;
    QByteArrayView value(std::uint32_t source, qsizetype k) const;
    std::uint32_t keyCodePoints(std::uint32_t source) const { return m_keyCodePoints[source]; }
    // After this, key() and value() must not be called: the lexicons may be gone.
    void forgetLexicons();

private:
    friend class Children;
    static constexpr std::uint32_t kHasChildren = 0x80000000u;
    static constexpr std::uint32_t kCodePointMask = 0x001FFFFFu;

    struct Leaf {
        const Lexicon *lexicon;
        std::uint32_t firstSource;
    };

    void build(const PolicyNode &policy);
    const Leaf &leafOf(std::uint32_t source) const;
    std::uint32_t entryOf(std::uint32_t source) const;

    std::vector<Leaf> m_leaves;
    std::vector<std::uint32_t> m_codePoints; // with kHasChildren
    std::vector<std::uint32_t> m_nextSibling;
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
            m_node = m_trie->m_nextSibling[m_node];
            return *this;
        }
        bool operator!=(const Iterator &other) const { return m_node != other.m_node; }

    private:
        const StageTrie *m_trie;
        std::uint32_t m_node;
    };

    Children(const StageTrie *trie, std::uint32_t first) : m_trie(trie), m_first(first) {}
    Iterator begin() const { return {m_trie, m_first}; }
    Iterator end() const { return {m_trie, kNone}; }

private:
    const StageTrie *m_trie;
    std::uint32_t m_first;
};

inline StageTrie::Children StageTrie::children(std::uint32_t node) const
{
    return Children(this, hasChildren(node) ? node + 1 : kNone);
}

} // namespace morvelle::phrase
