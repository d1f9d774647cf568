/*
 * Converts text through a segmentation and a chain of two stages in one pass, writing each plain
 * character's remembered output straight away and correcting it only where longer keys interfere.
 * The table learns, per character, its text after the first stage and after both, with flags that
 * tell which longer keys could start there. The lane collects characters that no segmentation key
 * covers into a stretch; at the next key, inert character or end of text, endStretch checks the
 * flags and, if needed, truncates the output to the stretch's start and rewrites it through the
 * general walks. convert finds the segmentation's keys itself, while convertLattice takes segments
 * already chosen by the lattice. Outputs of longer keys and long characters are kept in a memo per
 * thread, tied to one table by its id.
 */
#include "ChainLane.h"

#include "FusedLaneTable.h"
#include "IdeographicDescription.h"
#include "LatticeWords.h"
#include "StageWalk.h"
#include "Utf8Encoding.h"
#include "Utf8Lead.h"

#include <cstring>
#include <unordered_map>

namespace morvelle::phrase
{

namespace
{

// Ids start at 1 so that a fresh Memo, whose table is 0, belongs to no table. A counter is used
// rather than the table's address, which a later table could get again while the memo still holds
// the earlier one's outputs.
std::atomic<std::uint64_t> g_nextTableId{1};

// Up to four bytes of UTF-8 as an output word: the bytes, little-endian, and their count; kLong
// for more.
std::uint64_t outputWord(const UnitBuffer<char> &text)
{
    // For example U+4E2D, bytes E4 B8 AD, gives 0x00ADB8E4 with length 3, while two such
    // characters take 6 bytes and give kLong with no text. Flags must stay out of the low 32 bits,
    // which secondStageAlone reads back as the text.
    if (text.size() > 4)
        return ChainLaneTable::kLong;
    std::uint32_t word = 0;
    // An empty output is valid: a stage may turn a character into nothing, which leaves a zero
    // word with length 0. The copy is skipped then because data() need not point anywhere.
    if (text.size() > 0)
        std::memcpy(&word, text.data(), std::size_t(text.size()));
    return word | (std::uint64_t(text.size()) << ChainLaneTable::kLengthShift);
}

qsizetype outputLength(std::uint64_t word)
{
    return qsizetype((word >> ChainLaneTable::kLengthShift) & ChainLaneTable::kLengthMask);
}

void appendUtf8(char32_t codePoint, UnitBuffer<char> &out)
{
    uchar bytes[4];
    const uchar *end = utf8::encode(codePoint, bytes);
    out.append(reinterpret_cast<const char *>(bytes), end - bytes);
}

// Whether a key longer than one character starts with the character.
bool startsLongerKey(const StageTable &stage, char32_t codePoint)
{
    // The character's node has slots only where some key goes on past it. IDS operators count as
    // starting one whatever the trie holds, so callers treat them with the same caution.
    format::Node first;
    return isIdsOperator(codePoint) || (stage.firstNode(codePoint, first) && first.slotBits != 0);
}

bool anyStartsLongerKey(const StageTable &stage, const UnitBuffer<char> &text)
{
    // A cautious test: it asks whether a longer key could begin at a character of the text, not
    // whether the following characters complete one.
    for (qsizetype at = 0; at < text.size();) {
        const auto character = Utf8Codec::decode(text.data() + at, text.data() + text.size());
        if (startsLongerKey(stage, character.codePoint))
            return true;
        at += character.length;
    }
    return false;
}

// Whether the stage's walk matches a key longer than one character anywhere in the text.
bool matchesLongerKey(const StageTable &stage, const char *text, const char *end)
{
    // Moving one character at a time follows the stage's own walk, since up to the first longer
    // match its steps cover single characters. The loop returns at that first match, so it never
    // has to skip over one.
    for (const char *at = text; at < end;) {
        const auto character = Utf8Codec::decode(at, end);
        if (startsLongerKey(stage, character.codePoint)) {
            const WalkStep step = decideStep<Utf8Codec>(stage, at, end);
            if (step.length > character.length)
                return true;
        }
        at += character.length;
    }
    return false;
}

// The outputs of keys (by their entry in the segmentation) and of characters longer than an
// entry holds, for one thread and one table, as the lane meets them.
struct Memo {
    // 16 MiB of output bytes. The size is looked at only in useFor, so a memo can grow past this
    // while one lane runs and is emptied when the next lane is built on the thread.
    static constexpr qsizetype kMostBytes = qsizetype(16) << 20;
    // Entries are 32-bit numbers and code points stay below 2^21, so setting bit 40 keeps
    // characters and keys apart in the same map.
    static constexpr std::uint64_t kCharacter = 1ull << 40;

