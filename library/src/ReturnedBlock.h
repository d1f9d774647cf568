#pragma once

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

namespace morvelle::library
{

// Everything the library hands out to be freed is one block of the C heap with a small header
// before what the caller sees, so that morvelle_free() frees any of them and a message knows
// its kind and offset (morvelle_error_code(), morvelle_error_offset()).
struct alignas(std::max_align_t) BlockHeader {
    std::uint32_t magic;
    std::int32_t code;   // a morvelle_status, for messages; MORVELLE_OK otherwise
    std::int64_t offset; // of the first invalid byte, or -1
};

// `size` bytes for the caller; nullptr when the heap has none.
void *allocateBlock(std::size_t size, int code = 0, std::int64_t offset = -1) noexcept;
// A NUL-terminated copy of `bytes`; nullptr when the heap has none.
char *copyText(QByteArrayView bytes, int code = 0, std::int64_t offset = -1) noexcept;
// The header of a block allocateBlock() returned, or of the library's static messages.
const BlockHeader &headerOf(const void *block) noexcept;
void freeBlock(void *block) noexcept;

// A message that needs no memory, for when there is none left; freeing it does nothing.
char *outOfMemoryMessage() noexcept;

} // namespace morvelle::library
