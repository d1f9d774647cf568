// libFuzzer target: the decoders of UTF-16, UTF-32 and the legacy encodings to UTF-8 and the
// writer of UTF-8 in each give under every kernel what they give under the scalar one.

#include "CodecCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString fault = morvelle::checkCodecCase(
        QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "fuzz_codecs: %s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
