/*
 * Turns the command's arguments into one CliOptions value, and builds the texts for help, version
 * and the list of conversions. parseCliOptions() runs the arguments through the option table,
 * settles the actions that convert nothing, then fills the remaining fields in an order the checks
 * rely on: inputs before the in-place test, both encodings before the ambiguity test. File names
 * stay the bytes that were given, and bytes become text only for an encoding look-up or a message.
 * Each check reports a wrong command line by throwing UsageError.
 */
#include "CliOptions.h"

#include "ArgumentText.h"
#include "CliErrors.h"
#include "ConversionRegistry.h"
#include "OptionTable.h"

#include <algorithm>

namespace morvelle::cli
{

namespace
{

// These names are both the rows of the table below and the keys of the look-ups, so the two cannot
// drift apart. They must stay above the table: it copies them, and objects of one source file are
// initialised in the order they are written.
const QString kConfig = QStringLiteral("config");
const QString kInput = QStringLiteral("input");
const QString kOutput = QStringLiteral("output");
const QString kInPlace = QStringLiteral("in-place");
const QString kEncoding = QStringLiteral("encoding");
const QString kInputEncoding = QStringLiteral("input-encoding");
const QString kOutputEncoding = QStringLiteral("output-encoding");
const QString kList = QStringLiteral("list");
const QString kTofu = QStringLiteral("include-tofu-risk-dictionaries");
const QString kAmbiguities = QStringLiteral("ambiguities");
const QString kUserPhrases = QStringLiteral("user-phrases");
const QString kJobs = QStringLiteral("jobs");
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
const QString kPath = QStringLiteral("path");

// Every option once; a new option is a row here, read in parseCliOptions().
const OptionEntry kOptions[] = {
    {QStringLiteral("c"), kConfig, QStringLiteral("name")},
    {QString(), kPath, QStringLiteral("folder")},
    {QStringLiteral("i"), kInput, QStringLiteral("file")},
    {QStringLiteral("o"), kOutput, QStringLiteral("file")},
    {QString(), kInPlace, QString()},
    {QString(), kEncoding, QStringLiteral("name")},
    {QString(), kInputEncoding, QStringLiteral("name")},
    {QString(), kOutputEncoding, QStringLiteral("name")},
    {QString(), kList, QString()},
    {QString(), kTofu, QString()},
    {QString(), kAmbiguities, QString()},
    {QString(), kUserPhrases, QStringLiteral("file")},
    {QStringLiteral("j"), kJobs, QStringLiteral("n")},
    {QStringLiteral("h"), kHelp, QString()},
    {QStringLiteral("V"), kVersion, QString()},
};

// The records are JSON in UTF-8, made from UTF-8. Whether the conversion is phrase-level is
// known once -c has been looked up (RunCli).
void checkAmbiguities(const CliOptions &options)
{
    // Either side can be set alone, so both are tested: --output-encoding GBK fails here even when
    // the input is UTF-8.
    if (!options.inputEncoding.isUtf8() || !options.outputEncoding.isUtf8())
        throw UsageError(QStringLiteral("--ambiguities reads UTF-8 and writes UTF-8"));
}

// More threads than this would only cost memory.
constexpr int kMostJobs = 1024;

// No value means the option was absent, which leaves the choice of a default to the caller; a
// value that is present must be from 1 to kMostJobs.
std::optional<int> jobsOption(const ParsedArguments &arguments)
{
    const std::optional<QByteArray> value = arguments.lastValue(kJobs);
    if (!value)
        return std::nullopt;
    // At most four digits keep toInt() far from overflow, and the digit test refuses the signs and
    // spaces that toInt() would accept. So 0008 gives 8, while +8 is refused, and 01024 is too for
    // its length, though its value is in range.
    const bool digits =
        !value->isEmpty() && value->size() <= 4 &&
        std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; });
    // Malformed text becomes 0, which is below the range, so x, 0 and 2000 all end in the same
    // error.
    const int jobs = digits ? value->toInt() : 0;
    if (jobs < 1 || jobs > kMostJobs)
        throw UsageError(QStringLiteral("invalid number of jobs '%1' (use 1 to %2)")
                             .arg(displayText(*value))
                             .arg(kMostJobs));
    return jobs;
}

