#pragma once

#include "IdeographicDescription.h"
#include "StageTable.h"
#include "TextCodec.h"

#include <cstdint>
#include <cstring>

namespace morvelle::phrase
{

// The walk of one stage over a text: from the start, the longest key the stage's table matches
// there (the table has the dictionary group policies folded in), else an ideographic
// description sequence, else one character; then on from after it.

// What a walk decides at one place.
struct WalkStep {
    qsizetype length = 0;
    std::uint32_t entry = format::kNone; // the matched entry, or kNone: copied unchanged
    // One past the last unit the decision looked at, from the place; more than what was left
    // when the text ran out before the decision could be sure.
    qsizetype examinedEnd = 0;
};

namespace walk
{

// The deepest node the text reaches from `node`, the node of the character before `at`;
// `examinedEnd` becomes the end of what was looked at (past `end` if it ran out).
template <typename Codec>
format::Node deepestNode(const StageTable &stage, format::Node node, const typename Codec::Unit *at,
                         const typename Codec::Unit *end, const typename Codec::Unit *&examinedEnd)
{
    while (node.slotBits != 0) {
        if (at >= end) {
            examinedEnd = end + 1;
            return node;
        }
        const auto character = Codec::decode(at, end);
        if (!stage.child(node, character.codePoint, node)) {
            examinedEnd = at + character.length;
            return node;
        }
        at += character.length;
    }
    examinedEnd = at;
    return node;
}

// How far to skip a character starting with this unit that surely begins no key nor IDS, or 0
// when it may (a quick test that may say so of characters that in fact begin nothing).
inline int skipLength(const StageTable &stage, char unit)
{
    return stage.leadSkip(static_cast<unsigned char>(unit));
}
inline int skipLength(const StageTable &stage, char16_t unit)
{
    return unit < 0x80 && !stage.asciiBeginsKey() ? 1 : 0;
}

inline qsizetype asciiRun(const char *at, const char *end)
{
    const char *start = at;
    while (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
        at += 8;
    }
    while (at < end && static_cast<unsigned char>(*at) < 0x80)
        ++at;
    return at - start;
}

} // namespace walk

// The step at `at`, with what it looked at.
template <typename Codec>
WalkStep decideStep(const StageTable &stage, const typename Codec::Unit *at,
                    const typename Codec::Unit *end)
{
    const auto character = Codec::decode(at, end);
    WalkStep step{character.length, format::kNone, character.length};
    if (format::Node first; stage.firstNode(character.codePoint, first)) {
        const typename Codec::Unit *examined = at;
        const format::Node deepest =
            walk::deepestNode<Codec>(stage, first, at + character.length, end, examined);
        step.examinedEnd = examined - at;
        if (deepest.flags & format::kHasEntry) {
            step.entry = deepest.entry;
            step.length = Codec::keyLength(stage.entry(deepest.entry));
            return step;
        }
    }
    if (isIdsOperator(character.codePoint)) {
        const IdsParse ids = parseIds<Codec>(at, end);
        step.examinedEnd = std::max(step.examinedEnd, ids.examinedEnd);
        if (ids.status == IdsStatus::Complete)
            step.length = ids.length;
    }
    return step;
}

// The walk at full speed: unmatched characters are handed over in runs as long as possible.
// The visitor takes unmatched(from, to) and matched(at, keyLength, node).
template <typename Codec, typename Visitor>
void walkStage(const StageTable &stage, const typename Codec::Unit *text,
               const typename Codec::Unit *end, Visitor &visitor)
{
    using Unit = typename Codec::Unit;
    const bool asciiSkips = !stage.asciiBeginsKey();
    const Unit *run = text;
    const Unit *at = text;
    while (at < end) {
        const Unit unit = *at;
        if (const int skip = walk::skipLength(stage, unit)) {
            if constexpr (sizeof(Unit) == 1) {
                if (skip == 1 && asciiSkips) {
                    at += walk::asciiRun(at, end);
                    continue;
                }
            }
            at += skip;
            continue;
        }
        const auto character = Codec::decode(at, end);
        if (format::Node first; stage.firstNode(character.codePoint, first)) {
            const Unit *examined;
            const format::Node deepest =
                walk::deepestNode<Codec>(stage, first, at + character.length, end, examined);
            if (deepest.flags & format::kHasEntry) {
                if (run < at)
                    visitor.unmatched(run, at);
                const qsizetype length = Codec::keyLength(stage, deepest);
                visitor.matched(at, length, deepest);
                at += length;
                run = at;
                continue;
            }
        }
        if (isIdsOperator(character.codePoint)) {
            const IdsParse ids = parseIds<Codec>(at, end);
            if (ids.status == IdsStatus::Complete) {
                at += ids.length;
                continue;
            }
        }
        at += character.length;
    }
    if (run < at)
        visitor.unmatched(run, end);
}

// The walk one step at a time, for callers that follow every step: the visitor takes
// step(at, walkStep).
template <typename Codec, typename Visitor>
void walkStageByStep(const StageTable &stage, const typename Codec::Unit *text,
                     const typename Codec::Unit *end, Visitor &visitor)
{
    for (const typename Codec::Unit *at = text; at < end;) {
        const WalkStep step = decideStep<Codec>(stage, at, end);
        visitor.step(at, step);
        at += step.length;
    }
}

// Appends what a stage makes of the text.
template <typename Codec> struct ConvertingVisitor {
    const StageTable &stage;
    UnitBuffer<typename Codec::Unit> &out;

    void unmatched(const typename Codec::Unit *from, const typename Codec::Unit *to)
    {
        out.append(from, to - from);
    }
    void matched(const typename Codec::Unit *, qsizetype, const format::Node &node)
    {
        Codec::appendChosen(stage, node, out);
    }
};

template <typename Codec>
void convertStage(const StageTable &stage, const typename Codec::Unit *text,
                  const typename Codec::Unit *end, UnitBuffer<typename Codec::Unit> &out)
{
    ConvertingVisitor<Codec> visitor{stage, out};
    walkStage<Codec>(stage, text, end, visitor);
}

} // namespace morvelle::phrase
