/*
 * Puts one UTF-8 scan to two uses, told apart by the sink it feeds: one sink drops the characters
 * and leaves just the scan's positions, the other writes them as UTF-16. In both,
 * withActiveKernel() picks the kernel, and scanUtf8() is instantiated for its type.
 */
#include "Utf8Validation.h"

#include "KernelDispatch.h"
#include "Utf16DecodingSink.h"
#include "Utf8Scan.h"

#include <array>

namespace morvelle::phrase
{

namespace
{

// Takes every character: the scan only validates.
struct AcceptingSink {
    void asciiWord(const uchar *, int) {}
    void asciiByte(uchar) {}
    bool character(qsizetype, const uchar *, int) { return true; }
    bool runCharacter(qsizetype, const uchar *, int) { return true; }
    template <size_t N> bool wideStep(const std::array<qsizetype, N> &, const uchar *, int)
    {
        return true;
    }
    bool supplementary(char32_t, const uchar *, int) { return true; }
};

} // namespace

// The core's one validator (scanUtf8), with the kernels conversions run.
Utf8Validity validateUtf8(QByteArrayView text, bool atEnd)
{
    const auto *bytes = reinterpret_cast<const uchar *>(text.data());
    const ScanResult scan = wide::withActiveKernel([&](auto kernel) {
        AcceptingSink sink;
        return scanUtf8<decltype(kernel)>(bytes, text.size(), atEnd, sink);
    });
    return {scan.consumed, scan.stoppedAt};
}

qsizetype decodeValidUtf8(QByteArrayView text, char16_t *out)
{
    const auto *bytes = reinterpret_cast<const uchar *>(text.data());
    return wide::withActiveKernel([&](auto kernel) {
        Utf16DecodingSink sink{out};
        // The scan's result is dropped, so a caller with invalid text would not be told.
        scanUtf8<decltype(kernel)>(bytes, text.size(), true, sink);
        // The sink's pointer has moved past what it wrote, so this counts UTF-16 units, not bytes.
        return qsizetype(sink.out - out);
    });
}

} // namespace morvelle::phrase