    std::uint64_t table = 0;
    std::unordered_map<std::uint64_t, std::pair<qsizetype, qsizetype>> where; // offset, length
    QByteArray bytes;

    void useFor(std::uint64_t tableId)
    {
        if (table == tableId && bytes.size() < kMostBytes)
            return;
        table = tableId;
        where.clear();
        bytes.clear();
    }
    // The view points into bytes, so it must be used before the next keep or useFor, either of
    // which can move or drop the storage. `found` is needed because an empty output is a valid
    // result.
    QByteArrayView find(std::uint64_t key, bool &found) const
    {
        const auto at = where.find(key);
        found = at != where.end();
        return found ? QByteArrayView(bytes).sliced(at->second.first, at->second.second)
                     : QByteArrayView();
    }
    // The offset is the size of bytes before the append, so the entry must be made first. With 10
    // bytes held, a 3-byte output is recorded as (10, 3).
    void keep(std::uint64_t key, QByteArrayView output)
    {
        where.emplace(key, std::pair(bytes.size(), output.size()));
        bytes.append(output);
    }
};

thread_local Memo t_memo;

} // namespace

ChainLaneTable::ChainLaneTable(const StagePipeline &pipeline)
    : m_pipeline(pipeline), m_stopBlocks(0x1100, 0),
      m_segmentationLookahead(4 * qsizetype(pipeline.segmentation->header().longestKeyCodePoints) +
                              16),
      m_final(std::make_unique<std::atomic<std::uint64_t>[]>(0x10000)),
      m_first(std::make_unique<std::atomic<std::uint64_t>[]>(0x10000)),
      m_id(g_nextTableId.fetch_add(1))
{
    // One flag for each block of 256 code points: 0x110000 / 0x100 = 0x1100 blocks. Flagging a
    // block stops the scan at the whole of it, so U+2F00 to U+2FFF stop it, not just the
    // operators.
    m_stopBlocks[0x2F] = 1; // the IDS operators
    for (std::uint32_t block = 0; block < 0x1100; ++block) {
        for (const StageTable &stage : m_pipeline.normalization) {
            if (stage.keysStartIn(block))
                m_stopBlocks[block] = 1;
        }
    }
}

// Returns the byte offset of the first character that is malformed, cut off at the end, or in a
// stop block, or the text's size if there is none. The text before the offset can be decoded
// without further checks.
qsizetype ChainLaneTable::laneLimit(QByteArrayView text) const
{
    const auto *bytes = reinterpret_cast<const uchar *>(text.data());
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        if (size - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                at += 8;
                continue;
            }
        }
        const uchar lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // Three bytes, the common case here: the block from the first two.
        if (lead >= 0xE1 && lead < 0xF0 && lead != 0xED && size - at >= 3) {
            // The third byte only adds the low six bits, so the block is known without it: for E4
            // B8 AD, (4 << 4) | 0xE = 0x4E, the block of U+4E2D. Leads E0 and ED are left to the
            // general path because their second byte has a narrower range.
            const uchar second = bytes[at + 1];
            if ((second & 0xC0) != 0x80 || (bytes[at + 2] & 0xC0) != 0x80 ||
                m_stopBlocks[((lead & 0x0F) << 4) | ((second >> 2) & 0x0F)])
                break;
            at += 3;
            continue;
        }
        const utf8::LeadRule rule = utf8::leadRule(lead);
        // The order matters: the length is tested against the size before bytes[at + 1] is read,
        // so a sequence cut off by the end of the text is refused without reading past it.
        bool valid = rule.length > 0 && at + rule.length <= size && bytes[at + 1] >= rule.low &&
                     bytes[at + 1] <= rule.high;
        for (int k = 2; valid && k < rule.length; ++k)
            valid = (bytes[at + k] & 0xC0) == 0x80;
        if (!valid)
            break;
        const char32_t codePoint =
            Utf8Codec::decode(text.data() + at, text.data() + size).codePoint;
        if (m_stopBlocks[codePoint >> 8])
            break;
        at += rule.length;
    }
    return at;
}

