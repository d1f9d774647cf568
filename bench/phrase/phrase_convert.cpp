// Converts standard input to standard output with a phrase configuration, streaming it in
// blocks exactly as a caller of the converter interface does: what a call does not consume is
// offered again at the front of the next block.
//
//   phrase-convert [-c NAME|FILE] [--include-tofu-risk-dictionaries] [--ambiguities]
//                  [--block BYTES] [--utf16] [--lane fused|fused-steps|chain|stage|walk]
//                  < in > out
//
// --ambiguities writes the reference's JSON lines instead of the text; --utf16 converts
// through convertUtf16() (decoding and encoding around it), to measure and check that path;
// --lane takes another way through the stages than the fastest (PhraseLane), to measure what
// a lane brings.

#include "AmbiguityRecordWriter.h"
#include "ConfigurationError.h"
#include "ConfigurationLoader.h"
#include "EmbeddedConfigurations.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdio>
#include <cstring>
#include <string>

using namespace morvelle;
using namespace morvelle::phrase;

namespace
{

// What the command line asked for; the initial values are what a run without arguments uses.
struct Options {
    QString configuration = QStringLiteral("s2t");
    ConfigurationOptions loading;
    bool ambiguities = false;
    bool utf16 = false;
    qsizetype block = 64 * 1024;
    PhraseLane lane = PhraseLane::Fused;
};

// Leaves `lane` untouched and returns false for a name not in the table, which parse() passes on
// as a usage error.
bool parseLane(const std::string &name, PhraseLane &lane)
{
    for (const auto &[known, value] :
         {std::pair{"fused", PhraseLane::Fused}, std::pair{"fused-steps", PhraseLane::FusedSteps},
          std::pair{"chain", PhraseLane::Chain}, std::pair{"stage", PhraseLane::Stage},
          std::pair{"walk", PhraseLane::Walk}}) {
        if (name == known) {
            lane = value;
            return true;
        }
    }
    return false;
}

// Options that take a value are matched only when another argument follows, so a trailing "-c"
// falls through to the final else and is refused. A block size that atoi() reads as 0 or less
// becomes 1, so that each read asks for at least one byte.
bool parse(int argc, char **argv, Options &options)
{
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "-c" && k + 1 < argc)
            options.configuration = QString::fromLocal8Bit(argv[++k]);
        else if (argument == "--include-tofu-risk-dictionaries")
            options.loading.includeTofuRiskDictionaries = true;
        else if (argument == "--ambiguities")
            options.ambiguities = true;
        else if (argument == "--utf16")
            options.utf16 = true;
        else if (argument == "--block" && k + 1 < argc)
            options.block = std::max(1, std::atoi(argv[++k]));
        else if (argument == "--lane" && k + 1 < argc) {
            if (!parseLane(argv[++k], options.lane))
                return false;
        } else
            return false;
    }
    return true;
}

// An embedded configuration wins over a file of the same name; the name is tried as a file when no
// embedded converter comes back.
std::shared_ptr<const PhraseConverter> converterFor(const Options &options)
{
    auto converter = embeddedConverter(options.configuration, options.loading);
    if (!converter)
        converter = loadConfigurationFile(options.configuration, options.loading);
    return options.lane == PhraseLane::Fused ? converter : converter->withLane(options.lane);
}

bool writeAll(const QByteArray &bytes)
{
    return std::fwrite(bytes.data(), 1, std::size_t(bytes.size()), stdout) ==
           std::size_t(bytes.size());
}

// The stream, block by block; returns false on invalid input.
template <typename Step> bool stream(qsizetype blockSize, Step &&step)
{
    // Bytes read but not yet consumed. `step` gets all of them and returns how many it used from
    // the front, or a negative number to stop the stream.
    QByteArray held;
    QByteArray block(blockSize, Qt::Uninitialized);
    while (true) {
        const std::size_t read = std::fread(block.data(), 1, std::size_t(blockSize), stdin);
        // A short read marks the end. Input of exactly one block, 65536 bytes by default, reads
        // full first with atEnd false; the next read gives 0 bytes, and step runs once more with
        // atEnd true and whatever is still held.
        const bool atEnd = read < std::size_t(blockSize);
        held.append(block.constData(), qsizetype(read));
        const qsizetype consumed = step(held, atEnd);
        if (consumed < 0)
            return false;
        // The rest, such as a phrase or character cut by the block's edge, moves to the front and
        // the next block is appended to it.
        held.remove(0, consumed);
        if (atEnd)
            return true;
    }
}

int run(const Options &options)
{
    const auto converter = converterFor(options);
    // Bytes consumed by earlier steps. It turns a position within `held` into one in the whole
    // input: with 65530 consumed, invalidAt 4 is reported as 65534.
    qint64 offset = 0;
    QByteArray out;
    bool ok = true;
    if (options.ambiguities) {
        AmbiguityRecordWriter writer(converter);
        ok = stream(options.block, [&](const QByteArray &held, bool atEnd) -> qsizetype {
            // Emptied before each step, so that writeAll() does not send earlier output again.
            out.resize(0);
            const ConversionStep step = writer.write(held, atEnd, out);
            writeAll(out);
            return step.invalidAt >= 0 ? -1 : step.consumed;
        });
    } else if (options.utf16) {
        // ConvertInitialBom keeps a leading byte order mark as a character; by default the decoder
        // would drop it and the output would lack it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        QStringEncoder encoder(QStringEncoder::Utf8);
        QString units;
        // Two remainders are kept apart here: the decoder holds the bytes of a cut UTF-8
        // character, and `units` holds the UTF-16 that the converter has not consumed. That is why
        // `held` is reported as used up each time.
        ok = stream(options.block, [&](const QByteArray &held, bool atEnd) -> qsizetype {
            units += decoder.decode(held);
            QString converted;
            const ConversionStep step = converter->convertUtf16(units, atEnd, converted);
            units.remove(0, step.consumed);
            writeAll(encoder.encode(converted));
            return held.size();
        });
    } else {
        ok = stream(options.block, [&](const QByteArray &held, bool atEnd) -> qsizetype {
            out.resize(0);
            const ConversionStep step = converter->convertUtf8(held, atEnd, out);
            // Written before the check below, so the text converted ahead of an invalid byte still
            // reaches the output.
            writeAll(out);
            if (step.invalidAt >= 0) {
                std::fprintf(stderr, "phrase-convert: invalid UTF-8 at byte offset %lld\n",
                             static_cast<long long>(offset + step.invalidAt));
                return -1;
            }
            offset += step.consumed;
            return step.consumed;
        });
    }
    // stdout is buffered, so a failure may first show at this flush; it makes the exit status 1,
    // as invalid input does.
    return ok && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: %s [-c NAME|FILE] [--include-tofu-risk-dictionaries] "
            "[--ambiguities] [--block BYTES] [--utf16] [--lane fused|fused-steps|chain|stage|walk] "
            "< in > out\n",
            argv[0]);
        return 2;
    }
    try {
        // The converter is loaded inside run(), so a configuration error ends here as a message
        // and status 1, while a wrong command line gives 2.
        return run(options);
    } catch (const ConfigurationError &error) {
        std::fprintf(stderr, "phrase-convert: %s\n", error.what());
        return 1;
    }
}
