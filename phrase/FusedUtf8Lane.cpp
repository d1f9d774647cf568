#include "FusedUtf8Lane.h"

#include "Utf8Lead.h"

#include <bit>
#include <cstring>

namespace morvelle::phrase
{

namespace
{

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The code point of a three-byte character whose bytes begin the word, little-endian.
char32_t threeByteCodePoint(std::uint32_t word)
{
    return ((word & 0x0F) << 12) | ((word & 0x3F00) >> 2) | ((word >> 16) & 0x3F);
}

} // namespace

FusedUtf8Lane::FusedUtf8Lane(const StagePipeline &pipeline, const FusedLaneTable &table,
                             ByteArrayOutput &out, const BetweenKeysCheck *check)
    : m_chain(pipeline.chain.front()), m_normalization(pipeline.normalization),
      m_onlyNormalization(pipeline.normalization.size() == 1 ? &pipeline.normalization.front()
                                                             : nullptr),
      m_out(out), m_entries(table.entries()), m_triples(pipeline.chain.front().tripleFilter()),
      m_ascii(table.ascii()), m_normalizationFloor(0x110000),
      m_otherStops(table.stopsBesidesNormalization()),
      m_lookahead(4 * qsizetype(pipeline.chain.front().header().longestKeyCodePoints) + 8),
      m_check(check), m_copyPlainRun(utf8::plainRunCopy(activeKernels())),
      m_plainCharacters(m_copyPlainRun ? table.plainCharacters() : nullptr)
{
    for (const StageTable &stage : m_normalization)
        m_normalizationFloor =
            std::min<char32_t>(m_normalizationFloor, stage.header().lowestFirstCodePoint);
}

bool FusedUtf8Lane::leftAlone(char32_t codePoint) const
{
    if (isIdsOperator(codePoint) ||
        (m_otherStops && codePoint < 0x10000 && (m_entries[codePoint] & FusedLaneTable::kLaneStop)))
        return false;
    if (codePoint < m_normalizationFloor)
        return true;
    if (m_onlyNormalization)
        return m_onlyNormalization->charEntry(codePoint) == 0;
    return normalizationLeavesAlone(m_normalization, codePoint);
}

// The character at `at`, of which four bytes are readable, judged as the validator judges. The
// common case in Chinese text, a three-byte character below the normalization's keys, takes a
// few operations; the others go without a branch on their length, which varies too much in
// mixed text to predict.
FusedUtf8Lane::Character FusedUtf8Lane::read(const char *at) const
{
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    if ((word & 0x00C0C0F0u) == 0x008080E0u) [[likely]] {
        const char32_t codePoint = threeByteCodePoint(word);
        const bool valid = (codePoint >= 0x800) & (codePoint - 0xD800 >= 0x800);
        if ((codePoint < m_normalizationFloor) & !isIdsOperator(codePoint) & !m_otherStops)
            return {valid ? codePoint : 0, 3, word, valid};
        return {valid ? codePoint : 0, 3, word, valid && leftAlone(codePoint)};
    }
    return readAny(word);
}

FusedUtf8Lane::Character FusedUtf8Lane::readAny(std::uint32_t word) const
{
    const std::uint32_t lead = word & 0xFF;
    const std::uint32_t b1 = (word >> 8) & 0x3F;
    const std::uint32_t b2 = (word >> 16) & 0x3F;
    const std::uint32_t b3 = (word >> 24) & 0x3F;
    const auto length = std::uint32_t(utf8::sequenceLength(uchar(lead)));
    const std::uint32_t two = ((lead & 0x1F) << 6) | b1;
    const std::uint32_t three = ((lead & 0x0F) << 12) | (b1 << 6) | b2;
    const std::uint32_t four = ((lead & 0x07) << 18) | (b1 << 12) | (b2 << 6) | b3;
    const bool validOne = lead < 0x80;
    const bool validTwo = (lead >= 0xC2) & ((word & 0xC000) == 0x8000);
    const bool validThree =
        ((word & 0xC0C000) == 0x808000) & (three >= 0x800) & (three - 0xD800 >= 0x800);
    const bool validFour = (lead <= 0xF4) & ((word & 0xC0C0C000) == 0x80808000) &
                           (four >= 0x10000) & (four <= 0x10FFFF);
    const char32_t codePoint = length == 1 ? lead : length == 2 ? two : length == 3 ? three : four;
    const bool valid = length == 1   ? validOne
                       : length == 2 ? validTwo
                       : length == 3 ? validThree
                                     : validFour;
    // Past U+10FFFF the tables have no entry: such a character stops the lane unlooked-up.
    return {valid ? codePoint : 0, int(length), word, valid && leftAlone(codePoint)};
}

// ASCII bytes from `at` that begin no key and that the normalization leaves alone.
const char *FusedUtf8Lane::asciiRun(const char *at, const char *laneEnd) const
{
    if (!m_ascii.manyStarts) {
        while (at + 8 <= laneEnd) {
            const std::uint32_t plain = m_ascii.plainBytes(at);
            if (plain < 8)
                return at + plain;
            at += 8;
        }
    }
    while (at < laneEnd) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte >= 0x80 || m_ascii.starts[byte] || m_ascii.stops[byte])
            break;
        ++at;
    }
    return at;
}

