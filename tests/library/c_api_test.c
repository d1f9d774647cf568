/* The C interface as a C program uses it, built with `cc $(pkg-config --cflags --libs morvelle)`
 * against an installed tree: converting, into the caller's buffer, the marks, streaming, the
 * lists, errors with their offsets, and one converter shared by threads. Prints each fault and
 * exits 1 when there is one. The arguments: the version pkg-config gives, and the folder of
 * this file's fixtures. */
#include <morvelle.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Exercises the installed C library area by area, in functions that main() calls one after the
   other. A failed CHECK prints its condition and raises this counter but does not stop, so the
   remaining checks still run, and main() turns the count into the exit status. Texts, marks and
   errors from the library go back through morvelle_free(), converters through morvelle_close() and
   streams through morvelle_stream_close(). The counter has no lock: worker threads report through
   their return value, and the main thread does the checking. */
static int faults = 0;

/* The do/while makes the macro a single statement, so it can stand without braces between if and
   else, as stream_in_pieces() uses it. The condition is evaluated once. Since execution goes on
   after a failure, code that follows must not assume that the condition held. */
#define CHECK(condition)                                                                     \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);          \
            ++faults;                                                                        \
        }                                                                                    \
    } while (0)

/* Compares the lengths first, so memcmp() never reads past the shorter text, and a NULL result
   counts as different. `want` ends at its first NUL, so texts with a NUL inside need a memcmp() of
   their own. */
static int same(const char *got, size_t got_length, const char *want)
{
    return got && got_length == strlen(want) && memcmp(got, want, got_length) == 0;
}

static void converts_whole_texts(void)
{
    static const struct {
        const char *conversion, *input, *output;
    } cases[] = {
        {"s2t", "汉字转换，头发", "漢字轉換，頭髮"},
        {"t2s", "漢字轉換", "汉字转换"},
        {"s2twp", "软件和鼠标", "軟體和滑鼠"},
        {"S2TWP.json", "软件", "軟體"}, /* case and .json as -c takes them */
        {"jf", "汉字", "漢字"},
        {"s2t", "", ""},
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        /* Starts as NULL because the check below expects a successful open to leave it NULL. */
        char *error = NULL;
        morvelle_converter *c = morvelle_open(cases[k].conversion, &error);
        CHECK(c != NULL && error == NULL);
        /* A length that no case produces: for the empty text the call must really store 0 here. */
        size_t length = 99;
        char *out = morvelle_convert(c, cases[k].input, strlen(cases[k].input), &length, &error);
        CHECK(same(out, length, cases[k].output));
        /* The result has a terminating NUL which the length does not count. */
        CHECK(out && out[length] == '\0');
        morvelle_free(out);
        morvelle_close(c);
    }
}

static void keeps_every_other_byte(void)
{
    morvelle_converter *c = morvelle_open("s2t", NULL);
    const char input[] = "a\0b\r\n\t汉 \xF0\x9F\x98\x80"; /* a NUL, CR LF, an emoji */
    size_t length = 0;
    /* sizeof less one drops the literal's own terminator but keeps the NUL inside. strlen() would
       stop after the "a". */
    char *out = morvelle_convert(c, input, sizeof input - 1, &length, NULL);
    const char want[] = "a\0b\r\n\t漢 \xF0\x9F\x98\x80";
    CHECK(out && length == sizeof want - 1 && memcmp(out, want, length) == 0);
    morvelle_free(out);
    morvelle_close(c);
}

static void converts_into_the_callers_buffer(void)
{
    morvelle_converter *c = morvelle_open("s2t", NULL);
    const char *input = "汉字";
    /* One byte short: 漢字 takes 6 bytes and the terminating NUL a seventh. */
    char small[6];
    size_t length = 0;
    char *error = NULL;
    int status = morvelle_convert_into(c, input, strlen(input), small, sizeof small, &length,
                                       &error);
    /* Even on failure the length is the full output without the NUL, so a caller can allocate
       length + 1 bytes and call again. */
    CHECK(status == MORVELLE_ERROR_BUFFER_TOO_SMALL && length == 6);
    CHECK(morvelle_error_code(error) == MORVELLE_ERROR_BUFFER_TOO_SMALL);
    morvelle_free(error);

    char exact[7];
    status = morvelle_convert_into(c, input, strlen(input), exact, sizeof exact, &length, NULL);
    CHECK(status == MORVELLE_OK && same(exact, length, "漢字") && exact[6] == '\0');
    morvelle_close(c);
}

