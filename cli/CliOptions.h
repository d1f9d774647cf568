#pragma once

#include "Encoding.h"

#include <QString>
#include <QStringList>

namespace morvelle::cli
{

struct CliOptions {
    enum class Action { Convert, ShowHelp, ShowVersion, ListConversions };

    Action action = Action::Convert;
    QString conversionId; // as the registry lists it
    QStringList inputs;   // in order; "-" is standard input
    QString output;       // empty: standard output
    bool inPlace = false;
    Encoding inputEncoding = Encoding::utf8();
    Encoding outputEncoding = Encoding::utf8();
};

// `arguments` starts with the program name. Throws UsageError.
CliOptions parseCliOptions(const QStringList &arguments);

QString helpText();
QString versionText();
// One line for each conversion: its id and what it does.
QString conversionListText();

} // namespace morvelle::cli
