#pragma once

#include <cstdint>
#include <cstring>

// The compiled form of phrase configurations: one blob, read in place from an embedded resource
// or from memory, never parsed. Little-endian; every section starts 8-byte aligned within the
// blob, but the blob itself may sit anywhere, so every field is read with load(), which the
// compiler turns into a plain (unaligned) load.
//
//   blob:   BlobHeader, stage directory, configuration directory, stages, configurations
//   stage:  StageHeader, first-character index and blocks, nodes, slotTable, entries, alternatives,
//           UTF-8 and UTF-16 value pools, key-character index and bit blocks
//   config: ConfigurationHeader, its name and title (UTF-8), stage ids of each variant
//
// A stage is one dictionary tree compiled into a trie over code points. Every node carries the
// entry the tree's policies choose when the text walks down to that node and no further, so a
// match is: walk as deep as the text allows, take the deepest node's entry. A node's record
// sits where the walk finds it (a key's first character in the first-character blocks, every
// later one in its parent's slots), with the chosen key's length and a short value inline, so a
// step down the trie is one load.
namespace morvelle::phrase::format
{

inline constexpr char kMagic[8] = {'M', 'V', 'P', 'H', 'R', 'S', '0', '5'};
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// Code points >> 8: the first-character and key-character tables are two-level.
inline constexpr std::uint32_t kBlockCount = 0x110000 >> 8;
inline constexpr std::uint32_t kBlockSize = 256;

template <typename T> T load(const unsigned char *at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

struct BlobHeader {
    char magic[8];
    std::uint32_t totalSize;
    std::uint32_t stageCount;
    std::uint32_t configurationCount;
    std::uint32_t stageDirectory;         // stageCount × Section
    std::uint32_t configurationDirectory; // configurationCount × Section
    std::uint32_t reserved;
};

struct Section {
    std::uint32_t offset; // from the blob's start
    std::uint32_t size;
};

enum StageFlags : std::uint32_t {
    kAsciiBeginsKey = 1,      // some key starts with an ASCII character
    kValueHasIdsOperator = 2, // some value holds U+2FF0..U+2FFF
};

// Offsets are from the stage's start.
struct StageHeader {
    std::uint32_t nodeCount; // below the root
    std::uint32_t slotCount;
    std::uint32_t entryCount;
    std::uint32_t alternativeCount;
    std::uint32_t utf8PoolSize;
    std::uint32_t utf16PoolSize; // in units
    std::uint32_t firstIndex;    // kBlockCount × u16: block of the first-character table
    std::uint32_t firstBlocks;   // blocks × FirstBlock: which characters begin a key
    std::uint32_t firstNodes;    // a zeroed node, then those of the characters that begin a key
    std::uint32_t charBlocks; // blocks × kBlockSize × u32 CharEntry, by the first-character index
    // A Bloom filter of the first two characters of keys (u64 words, pairBits()), for
    // CharEntry's kCharContinues: whether a key longer than one character may start with them,
    // and whether such a key may be one the pair table settles.
    std::uint32_t pairFilter;
    std::uint32_t pairFilterBits; // log2 of its word count
    // The two characters that begin a key, in a small table for each first character:
    // pairTableOf (blocks × kBlockSize × u32 PairTable, by the first-character index) says
    // where in pairSlots (pairSlotCount × PairSlot) it is. With them and the Bloom filter of
    // the first three characters of keys, a match of one or two characters needs no walk of
    // the trie.
    std::uint32_t pairTableOf;
    std::uint32_t pairSlots;
    std::uint32_t pairSlotCount;
    std::uint32_t reservedForPairs;
    std::uint32_t tripleFilter;
    std::uint32_t tripleFilterBits;
    std::uint32_t slotTable;    // slotCount × Slot
    std::uint32_t entries;      // entryCount × Entry
    std::uint32_t alternatives; // alternativeCount × Value
    std::uint32_t utf8Pool;
    std::uint32_t utf16Pool;
    std::uint32_t keyCharIndex; // kBlockCount × u16: block of the key-character bits
    std::uint32_t keyCharBits;  // blocks × 4 × u64: which code points occur in some key
    // A Bloom filter of the trie's edges below the first characters (u64 words): a child
    // lookup that it rules out needs no probe of the slots, which are too many to stay cached.
    std::uint32_t edgeFilter;
    std::uint32_t edgeFilterBits; // log2 of its word count
    std::uint32_t flags;
    // The most a matched key's code points outnumber its value's (rounded up), kNone when a
    // value is empty: how far a stage can pull two characters of its input together.
    std::uint32_t shrinkFactor;
    std::uint32_t lowestFirstCodePoint; // no key starts below (0x110000 when there is none)
    std::uint16_t longestKeyUtf8;
    std::uint16_t longestKeyUtf16;
    std::uint16_t longestKeyCodePoints;
    std::uint16_t reserved;
    // By UTF-8 lead byte: 0 when a key or an IDS operator may start with a character of it,
    // else the character's length, to skip it unexamined.
    std::uint8_t leadSkip[256];
};

enum NodeFlags : std::uint8_t {
    kNodeExists = 1,  // a key goes through here (a zeroed record is no node)
    kHasEntry = 2,    // some key ends here or above: `entry` is the one chosen
    kInlineValue = 4, // `value` holds the chosen entry's UTF-8 value itself (up to 4 bytes)
    kLongEntry = 8,   // the key or value is too long for the inline lengths: read the entry
    // The chosen key holds only in the text between the segmentation's keys: a lane may take it
    // only where no key of the segmentation starts inside it (a chain's fused table).
    kBetweenKeysEntry = 16,
};

// A trie node. Its children are found by code point in its open-addressed table of
// 1 << slotBits slots from slotBase (none when slotBits is 0), probed linearly from slotOf().
// A key's first character has this record in the first-character table; deeper nodes have the
// packed form of Slot.
struct Node {
    std::uint32_t slotBase;
    std::uint32_t entry; // the chosen entry, with kHasEntry
    std::uint32_t value; // its UTF-8 value: the bytes (kInlineValue) or their pool offset
    std::uint8_t slotBits;
    std::uint8_t keyUtf8Length;   // of the chosen entry, unless kLongEntry
    std::uint8_t valueUtf8Length; // likewise
    std::uint8_t flags;
};

// 256 code points of the first-character table: a bit for each that begins a key, and where
// their nodes are (the node of the k-th such character is firstNodes[base + k]).
struct FirstBlock {
    std::uint64_t bits[4];
    std::uint32_t base;
    std::uint16_t before[4]; // such characters in the words before each word
    std::uint32_t reserved;
};

// What a stage does with a character where the text offers nothing longer: the common case in
// four bytes. Zero: no key starts with it. Otherwise, with kCharValue, bits 0..23 are the
// UTF-8 value of its own key and bits 24..25 their count; kCharContinues, a longer key starts
// with it (its pair table tells with which next characters); kCharSpecial, something else
// (a longer value, no key of its own but a longer one) wants the full walk.
enum CharEntryBits : std::uint32_t {
    kCharLengthShift = 24,
    kCharValue = 1u << 26,
    kCharContinues = 1u << 27,
    kCharSpecial = 1u << 28,
};

// Writes the step of a character alone: its value from `entry`, or else its own UTF-8 bytes
// (`bytes`, `length` of them), four bytes written whatever is kept; returns how many are kept.
inline std::uint32_t writeCharacterStep(char *write, std::uint32_t entry, std::uint32_t bytes,
                                        std::uint32_t length)
{
    const bool converted = (entry & kCharValue) != 0;
    const std::uint32_t written = converted ? entry : bytes;
    std::memcpy(write, &written, 4);
    return converted ? (entry >> kCharLengthShift) & 3 : length;
}

// Where a first character's pair table is: its first slot (bits 0..19) and how many homes it
// has (20..31), any number up to kMostPairHomes, so that tables are packed close (a table of a
// power of two would leave most slots empty, and the tables would not stay cached). A
// character that begins no longer key has the table at slot 0, kPairWindow empty slots.
using PairTable = std::uint32_t;
inline constexpr std::uint32_t kPairBaseMask = (1u << 20) - 1;
inline constexpr std::uint32_t kPairHomesShift = 20;
inline constexpr std::uint32_t kMostPairHomes = (1u << 12) - 1;

// A slot of a pair table: the second character of the pair (bits 0..20), the UTF-8 length of
// the chosen value (21..24), kPairTwoCharacters (the key chosen there is the two characters,
// not the first alone), kPairDeeper (a longer key starts with them), kPairLong (the value is
// longer than eight bytes, or the key holds only between keys: walk the trie). kNoPair is an
// empty slot. A pair is in one of the
// kPairWindow slots from its home (pairHome()); a table of n homes has kPairWindow - 1 slots
// more, so a window never wraps.
using PairHead = std::uint32_t;

enum PairBits : std::uint32_t {
    kPairCodePointMask = (1u << 21) - 1,
    kPairLengthShift = 21,
    kPairTwoCharacters = 1u << 25,
    kPairDeeper = 1u << 26,
    kPairLong = 1u << 27,
};
inline constexpr PairHead kNoPair = 0xFFFFFFFFu;

// A slot: its head, then the UTF-8 value of a two-character key (u64, unaligned), beside it so
// that reading the value after the head costs no second cache miss.
struct PairSlot {
    PairHead head;
    std::uint32_t value[2];
};
static_assert(sizeof(PairSlot) == 12);
inline constexpr std::uint32_t kPairWindow = 4;

inline std::uint32_t pairHome(std::uint32_t second, std::uint32_t homes)
{
    return std::uint32_t((std::uint64_t(second * 0x9E3779B1u) * homes) >> 32);
}

// A child in its parent's slots, packed (a zeroed slot is empty: no key holds NUL):
//   head:  code point (bits 0..20), slotBits (21..25), kSlotHasEntry, kSlotLongEntry,
//          kSlotBetweenKeys (the chosen entry's kBetweenKeysEntry)
//   entry: the chosen entry (bits 0..23) and its UTF-8 value's length (24..31)
//   value: its UTF-8 value's pool offset (bits 0..23) and its key's UTF-8 length (24..31)
// kSlotLongEntry: the lengths or offsets do not fit; read the entry.
struct Slot {
    std::uint32_t head;
    std::uint32_t slotBase;
    std::uint32_t entry;
    std::uint32_t value;
};

// A key in one of the Bloom filters: its word, and the two bits of it that the key sets.
struct EdgeBits {
    std::uint32_t word;
    std::uint64_t mask;
};

inline EdgeBits tripleBits(std::uint32_t first, std::uint32_t second, std::uint32_t third,
                           std::uint32_t filterBits)
{
    const std::uint64_t hash =
        ((((std::uint64_t(first) << 21) | second) * 0x9E3779B97F4A7C15ull) ^ third) *
        0xC2B2AE3D27D4EB4Full;
    return {std::uint32_t(hash >> (64 - filterBits)),
            (1ull << ((hash >> 20) & 63)) | (1ull << ((hash >> 26) & 63))};
}

enum SlotBits : std::uint32_t {
    kSlotCodePointMask = 0x1FFFFF,
    kSlotBitsShift = 21,
    kSlotHasEntry = 1u << 26,
    kSlotLongEntry = 1u << 27,
    kSlotBetweenKeys = 1u << 28,
};

struct Value {
    std::uint32_t utf8Offset;
    std::uint32_t utf16Offset;
    std::uint16_t utf8Length;
    std::uint16_t utf16Length;
};

// A matched key and what it becomes: its first value inline, the others as alternatives.
struct Entry {
    Value value;
    std::uint16_t keyUtf8Length;
    std::uint16_t keyUtf16Length;
    std::uint32_t alternativeBase;
    std::uint16_t alternativeCount;
    std::uint16_t keyCodePoints;
};

struct ConfigurationHeader {
    std::uint32_t name; // offset from the configuration's start, UTF-8
    std::uint32_t nameLength;
    std::uint32_t title;
    std::uint32_t titleLength;
    std::uint32_t variants; // kVariantCount × Variant
    // Not 0: the segmentation is a lattice (LatticeWords.h), and a character that is no word
    // costs this much.
    std::uint32_t latticeUnknownCost;
};

// The stages of one set of options: without and with the tofu-risk dictionaries.
inline constexpr int kVariantCount = 2;
struct Variant {
    std::uint32_t segmentation; // stage id, or kNone
    std::uint32_t normalizationCount;
    std::uint32_t chainCount;
    std::uint32_t stageIds; // offset from the configuration's start: normalization, then chain
    // The segmentation and the chain folded into one table (ChainFusion.h), or kNone.
    std::uint32_t fusedChain;
    std::uint32_t fusedChainFlags; // FusedChainFlags
    // A lattice's phrases alone, the segmentation of its plain reading (longest match), which the
    // fused chain then folds; or kNone.
    std::uint32_t latticePhrases;
    std::uint32_t reserved;
};

enum FusedChainFlags : std::uint32_t {
    kFusedChainChecksFirstStage = 1, // it holds first-stage phrases (ChainFusion.h)
};

inline std::uint32_t slotOf(std::uint32_t codePoint, std::uint8_t slotBits)
{
    return (codePoint * 0x9E3779B1u) >> (32 - slotBits);
}

// Set bits, without relying on a processor instruction the build may not target.
inline std::uint32_t bitCount(std::uint64_t word)
{
    word -= (word >> 1) & 0x5555555555555555ull;
    word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return std::uint32_t((word * 0x0101010101010101ull) >> 56);
}

// A pair's bits in the pair filter, with a hash cheap enough for every character of a text: one
// word, and in it the bit that a pair sets if the pair table settles it (`settled`: a key of
// the two, or a longer value) or else the bit it sets (`deeperOnly`: the pair only begins
// longer keys, so the first character alone is the step unless the triple filter says a longer
// key may go on).
struct PairFilterBits {
    std::uint32_t word;
    std::uint64_t settled;
    std::uint64_t deeperOnly;
};

inline PairFilterBits pairBits(std::uint32_t first, std::uint32_t second, std::uint32_t filterBits)
{
    const std::uint32_t hash = (first * 0x9E3779B1u) ^ (second * 0x85EBCA6Bu);
    return {hash >> (32 - filterBits), 1ull << (hash & 63), 1ull << ((hash >> 6) & 63)};
}

inline EdgeBits edgeBits(std::uint32_t slotBase, std::uint32_t codePoint, std::uint32_t filterBits)
{
    const std::uint64_t hash =
        ((std::uint64_t(slotBase) << 21) | codePoint) * 0x9E3779B97F4A7C15ull;
    return {std::uint32_t(hash >> (64 - filterBits)),
            (1ull << ((hash >> 20) & 63)) | (1ull << ((hash >> 26) & 63))};
}

static_assert(sizeof(BlobHeader) == 32 && sizeof(StageHeader) == 384 && sizeof(Node) == 16 &&
              sizeof(Slot) == 16 && sizeof(FirstBlock) == 48 && sizeof(Value) == 12 &&
              sizeof(Entry) == 24 && sizeof(ConfigurationHeader) == 24 && sizeof(Variant) == 32);

} // namespace morvelle::phrase::format