static void marks_the_places_with_candidates(void)
{
    morvelle_converter *c = morvelle_open("s2t", NULL);
    /* 干了 is 幹了 or 乾了, and no phrase decides; 头发 is decided by its phrase. */
    const char *input = "干了头发";
    morvelle_marked_text *marked = morvelle_convert_marked(c, input, strlen(input), NULL);
    CHECK(marked != NULL);
    if (marked) {
        CHECK(same(marked->text, marked->length, "幹了頭髮"));
        CHECK(marked->mark_count == 1);
        if (marked->mark_count == 1) {
            const morvelle_mark *mark = &marked->marks[0];
            /* Offset and length count bytes of the converted text, not characters: 幹了 is 2
               characters of 3 bytes each. */
            CHECK(mark->offset == 0 && mark->length == 6 && mark->candidate_count == 2);
            CHECK(strcmp(mark->candidates[0], "幹了") == 0);
            CHECK(strcmp(mark->candidates[1], "乾了") == 0);
            /* The first candidate is the one that stands in the text. */
            CHECK(memcmp(marked->text + mark->offset, mark->candidates[0], mark->length) == 0);
        }
    }
    /* This one call releases the whole result; the marks and their candidates are not freed one by
       one. */
    morvelle_free(marked);

    size_t length = 0;
    char *records = morvelle_ambiguity_records(c, input, strlen(input), &length, NULL);
    /* A "def" record introduces a source, and "s":0 refers back to it as the first one. Text
       without a choice comes as "lit". The end record counts 12 output bytes, the 4 characters of
       幹了頭髮 at 3 bytes each. */
    CHECK(same(records, length,
               "{\"def\":\"干了\"}\n{\"amb\":{\"t\":\"幹了\",\"s\":0}}\n{\"lit\":\"頭髮\"}\n"
               "{\"end\":{\"output_bytes\":12,\"ambiguities\":1,\"sources\":1}}\n"));
    morvelle_free(records);
    morvelle_close(c);

    /* One candidate a character: no marks, and no records. */
    morvelle_converter *jf = morvelle_open("jf", NULL);
    marked = morvelle_convert_marked(jf, input, strlen(input), NULL);
    CHECK(marked && marked->mark_count == 0);
    morvelle_free(marked);
    char *error = NULL;
    /* Asking for marks succeeds with an empty list, but asking for records from this conversion is
       a usage error. */
    CHECK(morvelle_ambiguity_records(jf, input, strlen(input), &length, &error) == NULL);
    CHECK(morvelle_error_code(error) == MORVELLE_ERROR_USAGE);
    morvelle_free(error);
    morvelle_close(jf);
}

/* Feeds `input` in pieces of `step` bytes and returns everything taken, joined. */
static char *stream_in_pieces(morvelle_converter *c, unsigned flags, const char *input,
                              size_t step, size_t *length)
{
    /* With flags 0 the stream yields the converted text, with MORVELLE_STREAM_RECORDS the
       ambiguity records. */
    morvelle_stream *s = morvelle_stream_open(c, flags, NULL);
    const size_t input_length = strlen(input);
    /* Records are longer than the text they describe, hence the extra room: 72 bytes of input give
       4 * 72 + 1024 = 1312. The check in the loop catches output that would not fit. */
    size_t capacity = 4 * input_length + 1024, used = 0;
    char *joined = malloc(capacity);
    for (size_t at = 0;; at += step) {
        /* `at` can step past the end, where an unsigned subtraction would wrap round. With 72
           bytes and a step of 7, the round at 70 feeds 2 bytes, and the one at 77 has a size of 0
           and finishes the stream. */
        const size_t rest = at < input_length ? input_length - at : 0;
        const size_t size = rest < step ? rest : step;
        if (size > 0)
            CHECK(morvelle_stream_feed(s, input + at, size, NULL) == MORVELLE_OK);
        else
            CHECK(morvelle_stream_finish(s, NULL) == MORVELLE_OK);
        size_t taken = 0;
        char *piece = morvelle_stream_take(s, &taken, NULL);
        /* A take must give a non-NULL piece even when nothing is ready yet; its length is then 0. */
        CHECK(piece != NULL && used + taken < capacity);
        if (piece && used + taken < capacity) {
            memcpy(joined + used, piece, taken);
            used += taken;
        }
        morvelle_free(piece);
        /* Tested only after the take, because finishing can release text that the stream held
           back. */
        if (size == 0)
            break;
    }
    morvelle_stream_close(s);
    *length = used;
    /* Comes from malloc(), so the caller releases it with free() and not with morvelle_free(). */
    return joined;
}

