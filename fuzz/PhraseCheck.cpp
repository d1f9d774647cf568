/*
 * Turns fuzz bytes into dictionaries and configurations, loads them, and compares the converters
 * made from them with themselves under other conditions. The text dictionary and configuration
 * cases end in checkConversions(), where the general walk, the scalar kernel and a separate UTF-8
 * check set the standard; the .ocd2 case stops at the loaded entries. An empty string means a pass
 * at every level, so faults are handed straight up, and input that makes no usable case passes as
 * well.
 */
#include "PhraseCheck.h"

#include "ConfigurationCompiler.h"
#include "ConfigurationError.h"
#include "ConfigurationLoader.h"
#include "EachKernel.h"
#include "MarisaDictionaryReader.h"
#include "Ocd2Writer.h"
#include "PhraseData.h"
#include "PhraseDataWriter.h"
#include "TextDictionaryReader.h"
#include "Utf8Validation.h"

#include <marisa.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstring>
#include <exception>

namespace morvelle
{

namespace
{

using namespace morvelle::phrase;

// Samples stay short: every one is converted again cut at every place.
constexpr qsizetype kLongestSample = 96;
// Bounds the work of one input: larger text dictionaries are loaded but not converted, and larger
// .ocd2 cases are dropped.
constexpr std::size_t kMostEntries = 64;
// Bytes of text that let the lanes run well past their lookahead.
constexpr qsizetype kLaneRoom = 2048;

QString checkLexicon(const Lexicon &lexicon)
{
    for (qsizetype k = 0; k < lexicon.size(); ++k) {
        if (const QString fault = Lexicon::faultIn(lexicon.entry(k)); !fault.isEmpty())
            return QStringLiteral("loaded a faulty entry: ") + fault;
        // A strict less-than finds repeats as well as disorder: of two keys "a", neither is less.
        if (k > 0 && !(lexicon.key(k - 1) < lexicon.key(k)))
            return QStringLiteral("keys out of order or repeated at entry %1").arg(k);
    }
    return {};
}

// Each lane against the general walk, byte for byte: on the sample, and on the sample repeated
// until the lanes have room to run (alone it is shorter than what they keep clear of the end).
QString checkLanes(const PhraseConverter &converter, QByteArrayView sample)
{
    // The added space makes even an empty sample grow, so the loop ends. A sample of 96 bytes adds
    // 97 a round and stops after 22 rounds, at 2134 bytes.
    QByteArray repeated;
    while (repeated.size() < kLaneRoom)
        repeated += sample.toByteArray() + ' ';
    // The place of the error is returned with the bytes, so a lane that stops elsewhere in invalid
    // text is caught even when its output agrees.
    const auto converted = [](const PhraseConverter &lane, QByteArrayView text) {
        QByteArray out;
        const qsizetype invalidAt = lane.convertUtf8(text, true, out).invalidAt;
        return std::make_pair(out, invalidAt);
    };
    const std::shared_ptr<const PhraseConverter> walk = converter.withLane(PhraseLane::Walk);
    const std::shared_ptr<const PhraseConverter> stage = converter.withLane(PhraseLane::Stage);
    for (const QByteArrayView text : {sample, QByteArrayView(repeated)}) {
        const QString kernels = kernelDifferingFromScalar(
            [&] { return converted(converter, text); }, std::equal_to<>());
        if (!kernels.isEmpty())
            return QStringLiteral("the %1 kernel differs from the scalar one").arg(kernels);
        const auto expected = converted(*walk, text);
        if (converted(*stage, text) != expected)
            return QStringLiteral("the stage lane differs from the walk on %1 bytes")
                .arg(text.size());
        if (converted(converter, text) != expected)
            return QStringLiteral("the fused lane differs from the walk on %1 bytes")
                .arg(text.size());
        // A chain with a fused table: the chain lane it takes where that is switched off.
        if (converter.pipeline().fusedChain &&
            converted(*converter.withLane(PhraseLane::Chain), text) != expected)
            return QStringLiteral("the chain lane differs from the walk on %1 bytes")
                .arg(text.size());
    }
    return {};
}

// What a converter must do with any text: the same in both encodings, the same cut anywhere,
// the same with details asked for, and details that fit its output.
QString checkConversions(const std::shared_ptr<const PhraseConverter> &shared,
                         QByteArrayView sample)
{
    const PhraseConverter &converter = *shared;
    sample = sample.first(std::min(sample.size(), kLongestSample));
    if (const QString fault = checkLanes(converter, sample); !fault.isEmpty())
        return fault;
    const Utf8Validity validity = validateUtf8(sample, true);
    QByteArray whole;
    const ConversionStep step = converter.convertUtf8(sample, true, whole);
    if (step.invalidAt != validity.errorAt)
        return QStringLiteral("invalid UTF-8 reported at %1, not %2")
            .arg(step.invalidAt)
            .arg(validity.errorAt);
    // From here on only the valid part is converted, yet it is still compared with the output of
    // the whole sample: text before an error must come out as if it stood alone.
    const QByteArrayView valid =
        sample.first(validity.errorAt < 0 ? sample.size() : validity.errorAt);
    // A byte order mark at the start is a character here, which QString::fromUtf8() drops.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString units;
    converter.convertUtf16(QString(decoder.decode(valid)), true, units);
    if (units.toUtf8() != whole)
        return QStringLiteral("UTF-16 conversion differs from UTF-8");
    // The first call may leave a tail unconsumed, which then goes in front of the rest. With two
    // three-byte characters cut at 4, a first call that consumes 3 leaves one byte, and the second
    // call gets all three of the second character. Cuts at both ends are tried too, so either
    // piece may be empty.
    for (qsizetype cut = 0; cut <= valid.size(); ++cut) {
        QByteArray out;
        QByteArray held = valid.first(cut).toByteArray();
        held.remove(0, converter.convertUtf8(held, false, out).consumed);
        held += valid.sliced(cut);
        converter.convertUtf8(held, true, out);
        if (out != whole)
            return QStringLiteral("cut at %1 converts differently").arg(cut);
    }
    ConversionDetails details;
    details.wantMarks = details.wantSources = true;
    QByteArray detailed;
    converter.convertUtf8(valid, true, detailed, &details);
    if (detailed != whole)
        return QStringLiteral("asking for details changed the output");
    // Starting at -1 lets the first piece be at 0. Input offsets must rise strictly, while output
    // offsets may repeat or equal the output's size, as for a piece that yields nothing.
    qsizetype input = -1;
    qsizetype output = -1;
    for (const SourcePiece &piece : details.sources) {
        if (piece.inputOffset <= input || piece.outputOffset < output ||
            piece.inputOffset >= valid.size() || piece.outputOffset > whole.size())
            return QStringLiteral("sources out of order or out of range");
        input = piece.inputOffset;
        output = piece.outputOffset;
    }
    if (!valid.isEmpty() && (details.sources.empty() || details.sources.front().inputOffset != 0))
        return QStringLiteral("sources do not start at the start");
    for (const MarkedSpan &mark : details.marks) {
        if (mark.offset < 0 || mark.length < 0 || mark.offset + mark.length > whole.size() ||
            mark.candidates.isEmpty() ||
            mark.candidates.front().toUtf8() != whole.mid(mark.offset, mark.length))
            return QStringLiteral("a mark out of range or not of the output");
    }
    return {};
}

// Compiles a chain of this one dictionary, writes it as phrase data and reads it back, all in
// memory, so that the compiler, the writer and the reader are on the path being checked too.
std::shared_ptr<const PhraseConverter> converterOf(std::shared_ptr<const Lexicon> lexicon)
{
    DictionaryTree dictionary;
    dictionary.lexicon = std::move(lexicon);
    dictionary.name = QStringLiteral("d.txt");
    Configuration configuration;
    configuration.conversionChain.push_back(std::move(dictionary));
    PhraseDataWriter writer;
    const StagePlan plan = ConfigurationCompiler(writer).compileStages(configuration);
    writer.addConfiguration(QStringLiteral("d"), QString(), {plan, plan});
    auto blob = std::make_shared<const QByteArray>(writer.finish());
    const PhraseData data(*blob, QStringLiteral("d"));
    return std::make_shared<const PhraseConverter>(blob, data.pipeline(0, {}));
}

// Keys, values and what lies between, for a dictionary's converter to meet.
QByteArray sampleOf(const Lexicon &lexicon)
{
    QByteArray sample = "a\r\n";
    for (const LexiconEntry &entry : lexicon.entries())
        sample += entry.key + entry.values.front() + entry.key.left(1) + ' ';
    return sample;
}

QString checkTextDictionary(QByteArrayView bytes)
{
    std::shared_ptr<const Lexicon> lexicon;
    try {
        lexicon = std::make_shared<const Lexicon>(
            readTextDictionary(bytes.toByteArray(), QStringLiteral("d.txt")));
    } catch (const ConfigurationError &error) {
        return error.fileName() == u"d.txt" && !error.reason().isEmpty()
                   ? QString()
                   : QStringLiteral("an error that does not name the dictionary");
    }
    if (const QString fault = checkLexicon(*lexicon); !fault.isEmpty())
        return fault;
    if (lexicon->size() == 0 || std::size_t(lexicon->size()) > kMostEntries)
        return {};
    return checkConversions(converterOf(lexicon), sampleOf(*lexicon));
}

// Marisa's build flags the fuzzer picks from: levels of tries (1 to 4), then node order.
int marisaFlagsOf(uchar choice)
{
    // A first byte of 25 in the case gives kind 1 and a choice of 6: three tries (1 + 6 % 4), in
    // label order because 6 / 4 is 1, an odd number.
    const int tries = 1 + choice % 4;
    return tries | ((choice / 4) % 2 ? MARISA_LABEL_ORDER : MARISA_WEIGHT_ORDER);
}

// Four bytes come before the dictionary: one for the kind of damage and the build flags, two for
// the place, low byte first, and one for the change.
QString checkOcd2(QByteArrayView bytes)
{
    if (bytes.size() < 5)
        return {};
    const auto kind = uchar(bytes[0]) % 4;
    const auto where = qsizetype(uchar(bytes[1]) | (uchar(bytes[2]) << 8));
    const auto change = uchar(bytes[3]);
    const int flags = marisaFlagsOf(uchar(bytes[0]) / 4);
    std::vector<LexiconEntry> entries;
    try {
        entries =
            readTextDictionary(bytes.sliced(4).toByteArray(), QStringLiteral("d.txt")).entries();
    } catch (const ConfigurationError &) {
        return {};
    }
    if (entries.empty() || entries.size() > kMostEntries)
        return {};
    const auto [whole, valuesStart] = writeOcd2(entries, flags);
    QByteArray ocd2 = whole;
    if (kind == 1) {
        // The modulus is one more than the size, so the length runs from 0 to the full size. At
        // the full size nothing is cut, which is one reason why this kind is not required to fail.
        ocd2.truncate(where % (ocd2.size() + 1));
    } else if (kind == 2) {
        // A byte of the headers or of the trie itself: its bit vectors, labels, links, tail.
        const qsizetype at = where % valuesStart;
        // Setting the low bit keeps the mask from being zero: even a change of 0 flips one bit, so
        // the byte is altered whatever the input says.
        ocd2[at] = char(ocd2[at] ^ (change | 1));
    } else if (kind == 3) {
        // The range holds at least the two 32-bit sizes that follow the trie, so the modulus is
        // not zero. The pool and the counts lie in it as well.
        const qsizetype at = valuesStart + where % (ocd2.size() - valuesStart);
        ocd2[at] = char(ocd2[at] ^ (change | 1));
    }
    try {
        const Lexicon read = readMarisaDictionary(ocd2, QStringLiteral("d.ocd2"));
        if (const QString fault = checkLexicon(read); !fault.isEmpty())
            return fault;
        // Only an untouched dictionary has known contents. A changed one may load with other keys
        // or values, and is held just to the rules of checkLexicon().
        if (kind == 0) {
            const Lexicon expected(entries);
            if (read.size() != expected.size())
                return QStringLiteral(".ocd2 read back %1 entries of %2")
                    .arg(read.size())
                    .arg(expected.size());
            for (qsizetype k = 0; k < read.size(); ++k) {
                const LexiconEntry got = read.entry(k);
                const LexiconEntry want = expected.entry(k);
                if (got.key != want.key || got.values != want.values)
                    return QStringLiteral(".ocd2 entry %1 read back differently").arg(k);
            }
        }
    } catch (const ConfigurationError &error) {
        // Asked first, since without damage even a well-formed error is a fault. Exceptions of
        // other types go on to checkPhraseCase(), which reports the standard ones.
        if (kind == 0)
            return QStringLiteral("a whole .ocd2 did not load: ") + error.message();
        if (error.fileName() != u"d.ocd2" || error.reason().isEmpty())
            return QStringLiteral("an error that does not name the dictionary");
    }
    return {};
}

QString checkConfiguration(QByteArrayView bytes, bool includeTofu)
{
    // The first two NULs divide the input; later ones belong to the text. With NULs at 2 and 6,
    // the configuration is bytes 0 to 1, the dictionary bytes 3 to 5, and the text starts at 7.
    const qsizetype first = bytes.indexOf('\0');
    const qsizetype second = first < 0 ? -1 : bytes.indexOf('\0', first + 1);
    if (second < 0)
        return {};
    const QByteArrayView dictionary = bytes.sliced(first + 1, second - first - 1);
    // The loader takes a path, so real files are needed. Failing to make or fill the folder says
    // nothing about the loader, and the case then passes.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QDir dir(folder.path());
    const auto write = [&dir](const char *name, QByteArrayView content) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(content.data(), content.size()) >= 0;
    };
    if (!write("c.json", bytes.first(first)) || !write("d.txt", dictionary))
        return {};
    std::shared_ptr<const PhraseConverter> converter;
    try {
        converter = loadConfigurationFile(dir.filePath(QStringLiteral("c.json")), {includeTofu});
    } catch (const ConfigurationError &error) {
        return error.fileName().isEmpty() || error.reason().isEmpty()
                   ? QStringLiteral("an error without a file or a reason")
                   : QString();
    }
    return checkConversions(converter, bytes.sliced(second + 1));
}

} // namespace

QString checkPhraseCase(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    // Catches what the cases do not take for a refusal, such as a failure while building a
    // converter from a dictionary that loaded, and reports it instead of ending the run.
    try {
        switch (uchar(bytes[0]) % 4) {
        case 0:
            return checkTextDictionary(bytes.sliced(1));
        case 1:
            return checkOcd2(bytes.sliced(1));
        default:
            return checkConfiguration(bytes.sliced(1), uchar(bytes[0]) % 4 == 3);
        }
    } catch (const std::exception &error) {
        return QStringLiteral("unexpected exception: %1").arg(QString::fromLocal8Bit(error.what()));
    }
}

} // namespace morvelle