Encoding checkedEncoding(const QByteArray &name)
{
    // losslessText() keeps a stray byte as a lone surrogate for the look-up; the message below
    // uses displayText() instead, which spells that byte in hex.
    if (const std::optional<Encoding> encoding = Encoding::find(losslessText(name)))
        return *encoding;
    throw UsageError(QStringLiteral("unknown encoding '%1' (use %2)")
                         .arg(displayText(name), Encoding::names().join(QStringLiteral(", "))));
}

// "-" is standard output; an empty name is no file at all, not standard output.
std::optional<QByteArray> outputFile(const ParsedArguments &arguments)
{
    const std::optional<QByteArray> output = arguments.lastValue(kOutput);
    if (output && output->isEmpty())
        throw UsageError(QStringLiteral("empty file name after -o"));
    // A dash gives the same result as no -o at all, so callers only test whether there is a value.
    return output == "-" ? std::nullopt : output;
}

void checkInPlace(const ParsedArguments &arguments, const CliOptions &options)
{
    // Asks the parsed arguments, not options.output, which has no value for "-o -" either: that
    // form is refused with --in-place too.
    if (arguments.isSet(kOutput))
        throw UsageError(QStringLiteral("--in-place cannot be used with -o"));
    if (options.inputs.isEmpty())
        throw UsageError(QStringLiteral("--in-place needs at least one FILE"));
    // One dash among real files is enough to refuse the whole command.
    if (options.inputs.contains("-"))
        throw UsageError(QStringLiteral("--in-place cannot convert standard input"));
}

} // namespace

CliOptions parseCliOptions(const QList<QByteArray> &arguments)
{
    const ParsedArguments parsed = parseArguments(kOptions, arguments);
    CliOptions options;
    // The first of help, version and list that is set wins and returns at once, with the other
    // fields left at their defaults. So --help beside --version shows the help, and an unknown
    // encoding name beside --help raises no error, as names are looked up further down.
    if (parsed.isSet(kHelp)) {
        options.action = CliOptions::Action::ShowHelp;
        return options;
    }
    if (parsed.isSet(kVersion)) {
        options.action = CliOptions::Action::ShowVersion;
        return options;
    }
    if (parsed.isSet(kList)) {
        if (!parsed.operands().isEmpty())
            throw UsageError(QStringLiteral("--list takes no FILE ('%1')")
                                 .arg(displayText(parsed.operands().front())));
        options.action = CliOptions::Action::ListConversions;
        return options;
    }
    options.conversion = parsed.onlyValue(kConfig);
    options.searchFolders = parsed.values(kPath);
    options.includeTofuRiskDictionaries = parsed.isSet(kTofu);
    options.userPhraseFiles = parsed.values(kUserPhrases);
    options.inputs = parsed.operandsWith(kInput);
    options.output = outputFile(parsed);
    options.inPlace = parsed.isSet(kInPlace);
    // Must come before the dash is added below. After it the list would never be empty, and
    // --in-place without a FILE would be refused with the message about standard input.
    if (options.inPlace)
        checkInPlace(parsed, options);
    // From here on the list holds at least one name, so a run without a FILE and one given a dash
    // look the same to the caller.
    if (options.inputs.isEmpty())
        options.inputs.append(QByteArrayLiteral("-"));

    // The shared name is only a fallback, so a side's own option wins wherever it stands. With
    // --input-encoding Big5 --encoding GBK, the input is Big5 and the output GBK. When both sides
    // have their own, the shared name is not looked up.
    const QByteArray both = parsed.lastValue(kEncoding).value_or(QByteArrayLiteral("UTF-8"));
    options.inputEncoding = checkedEncoding(parsed.lastValue(kInputEncoding).value_or(both));
    options.outputEncoding = checkedEncoding(parsed.lastValue(kOutputEncoding).value_or(both));
    options.ambiguities = parsed.isSet(kAmbiguities);
    options.jobs = jobsOption(parsed);
    // Both encoding fields start as UTF-8, so this check would pass every time if it ran before
    // they were set.
    if (options.ambiguities)
        checkAmbiguities(options);
    return options;
}

