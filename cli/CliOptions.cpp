#include "CliOptions.h"

#include "CliErrors.h"
#include "ConversionRegistry.h"

#include <QCommandLineParser>
#include <algorithm>
#include <array>
#include <stdexcept>

namespace morvelle::cli
{

namespace
{

const QString kConfig = QStringLiteral("config");
const QString kInput = QStringLiteral("input");
const QString kOutput = QStringLiteral("output");
const QString kInPlace = QStringLiteral("in-place");
const QString kEncoding = QStringLiteral("encoding");
const QString kInputEncoding = QStringLiteral("input-encoding");
const QString kOutputEncoding = QStringLiteral("output-encoding");
const QString kList = QStringLiteral("list");
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

// Every option once: Qt's parser is built from this table, and so is the walk that puts the
// inputs in command-line order, so the two cannot disagree on which options take a value.
struct OptionSpec {
    QString shortName; // empty: none
    QString longName;
    QString valueName; // empty: a switch
};

const std::array<OptionSpec, 10> kOptions = {{
    {QStringLiteral("c"), kConfig, QStringLiteral("name")},
    {QStringLiteral("i"), kInput, QStringLiteral("file")},
    {QStringLiteral("o"), kOutput, QStringLiteral("file")},
    {QString(), kInPlace, QString()},
    {QString(), kEncoding, QStringLiteral("name")},
    {QString(), kInputEncoding, QStringLiteral("name")},
    {QString(), kOutputEncoding, QStringLiteral("name")},
    {QString(), kList, QString()},
    {QStringLiteral("h"), kHelp, QString()},
    {QStringLiteral("V"), kVersion, QString()},
}};

void describeOptions(QCommandLineParser &parser)
{
    for (const OptionSpec &spec : kOptions) {
        QStringList names = {spec.longName};
        if (!spec.shortName.isEmpty())
            names.prepend(spec.shortName);
        parser.addOption(QCommandLineOption(names, QString(), spec.valueName));
    }
}

const OptionSpec *optionNamed(QStringView name)
{
    for (const OptionSpec &spec : kOptions) {
        if (name == spec.shortName || name == spec.longName)
            return &spec;
    }
    return nullptr;
}

bool takesValue(QStringView name)
{
    const OptionSpec *spec = optionNamed(name);
    return spec != nullptr && !spec->valueName.isEmpty();
}

// An unknown option named as the user typed it: Qt's message drops the dashes.
QString unknownOptionMessage(const QCommandLineParser &parser, const QStringList &arguments)
{
    const QString name = parser.unknownOptionNames().value(0);
    QString typed = QLatin1Char('-') + name;
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--") + name ||
            argument.startsWith(QLatin1String("--") + name + QLatin1Char('='))) {
            typed = QLatin1String("--") + name;
            break;
        }
    }
    return QStringLiteral("unknown option '%1'").arg(typed);
}

// Qt's "Missing value after '-o'." in the style of the other messages.
QString asMessage(QString text)
{
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// The last of several values wins, as with most Unix tools.
QString lastValue(const QCommandLineParser &parser, const QString &name)
{
    const QStringList values = parser.values(name);
    return values.isEmpty() ? QString() : values.last();
}

// The names users know the conversions by, as a hint: "s2t or t2s".
QString conversionNamesHint()
{
    QStringList names;
    for (const ConversionInfo &info : conversions())
        names += info.otherNames.isEmpty() ? QStringList{info.id} : info.otherNames;
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QString conversionId(const QString &config)
{
    if (config.isEmpty())
        return defaultConversion().id;
    if (const ConversionInfo *info = findConversion(config))
        return info->id;
    throw UsageError(
        QStringLiteral("unknown config '%1' (use %2)").arg(config, conversionNamesHint()));
}

Encoding checkedEncoding(const QString &name)
{
    if (const std::optional<Encoding> encoding = Encoding::find(name))
        return *encoding;
    throw UsageError(QStringLiteral("unknown encoding '%1' (use %2)")
                         .arg(name, Encoding::names().join(QStringLiteral(", "))));
}

void checkInPlace(const CliOptions &options)
{
    if (!options.output.isEmpty())
        throw UsageError(QStringLiteral("--in-place cannot be used with -o"));
    if (options.inputs.isEmpty())
        throw UsageError(QStringLiteral("--in-place needs at least one FILE"));
    if (options.inputs.contains(QStringLiteral("-")))
        throw UsageError(QStringLiteral("--in-place cannot convert standard input"));
}

// The value of `-iFILE`, `--input=FILE` or `--input FILE` (then `next` is FILE), or nothing.
struct WalkedOption {
    bool isInput = false;
    bool takesNext = false;
    QString value;
};

WalkedOption walkOption(const QString &argument)
{
    if (argument.startsWith(QLatin1String("--"))) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        return {name == kInput, equals < 0 && takesValue(name), argument.mid(equals + 1)};
    }
    // Short options may be compacted (-xy); the first one that takes a value takes the rest.
    for (qsizetype at = 1; at < argument.size(); ++at) {
        const QString name = argument.mid(at, 1);
        if (takesValue(name))
            return {name == QLatin1String("i"), at + 1 == argument.size(), argument.mid(at + 1)};
    }
    return {};
}

// Inputs in the order the command line names them, -i FILE and FILE mixed: Qt's parser keeps
// the two apart.
QStringList inputsInOrder(const QStringList &arguments)
{
    QStringList inputs;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) {
            inputs += arguments.mid(i + 1);
            break;
        }
        if (argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            inputs.append(argument);
            continue;
        }
        const WalkedOption option = walkOption(argument);
        const QString value = option.takesNext ? arguments.value(++i) : option.value;
        if (option.isInput)
            inputs.append(value);
    }
    return inputs;
}