// A step where a key longer than the character may start, or its value is long: the trie walk
// from the character's node, reading (and checking) only what it needs; `knownLevels`
// characters after the first have passed the pair table or the filters already. Taken only if all
// it reads is valid and left alone by the normalization; otherwise nothing is written and the lane
// stops there.
bool FusedUtf8Lane::matchStep(const char *&at, const Character &current, int knownLevels)
{
    format::Node node;
    m_chain.firstNode(current.codePoint, node);
    const char *next = at + current.length;
    int level = 0;
    for (const char *cursor = next; node.slotBits != 0; ++level) {
        const Character character = read(cursor);
        if (!character.clean)
            return false;
        format::Node child;
        // Where the pair table or the triple filter has let the characters through, the edge
        // filter would only cost one more cache miss.
        if (!m_chain.child(node, character.codePoint, child, level < knownLevels))
            break;
        node = child;
        cursor += character.length;
    }
    if (node.flags & format::kHasEntry) {
        const char *keyEnd = at + Utf8Codec::keyLength(m_chain, node);
        if ((node.flags & format::kBetweenKeysEntry) &&
            !holdsBetweenKeys(at, keyEnd, current.length))
            return false;
        Utf8Codec::appendChosen(m_chain, node, m_out);
        at = keyEnd;
    } else {
        m_out.append(at, current.length);
        at = next;
    }
    return true;
}

// Whether a key that holds only between the segmentation's keys does here: no segmentation key
// starts after its first character and inside it (there the segment ends); and, where the
// first stage has phrases between keys, that stage takes what the key lifted one character at a
// time, or this phrase whose value no key of the second stage goes on past. Each walk is sure
// of it within the text up to four bytes short of its end (no read of a character goes past the
// end), and what the walks looked at after the key is left alone by the normalization (they
// read the text as it is, the stages read it normalized).
bool FusedUtf8Lane::holdsBetweenKeys(const char *at, const char *keyEnd, int firstLength) const
{
    const char *readable = m_end - std::min<qsizetype>(m_end - at, 3);
    const char *examined = keyEnd;
    for (const char *inside = at + firstLength; inside < keyEnd;) {
        const WalkStep step = decideStep<Utf8Codec>(m_check->segmentation, inside, readable);
        if (step.entry != format::kNone || step.examinedEnd > readable - inside)
            return false;
        examined = std::max(examined, inside + step.examinedEnd);
        inside += Utf8Codec::decode(inside, keyEnd).length;
    }
    return (!m_check->first || firstStageAgrees(at, keyEnd, firstLength, readable, examined)) &&
           leftAloneBetween(keyEnd, examined);
}

