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
// match is: walk as deep as the text allows, take the deepest node's entry.
namespace morvelle::phrase::format
{

inline constexpr char kMagic[8] = {'M', 'V', 'P', 'H', 'R', 'S', '0', '1'};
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
    std::uint32_t nodeCount;
    std::uint32_t slotCount;
    std::uint32_t entryCount;
    std::uint32_t alternativeCount;
    std::uint32_t utf8PoolSize;
    std::uint32_t utf16PoolSize; // in units
    std::uint32_t firstIndex;    // kBlockCount × u16: block of the first-character table
    std::uint32_t firstBlocks;   // blocks × kBlockSize × u32: node of a key's first character
    std::uint32_t nodes;         // nodeCount × Node
    std::uint32_t slotTable;     // slotCount × Slot
    std::uint32_t entries;       // entryCount × Entry
    std::uint32_t alternatives;  // alternativeCount × Value
    std::uint32_t utf8Pool;
    std::uint32_t utf16Pool;
    std::uint32_t keyCharIndex; // kBlockCount × u16: block of the key-character bits
    std::uint32_t keyCharBits;  // blocks × 4 × u64: which code points occur in some key
    std::uint32_t flags;
    // The most a matched key's code points outnumber its value's (rounded up), kNone when a
    // value is empty: how far a stage can pull two characters of its input together.
    std::uint32_t shrinkFactor;
    std::uint16_t longestKeyUtf8;
    std::uint16_t longestKeyUtf16;
    std::uint16_t longestKeyCodePoints;
    std::uint16_t reserved;
    std::uint8_t leadBytes[256]; // 1 where a key (or an IDS operator) starts with this UTF-8 byte
};

// A trie node. Children are found by code point in the node's own open-addressed slot table of
// 1 << slotBits slotTable (none when slotBits is 0), probed linearly from slotOf().
struct Node {
    std::uint32_t slotBase;
    std::uint32_t entry; // the entry chosen at this depth, or kNone
    std::uint8_t slotBits;
    std::uint8_t reserved[3];
};

struct Slot {
    std::uint32_t codePoint; // 0: empty (no key holds NUL)
    std::uint32_t node;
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
    std::uint32_t reserved;
};

// The stages of one set of options: without and with the tofu-risk dictionaries.
inline constexpr int kVariantCount = 2;
struct Variant {
    std::uint32_t segmentation; // stage id, or kNone
    std::uint32_t normalizationCount;
    std::uint32_t chainCount;
    std::uint32_t stageIds; // offset from the configuration's start: normalization, then chain
};

inline std::uint32_t slotOf(std::uint32_t codePoint, std::uint8_t slotBits)
{
    return (codePoint * 0x9E3779B1u) >> (32 - slotBits);
}

static_assert(sizeof(BlobHeader) == 32 && sizeof(StageHeader) == 336 && sizeof(Node) == 12 &&
              sizeof(Slot) == 8 && sizeof(Value) == 12 && sizeof(Entry) == 24 &&
              sizeof(ConfigurationHeader) == 24 && sizeof(Variant) == 16);

} // namespace morvelle::phrase::format
