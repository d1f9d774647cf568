/*
 * Reads the command line twice and returns the result only if both readings match. Qt's parser
 * sees lossless text and decides what is refused and with which message; the walk then goes over
 * the original bytes and records every option and operand in the order typed. The comparison turns
 * the walked bytes into text the same way before holding them against Qt's answers. What callers
 * get is the walked list, and its queries are filters over that one vector.
 */
#include "OptionTable.h"

#include "ArgumentText.h"
#include "CliErrors.h"

#include <QCommandLineParser>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace morvelle::cli
{

namespace
{

using Occurrence = ParsedArguments::Occurrence;

std::logic_error disagreement()
{
    return std::logic_error("the command line was read two different ways");
}

// Walks the bytes as Qt's parser walks their text: `--name=value` and `--name value`; short
// options compacted (`-xy`), the first that takes a value taking the rest after an optional `=`;
// `--` ends the options and `-` is an operand.
class ArgumentWalk
{
public:
    ArgumentWalk(std::span<const OptionEntry> table, const QList<QByteArray> &arguments)
        : m_table(table), m_arguments(arguments)
    {
    }

    // To be called once: it moves the collected occurrences out. The table and the argument list
    // are only referred to, so both must outlive the walk.
    std::vector<Occurrence> run()
    {
        while (m_next < m_arguments.size()) {
            // The index moves on before the argument is handled, so that takeNext() finds the
            // argument after it.
            const QByteArray &argument = m_arguments[m_next++];
            if (argument == "--") {
                while (m_next < m_arguments.size())
                    m_found.push_back({QString(), m_arguments[m_next++]});
            } else if (argument == "-" || !argument.startsWith('-')) {
                m_found.push_back({QString(), argument});
            } else if (argument.startsWith("--")) {
                longOption(argument);
            } else {
                shortOptions(argument);
            }
        }
        return std::move(m_found);
    }

private:
    const OptionEntry &option(QByteArrayView name) const
    {
        const QString text = QString::fromUtf8(name);
        for (const OptionEntry &entry : m_table) {
            // An entry without a short name holds an empty string there, which the empty name in
            // `--=x` would otherwise match.
            if (!text.isEmpty() && (text == entry.shortName || text == entry.longName))
                return entry;
        }
        throw disagreement();
    }

    // Whatever comes next is the value, even if it starts with a dash: after `-o`, the argument
    // `-x` is taken as a value and not read as an option.
    QByteArray takeNext()
    {
        if (m_next >= m_arguments.size())
            throw disagreement();
        return m_arguments[m_next++];
    }

    void longOption(const QByteArray &argument)
    {
        const qsizetype equals = argument.indexOf('=');
        // For `--name=value` the sign is at 6, so mid(2, 4) gives `name`; without a sign, -1 takes
        // everything to the end.
        const OptionEntry &entry = option(argument.mid(2, equals < 0 ? -1 : equals - 2));
        if (entry.valueName.isEmpty())
            m_found.push_back({entry.longName, {}});
        else
            m_found.push_back({entry.longName, equals < 0 ? takeNext() : argument.mid(equals + 1)});
    }

    void shortOptions(const QByteArray &argument)
    {
        // With x a switch and o taking a value, `-xofile` records x, then o with `file`, and the
        // return keeps the letters of `file` from being read as options.
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const OptionEntry &entry = option(argument.mid(at, 1));
            if (entry.valueName.isEmpty()) {
                m_found.push_back({entry.longName, {}});
                continue;
            }
            QByteArray rest = argument.mid(at + 1);
            // Emptiness is tested before the `=` is removed, so `-o=` records an empty value
            // instead of using up the next argument.
            if (rest.isEmpty())
                rest = takeNext();
            else if (rest.startsWith('='))
                rest.remove(0, 1);
            m_found.push_back({entry.longName, rest});
            return;
        }
    }

    std::span<const OptionEntry> m_table;
    const QList<QByteArray> &m_arguments;
    qsizetype m_next = 1; // after the program's name
    std::vector<Occurrence> m_found;
};

void describeOptions(QCommandLineParser &parser, std::span<const OptionEntry> table)
{
    for (const OptionEntry &entry : table) {
        // The long name is always registered, because checkAgreement() asks the parser by it
        // alone.
        QStringList names = {entry.longName};
        if (!entry.shortName.isEmpty())
            names.prepend(entry.shortName);
        parser.addOption(QCommandLineOption(names, QString(), entry.valueName));
    }
}

QStringList losslessTexts(const QList<QByteArray> &values)
{
    QStringList texts;
    for (const QByteArray &value : values)
        texts.append(losslessText(value));
    return texts;
}

// Operands must match in number and order, and so must the values of each option. A switch is
// compared only by whether it is set. How options and operands interleave is not compared, as Qt's
// parser does not tell.
void checkAgreement(const QCommandLineParser &parser, std::span<const OptionEntry> table,
                    const ParsedArguments &walked)
{
    if (parser.positionalArguments() != losslessTexts(walked.operands()))
        throw disagreement();
    for (const OptionEntry &entry : table) {
        const bool takesValue = !entry.valueName.isEmpty();
        if (parser.isSet(entry.longName) != walked.isSet(entry.longName) ||
            (takesValue &&
             parser.values(entry.longName) != losslessTexts(walked.values(entry.longName))))
            throw disagreement();
    }
}

// An unknown option named as the user typed it: Qt's message drops the dashes.
QString unknownOptionMessage(const QCommandLineParser &parser, const QStringList &arguments)
{
    const QString name = parser.unknownOptionNames().value(0);
    // One dash is assumed until an argument shows otherwise: for `--foo=1` Qt reports `foo`, the
    // loop finds the long form and the message names `--foo`, while an unknown q within `-xq`
    // stays `-q`.
    QString typed = QLatin1Char('-') + name;
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--") + name ||
            argument.startsWith(QLatin1String("--") + name + QLatin1Char('='))) {
            typed = QLatin1String("--") + name;
            break;
        }
    }
    return QStringLiteral("unknown option '%1'").arg(displayText(typed));
}