// Whether the first stage takes the key one character at a time, or as one phrase whose value no
// key of the second stage goes on past; `examined` moves on past what its walks looked at.
bool FusedUtf8Lane::firstStageAgrees(const char *at, const char *keyEnd, int firstLength,
                                     const char *readable, const char *&examined) const
{
    const StageTable &first = *m_check->first;
    const WalkStep step = decideStep<Utf8Codec>(first, at, readable);
    if (step.examinedEnd > readable - at)
        return false;
    examined = std::max(examined, at + step.examinedEnd);
    if (step.length == firstLength) {
        for (const char *inside = at + firstLength; inside < keyEnd;) {
            const int length = Utf8Codec::decode(inside, keyEnd).length;
            const WalkStep inner = decideStep<Utf8Codec>(first, inside, readable);
            if (inner.length != length || inner.examinedEnd > readable - inside)
                return false;
            examined = std::max(examined, inside + inner.examinedEnd);
            inside += length;
        }
        return true;
    }
    if (at + step.length != keyEnd || step.entry == format::kNone)
        return false;
    const format::Value value = first.entry(step.entry).value;
    return !secondStageGoesPast(QByteArrayView(first.utf8(value), value.utf8Length), keyEnd,
                                readable);
}

// Whether every character from `from` on that begins before `to` is valid and left alone by the
// normalization (`to` at most four bytes short of the text's end).
bool FusedUtf8Lane::leftAloneBetween(const char *from, const char *to) const
{
    for (const char *at = from; at < to;) {
        const Character character = read(at);
        if (!character.clean)
            return false;
        at += character.length;
    }
    return true;
}

// Whether a key of the second stage may start inside the value (or at its start) and go on past
// its end, into what the first stage makes of the text from `after`: its trie followed from some
// character of the value to the end has a child there for a character that output may begin
// with.
bool FusedUtf8Lane::secondStageGoesPast(QByteArrayView value, const char *after,
                                        const char *readable) const
{
    const StageTable &second = m_check->second;
    std::optional<OutputStarts> following; // worked out where a key may go on
    const char *end = value.data() + value.size();
    for (const char *start = value.data(); start < end;) {
        const auto character = Utf8Codec::decode(start, end);
        format::Node node;
        bool reached = second.firstNode(character.codePoint, node);
        for (const char *at = start + character.length; reached && at < end;) {
            const auto next = Utf8Codec::decode(at, end);
            reached = node.slotBits != 0 && second.child(node, next.codePoint, node);
            at += next.length;
        }
        if (reached && node.slotBits != 0) {
            if (!following)
                following = firstStageOutputStarts(after, readable);
            if (!following->known)
                return true;
            for (std::size_t k = 0; k < following->count; ++k) {
                format::Node child;
                if (second.child(node, following->characters[k], child))
                    return true;
            }
        }
        start += character.length;
    }
    return false;
}

// The characters the first stage's output from `at` may begin with, wherever the segment there
// ends: none where a segmentation key starts at `at` (the segment ends before it); else the
// first character of every value its trie chooses along the text, and the character itself.
// Unknown where the text up to `readable` cannot tell, or holds what the lane does not read.
FusedUtf8Lane::OutputStarts FusedUtf8Lane::firstStageOutputStarts(const char *at,
                                                                  const char *readable) const
{
    OutputStarts starts;
    if (at >= readable)
        return starts;
    const WalkStep segment = decideStep<Utf8Codec>(m_check->segmentation, at, readable);
    if (segment.examinedEnd > readable - at)
        return starts;
    if (segment.entry != format::kNone) {
        starts.known = leftAloneBetween(at, at + segment.length);
        return starts;
    }
    const StageTable &first = *m_check->first;
    const Character character = read(at);
    if (!character.clean || !starts.add(character.codePoint))
        return starts;
    format::Node node;
    bool reached = first.firstNode(character.codePoint, node);
    for (const char *cursor = at + character.length; reached;) {
        if (node.flags & format::kHasEntry) {
            const format::Value value = first.entry(node.entry).value;
            if (value.utf8Length == 0)
                return starts;
            const char *bytes = first.utf8(value);
            if (!starts.add(Utf8Codec::decode(bytes, bytes + value.utf8Length).codePoint))
                return starts;
        }
        if (node.slotBits == 0)
            break;
        if (cursor >= readable)
            return starts;
        const Character next = read(cursor);
        if (!next.clean)
            return starts;
        reached = first.child(node, next.codePoint, node);
        cursor += next.length;
    }
    starts.known = true;
    return starts;
}

