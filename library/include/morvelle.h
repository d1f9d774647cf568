/* morvelle.h: the C interface of libmorvelle, Morvelle's Chinese simplified/traditional
 * conversions (phrase by phrase with OpenCC's configurations and dictionaries built in, or
 * character by character with Morvelle's own two dictionaries).
 *
 * Text is UTF-8 in and UTF-8 out; every byte that is not a converted character comes out as it
 * went in. Nothing here aborts the caller or prints: a function that fails returns NULL (or an
 * error code) and, when `error` is not NULL, sets `*error` to a message in English, which the
 * caller frees with morvelle_free(). morvelle_error_code() and morvelle_error_offset() read
 * what kind of failure a message reports and, for invalid input, the byte offset.
 *
 * Threads: a converter may be shared by any number of threads at once, each converting its own
 * text; it must not be closed while a call on it runs. A stream belongs to one thread at a time.
 * Everything returned is the caller's own and lives until freed.
 *
 * Link with `pkg-config --cflags --libs morvelle`, or in CMake `find_package(Morvelle)` and the
 * target Morvelle::morvelle. The symbols are versioned (MORVELLE_1); the soname is
 * libmorvelle.so.1. */
#ifndef MORVELLE_H
#define MORVELLE_H

#include <stddef.h>

#if defined(__GNUC__) && !defined(_WIN32)
#define MORVELLE_API __attribute__((visibility("default")))
#else
#define MORVELLE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A conversion, opened once and used for any number of texts. */
typedef struct morvelle_converter morvelle_converter;
/* One text converted piece by piece, for input that arrives or is read in parts. */
typedef struct morvelle_stream morvelle_stream;

/* What a failure was; morvelle_error_code() of its message, or the value a function returns. */
enum morvelle_status {
    MORVELLE_OK = 0,
    /* No conversion of that name and no such file, or a configuration or dictionary that could
     * not be read (the message names the file and line); also a MORVELLE_KERNELS setting this
     * machine cannot follow (see morvelle-convert(1)). */
    MORVELLE_ERROR_CONFIGURATION = 1,
    /* The input is not UTF-8; morvelle_error_offset() gives the offset of its first bad byte (a
     * sequence cut off by the end of the text counts). The CLI reports the same offset. */
    MORVELLE_ERROR_INVALID_UTF8 = 2,
    /* morvelle_convert_into(): the output does not fit; *out_length holds the size it needs. */
    MORVELLE_ERROR_BUFFER_TOO_SMALL = 3,
    /* A NULL where a value is needed, marks asked of a character-by-character conversion, a
     * stream fed after it finished or failed. */
    MORVELLE_ERROR_USAGE = 4,
    MORVELLE_ERROR_OUT_OF_MEMORY = 5,
    /* Anything else that went wrong inside the library; the message says what. */
    MORVELLE_ERROR_INTERNAL = 6
};

/* ---- Opening ---------------------------------------------------------------------------- */

/* Opens a conversion by the name morvelle-convert's -c takes, with the same lookup (see
 * morvelle-convert(1)): a value that names an existing file is that configuration file
 * (OpenCC's JSON; relative dictionaries are looked for beside it, in the working folder, then
 * among the built-in ones); else one of the names morvelle_conversions() lists ("s2t",
 * "S2TWP.json", "jf": case and a ".json" suffix do not matter). NULL on failure, with
 * MORVELLE_ERROR_CONFIGURATION. */
MORVELLE_API morvelle_converter *morvelle_open(const char *id_or_path, char **error);

/* morvelle_open() with choices. `flags`: MORVELLE_OPEN_TOFU_RISK_DICTIONARIES also takes the
 * dictionaries a configuration marks as able to give characters few fonts have
 * (morvelle-convert --include-tofu-risk-dictionaries); MORVELLE_OPEN_PARALLEL, below, converts
 * long texts on several threads. `search_folders`, NULL or a list ended
 * by NULL, are morvelle-convert's --path folders: where NAME and NAME.json are looked for when
 * the value is neither a file nor a listed name, and where a configuration's dictionaries are
 * looked for after its own folder. */
#define MORVELLE_OPEN_TOFU_RISK_DICTIONARIES 1u
/* morvelle_convert() and morvelle_convert_into() share a text of 4 MiB or more out between
 * threads, as many as the process may run on (its CPU affinity), each converting a part cut
 * where no phrase can span the cut: the same output and errors as on one thread. The other
 * calls keep to one. */
#define MORVELLE_OPEN_PARALLEL 2u
MORVELLE_API morvelle_converter *morvelle_open_with(const char *id_or_path, unsigned flags,
                                                    const char *const *search_folders,
                                                    char **error);

/* The id the converter was opened with as listed ("s2t"), or its configuration file's path. */
MORVELLE_API const char *morvelle_converter_name(const morvelle_converter *c);

/* Closes a converter; NULL is ignored. Streams opened on it stay usable. */
MORVELLE_API void morvelle_close(morvelle_converter *c);

/* ---- Converting ------------------------------------------------------------------------- */

/* Converts `length` bytes of UTF-8 (any length; NUL bytes are text like any other) into a new
 * buffer, NUL-terminated, whose length without the NUL goes to *out_length (when not NULL). */