static void streams_cut_anywhere(void)
{
    morvelle_converter *c = morvelle_open("s2twp", NULL);
    const char *input = "我们的软件在内存里，鼠标和打印机也是。干了头发！";
    size_t whole_length = 0;
    char *whole = morvelle_convert(c, input, strlen(input), &whole_length, NULL);
    size_t records_length = 0;
    char *records = morvelle_ambiguity_records(c, input, strlen(input), &records_length, NULL);
    /* Steps of 1 and 2 cut inside the 3-byte characters, 3 and 6 cut only between characters but
       can split phrases such as 头发, and 4, 5 and 7 shift the cut from piece to piece. */
    for (size_t step = 1; step <= 7; ++step) {
        size_t length = 0;
        char *joined = stream_in_pieces(c, 0, input, step, &length);
        /* The lengths are compared first, so memcmp() stays within both buffers. */
        CHECK(length == whole_length && memcmp(joined, whole, length) == 0);
        free(joined);
        joined = stream_in_pieces(c, MORVELLE_STREAM_RECORDS, input, step, &length);
        CHECK(length == records_length && memcmp(joined, records, length) == 0);
        free(joined);
    }
    morvelle_free(whole);
    morvelle_free(records);
    morvelle_close(c);
}

static void stream_errors_count_from_the_start(void)
{
    morvelle_converter *c = morvelle_open("s2t", NULL);
    morvelle_stream *s = morvelle_stream_open(c, 0, NULL);
    morvelle_close(c); /* the stream keeps what it needs */
    char *error = NULL;
    CHECK(morvelle_stream_feed(s, "汉字", 6, NULL) == MORVELLE_OK);
    CHECK(morvelle_stream_feed(s, "ab\xFF", 3, &error) == MORVELLE_ERROR_INVALID_UTF8);
    /* The offset runs on across pieces: 6 bytes of the first piece and the 2 of "ab" come before
       the bad byte. */
    CHECK(morvelle_error_offset(error) == 8);
    CHECK(error && strstr(error, "byte offset 8") != NULL);
    morvelle_free(error);
    size_t length = 0;
    /* Text before the bad byte can still be taken after the error. */
    char *before = morvelle_stream_take(s, &length, NULL);
    CHECK(same(before, length, "漢字ab"));
    morvelle_free(before);
    /* Once a feed has failed, the stream takes no more input, even if it is valid. */
    CHECK(morvelle_stream_feed(s, "x", 1, &error) == MORVELLE_ERROR_USAGE);
    morvelle_free(error);
    morvelle_stream_close(s);

    /* A bad sequence cut by a piece's end is shown whole, as the whole text shows it. */
    c = morvelle_open("s2t", NULL);
    s = morvelle_stream_open(c, 0, NULL);
    CHECK(morvelle_stream_feed(s, "汉\xED", 4, NULL) == MORVELLE_OK);
    /* ED A0 can no longer become a valid character, yet this feed succeeds: the error waits for
       the third byte so that it can show the whole sequence. */
    CHECK(morvelle_stream_feed(s, "\xA0", 1, NULL) == MORVELLE_OK);
    CHECK(morvelle_stream_feed(s, "\x80z", 2, &error) == MORVELLE_ERROR_INVALID_UTF8);
    /* Points at the ED, which arrived two pieces earlier, and not at the byte that completed the
       sequence. */
    CHECK(morvelle_error_offset(error) == 3);
    CHECK(error && strstr(error, "at byte offset 3 (bytes ED A0 80)") != NULL);
    morvelle_free(error);
    before = morvelle_stream_take(s, &length, NULL);
    /* The "z" after the bad sequence is not converted. */
    CHECK(same(before, length, "漢"));
    morvelle_free(before);
    morvelle_stream_close(s);
    morvelle_close(c);

    /* A character cut off by the end of the stream. */
    c = morvelle_open("s2t", NULL);
    s = morvelle_stream_open(c, 0, NULL);
    /* E5 AD is a correct beginning of a 3-byte character, so only finishing the stream can show
       that the rest is absent. */
    CHECK(morvelle_stream_feed(s, "汉\xE5\xAD", 5, NULL) == MORVELLE_OK);
    CHECK(morvelle_stream_finish(s, &error) == MORVELLE_ERROR_INVALID_UTF8);
    CHECK(morvelle_error_offset(error) == 3);
    CHECK(error && strstr(error, "(bytes E5 AD)") != NULL);
    morvelle_free(error);
    morvelle_stream_close(s);

    /* A bad sequence held for the next piece, and the stream finished instead. */
    s = morvelle_stream_open(c, 0, NULL);
    CHECK(morvelle_stream_feed(s, "汉\xED", 4, NULL) == MORVELLE_OK);
    CHECK(morvelle_stream_feed(s, "\xA0", 1, NULL) == MORVELLE_OK);
    CHECK(morvelle_stream_finish(s, &error) == MORVELLE_ERROR_INVALID_UTF8);
    CHECK(morvelle_error_offset(error) == 3);
    /* With no third byte to come, finishing reports the two bytes it has. */
    CHECK(error && strstr(error, "(bytes ED A0)") != NULL);
    morvelle_free(error);
    morvelle_stream_close(s);
    morvelle_close(c);
}