// An inert character appears at no position of any key in the segmentation, normalization or
// chain, so no match can run across it. That lets the lane close a stretch there and judge the
// text on either side separately.
bool ChainLaneTable::isInert(char32_t codePoint) const
{
    if (isIdsOperator(codePoint) || m_pipeline.segmentation->occursInKey(codePoint))
        return false;
    for (const StageTable &table : m_pipeline.normalization) {
        if (table.occursInKey(codePoint))
            return false;
    }
    for (const StageTable &table : m_pipeline.chain) {
        if (table.occursInKey(codePoint))
            return false;
    }
    return true;
}

// Every key of two characters or more that starts with `first` is a key of the segmentation:
// the stage's trie from there, walked beside the segmentation's.
bool ChainLaneTable::longerKeysInSegmentation(const StageTable &stage, char32_t first) const
{
    const StageTable &segmentation = *m_pipeline.segmentation;
    struct Pair {
        format::Node node;
        bool inSegmentation;
        format::Node segmentationNode;
        std::size_t depth; // characters from `first`
    };
    Pair start{{}, false, {}, 1};
    // With no node for the character, no key of the stage starts with it, and the condition holds
    // trivially.
    if (!stage.firstNode(first, start.node))
        return true;
    start.inSegmentation = segmentation.firstNode(first, start.segmentationNode);
    std::vector<Pair> pending{start};
    bool within = true;
    while (within && !pending.empty()) {
        const Pair at = pending.back();
        pending.pop_back();
        // Children the segmentation lacks are still followed, because a key may end further down.
        // If the stage has AB and ABC but the segmentation only ABC, the node for AB already makes
        // the result false.
        stage.forEachChild(at.node, [&](char32_t next, const format::Node &child) {
            Pair deeper{child, false, {}, at.depth + 1};
            // A leaf has no slots to look in.
            deeper.inSegmentation =
                at.inSegmentation && at.segmentationNode.slotBits != 0 &&
                segmentation.child(at.segmentationNode, next, deeper.segmentationNode);
            // A node may carry the entry of a key shorter than its path, so the key's own length
            // is compared with the depth instead of assuming that the key ends here.
            const std::size_t keyLength =
                (child.flags & format::kHasEntry) ? stage.entry(child.entry).keyCodePoints : 0;
            // A lattice's phrase is weighed where it ends (a node below chooses it too).
            const bool longerKey =
                keyLength >= 2 && (!m_pipeline.latticeUnknownCost || keyLength == deeper.depth);
            if (longerKey && !(deeper.inSegmentation &&
                               isSegmentationKey(deeper.segmentationNode, deeper.depth)))
                within = false;
            pending.push_back(deeper);
        });
    }
    return within;
}

// Whether the segmentation's walk, having reached `node` at `depth` characters, matches there:
// for a lattice, whether that is a phrase of its own (its other words match nothing).
bool ChainLaneTable::isSegmentationKey(const format::Node &node, std::size_t depth) const
{
    if (!(node.flags & format::kHasEntry))
        return false;
    if (!m_pipeline.latticeUnknownCost)
        return true;
    const StageTable &words = *m_pipeline.segmentation;
    // The comparison with the depth turns away an entry that belongs to a shorter key, and the
    // decoded word cost tells phrases from the lattice's other words.
    const format::Entry entry = words.entry(node.entry);
    return entry.keyCodePoints == depth && lattice::wordCostOfUtf8(words.utf8(entry.value)).phrase;
}

