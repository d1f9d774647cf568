#include "Utf8OutputWriter.h"

#include "KernelDispatch.h"
#include "LegacyDecodeTable.h"
#include "OutputTableSink.h"
#include "UnitChunkTranscoding.h"
#include "Utf8ChunkTranscoding.h"
#include "Utf8Scan.h"

#include <algorithm>
#include <stdexcept>

namespace morvelle
{

namespace
{

template <int Width, bool LittleEndian>
Q_ALWAYS_INLINE uchar *writeUnit(uchar *write, char32_t unit)
{
    for (int k = 0; k < Width; ++k)
        write[k] = uchar(unit >> (8 * (LittleEndian ? k : Width - 1 - k)));
    return write + Width;
}

// Valid UTF-8 as units, character by character up to `until` (the last may end past it), from
// `at`; returns where it got to.
template <int Width, bool LittleEndian>
qsizetype appendUnitsUntil(const uchar *bytes, qsizetype at, qsizetype until, uchar *&write)
{
    while (at < until) {
        const char32_t lead = bytes[at];
        char32_t codePoint;
        if (lead < 0x80) {
            codePoint = lead;
            at += 1;
        } else if (lead < 0xE0) {
            codePoint = ((lead & 0x1F) << 6) | (bytes[at + 1] & 0x3F);
            at += 2;
        } else if (lead < 0xF0) {
            codePoint =
                ((lead & 0x0F) << 12) | ((bytes[at + 1] & 0x3F) << 6) | (bytes[at + 2] & 0x3F);
            at += 3;
        } else {
            codePoint = ((lead & 0x07) << 18) | ((bytes[at + 1] & 0x3F) << 12) |
                        ((bytes[at + 2] & 0x3F) << 6) | (bytes[at + 3] & 0x3F);
            at += 4;
            if constexpr (Width == 2) {
                write = writeUnit<2, LittleEndian>(write, 0xD800 + ((codePoint - 0x10000) >> 10));
                codePoint = 0xDC00 + ((codePoint - 0x10000) & 0x3FF);
            }
        }
        write = writeUnit<Width, LittleEndian>(write, codePoint);
    }
    return at;
}

// Valid UTF-8 as UTF-16 or UTF-32, which hold every character: nothing can fail. The kernel's
// chunk steps where it has them, while they take the text; a stretch character by character each
// time they stop.
template <typename Kernel, int Width, bool LittleEndian>
void appendUnits(QByteArrayView text, QByteArray &out)
{
    const qsizetype before = out.size();
    // Never more units than bytes; the chunk steps write up to 64 bytes past what counts.
    out.resize(before + text.size() * Width + 64);
    auto *const first = reinterpret_cast<uchar *>(out.data()) + before;
    uchar *write = first;
    const auto *bytes = reinterpret_cast<const uchar *>(text.data());
    wide::ChunkRetry chunks(0);
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype until = text.size();
        if constexpr (Kernel::kChunks) {
            if (chunks.isDue(at)) {
                const wide::ChunkStep step =
                    units::utf8ToUnits(bytes + at, text.size() - at, write, Width, LittleEndian);
                at += step.taken;
                write += step.written;
                chunks.tried(step.taken, at);
            }
            until = std::min(text.size(), at + chunks.stretch());
        }
        at = appendUnitsUntil<Width, LittleEndian>(bytes, at, until, write);
    }
    out.truncate(before + (write - first));
}

template <typename Kernel>
void appendUnitsWith(int width, bool littleEndian, QByteArrayView text, QByteArray &out)
{
    if (width == 2)
        littleEndian ? appendUnits<Kernel, 2, true>(text, out)
                     : appendUnits<Kernel, 2, false>(text, out);
    else
        littleEndian ? appendUnits<Kernel, 4, true>(text, out)
                     : appendUnits<Kernel, 4, false>(text, out);
}

} // namespace

Utf8OutputWriter::Utf8OutputWriter(const Encoding &output) : m_output(output)
{
    if (LegacyDecodeTable::covers(output.family()))
        m_table.emplace(nullptr, nullptr, CharacterEncoder(output),
                        CharacterOutputTable::SourceBytes::Ignore);
}

qsizetype Utf8OutputWriter::write(QByteArrayView text, QByteArray &out)
{
    if (m_table)
        return writeThroughTable(text, out);
    if (m_output.isUtf8()) {
        out.append(text);
        return -1;
    }
    const bool little = m_output.byteOrder() == Encoding::ByteOrder::LittleEndian;
    wide::withActiveKernel([&](auto kernel) {
        appendUnitsWith<decltype(kernel)>(m_output.unitWidth(), little, text, out);
    });
    return -1;
}

qsizetype Utf8OutputWriter::writeThroughTable(QByteArrayView text, QByteArray &out)
{
    return wide::withActiveKernel(
        [&](auto kernel) { return writeThroughTableWith<decltype(kernel)>(text, out); });
}

// The kernel's chunk steps where it has them, while they take the text; the scan for a stretch
// each time they stop, and for the rest.
template <typename Kernel>
qsizetype Utf8OutputWriter::writeThroughTableWith(QByteArrayView text, QByteArray &out)
{
    const qsizetype before = out.size();
    out.resize(before + OutputTableSink<Kernel>::room(text.size()));
    OutputTableSink<Kernel> sink(*m_table, reinterpret_cast<uchar *>(out.data()) + before);
    const auto *bytes = reinterpret_cast<const uchar *>(text.data());
    qsizetype at = 0;
    qsizetype stoppedAt = -1;
    // The scan of `length` bytes from `at`; true where it stopped at a character.
    const auto scan = [&](qsizetype length, bool atEnd) {
        const ScanResult result = scanUtf8<Kernel>(bytes + at, length, atEnd, sink);
        if (result.stoppedAt >= 0 && !result.stoppedBySink)
            throw std::logic_error("a converter wrote invalid UTF-8");
        if (result.stoppedAt >= 0)
            stoppedAt = at + result.stoppedAt;
        at += result.consumed;
        return result.stoppedAt >= 0;
    };
    bool stopped = false;
    if constexpr (Kernel::kChunks) {
        wide::ChunkRetry chunks(0);
        while (!stopped && text.size() - at >= utf8::kChunk) {
            if (chunks.isDue(at)) {
                const wide::ChunkStep step = utf8::transcodeValidChunksThroughWords(
                    bytes + at, text.size() - at, sink.end(), m_table->usualWords(),
                    m_table->encoder().ideographLength());
                at += step.taken;
                sink.continueAt(sink.end() + step.written);
                chunks.tried(step.taken, at);
            }
            // A character the stretch's end cuts waits for the next stretch.
            stopped = scan(std::min(chunks.stretch(), text.size() - at), false);
        }
    }
    if (!stopped)
        scan(text.size() - at, true);
    out.resize(reinterpret_cast<char *>(sink.end()) - out.constData());
    return stoppedAt;
}

} // namespace morvelle
