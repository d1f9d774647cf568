#pragma once

#include "ByteArrayOutput.h"
#include "FusedLaneTable.h"
#include "PairStep.h"
#include "PhraseData.h"
#include "StageWalk.h"

#include <optional>

namespace morvelle::phrase
{

// What the fused lane checks where a key of a chain's fused table that holds only between the
// segmentation's keys matches (ChainFusion.h).
struct BetweenKeysCheck {
    const StageTable &segmentation;
    const StageTable *first; // where the table holds first-stage phrases
    const StageTable &second;
};

// The whole conversion of a configuration without segmentation and with one conversion stage
// (s2t, t2s, t2tw, ...), over UTF-8, in one pass: each character is read once, validated,
// checked against the normalization (which almost always leaves text alone) and converted
// through a table of four bytes a character, written as four bytes of which its length is
// kept. ASCII between the characters that concern the stage goes through a word at a time.
//
// The lane stops, leaving the rest to the general walks, at the first character that is not
// valid UTF-8, that a normalization stage might change (or an IDS operator), or where its
// reading would come near the end; everything before the place it returns is converted, that
// place is a boundary of every walk, and all text before it is valid and unnormalized.
class FusedUtf8Lane
{
public:
    static bool suits(const StagePipeline &pipeline)
    {
        return !pipeline.segmentation && pipeline.chain.size() == 1;
    }

    // `check`: the pipeline's stage is a chain's fused table (ChainFusion.h).
    FusedUtf8Lane(const StagePipeline &pipeline, const FusedLaneTable &table, ByteArrayOutput &out,
                  const BetweenKeysCheck *check = nullptr);

    const char *convert(const char *text, const char *end);

private:
    struct Character {
        char32_t codePoint;
        int length;
        std::uint32_t bytes; // the character's bytes, and what follows, little-endian
        bool clean;          // valid, and left alone by the normalization
    };

    // A character as the quick run reads it: few fields, as the run keeps two in registers.
    struct Quick {
        char32_t codePoint;
        std::uint32_t bytes; // as in Character
        std::uint32_t entry; // in the lane's table; kLaneStop for what the run does not read
        // ASCII or three bytes: bit 7 of the lead tells.
        std::uint32_t length() const { return 1 + ((bytes >> 6) & 2); }
    };

    Q_ALWAYS_INLINE Character read(const char *at) const;
    Q_ALWAYS_INLINE static Quick quickRead(const char *at, const std::uint32_t *entries);
    static constexpr char32_t kUnreadable = 0xD800; // how threeByteRead() reads the others
    Q_ALWAYS_INLINE static Quick threeByteRead(const char *at, const std::uint32_t *entries);
    Q_ALWAYS_INLINE bool mayGoDeeper(const Quick &first, const Quick &second,
                                     const char *third) const;
    // What threeByteSteps() takes: not what wants the slower steps, nor a value of another
    // length.
    static constexpr std::uint32_t kNotThreeAlone =
        format::kCharSpecial | FusedLaneTable::kLaneStop | FusedLaneTable::kLaneResized;
    enum class ThreeByteEnd { Stop, Again, OneStep };
    // Where the quick run ended, and whether the trie walk that comes next is known to start
    // there: the levels the filters passed, or -1.
    struct RunEnd {
        const char *at;
        int walkLevels;
    };
    Q_ALWAYS_INLINE ThreeByteEnd threeByteSteps(const char *&at, const char *laneEnd, char *&write,
                                                Quick &current, int &walkLevels) const;
    Q_ALWAYS_INLINE PairOutcome pairStep(const Quick &current, const Quick &following,
                                         const char *next, const char *&at, char *&write,
                                         std::uint64_t filtered) const;
    Character readAny(std::uint32_t word) const;
    Q_ALWAYS_INLINE bool leftAlone(char32_t codePoint) const;
    const char *asciiRun(const char *at, const char *laneEnd) const;
    RunEnd characterRun(const char *at, const char *laneEnd, char *&written) const;
    const char *plainRun(const char *at, const char *laneEnd, char *&write,
                         qsizetype &stretch) const;
    bool matchStep(const char *&at, const Character &current, int knownLevels);
    bool holdsBetweenKeys(const char *at, const char *keyEnd, int firstLength) const;
    bool firstStageAgrees(const char *at, const char *keyEnd, int firstLength, const char *readable,
                          const char *&examined) const;
    bool leftAloneBetween(const char *from, const char *to) const;
    // A few characters, or unknown.
    struct OutputStarts {
        static constexpr std::size_t kMost = 16;
        bool known = false;
        std::size_t count = 0;
        char32_t characters[kMost];
        bool add(char32_t codePoint)
        {
            for (std::size_t k = 0; k < count; ++k) {
                if (characters[k] == codePoint)
                    return true;
            }
            if (count == kMost)
                return false;
            characters[count++] = codePoint;
            return true;
        }
    };

    bool secondStageGoesPast(QByteArrayView value, const char *after, const char *readable) const;
    OutputStarts firstStageOutputStarts(const char *at, const char *readable) const;

    const StageTable &m_chain;
    const std::vector<StageTable> &m_normalization;
    const StageTable *m_onlyNormalization; // the usual case: one stage
    ByteArrayOutput &m_out;
    const std::uint32_t *m_entries; // the lane's table
    // At hand for the rare steps, which would otherwise reach it through the stage.
    StageTable::TripleFilter m_triples;
    const FusedLaneTable::Ascii &m_ascii;
    char32_t m_normalizationFloor; // no normalization key starts below
    bool m_otherStops;             // the table stops at characters the normalization keeps
    qsizetype m_lookahead;         // bytes a match step may read
    const BetweenKeysCheck *m_check;
    const char *m_end = nullptr; // of the text, which a segmentation step reads up to
    // Where the table has them and the kernels a wide copy: the characters copied a run at once.
    utf8::PlainRunCopy m_copyPlainRun;
    const utf8::PlainCharacters *m_plainCharacters;
};

} // namespace morvelle::phrase
