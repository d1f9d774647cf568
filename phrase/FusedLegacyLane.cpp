#include "FusedLegacyLane.h"

#include "TextCodec.h"

#include <cstring>

namespace morvelle::phrase
{

namespace
{

constexpr std::uint16_t kStop = LegacyLaneTable::kStop;
// Masks the bits that are 2 for a character of the two-byte loop: its value of two bytes, and
// nothing else to do.
constexpr std::uint16_t kPlainTwo = LegacyLaneTable::kLengthMask | LegacyLaneTable::kSpecial |
                                    LegacyLaneTable::kStop | LegacyLaneTable::kPlainAscii;

} // namespace

// Keeps room for eight output bytes for each input byte left, so that the common steps write
// without looking (a pair's value is at most twice its UTF-8 length in any legacy encoding,
// and eight UTF-8 bytes); the trie's walk asks for room for its value first.
class FusedLegacyLane::Output
{
public:
    static constexpr qsizetype kPerInputByte = 8;

    Output(QByteArray &out, qsizetype inputSize) : m_out(out)
    {
        const qsizetype written = out.size();
        m_out.resize(written + kPerInputByte * inputSize + kSlack);
        m_start = m_out.data() + written;
    }

    char *start() const { return m_start; }
    // Room for `bytes` more at `write`, and as much as ever after them for `inputLeft` input
    // bytes; returns where `write` is now.
    char *reserve(char *write, qsizetype bytes, qsizetype inputLeft)
    {
        const qsizetype room = bytes + kPerInputByte * inputLeft + kSlack;
        if (m_out.data() + m_out.size() - write >= room)
            return write;
        const qsizetype written = write - m_out.data();
        m_out.resize(written + room);
        return m_out.data() + written;
    }
    void finish(char *write) { m_out.resize(write - m_out.data()); }

private:
    static constexpr qsizetype kSlack = 64;