static void opens_configuration_files(const char *fixtures)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/own-configuration.json", fixtures);
    char *error = NULL;
    morvelle_converter *c = morvelle_open(path, &error);
    CHECK(c != NULL && error == NULL);
    /* A converter opened from a file is named by the path as it was given. */
    CHECK(c && strcmp(morvelle_converter_name(c), path) == 0);
    const char *input = "莫维尔的汉字";
    size_t length = 0;
    char *out = morvelle_convert(c, input, strlen(input), &length, NULL);
    CHECK(same(out, length, "墨薇爾的漢字")); /* its own phrase, then the built-in ones */
    morvelle_free(out);
    morvelle_close(c);

    /* By name in a search folder, as -c NAME --path FOLDER finds it: NAME.json there. */
    const char *const folders[] = {"/no/such/folder", fixtures, NULL};
    /* Without search folders the bare name is not found, so the success below is due to the folder
       list. */
    CHECK(morvelle_open_with("own-configuration", 0, NULL, NULL) == NULL);
    /* The list ends with NULL, and a folder that does not exist is passed over instead of failing
       the call. */
    c = morvelle_open_with("own-configuration", 0, folders, &error);
    CHECK(c != NULL && error == NULL);
    out = morvelle_convert(c, input, strlen(input), &length, NULL);
    CHECK(same(out, length, "墨薇爾的漢字"));
    morvelle_free(out);
    morvelle_close(c);
    /* Still NULL after the successful open, which morvelle_free() accepts. */
    morvelle_free(error);

    snprintf(path, sizeof path, "%s/broken-configuration.json", fixtures);
    CHECK(morvelle_open(path, &error) == NULL);
    CHECK(morvelle_error_code(error) == MORVELLE_ERROR_CONFIGURATION);
    CHECK(error && strstr(error, "broken-configuration.json:") != NULL); /* the file, a line */
    morvelle_free(error);
}

/* A long text of phrases that any cut inside would change (头发 is 頭髮 as one, 头 发 apart), on
 * threads: the same bytes as on one, for several lengths (so the shares end at other places),
 * and the same first invalid byte, here in the last share. */
