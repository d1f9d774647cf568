#include "StreamConverter.h"

#include "CharacterTableConverter.h"
#include "CharacterTablePath.h"
#include "Utf16WorkingPath.h"
#include "Utf8DirectPath.h"
#include "Utf8WorkingPath.h"

#include <algorithm>

namespace morvelle
{

namespace
{

constexpr qsizetype kHeadSize = 64 * 1024;

// UTF-16 and UTF-32 written without a stated byte order keep the input's, or are big-endian.
Encoding definiteOutput(const Encoding &output, const Encoding &input)
{
    if (output.byteOrder() != Encoding::ByteOrder::FromMark)
        return output;
    const bool inputOrdered = input.unitWidth() > 0;
    return output.withByteOrder(inputOrdered ? input.byteOrder() : Encoding::ByteOrder::BigEndian);
}

bool hasDefiniteByteOrder(const Encoding &encoding)
{
    return encoding.byteOrder() != Encoding::ByteOrder::FromMark;
}

std::unique_ptr<StreamPath> pathFor(std::shared_ptr<const TextConverter> converter,
                                    const Encoding &input, const Encoding &output)
{
    if (input.isUtf8() && output.isUtf8())
        return std::make_unique<Utf8DirectPath>(std::move(converter));
    const CharacterTable *table = characterTableOf(*converter);
    const bool tableInput =
        input.unitWidth() == 0 || (input.unitWidth() == 2 && hasDefiniteByteOrder(input));
    if (table && table->suitsUtf8Transcoding() && tableInput)
        return std::make_unique<CharacterTablePath>(*table, input, definiteOutput(output, input));
    // "UTF-16" and "UTF-32" through Qt, their byte order from their mark; the others are read
    // as UTF-8 straight (which the converters' fastest lanes take), as legacy text is.
    if (input.unitWidth() > 0 && !hasDefiniteByteOrder(input))
        return std::make_unique<Utf16WorkingPath>(std::move(converter), input, output);
    return std::make_unique<Utf8WorkingPath>(std::move(converter), input,
                                             definiteOutput(output, input));
}

} // namespace

StreamConverter::StreamConverter(std::shared_ptr<const TextConverter> converter,
                                 const Encoding &input, const Encoding &output)
    : m_path(pathFor(std::move(converter), input, output))
{
}

void StreamConverter::convert(QByteArrayView block, QByteArray &out)
{
    if (m_head.size() < kHeadSize)
        m_head.append(block.first(std::min(block.size(), kHeadSize - m_head.size())));
    m_path->convert(block, false, out);
}

void StreamConverter::finish(QByteArray &out)
{
    m_path->convert(QByteArrayView(), true, out);
}

QByteArray convertBytes(QByteArrayView bytes, std::shared_ptr<const TextConverter> converter,
                        const Encoding &input, const Encoding &output)
{
    StreamConverter stream(std::move(converter), input, output);
    QByteArray out;
    stream.convert(bytes, out);
    stream.finish(out);
    return out;
}

} // namespace morvelle
