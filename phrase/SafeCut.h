#pragma once

#include "IdeographicDescription.h"
#include "PhraseData.h"
#include "TextCodec.h"

#include <limits>
#include <vector>

namespace morvelle::phrase
{

// Finds, quickly, a place where a text may be cut so that converting the two parts apart gives
// what converting the whole gives: just before a character that occurs in no key of any stage
// (punctuation, spaces, line breaks, Latin letters, for the standard configurations). Such a
// character is a unit of its own in every walk, so no walk's unit can span the cut, unless an
// ideographic description sequence does; that takes an IDS operator close enough before it,
// "close" allowing for every stage pulling the text together as much as its entries can.
class SafeCut
{
public:
    explicit SafeCut(const StagePipeline &pipeline);

    // The last such place inside the text (after its first character), or 0.
    template <typename Codec>
    qsizetype lastCut(const typename Codec::Unit *text, const typename Codec::Unit *end) const
    {
        using Unit = typename Codec::Unit;
        const Unit *limit = m_idsReach == kUnbounded ? firstIdsOperator<Codec>(text, end) : end;
        // (Neither scan decodes: the text is not validated yet, and may end in a cut-off
        // character.)
        const Unit *cursor = limit;
        while (cursor > text) {
            const Unit *start = Codec::previousStart(text, cursor);
            if (start == text)
                return 0;
            // Text not yet validated may end in a cut-off or broken character: not a cut.
            if (!Codec::isWholeCharacter(start, end)) {
                cursor = start;
                continue;
            }
            const auto character = Codec::decode(start, end);
            if (isInert(character.codePoint)) {
                const Unit *op = m_idsReach == kUnbounded
                                     ? nullptr
                                     : idsOperatorBefore<Codec>(text, start, end, m_idsReach);
                if (!op)
                    return start - text;
                cursor = op;
                continue;
            }
            cursor = start;
        }
        return 0;
    }

    // Whether `at` (the start of a whole character of the text) is such a place whatever came
    // before `text`: the character is in no key, and the text shows every character an IDS
    // operator could reach the cut from, none of them an operator.
    template <typename Codec>
    bool isCutWithin(const typename Codec::Unit *text, const typename Codec::Unit *at,
                     const typename Codec::Unit *end) const
    {
        if (at <= text || at >= end || m_idsReach == kUnbounded ||
            !Codec::isWholeCharacter(at, end))
            return false;
        const auto character = Codec::decode(at, end);
        // Not the second half of a surrogate pair.
        if (Codec::previousStart(text, at + character.length) != at ||
            !isInert(character.codePoint))
            return false;
        const typename Codec::Unit *cursor = at;
        for (qsizetype seen = 0; seen < m_idsReach; ++seen) {
            if (cursor <= text)
                return false;
            cursor = Codec::previousStart(text, cursor);
            if (isIdsOperatorAt(cursor, end))
                return false;
        }
        return true;
    }

private:
    static constexpr qsizetype kUnbounded = std::numeric_limits<qsizetype>::max();

    bool isInert(char32_t codePoint) const
    {
        if (isIdsOperator(codePoint))
            return false;
        for (const StageTable &table : m_tables) {
            if (table.occursInKey(codePoint))
                return false;
        }
        return true;
    }

    // An IDS operator among the `reach` characters before `at`, or null.
    template <typename Codec>
    static const typename Codec::Unit *
    idsOperatorBefore(const typename Codec::Unit *text, const typename Codec::Unit *at,
                      const typename Codec::Unit *end, qsizetype reach)
    {
        for (qsizetype seen = 0; at > text && seen < reach; ++seen) {
            at = Codec::previousStart(text, at);
            if (isIdsOperatorAt(at, end))
                return at;
        }
        return nullptr;
    }

    template <typename Codec>
    static const typename Codec::Unit *firstIdsOperator(const typename Codec::Unit *text,
                                                        const typename Codec::Unit *end)
    {
        for (const typename Codec::Unit *at = text; at < end; ++at) {
            if (isIdsOperatorAt(at, end))
                return at;
        }
        return end;
    }

    // U+2FF0..U+2FFF starts at `at`: E2 BF B0..BF in UTF-8.
    static bool isIdsOperatorAt(const char *at, const char *end)
    {
        return end - at >= 3 && static_cast<unsigned char>(at[0]) == 0xE2 &&
               static_cast<unsigned char>(at[1]) == 0xBF &&
               (static_cast<unsigned char>(at[2]) & 0xF0) == 0xB0;
    }
    static bool isIdsOperatorAt(const char16_t *at, const char16_t *) { return isIdsOperator(*at); }

    std::vector<StageTable> m_tables;
    qsizetype m_idsReach; // in code points
};

} // namespace morvelle::phrase