QStringList orderedInputs(const QCommandLineParser &parser, const QStringList &arguments)
{
    QStringList fromParser = parser.values(kInput) + parser.positionalArguments();
    QStringList walked = inputsInOrder(arguments);
    QStringList sortedWalk = walked;
    std::sort(fromParser.begin(), fromParser.end());
    std::sort(sortedWalk.begin(), sortedWalk.end());
    if (fromParser != sortedWalk)
        throw std::logic_error("the command line's inputs were read two different ways");
    return walked;
}

} // namespace

CliOptions parseCliOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    describeOptions(parser);
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
            throw UsageError(unknownOptionMessage(parser, arguments));
        throw UsageError(asMessage(parser.errorText()));
    }

    CliOptions options;
    if (parser.isSet(kHelp)) {
        options.action = CliOptions::Action::ShowHelp;
        return options;
    }
    if (parser.isSet(kVersion)) {
        options.action = CliOptions::Action::ShowVersion;
        return options;
    }
    if (parser.isSet(kList)) {
        options.action = CliOptions::Action::ListConversions;
        return options;
    }
    options.conversionId = conversionId(lastValue(parser, kConfig));
    options.inputs = orderedInputs(parser, arguments);
    options.output = lastValue(parser, kOutput);
    if (options.output == QLatin1String("-"))
        options.output.clear();
    options.inPlace = parser.isSet(kInPlace);
    if (options.inPlace)
        checkInPlace(options);
    if (options.inputs.isEmpty())
        options.inputs.append(QStringLiteral("-"));

    const QString both =
        parser.isSet(kEncoding) ? lastValue(parser, kEncoding) : QStringLiteral("UTF-8");
    options.inputEncoding =
        checkedEncoding(parser.isSet(kInputEncoding) ? lastValue(parser, kInputEncoding) : both);
    options.outputEncoding =
        checkedEncoding(parser.isSet(kOutputEncoding) ? lastValue(parser, kOutputEncoding) : both);
    return options;
}

QString helpText()
{
    return QStringLiteral(
        "Usage: morvelle-convert [-c s2t|t2s] [-i FILE] [-o FILE] [--in-place] [--encoding NAME] "
        "[FILE...]\n"
        "Converts Chinese text between simplified and traditional characters. Every other byte,\n"
        "line breaks and spaces included, comes out exactly as it went in.\n"
        "\n"
        "  -c, --config NAME         s2t: simplified to traditional (the default; also jf)\n"
        "                            t2s: traditional to simplified (also fj)\n"
        "      --list                list the conversions -c takes\n"
        "  -i, --input FILE          read FILE; with FILEs too, all are read in order\n"
        "  -o, --output FILE         write FILE, replacing it only when everything succeeded\n"
        "      --in-place            convert each FILE into itself\n"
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
    return QStringLiteral("morvelle-convert 1.0.0.0\n");
}

QString conversionListText()
{
    qsizetype width = 0;
    for (const ConversionInfo &info : conversions())
        width = std::max(width, info.id.size());
    QString text;
    for (const ConversionInfo &info : conversions())
        text += info.id.leftJustified(width + 2) + info.description + u'\n';
    return text;
}

} // namespace morvelle::cli
