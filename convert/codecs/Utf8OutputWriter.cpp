#include "Utf8OutputWriter.h"

#include "KernelDispatch.h"
#include "LegacyDecodeTable.h"
#include "OutputTableSink.h"
#include "Utf8Scan.h"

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

// Valid UTF-8 as UTF-16 or UTF-32, which hold every character: nothing can fail.
template <int Width, bool LittleEndian> void appendUnits(QByteArrayView text, QByteArray &out)
{
    const qsizetype before = out.size();
    out.resize(before + text.size() * Width); // never more units than bytes
    auto *const first = reinterpret_cast<uchar *>(out.data()) + before;
    uchar *write = first;
    const auto *bytes = reinterpret_cast<const uchar *>(text.data());
    for (qsizetype at = 0; at < text.size();) {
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
    out.truncate(before + (write - first));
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
    if (m_output.unitWidth() == 2)
        little ? appendUnits<2, true>(text, out) : appendUnits<2, false>(text, out);
    else
        little ? appendUnits<4, true>(text, out) : appendUnits<4, false>(text, out);
    return -1;
}

qsizetype Utf8OutputWriter::writeThroughTable(QByteArrayView text, QByteArray &out)
{
    return wide::withActiveKernel(
        [&](auto kernel) { return writeThroughTableWith<decltype(kernel)>(text, out); });
}

template <typename Kernel>
qsizetype Utf8OutputWriter::writeThroughTableWith(QByteArrayView text, QByteArray &out)
{
    const qsizetype before = out.size();
    out.resize(before + OutputTableSink<Kernel>::room(text.size()));
    OutputTableSink<Kernel> sink(*m_table, reinterpret_cast<uchar *>(out.data()) + before);
    const ScanResult scan =
        scanUtf8<Kernel>(reinterpret_cast<const uchar *>(text.data()), text.size(), true, sink);
    out.resize(reinterpret_cast<char *>(sink.end()) - out.constData());
    if (scan.stoppedAt >= 0 && !scan.stoppedBySink)
        throw std::logic_error("a converter wrote invalid UTF-8");
    return scan.stoppedAt;
}

} // namespace morvelle
