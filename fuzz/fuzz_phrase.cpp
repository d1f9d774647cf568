// libFuzzer target: phrase configurations and their text and .ocd2 dictionaries, from arbitrary
// bytes, never crash, never load wrongly, and convert the same whole and in pieces.

#include "PhraseCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString fault = morvelle::checkPhraseCase(
        QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "fuzz_phrase: %s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
