// libFuzzer target: arbitrary bytes loaded as a dictionary never crash and never yield a
// dictionary that is malformed or converts wrongly.

#include "DictionaryCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString fault = morvelle::checkDictionaryBytes(
        QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "fuzz_dictionary: %s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
