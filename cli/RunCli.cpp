/*
 * Turns a command line into a conversion and its exit status. The arguments are parsed first, then
 * the converter is loaded, and a Job carrying both, with the streams and settings, is handed down
 * by reference to one of two routes: all inputs into one output, or each file replaced in place.
 * Both routes bring an input to convertStream(), which picks ambiguity records, conversion in
 * parts or a plain block loop. An output target is committed only after its conversion has
 * returned, so a failure on the way leaves it uncommitted. Failures travel up as exceptions and
 * become messages and exit codes in runCli().
 */
#include "RunCli.h"

#include "AmbiguityRecords.h"
#include "CliErrors.h"
#include "CliOptions.h"
#include "ConversionLookup.h"
#include "EncodingHint.h"
#include "FileHandle.h"
#include "InputBlocks.h"
#include "InputFile.h"
#include "OutputTarget.h"
#include "PartedAmbiguities.h"
#include "PartedConversion.h"
#include "SameFileCheck.h"
#include "StreamConverter.h"
#include "UnwritableHint.h"
#include "UserPhraseConversion.h"

#include <QFile>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace morvelle::cli
{

namespace
{

// What every step of one run needs. The first three members are references, so a Job must not
// outlive the run() call that builds it; the converter is shared, so that threads can use it
// together.
struct Job {
    const CliOptions &options;
    const CliStreams &streams;
    const CliSettings &settings;
    std::shared_ptr<const TextConverter> converter;
    QString conversionId; // the listed conversion's; empty for a configuration file
    mode_t creationMask;
};

// "cannot convert 'x.txt': ..." with what may help: another input encoding, or a standard whose
// characters the output encoding holds.
FileError conversionFailure(const FileHandle &input, const StreamError &error, const Job &job,
                            QByteArrayView head)
{
    return FileError(QStringLiteral("cannot convert ") + input.name() + QStringLiteral(": ") +
                     error.message() + encodingHint(error, job.options.inputEncoding, head) +
                     unwritableHint(error, job.options.outputEncoding, job.conversionId));
}

// The line is built whole and sent with one write() call. Its result is dropped on purpose: when
// the error stream itself fails there is nowhere left to say so.
void report(int fd, const QString &message)
{
    const QByteArray line =
        (kProgramName + QStringLiteral(": ") + escapeControls(message) + u'\n').toLocal8Bit();
    (void)::write(fd, line.constData(), size_t(line.size()));
}

// The mask can only be read by setting another, so the process has a mask of 0 between the two
// calls. A file created by another thread in that moment would get too wide a mode, which is why
// run() calls this before any conversion starts.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Gives an empty pointer when the converter is not a phrase converter. For listed conversions
// loadConverter() has already refused --ambiguities without phrase level.
std::shared_ptr<const phrase::PhraseConverter> phraseConverterOf(const Job &job)
{
    return std::dynamic_pointer_cast<const phrase::PhraseConverter>(job.converter);
}

// Counts the cores the calling thread may be scheduled on, not those of the machine: a process
// pinned to 2 of 16 cores gets 2. Falls back to 1 when the set cannot be read.
int availableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof(cores), &cores) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&cores));
}

