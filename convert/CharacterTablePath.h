#pragma once

#include "CharacterOutputTable.h"
#include "CharacterTable.h"
#include "Encoding.h"
#include "PendingInput.h"
#include "StreamPath.h"

namespace morvelle
{

class LegacyDecodeTable;

// A character table's conversion from UTF-8, GBK, GB18030 or Big5 to any encoding in one pass:
// each input character is validated as it is read and replaced by the bytes of its converted
// character, which one lookup gives (CharacterOutputTable). Where input and output are the same
// encoding, a character the table leaves as it was keeps its bytes. Only characters cut off by
// the end of a block wait for the next.
class CharacterTablePath : public StreamPath
{
public:
    // The output encoding in a definite byte order. The table must suit UTF-8 transcoding (it
    // keeps ASCII and surrogate halves as they are).
    CharacterTablePath(CharacterTable table, const Encoding &input, const Encoding &output);

    void convert(QByteArrayView block, bool atEnd, QByteArray &out) override;

private:
    qsizetype convertPiece(QByteArrayView piece, qint64 start, bool atEnd, QByteArray &out);

    CharacterTable m_conversion;
    Encoding m_input;
    Encoding m_output;
    const LegacyDecodeTable *m_legacyInput;
    CharacterOutputTable m_table;
    PendingInput m_pending;
};

} // namespace morvelle
