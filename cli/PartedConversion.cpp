#include "PartedConversion.h"

#include "CliErrors.h"
#include "PartCuts.h"
#include "StreamConverter.h"
#include "StreamError.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace morvelle::cli
{

namespace
{

constexpr qint64 kNoCut = -1;
constexpr qint64 kUnknown = -2;
constexpr qint64 kNoPart = std::numeric_limits<qint64>::max();

// Where the output goes on: the position of a regular file not opened for appending, which
// parts can be written at in any order; -1 for anything else.
qint64 placeableStart(const FileHandle &output)
{
    struct stat status = {};
    if (::fstat(output.fd(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    const int flags = ::fcntl(output.fd(), F_GETFL);
    if (flags < 0 || (flags & O_APPEND))
        return -1;
    return ::lseek(output.fd(), 0, SEEK_CUR);
}

// A thread whose part follows one that failed stops where it is.
struct Stopped {
};

class PartedConversion
{
public:
    PartedConversion(const FileHandle &input, qint64 inputSize, const FileHandle &output,
                     std::shared_ptr<const TextConverter> converter, const Encoding &inputEncoding,
                     const Encoding &outputEncoding, const PartSettings &settings)
        : m_input(input), m_output(output), m_converter(std::move(converter)),
          m_inputEncoding(inputEncoding), m_outputEncoding(outputEncoding), m_settings(settings),
          m_partCount(std::max<qint64>(1, (inputSize + settings.partSize - 1) / settings.partSize)),
          m_cuts(std::size_t(m_partCount), kUnknown), m_sizes(std::size_t(m_partCount), -1),
          m_offsets(std::size_t(m_partCount) + 1, -1), m_done(std::size_t(m_partCount), false),
          m_outputStart(placeableStart(output))
    {
        m_cuts[0] = 0;
        m_offsets[0] = 0;
    }

    void run()
    {
        const qint64 threadCount = std::min<qint64>(m_settings.threads, m_partCount);
        std::vector<std::thread> threads;
        for (qint64 k = 1; k < threadCount; ++k)
            threads.emplace_back([this] { work(); });
        work();
        for (std::thread &thread : threads)
            thread.join();
        if (m_error)
            std::rethrow_exception(m_error);
        if (m_outputStart >= 0 &&
            ::lseek(m_output.fd(), off_t(m_outputStart + m_offsets.back()), SEEK_SET) < 0)
            throw FileError(QStringLiteral("cannot write ") + m_output.name(), errno);
    }

private:
    void work()
    {
        for (;;) {
            qint64 part;
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                if (m_next >= m_partCount || m_next > m_failedPart)
                    return;
                part = m_next++;
            }
            try {
                convertPart(part);
            } catch (const Stopped &) {
                return;
            } catch (const StreamError &error) {
                fail(part, std::make_exception_ptr(error.movedBy(cutAt(part))));
            } catch (...) {
                fail(part, std::current_exception());
            }
        }
    }

    void fail(qint64 part, std::exception_ptr error)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (part < m_failedPart) {
            m_failedPart = part;
            m_error = std::move(error);
        }
        m_changed.notify_all();
    }

    void convertPart(qint64 part)
    {
        const qint64 start = cutAt(part);
        if (start == kNoCut) { // joined to the part before
            sized(part, 0);
            finished(part);
            return;
        }
        const qint64 end = endOf(part);
        StreamConverter stream(m_converter, m_inputEncoding, m_outputEncoding);
        QByteArray block(m_settings.blockSize, Qt::Uninitialized);
        QByteArray converted;
        qint64 sent = -1; // bytes written early, once the parts before have gone out
        for (qint64 at = start; end < 0 || at < end;) {
            const qsizetype wanted =
                end < 0 ? block.size() : qsizetype(std::min<qint64>(block.size(), end - at));
            const qsizetype read = m_input.readAt(block.data(), wanted, at);
            if (read < wanted && end >= 0)
                throw FileError(QStringLiteral("cannot read ") + m_input.name() +
                                QStringLiteral(": it became shorter while it was read"));
            if (read == 0)
                break;
            stream.convert(QByteArrayView(block.constData(), read), converted);
            at += read;
            if (converted.size() > m_settings.heldOutput) {
                if (sent < 0) {
                    waitForTurn(part);
                    sent = 0;
                }
                send(part, sent, converted);
                sent += converted.size();
                converted.resize(0);
            }
        }
        stream.finish(converted);
        if (sent < 0) {
            sized(part, converted.size());
            waitForTurn(part);
            send(part, 0, converted);
        } else {
            send(part, sent, converted);
            sized(part, sent + converted.size());
        }
        finished(part);
    }

    // Where part `part` starts: the cut near its nominal start, or kNoCut.
    qint64 cutAt(qint64 part)
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            if (m_cuts[std::size_t(part)] != kUnknown)
                return m_cuts[std::size_t(part)];
        }
        const qint64 cut = findCut(part);
        const std::lock_guard<std::mutex> guard(m_lock);
        m_cuts[std::size_t(part)] = cut;
        return cut;
    }

    // Where a part ends: at the next part's start that has one, else at the input's end (-1).
    qint64 endOf(qint64 part)
    {
        for (qint64 next = part + 1; next < m_partCount; ++next) {
            if (const qint64 cut = cutAt(next); cut != kNoCut)
                return cut;
        }
        return -1;
    }

    // The last safe cut before the part's nominal start and after the part before's.
    qint64 findCut(qint64 part) const
    {
        const qint64 nominal = part * m_settings.partSize;
        return cutBefore(m_input, nominal, nominal - m_settings.partSize, m_inputEncoding,
                         *m_converter);
    }

    // The part's output size is known: so are the places of the parts after it, up to the next
    // one still converting.
    void sized(qint64 part, qint64 size)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_sizes[std::size_t(part)] = size;
        while (m_placed < m_partCount && m_sizes[std::size_t(m_placed)] >= 0) {
            m_offsets[std::size_t(m_placed) + 1] =
                m_offsets[std::size_t(m_placed)] + m_sizes[std::size_t(m_placed)];
            ++m_placed;
        }
        m_changed.notify_all();
    }

    // The part's output has gone out.
    void finished(qint64 part)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_done[std::size_t(part)] = true;
        while (m_written < m_partCount && m_done[std::size_t(m_written)])
            ++m_written;
        m_changed.notify_all();
    }

    // Until the part's output may go out: its place is known (a regular file), or every part
    // before it has gone out (anything else).
    void waitForTurn(qint64 part)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] {
            return part > m_failedPart ||
                   (m_outputStart >= 0 ? m_offsets[std::size_t(part)] >= 0 : m_written >= part);
        });
        if (part > m_failedPart)
            throw Stopped();
    }

    void send(qint64 part, qint64 within, QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        if (m_outputStart < 0) {
            m_output.write(bytes);
            return;
        }
        qint64 offset;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            offset = m_offsets[std::size_t(part)];
        }
        m_output.writeAt(bytes, m_outputStart + offset + within);
    }

    const FileHandle &m_input;
    const FileHandle &m_output;
    const std::shared_ptr<const TextConverter> m_converter;
    const Encoding m_inputEncoding;
    const Encoding m_outputEncoding;
    const PartSettings m_settings;
    const qint64 m_partCount;

    std::mutex m_lock; // guards all below
    std::condition_variable m_changed;
    std::vector<qint64> m_cuts;    // each part's start, kNoCut or kUnknown
    std::vector<qint64> m_sizes;   // each part's output size, -1 until known
    std::vector<qint64> m_offsets; // where each part's output goes, -1 until known
    std::vector<bool> m_done;      // each part's output gone out
    const qint64 m_outputStart;    // -1: the output goes out in order
    qint64 m_next = 0;             // the next part a thread takes
    qint64 m_placed = 0;           // parts whose size, and so the next part's place, is known
    qint64 m_written = 0;          // parts whose output has gone out, from the first
    qint64 m_failedPart = kNoPart;
    std::exception_ptr m_error; // the failure of m_failedPart
};

} // namespace

void convertInParts(const FileHandle &input, qint64 inputSize, const FileHandle &output,
                    std::shared_ptr<const TextConverter> converter, const Encoding &inputEncoding,
                    const Encoding &outputEncoding, const PartSettings &settings)
{
    PartedConversion(input, inputSize, output, std::move(converter), inputEncoding, outputEncoding,
                     settings)
        .run();
}

} // namespace morvelle::cli
