/*
 * Reads the command line in one pass from left to right and returns what to do, leaving printing
 * and exiting to the caller. Help, version and errors return at once, so the first of them wins:
 * "--help --bad" gives help, "--bad --help" an error.
 */
#include "WindowArguments.h"

WindowArguments parseWindowArguments(const QStringList &arguments, bool qtOptionsRemain)
{
    WindowArguments parsed;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        // A lone "-" is a file name, and so is anything after "--", even "-x".
        const bool isOption = !optionsEnded && argument.startsWith(u'-') && argument.size() > 1;
        if (isOption && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (isOption &&
                   (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            return {WindowArguments::Action::Help, {}, {}};
        } else if (isOption && argument == QLatin1String("--version")) {
            return {WindowArguments::Action::Version, {}, {}};
        } else if (isOption) {
            // Only single-dash options are let through; an unknown "--" option is an error in
            // either mode.
            if (qtOptionsRemain && !argument.startsWith(QLatin1String("--")))
                continue; // perhaps Qt's, or its value's
            return {WindowArguments::Action::UsageError,
                    {},
                    QStringLiteral("unrecognized option '%1'").arg(argument)};
        } else if (!parsed.file.isEmpty() && !qtOptionsRemain) {
            return {WindowArguments::Action::UsageError,
                    {},
                    QStringLiteral("one file at most, not '%1' as well").arg(argument)};
        } else if (parsed.file.isEmpty()) {
            parsed.file = argument;
        }
    }
    // With "-style fusion a.txt" the loop skips "-style" and takes "fusion" for the file, so the
    // name is only reliable when `qtOptionsRemain` is false.
    if (qtOptionsRemain)
        parsed.file.clear(); // a Qt option's value, perhaps: known only once Qt has taken its own
    return parsed;
}

QString windowHelpText()
{
    return QStringLiteral(
        "Usage: morvelle [FILE]\n"
        "Opens the window that converts Chinese text between simplified and traditional\n"
        "characters; FILE, when given, is opened into the upper box.\n"
        "\n"
        "  -h, --help     print this help and exit\n"
        "      --version  print the version and exit\n"
        "\n"
        "Files of any size convert with morvelle-convert. See morvelle(1).\n");
}

QString windowVersionText()
{
    // Adjacent literals are joined at compile time, so MORVELLE_VERSION must be a string literal.
    return QStringLiteral("morvelle " MORVELLE_VERSION "\n");
}
