#pragma once

// What the stream converter tests share: outcomes QCOMPARE can show, conversions in one go or
// cut into blocks, and converters that are not character tables.

#include "HoldingConverter.h"
#include "StreamConverter.h"
#include "StreamError.h"
#include "TextConverter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace morvelle::streamtest
{

std::shared_ptr<const TextConverter> jf();
std::shared_ptr<const TextConverter> fj();

QByteArray encoded(const QString &text, const char *encoding);
QString decoded(const QByteArray &bytes, const char *encoding);

// The result of a conversion, or the error it ended with, in a form QCOMPARE can show.
struct Outcome {
    QByteArray bytes;
    std::optional<StreamError::Kind> kind;
    qint64 offset = -1;
    char32_t codePoint = 0;

    bool operator==(const Outcome &other) const
    {
        return kind == other.kind && offset == other.offset && codePoint == other.codePoint &&
               (kind || bytes == other.bytes);
    }
};

char *toString(const Outcome &outcome);

Outcome outcomeOf(auto &&conversion)
{
    Outcome outcome;
    try {
        outcome.bytes = conversion();
    } catch (const StreamError &error) {
        outcome.kind = error.kind();
        outcome.offset = error.byteOffset();
        outcome.codePoint = error.codePoint();
    }
    return outcome;
}

Outcome invalidAt(qint64 offset);
Outcome unencodableAt(qint64 offset, char32_t codePoint);

Outcome oneShot(const QByteArray &input, const QString &in, const QString &out,
                std::shared_ptr<const TextConverter> converter = jf());
// The input cut at the given points, fed block by block.
Outcome streamed(const QByteArray &input, const QList<qsizetype> &cuts, const QString &in,
                 const QString &out, std::shared_ptr<const TextConverter> converter = jf());
// The input in blocks of one size.
Outcome inBlocks(const QByteArray &input, qsizetype blockSize, const QString &in,
                 const QString &out, std::shared_ptr<const TextConverter> converter = jf());

// A converter whose keys span characters, as phrase dictionaries do: the longest key that starts
// at a place wins. It asks for what could still be the start of a key to be held back.
class PhraseConverter : public TextConverter
{
public:
    ConversionStep convertUtf8(QByteArrayView text, bool atEnd, QByteArray &out,
                               ConversionDetails *details) const override;
    ConversionStep convertUtf16(QStringView text, bool atEnd, QString &out,
                                ConversionDetails *details) const override;

private:
    qsizetype convert(QStringView text, bool atEnd, QString &out, ConversionDetails *details) const;
};

// A character table that changes nothing.
std::shared_ptr<const TextConverter> unchangingTable();

} // namespace morvelle::streamtest
