#include "LatticeFusedLane.h"

#include "IdeographicDescription.h"
#include "LatticeSegmentation.h"
#include "PairStep.h"
#include "PhraseConverter.h"
#include "StageWalk.h"
#include "Utf8Encoding.h"

#include <cstring>

namespace morvelle::phrase
{

namespace
{

constexpr qsizetype kLeastBytes = 2048;

// Fewer characters in words in a row than the lattice reads before it cuts a reading by force
// (as bytes: no more characters than that).
constexpr qsizetype kMostBytesInWords = qsizetype(LatticeSegmentation<Utf8Codec>::kLongestReading);

// Pairs of characters that stand side by side in some key: a Bloom filter, whose rare false
// yes only widens a zone or looks a step up that needed none. Small enough to stay in a cache
// near the processor, unlike the tables' own filters, which the search would miss every time.
class PairSet
{
public:
    explicit PairSet(int bits) : m_bits(bits), m_words(std::size_t(1) << (bits - 6), 0) {}

    void add(char32_t first, char32_t second)
    {
        const auto [a, b] = bits(first, second);
        m_words[a >> 6] |= 1ull << (a & 63);
        m_words[b >> 6] |= 1ull << (b & 63);
    }
    bool mayHold(char32_t first, char32_t second) const
    {
        const auto [a, b] = bits(first, second);
        return ((m_words[a >> 6] >> (a & 63)) & (m_words[b >> 6] >> (b & 63)) & 1) != 0;
    }

    // Every pair along the edges of the table's trie (`firstOnly`: the first two characters).
    void addKeysOf(const StageTable &table, bool firstOnly = false)
    {
        struct Pending {
            char32_t codePoint;
            format::Node node;
        };
        std::vector<Pending> pending;
        for (std::uint32_t block = 0; block < format::kBlockCount; ++block) {
            if (!table.keysStartIn(block))
                continue;
            for (char32_t codePoint = block << 8; codePoint < ((block + 1) << 8); ++codePoint) {
                format::Node first;
                if (table.firstNode(codePoint, first))
                    pending.push_back({codePoint, first});
            }
        }
        while (!pending.empty()) {
            const Pending at = pending.back();
            pending.pop_back();
            table.forEachChild(at.node, [&](char32_t next, const format::Node &child) {
                add(at.codePoint, next);
                if (!firstOnly)
                    pending.push_back({next, child});
            });
        }
    }

private:
    std::pair<std::uint32_t, std::uint32_t> bits(char32_t first, char32_t second) const
    {
        const std::uint64_t hash =
            ((std::uint64_t(first) << 21) | std::uint64_t(second)) * 0x9E3779B97F4A7C15ull;
        return {std::uint32_t(hash >> (64 - m_bits)),
                std::uint32_t(hash >> 20) & ((1u << m_bits) - 1)};
    }

