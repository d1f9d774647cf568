#include "PartedAmbiguities.h"

#include "AmbiguityRecords.h"
#include "AmbiguityWindows.h"
#include "CliErrors.h"
#include "PartCuts.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace morvelle::cli
{

namespace
{

using phrase::AmbiguousPiece;

// What converting a part gave: convertUtf8Ambiguities() over its text to its end, which is a safe
// cut or the input's end, so its output, pieces and places are those of the whole text there.
// Offsets from the part's start.
struct PartResult {
    qint64 start = 0;
    std::vector<SourcePiece> places; // where input and output line up: each piece's start, the end
    bool invalid = false;            // the end is the first invalid byte
    QByteArray output;
    std::vector<AmbiguousPiece> pieces;
    std::exception_ptr error; // the part could not be read
    bool ready = false;
};

// Of the places where a part's input and output line up, those the record writer can use: where
// it may end a window (from the end of one of the reference's reads less the look-back, up to the
// first place past that end), one every so often (where the writer goes on from), and the part's
// start and end. The writer takes no other.
class PlacesKept
{
public:
    explicit PlacesKept(qint64 partStart) : m_partStart(partStart), m_nextStep(partStart) {}

    // The next place, and whether the part ends there.
    void add(SourcePiece place, bool end)
    {
        const qint64 at = m_partStart + place.inputOffset;
        if (at == m_previous)
            return; // where the call before ended
        const qint64 read = phrase::kAmbiguityRead;
        const qint64 readEndAfter = (at + read - 1) / read * read;
        const qint64 readEndBefore = (at - 1) / read * read;
        const bool nearReadEnd =
            readEndAfter > 0 && at >= readEndAfter - phrase::kAmbiguityLookBack;
        const bool firstPastReadEnd = readEndBefore > 0 && m_previous <= readEndBefore;
        if (m_kept.empty() || end || nearReadEnd || firstPastReadEnd || at >= m_nextStep) {
            m_kept.push_back(place);
            m_nextStep = std::max(m_nextStep, at + kStep);
        }
        m_previous = at;
    }

    std::vector<SourcePiece> take() { return std::move(m_kept); }

private:
    static constexpr qint64 kStep = 64 * 1024;

    const qint64 m_partStart;
    qint64 m_nextStep;
    qint64 m_previous = -1;
    std::vector<SourcePiece> m_kept;
};

// Where the record writer has got to in the parts' results.
struct Place {
    std::size_t part = 0;
    std::size_t index = 0; // into the part's places
};

class PartedAmbiguities
{
public:
    PartedAmbiguities(std::shared_ptr<const phrase::PhraseConverter> converter,
                      const FileHandle &input, qint64 inputSize, const PartSettings &settings)
        : m_converter(std::move(converter)), m_input(input), m_settings(settings)
    {
        // The cuts first: a part's end is the next one's start.
        const qint64 nominalParts =
            std::max<qint64>(1, (inputSize + settings.partSize - 1) / settings.partSize);
        std::vector<qint64> starts{0};
        for (qint64 part = 1; part < nominalParts; ++part) {
            const qint64 nominal = part * settings.partSize;
            const qint64 cut = cutBefore(input, nominal, nominal - settings.partSize,
                                         Encoding::utf8(), *m_converter);
            if (cut > starts.back())
                starts.push_back(cut);
        }
        m_starts = std::move(starts);
        m_parts.resize(m_starts.size());
        for (std::size_t k = 0; k < m_starts.size(); ++k)
            m_parts[k].start = m_starts[k];
    }

    void run(const FileHandle &output)
    {
        std::vector<std::thread> threads;
        const int threadCount =
            int(std::min<std::size_t>(std::size_t(m_settings.threads), m_parts.size()));
        for (int k = 0; k < threadCount; ++k)
            threads.emplace_back([this] { work(); });
        try {
            phrase::AmbiguityRecordWriter writer(
                [this](QByteArrayView text, bool atEnd, QByteArray &out,
                       std::vector<AmbiguousPiece> &pieces, std::vector<SourcePiece> *places) {
                    return handOver(text, atEnd, out, pieces, *places);
                });
            writeAmbiguityRecords(
                writer, 1, [this](std::size_t) -> const FileHandle & { return m_input; }, output,
                m_settings.blockSize);
        } catch (...) {
            stop();
            for (std::thread &thread : threads)
                thread.join();
            throw;
        }
        stop();
        for (std::thread &thread : threads)
            thread.join();
    }

private:
    // Parts are converted a few ahead of the one the writer waits for, not more: their results
    // wait in memory.
    std::size_t lookahead() const { return std::size_t(m_settings.threads) + 1; }

    void work()
    {
        for (;;) {
            std::size_t part;
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_changed.wait(guard, [&] {
                    return m_stopped || m_next >= m_parts.size() || m_next < m_wanted + lookahead();
                });
                if (m_stopped || m_next >= m_parts.size())
                    return;
                part = m_next++;
            }
            PartResult result = convertPart(part);
            const std::lock_guard<std::mutex> guard(m_lock);
            result.ready = true;
            m_parts[part] = std::move(result);
            m_changed.notify_all();
        }
    }

    // The part's text converted as a stream would convert it, a block at a time, so that what
    // the converter keeps while it traces stays small.
    PartResult convertPart(std::size_t part) const
    {
        PartResult result;
        result.start = m_starts[part];
        try {
            const QByteArray text = readPart(part);
            PlacesKept kept(result.start);
            std::vector<SourcePiece> places;
            qsizetype at = 0;
            qsizetype window = m_settings.blockSize; // longer while the converter takes none
            for (;;) {
                const qsizetype length = std::min(window, text.size() - at);
                const bool atEnd = at + length == text.size();
                const qsizetype outputBefore = result.output.size();
                const std::size_t piecesBefore = result.pieces.size();
                places.clear();
                const ConversionStep step = m_converter->convertUtf8Ambiguities(
                    QByteArrayView(text).sliced(at, length), atEnd, result.output, result.pieces,
                    &places);
                for (std::size_t k = piecesBefore; k < result.pieces.size(); ++k)
                    result.pieces[k].outputOffset += outputBefore;
                for (const SourcePiece &place : places)
                    kept.add({place.inputOffset + at, place.outputOffset + outputBefore}, false);
                result.invalid = step.invalidAt >= 0;
                at += result.invalid ? step.invalidAt : step.consumed;
                window = step.consumed > 0 ? m_settings.blockSize : 2 * window;
                if (result.invalid || (atEnd && at == text.size())) {
                    kept.add({at, result.output.size()}, true);
                    break;
                }
            }
            result.places = kept.take();
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    }

    // The part's bytes; the last part's up to the end of the file, however long it is now.
    QByteArray readPart(std::size_t part) const
    {
        const qint64 start = m_starts[part];
        const bool last = part + 1 == m_starts.size();
        QByteArray text;
        qint64 at = start;
        for (;;) {
            const qint64 wanted = last ? m_settings.blockSize : m_starts[part + 1] - at;
            if (wanted <= 0)
                return text;
            const qsizetype before = text.size();
            text.resize(before + qsizetype(wanted));
            const qsizetype read = m_input.readAt(text.data() + before, qsizetype(wanted), at);
            text.resize(before + read);
            at += read;
            if (read == 0) {
                if (!last)
                    throw FileError(QStringLiteral("cannot read ") + m_input.name() +
                                    QStringLiteral(": it became shorter while it was read"));
                return text;
            }
        }
    }

    const PartResult &waitFor(std::size_t part)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (part > m_wanted) {
            m_wanted = part;
            m_changed.notify_all();
        }
        m_changed.wait(guard, [&] { return m_parts[part].ready; });
        if (m_parts[part].error)
            std::rethrow_exception(m_parts[part].error);
        return m_parts[part];
    }

    qint64 inputAt(const Place &place) const
    {
        const PartResult &result = m_parts[place.part];
        return result.start + result.places[place.index].inputOffset;
    }

    // The writer's conversion of `text`, which starts where the last call ended: the parts'
    // results from there up to the last place where input and output line up at or before the
    // text's end, or up to the first invalid byte.
    ConversionStep handOver(QByteArrayView text, bool atEnd, QByteArray &out,
                            std::vector<AmbiguousPiece> &pieces, std::vector<SourcePiece> &places)
    {
        waitFor(m_handedOver.part);
        const qint64 from = inputAt(m_handedOver);
        const qint64 limit = from + text.size();
        Place end = m_handedOver;
        bool invalid = false;
        for (Place next = end;;) {
            const PartResult &result = waitFor(next.part);
            const bool atPartEnd = next.index + 1 == result.places.size();
            if (atPartEnd && result.invalid) {
                // The converter meets the invalid byte only where the text holds it.
                invalid = inputAt(next) < limit;
                break;
            }
            if (atPartEnd) {
                if (next.part + 1 == m_parts.size())
                    break;
                next = {next.part + 1, 0};
                end = next;
                continue;
            }
            ++next.index;
            const bool invalidEnd = next.index + 1 == result.places.size() && result.invalid;
            if (inputAt(next) > limit || (invalidEnd && inputAt(next) == limit))
                break;
            end = next;
        }
        for (Place at = m_handedOver; at.part <= end.part; at = {at.part + 1, 0}) {
            const PartResult &result = m_parts[at.part];
            const std::size_t last = at.part == end.part ? end.index : result.places.size() - 1;
            appendResults(result, at.index, last, from, out, pieces, places);
        }
        const auto consumed = qsizetype(inputAt(end) - from);
        if (atEnd && !invalid && consumed < text.size())
            throw FileError(QStringLiteral("cannot read ") + m_input.name() +
                            QStringLiteral(": it became longer while it was read"));
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            // Results the writer is done with go.
            for (std::size_t part = m_handedOver.part; part < end.part; ++part) {
                m_parts[part].places = std::vector<SourcePiece>();
                m_parts[part].output = QByteArray();
                m_parts[part].pieces = std::vector<AmbiguousPiece>();
            }
            m_handedOver = end;
        }
        return {consumed, invalid ? consumed : -1};
    }

    // What a part gave between two of its places, appended to what a call gives: offsets from
    // the call's start in the input (`from`) and in its output.
    static void appendResults(const PartResult &result, std::size_t first, std::size_t last,
                              qint64 from, QByteArray &out, std::vector<AmbiguousPiece> &pieces,
                              std::vector<SourcePiece> &places)
    {
        const SourcePiece begin = result.places[first];
        const SourcePiece end = result.places[last];
        const qsizetype inputBase = qsizetype(result.start - from);
        const qsizetype outputBase = out.size() - begin.outputOffset;
        for (std::size_t k = first; k < last; ++k)
            places.push_back({result.places[k].inputOffset + inputBase,
                              result.places[k].outputOffset + outputBase});
        out.append(QByteArrayView(result.output)
                       .sliced(begin.outputOffset, end.outputOffset - begin.outputOffset));
        for (const AmbiguousPiece &piece : result.pieces) {
            if (piece.outputOffset >= begin.outputOffset && piece.outputOffset < end.outputOffset)
                pieces.push_back(
                    {piece.outputOffset + outputBase, piece.outputLength, piece.source});
        }
    }

    void stop()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stopped = true;
        m_changed.notify_all();
    }

    const std::shared_ptr<const phrase::PhraseConverter> m_converter;
    const FileHandle &m_input;
    const PartSettings m_settings;
    // Where each part starts, set before the threads start: they read it without the lock, while
    // another thread stores a result into m_parts.
    std::vector<qint64> m_starts;

    std::mutex m_lock; // guards all below
    std::condition_variable m_changed;
    std::vector<PartResult> m_parts;
    std::size_t m_next = 0;   // the next part a thread takes
    Place m_handedOver;       // where the writer has got to
    std::size_t m_wanted = 0; // the last part the writer has waited for
    bool m_stopped = false;
};

} // namespace

void writeAmbiguityRecordsInParts(const std::shared_ptr<const phrase::PhraseConverter> &converter,
                                  const FileHandle &input, qint64 inputSize,
                                  const FileHandle &output, const PartSettings &settings)
{
    PartedAmbiguities(converter, input, inputSize, settings).run(output);
}

} // namespace morvelle::cli