MORVELLE_API char *morvelle_convert(morvelle_converter *c, const char *utf8, size_t length,
                                    size_t *out_length, char **error);

/* Converts into the caller's buffer: writes the output and a NUL after it, and sets
 * *out_length to the output's length without the NUL. When `capacity` is less than that length
 * + 1, writes nothing, sets *out_length to the length and returns
 * MORVELLE_ERROR_BUFFER_TOO_SMALL. Returns MORVELLE_OK or the failure's code. */
MORVELLE_API int morvelle_convert_into(morvelle_converter *c, const char *utf8, size_t length,
                                       char *out, size_t capacity, size_t *out_length,
                                       char **error);

/* ---- The places where a character had several candidates -------------------------------- */

/* One place of the converted text where no phrase decided between candidates: its bytes are
 * the first candidate. */
typedef struct morvelle_mark {
    size_t offset; /* in bytes, from the start of the converted text */
    size_t length; /* in bytes */
    size_t candidate_count;
    const char *const *candidates; /* NUL-terminated UTF-8: the chosen text, then the others */
} morvelle_mark;

/* A converted text with its marks; one block, freed with morvelle_free(). */
typedef struct morvelle_marked_text {
    const char *text; /* NUL-terminated */
    size_t length;    /* of text, without the NUL */
    const morvelle_mark *marks; /* in order of offset */
    size_t mark_count;
} morvelle_marked_text;

/* Converts as morvelle_convert() does and lists the marks. A character-by-character conversion
 * has one candidate a character, so it gives none. */
MORVELLE_API morvelle_marked_text *morvelle_convert_marked(morvelle_converter *c,
                                                           const char *utf8, size_t length,
                                                           char **error);

/* The JSON lines `morvelle-convert --ambiguities` writes for the text (OpenCC's records:
 * {"def":...}, {"lit":...}, {"amb":...}, {"end":...}), NUL-terminated. Phrase-level conversions
 * only (MORVELLE_ERROR_USAGE otherwise). */
MORVELLE_API char *morvelle_ambiguity_records(morvelle_converter *c, const char *utf8,
                                              size_t length, size_t *out_length, char **error);

/* ---- Streaming -------------------------------------------------------------------------- */

/* A stream gives exactly what morvelle_convert() (or, with MORVELLE_STREAM_RECORDS,
 * morvelle_ambiguity_records()) gives for all its pieces joined, however they are cut: inside a
 * character or a phrase too, as what may still be part of a match waits for the next piece.
 * Offsets in its errors count from the start of the stream. It keeps its converter's data: the
 * converter may be closed first. */
#define MORVELLE_STREAM_RECORDS 1u
MORVELLE_API morvelle_stream *morvelle_stream_open(morvelle_converter *c, unsigned flags,
                                                   char **error);

/* Converts the next piece as far as it can be yet. Returns MORVELLE_OK or the failure's code;
 * after a failure the stream takes no more pieces. */
MORVELLE_API int morvelle_stream_feed(morvelle_stream *s, const char *utf8, size_t length,
                                      char **error);

/* The output made since the last take (after a failure, the conversion of what came before
 * the bad byte), NUL-terminated, its length to *out_length; an empty string when none. */
MORVELLE_API char *morvelle_stream_take(morvelle_stream *s, size_t *out_length, char **error);

/* Ends the input and converts what waited; take the rest afterwards. A stream that ended inside
 * a character fails with MORVELLE_ERROR_INVALID_UTF8. */
MORVELLE_API int morvelle_stream_finish(morvelle_stream *s, char **error);

/* Frees a stream, finished or not; NULL is ignored. */
MORVELLE_API void morvelle_stream_close(morvelle_stream *s);

/* ---- What there is ---------------------------------------------------------------------- */

typedef struct morvelle_conversion {
    const char *id;          /* what morvelle_open() takes: "s2t" */
    const char *description; /* one line, in English */
    const char *reverse_id;  /* the conversion that goes back: "t2s" */
    int phrase_level;        /* 1 phrase by phrase (has marks), 0 character by character */
} morvelle_conversion;

/* Every built-in conversion, in the order `morvelle-convert --list` shows; the count goes to
 * *count. The list is the library's and lives as long as the process: do not free it. */
MORVELLE_API const morvelle_conversion *morvelle_conversions(size_t *count);

/* The library's version ("1.0.201400806"); static. */
MORVELLE_API const char *morvelle_version(void);
/* The version of the OpenCC dictionaries built in ("1.4.2"); static. */
MORVELLE_API const char *morvelle_data_version(void);

/* ---- Errors and memory ------------------------------------------------------------------ */

/* The code of a message the library returned through `error`; MORVELLE_OK for NULL. */
MORVELLE_API int morvelle_error_code(const char *error);
/* For MORVELLE_ERROR_INVALID_UTF8, the byte offset of the first bad byte; otherwise -1. */
MORVELLE_API long long morvelle_error_offset(const char *error);

/* Frees anything the library returned to be freed: converted text, a marked text, a message.
 * NULL is ignored. Only for what the library returned: not for memory of the caller's. */
MORVELLE_API void morvelle_free(void *p);

#ifdef __cplusplus
}
#endif

#endif /* MORVELLE_H */