// Works out a character's words from scratch. A stopped character gets no output, so its words
// must not be written; the lane looks at kStop before anything else. Calling it again for the same
// character gives the same words, so repeated learning is harmless.
ChainLaneTable::Learnt ChainLaneTable::learn(char32_t codePoint) const
{
    Learnt learnt{kKnown, 0};
    if (!normalizationLeavesAlone(m_pipeline.normalization, codePoint) ||
        isIdsOperator(codePoint) || (codePoint >= 0xD800 && codePoint < 0xE000)) {
        learnt.final |= kStop;
    } else {
        // The first stage's text is kept apart because the second stage must see it, not the
        // original, and because secondStageAlone later joins these texts to look for keys that
        // span several characters.
        const StageTable &firstStage = m_pipeline.chain[0];
        const StageTable &secondStage = m_pipeline.chain[1];
        UnitBuffer<char> original;
        appendUtf8(codePoint, original);
        UnitBuffer<char> first;
        convertStage<Utf8Codec>(firstStage, original.data(), original.data() + original.size(),
                                first);
        UnitBuffer<char> final;
        convertStage<Utf8Codec>(secondStage, first.data(), first.data() + first.size(), final);
        learnt.final |= outputWord(final);
        learnt.first = outputWord(first);
        if (isInert(codePoint))
            learnt.final |= kInert;
        // If the segmentation also has every longer key the first stage could match from here,
        // none can match inside a stretch: the segmentation would have matched at this character
        // and ended the stretch. One key missing from the segmentation is enough to withhold the
        // flag.
        if (!startsLongerKey(firstStage, codePoint) ||
            longerKeysInSegmentation(firstStage, codePoint))
            learnt.final |= kAloneInFirst;
        if (!anyStartsLongerKey(secondStage, first))
            learnt.final |= kStrictInSecond;
        // The argument used for the first stage holds for the second only where the first stage
        // leaves the character as it was, since the segmentation's keys are matched on the
        // original text.
        const bool same =
            first.size() == original.size() &&
            std::memcmp(first.data(), original.data(), std::size_t(first.size())) == 0;
        if (same && longerKeysInSegmentation(secondStage, codePoint))
            learnt.final |= kSameWithinSecond;
    }
    // The arrays cover the first 0x10000 code points only; for a character above them the result
    // is just returned, not stored.
    if (codePoint < 0x10000) {
        m_first[codePoint].store(learnt.first, std::memory_order_relaxed);
        m_final[codePoint].store(learnt.final, std::memory_order_relaxed);
    }
    return learnt;
}

QByteArray ChainLaneTable::finalText(char32_t codePoint) const
{
    UnitBuffer<char> original;
    appendUtf8(codePoint, original);
    UnitBuffer<char> out;
    PipelineConversion<Utf8Codec>(m_pipeline)
        .convertSegment(original.data(), original.data() + original.size(), out);
    return QByteArray(out.data(), out.size());
}

QByteArray ChainLaneTable::firstText(char32_t codePoint) const
{
    UnitBuffer<char> original;
    appendUtf8(codePoint, original);
    UnitBuffer<char> out;
    convertStage<Utf8Codec>(m_pipeline.chain[0], original.data(), original.data() + original.size(),
                            out);
    return QByteArray(out.data(), out.size());
}

ChainLane::ChainLane(const ChainLaneTable &table, ByteArrayOutput &out)
    : m_table(table), m_segmentation(*table.pipeline().segmentation), m_out(out),
      m_general(table.pipeline())
{
    // A lane must run on the thread that built it, as only this call ties that thread's memo to
    // the table. Without it, entry numbers of another table would find the wrong outputs.
    t_memo.useFor(table.id());
}

void ChainLane::growRoom(qsizetype count)
{
    // Bytes already written must be committed before a new tail is requested, as the pointers into
    // the old one are replaced below. Asking for at least 64 KiB keeps such requests rare when the
    // writes are small.
    catchUp();
    const qsizetype room = std::max<qsizetype>(count, 64 * 1024);
    m_write = m_committed = m_out.tail(room);
    m_limit = m_write + room;
}

void ChainLane::catchUp()
{
    // Commits only what was written since the last call, so calling it twice in a row adds
    // nothing.
    m_out.commit(m_write - m_committed);
    m_committed = m_write;
}

void ChainLane::append(const char *bytes, qsizetype count)
{
    makeRoom(count);
    std::memcpy(m_write, bytes, std::size_t(count));
    m_write += count;
}

void ChainLane::truncate(qsizetype size)
{
    // Pending bytes are committed first so that `size` is measured against the complete output.
    // The pointers are cleared because they refer to a tail that no longer matches the output's
    // end; the next write has to get a new one.
    catchUp();
    m_out.truncate(size);
    m_write = m_committed = m_limit = nullptr;
}

void ChainLane::convertSegment(const char *from, const char *to)
{
    m_converted.clear();
    m_general.convertSegment(from, to, m_converted);
    append(m_converted.data(), m_converted.size());
}

void ChainLane::writeLongCharacter(char32_t codePoint)
{
    // Running both stages for a character whose output does not fit in a word is slow, so the text
    // is made once per thread and then copied from the memo.
    const std::uint64_t key = Memo::kCharacter | codePoint;
    bool found = false;
    const QByteArrayView kept = t_memo.find(key, found);
    if (found) {
        append(kept.data(), kept.size());
        return;
    }
    const QByteArray value = m_table.finalText(codePoint);
    t_memo.keep(key, value);
    append(value.constData(), value.size());
}

