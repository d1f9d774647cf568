/*
 * Provides the memory that the library hands to C callers and takes it back. A header sits
 * directly before the address the caller gets, so the kind and offset of a message, and whether it
 * may be freed, are found from the pointer alone. This works only for pointers made here; stepping
 * back from another one reads foreign memory.
 */
#include "ReturnedBlock.h"

#include "morvelle.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace morvelle::library
{

namespace
{

constexpr std::uint32_t kHeapMagic = 0x4D56424B;   // "MVBK"
// Marks the message in static storage, which freeBlock() must not pass to free().
constexpr std::uint32_t kStaticMagic = 0x4D565354; // "MVST"
// The header's alignment is that of any type, so what follows it is aligned for any type too.
constexpr std::size_t kHeaderSpace = sizeof(BlockHeader);

struct StaticMessage {
    BlockHeader header;
    char text[16];
};
// headerBefore() steps back by exactly the header's size, so the text has to follow it without a
// gap.
static_assert(offsetof(StaticMessage, text) == kHeaderSpace);

StaticMessage outOfMemory = {{kStaticMagic, MORVELLE_ERROR_OUT_OF_MEMORY, -1}, "out of memory"};

BlockHeader *headerBefore(void *block)
{
    return reinterpret_cast<BlockHeader *>(static_cast<unsigned char *>(block) -
                                           sizeof(BlockHeader));
}

} // namespace

void *allocateBlock(std::size_t size, int code, std::int64_t offset) noexcept
{
    // Without this check the sum could wrap: with a 16-byte header, a size of SIZE_MAX - 7 would
    // ask malloc() for 8 bytes.
    if (size > SIZE_MAX - kHeaderSpace)
        return nullptr;
    auto *start = static_cast<unsigned char *>(std::malloc(kHeaderSpace + size));
    if (!start)
        return nullptr;
    void *block = start + kHeaderSpace;
    *headerBefore(block) = {kHeapMagic, code, offset};
    return block;
}

char *copyText(QByteArrayView bytes, int code, std::int64_t offset) noexcept
{
    const auto size = static_cast<std::size_t>(bytes.size());
    auto *text = static_cast<char *>(allocateBlock(size + 1, code, offset));
    if (!text)
        return nullptr;
    // An empty view may have a null pointer, which memcpy() must not get; the result is then just
    // the NUL.
    if (size > 0)
        std::memcpy(text, bytes.data(), size);
    text[size] = '\0';
    return text;
}

const BlockHeader &headerOf(const void *block) noexcept
{
    return *headerBefore(const_cast<void *>(block));
}

void freeBlock(void *block) noexcept
{
    if (!block)
        return;
    if (headerBefore(block)->magic == kStaticMagic)
        return;
    // free() needs the address malloc() gave, which is the header's, not the caller's.
    std::free(static_cast<unsigned char *>(block) - kHeaderSpace);
}

char *outOfMemoryMessage() noexcept
{
    return outOfMemory.text;
}

} // namespace morvelle::library
