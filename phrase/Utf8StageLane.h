#pragma once

#include "StageWalk.h"
#include "Utf8Lead.h"

#include <cstring>

namespace morvelle::phrase
{

// A stage over UTF-8 at full speed. Most steps of a walk match one character or none, so each
// character is read once, looked up in a table of four bytes a character, without a branch,
// and written as four bytes of which only its length is kept: its value, or its own bytes. A
// step leaves this lane only when a longer key may start there (the pair filter lets the next
// character through), for an IDS operator or a long value, and for the last characters, where
// four bytes are not there to read.
class Utf8StageLane
{
public:
    Utf8StageLane(const StageTable &stage, UnitBuffer<char> &out) : m_stage(stage), m_out(out) {}

    void convert(const char *text, const char *end)
    {
        const char *at = text;
        if (end - text > 8)
            at = convertLane(text, end - 8, end);
        ConvertingVisitor<Utf8Codec> visitor{m_stage, m_out};
        walkStage<Utf8Codec>(m_stage, at, end, visitor);
    }

private:
    struct Character {
        char32_t codePoint;
        int length;
        std::uint32_t bytes; // the character's bytes, and what follows, little-endian
    };

    // The character at `at`, four bytes of which are readable.
    static Character read(const char *at)
    {
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        const std::uint32_t lead = word & 0xFF;
        const std::uint32_t b1 = (word >> 8) & 0x3F;
        const std::uint32_t b2 = (word >> 16) & 0x3F;
        const std::uint32_t b3 = (word >> 24) & 0x3F;
        const int length = utf8::sequenceLength(uchar(lead));
        char32_t codePoint = lead;
        codePoint = length == 2 ? ((lead & 0x1F) << 6) | b1 : codePoint;
        codePoint = length == 3 ? ((lead & 0x0F) << 12) | (b1 << 6) | b2 : codePoint;
        codePoint = length == 4 ? ((lead & 0x07) << 18) | (b1 << 12) | (b2 << 6) | b3 : codePoint;
        return {codePoint, length, word};
    }

    // The lane up to `laneEnd`, eight bytes before `end`, so that the four bytes of a character
    // and of the one after it can always be read. Returns where it stopped.
    const char *convertLane(const char *at, const char *laneEnd, const char *end)
    {
        // Room for four bytes a character of input, the most the lane writes for one.
        char *write = m_out.tail(4 * (end - at) + 16);
        Character current = read(at);
        while (at < laneEnd) {
            const std::uint32_t entry = m_stage.charEntry(current.codePoint);
            const char *next = at + current.length;
            const Character following = read(next);
            const bool special = longerKeyMayStart(entry, current, following, next, end) |
                                 ((entry & format::kCharSpecial) != 0) |
                                 isIdsOperator(current.codePoint);
            if (special) [[unlikely]] {
                m_out.commit(write - (m_out.data() + m_out.size()));
                at = slowStep(at, end);
                write = m_out.data() + m_out.size();
                if (at >= laneEnd)
                    break;
                current = read(at);
                continue;
            }
            write += format::writeCharacterStep(write, entry, current.bytes, current.length);
            at = next;
            current = following;
        }
        m_out.commit(write - (m_out.data() + m_out.size()));
        return at;
    }

    // Whether a key longer than one character may start with `current`, which `following` (at
    // `next`) follows. Where the pair filter says only keys of three or more characters may,
    // the triple filter tells (if the third character is there to read).
    bool longerKeyMayStart(std::uint32_t entry, const Character &current,
                           const Character &following, const char *next, const char *end) const
    {
        using Filter = StageTable::PairFilter;
        const std::uint64_t filtered =
            (entry & format::kCharContinues)
                ? m_stage.pairFilter().classify(current.codePoint, following.codePoint)
                : 0;
        if (filtered != Filter::kMayGoDeeper)
            return filtered != 0;
        const char *third = next + following.length;
        return end - third < 4 || m_stage.mayContinueThree(current.codePoint, following.codePoint,
                                                           read(third).codePoint);
    }

    // One step of the general walk at `at`; returns where the next starts.
    const char *slowStep(const char *at, const char *end)
    {
        const WalkStep step = decideStep<Utf8Codec>(m_stage, at, end);
        if (step.entry == format::kNone)
            m_out.append(at, step.length);
        else
            Utf8Codec::appendValue(m_stage, m_stage.entry(step.entry).value, m_out);
        m_out.reserveExtra(4 * (end - at) + 16);
        return at + step.length;
    }

    const StageTable &m_stage;
    UnitBuffer<char> &m_out;
};

} // namespace morvelle::phrase