static void converts_long_texts_on_threads(void)
{
    /* The sequential converter gives the reference that the parallel one must match byte for byte. */
    morvelle_converter *single = morvelle_open("s2t", NULL);
    morvelle_converter *parallel = morvelle_open_with("s2t", MORVELLE_OPEN_PARALLEL, NULL, NULL);
    CHECK(parallel != NULL);
    const char *phrases[] = {"头发", "干了头发，", "后面的台风\n"};
    for (size_t k = 0; k < sizeof phrases / sizeof phrases[0]; ++k) {
        const size_t unit = strlen(phrases[k]);
        /* Rounds 5 MiB down to whole phrases, then adds k more. The 6 bytes of 头发 give 873813 * 6
           = 5242878, and the 15 bytes of the second phrase give 5242875 + 15 = 5242890. */
        const size_t length = (5u << 20) / unit * unit + unit * k;
        char *text = malloc(length + 1);
        for (size_t at = 0; at < length; at += unit)
            memcpy(text + at, phrases[k], unit);
        size_t one_length = 0, many_length = 0;
        char *one = morvelle_convert(single, text, length, &one_length, NULL);
        char *many = morvelle_convert(parallel, text, length, &many_length, NULL);
        CHECK(one && many && one_length == many_length && memcmp(one, many, one_length) == 0);
        /* One byte more than the text, for the terminating NUL that morvelle_convert_into() also
           writes. */
        char *into = malloc(one_length + 1);
        CHECK(morvelle_convert_into(parallel, text, length, into, one_length + 1, &many_length,
                                    NULL) == MORVELLE_OK);
        CHECK(one && many_length == one_length && memcmp(into, one, one_length) == 0);
        free(into);
        morvelle_free(one);
        morvelle_free(many);

        /* Overwrites the first byte of the last phrase. The bytes left of that character are
           invalid on their own too, but the offset must be that of the first. */
        text[length - unit] = '\xFF';
        char *error = NULL;
        CHECK(morvelle_convert(parallel, text, length, NULL, &error) == NULL);
        CHECK(morvelle_error_offset(error) == (long long)(length - unit));
        morvelle_free(error);
        free(text);
    }
    morvelle_close(single);
    morvelle_close(parallel);
}

static void reports_errors_as_values(void)
{
    char *error = NULL;
    CHECK(morvelle_open("no-such-conversion", &error) == NULL);
    CHECK(morvelle_error_code(error) == MORVELLE_ERROR_CONFIGURATION);
    /* An error that has no place in an input text gives -1, which cannot be mistaken for offset 0. */
    CHECK(morvelle_error_offset(error) == -1);
    CHECK(error && strstr(error, "no-such-conversion") != NULL);
    morvelle_free(error);
    CHECK(morvelle_open(NULL, NULL) == NULL); /* error may be NULL */

    morvelle_converter *c = morvelle_open("s2t", NULL);
    /* The message shows the bad bytes as morvelle-convert does. */
    static const struct {
        /* The first literal is split in two because a hex escape takes in every hex digit after
           it, so "cd" would become part of the number. */
        const char *bytes;
        size_t length;
        long long offset;
        const char *shown;
    } invalid[] = {
        {"ab\xFF" "cd", 5, 2, "at byte offset 2 (byte FF)"},
        {"汉\xC0\xAF", 5, 3, "(byte C0)"},           /* overlong */
        {"\xED\xA0\x80", 3, 0, "(bytes ED A0 80)"},  /* an encoded surrogate */
        {"汉字\xE5\xAD", 8, 6, "(bytes E5 AD)"},      /* cut off by the end */
    };
    for (size_t k = 0; k < sizeof invalid / sizeof invalid[0]; ++k) {
        size_t length = 0;
        CHECK(morvelle_convert(c, invalid[k].bytes, invalid[k].length, &length, &error) == NULL);
        CHECK(morvelle_error_code(error) == MORVELLE_ERROR_INVALID_UTF8);
        /* Offsets count bytes: 汉 puts the fault at 3, and 汉字 puts it at 6. */
        CHECK(morvelle_error_offset(error) == invalid[k].offset);
        CHECK(error && strstr(error, invalid[k].shown) != NULL);
        morvelle_free(error);
    }
    CHECK(morvelle_convert(NULL, "a", 1, NULL, &error) == NULL);
    CHECK(morvelle_error_code(error) == MORVELLE_ERROR_USAGE);
    morvelle_free(error);
    /* A NULL text with a length other than 0 is a usage error and is not read. */
    CHECK(morvelle_convert(c, NULL, 3, NULL, &error) == NULL);
    CHECK(morvelle_error_code(error) == MORVELLE_ERROR_USAGE);
    morvelle_free(error);
    morvelle_close(c);
    /* Closing or freeing NULL must do nothing. */
    morvelle_close(NULL);
    morvelle_free(NULL);
}