// Qt's "Missing value after '-o'." in the style of the other messages.
QString asMessage(QString text)
{
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return displayText(text);
}

} // namespace

ParsedArguments::ParsedArguments(std::vector<Occurrence> occurrences)
    : m_occurrences(std::move(occurrences))
{
}

bool ParsedArguments::isSet(const QString &longName) const
{
    return std::any_of(m_occurrences.begin(), m_occurrences.end(),
                       [&](const Occurrence &found) { return found.option == longName; });
}

QList<QByteArray> ParsedArguments::values(const QString &longName) const
{
    QList<QByteArray> values;
    for (const Occurrence &found : m_occurrences) {
        if (found.option == longName)
            values.append(found.value);
    }
    return values;
}

std::optional<QByteArray> ParsedArguments::lastValue(const QString &longName) const
{
    const QList<QByteArray> all = values(longName);
    // An option given with an empty value yields an optional holding an empty array; nullopt means
    // it was not given.
    return all.isEmpty() ? std::nullopt : std::optional(all.last());
}

QList<QByteArray> ParsedArguments::operands() const
{
    // Operands are stored under an empty option name, so the same filter finds them.
    return values(QString());
}

// If f takes a value, `a -f b c` gives a, b, c when asked for f's long name, an order that
// values() and operands() apart could not restore.
QList<QByteArray> ParsedArguments::operandsWith(const QString &longName) const
{
    QList<QByteArray> values;
    for (const Occurrence &found : m_occurrences) {
        if (found.option.isEmpty() || found.option == longName)
            values.append(found.value);
    }
    return values;
}

ParsedArguments parseArguments(std::span<const OptionEntry> table,
                               const QList<QByteArray> &arguments)
{
    if (arguments.isEmpty()) // exec() may give no name at all
        return parseArguments(table, {QByteArrayLiteral("morvelle-convert")});
    const QStringList texts = losslessTexts(arguments);
    QCommandLineParser parser;
    describeOptions(parser, table);
    // parse() only returns false on an error, where process() would print a message and end the
    // program itself.
    if (!parser.parse(texts)) {
        if (!parser.unknownOptionNames().isEmpty())
            throw UsageError(unknownOptionMessage(parser, texts));
        throw UsageError(asMessage(parser.errorText()));
    }
    // The walk comes after Qt has accepted the line, so an unknown name or absent value met there
    // is a disagreement, not a mistake by the user.
    const ParsedArguments walked(ArgumentWalk(table, arguments).run());
    checkAgreement(parser, table, walked);
    return walked;
}

} // namespace morvelle::cli
