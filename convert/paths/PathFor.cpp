/*
 * Tries the routes in a fixed order and returns the first that fits the encodings and the
 * converter's offer, together with a record of the route and the active kernels. The order
 * matters, since one pair of encodings can fit several tests.
 */
#include "PathFor.h"

#include "CharacterTable.h"
#include "CharacterTablePath.h"
#include "Utf16WorkingPath.h"
#include "Utf8DirectPath.h"
#include "Utf8WorkingPath.h"

namespace morvelle
{

namespace
{

bool hasDefiniteByteOrder(const Encoding &encoding)
{
    return encoding.byteOrder() != Encoding::ByteOrder::FromMark;
}

} // namespace

ChosenPath pathFor(std::shared_ptr<const TextConverter> converter, const Encoding &input,
                   const Encoding &output)
{
    using Path = StreamRoute::Path;
    const Kernels kernels = activeKernels();
    if (input.isUtf8() && output.isUtf8())
        return {std::make_unique<Utf8DirectPath>(std::move(converter)),
                {Path::Utf8Direct, kernels}};
    const StreamOffer offer = converter->streamOffer();
    // A UTF-32 input fails here by its width, and a UTF-16 input without a set byte order by
    // hasDefiniteByteOrder, so neither takes the table route.
    const bool tableInput =
        input.unitWidth() == 0 || (input.unitWidth() == 2 && hasDefiniteByteOrder(input));
    if (offer.characterTable && offer.characterTable->suitsUtf8Transcoding() && tableInput)
        return {std::make_unique<CharacterTablePath>(*offer.characterTable, input,
                                                     output.definiteAfter(input)),
                {Path::CharacterTable, kernels}};
    // The output goes in unresolved, since its byte order may depend on a mark not yet read.
    if (input.unitWidth() > 0 && !hasDefiniteByteOrder(input))
        return {std::make_unique<Utf16WorkingPath>(std::move(converter), input, output),
                {Path::Utf16Working, kernels}};
    return {
        std::make_unique<Utf8WorkingPath>(std::move(converter), input, output.definiteAfter(input)),
        {Path::Utf8Working, kernels}};
}

} // namespace morvelle
