#pragma once

#include <QString>
#include <QStringList>

// What `morvelle` was asked for on its command line: `morvelle [FILE]`, `--help`, `--version`.
struct WindowArguments {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    QString file;  // to open into the upper box; empty for none
    QString error; // for UsageError: what was wrong, one line
};

// The arguments after the program's name. Qt takes its own options (-platform, -style…) when the
// application object starts; before that, `qtOptionsRemain` lets single-dash options pass, so that
// --help and --version work without a display. "--" ends the options.
WindowArguments parseWindowArguments(const QStringList &arguments, bool qtOptionsRemain);

// What --help and --version print, ending in a line break.
QString windowHelpText();
QString windowVersionText();
