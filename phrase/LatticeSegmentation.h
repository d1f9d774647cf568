#pragma once

#include "LatticeWords.h"
#include "StageTable.h"
#include "TextCodec.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace morvelle::phrase
{

// The segmentation of a lattice: of all the ways to read a stretch of text as words (the
// phrases the conversion chain knows and a general vocabulary), the one whose words cost least,
// a word's cost growing as it gets rarer. Longest match takes 此系 in 此系统 because the phrase
// list knows no 系统; the lattice reads 此 系统.
//
// The segments it hands the conversion chain: each phrase the reading chose, alone; between
// them, runs of the other words, cut only where a phrase that was not chosen would span two of
// them (so the chain cannot take it there). Characters that occur in no word end every reading
// and are copied along in the runs.
template <typename Codec> class LatticeSegmentation
{
public:
    using Unit = typename Codec::Unit;
    static constexpr qsizetype kUnbounded = std::numeric_limits<qsizetype>::max() / 4;

    struct Segment {
        qsizetype start; // units from the text's start
        qsizetype end;
        // A phrase the reading chose: its entry in the words' table; a run of other words: kNone.
        std::uint32_t phrase = format::kNone;
    };

    // `words`: the lattice's table (LatticeWords.h); `unknownCost`: what a character that is no
    // word costs alone.
    LatticeSegmentation(const StageTable &words, std::uint32_t unknownCost)
        : m_words(words), m_unknownCost(unknownCost)
    {
    }

    // Cuts the text into segments, in order, covering it whole. `fixedEnd`: where the text that
    // cannot change any more ends (kUnbounded when the input ends with it). `places`, if given,
    // gets the settled places no word spans, in order: reading the text from one of them on
    // alone gives the same reading from there as the whole. Returns where the settled reading
    // ends (the last of those places, or the text's end when the input ends): the cuts between
    // segments before it are what they would be whatever follows the text. A cut there is
    // settled only after a chosen phrase; a run that ends there may still go on.
    qsizetype segment(const Unit *text, const Unit *end, qsizetype fixedEnd,
                      std::vector<Segment> &segments, std::vector<qsizetype> *places = nullptr)
    {
        segments.clear();
        m_text = text;
        m_segments = &segments;
        m_runStart = 0;
        m_open = false;
        m_fixedEnd = fixedEnd;
        m_apart.clear();
        m_noteApart = places || fixedEnd != kUnbounded;
        const Unit *at = text;
        bool inWord = at < end && m_words.occursInKey(Codec::decode(at, end).codePoint);
        while (at < end) {
            if (inWord) {
                const auto [blockEnd, pastBlock] = readBlock(at, end);
                noteApart(blockEnd - text, pastBlock);
                // The block ends at a character in no word, or at the text's end.
                at = blockEnd < end ? text + pastBlock : end;
            }
            inWord = true;
            // Characters in no word: the readings on both sides are apart.
            while (at < end) {
                const auto character = Codec::decode(at, end);
                if (m_words.occursInKey(character.codePoint))
                    break;
                if (m_noteApart)
                    noteApart(at - text, at - text);
                at += character.length;
            }
            noteApart(at - text, at - text);
        }
        if (m_runStart < end - text)
            segments.push_back({m_runStart, end - text});
        if (places)
            places->assign(m_apart.cbegin(), m_apart.cend());
        if (fixedEnd == kUnbounded)
            return end - text;
        return m_apart.empty() ? 0 : m_apart.back();
    }

    // A stretch of words that nothing cuts apart is cut after this many characters, so that a
    // stream of them settles.
    static constexpr std::size_t kLongestReading = 256;
    // The most characters read at once: more than twice the above, so that a window always
    // holds a place apart to go on from.
    static constexpr std::size_t kWindow = 4096;

private:
    // The characters of a window of a block, at most kWindow of them from `from`: where each
    // starts, in units from the text's start, and one more for where the window ends. The block
    // ends at the first character in no word, or at the text's end: `m_pastBlock` is then what
    // a search that reaches the block's end has looked at, the character after it or past the
    // text. Returns where the window ends, and whether the block ends there.
    std::pair<const Unit *, bool> decodeWindow(const Unit *from, const Unit *end)
    {
        m_codePoints.clear();
        m_offsets.clear();
        const Unit *at = from;
        while (at < end) {
            const auto character = Codec::decode(at, end);
            if (!m_words.occursInKey(character.codePoint)) {
                m_offsets.push_back(at - m_text);
                m_pastBlock = (at - m_text) + character.length;
                return {at, true};
            }
            if (m_codePoints.size() == kWindow) {
                m_offsets.push_back(at - m_text);
                return {at, false};
            }
            m_codePoints.push_back(character.codePoint);
            m_offsets.push_back(at - m_text);
            at += character.length;
        }
        m_offsets.push_back(at - m_text);
        m_pastBlock = kUnbounded;
        return {at, true};
    }

    // The words that start at character `i` and end by character `stop`, shortest first, each
    // handed to `word(length, cost, phrase)`; returns where what the search looked at ends, in
    // units (`pastBlock` when it reached the block's end, which `stop` is when
    // `stopEndsBlock`).
    template <typename Word>
    qsizetype wordsAt(std::size_t i, std::size_t stop, bool stopEndsBlock, qsizetype pastBlock,
                      Word &&word)
    {
        bool single = false;
        format::Node node;
        std::size_t depth = 0;
        if (m_words.firstNode(m_codePoints[i], node)) {
            depth = 1;
            while (true) {
                lattice::WordCost cost;
                if ((node.flags & format::kHasEntry) && endsHere(node, i, depth, cost)) {
                    word(depth, cost.cost, cost.phrase ? node.entry : format::kNone);
                    single = single || depth == 1;
                }
                if (i + depth >= stop || node.slotBits == 0 ||
                    !m_words.child(node, m_codePoints[i + depth], node))
                    break;
                ++depth;
            }
        }
        if (!single)
            word(1, m_unknownCost, format::kNone);
        // The walk stopped at the character after the deepest node, or where it had to.
        if (i + depth < stop)
            return m_offsets[i + depth + 1];
        return stopEndsBlock ? pastBlock : m_offsets[stop];
    }

    // Whether the word a node chose is the `depth` characters from character `i`, and if so
    // what it costs. In UTF-8 the node itself tells, most often, without a look at its entry.
    bool endsHere(const format::Node &node, std::size_t i, std::size_t depth,
                  lattice::WordCost &word) const
    {
        if constexpr (sizeof(Unit) == 1) {
            if (!(node.flags & format::kLongEntry)) {
                if (node.keyUtf8Length != m_offsets[i + depth] - m_offsets[i])
                    return false;
                word = lattice::wordCostOfUtf8(Utf8Codec::chosenValue(m_words, node).data());
                return true;
            }
        }
        const format::Entry entry = m_words.entry(node.entry);
        if (entry.keyCodePoints != depth)
            return false;
        word = lattice::wordCostOfUtf8(m_words.utf8(entry.value));
        return true;
    }

    // The block from `from` a window at a time, so that the readings of a long one take little
    // memory: a window's reading is settled up to its last place that no word spans, from where
    // the next window starts. Returns where the block ends, and what a search that reached
    // there looked at.
    std::pair<const Unit *, qsizetype> readBlock(const Unit *from, const Unit *end)
    {
        while (true) {
            const auto [to, endsBlock] = decodeWindow(from, end);
            if (endsBlock) {
                readWindow(true);
                return {to, m_pastBlock};
            }
            from = m_text + m_offsets[readWindow(false)];
        }
    }

    // Reads the window decoded, and hands over the reading up to the block's end or to the
    // window's last place that no word spans; returns the character where it stopped.
    std::size_t readWindow(bool endsBlock)
    {
        const qsizetype pastBlock = m_pastBlock;
        const std::size_t n = m_codePoints.size();
        constexpr std::uint64_t kFar = std::numeric_limits<std::uint64_t>::max();
        m_best.assign(n + 1, kFar);
        m_best[0] = 0;
        m_from.assign(n + 1, 0);
        m_fromPhrase.assign(n + 1, format::kNone);
        m_phraseReach.assign(n + 1, 0);
        m_forced.clear();
        std::size_t wordsReach = 0; // the furthest any word goes from a character so far
        std::size_t apartSince = 0; // the last place where nothing spans
        Notes apartNotes = notes(); // the notes as they were there
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0 && wordsReach <= i) {
                if (i == apartSince + kLongestReading)
                    m_forced.push_back(i);
                apartSince = i;
                noteApart(m_offsets[i], m_offsets[i]);
                apartNotes = notes();
            }
            // Past here a word could reach beyond the window: stop at the last place apart,
            // which the next window starts from as the block's start (nothing spans it).
            if (!endsBlock && i + kLongestReading > n) {
                restore(apartNotes);
                emitReading(apartSince);
                return apartSince;
            }
            const std::size_t stop = std::min(n, apartSince + kLongestReading);
            // Never far (a character alone is always a word), but a place no reading reaches
            // would be passed over.
            const std::uint64_t best = m_best[i];
            noteLooked(wordsAt(i, stop, endsBlock && stop == n, pastBlock,
                               [&](std::size_t length, std::uint32_t cost, std::uint32_t phrase) {
                                   const std::size_t j = i + length;
                                   wordsReach = std::max(wordsReach, j);
                                   if (phrase != format::kNone && length > 1)
                                       m_phraseReach[i] = std::max(m_phraseReach[i], j);
                                   if (best != kFar && best + cost < m_best[j]) {
                                       m_best[j] = best + cost;
                                       m_from[j] = i;
                                       m_fromPhrase[j] = phrase;
                                   }
                               }));
        }
        emitReading(n);
        return n;
    }

    // The words of the best reading, from the block's end back, then handed over in order.
    void emitReading(std::size_t n)
    {
        m_path.clear();
        for (std::size_t j = n; j > 0; j = m_from[j])
            m_path.push_back(j);
        // A phrase spans a place between two words when it starts before and ends after it.
        std::size_t phraseCover = 0;
        std::size_t start = 0;
        std::size_t coveredUpTo = 0;
        auto forced = m_forced.cbegin();
        for (auto word = m_path.rbegin(); word != m_path.rend(); ++word) {
            const std::size_t end = *word;
            for (; coveredUpTo < start; ++coveredUpTo)
                phraseCover = std::max(phraseCover, m_phraseReach[coveredUpTo]);
            const bool forcedCut = forced != m_forced.cend() && *forced == start;
            if (forcedCut)
                ++forced;
            const qsizetype from = m_offsets[start];
            const qsizetype to = m_offsets[end];
            if (m_fromPhrase[end] != format::kNone) {
                cutAt(from);
                m_segments->push_back({from, to, m_fromPhrase[end]});
                m_runStart = to;
            } else if (phraseCover > start || forcedCut) {
                cutAt(from);
            }
            start = end;
        }
    }

    void cutAt(qsizetype at)
    {
        if (m_runStart < at)
            m_segments->push_back({m_runStart, at});
        m_runStart = at;
    }

    // What the notes below have gathered, to go back to when a window is read again from a place.
    struct Notes {
        bool open;
        std::size_t apart;
    };
    Notes notes() const { return {m_open, m_apart.size()}; }
    void restore(const Notes &notes)
    {
        m_open = notes.open;
        m_apart.resize(notes.apart);
    }

    // How far a search looked, in units; past `m_fixedEnd`, nothing after is settled.
    void noteLooked(qsizetype end)
    {
        if (end > m_fixedEnd)
            m_open = true;
    }
    // A place that no word spans, with what deciding so looked at; while everything before
    // looked only at settled text, the readings up to it are settled.
    void noteApart(qsizetype at, qsizetype looked)
    {
        noteLooked(looked);
        if (!m_open && m_noteApart && (m_apart.empty() || m_apart.back() < at))
            m_apart.push_back(at);
    }

    const StageTable &m_words;
    std::uint32_t m_unknownCost;
    const Unit *m_text = nullptr;
    std::vector<Segment> *m_segments = nullptr;
    qsizetype m_runStart = 0;
    qsizetype m_fixedEnd = kUnbounded;
    qsizetype m_pastBlock = kUnbounded; // of the window decoded, where its block ends there
    bool m_open = false;
    bool m_noteApart = false;          // whether the places below are wanted
    std::vector<qsizetype> m_apart;    // settled places no word spans, in order
    std::vector<std::size_t> m_forced; // where the block's reading was cut by force
    std::vector<char32_t> m_codePoints;
    std::vector<qsizetype> m_offsets;
    std::vector<std::uint64_t> m_best;
    std::vector<std::size_t> m_from;
    std::vector<std::uint32_t> m_fromPhrase; // the entry of the phrase that ends there, or kNone
    std::vector<std::size_t> m_phraseReach;
    std::vector<std::size_t> m_path;
};

} // namespace morvelle::phrase
