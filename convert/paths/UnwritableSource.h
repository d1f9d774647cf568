#pragma once

#include "TextConverter.h"

#include <QByteArrayView>
#include <QStringView>
#include <vector>

namespace morvelle
{

// Where a character of a conversion's output that the output encoding cannot hold came from:
// the input character that produced it, at its offset in the converter's input (units of it).
// Within a piece of output made from one match, the characters of key and value are paired in
// order when both have as many; otherwise the piece's first character answers.
struct UnwritableSource {
    qsizetype inputOffset = 0;
    char32_t inputCodePoint = 0;
    char32_t outputCodePoint = 0;
};

// Every working path asks here: from the converter's pieces of this output (`sources`, as
// ConversionDetails has them, for the `input` it consumed converted into `output`)...
UnwritableSource unwritableSource(const std::vector<SourcePiece> &sources, QByteArrayView input,
                                  QByteArrayView output, qsizetype outputOffset);
UnwritableSource unwritableSource(const std::vector<SourcePiece> &sources, QStringView input,
                                  QStringView output, qsizetype outputOffset);

// ...or, where it converted without asking for them, converting `input` again to learn them
// (rare: the stream is failing).
UnwritableSource findUnwritableSource(const TextConverter &converter, QByteArrayView input,
                                      bool atEnd, QByteArrayView output, qsizetype outputOffset);
UnwritableSource findUnwritableSource(const TextConverter &converter, QStringView input, bool atEnd,
                                      QStringView output, qsizetype outputOffset);

} // namespace morvelle
