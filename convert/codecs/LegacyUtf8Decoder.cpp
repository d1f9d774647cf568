/*
 * Turns legacy Chinese bytes into UTF-8 one piece at a time and maps UTF-8 offsets back to input
 * offsets. Decoding scans the piece in stretches, writing through a sink into a buffer that the
 * next call reuses, and notes where each stretch begins in both forms. Offset queries start from
 * those checkpoints and step over characters by their lengths, so they concern the latest piece
 * only, whose bytes must still be there.
 */
#include "LegacyUtf8Decoder.h"

#include "KernelDispatch.h"
#include "LegacyDecodeTable.h"
#include "LegacyScan.h"
#include "OutputTableSink.h"

#include <algorithm>

namespace morvelle
{

namespace
{

// Input bytes between checkpoints: finding an offset walks at most this far.
constexpr qsizetype kCheckpointSpacing = 4096;

// The output is UTF-8 either way; the source encoding's own encoder is needed only to tell which
// characters would be written back differently.
CharacterOutputTable utf8Table(const LegacyDecodeTable &keys, const Encoding &encoding,
                               bool markUnfaithful)
{
    if (!markUnfaithful)
        return CharacterOutputTable(&keys, nullptr, CharacterEncoder(Encoding::utf8()),
                                    CharacterOutputTable::SourceBytes::Ignore);
    return CharacterOutputTable(&keys, nullptr, CharacterEncoder(Encoding::utf8()),
                                CharacterOutputTable::SourceBytes::MarkUnfaithful,
                                CharacterEncoder(encoding));
}

} // namespace

LegacyUtf8Decoder::LegacyUtf8Decoder(const Encoding &encoding, bool markUnfaithful)
    : m_keys(LegacyDecodeTable::of(encoding.family())),
      m_table(utf8Table(m_keys, encoding, markUnfaithful))
{
}

LegacyUtf8Decoder::Decoded LegacyUtf8Decoder::decode(QByteArrayView piece, bool atEnd)
{
    return wide::withActiveKernel(
        [&](auto kernel) { return decodeWith<decltype(kernel)>(piece, atEnd); });
}

template <typename Kernel>
LegacyUtf8Decoder::Decoded LegacyUtf8Decoder::decodeWith(QByteArrayView piece, bool atEnd)
{
    // Only a view is kept, and the offset queries read through it later.
    m_piece = piece;
    m_checkpoints.clear();
    m_utf8.resize(OutputTableSink<Kernel>::room(piece.size()));
    auto *const start = reinterpret_cast<uchar *>(m_utf8.data());
    const auto *bytes = reinterpret_cast<const uchar *>(piece.data());
    OutputTableSink<Kernel> sink(m_table, start);
    Decoded decoded;
    qsizetype at = 0;
    while (at < piece.size()) {
        m_checkpoints.push_back({at, sink.end() - start});
        const qsizetype stretch = std::min(kCheckpointSpacing, piece.size() - at);
        // Only the last stretch can meet the true end of the input. A character split by an
        // earlier boundary is not an error: the next stretch starts at its first byte, since `at`
        // advances only by what was consumed.
        const bool last = at + stretch == piece.size();
        const ScanResult scan =
            scanLegacy<Kernel>(m_keys, bytes + at, stretch, atEnd && last, sink);
        if (scan.stoppedAt >= 0)
            decoded.errorAt = at + scan.stoppedAt; // the sink refuses only what Qt rejects
        // Stopping when nothing was consumed also keeps the loop from scanning the same bytes
        // forever.
        if (scan.stoppedAt >= 0 || scan.consumed == 0)
            break;
        at += scan.consumed;
        if (last && scan.consumed < stretch)
            break; // a character cut off by the end of the piece
    }
    decoded.utf8 = QByteArrayView(m_utf8).first(sink.end() - start);
    decoded.unfaithful = sink.sawMark();
    return decoded;
}

qsizetype LegacyUtf8Decoder::inputOffsetOf(qsizetype utf8Offset) const
{
    return inputOffsetsOf({utf8Offset}).front();
}

std::vector<qsizetype>
LegacyUtf8Decoder::inputOffsetsOf(const std::vector<qsizetype> &utf8Offsets) const
{
    std::vector<qsizetype> offsets;
    offsets.reserve(utf8Offsets.size());
    // Nothing was decoded yet, or the piece was empty, so each offset can only be 0.
    if (m_checkpoints.empty()) {
        offsets.assign(utf8Offsets.size(), 0);
        return offsets;
    }
    const auto *bytes = reinterpret_cast<const uchar *>(m_piece.data());
    auto checkpoint = m_checkpoints.begin();
    qsizetype input = 0;
    qsizetype utf8 = 0;
    // The position only moves forward from one wanted offset to the next, which is why they must
    // ascend.
    for (const qsizetype wanted : utf8Offsets) {
        // Jump to the last checkpoint at or before the offset wanted, if that is ahead.
        while (checkpoint != m_checkpoints.end() && checkpoint->utf8 <= wanted) {
            // The walk for an earlier offset may already have passed this checkpoint; jumping to
            // it would then go backwards.
            if (checkpoint->utf8 > utf8) {
                input = checkpoint->input;
                utf8 = checkpoint->utf8;
            }
            ++checkpoint;
        }
        qsizetype length = 0;
        // For GBK 41 D6 D0 (A中) and offset 4, the steps add 1 and then 3 UTF-8 bytes, and 1 and
        // then 2 input bytes, giving 3. Offsets must lie within the decoded text, as characterAt()
        // expects valid, complete characters.
        while (utf8 < wanted && input < m_piece.size()) {
            utf8 += utf8LengthAt(bytes + input, length);
            input += length;
        }
        offsets.push_back(input);
    }
    return offsets;
}

// The UTF-8 length of a character already decoded, and in `length` its own.
int LegacyUtf8Decoder::utf8LengthAt(const uchar *character, qsizetype &length) const
{
    const LegacyDecodeTable::Character found = m_keys.characterAt(character);
    length = found.length;
    if (character[0] < 0x80)
        return 1; // copied as it is, never looked up
    // A key of -1 means a supplementary character, which takes four bytes in UTF-8 and has no
    // entry in the table.
    return found.key >= 0 ? m_table[found.key].length() : 4;
}

} // namespace morvelle