    int m_bits;
    std::vector<std::uint64_t> m_words;
};

// What the search for zones needs of a character.
enum CharacterFlags : std::uint8_t {
    kStartsLongerPhrase = 1, // a phrase of two characters or more starts with it
    kPhraseAlone = 2,        // a phrase of it alone, or a step for the trie to tell
    kInNoWord = 4, // in no word of the lattice: the lattice's readings are apart around it
};

std::uint8_t flagsOf(char32_t codePoint, const StageTable &phrases, const StageTable &words)
{
    const std::uint32_t entry = phrases.charEntry(codePoint);
    return std::uint8_t(((entry & format::kCharContinues) ? kStartsLongerPhrase : 0) |
                        ((entry & (format::kCharValue | format::kCharSpecial)) ? kPhraseAlone : 0) |
                        (words.occursInKey(codePoint) ? 0 : kInNoWord));
}

struct Character {
    char32_t codePoint;
    int length;
};

// The text is valid UTF-8.
Q_ALWAYS_INLINE Character readCharacter(const char *at, const char *end)
{
    const auto lead = static_cast<unsigned char>(*at);
    if (lead < 0x80)
        return {lead, 1};
    if ((lead & 0xF0) == 0xE0 && end - at >= 3)
        return {char32_t(((lead & 0x0F) << 12) | ((static_cast<unsigned char>(at[1]) & 0x3F) << 6) |
                         (static_cast<unsigned char>(at[2]) & 0x3F)),
                3};
    const auto character = Utf8Codec::decode(at, end);
    return {character.codePoint, int(character.length)};
}

char32_t threeByteCodePoint(std::uint32_t word)
{
    return ((word & 0x0F) << 12) | ((word & 0x3F00) >> 2) | ((word >> 16) & 0x3F);
}

bool inAnyKey(const std::vector<StageTable> &stages, char32_t codePoint)
{
    for (const StageTable &stage : stages) {
        if (stage.occursInKey(codePoint))
            return true;
    }
    return false;
}

// Where the separator's UTF-8 is in the text (its lead byte is rare in Chinese output).
void findSeparators(QByteArrayView text, QByteArrayView separator, std::vector<qsizetype> &found)
{
    found.clear();
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    for (const char *at = begin; at < end; ++at) {
        at = static_cast<const char *>(std::memchr(at, separator[0], std::size_t(end - at)));
        if (!at)
            break;
        if (end - at >= separator.size() &&
            std::memcmp(at, separator.data(), std::size_t(separator.size())) == 0)
            found.push_back(at - begin);
    }
}

} // namespace

struct LatticeFusedLane::Tables {
    std::shared_ptr<const PhraseConverter> plain; // the plain reading's converter
    PairSet inWords{20};                          // side by side in a word of the lattice
    PairSet inSecondStage{20};                    // side by side in a key of the second stage
    PairSet phraseStarts{19};                     // the first two characters of a phrase
    std::vector<std::uint8_t> flags;              // CharacterFlags of the BMP
    bool plainAscii[128] = {};                    // in no word, and no phrase starts with it
    char32_t separator = 0;                       // 0 where no character would do
    QByteArray separatorUtf8;
    // By entry of the phrases' table, and by pair slot for the keys of two characters that its
    // pair table settles: 0 not yet known, 1 its own cheapest reading, 2 not.
    std::unique_ptr<std::atomic<std::uint8_t>[]> ownReading;
    std::unique_ptr<std::atomic<std::uint8_t>[]> ownPairReading;