// The entry alone identifies the output, so the bytes at `at` must be exactly that entry's key.
// They are converted as a segment of their own, the first time the key is met.
void ChainLane::writeKey(std::uint32_t entry, const char *at, qsizetype length)
{
    bool found = false;
    const QByteArrayView kept = t_memo.find(entry, found);
    if (found) {
        append(kept.data(), kept.size());
        return;
    }
    m_converted.clear();
    m_general.convertSegment(at, at + length, m_converted);
    t_memo.keep(entry, QByteArrayView(m_converted.data(), m_converted.size()));
    append(m_converted.data(), m_converted.size());
}

bool ChainLane::firstStageAlone(const Stretch &stretch, const char *end) const
{
    // The flag survives in stretch.all only if every character of the stretch has it. Otherwise
    // the original text is walked, as a longer key that could start may still not be there.
    return (stretch.all & ChainLaneTable::kAloneInFirst) ||
           !matchesLongerKey(m_table.pipeline().chain[0], stretch.start, end);
}

// Where the second stage would match a longer key in the stretch's text, that text goes through
// the stage's walk instead of the characters' outputs.
bool ChainLane::secondStageAlone(const Stretch &stretch, const char *end)
{
    // One of the two flags must be shared by the whole stretch. All strict means no longer key can
    // start in the second stage's input; all same means that input is the original text. A stretch
    // mixing the two proves neither and is checked below.
    if (stretch.all & (ChainLaneTable::kStrictInSecond | ChainLaneTable::kSameWithinSecond))
        return true;
    // Leaves the stretch's first-stage text in m_firstText, which endStretch uses when this
    // returns false. Joining it character by character is right only once firstStageAlone has
    // held.
    m_firstText.clear();
    for (const char *at = stretch.start; at < end;) {
        const auto character = Utf8Codec::decode(at, end);
        const std::uint64_t first = m_table.firstOutput(character.codePoint);
        if (first & ChainLaneTable::kLong) {
            const QByteArray text = m_table.firstText(character.codePoint);
            m_firstText.append(text.constData(), text.size());
        } else {
            const auto word = std::uint32_t(first);
            m_firstText.append(reinterpret_cast<const char *>(&word), outputLength(first));
        }
        at += character.length;
    }
    return !matchesLongerKey(m_table.pipeline().chain[1], m_firstText.data(),
                             m_firstText.data() + m_firstText.size());
}

// The text between two keys (or an inert character): as written character by character, or
// through the walks of the stages that need them.
void ChainLane::endStretch(const Stretch &stretch, const char *end)
{
    if (stretch.start == end)
        return;
    // The first stage is settled before the second, whose check relies on it. If it matches a
    // longer key, both stages run again on the original text; otherwise only the second does, on
    // the text already made.
    if (!firstStageAlone(stretch, end)) {
        truncate(stretch.outputStart);
        convertSegment(stretch.start, end);
    } else if (!secondStageAlone(stretch, end)) {
        truncate(stretch.outputStart);
        m_converted.clear();
        // m_firstText has been through the first stage, so the conversion begins at stage index 1.
        m_general.convertSegment(m_firstText.data(), m_firstText.data() + m_firstText.size(),
                                 m_converted, 1);
        append(m_converted.data(), m_converted.size());
    }
}

// The segmentation's step at a character: the length of the key it matches there (`key` its
// entry, where it is longer than the character), or 0 where it matches none. The pair and
// triple filters rule most longer keys out without the walk.
qsizetype ChainLane::segmentationStep(const char *at, const char *end, char32_t codePoint,
                                      int length, std::uint32_t &key) const
{
    const std::uint32_t first = m_segmentation.charEntry(codePoint);
    // Nothing longer can start here, so the character is either a key by itself or, with a zero
    // entry, no key at all. `key` is left untouched, as the caller needs it only for longer keys.
    if (!(first & (format::kCharContinues | format::kCharSpecial)))
        return first != 0 ? length : 0;
    if (!(first & format::kCharSpecial)) {
        const char *next = at + length;
        // `end` is the end of the whole text, not the lane's limit, so a key may reach beyond the
        // limit. At the last character nothing can follow, and the answer is its own length if it
        // has a value, else 0.
        bool mayBeLonger = next < end;
        if (mayBeLonger) {
            const auto following = Utf8Codec::decode(next, end);
            const std::uint64_t filtered =
                m_segmentation.pairFilter().classify(codePoint, following.codePoint);
            mayBeLonger = filtered != 0;
            const char *third = next + following.length;
            // The third character is consulted only if the pair filter asks for it and there is
            // one. With just two characters left, the pair's answer stands and the walk decides.
            if (filtered == StageTable::PairFilter::kMayGoDeeper && third < end)
                mayBeLonger = m_segmentation.mayContinueThree(
                    codePoint, following.codePoint, Utf8Codec::decode(third, end).codePoint);
        }
        if (!mayBeLonger)
            return (first & format::kCharValue) ? length : 0;
    }
    const WalkStep step = decideStep<Utf8Codec>(m_segmentation, at, end);
    key = step.entry;
    return step.entry != format::kNone ? step.length : 0;
}

