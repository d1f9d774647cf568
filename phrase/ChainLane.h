#pragma once

#include "ByteArrayOutput.h"
#include "PhraseData.h"
#include "PipelineConversion.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace morvelle::phrase
{

// What the chain lane knows of a configuration with a segmentation and a chain of two stages
// (s2tw, s2twp, s2hk, s2hkp and their reverses), worked out as it is first needed and shared by
// every thread.
//
// The general walks cut the text into segments (a key of the segmentation, or the text between
// two) and take each segment through both stages. The lane does the same in one pass:
// - a key's segment through the chain is worked out once and kept;
// - the text between two keys is cut further before each character that is in no key of any
//   stage, which no walk can match across;
// - in such a stretch each character goes through the chain alone, from this table, where that
//   is what the walks make of it: where no stage can match a key longer than one character in
//   it. A stage cannot where the characters of its text start no longer key of the stage, or
//   where every longer key they start is a key of the segmentation (which matched none here)
//   and the stretch is still as it came; otherwise the lane looks for such a match, and where
//   it finds one the stretch goes through the stage's walk.
//
// A lattice segmentation (s2tw+, s2twp+) cuts the text itself; the lane then takes its segments.
// A phrase it chose is a key's segment as above; a run of its other words holds no phrase of the
// segmentation's dictionary (the run is cut wherever one would span two of its words, and no word
// of a run holds one), so there "keys of the segmentation" above are its phrases.
class ChainLaneTable
{
public:
    static bool suits(const StagePipeline &pipeline)
    {
        return pipeline.segmentation && pipeline.chain.size() == 2;
    }

    // A character's entry: its output through both stages (up to four bytes, little-endian),
    // its length, or kLong; and what the lane needs to know of it.
    static constexpr std::uint64_t kLengthShift = 32;
    static constexpr std::uint64_t kLengthMask = 7;
    static constexpr std::uint64_t kLong = 1ull << 35;
    static constexpr std::uint64_t kKnown = 1ull << 36;
    // The normalization may change it, or an IDS operator: the general walks take it.
    static constexpr std::uint64_t kStop = 1ull << 37;
    // In no key of any stage: the text may be cut before it.
    static constexpr std::uint64_t kInert = 1ull << 38;
    // Starts no longer key of the first stage, or only keys of the segmentation.
    static constexpr std::uint64_t kAloneInFirst = 1ull << 39;
    // The characters of its first stage's output start no longer key of the second.
    static constexpr std::uint64_t kStrictInSecond = 1ull << 40;
    // The first stage leaves it as it is, and the longer keys of the second stage that it starts
    // are keys of the segmentation.
    static constexpr std::uint64_t kSameWithinSecond = 1ull << 41;

    explicit ChainLaneTable(const StagePipeline &pipeline);

    // How much of a piece the lane may read: up to the first byte that is not valid UTF-8 or
    // that starts a character of a block where the normalization has keys or IDS operators
    // are. Short of the piece's end, the lane stops where a segmentation step could look
    // further (lookahead()).
    qsizetype laneLimit(QByteArrayView text) const;
    qsizetype lookahead() const { return m_segmentationLookahead; }

    const StagePipeline &pipeline() const { return m_pipeline; }
    // Tells this table from any other, even one made later at the same address.
    std::uint64_t id() const { return m_id; }

    // The entry of a character, worked out on first use (for the BMP) or each time.
    std::uint64_t character(char32_t codePoint) const
    {
        if (codePoint >= 0x10000)
            return learn(codePoint).final;
        const std::uint64_t known = m_final[codePoint].load(std::memory_order_relaxed);
        return known ? known : learn(codePoint).final;
    }
    // Its output through the first stage: bytes, length, or kLong.
    std::uint64_t firstOutput(char32_t codePoint) const
    {
        if (codePoint >= 0x10000)
            return learn(codePoint).first;
        const std::uint64_t known = m_first[codePoint].load(std::memory_order_relaxed);
        return known ? known : learn(codePoint).first;
    }
    // Its outputs where they are longer than four bytes.
    QByteArray finalText(char32_t codePoint) const;
    QByteArray firstText(char32_t codePoint) const;

private:
    struct Learnt {
        std::uint64_t final;
        std::uint64_t first;
    };
    Learnt learn(char32_t codePoint) const;
    bool isInert(char32_t codePoint) const;
    bool longerKeysInSegmentation(const StageTable &stage, char32_t first) const;
    bool isSegmentationKey(const format::Node &node, std::size_t depth) const;

    const StagePipeline &m_pipeline;
    std::vector<std::uint8_t> m_stopBlocks; // by code point >> 8
    qsizetype m_segmentationLookahead;      // bytes a step may look at past its character
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_final; // 0: not yet known
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_first;
    const std::uint64_t m_id;
};

// One call's run of the chain lane over valid UTF-8, writing straight into `out`.
class ChainLane
{
public:
    ChainLane(const ChainLaneTable &table, ByteArrayOutput &out);

    // Converts from `text` on, up to `end`, or to a place before `limit` where it must leave the
    // rest to the general walks; returns where it stopped, a boundary of every walk.
    const char *convert(const char *text, const char *limit, const char *end);
    // The same for a lattice segmentation's pipeline, over a text that the normalization leaves
    // as it is: all of it.
    void convertLattice(const char *text, const char *end);

private:
    struct Stretch {
        const char *start;
        qsizetype outputStart;
        std::uint64_t all = ~0ull; // the entries of its characters, and-ed
    };

    Stretch stretchFrom(const char *at) const { return {at, outputSize()}; }
    // The lane writes through a pointer into room it made in `out`, which catches up on what
    // was written before anything else writes there.
    qsizetype outputSize() const { return m_out.size() + (m_write - m_committed); }
    void makeRoom(qsizetype count)
    {
        if (m_limit - m_write < count) [[unlikely]]
            growRoom(count);
    }
    void growRoom(qsizetype count);
    void catchUp();
    void append(const char *bytes, qsizetype count);
    void truncate(qsizetype size);
    Q_ALWAYS_INLINE qsizetype segmentationStep(const char *at, const char *end, char32_t codePoint,
                                               int length, std::uint32_t &key) const;
    void endStretch(const Stretch &stretch, const char *end);
    bool firstStageAlone(const Stretch &stretch, const char *end) const;
    bool secondStageAlone(const Stretch &stretch, const char *end);
    Q_ALWAYS_INLINE void writeCharacter(std::uint64_t entry, char32_t codePoint)
    {
        if (entry & ChainLaneTable::kLong) [[unlikely]] {
            writeLongCharacter(codePoint);
            return;
        }
        const auto word = std::uint32_t(entry);
        makeRoom(4);
        std::memcpy(m_write, &word, 4);
        m_write += (entry >> ChainLaneTable::kLengthShift) & ChainLaneTable::kLengthMask;
    }
    void writeLongCharacter(char32_t codePoint);
    void writeKey(std::uint32_t entry, const char *at, qsizetype length);
    void convertSegment(const char *from, const char *to);
    void convertLatticeRun(const char *from, const char *to);

    const ChainLaneTable &m_table;
    const StageTable &m_segmentation;
    ByteArrayOutput &m_out;
    char *m_write = nullptr;     // where the lane writes next
    char *m_committed = nullptr; // where `out` ends, in the same room
    char *m_limit = nullptr;     // the room's end
    PipelineConversion<Utf8Codec> m_general;
    UnitBuffer<char> m_converted;
    UnitBuffer<char> m_firstText; // a stretch through the first stage
};

} // namespace morvelle::phrase
