#include "Utf8OutputWriter.h"

#include "LegacyDecodeTable.h"
#include "OutputTableSink.h"
#include "Utf8Scan.h"
#include "Utf8Transcoding.h"

#include <stdexcept>

namespace morvelle
{

Utf8OutputWriter::Utf8OutputWriter(const Encoding &output) : m_output(output)
{
    if (LegacyDecodeTable::covers(output.family()))
        m_table.emplace(nullptr, nullptr, CharacterEncoder(output),
                        CharacterOutputTable::SourceBytes::Ignore);
    else if (!output.isUtf8())
        m_encoder.emplace(output);
}

qsizetype Utf8OutputWriter::write(QByteArrayView text, QByteArray &out)
{
    if (m_table)
        return writeThroughTable(text, out);
    if (!m_encoder) {
        out.append(text);
        return -1;
    }
    // Not QString::fromUtf8: it drops U+FEFF where a piece starts with it.
    QString units(text.size(), Qt::Uninitialized);
    const Utf8Step decoded = decodeUtf8(text, reinterpret_cast<char16_t *>(units.data()), true);
    if (decoded.errorAt >= 0)
        throw std::logic_error("a converter wrote invalid UTF-8");
    units.resize(decoded.written);
    const qsizetype failed = m_encoder->encode(units, out);
    return failed < 0 ? -1 : utf8OffsetOfUnit(text, failed);
}

qsizetype Utf8OutputWriter::writeThroughTable(QByteArrayView text, QByteArray &out)
{
    const qsizetype before = out.size();
    out.resize(before + OutputTableSink::room(text.size()));
    OutputTableSink sink(*m_table, reinterpret_cast<uchar *>(out.data()) + before);
    const ScanResult scan =
        scanUtf8(reinterpret_cast<const uchar *>(text.data()), text.size(), true, sink);
    out.resize(reinterpret_cast<char *>(sink.end()) - out.constData());
    if (scan.stoppedAt >= 0 && !scan.stoppedBySink)
        throw std::logic_error("a converter wrote invalid UTF-8");
    return scan.stoppedAt;
}

} // namespace morvelle
