// libFuzzer target: libmorvelle's C interface, a stream fed in arbitrary pieces against one call
// on the whole text, with the caller's-buffer and marked calls beside it.

#include "LibraryCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string fault = morvelle::checkLibraryCase(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_library: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
