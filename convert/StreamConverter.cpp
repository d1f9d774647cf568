/*
 * Runs encoded blocks through a character table into another encoding and holds back whatever a
 * block cuts off. convert and finish both end in step, finish with an empty last block, and step
 * takes the way fixed at construction: straight from UTF-8 to UTF-8, or through decoder, table and
 * encoder by way of m_units. The direct way keeps a cut sequence's bytes in m_carry and counts
 * input in m_position; the other keeps at most one high surrogate in m_units, with its input
 * offset in m_heldOffset.
 */
#include "StreamConverter.h"

#include "Converter.h"
#include "Utf8Transcoding.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <stdexcept>

namespace morvelle
{

namespace
{

constexpr char16_t kByteOrderMark = 0xFEFF;
// A carried sequence has at least one byte already, so three more from the next block complete
// even the longest.
constexpr qsizetype kLongestUtf8Sequence = 4;

bool isUtf8(const QString &encoding)
{
    // Qt's lookup accepts spellings such as "utf8" and gives no value for a name it does not know,
    // which compares unequal to Utf8.
    return QStringConverter::encodingForName(encoding.toLatin1().constData()) ==
           QStringConverter::Utf8;
}

QString checkedEncoding(const QString &name)
{
    if (!StreamConverter::isSupportedEncoding(name))
        throw std::invalid_argument("unknown encoding: " + name.toStdString());
    return StreamConverter::canonicalEncodingName(name);
}

// A surrogate pair gives one code point (D840 DC00 gives U+20000); a half without its partner
// gives its own value, so the error can still name it.
char32_t codePointAt(QStringView units, qsizetype index)
{
    const QChar unit = units[index];
    if (unit.isHighSurrogate() && index + 1 < units.size() && units[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, units[index + 1]);
    return unit.unicode();
}

} // namespace

StreamConverter::StreamConverter(const Dictionary &dictionary, const QString &inputEncoding,
                                 const QString &outputEncoding)
    : m_table(dictionary.table()), m_inputEncoding(checkedEncoding(inputEncoding)),
      m_outputEncoding(checkedEncoding(outputEncoding)),
      m_direct(isUtf8(m_inputEncoding) && isUtf8(m_outputEncoding) &&
               m_table.suitsUtf8Transcoding()),
      m_dropLeadingBom(false), m_decoder(m_inputEncoding), m_encoder(m_outputEncoding)
{
    m_dropLeadingBom = !m_encoder.canEncode(kByteOrderMark);
}

bool StreamConverter::isSupportedEncoding(const QString &name)
{
    // ICU reads an empty name as "the platform's default", which no user means.
    if (name.trimmed().isEmpty())
        return false;
    const QByteArray latin1 = name.toLatin1();
    return QStringDecoder(latin1.constData()).isValid() &&
           QStringEncoder(latin1.constData()).isValid();
}

// A name Qt cannot decode comes back unchanged, so checkedEncoding tests for support first.
QString StreamConverter::canonicalEncodingName(const QString &name)
{
    const QStringDecoder decoder(name.toLatin1().constData());
    return decoder.isValid() ? QString::fromLatin1(decoder.name()) : name;
}

void StreamConverter::convert(QByteArrayView block, QByteArray &out)
{
    step(block, false, out);
}

void StreamConverter::finish(QByteArray &out)
{
    step(QByteArrayView(), true, out);
}

void StreamConverter::step(QByteArrayView block, bool atEnd, QByteArray &out)
{
    if (m_direct)
        transcodeUtf8(block, atEnd, out);
    else
        convertThroughUtf16(block, atEnd, out);
}

void StreamConverter::transcodeUtf8(QByteArrayView block, bool atEnd, QByteArray &out)
{
    qsizetype from = 0;
    if (!m_carry.isEmpty()) {
        // Finish the sequence the previous block cut off, with the few bytes it still needs.
        const qsizetype taken = std::min<qsizetype>(block.size(), kLongestUtf8Sequence - 1);
        QByteArray joined = m_carry;
        joined.append(block.first(taken));
        // Only when the block has nothing beyond the joined bytes may a sequence cut off at their
        // end count as the end of input.
        const bool last = atEnd && taken == block.size();
        const qsizetype used = transcodeUtf8Piece(joined, m_position - m_carry.size(), last, out);
        if (used < m_carry.size()) { // the block was too short to finish it
            m_carry = joined.sliced(used);
            m_position += block.size();
            return;
        }
        // Bytes of the block already converted with the carry. With E4 BD carried and a block A0
        // E4 BD 41, the joined piece is E4 BD A0 E4 BD; 3 bytes are used, so the rest starts at 3
        // - 2 = 1 and reads the second E4 BD again, now whole with its 41 to judge.
        from = used - m_carry.size();
        m_carry.clear();
    }
    const QByteArrayView rest = block.sliced(from);
    // m_position is still the offset of the block's first byte here; it moves on only after the
    // call, or error offsets would be a block too high.
    const qsizetype used = transcodeUtf8Piece(rest, m_position + from, atEnd, out);
    m_carry = rest.sliced(used).toByteArray();
    m_position += block.size();
}

qsizetype StreamConverter::transcodeUtf8Piece(QByteArrayView piece, qint64 offset, bool atEnd,
                                              QByteArray &out)
{
    const qsizetype before = out.size();
    out.resize(before + utf8TranscodingCapacity(piece.size()));
    const Utf8Step step = morvelle::transcodeUtf8(piece, out.data() + before, m_table, atEnd);
    // Trimmed before the error check, so that a throw leaves no unwritten room at the end of the
    // output.
    out.resize(before + step.written);
    if (step.errorAt >= 0)
        throw StreamError::invalidInput(m_inputEncoding, offset + step.errorAt);
    return step.consumed;
}

void StreamConverter::convertThroughUtf16(QByteArrayView block, bool atEnd, QByteArray &out)
{
    const qsizetype held = m_units.size();
    const qint64 badByte = m_decoder.decode(block, atEnd, m_units);
    char16_t *units = reinterpret_cast<char16_t *>(m_units.data());
    // Only the new units are converted: a held one went through the table with its own block. The
    // pointer is taken after decoding, which may have moved the buffer.
    convertUnits(units + held, units + held, m_units.size() - held, m_table);

    qsizetype end = m_units.size();
    if (!atEnd && badByte < 0 && end > 0 && m_units[end - 1].isHighSurrogate())
        --end; // its partner comes with the next block
    qsizetype from = 0;
    if (m_atStart && end > 0) {
        m_atStart = false;
        if (m_dropLeadingBom && m_units[0] == QChar(kByteOrderMark))
            from = 1;
    }

    const qsizetype failed = m_encoder.encode(QStringView(m_units).sliced(from, end - from), out);
    if (failed >= 0) {
        const qsizetype index = from + failed;
        throw StreamError::unencodableCharacter(m_outputEncoding, offsetOfUnit(index, held),
                                                codePointAt(m_units, index));
    }
    // Reported only after the units before the bad byte are encoded, so a character the output
    // cannot hold wins when it comes earlier in the input.
    if (badByte >= 0)
        throw StreamError::invalidInput(m_inputEncoding, badByte);

    if (end < m_units.size()) {
        // The offset must be taken now, while the decoder still knows this block. If the block
        // gave no new unit, end is 0 and held is 1, and the surrogate keeps the offset it had.
        m_heldOffset = offsetOfUnit(end, held);
        m_units[0] = m_units[end];
        m_units.resize(1);
    } else {
        m_units.resize(0);
    }
}

qint64 StreamConverter::offsetOfUnit(qsizetype index, qsizetype held)
{
    return index < held ? m_heldOffset : m_decoder.offsetOfUnit(index - held);
}

// finish is what reports input that ends inside a character; convert alone would leave it held.
QByteArray convertBytes(QByteArrayView bytes, const Dictionary &dictionary,
                        const QString &inputEncoding, const QString &outputEncoding)
{
    StreamConverter converter(dictionary, inputEncoding, outputEncoding);
    QByteArray out;
    converter.convert(bytes, out);
    converter.finish(out);
    return out;
}

} // namespace morvelle
