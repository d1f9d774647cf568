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

// Every option once; a new option is a row here, read in parseCliOptions().
const OptionSpec kOptions[] = {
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
};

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

QString conversionId(const std::optional<QByteArray> &config)
{
    if (!config)
        return defaultConversion().id;
    if (const ConversionInfo *info = findConversion(losslessText(*config)))
        return info->id;
    throw UsageError(QStringLiteral("unknown config '%1' (use %2)")
                         .arg(displayText(*config), conversionNamesHint()));
}

Encoding checkedEncoding(const QByteArray &name)
{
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
    return output == "-" ? std::nullopt : output;
}

void checkInPlace(const ParsedArguments &arguments, const CliOptions &options)
{
    if (arguments.isSet(kOutput))
        throw UsageError(QStringLiteral("--in-place cannot be used with -o"));
    if (options.inputs.isEmpty())
        throw UsageError(QStringLiteral("--in-place needs at least one FILE"));
    if (options.inputs.contains("-"))
        throw UsageError(QStringLiteral("--in-place cannot convert standard input"));
}

} // namespace

CliOptions parseCliOptions(const QList<QByteArray> &arguments)
{
    const ParsedArguments parsed = parseArguments(kOptions, arguments);
    CliOptions options;
    if (parsed.isSet(kHelp)) {
        options.action = CliOptions::Action::ShowHelp;
        return options;
    }
    if (parsed.isSet(kVersion)) {
        options.action = CliOptions::Action::ShowVersion;
        return options;
    }
    if (parsed.isSet(kList)) {
        options.action = CliOptions::Action::ListConversions;
        return options;
    }
    options.conversionId = conversionId(parsed.lastValue(kConfig));
    options.inputs = parsed.operandsWith(kInput);
    options.output = outputFile(parsed);
    options.inPlace = parsed.isSet(kInPlace);
    if (options.inPlace)
        checkInPlace(parsed, options);
    if (options.inputs.isEmpty())
        options.inputs.append(QByteArrayLiteral("-"));

    const QByteArray both = parsed.lastValue(kEncoding).value_or(QByteArrayLiteral("UTF-8"));
    options.inputEncoding = checkedEncoding(parsed.lastValue(kInputEncoding).value_or(both));
    options.outputEncoding = checkedEncoding(parsed.lastValue(kOutputEncoding).value_or(both));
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