// The character at `at` as the quick run reads it, with its entry in the lane's table; anything
// but ASCII and three bytes from U+0800 reads as a stop (its table index is still in bounds).
FusedUtf8Lane::Quick FusedUtf8Lane::quickRead(const char *at, const std::uint32_t *entries)
{
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    const bool ascii = (word & 0x80) == 0;
    const bool three = (word & 0x00C0C0F0u) == 0x008080E0u;
    const char32_t codePoint = ascii ? word & 0x7F : threeByteCodePoint(word);
    const bool formed = ascii | (three & (codePoint >= 0x800));
    return {codePoint, word, formed ? entries[codePoint] : FusedLaneTable::kLaneStop};
}

// The character at `at` read as three bytes: anything else reads as a surrogate, whose entry in
// the lane's table is a stop.
FusedUtf8Lane::Quick FusedUtf8Lane::threeByteRead(const char *at, const std::uint32_t *entries)
{
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    const char32_t decoded = threeByteCodePoint(word);
    const bool formed = ((word & 0x00C0C0F0u) == 0x008080E0u) & (decoded >= 0x800);
    const char32_t codePoint = formed ? decoded : kUnreadable;
    return {codePoint, word, entries[codePoint]};
}

// Whether a key of three or more characters may start with `first`, `second` and the character
// at `third` (one the quick run does not read counts as yes).
bool FusedUtf8Lane::mayGoDeeper(const Quick &first, const Quick &second, const char *third) const
{
    const Quick after = quickRead(third, m_entries);
    return (after.entry & FusedLaneTable::kLaneStop) ||
           m_triples.mayContinue(first.codePoint, second.codePoint, after.codePoint);
}

// Where the pair filter has let `current` and `following` (at `next`) through, `filtered` what
// it said: the pair table (or, for a pair that only begins longer keys, the triple filter)
// settles the step, or leaves it to the slower steps.
PairOutcome FusedUtf8Lane::pairStep(const Quick &current, const Quick &following, const char *next,
                                    const char *&at, char *&write, std::uint64_t filtered) const
{
    if (following.entry & FusedLaneTable::kLaneStop)
        return PairOutcome::Stop;
    const char *third = next + following.length();
    std::uint32_t slot;
    format::PairHead head;
    const PairOutcome outcome = settlePair(
        m_chain, current.codePoint, following.codePoint, filtered,
        [&] { return mayGoDeeper(current, following, third); }, slot, head);
    if (outcome != PairOutcome::Taken)
        return outcome;
    const std::uint64_t value = m_chain.pairValue(slot);
    std::memcpy(write, &value, 8);
    write += (head >> format::kPairLengthShift) & 15;
    at = third;
    return PairOutcome::Taken;
}

// Three-byte characters from `at` (the bulk of Chinese text) in a loop of their own: with their
// length known, no read waits for the one before; plain ASCII between them does not end it.
// Returns Stop where the run must stop at `at` (with `walkLevels` where the trie walk starts
// there), Again where `current` is for the run's own test, OneStep where it is for the run's
// general step (a character followed by anything else).
FusedUtf8Lane::ThreeByteEnd FusedUtf8Lane::threeByteSteps(const char *&at, const char *laneEnd,
                                                          char *&write, Quick &current,
                                                          int &walkLevels) const
{
    const std::uint32_t *const entries = m_entries;
    const StageTable::PairFilter pairs = m_chain.pairFilter();
    while (true) {
        const std::uint32_t entry = current.entry;
        const char *next = at + 3;
        const Quick following = threeByteRead(next, entries);
        if (following.entry & FusedLaneTable::kLaneStop) [[unlikely]] {
            // Plain ASCII that occurs in no key (a space, a line break) cannot go on a key from
            // this character: it is alone, and the ASCII is copied, without leaving the loop.
            const auto byte = static_cast<unsigned char>(*next);
            if (byte >= 0x80 || !m_ascii.betweenKeys[byte])
                return ThreeByteEnd::OneStep;
            std::memcpy(write, &entry, 4);
            write += 3;
            at = next;
            m_ascii.copyPlain(at, laneEnd, write);
            current = quickRead(at, entries);
            if (at >= laneEnd || current.length() != 3 || (current.entry & kNotThreeAlone))
                return ThreeByteEnd::Again;
            continue;
        }
        const std::uint64_t filtered = (entry & format::kCharContinues)
                                           ? pairs.classify(current.codePoint, following.codePoint)
                                           : 0;
        if (filtered) [[unlikely]] {
            const PairOutcome outcome = pairStep(current, following, next, at, write, filtered);
            if (outcome == PairOutcome::Taken) {
                current = quickRead(at, entries);
                return ThreeByteEnd::Again;
            }
            if (outcome != PairOutcome::Alone) {
                walkLevels = walkLevelsOf(outcome);
                return ThreeByteEnd::Stop;
            }
        }
        // Its value is three bytes too (kNotThreeAlone), so the output moves on by three
        // whatever the table says.
        std::memcpy(write, &entry, 4);
        write += 3;
        at = next;
        current = following;
        if (at >= laneEnd || (current.entry & kNotThreeAlone))
            return ThreeByteEnd::Again;
    }
}

