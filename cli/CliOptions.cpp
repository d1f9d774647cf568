#include "CliOptions.h"

#include "CliErrors.h"
#include "StreamConverter.h"

#include <QCommandLineParser>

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
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

void describeOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        {{QStringLiteral("c"), kConfig}, QString(), QStringLiteral("name")},
        {{QStringLiteral("i"), kInput}, QString(), QStringLiteral("file")},
        {{QStringLiteral("o"), kOutput}, QString(), QStringLiteral("file")},
        {kInPlace, QString()},
        {kEncoding, QString(), QStringLiteral("name")},
        {kInputEncoding, QString(), QStringLiteral("name")},
        {kOutputEncoding, QString(), QStringLiteral("name")},
        {{QStringLiteral("h"), kHelp}, QString()},
        {{QStringLiteral("V"), kVersion}, QString()},
    });
}

// Qt's "Unknown option 'x'." in the style of the other messages: "unknown option 'x'".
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

Direction parseDirection(const QString &config)
{
    const QString name = config.toLower();
    if (name.isEmpty() || name == QLatin1String("s2t") || name == QLatin1String("jf"))
        return Direction::SimplifiedToTraditional;
    if (name == QLatin1String("t2s") || name == QLatin1String("fj"))
        return Direction::TraditionalToSimplified;
    throw UsageError(QStringLiteral("unknown config '%1' (use s2t or t2s)").arg(config));
}

QString checkedEncoding(const QString &name)
{
    if (!StreamConverter::isSupportedEncoding(name))
        throw UsageError(QStringLiteral("unknown encoding '%1'").arg(name));
    return StreamConverter::canonicalEncodingName(name);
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

// Inputs in the order the command line names them, -i FILE and FILE mixed. QCommandLineParser
// keeps the two apart, so this walks the arguments it has already accepted.
QStringList inputsInOrder(const QStringList &arguments)
{
    const QStringList valueOptions = {
        "-c", "--config", "-o", "--output", "--encoding", "--input-encoding", "--output-encoding"};
    QStringList inputs;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) {
            inputs += arguments.mid(i + 1);
            break;
        }
        if (argument == QLatin1String("-i") || argument == QLatin1String("--input")) {
            if (++i < arguments.size())
                inputs.append(arguments[i]);
        } else if (argument.startsWith(QLatin1String("--input="))) {
            inputs.append(argument.mid(8));
        } else if (argument.startsWith(QLatin1String("-i")) && !argument.startsWith("--")) {
            inputs.append(argument.mid(2));
        } else if (valueOptions.contains(argument)) {
            ++i;
        } else if (argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            inputs.append(argument);
        }
    }
    return inputs;
}

} // namespace

CliOptions parseCliOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    describeOptions(parser);
    if (!parser.parse(arguments))
        throw UsageError(asMessage(parser.errorText()));

    CliOptions options;
    if (parser.isSet(kHelp)) {
        options.action = CliOptions::Action::ShowHelp;
        return options;
    }
    if (parser.isSet(kVersion)) {
        options.action = CliOptions::Action::ShowVersion;
        return options;
    }
    options.direction = parseDirection(lastValue(parser, kConfig));
    options.inputs = parser.values(kInput) + parser.positionalArguments();
    const QStringList ordered = inputsInOrder(arguments);
    if (ordered.size() == options.inputs.size())
        options.inputs = ordered;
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
        "  -i, --input FILE          read FILE; with FILEs too, all are read in order\n"
        "  -o, --output FILE         write FILE, replacing it only when everything succeeded\n"
        "      --in-place            convert each FILE into itself\n"
        "      --encoding NAME       the text's encoding: UTF-8 (the default), UTF-16LE, "
        "UTF-16BE,\n"
        "                            GBK, GB18030, Big5, or another name Qt knows\n"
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

} // namespace morvelle::cli