// How many threads convert the input: several for a regular file read from its start (large
// enough, unless --jobs says), one for anything else. UTF-16 or UTF-32 whose byte order comes
// from its mark is converted by one thread.
int threadsFor(const FileHandle &input, const Job &job)
{
    // The byte order mark stands only at the start of the input, so a part that begins later could
    // not tell its byte order.
    if (job.options.jobs == 1 ||
        job.options.inputEncoding.byteOrder() == Encoding::ByteOrder::FromMark)
        return 1;
    struct stat status = {};
    // Parts are read at absolute offsets from 0. An input already read up to some position, as an
    // inherited standard input can be, has to go on from there and so takes the single thread.
    if (::fstat(input.fd(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        ::lseek(input.fd(), 0, SEEK_CUR) != 0)
        return 1;
    if (!job.options.jobs && status.st_size < job.settings.threadedFrom)
        return 1;
    // An upper limit: convertInParts() starts no more threads than there are parts. With parts of
    // 1 MiB, a 3 MiB file and --jobs 8, three threads run.
    return job.options.jobs.value_or(availableCores());
}

PartSettings partSettings(const Job &job, int threads)
{
    // Filled by position, so the order here must stay that of the members of PartSettings.
    return {threads, job.settings.partSize, job.settings.blockSize, job.settings.heldPartOutput};
}

// The records of one input alone, on several threads where it would be converted on several.
void writeRecords(const FileHandle &input, const FileHandle &output, const Job &job)
{
    if (const int threads = threadsFor(input, job); threads > 1) {
        writeAmbiguityRecordsInParts(phraseConverterOf(job), input, input.status().st_size, output,
                                     partSettings(job, threads));
        return;
    }
    writeAmbiguityRecords(
        phraseConverterOf(job), 1, [&](std::size_t) -> const FileHandle & { return input; }, output,
        job.settings.blockSize);
}

void convertInThreads(const FileHandle &input, const FileHandle &output, const Job &job,
                      int threads)
{
    try {
        convertInParts(input, input.status().st_size, output, job.converter,
                       job.options.inputEncoding, job.options.outputEncoding,
                       partSettings(job, threads));
    } catch (const StreamError &error) {
        // With many converters at work none has the start of the input to offer, so the hint's
        // sample is read again from offset 0. The resize cuts the buffer to what was there: a file
        // of 100 bytes leaves a head of 100.
        QByteArray head(64 * 1024, Qt::Uninitialized);
        head.resize(input.readAt(head.data(), head.size(), 0));
        throw conversionFailure(input, error, job, head);
    }
}

void convertStream(const FileHandle &input, const FileHandle &output, const Job &job)
{
    if (job.options.ambiguities) {
        writeRecords(input, output, job);
        return;
    }
    if (const int threads = threadsFor(input, job); threads > 1) {
        convertInThreads(input, output, job, threads);
        return;
    }
    StreamConverter converter(job.converter, job.options.inputEncoding, job.options.outputEncoding);
    InputBlocks blocks(input, job.settings.blockSize);
    QByteArray converted;
    try {
        for (;;) {
            const QByteArrayView block = blocks.next();
            // convert() appends to its output, so without this the previous block's text would be
            // written a second time.
            converted.resize(0);
            // An empty block marks the end of the input. finish() must still run then, since the
            // converter may hold back text until it knows what follows.
            if (block.isEmpty()) {
                converter.finish(converted);
                output.write(converted);
                return;
            }
            converter.convert(block, converted);
            output.write(converted);
        }
    } catch (const StreamError &error) {
        throw conversionFailure(input, error, job, converter.head());
    }
}

// All inputs are examined and compared with the output before the target is made, so a missing
// input or an output that is also an input stops the run with nothing written.
int convertToOutput(const Job &job)
{
    std::vector<InputFile> inputs;
    for (const QByteArray &path : job.options.inputs)
        inputs.push_back(examineInput(path, job.streams.in));
    if (job.options.output)
        refuseOutputFileAmongInputs(*job.options.output, inputs);
    else
        refuseStandardOutputAmongInputs(job.streams.out, inputs);

    OutputTarget target = job.options.output
                              ? OutputTarget::replacing(*job.options.output, job.creationMask)
                              : OutputTarget::standardOutput(job.streams.out);
    if (job.options.ambiguities && inputs.size() > 1) {
        // One stream of records over all the inputs, as over their concatenation.
        FileHandle current;
        writeAmbiguityRecords(
            phraseConverterOf(job), inputs.size(),
            [&](std::size_t k) -> const FileHandle & {
                // Only one input is held open at a time. The variable lives outside the lambda
                // because the caller gets a reference, which then shows the newest input.
                current = openInput(inputs[k], job.streams.in);
                return current;
            },
            target.handle(), job.settings.blockSize);
    } else {
        // Each input gets a conversion of its own, so no phrase is matched across two files. The
        // first failure ends the loop and skips the commit.
        for (const InputFile &input : inputs)
            convertStream(openInput(input, job.streams.in), target.handle(), job);
    }
    target.commit();
    return 0;
}

// The file enters the set only after the checks above it, so one that fails them is reported again
// each time it is named. Device and inode identify it, whatever the path.
void convertOneInPlace(const QByteArray &path, const Job &job,
                       std::set<std::pair<dev_t, ino_t>> &converted)
{
    const InputFile examined = examineInput(path, job.streams.in);
    const QString action = QStringLiteral("cannot convert %1 in place").arg(examined.name);
    const QString notRegular = action + QStringLiteral(": not a regular file");
    // Looked at before it is opened: opening a FIFO would wait for a writer.
    if (!S_ISREG(examined.status.st_mode))
        throw FileError(notRegular);
    if (!permitsWriting(path, examined.status))
        throw FileError(action, EACCES);
    // The same file named twice (or through a link) is converted once.
    if (!converted.insert({examined.status.st_dev, examined.status.st_ino}).second)
        return;
    const FileHandle input = openWithoutWaiting(examined);
    if (!S_ISREG(input.status().st_mode)) // replaced since it was looked at
        throw FileError(notRegular);
    OutputTarget target = OutputTarget::replacingInPlace(path, job.creationMask);
    convertStream(input, target.handle(), job);
    target.commit();
}

// A FileError costs only its own file: it is reported, the others are still converted, and the
// status ends as 1. Other exceptions end the whole run.
int convertInPlace(const Job &job)
{
    std::set<std::pair<dev_t, ino_t>> converted;
    int status = 0;
    for (const QByteArray &path : job.options.inputs) {
        try {
            convertOneInPlace(path, job, converted);
        } catch (const FileError &error) {
            report(job.streams.err, error.message());
            status = 1;
        }
    }
    return status;
}

void writeText(int fd, const QString &text)
{
    FileHandle(fd, QStringLiteral("standard output"), false).write(text.toUtf8());
}

QStringList fileNames(const QList<QByteArray> &files)
{
    QStringList names;
    for (const QByteArray &file : files)
        names.append(QFile::decodeName(file));
    return names;
}

// A configuration file's path that no conversion's name can be taken for ("s2t" is "./s2t").
QString unlistedPath(const QString &file)
{
    return findConversion(file) ? QStringLiteral("./") + file : file;
}

// Loaded before anything is opened for writing: a broken configuration leaves every file as it
// was.
struct LoadedConversion {
    std::shared_ptr<const TextConverter> converter;
    QString listedId; // empty for a configuration file
};

LoadedConversion loadConverter(const CliOptions &options)
{
    const ConversionOptions choices{options.includeTofuRiskDictionaries,
                                    fileNames(options.searchFolders)};
    const ConversionSource source =
        options.conversion
            ? findConversionSource(QFile::decodeName(*options.conversion), choices.searchFolders)
            : ConversionSource{&defaultConversion(), {}};
    // A configuration file has no listed entry, so these two refusals do not apply to it.
    if (source.listed && !source.listed->phraseLevel) {
        if (!options.userPhraseFiles.isEmpty())
            throw UsageError(
                QStringLiteral("--user-phrases needs a phrase-level conversion: the "
                               "built-in dictionaries convert character by character"));
        if (options.ambiguities)
            throw UsageError(
                QStringLiteral("--ambiguities needs a phrase-level conversion: the "
                               "built-in dictionaries have one candidate a character"));
    }
    const QString listedId = source.listed ? source.listed->id : QString();
    if (!options.userPhraseFiles.isEmpty())
        return {converterWithUserPhrases(source.listed ? listedId : unlistedPath(source.file),
                                         fileNames(options.userPhraseFiles), choices),
                listedId};
    return {source.listed ? sharedConverter(listedId, choices)
                          : loadConverterFile(source.file, choices),
            listedId};
}

int run(const QList<QByteArray> &arguments, const CliStreams &streams, const CliSettings &settings)
{
    const CliOptions options = parseCliOptions(arguments);
    switch (options.action) {
    case CliOptions::Action::ShowHelp:
        writeText(streams.out, helpText());
        return 0;
    case CliOptions::Action::ShowVersion:
        writeText(streams.out, versionText());
        return 0;
    case CliOptions::Action::ListConversions:
        writeText(streams.out, conversionListText());
        return 0;
    case CliOptions::Action::Convert:
        break;
    }
    const LoadedConversion loaded = loadConverter(options);
    // The Job refers to the local options, which is sound because the conversion is finished
    // before this function returns.
    const Job job{options, streams, settings, loaded.converter, loaded.listedId, currentUmask()};
    return options.inPlace ? convertInPlace(job) : convertToOutput(job);
}

} // namespace

// Exit codes: 2 for wrong usage, 1 for a failure, kExitBrokenPipe without a message when the
// reader has gone. The std::exception handler must stay last, or it would take the derived errors
// meant for the others.
int runCli(const QList<QByteArray> &arguments, const CliStreams &streams,
           const CliSettings &settings)
{
    try {
        return run(arguments, streams, settings);
    } catch (const UsageError &error) {
        report(streams.err, error.message());
        const QByteArray hint =
            QStringLiteral("Try '%1 --help'.\n").arg(kProgramName).toLocal8Bit();
        (void)::write(streams.err, hint.constData(), size_t(hint.size()));
        return 2;
    } catch (const BrokenPipe &) {
        return kExitBrokenPipe;
    } catch (const FileError &error) {
        report(streams.err, error.message());
        return 1;
    } catch (const std::exception &error) { // a DictionaryError among others
        report(streams.err, QString::fromLocal8Bit(error.what()));
        return 1;
    }
}

// Encodes the arguments as file names, since the byte form is what paths are taken from.
int runCli(const QStringList &arguments, const CliStreams &streams, const CliSettings &settings)
{
    QList<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.append(QFile::encodeName(argument));
    return runCli(bytes, streams, settings);
}

} // namespace morvelle::cli
