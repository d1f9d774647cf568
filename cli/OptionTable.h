#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace morvelle::cli
{

// One option of the command line. Qt's parser is built from a table of these, and so is the walk
// that keeps each argument's bytes and the order of the operands, so the two read the command
// line alike; should they still disagree, that is a fault of the program (std::logic_error).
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
    };

    explicit ParsedArguments(std::vector<Occurrence> occurrences);

    bool isSet(const QString &longName) const;
    QList<QByteArray> values(const QString &longName) const;
    // The last of several values wins, as with most Unix tools.
    std::optional<QByteArray> lastValue(const QString &longName) const;
    QList<QByteArray> operands() const;
    // The FILE operands and the values of `longName`, in command-line order.
    QList<QByteArray> operandsWith(const QString &longName) const;

private:
    std::vector<Occurrence> m_occurrences;
};

// `arguments` starts with the program's name. Throws UsageError for what Qt's parser refuses.
ParsedArguments parseArguments(std::span<const OptionEntry> table,
                               const QList<QByteArray> &arguments);

} // namespace morvelle::cli