// The run from `at` of ASCII and three-byte characters (Chinese, and most of its punctuation)
// whose step needs no walk of the trie: a character alone, or a pair that its pair table
// settles. Stops before anything else; returns where, and whether the trie walk starts there.
FusedUtf8Lane::RunEnd FusedUtf8Lane::characterRun(const char *at, const char *laneEnd,
                                                  char *&written) const
{
    constexpr std::uint32_t kStop = FusedLaneTable::kLaneStop;
    const std::uint32_t *const entries = m_entries;
    const StageTable::PairFilter pairs = m_chain.pairFilter();
    // A local pointer: stores through the caller's could alias the tables' pointers.
    char *write = written;
    int walkLevels = -1;
    Quick current = quickRead(at, entries);
    while (at < laneEnd) {
        if (current.entry & (format::kCharSpecial | kStop))
            break;
        if (current.length() == 3 && !(current.entry & kNotThreeAlone)) {
            const ThreeByteEnd end = threeByteSteps(at, laneEnd, write, current, walkLevels);
            if (end == ThreeByteEnd::Stop)
                break;
            if (end == ThreeByteEnd::Again)
                continue;
        } else if (current.length() == 1 && !m_ascii.manyStarts) {
            // ASCII a word at a time, here rather than in asciiRun(): Chinese text has runs
            // of every length between its words, and leaving the run for each costs more than
            // the run.
            if (m_ascii.plainBytes(at) != 0) {
                m_ascii.copyPlain(at, laneEnd, write);
                current = quickRead(at, entries);
                continue;
            }
        } else if (current.length() == 1) {
            // Eight ASCII bytes: asciiRun() takes them a word at a time.
            std::uint64_t eight;
            std::memcpy(&eight, at, 8);
            if ((eight & kHighBits) == 0)
                break;
        }
        const std::uint32_t entry = current.entry;
        const char *next = at + current.length();
        const Quick following = quickRead(next, entries);
        // Where a key may go on from the character, the one after it must be one the run
        // reads: otherwise its code point means nothing to the pair filter. (Masks, not a
        // branch: which characters may begin a longer key is as good as random.)
        const std::uint64_t continues = 0 - std::uint64_t((entry & format::kCharContinues) != 0);
        const std::uint64_t filtered =
            (pairs.classify(current.codePoint, following.codePoint) |
             (following.entry & kStop ? StageTable::PairFilter::kMaySettle : 0)) &
            continues;
        if (filtered) [[unlikely]] {
            const PairOutcome outcome = pairStep(current, following, next, at, write, filtered);
            if (outcome == PairOutcome::Taken) {
                current = quickRead(at, entries);
                continue;
            }
            if (outcome != PairOutcome::Alone) {
                walkLevels = walkLevelsOf(outcome);
                break;
            }
        }
        // Every character the run reads has its value in the lane's table.
        std::memcpy(write, &entry, 4);
        write += (entry >> format::kCharLengthShift) & 3;
        at = next;
        current = following;
    }
    written = write;
    return {at, walkLevels};
}

