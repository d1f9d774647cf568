/*
 * Feeds the blocks of several inputs to one record writer through a shared buffer, so a sequence
 * split between blocks or files is completed by the bytes that follow. Each round appends a block,
 * writes out the records it yielded, then drops the bytes the writer consumed. The overload that
 * takes a converter only builds the writer and hands over to the other.
 */
#include "AmbiguityRecords.h"

#include "CliErrors.h"
#include "Encoding.h"
#include "InputBlocks.h"
#include "StreamError.h"

#include <vector>

namespace morvelle::cli
{

namespace
{

// Where each input starts in the joined text, for messages about a byte of it.
struct InputStart {
    QString name;
    qint64 start;
};

[[noreturn]] void failAt(const std::vector<InputStart> &starts, qint64 offset, QByteArrayView bytes)
{
    const InputStart *owner = &starts.front();
    for (const InputStart &input : starts) {
        // When two inputs start at the same offset the later one is chosen, as the earlier is
        // empty. With starts 0, 10 and 10, offset 12 is reported as byte 2 of the third.
        if (input.start <= offset)
            owner = &input;
    }
    throw FileError(QStringLiteral("cannot convert ") + owner->name + QStringLiteral(": ") +
                    StreamError::invalidInput(QStringLiteral("UTF-8"), offset - owner->start,
                                              Encoding::utf8().badSequence(bytes))
                        .message());
}

} // namespace

void writeAmbiguityRecords(const std::shared_ptr<const phrase::PhraseConverter> &converter,
                           std::size_t inputCount,
                           const std::function<const FileHandle &(std::size_t)> &inputAt,
                           const FileHandle &output, qsizetype blockSize)
{
    phrase::AmbiguityRecordWriter writer(converter);
    writeAmbiguityRecords(writer, inputCount, inputAt, output, blockSize);
}

void writeAmbiguityRecords(phrase::AmbiguityRecordWriter &writer, std::size_t inputCount,
                           const std::function<const FileHandle &(std::size_t)> &inputAt,
                           const FileHandle &output, qsizetype blockSize)
{
    std::vector<InputStart> starts;
    QByteArray pending; // what the writer left, to be offered again with what follows
    qint64 pendingStart = 0;
    QByteArray records;
    for (std::size_t k = 0; k < inputCount; ++k) {
        const FileHandle &input = inputAt(k);
        // Pending bytes come from earlier inputs: with 100 consumed and 2 left over, this input
        // starts at 102.
        starts.push_back({input.name(), pendingStart + pending.size()});
        InputBlocks blocks(input, blockSize);
        const bool last = k + 1 == inputCount;
        for (;;) {
            const QByteArrayView block = blocks.next();
            // Only the last input's empty block reaches the writer, as its end flag.
            if (block.isEmpty() && !last)
                break;
            pending.append(block);
            records.resize(0);
            const ConversionStep step = writer.write(pending, block.isEmpty(), records);
            output.write(records);
            // invalidAt counts from the start of pending, so the check comes before the buffer is
            // trimmed.
            if (step.invalidAt >= 0)
                failAt(starts, pendingStart + step.invalidAt,
                       QByteArrayView(pending).sliced(step.invalidAt));
            pending.remove(0, step.consumed);
            pendingStart += step.consumed;
            if (block.isEmpty())
                return;
        }
    }
}

} // namespace morvelle::cli
