// libFuzzer target: a conversion cut into arbitrary blocks gives exactly what the same bytes give
// converted in one go, error and byte offset included, for every input and output encoding.

#include "StreamCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString fault = morvelle::checkStreamCase(
        QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "fuzz_stream: %s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
