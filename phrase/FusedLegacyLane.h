#pragma once

#include "FusedLaneTable.h"
#include "LegacyLane.h"
#include "LegacyLaneTable.h"
#include "PairStep.h"
#include "PhraseData.h"

#include <memory>

namespace morvelle::phrase
{

// The fused lane over GBK, GB18030 or Big5 text, writing a legacy output encoding: the same
// steps as FusedUtf8Lane (plain ASCII a word at a time, a character alone, a pair its pair
// table settles, else the trie's walk), with the characters read through a table by their keys
// and the values written in the output's bytes, so that the text is neither decoded nor encoded
// on the way. Where it stops (see LegacyLane) the stream's general path takes over.
class FusedLegacyLane final : public LegacyLane
{
public:
    // `table` built from `lane` and `codes`.
    FusedLegacyLane(const StagePipeline &pipeline, const FusedLaneTable &lane,
                    const LegacyLaneCodes &codes, std::shared_ptr<const LegacyLaneTable> table);

    qsizetype convert(QByteArrayView text, QByteArray &out) override;

private:
    using Entry = LegacyLaneTable::Entry;
    class Output;
    // Where the trie's walk leaves the text and the output; `at` null where the lane stops
    // (`write` is then where the output was, in the buffer as it is now).
    struct Progress {
        const uchar *at;
        char *write;
    };

    // A character as the lane reads it: its key (the stop key where none starts) and length.
    struct Read {
        std::int32_t key;
        std::int32_t length;
    };
    // What a first byte says of the character's key: the key is `base` plus the trail byte
    // kept by `trailMask` (all of it after a lead byte, none after any other).
    struct FirstByte {
        std::int32_t base;
        std::uint32_t trailMask;
    };
    static std::array<FirstByte, 256> firstBytesOf(const LegacyLaneCodes &codes,
                                                   std::int32_t stopKey);
    // The character at `at`, of which two bytes are readable.
    Q_ALWAYS_INLINE static Read read(const uchar *at, const FirstByte *firstBytes,
                                     std::int32_t stopKey);
    Q_ALWAYS_INLINE Read read(const uchar *at) const;
    const Entry &entryOf(Read character) const { return m_entries[character.key]; }
    Q_ALWAYS_INLINE PairOutcome pairStep(Read current, Read following, std::uint64_t filtered,
                                         const uchar *&at, char *&write) const;
    Q_ALWAYS_INLINE bool mayGoDeeper(Read first, Read second, const uchar *third) const;
    Progress walk(Progress from, int knownLevels, const uchar *end, Output &output) const;
    const uchar *afterKey(const uchar *at, qsizetype keyUtf8Length) const;

    const StageTable &m_chain;
    std::shared_ptr<const LegacyLaneTable> m_table;
    const Entry *m_entries;
    const char16_t *m_units;
    std::int32_t m_stopKey;
    std::array<FirstByte, 256> m_firstBytes;
    const EncodedCharacter *m_output;
    const FusedLaneTable::Ascii &m_ascii;
    StageTable::PairFilter m_pairs;
    StageTable::TripleFilter m_triples;
    qsizetype m_margin; // bytes before the end the lane leaves: the longest key, and reads past it
};

} // namespace morvelle::phrase