static void lists_what_there_is(const char *packaged_version)
{
    size_t count = 0;
    /* The list stays with the library; nothing here frees it. */
    const morvelle_conversion *all = morvelle_conversions(&count);
    int found_s2t = 0, found_jf = 0;
    for (size_t k = 0; k < count; ++k) {
        /* The flag stays 0 when the id is not listed at all, so the check after the loop covers
           both a missing entry and a wrong one. */
        if (strcmp(all[k].id, "s2t") == 0)
            found_s2t = strcmp(all[k].reverse_id, "t2s") == 0 && all[k].phrase_level == 1;
        if (strcmp(all[k].id, "jf") == 0)
            found_jf = all[k].phrase_level == 0;
        /* Every listed id opens. */
        morvelle_converter *c = morvelle_open(all[k].id, NULL);
        CHECK(c != NULL);
        CHECK(c && strcmp(morvelle_converter_name(c), all[k].id) == 0);
        morvelle_close(c);
    }
    CHECK(found_s2t && found_jf);
    /* The library that was loaded must be the one pkg-config describes. */
    CHECK(strcmp(morvelle_version(), packaged_version) == 0);
    /* Written out here, so this line has to change together with the dictionary data. */
    CHECK(strcmp(morvelle_data_version(), "1.4.2") == 0);
}

/* Enumerators are constant expressions in C, so kThreads can size an ordinary array. */
enum { kThreads = 8, kRounds = 50 };
/* This and the expected text are set before the first thread starts and released after the last
   has been joined. In between the threads only read them, so they need no lock. */
static morvelle_converter *shared_converter;
static const char *shared_input = "简体中文的软件，头发和干燥的天气。";
static char *shared_expected;

/* Returns NULL when every round matched, otherwise a string literal, which the joining thread only
   compares with NULL and must not free. */
static void *convert_repeatedly(void *unused)
{
    (void)unused;
    for (int round = 0; round < kRounds; ++round) {
        size_t length = 0;
        char *out = morvelle_convert(shared_converter, shared_input, strlen(shared_input),
                                     &length, NULL);
        if (!same(out, length, shared_expected))
            return "differs";
        morvelle_free(out);
    }
    return NULL;
}

static void shares_a_converter_between_threads(void)
{
    shared_converter = morvelle_open("s2twp", NULL);
    /* The length is not asked for, because same() measures the expected text by its terminating
       NUL. */
    shared_expected = morvelle_convert(shared_converter, shared_input, strlen(shared_input),
                                       NULL, NULL);
    pthread_t threads[kThreads];
    for (int k = 0; k < kThreads; ++k)
        CHECK(pthread_create(&threads[k], NULL, convert_repeatedly, NULL) == 0);
    /* All threads must be joined before the shared text and converter are released, since a
       running one would still use them. */
    for (int k = 0; k < kThreads; ++k) {
        void *result = NULL;
        pthread_join(threads[k], &result);
        CHECK(result == NULL);
    }
    morvelle_free(shared_expected);
    morvelle_close(shared_converter);
}

int main(int argc, char **argv)
{
    /* The program's own name counts too, so 3 means two arguments. Exit code 2 keeps wrong usage
       apart from failed checks. */
    if (argc != 3) {
        fprintf(stderr, "usage: %s VERSION FIXTURES\n", argv[0]);
        return 2;
    }
    converts_whole_texts();
    keeps_every_other_byte();
    converts_into_the_callers_buffer();
    marks_the_places_with_candidates();
    streams_cut_anywhere();
    stream_errors_count_from_the_start();
    opens_configuration_files(argv[2]);
    converts_long_texts_on_threads();
    reports_errors_as_values();
    lists_what_there_is(argv[1]);
    shares_a_converter_between_threads();
    if (faults)
        fprintf(stderr, "%d checks failed\n", faults);
    /* The count itself would not do as a status: only its low 8 bits reach the parent process, so
       256 faults would look like success. */
    return faults ? 1 : 0;
}
