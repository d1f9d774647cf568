#pragma once

#include "Direction.h"

#include <QString>
#include <QStringList>

namespace morvelle::cli
{

struct CliOptions {
    enum class Action { Convert, ShowHelp, ShowVersion };

    Action action = Action::Convert;
    Direction direction = Direction::SimplifiedToTraditional;
    QStringList inputs; // in order; "-" is standard input
    QString output;     // empty: standard output
    bool inPlace = false;
    QString inputEncoding; // canonical names, checked
    QString outputEncoding;
};

// `arguments` starts with the program name. Throws UsageError.
CliOptions parseCliOptions(const QStringList &arguments);

QString helpText();
QString versionText();

} // namespace morvelle::cli
