/*
 * Exercises the C interface as a client would and checks that its ways of converting agree. The
 * first byte picks the conversion and the next two the sizes of the stream's pieces; the rest is
 * the text. The text is converted whole and streamed, and both must give the same output or the
 * same error. After an error, the stream's earlier output is checked against the text before it;
 * after a success, the buffer and marked forms are checked against the whole one.
 */
#include "LibraryCheck.h"

#include "morvelle.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace morvelle
{

namespace
{

// Memory handed out by the library goes back through morvelle_free(), not delete; this serves
// strings and marked texts alike.
struct Free {
    void operator()(void *p) const { morvelle_free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, Free>;

// The outcome of converting: the output, or the error's code and offset.
struct Outcome {
    bool ok = false;
    std::string output;
    int code = MORVELLE_OK;
    long long offset = -1;
};

// Takes over both pointers first, so that no return leaks either. A null output means failure, and
// the code and offset are read while the error is still owned.
Outcome outcomeOf(char *output, std::size_t length, char *error)
{
    const Owned<char> ownedOutput(output), ownedError(error);
    if (!output)
        return {false, {}, morvelle_error_code(error), morvelle_error_offset(error)};
    // Built with the length, since the output may contain zero bytes.
    return {true, std::string(output, length), MORVELLE_OK, -1};
}

Outcome convertWhole(morvelle_converter *c, bool records, const std::string &text)
{
    char *error = nullptr;
    std::size_t length = 0;
    char *output = records
                       ? morvelle_ambiguity_records(c, text.data(), text.size(), &length, &error)
                       : morvelle_convert(c, text.data(), text.size(), &length, &error);
    return outcomeOf(output, length, error);
}

bool take(morvelle_stream *s, std::string &joined)
{
    std::size_t length = 0;
    // A null piece adds nothing to joined.
    const Owned<char> piece(morvelle_stream_take(s, &length, nullptr));
    if (piece)
        joined.append(piece.get(), length);
    return piece != nullptr;
}

// The stream's joined output, or its first error (its output then is what it took out).
Outcome convertStreamed(morvelle_converter *c, bool records, const std::string &text,
                        const unsigned char sizes[2], std::string &taken)
{
    const std::unique_ptr<morvelle_stream, void (*)(morvelle_stream *)> stream(
        morvelle_stream_open(c, records ? MORVELLE_STREAM_RECORDS : 0u, nullptr),
        morvelle_stream_close);
    Outcome outcome;
    // Set at most once: feeding stops at the first failure, and finishing is tried only when
    // feeding went well.
    char *error = nullptr;
    int status = MORVELLE_OK;
    for (std::size_t at = 0, k = 0; status == MORVELLE_OK && at < text.size(); ++k) {
        // Empty pieces are fed too, but never only they.
        const std::size_t step = sizes[0] == 0 && sizes[1] == 0 ? text.size() : sizes[k % 2];
        // With sizes 0 and 5, a text of 8 bytes is fed as 0, 5, 0 and 3.
        const std::size_t size = std::min(step, text.size() - at);
        status = morvelle_stream_feed(stream.get(), text.data() + at, size, &error);
        at += size;
        // Taken even when the feed failed, since the caller compares what was converted before the
        // error.
        take(stream.get(), taken);
    }
    // An empty text skips the loop and comes straight here, so it is a stream that is finished
    // without being fed.
    if (status == MORVELLE_OK) {
        status = morvelle_stream_finish(stream.get(), &error);
        take(stream.get(), taken);
    }
    const Owned<char> ownedError(error);
    outcome.ok = status == MORVELLE_OK;
    outcome.code = status;
    // After a success this has to give -1, the offset outcomeOf() sets, or equal conversions would
    // compare as different.
    outcome.offset = morvelle_error_offset(error);
    // On failure the output stays empty, as in the whole conversion; what did come out remains in
    // taken.
    if (outcome.ok)
        outcome.output = taken;
    return outcome;
}

std::string describe(const Outcome &outcome)
{
    if (outcome.ok)
        return std::to_string(outcome.output.size()) + " bytes";
    return "error " + std::to_string(outcome.code) + " at " + std::to_string(outcome.offset);
}

std::string checkWholeForms(morvelle_converter *c, const std::string &text,
                            const std::string &expected)
{
    // The extra byte is needed beyond the text itself: for 5 bytes of output a buffer of 6 must
    // do, and one of 5 must be refused below.
    std::vector<char> buffer(expected.size() + 1);
    std::size_t length = 0;
    if (morvelle_convert_into(c, text.data(), text.size(), buffer.data(), buffer.size(), &length,
                              nullptr) != MORVELLE_OK ||
        std::string(buffer.data(), length) != expected)
        return "morvelle_convert_into() differs from morvelle_convert()";
    // The refusal must still set length, so that a caller can allocate and try again.
    if (morvelle_convert_into(c, text.data(), text.size(), buffer.data(), expected.size(), &length,
                              nullptr) != MORVELLE_ERROR_BUFFER_TOO_SMALL ||
        length != expected.size())
        return "a buffer one byte short is not reported with the length it needs";

    const Owned<morvelle_marked_text> marked(
        morvelle_convert_marked(c, text.data(), text.size(), nullptr));
    if (!marked || std::string(marked->text, marked->length) != expected)
        return "morvelle_convert_marked() differs from morvelle_convert()";
    // End of the previous mark. Marks may touch but not overlap: after one at 3 of length 6, the
    // next may start at 9, not at 8.
    std::size_t end = 0;
    for (std::size_t k = 0; k < marked->mark_count; ++k) {
        const morvelle_mark &mark = marked->marks[k];
        // The order of the tests matters: the count is checked before the first candidate is read,
        // and the bounds and lengths before the bytes are compared.
        if (mark.offset < end || mark.offset + mark.length > marked->length ||
            mark.candidate_count == 0 || std::strlen(mark.candidates[0]) != mark.length ||
            std::memcmp(marked->text + mark.offset, mark.candidates[0], mark.length) != 0)
            return "mark " + std::to_string(k) +
                   " is out of order, outside the text or not its "
                   "first candidate";
        end = mark.offset + mark.length;
    }
    return {};
}

} // namespace

std::string checkLibraryCase(const unsigned char *data, std::size_t size)
{
    // Three bytes are the header; a text of no bytes is still a case.
    if (size < 3)
        return {};
    // Opened once for all cases, and closed at exit (so that the leak checker sees no leak).
    using Converter = std::unique_ptr<morvelle_converter, void (*)(morvelle_converter *)>;
    // Kept in the order of the list, with a null where opening failed, so that an index means the
    // same conversion in both.
    static const std::vector<Converter> converters = [] {
        std::vector<Converter> opened;
        std::size_t count = 0;
        const morvelle_conversion *all = morvelle_conversions(&count);
        for (std::size_t k = 0; k < count; ++k)
            opened.emplace_back(morvelle_open(all[k].id, nullptr), morvelle_close);
        return opened;
    }();
    std::size_t count = 0;
    const morvelle_conversion *listed = morvelle_conversions(&count);
    // The low seven bits choose, wrapping around the number of conversions. The byte 0x85 gives 5
    // before wrapping, with the top bit left for records.
    const std::size_t chosen = (data[0] & 0x7F) % converters.size();
    morvelle_converter *c = converters[chosen].get();
    if (!c)
        return "a listed conversion does not open";
    // The first byte's top bit asks for the --ambiguities records instead of the text (of
    // phrase-level conversions: the others have none to give).
    const bool records = (data[0] & 0x80) != 0 && listed[chosen].phrase_level;
    const std::string text(reinterpret_cast<const char *>(data) + 3, size - 3);

    const Outcome whole = convertWhole(c, records, text);
    std::string taken;
    const Outcome streamed = convertStreamed(c, records, text, data + 1, taken);
    const std::string name = morvelle_converter_name(c);
    if (whole.ok != streamed.ok || whole.code != streamed.code || whole.offset != streamed.offset ||
        whole.output != streamed.output)
        return name + ": streamed " + describe(streamed) + ", whole " + describe(whole);
    if (!whole.ok) {
        // The input is arbitrary bytes, so invalid UTF-8 is the one failure to expect.
        if (whole.code != MORVELLE_ERROR_INVALID_UTF8)
            return name + ": " + describe(whole) + " for text";
        // What the stream gave before the error is the conversion of the text before it.
        const Outcome before =
            convertWhole(c, false, text.substr(0, static_cast<std::size_t>(whole.offset)));
        // For the bytes 61 62 FF the error is at 2, so the first two must convert without error
        // and equal what was taken. In a records run, taken holds records and not text, so it is
        // not compared.
        if (!records && (!before.ok || before.output != taken))
            return name + ": the stream's output before the error is not the text before it";
        return {};
    }
    // The remaining forms give text, which records cannot be compared with.
    if (records)
        return {};
    const std::string fault = checkWholeForms(c, text, whole.output);
    return fault.empty() ? fault : name + ": " + fault;
}

} // namespace morvelle
