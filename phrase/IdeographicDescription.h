#pragma once

#include <QtGlobal>
#include <algorithm>

namespace morvelle::phrase
{

// Ideographic description sequences (an operator U+2FF0..U+2FFF followed by its operands, each
// a character or a sequence itself) pass through a stage as one unmatched unit when no key
// matches where they start, so a stage never converts the components of a described character.
// At most 16 levels deep and 64 code points long, as the reference reader has it.
inline int idsOperatorArity(char32_t codePoint)
{
    if (codePoint < 0x2FF0 || codePoint > 0x2FFF)
        return 0;
    if (codePoint == 0x2FF2 || codePoint == 0x2FF3)
        return 3;
    if (codePoint == 0x2FFE || codePoint == 0x2FFF)
        return 1;
    return 2;
}

inline bool isIdsOperator(char32_t codePoint)
{
    return codePoint >= 0x2FF0 && codePoint <= 0x2FFF;
}

enum class IdsStatus { Complete, Incomplete, Invalid };

struct IdsParse {
    IdsStatus status = IdsStatus::Invalid;
    qsizetype length = 0;      // units, when complete
    qsizetype examinedEnd = 0; // one past the last unit looked at; past `end` when it ran out
};

// The sequence starting at `at`, whose first character is an operator.
template <typename Codec>
IdsParse parseIds(const typename Codec::Unit *at, const typename Codec::Unit *end)
{
    constexpr int kDepth = 16;
    constexpr int kCodePoints = 64;
    using Unit = typename Codec::Unit;
    int codePoints = 0;
    qsizetype examined = 0;
    const Unit *const start = at;
    // Returns the status; on completion `at` has moved past the operand.
    auto consume = [&](auto &self, const Unit *&cursor, int depthLeft) -> IdsStatus {
        if (cursor >= end)
            return IdsStatus::Incomplete;
        examined = std::max(examined, qsizetype(cursor - start) + 1);
        if (depthLeft == 0 || codePoints >= kCodePoints)
            return IdsStatus::Invalid;
        ++codePoints;
        const auto character = Codec::decode(cursor, end);
        cursor += character.length;
        examined = std::max(examined, qsizetype(cursor - start));
        const int arity = idsOperatorArity(character.codePoint);
        for (int operand = 0; operand < arity; ++operand) {
            const IdsStatus status = self(self, cursor, depthLeft - 1);
            if (status != IdsStatus::Complete)
                return status;
        }
        return IdsStatus::Complete;
    };
    const Unit *cursor = at;
    const IdsStatus status = consume(consume, cursor, kDepth);
    IdsParse parse;
    parse.status = status;
    parse.length = status == IdsStatus::Complete ? qsizetype(cursor - start) : 0;
    parse.examinedEnd = status == IdsStatus::Incomplete ? qsizetype(end - start) + 1 : examined;
    return parse;
}

} // namespace morvelle::phrase
