// morvelle.hpp: libmorvelle for C++17 and later, a thin layer over morvelle.h with nothing of Qt:
// std::string_view in, std::string out, failures as morvelle::Error, handles that close
// themselves.
//
//     morvelle::Converter converter("s2twp");
//     std::string traditional = converter.convert("软件和鼠标"); // 軟體和滑鼠
//
// Everything here is inline: it links against the C symbols of libmorvelle.so.1 only.
#ifndef MORVELLE_HPP
#define MORVELLE_HPP

#include "morvelle.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvelle
{
// The inline namespace keeps these names apart from the library's internal ones.
inline namespace v1
{

// A failure of the library: what() is its message, code() a morvelle_status, and offset() the
// byte offset of the first invalid byte for MORVELLE_ERROR_INVALID_UTF8.
class Error : public std::runtime_error
{
public:
    Error(int code, const std::string &message, std::optional<std::size_t> offset)
        : std::runtime_error(message), m_code(code), m_offset(offset)
    {
    }

    int code() const noexcept { return m_code; }
    std::optional<std::size_t> offset() const noexcept { return m_offset; }

private:
    int m_code;
    std::optional<std::size_t> m_offset;
};

namespace detail
{

struct Free {
    void operator()(void *p) const noexcept { morvelle_free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, Free>;

// Takes a message the library set and throws it as an Error.
[[noreturn]] inline void raise(char *error)
{
    const Owned<char> owned(error);
    if (!error)
        throw Error(MORVELLE_ERROR_INTERNAL, "libmorvelle failed without a message", {});
    const long long offset = morvelle_error_offset(error);
    throw Error(morvelle_error_code(error), error,
                offset >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(offset))
                            : std::nullopt);
}

inline void check(int status, char *error)
{
    if (status != MORVELLE_OK)
        raise(error);
}

inline std::string takeText(char *text, std::size_t length, char *error)
{
    if (!text)
        raise(error);
    const Owned<char> owned(text);
    return std::string(text, length);
}

} // namespace detail

// A place where no phrase decided: bytes [offset, offset + length) of the converted text are
// candidates[0]; the others follow.
struct Mark {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::vector<std::string> candidates;
};

struct MarkedText {
    std::string text;
    std::vector<Mark> marks; // in order of offset
};

struct ConversionInfo {
    std::string id;
    std::string description;
    std::string reverseId;
    bool phraseLevel = false;
};

// One text converted piece by piece; see Converter::stream().
class Stream
{
public:
    // Converts the next piece as far as it can be yet.
    void feed(std::string_view piece)
    {
        char *error = nullptr;
        detail::check(morvelle_stream_feed(m_stream.get(), piece.data(), piece.size(), &error),
                      error);
    }
    // The output made since the last take.
    std::string take()
    {
        char *error = nullptr;
        std::size_t length = 0;
        char *text = morvelle_stream_take(m_stream.get(), &length, &error);
        return detail::takeText(text, length, error);
    }
    // Ends the input; take() gives the rest afterwards.
    void finish()
    {
        char *error = nullptr;
        detail::check(morvelle_stream_finish(m_stream.get(), &error), error);
    }

private:
    friend class Converter;
    struct Close {
        void operator()(morvelle_stream *s) const noexcept { morvelle_stream_close(s); }
    };
    explicit Stream(morvelle_stream *stream) : m_stream(stream) {}
    std::unique_ptr<morvelle_stream, Close> m_stream;
};

// A conversion, opened once: by a listed name ("s2t", "s2twp", "jf") or a configuration file's
// path, with morvelle-convert -c's lookup. Threads may share one (its methods are const).
class Converter
{
public:
    // `searchFolders` are morvelle-convert's --path folders (see morvelle_open_with()).
    explicit Converter(const std::string &idOrPath, unsigned flags = 0,
                       const std::vector<std::string> &searchFolders = {})
    {
        std::vector<const char *> folders;
        for (const std::string &folder : searchFolders)
            folders.push_back(folder.c_str());
        folders.push_back(nullptr);
        char *error = nullptr;
        m_converter.reset(morvelle_open_with(idOrPath.c_str(), flags, folders.data(), &error));
        if (!m_converter)
            detail::raise(error);
    }

    std::string name() const { return morvelle_converter_name(m_converter.get()); }

    std::string convert(std::string_view text) const
    {
        char *error = nullptr;
        std::size_t length = 0;
        char *out = morvelle_convert(m_converter.get(), text.data(), text.size(), &length, &error);
        return detail::takeText(out, length, error);
    }

    // The converted text with the places where a character had several candidates.
    MarkedText convertMarked(std::string_view text) const
    {
        char *error = nullptr;
        const detail::Owned<morvelle_marked_text> marked(
            morvelle_convert_marked(m_converter.get(), text.data(), text.size(), &error));
        if (!marked)
            detail::raise(error);
        MarkedText result{std::string(marked->text, marked->length), {}};
        result.marks.reserve(marked->mark_count);
        for (std::size_t k = 0; k < marked->mark_count; ++k) {
            const morvelle_mark &mark = marked->marks[k];
            result.marks.push_back({mark.offset,
                                    mark.length,
                                    {mark.candidates, mark.candidates + mark.candidate_count}});
        }
        return result;
    }

    // The JSON lines of morvelle-convert --ambiguities (phrase-level conversions).
    std::string ambiguityRecords(std::string_view text) const
    {
        char *error = nullptr;
        std::size_t length = 0;
        char *out = morvelle_ambiguity_records(m_converter.get(), text.data(), text.size(), &length,
                                               &error);
        return detail::takeText(out, length, error);
    }

    // A stream of pieces; with MORVELLE_STREAM_RECORDS, of --ambiguities records.
    Stream stream(unsigned flags = 0) const
    {
        char *error = nullptr;
        morvelle_stream *stream = morvelle_stream_open(m_converter.get(), flags, &error);
        if (!stream)
            detail::raise(error);
        return Stream(stream);
    }

private:
    struct Close {
        void operator()(morvelle_converter *c) const noexcept { morvelle_close(c); }
    };
    std::unique_ptr<morvelle_converter, Close> m_converter;
};

// Converts one text with a conversion opened for the call.
inline std::string convert(std::string_view text, const std::string &idOrPath)
{
    return Converter(idOrPath).convert(text);
}

inline std::vector<ConversionInfo> conversions()
{
    std::size_t count = 0;
    const morvelle_conversion *list = morvelle_conversions(&count);
    std::vector<ConversionInfo> all;
    all.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        all.push_back(
            {list[k].id, list[k].description, list[k].reverse_id, list[k].phrase_level != 0});
    return all;
}

inline std::string_view version()
{
    return morvelle_version();
}

inline std::string_view dataVersion()
{
    return morvelle_data_version();
}

} // namespace v1
} // namespace morvelle

#endif // MORVELLE_HPP
