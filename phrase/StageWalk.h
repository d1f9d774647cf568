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

// The entry of the deepest node the text reaches from `node`, the node of the character before
// `at`; `examinedEnd` becomes the end of what was looked at (past `end` if it ran out).
template <typename Codec>
std::uint32_t deepestEntry(const StageTable &stage, std::uint32_t node,
                           const typename Codec::Unit *at, const typename Codec::Unit *end,
                           const typename Codec::Unit *&examinedEnd)
{
    format::Node current = stage.node(node);
    while (current.slotBits != 0) {
        if (at >= end) {
            examinedEnd = end + 1;
            return current.entry;
        }
        const auto character = Codec::decode(at, end);
        const std::uint32_t child = stage.child(current, character.codePoint);
        if (child == 0) {
            examinedEnd = at + character.length;
            return current.entry;
        }
        current = stage.node(child);
        at += character.length;
    }
    examinedEnd = at;
    return current.entry;
}

// Whether a character starting with this unit cannot begin a key nor an IDS: a quick test that
// may say no for characters that in fact begin nothing.
inline bool surelyBeginsNothing(const StageTable &stage, char unit)
{
    return !stage.leadBeginsKey(static_cast<unsigned char>(unit));
}
inline bool surelyBeginsNothing(const StageTable &stage, char16_t unit)
{
    return unit < 0x80 && !stage.asciiBeginsKey();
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

inline int leadLength(char unit)
{
    const auto lead = static_cast<unsigned char>(unit);
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

} // namespace walk

// The step at `at`, with what it looked at.
template <typename Codec>
WalkStep decideStep(const StageTable &stage, const typename Codec::Unit *at,
                    const typename Codec::Unit *end)
{
    const auto character = Codec::decode(at, end);
    WalkStep step{character.length, format::kNone, character.length};
    if (const std::uint32_t first = stage.firstNode(character.codePoint)) {
        const typename Codec::Unit *examined = at;
        const std::uint32_t entry =
            walk::deepestEntry<Codec>(stage, first, at + character.length, end, examined);
        step.examinedEnd = examined - at;
        if (entry != format::kNone) {
            step.entry = entry;
            step.length = Codec::keyLength(stage.entry(entry));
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
// The visitor takes unmatched(from, to) and matched(at, entryIndex, entry).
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
        if (walk::surelyBeginsNothing(stage, unit)) {
            if constexpr (sizeof(Unit) == 1) {
                at += static_cast<unsigned char>(unit) < 0x80 && asciiSkips
                          ? walk::asciiRun(at, end)
                          : walk::leadLength(unit);
            } else {
                ++at;
            }
            continue;
        }
        const auto character = Codec::decode(at, end);
        if (const std::uint32_t first = stage.firstNode(character.codePoint)) {
            const Unit *examined;
            const std::uint32_t entryIndex =
                walk::deepestEntry<Codec>(stage, first, at + character.length, end, examined);
            if (entryIndex != format::kNone) {
                if (run < at)
                    visitor.unmatched(run, at);
                const format::Entry entry = stage.entry(entryIndex);
                visitor.matched(at, entryIndex, entry);
                at += Codec::keyLength(entry);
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
    void matched(const typename Codec::Unit *, std::uint32_t, const format::Entry &entry)
    {
        Codec::appendValue(stage, entry.value, out);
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
