/*
 * Turns the command line into a flat list of occurrences, in the order typed, and then answers
 * queries about that list. A single walk with one cursor sorts arguments into operands, long
 * options and short clusters, looking options up in the caller's table. Either spelling of an
 * option is stored under its long name and an operand under an empty name, so the queries need
 * only compare names. Unknown options and missing or unwanted values fail during the walk; a
 * repeated option fails only when onlyValue() is asked for it.
 */
#include "OptionTable.h"

#include "ArgumentText.h"
#include "CliErrors.h"

#include <algorithm>
#include <utility>

namespace morvelle::cli
{

namespace
{

using Occurrence = ParsedArguments::Occurrence;

QString quoted(QByteArrayView typed)
{
    return QLatin1Char('\'') + displayText(typed) + QLatin1Char('\'');
}

// Refers to the caller's table and arguments, so both must outlive it. Good for one run(): the
// cursor is not reset and the list is moved out.
class ArgumentWalk
{
public:
    ArgumentWalk(std::span<const OptionEntry> table, const QList<QByteArray> &arguments)
        : m_table(table), m_arguments(arguments)
    {
    }

    std::vector<Occurrence> run()
    {
        while (m_next < m_arguments.size()) {
            const QByteArray &argument = m_arguments[m_next++];
            if (argument == "--") {
                while (m_next < m_arguments.size())
                    m_found.push_back({QString(), m_arguments[m_next++], {}});
            } else if (argument == "-" || !argument.startsWith('-')) {
                // An empty argument has no leading dash, so it is an operand too.
                m_found.push_back({QString(), argument, {}});
            } else if (argument.startsWith("--")) {
                longOption(argument);
            } else {
                shortOptions(argument);
            }
        }
        return std::move(m_found);
    }

private:
    const OptionEntry &option(QByteArrayView name, const QByteArray &typed) const
    {
        const QString text = QString::fromUtf8(name);
        const auto found = std::find_if(m_table.begin(), m_table.end(), [&](const OptionEntry &e) {
            // An entry without a short name holds an empty one, which the empty name in `--=x`
            // would otherwise match.
            return !text.isEmpty() && (text == e.shortName || text == e.longName);
        });
        if (found == m_table.end())
            throw UsageError(QStringLiteral("unknown option ") + quoted(typed));
        return *found;
    }

    // Moving the shared cursor keeps run() from reading the value as an argument of its own. The
    // value is taken whatever it looks like: a `--` here does not end the options.
    QByteArray takeNext(const QByteArray &typed)
    {
        if (m_next >= m_arguments.size())
            throw UsageError(QStringLiteral("missing value after ") + quoted(typed));
        return m_arguments[m_next++];
    }

    void longOption(const QByteArray &argument)
    {
        // Only the first `=` splits: `--name=a=b` gives `a=b`, and `--name=` gives an empty value,
        // not a missing one.
        const qsizetype equals = argument.indexOf('=');
        const QByteArray typed = argument.first(equals < 0 ? argument.size() : equals);
        const OptionEntry &entry = option(typed.sliced(2), typed);
        if (entry.valueName.isEmpty()) {
            if (equals >= 0)
                throw UsageError(QStringLiteral("unexpected value after ") + quoted(typed));
            m_found.push_back({entry.longName, {}, typed});
            return;
        }
        m_found.push_back(
            {entry.longName, equals < 0 ? takeNext(typed) : argument.mid(equals + 1), typed});
    }

    void shortOptions(const QByteArray &argument)
    {
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const QByteArray typed = '-' + argument.mid(at, 1);
            const OptionEntry &entry = option(argument.mid(at, 1), typed);
            if (entry.valueName.isEmpty()) {
                m_found.push_back({entry.longName, {}, typed});
                continue;
            }
            // If `x` is a switch and `o` takes a value, `-xo=f` reaches `o` at 2 with `=f` left,
            // and the value is `f`. Just one `=` is dropped, so `-o==f` gives `=f`, while `-o=`
            // gives an empty value and leaves the next argument alone.
            QByteArray rest = argument.mid(at + 1);
            if (rest.isEmpty())
                rest = takeNext(typed);
            else if (rest.startsWith('='))
                rest.remove(0, 1);
            m_found.push_back({entry.longName, rest, typed});
            return;
        }
    }

    std::span<const OptionEntry> m_table;
    const QList<QByteArray> &m_arguments;
    qsizetype m_next = 1; // after the program's name
    std::vector<Occurrence> m_found;
};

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
    return all.isEmpty() ? std::nullopt : std::optional(all.last());
}

std::optional<QByteArray> ParsedArguments::onlyValue(const QString &longName) const
{
    const Occurrence *first = nullptr;
    for (const Occurrence &found : m_occurrences) {
        if (found.option != longName)
            continue;
        // Equal values count as a repeat too. `-c a --config b` reports `--config`, the later
        // spelling, with both values.
        if (first)
            throw UsageError(QStringLiteral("%1 given twice ('%2', then '%3')")
                                 .arg(displayText(found.typed), displayText(first->value),
                                      displayText(found.value)));
        first = &found;
    }
    return first ? std::optional(first->value) : std::nullopt;
}

QList<QByteArray> ParsedArguments::operands() const
{
    // Operands carry an empty option name, so a table entry without a long name would be mistaken
    // for one.
    return values(QString());
}

QList<QByteArray> ParsedArguments::operandsWith(const QString &longName) const
{
    // One pass over the list, since joining operands() and values() would lose how the two were
    // interleaved.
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
    return ParsedArguments(ArgumentWalk(table, arguments).run());
}

} // namespace morvelle::cli
