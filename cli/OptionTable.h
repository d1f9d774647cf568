#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace morvelle::cli
{

// One option of the command line; the table of them is all the parser knows.
struct OptionEntry {
    QString shortName; // empty: none
    QString longName;
    QString valueName; // empty: a switch
};

// The command line as typed: options and FILE operands in order, every value as its bytes.
class ParsedArguments
{
public:
    struct Occurrence {
        QString option; // its long name; empty for a FILE operand
        QByteArray value;
        QByteArray typed; // the option as typed ("-c", "--config"), for messages
    };

    explicit ParsedArguments(std::vector<Occurrence> occurrences);

    bool isSet(const QString &longName) const;
    QList<QByteArray> values(const QString &longName) const;
    // The last of several values wins, as with most Unix tools.
    std::optional<QByteArray> lastValue(const QString &longName) const;
    // The value of an option that may be given once; a second one is a UsageError.
    std::optional<QByteArray> onlyValue(const QString &longName) const;
    QList<QByteArray> operands() const;
    // The FILE operands and the values of `longName`, in command-line order.
    QList<QByteArray> operandsWith(const QString &longName) const;

private:
    std::vector<Occurrence> m_occurrences;
};

// Reads `arguments` (the program's name first) once, byte for byte: `--name=value` and
// `--name value`; short options compacted (`-xy`), the first that takes a value taking the rest
// of its argument after an optional `=`, or else the next argument; `--` ends the options and
// `-` is an operand. A long name may also be written after `--` in its short form (`--c`).
// Throws UsageError for an unknown option, a missing value or a value given to a switch.
ParsedArguments parseArguments(std::span<const OptionEntry> table,
                               const QList<QByteArray> &arguments);

} // namespace morvelle::cli