    std::uint8_t flagsOf(char32_t codePoint, const StageTable &phrases,
                         const StageTable &words) const
    {
        return codePoint < 0x10000 ? flags[codePoint] : phrase::flagsOf(codePoint, phrases, words);
    }
};

LatticeFusedLane::LatticeFusedLane(std::shared_ptr<const void> owner, const StagePipeline &pipeline,
                                   const ChainLaneTable &latticeLane)
    : m_owner(std::move(owner)), m_plainPipeline{pipeline.normalization,
                                                 pipeline.latticePhrases,
                                                 0,
                                                 pipeline.chain,
                                                 pipeline.fusedChain,
                                                 pipeline.fusedChainChecksFirstStage,
                                                 std::nullopt},
      m_pipeline(pipeline), m_latticeLane(latticeLane)
{
}

LatticeFusedLane::~LatticeFusedLane() = default;

// Built on first use: a converter is made for every lane asked for, most of them never run.
const LatticeFusedLane::Tables &LatticeFusedLane::tables() const
{
    std::call_once(m_built, [this] {
        auto tables = std::make_unique<Tables>();
        tables->plain = std::make_shared<const PhraseConverter>(m_owner, m_plainPipeline);
        const StageTable &words = *m_pipeline.segmentation;
        const StageTable &phrases = *m_plainPipeline.segmentation;
        tables->inWords.addKeysOf(words);
        tables->inSecondStage.addKeysOf(m_pipeline.chain[1]);
        tables->phraseStarts.addKeysOf(phrases, true);
        tables->flags.resize(0x10000);
        for (char32_t codePoint = 0; codePoint < 0x10000; ++codePoint)
            tables->flags[codePoint] = flagsOf(codePoint, phrases, words);
        for (char32_t byte = 0; byte < 128; ++byte)
            tables->plainAscii[byte] = tables->flags[byte] == kInNoWord;
        const auto known = [&](char32_t codePoint) {
            return words.occursInKey(codePoint) || phrases.occursInKey(codePoint) ||
                   m_plainPipeline.fusedChain->occursInKey(codePoint) ||
                   inAnyKey(m_pipeline.normalization, codePoint) ||
                   inAnyKey(m_pipeline.chain, codePoint) || isIdsOperator(codePoint);
        };
        // A private-use character no table knows.
        for (char32_t codePoint = 0xE000; codePoint < 0xF900; ++codePoint) {
            if (!known(codePoint)) {
                tables->separator = codePoint;
                uchar bytes[4];
                const uchar *end = utf8::encode(codePoint, bytes);
                tables->separatorUtf8 =
                    QByteArray(reinterpret_cast<const char *>(bytes), end - bytes);
                break;
            }
        }
        tables->ownReading =
            std::make_unique<std::atomic<std::uint8_t>[]>(phrases.header().entryCount);
        tables->ownPairReading =
            std::make_unique<std::atomic<std::uint8_t>[]>(phrases.header().pairSlotCount);
        m_tables = std::move(tables);
    });
    return *m_tables;
}

// Whether a key of the second stage may hold what the first stage makes of the two characters
// side by side, each taken alone (as it is between phrases). The fused table's keys between
// phrases are such keys lifted; its phrases are words of the lattice.
bool LatticeFusedLane::secondStageSpans(const Tables &tables, char32_t first, char32_t second) const
{
    const auto output = [this](char32_t codePoint) {
        const std::uint64_t word = m_latticeLane.firstOutput(codePoint);
        if (word & ChainLaneTable::kLong)
            return m_latticeLane.firstText(codePoint);
        const auto bytes = std::uint32_t(word);
        return QByteArray(
            reinterpret_cast<const char *>(&bytes),
            qsizetype((word >> ChainLaneTable::kLengthShift) & ChainLaneTable::kLengthMask));
    };
    const QByteArray before = output(first);
    const QByteArray after = output(second);
    // A character the first stage drops would bring its neighbours together.
    if (before.isEmpty() || after.isEmpty())
        return true;
    const char *last =
        Utf8Codec::previousStart(before.constData(), before.constData() + before.size());
    return tables.inSecondStage.mayHold(
        readCharacter(last, before.constData() + before.size()).codePoint,
        readCharacter(after.constData(), after.constData() + after.size()).codePoint);
}

// Whether the lattice, reading the phrase alone, reads it as the one word.
bool LatticeFusedLane::phraseIsItsOwnReading(std::atomic<std::uint8_t> &known, const char *key,
                                             qsizetype length) const
{
    if (const std::uint8_t answer = known.load(std::memory_order_relaxed))
        return answer == 1;
    LatticeSegmentation<Utf8Codec> lattice(*m_pipeline.segmentation, m_pipeline.latticeUnknownCost);
    std::vector<LatticeSegmentation<Utf8Codec>::Segment> segments;
    lattice.segment(key, key + length, lattice.kUnbounded, segments);
    const bool own = segments.size() == 1 && segments.front().phrase != format::kNone;
    known.store(own ? 1 : 2, std::memory_order_relaxed);
    return own;
}

// Three-byte characters from `at` whose step is a character alone in the plain reading and
// that end no zone (the bulk of Chinese text), in a loop of their own that looks up each one's
// flags and the pair it begins, and branches only where the search must look closer; returns
// where it stopped.
Q_ALWAYS_INLINE const char *LatticeFusedLane::threeByteRun(const Tables &tables, const char *at,
                                                           const char *end,
                                                           const char *&apartAt) const
{
    const char *apart = apartAt;
    while (end - at >= 7) {
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        if ((word & 0x00C0C0F0u) != 0x008080E0u)
            break;
        std::uint32_t nextWord;
        std::memcpy(&nextWord, at + 3, 4);
        const char32_t codePoint = threeByteCodePoint(word);
        // The next character as the pair filter reads it: ASCII or three bytes; any other
        // reads as none, and its pair is looked at apart.
        const bool nextThree = (nextWord & 0x00C0C0F0u) == 0x008080E0u;
        const char32_t following = nextThree                ? threeByteCodePoint(nextWord)
                                   : (nextWord & 0x80) == 0 ? char32_t(nextWord & 0x7F)
                                                            : char32_t(0x110000);
        const std::uint8_t flags = tables.flags[codePoint];
        // Masks, not branches: which characters begin a phrase is as good as random.
        const bool mayStart = ((flags & kStartsLongerPhrase) != 0) &
                              tables.phraseStarts.mayHold(codePoint, following);
        if (mayStart | ((flags & kPhraseAlone) != 0) | (following == 0x110000))
            break;
        apart = (flags & kInNoWord) ? at + 3 : apart;
        if (at + 3 - apart > kMostBytesInWords)
            break;
        at += 3;
        if (!nextThree)
            break;
    }
    apartAt = apart;
    return at;
}

// The zones of the text, in order, apart; false where no character would do as the separator.
bool LatticeFusedLane::findZones(QByteArrayView text, std::vector<Zone> &zones) const
{
    zones.clear();
    const Tables &tables = this->tables();
    if (!tables.separator)
        return false;
    const StageTable &words = *m_pipeline.segmentation;
    const StageTable &phrases = *m_plainPipeline.segmentation;
    const StageTable::PairFilter pairs = phrases.pairFilter();
    const StageTable::TripleFilter triples = phrases.tripleFilter();
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *settled = begin; // where the last zone ends
    // Whether a place is spanned by no word (`keys`: and no key of the fused table); the text's
    // ends are safe cuts.
    const auto apart = [&](const char *at, bool keys) {
        if (at == begin || at == end)
            return true;
        const char *before = Utf8Codec::previousStart(begin, at);
        const char32_t first = readCharacter(before, end).codePoint;
        const char32_t second = readCharacter(at, end).codePoint;
        return !tables.inWords.mayHold(first, second) &&
               (!keys || !secondStageSpans(tables, first, second));
    };
    // A zone over [from, to), widened to places where no word or key spans; returns its end.
    const auto addZone = [&](const char *from, const char *to) {
        while (from > settled && !apart(from, true))
            from = Utf8Codec::previousStart(begin, from);
        while (to < end && !apart(to, true))
            to += readCharacter(to, end).length;
        if (!zones.empty() && zones.back().end == from - begin)
            zones.back().end = to - begin;
        else
            zones.push_back({from - begin, to - begin});
        settled = to;
        return to;
    };
    const char *at = begin;
    // A place no word spans, the last known: after a character in no word, a phrase both
    // readings take, a zone. The lattice cuts no reading by force within kMostBytesInWords of it.
    const char *apartAt = begin;
    const auto inWordsTooLong = [&](const char *next) {
        return next - apartAt > kMostBytesInWords;
    };
    while (at < end) {
        at = threeByteRun(tables, at, end, apartAt);
        if (at == end)
            break;
        const auto lead = static_cast<unsigned char>(*at);
        if (lead < 0x80 && tables.plainAscii[lead]) {
            // Spaces, line breaks, Latin text: nothing to look at.
            do
                ++at;
            while (at < end && static_cast<unsigned char>(*at) < 0x80 &&
                   tables.plainAscii[static_cast<unsigned char>(*at)]);
            apartAt = at;
            continue;
        }
        const Character character = readCharacter(at, end);
        const char *next = at + character.length;
        const std::uint8_t flags = tables.flagsOf(character.codePoint, phrases, words);
        if (flags & kInNoWord)
            apartAt = next;
        else if (inWordsTooLong(next)) {
            at = apartAt = addZone(apartAt, next);
            continue;
        }
        if (!(flags & (kStartsLongerPhrase | kPhraseAlone))) {
            at = next;
            continue;
        }
        // Longest match's step here, as the plain reading takes it: most often the pair filter
        // or the pair table settles it, as in the fused lane, else the trie walk.
        const char *phraseEnd = next;
        std::atomic<std::uint8_t> *known = nullptr;
        if (!(flags & kPhraseAlone)) {
            if (next == end) {
                at = next;
                continue;
            }
            const Character following = readCharacter(next, end);
            if (!tables.phraseStarts.mayHold(character.codePoint, following.codePoint)) {
                at = next;
                continue;
            }
            const std::uint64_t filtered = pairs.classify(character.codePoint, following.codePoint);
            if (!filtered) {
                at = next;
                continue;
            }
            const char *third = next + following.length;
            std::uint32_t slot = 0;
            format::PairHead head = 0;
            const PairOutcome outcome = settlePair(
                phrases, character.codePoint, following.codePoint, filtered,
                [&] {
                    return third == end ||
                           triples.mayContinue(character.codePoint, following.codePoint,
                                               readCharacter(third, end).codePoint);
                },
                slot, head);
            if (outcome == PairOutcome::Alone) {
                at = next;
                continue;
            }
            if (outcome == PairOutcome::Taken) {
                phraseEnd = third;
                known = &tables.ownPairReading[slot];
            }
        }
        if (!known) {
            const WalkStep step = decideStep<Utf8Codec>(phrases, at, end);
            if (step.entry == format::kNone) {
                at = next;
                continue;
            }
            phraseEnd = at + step.length;
            known = &tables.ownReading[step.entry];
        }
        if (phraseEnd > next && !inWordsTooLong(phraseEnd) && apart(at, false) &&
            apart(phraseEnd, false) && phraseIsItsOwnReading(*known, at, phraseEnd - at)) {
            // Both readings take the phrase; nothing spans its end.
            at = apartAt = phraseEnd;
            continue;
        }
        at = apartAt = addZone(at, phraseEnd);
    }
    return true;
}

void LatticeFusedLane::convertThroughLattice(QByteArrayView text, ByteArrayOutput &out) const
{
    ChainLane(m_latticeLane, out).convertLattice(text.data(), text.data() + text.size());
}

void LatticeFusedLane::convert(QByteArrayView text, ByteArrayOutput &out) const
{
    // A line or two would not pay for the tables, built on the first longer text.
    if (text.size() < kLeastBytes) {
        convertThroughLattice(text, out);
        return;
    }
    thread_local std::vector<Zone> zones;
    if (!findZones(text, zones)) {
        convertThroughLattice(text, out);
        return;
    }
    const Tables &tables = this->tables();
    const QByteArrayView separator(tables.separatorUtf8);
    // The plain reading's text, each zone replaced by the separator, and the zones' text, each
    // followed by it.
    thread_local QByteArray plainText;
    thread_local QByteArray zoneText;
    plainText.resize(0);
    zoneText.resize(0);
    qsizetype from = 0;
    for (const Zone &zone : zones) {
        plainText.append(text.sliced(from, zone.start - from)).append(separator);
        zoneText.append(text.sliced(zone.start, zone.end - zone.start)).append(separator);
        from = zone.end;
    }
    plainText.append(text.sliced(from));
    thread_local QByteArray plainOutput;
    thread_local QByteArray zoneOutput;
    plainOutput.resize(0);
    zoneOutput.resize(0);
    tables.plain->convertUtf8(plainText, true, plainOutput);
    if (zones.empty()) {
        out.append(plainOutput.constData(), plainOutput.size());
        return;
    }
    {
        ByteArrayOutput zoneOut(zoneOutput);
        ChainLane(m_latticeLane, zoneOut)
            .convertLattice(zoneText.constData(), zoneText.constData() + zoneText.size());
    }
    thread_local std::vector<qsizetype> plainSeparators;
    thread_local std::vector<qsizetype> zoneSeparators;
    findSeparators(plainOutput, separator, plainSeparators);
    findSeparators(zoneOutput, separator, zoneSeparators);
    // The separator converts to itself, every zone's once: more of them come of the text or of a
    // value holding it, and the splice would go wrong.
    if (plainSeparators.size() != zones.size() || zoneSeparators.size() != zones.size()) {
        convertThroughLattice(text, out);
        return;
    }
    qsizetype plainFrom = 0;
    qsizetype zoneFrom = 0;
    for (std::size_t k = 0; k < zones.size(); ++k) {
        out.append(plainOutput.constData() + plainFrom, plainSeparators[k] - plainFrom);
        out.append(zoneOutput.constData() + zoneFrom, zoneSeparators[k] - zoneFrom);
        plainFrom = plainSeparators[k] + separator.size();
        zoneFrom = zoneSeparators[k] + separator.size();
    }
    out.append(plainOutput.constData() + plainFrom, plainOutput.size() - plainFrom);
}

} // namespace morvelle::phrase