// The characters from `at` that the table leaves as they are, copied at once; where the run was
// short, the steps take a longer stretch before the next try (twice as long each time, up to
// 4 KiB), so that text whose runs end often costs little to ask.
const char *FusedUtf8Lane::plainRun(const char *at, const char *laneEnd, char *&write,
                                    qsizetype &stretch) const
{
    constexpr qsizetype kLongestStretch = 4096;
    constexpr qsizetype kShortestRun = 32;
    const qsizetype copied = m_copyPlainRun(reinterpret_cast<const uchar *>(at), laneEnd - at,
                                            reinterpret_cast<uchar *>(write), *m_plainCharacters);
    write += copied;
    stretch = copied >= kShortestRun ? 1 : std::min(2 * stretch, kLongestStretch);
    return at + copied;
}

const char *FusedUtf8Lane::convert(const char *text, const char *end)
{
    // Every read stays four bytes clear of the end, and a match step a longest key clear.
    const char *const laneEnd = end - std::min<qsizetype>(end - text, m_lookahead + 8);
    const char *at = text;
    m_end = end;
    m_out.reserveExtra(4 * (end - text) + 16);
    char *write = m_out.data() + m_out.size();
    auto commit = [&] { m_out.commit(write - (m_out.data() + m_out.size())); };
    // With plain runs: a run, then the steps over a stretch (one character while runs are
    // taken), then a run again.
    qsizetype stretch = 1;
    while (at < laneEnd) {
        if (m_plainCharacters)
            at = plainRun(at, laneEnd, write, stretch);
        const char *stepsEnd =
            m_plainCharacters ? at + std::min<qsizetype>(stretch, laneEnd - at) : laneEnd;
        const RunEnd run = characterRun(at, stepsEnd, write);
        at = run.at;
        if (run.walkLevels >= 0) {
            // The quick run has read and checked the characters, and found that only the trie
            // can tell.
            commit();
            if (!matchStep(at, read(at), run.walkLevels))
                break;
            m_out.reserveExtra(4 * (end - at) + 16);
            write = m_out.data() + m_out.size();
            continue;
        }
        if (at >= laneEnd)
            break;
        if (at >= stepsEnd)
            continue;
        if (static_cast<unsigned char>(*at) < 0x80) {
            const char *runEnd = asciiRun(at, laneEnd);
            std::memcpy(write, at, std::size_t(runEnd - at));
            write += runEnd - at;
            if (runEnd != at) {
                at = runEnd;
                continue;
            }
        }
        const Character current = read(at);
        const char *next = at + current.length;
        const Character following = read(next);
        if (!current.clean || !following.clean)
            break;
        const std::uint32_t entry = m_chain.charEntry(current.codePoint);
        const std::uint32_t slot = (entry & format::kCharContinues)
                                       ? m_chain.findPair(current.codePoint, following.codePoint)
                                       : format::kNone;
        const bool longer = slot != format::kNone;
        const bool special = (entry & format::kCharSpecial) != 0;
        bool walk = longer || special; // only the trie can tell
        int knownLevels = longer ? 1 : 0;
        if (longer && !special) {
            // Most often the pair table settles it: the two characters, or the first.
            const format::PairHead head = m_chain.pairHead(slot);
            const char *third = next + following.length;
            const Character after = read(third);
            if (!after.clean)
                break;
            const bool deeper =
                (head & format::kPairDeeper) &&
                m_triples.mayContinue(current.codePoint, following.codePoint, after.codePoint);
            if (!deeper && (head & (format::kPairTwoCharacters | format::kPairLong)) ==
                               format::kPairTwoCharacters) {
                const std::uint64_t value = m_chain.pairValue(slot);
                std::memcpy(write, &value, 8);
                write += (head >> format::kPairLengthShift) & 15;
                at = third;
                continue;
            }
            walk = deeper || (head & format::kPairLong); // else: the first character alone
            knownLevels += deeper ? 1 : 0;
        }
        if (walk) {
            commit();
            if (!matchStep(at, current, knownLevels))
                break;
            m_out.reserveExtra(4 * (end - at) + 16);
            write = m_out.data() + m_out.size();
            continue;
        }
        write += format::writeCharacterStep(write, entry, current.bytes, current.length);
        at = next;
    }
    commit();
    return at;
}

} // namespace morvelle::phrase