QString helpText()
{
    // The option names, defaults and encodings are typed out here, apart from the table, so a
    // change to an option has to be made in both places. Adjacent literals join into one: a line
    // of help ends only at \n, not where the source line ends.
    return QStringLiteral(
        "Usage: morvelle-convert [-c NAME|FILE] [-i FILE] [-o FILE] [--in-place] "
        "[--encoding NAME] [--jobs N] [FILE...]\n"
        "Converts Chinese text between simplified and traditional characters. Every other byte,\n"
        "line breaks and spaces included, comes out exactly as it went in.\n"
        "\n"
        "  -c, --config NAME|FILE    the conversion (see --list): s2t, simplified to traditional\n"
        "                            phrase by phrase, is the default; t2s goes back; s2tw, "
        "s2twp,\n"
        "                            s2hk, s2hkp and their reverses are the Taiwan and Hong Kong\n"
        "                            standards; jf and fj the built-in dictionaries, character by\n"
        "                            character; FILE a phrase configuration of your own (JSON).\n"
        "                            An existing file of that name comes first, then a name of\n"
        "                            --list, then NAME and NAME.json in each --path FOLDER\n"
        "      --path FOLDER         also look for configurations and dictionaries in FOLDER\n"
        "                            (after the configuration's own folder; may be repeated)\n"
        "      --list                list the conversions -c takes\n"
        "      --include-tofu-risk-dictionaries\n"
        "                            also use dictionaries that may give characters few fonts "
        "have\n"
        "      --ambiguities         instead of the text, JSON lines that mark the places where a\n"
        "                            character had several candidates (UTF-8 only)\n"
        "      --user-phrases FILE   phrases of your own (key, tab, value a line) that win over\n"
        "                            the conversion's; repeatable, the first FILE winning\n"
        "  -i, --input FILE          read FILE; with FILEs too, all are read in order\n"
        "  -o, --output FILE         write FILE, replacing it only when everything succeeded\n"
        "      --in-place            convert each FILE into itself\n"
        "  -j, --jobs N              convert on N threads (1: on one); the default is every core\n"
        "                            for a file of 32 MiB or more, read from its start\n"
        "      --encoding NAME       the text's encoding: UTF-8 (the default), UTF-16LE, "
        "UTF-16BE,\n"
        "                            UTF-16 (byte order from its mark), UTF-32LE, UTF-32BE, "
        "UTF-32,\n"
        "                            GBK, GB18030 or Big5\n"
        "      --input-encoding NAME, --output-encoding NAME\n"
        "                            one side's encoding only\n"
        "  -h, --help                show this help\n"
        "  -V, --version             show the version\n"
        "\n"
        "With no FILE, or when FILE is -, reads standard input. Without -o, writes standard "
        "output.\n"
        "Exit status: 0 success, 1 a failure of input, output or conversion, 2 a usage error.\n"
        "\n"
        "Example:\n"
        "  morvelle-convert -c s2t -i in.txt -o out.txt\n");
}

QString versionText()
{
    // MORVELLE_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    return QStringLiteral("morvelle-convert " MORVELLE_VERSION "\n");
}

QString conversionListText()
{
    qsizetype width = 0;
    // The first pass finds the longest id, and the second pads each id to that width plus two, so
    // the descriptions line up. If the longest has 5 characters, s2t is followed by 4 spaces.
    for (const ConversionInfo &info : conversions())
        width = std::max(width, info.id.size());
    QString text;
    for (const ConversionInfo &info : conversions())
        text += info.id.leftJustified(width + 2) + info.description + u'\n';
    return text;
}

} // namespace morvelle::cli
