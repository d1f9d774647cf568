#include "PathFor.h"

#include "CharacterEncoder.h"
#include "CharacterTable.h"
#include "CharacterTablePath.h"
#include "LegacyDecodeTable.h"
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

// The lane the converter offers for legacy input and output, or nullptr.
std::unique_ptr<LegacyLane> legacyLaneFor(const StreamOffer &offer, const Encoding &input,
                                          const Encoding &output)
{
    if (!offer.legacyLanes || !LegacyDecodeTable::covers(input.family()) ||
        !LegacyDecodeTable::covers(output.family()))
        return nullptr;
    const CharacterEncoder encoder(output);
    return offer.legacyLanes(
        LegacyDecodeTable::of(input.family()).laneCodes(encoder.unitTable(), input == output));
}

} // namespace

ChosenPath pathFor(std::shared_ptr<const TextConverter> converter, const Encoding &input,
                   const Encoding &output)
{
    using Path = StreamRoute::Path;
    const Kernels kernels = activeKernels();
    if (input.isUtf8() && output.isUtf8())
        return {std::make_unique<Utf8DirectPath>(std::move(converter)),
                {Path::Utf8Direct, false, kernels}};
    const StreamOffer offer = converter->streamOffer();
    const bool tableInput =
        input.unitWidth() == 0 || (input.unitWidth() == 2 && hasDefiniteByteOrder(input));
    if (offer.characterTable && offer.characterTable->suitsUtf8Transcoding() && tableInput)
        return {std::make_unique<CharacterTablePath>(*offer.characterTable, input,
                                                     output.definiteAfter(input)),
                {Path::CharacterTable, false, kernels}};
    if (input.unitWidth() > 0 && !hasDefiniteByteOrder(input))
        return {std::make_unique<Utf16WorkingPath>(std::move(converter), input, output),
                {Path::Utf16Working, false, kernels}};
    std::unique_ptr<LegacyLane> lane = legacyLaneFor(offer, input, output);
    const bool withLane = lane != nullptr;
    return {std::make_unique<Utf8WorkingPath>(std::move(converter), input,
                                              output.definiteAfter(input), std::move(lane)),
            {Path::Utf8Working, withLane, kernels}};
}

} // namespace morvelle