// Returns how far the output is final: `end`, or the start of the unfinished stretch when a
// stopping character or the limit is reached. The output is cut back to the same place, so the
// caller can go on from the returned pointer without losing or doubling text. That pointer may be
// `text` itself.
const char *ChainLane::convert(const char *text, const char *limit, const char *end)
{
    const char *at = text;
    Stretch stretch = stretchFrom(at);
    while (at < end) {
        // The open stretch is given up rather than closed, since a key could still start in it and
        // run over the limit.
        if (at >= limit) {
            truncate(stretch.outputStart);
            return stretch.start;
        }
        const auto character = Utf8Codec::decode(at, end);
        const char32_t codePoint = character.codePoint;
        const std::uint64_t entry = m_table.character(codePoint);
        if (entry & ChainLaneTable::kStop) {
            // The general walks go on from the stretch's start.
            truncate(stretch.outputStart);
            return stretch.start;
        }
        std::uint32_t key = format::kNone;
        const qsizetype keyLength = segmentationStep(at, end, codePoint, character.length, key);
        if (keyLength == 0) {
            if (entry & ChainLaneTable::kInert) {
                endStretch(stretch, at);
                writeCharacter(entry, codePoint);
                at += character.length;
                stretch = stretchFrom(at);
                continue;
            }
            writeCharacter(entry, codePoint);
            stretch.all &= entry;
            at += character.length;
            continue;
        }
        // The stretch must be closed before the key is written: closing may truncate the output to
        // the stretch's start, which would take the key's output with it.
        endStretch(stretch, at);
        if (keyLength == character.length)
            writeCharacter(entry, codePoint);
        else
            writeKey(key, at, keyLength);
        at += keyLength;
        stretch = stretchFrom(at);
    }
    endStretch(stretch, end);
    catchUp();
    return end;
}

// The lattice's segments: a phrase it chose as a key of the segmentation, a run of its other
// words as the text between two keys.
void ChainLane::convertLattice(const char *text, const char *end)
{
    // Segment positions are byte offsets from `text`. Unlike convert, this always reaches the end,
    // because stopping characters are converted here by the general walks.
    for (const auto &segment : m_general.latticeSegments(text, end)) {
        const char *from = text + segment.start;
        const char *to = text + segment.end;
        if (segment.phrase == format::kNone) {
            convertLatticeRun(from, to);
            continue;
        }
        const auto character = Utf8Codec::decode(from, to);
        const std::uint64_t entry = m_table.character(character.codePoint);
        // A phrase longer than one character goes through the memo, whatever its first character's
        // flags say. Only a single character can use the table's word, and not if it is a stopping
        // one.
        if (from + character.length < to)
            writeKey(segment.phrase, from, to - from);
        else if (entry & ChainLaneTable::kStop)
            convertSegment(from, to);
        else
            writeCharacter(entry, character.codePoint);
    }
    catchUp();
}

void ChainLane::convertLatticeRun(const char *from, const char *to)
{
    const qsizetype outputStart = outputSize();
    Stretch stretch = stretchFrom(from);
    for (const char *at = from; at < to;) {
        const auto character = Utf8Codec::decode(at, to);
        const std::uint64_t entry = m_table.character(character.codePoint);
        if (entry & ChainLaneTable::kStop) {
            // The whole run is redone, not just the open stretch, so the output goes back to where
            // the run began, dropping stretches and inert characters already written.
            truncate(outputStart);
            convertSegment(from, to);
            return;
        }
        if (entry & ChainLaneTable::kInert) {
            endStretch(stretch, at);
            writeCharacter(entry, character.codePoint);
            at += character.length;
            stretch = stretchFrom(at);
            continue;
        }
        writeCharacter(entry, character.codePoint);
        stretch.all &= entry;
        at += character.length;
    }
    endStretch(stretch, to);
}

} // namespace morvelle::phrase