    QByteArray &m_out;
    char *m_start;
};

FusedLegacyLane::FusedLegacyLane(const StagePipeline &pipeline, const FusedLaneTable &lane,
                                 const LegacyLaneCodes &codes,
                                 std::shared_ptr<const LegacyLaneTable> table)
    : m_chain(pipeline.chain.front()), m_table(std::move(table)), m_entries(m_table->entries()),
      m_units(m_table->units()), m_stopKey(m_table->stopKey()),
      m_firstBytes(firstBytesOf(codes, m_stopKey)), m_output(codes.output), m_ascii(lane.ascii()),
      m_pairs(m_chain.pairFilter()), m_triples(m_chain.tripleFilter()),
      m_margin(4 * qsizetype(m_chain.header().longestKeyCodePoints) + 16)
{
}

std::array<FusedLegacyLane::FirstByte, 256>
FusedLegacyLane::firstBytesOf(const LegacyLaneCodes &codes, std::int32_t stopKey)
{
    std::array<FirstByte, 256> bytes;
    for (size_t byte = 0; byte < 256; ++byte) {
        const std::int32_t base = codes.pairBase[byte];
        if (base >= 0)
            bytes[byte] = {base, 0xFF};
        else if (base == LegacyLaneCodes::kSingleByte)
            bytes[byte] = {std::int32_t(byte), 0};
        else
            bytes[byte] = {stopKey, 0};
    }
    return bytes;
}

FusedLegacyLane::Read FusedLegacyLane::read(const uchar *at, const FirstByte *firstBytes,
                                            std::int32_t stopKey)
{
    // Without a branch: one byte or two alternate too often in mixed text to predict.
    const FirstByte first = firstBytes[at[0]];
    const std::uint32_t trail = at[1] & first.trailMask;
    const bool formed = (trail - LegacyLaneCodes::kFirstTrail <=
                         unsigned(LegacyLaneCodes::kLastTrail - LegacyLaneCodes::kFirstTrail)) |
                        (first.trailMask == 0);
    return {formed ? first.base + std::int32_t(trail) : stopKey,
            1 + std::int32_t(first.trailMask & 1)};
}

FusedLegacyLane::Read FusedLegacyLane::read(const uchar *at) const
{
    return read(at, m_firstBytes.data(), m_stopKey);
}

qsizetype FusedLegacyLane::convert(QByteArrayView text, QByteArray &out)
{
    if (text.size() <= m_margin)
        return 0;
    const auto *const begin = reinterpret_cast<const uchar *>(text.data());
    const uchar *const end = begin + text.size();
    const uchar *const laneEnd = end - m_margin;
    Output output(out, text.size());
    // Locals, and the tables' pointers too: stores through the output could alias anything
    // whose address is taken.
    const Entry *const entries = m_entries;
    const char16_t *const units = m_units;
    const FirstByte *const firstBytes = m_firstBytes.data();
    const std::int32_t stopKey = m_stopKey;
    const StageTable::PairFilter pairs = m_pairs;
    const auto betweenKeys = [this](uchar byte) {
        return byte < 0x80 && m_ascii.betweenKeys[byte];
    };
    const uchar *at = begin;
    char *write = output.start();
    Read current = read(at, firstBytes, stopKey);
    while (at < laneEnd) {
        Entry entry = entries[current.key];
        if (entry.info & kStop)
            break;
        if (entry.info & LegacyLaneTable::kPlainAscii) {
            m_ascii.copyPlain(at, laneEnd, write);
            current = read(at, firstBytes, stopKey);
            continue;
        }
        // Most characters may begin a longer key, and the pair filter rules out most pairs.
        // It is asked by the characters of the small table, not of the entries, so that its
        // word is not waiting for them. Where the next character is not one the lane reads,
        // pairStep() stops.
        const auto filterUnits = [&](const Entry &first, char16_t firstUnit, char16_t secondUnit,
                                     Read second) {
            return (first.info & LegacyLaneTable::kContinues)
                       ? pairs.classify(firstUnit, secondUnit) |
                             (second.key == stopKey ? StageTable::PairFilter::kMaySettle : 0)
                       : 0;
        };
        const auto filter = [&](const Entry &first, Read firstRead, Read second) {
            return filterUnits(first, units[firstRead.key], units[second.key], second);
        };
        Read following;
        std::uint64_t filtered;
        if (current.length == 2 && (entry.info & kPlainTwo) == 2) {
            // Characters of two bytes with values of two (most of Chinese text) in a loop of
            // their own: with the lengths known, no read waits for the one before.
            // Each character's unit is looked up once, as the one that follows.
            char16_t currentUnit = units[current.key];
            while (true) {
                following = read(at + 2, firstBytes, stopKey);
                if (following.length != 2 && betweenKeys(at[2])) [[unlikely]] {
                    // ASCII that occurs in no key (a space, a line break): the character is
                    // alone, and the ASCII is copied, without leaving the loop.
                    std::memcpy(write, &entry.output, 2);
                    write += 2;
                    at += 2;
                    m_ascii.copyPlain(at, laneEnd, write);
                    current = read(at, firstBytes, stopKey);
                    currentUnit = units[current.key];
                    filtered = 0;
                } else {
                    const char16_t followingUnit = units[following.key];
                    filtered = filterUnits(entry, currentUnit, followingUnit, following);
                    if (filtered) [[unlikely]]
                        break;
                    std::memcpy(write, &entry.output, 2);
                    write += 2;
                    at += 2;
                    current = following;
                    currentUnit = followingUnit;
                }
                if (at >= laneEnd || current.length != 2)
                    break;
                entry = entries[current.key];
                if ((entry.info & kPlainTwo) != 2)
                    break;
            }
            if (!filtered)
                continue;
        } else {
            following = read(at + current.length, firstBytes, stopKey);
            filtered = filter(entry, current, following);
        }
        const uchar *next = at + current.length;
        if (filtered | (entry.info & LegacyLaneTable::kSpecial)) [[unlikely]] {
            const PairOutcome outcome = (entry.info & LegacyLaneTable::kSpecial)
                                            ? PairOutcome::Walk
                                            : pairStep(current, following, filtered, at, write);
            if (outcome == PairOutcome::Stop)
                break;
            if (outcome == PairOutcome::Walk || outcome == PairOutcome::WalkDeeper) {
                const int knownLevels =
                    (entry.info & LegacyLaneTable::kSpecial) ? 0 : walkLevelsOf(outcome);
                const Progress progress = walk({at, write}, knownLevels, end, output);
                // Where the output is now, even when the walk stops the lane: asking for room
                // may have moved it.
                write = progress.write;
                if (!progress.at)
                    break;
                at = progress.at;
            }
            if (outcome != PairOutcome::Alone) {
                current = read(at, firstBytes, stopKey);
                continue;
            }
        }
        std::memcpy(write, &entry.output, 2);
        write += entry.outputLength();
        at = next;
        current = following;
    }
    output.finish(write);
    return at - begin;
}

// Where the pair filter has let `current` and `following` through, `filtered` what it said:
// the pair table (or, for a pair that only begins longer keys, the triple filter) settles the
// step, or leaves it to the trie's walk.
PairOutcome FusedLegacyLane::pairStep(Read current, Read following, std::uint64_t filtered,
                                      const uchar *&at, char *&write) const
{
    if (entryOf(following).info & kStop)
        return PairOutcome::Stop;
    const uchar *third = at + current.length + following.length;
    std::uint32_t slot;
    format::PairHead head;
    const PairOutcome outcome = settlePair(
        m_chain, m_units[current.key], m_units[following.key], filtered,
        [&] { return mayGoDeeper(current, following, third); }, slot, head);
    if (outcome != PairOutcome::Taken)
        return outcome;
    const std::uint64_t value = m_chain.pairValue(slot);
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    char *const written = LegacyLaneTable::writeInOutput(
        QByteArrayView(bytes, (head >> format::kPairLengthShift) & 15), m_output, write);
    if (!written)
        return PairOutcome::Stop;
    write = written;
    at = third;
    return PairOutcome::Taken;
}

// Whether a key of three or more characters may start with these (a stop counts as yes: the
// walk finds it).
bool FusedLegacyLane::mayGoDeeper(Read first, Read second, const uchar *third) const
{
    const Read after = read(third);
    return (entryOf(after).info & kStop) ||
           m_triples.mayContinue(m_units[first.key], m_units[second.key], m_units[after.key]);
}

// The trie's walk from the character at `from.at`, as FusedUtf8Lane's match step: reads only
// what it needs, the first `knownLevels` characters after the first let through by the filters
// already; stops the lane, writing nothing, at anything the lane does not read or write.
FusedLegacyLane::Progress FusedLegacyLane::walk(Progress from, int knownLevels, const uchar *end,
                                                Output &output) const
{
    const Read current = read(from.at);
    const char32_t first = m_units[current.key];
    // A character whose value alone is too long for the lane's table may begin no key: then it
    // has no node, and the zeroed one stands for that.
    format::Node node{};
    m_chain.firstNode(first, node);
    const uchar *cursor = from.at + current.length;
    for (int level = 0; node.slotBits != 0; ++level) {
        const Read character = read(cursor);
        if (entryOf(character).info & kStop)
            return {nullptr, from.write};
        format::Node child;
        if (!m_chain.child(node, m_units[character.key], child, level < knownLevels))
            break;
        node = child;
        cursor += character.length;
    }
    if (!(node.flags & format::kHasEntry)) {
        // No key here: the character alone, as it is.
        const EncodedCharacter own = m_output[first];
        if (own.isEmpty())
            return {nullptr, from.write};
        own.writeTo(reinterpret_cast<uchar *>(from.write));
        return {from.at + current.length, from.write + own.length()};
    }
    const QByteArrayView value = Utf8Codec::chosenValue(m_chain, node);
    const uchar *after = afterKey(from.at, Utf8Codec::keyLength(m_chain, node));
    // Each byte of UTF-8 is at most two of a legacy encoding.
    char *const write = output.reserve(from.write, 2 * value.size() + 4, end - after);
    char *const written = LegacyLaneTable::writeInOutput(value, m_output, write);
    if (!written)
        return {nullptr, write};
    return {after, written};
}

// Where a key of the characters from `at` ends, given its UTF-8 length: the walk has read them.
const uchar *FusedLegacyLane::afterKey(const uchar *at, qsizetype keyUtf8Length) const
{
    for (qsizetype utf8 = 0; utf8 < keyUtf8Length;) {
        const Read character = read(at);
        utf8 += Utf8Codec::lengthOf(m_units[character.key]);
        at += character.length;
    }
    return at;
}

} // namespace morvelle::phrase
