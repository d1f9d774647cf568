#pragma once

#include "CharacterOutputTable.h"
#include "CharacterTable.h"
#include "Encoding.h"
#include "PendingInput.h"
#include "Scanning.h"
#include "StreamPath.h"

namespace morvelle
{

class LegacyDecodeTable;
template <typename Kernel> class OutputTableSink;

// A character table's conversion from UTF-8, UTF-16LE, UTF-16BE, GBK, GB18030 or Big5 to any
// encoding in one pass:
// each input character is validated as it is read and replaced by the bytes of its converted
// character, which one lookup gives (CharacterOutputTable). Where input and output are the same
// encoding, a character the table leaves as it was keeps its bytes. Only characters cut off by
// the end of a block wait for the next.
class CharacterTablePath : public StreamPath
{
public:
    // UTF-16 input and the output encoding in a definite byte order. The table must suit UTF-8
    // transcoding (it keeps ASCII and surrogate halves as they are).
    CharacterTablePath(CharacterTable table, const Encoding &input, const Encoding &output);

    void convert(QByteArrayView block, bool atEnd, QByteArray &out) override;

private:
    template <typename Kernel>
    ScanResult scan(const uchar *bytes, qsizetype size, bool atEnd,
                    OutputTableSink<Kernel> &sink) const;
    qsizetype convertPiece(QByteArrayView piece, qint64 start, bool atEnd, QByteArray &out);
    template <typename Kernel>
    qsizetype convertPieceWith(QByteArrayView piece, qint64 start, bool atEnd, QByteArray &out);
    qsizetype mapUtf16Units(QByteArrayView piece, qint64 start, bool atEnd, QByteArray &out) const;
    char32_t inputCharacterAt(const uchar *bytes, qsizetype size) const;

    CharacterTable m_conversion;
    Encoding m_input;
    Encoding m_output;
    const LegacyDecodeTable *m_legacyInput;
    bool m_utf16Input;
    CharacterOutputTable m_table;
    PendingInput m_pending;
};

} // namespace morvelle
