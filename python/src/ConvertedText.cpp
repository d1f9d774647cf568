/*
 * Converts into a buffer each thread keeps, with a second try at the size the library reports, and
 * a buffer of the library's own as the last resort. A result in the kept buffer is only borrowed:
 * the thread's next conversion or release ends it.
 */
#include "ConvertedText.h"

#include "StrPath.h"

#include <memory>
#include <new>

namespace
{

struct KeptOutput {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;

    char *reserve(std::size_t size)
    {
        // Growing drops the old contents. With capacity at 0 first, a failed allocation leaves an
        // empty buffer that the next call can still use.
        if (capacity < size) {
            bytes.reset(); // before the new one: never both at once
            capacity = 0;
            bytes = std::make_unique_for_overwrite<char[]>(size);
            capacity = size;
        }
        return bytes.get();
    }
};
thread_local KeptOutput keptOutput;

} // namespace

ConvertedText convertIntoKept(morvelle_converter *converter, const char *utf8, std::size_t size,
                              char **error) noexcept
{
    // Most conversions keep the length, or come near it.
    std::size_t capacity = size + size / 8 + 64;
    // 800 bytes of input give a first capacity of 800 + 100 + 64 = 964.
    for (int attempt = 0; attempt < 2; ++attempt) {
        char *out = nullptr;
        try {
            out = keptOutput.reserve(capacity);
        } catch (const std::bad_alloc &) {
            break;
        }
        std::size_t length = 0;
        const int status =
            morvelle_convert_into(converter, utf8, size, out, capacity, &length, error);
        if (status == MORVELLE_OK)
            return {out, length, nullptr};
        if (status != MORVELLE_ERROR_BUFFER_TOO_SMALL)
            return {};
        // A later success must not leave the first try's message with the caller.
        if (error) {
            morvelle_free(*error);
            *error = nullptr;
        }
        capacity = length + 1;
    }
    ConvertedText converted;
    converted.owned.reset(morvelle_convert(converter, utf8, size, &converted.size, error));
    converted.bytes = converted.owned.get();
    return converted;
}

void releaseKeptOutputIfLarge()
{
    if (keptOutput.capacity > kKeptMaximum)
        keptOutput = KeptOutput();
}
