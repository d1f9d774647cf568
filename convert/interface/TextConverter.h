#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

namespace morvelle
{

class CharacterTable;

// A place in converted text where the converter picked one of several candidates. Offsets and
// lengths count the output units of the call that reported it (UTF-8 bytes or UTF-16 units),
// from the start of what that call appended.
struct MarkedSpan {
    qsizetype offset = 0;
    qsizetype length = 0;
    QStringList candidates; // the text chosen first, then the other candidates
    QString source;         // the text it was converted from (after normalization)
};

// Where one piece of output came from: output from `outputOffset` on (to the next piece) was
// made from input from `inputOffset` on. Offsets count units of the call, as for MarkedSpan.
struct SourcePiece {
    qsizetype inputOffset = 0;
    qsizetype outputOffset = 0;
};

// What a caller may ask a conversion to report besides its output; both cost time, so they are
// collected only when asked for.
struct ConversionDetails {
    bool wantMarks = false;
    bool wantSources = false;
    std::vector<MarkedSpan> marks;    // in output order
    std::vector<SourcePiece> sources; // in order, first at 0/0 (when anything was converted)
};

// The outcome of one call.
struct ConversionStep {
    // Input units converted. The rest could still be part of a match with what follows: the
    // caller offers it again, with more text after it. With `atEnd`, all of the input (up to an
    // invalid byte) is converted.
    qsizetype consumed = 0;
    // UTF-8 only: the offset of the first byte that is not valid UTF-8 (a sequence cut off by
    // the end of the input counts when `atEnd`), or -1. Conversion stops there; what was
    // appended before it is the conversion of the text before it.
    qsizetype invalidAt = -1;
};

// What a converter offers a stream besides its two conversions, for pathFor() to choose from.
struct StreamOffer {
    // The converter maps every UTF-16 unit through this table alone, and may be folded into a
    // stream's own lookups.
    const CharacterTable *characterTable = nullptr;
};

// One conversion (a character table, a phrase configuration), usable from any thread. Calls are
// independent: the same text, cut anywhere into pieces that are each offered with what was not
// consumed before them, converts to the same output as the whole.
class TextConverter
{
public:
    virtual ~TextConverter() = default;

    // UTF-8 to UTF-8, validated as it goes (judged as Qt's decoder judges: no overlong forms, no
    // encoded surrogates, nothing above U+10FFFF). Appends to `out`.
    virtual ConversionStep convertUtf8(QByteArrayView text, bool atEnd, QByteArray &out,
                                       ConversionDetails *details = nullptr) const = 0;

    // UTF-16 to UTF-16. Unpaired surrogates are copied as they are. Appends to `out`.
    virtual ConversionStep convertUtf16(QStringView text, bool atEnd, QString &out,
                                        ConversionDetails *details = nullptr) const = 0;

    // Whether a text may be cut at `at`, an offset in its units: converting the text before it
    // and the text from it apart gives what converting them together gives, whatever came before
    // the text and comes after it (so work on a long input can be shared out). A converter that
    // cannot tell says no.
    virtual bool isSafeCut(QByteArrayView /*utf8*/, qsizetype /*at*/) const { return false; }
    virtual bool isSafeCut(QStringView /*utf16*/, qsizetype /*at*/) const { return false; }

    // What it offers streams beyond the two conversions: nothing, unless it says so.
    virtual StreamOffer streamOffer() const { return {}; }
};

} // namespace morvelle
