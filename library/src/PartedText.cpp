/*
 * Spreads the conversion of one long text over several threads. Cut positions are chosen first,
 * near equal shares and only where the converter allows them; then each part is converted as a
 * complete text into a result of its own. The threads share nothing but the constant converter and
 * input, so no lock is needed. Results are read only after all threads are joined, in text order,
 * which makes the earliest failing part the one reported.
 */
#include "PartedText.h"

#include "CallFailure.h"

#include <algorithm>
#include <exception>
#include <sched.h>
#include <thread>
#include <vector>

namespace morvelle::library
{

namespace
{

// How far before each share's end a cut is looked for.
constexpr qsizetype kCutWindow = 64 * 1024;

bool startsCharacter(char byte)
{
    // UTF-8 continuation bytes have the top bits 10: 0xB8 gives 0x80 and is refused, while 0xE4
    // gives 0xC0 and starts a character.
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// The last safe cut in (from, to], or -1: at a character's start, and never before a byte
// order mark, which a part would take for its text's first character.
qsizetype lastSafeCut(const TextConverter &converter, QByteArrayView text, qsizetype from,
                      qsizetype to)
{
    // The window must open on a whole character, since the converter judges a cut from the window
    // alone.
    while (from < to && !startsCharacter(text[from]))
        ++from;
    const QByteArrayView window = text.sliced(from, to - from);
    // Going backwards finds the cut nearest the share's end. Offset 0 is left out, so a cut found
    // is past `from` and no part is empty.
    for (qsizetype at = window.size() - 1; at > 0; --at) {
        if (startsCharacter(window[at]) && !window.sliced(at).startsWith("\xEF\xBB\xBF") &&
            converter.isSafeCut(window, at))
            return from + at;
    }
    return -1;
}

std::vector<qsizetype> cutsFor(const TextConverter &converter, QByteArrayView text, int parts)
{
    std::vector<qsizetype> cuts{0};
    for (int k = 1; k < parts; ++k) {
        // For 8 MiB in 4 parts the cuts are sought in the last 64 KiB before 2, 4 and 6 MiB. A
        // share without a safe cut adds none and merges with the next, so there may be fewer parts
        // than asked for.
        const qsizetype end = text.size() / parts * k;
        const qsizetype from = std::max(cuts.back(), end - kCutWindow);
        const qsizetype cut = lastSafeCut(converter, text, from, end);
        if (cut > cuts.back())
            cuts.push_back(cut);
    }
    cuts.push_back(text.size());
    return cuts;
}

struct PartResult {
    QByteArray output;
    qsizetype invalidAt = -1;
    std::exception_ptr failure;
};

void convertPart(const TextConverter &converter, QByteArrayView part, PartResult &result)
{
    // An exception leaving a thread's function would end the process, so it is stored here and
    // rethrown by the calling thread.
    try {
        result.output.reserve(part.size() + part.size() / 16 + 16);
        result.invalidAt = converter.convertUtf8(part, true, result.output).invalidAt;
    } catch (...) {
        result.failure = std::current_exception();
    }
}

} // namespace

int usableThreads()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    // Reached when the affinity mask cannot be read; hardware_concurrency() may answer 0 for
    // unknown, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<QByteArray> convertInParts(const TextConverter &converter, QByteArrayView text,
                                       int threads)
{
    // A quarter of the minimum is 1 MiB, the least share worth a thread: 5 MiB on 16 threads makes
    // 5 parts.
    const int parts = int(std::min<qsizetype>(threads, text.size() / (kPartedTextMinimum / 4)));
    const std::vector<qsizetype> cuts = text.size() >= kPartedTextMinimum && parts > 1
                                            ? cutsFor(converter, text, parts)
                                            : std::vector<qsizetype>{0, text.size()};
    // Sized before a thread starts, because the threads hold references to the elements. Being
    // declared before `workers`, it also outlives them if starting a thread throws.
    std::vector<PartResult> results(cuts.size() - 1);
    std::vector<std::jthread> workers;
    for (std::size_t k = 1; k < results.size(); ++k)
        workers.emplace_back(convertPart, std::cref(converter),
                             text.sliced(cuts[k], cuts[k + 1] - cuts[k]), std::ref(results[k]));
    // The calling thread takes the first part itself, so n parts need n - 1 new threads.
    convertPart(converter, text.first(cuts[1]), results[0]);
    workers.clear(); // joins them

    std::vector<QByteArray> outputs;
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (results[k].failure)
            std::rethrow_exception(results[k].failure);
        // The offset counts from the part's start: 5 in a part cut at 1048000 is 1048005 in the
        // text.
        if (results[k].invalidAt >= 0)
            throw invalidUtf8At(text, cuts[k] + results[k].invalidAt);
        outputs.push_back(std::move(results[k].output));
    }
    return outputs;
}

} // namespace morvelle::library
