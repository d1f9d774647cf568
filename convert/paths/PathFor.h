#pragma once

#include "Encoding.h"
#include "StreamPath.h"
#include "StreamRoute.h"
#include "TextConverter.h"

#include <memory>

namespace morvelle
{

// The way through a stream conversion, and what it is.
struct ChosenPath {
    std::unique_ptr<StreamPath> path;
    StreamRoute route;
};

// The one place that chooses it, for the encodings and what the converter offers
// (TextConverter::streamOffer()), with the kernels conversions run now:
//   UTF-8 to UTF-8                     the converter's UTF-8 conversion (Utf8DirectPath);
//   a character table, from UTF-8,     each character to its converted bytes in one lookup
//   UTF-16LE, UTF-16BE, GBK, GB18030   (CharacterTablePath);
//   or Big5
//   "UTF-16" and "UTF-32"              through Qt's decoder, their byte order from their mark
//                                      (Utf16WorkingPath);
//   the rest                           read as UTF-8 (Utf8WorkingPath), legacy text to a legacy
//                                      output through the converter's lane where it has one; the
//                                      rest of a stream goes on to Utf16WorkingPath at a UTF-16
//                                      unit that UTF-8 cannot hold (a lone surrogate).
ChosenPath pathFor(std::shared_ptr<const TextConverter> converter, const Encoding &input,
                   const Encoding &output);

} // namespace morvelle
