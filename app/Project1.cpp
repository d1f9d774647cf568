// The program entry: the command line, the application object, its title, Qt's Chinese texts,
// the Silver look, the window (with the file it was given), the event loop.

#include "ErrorHandlingApplication.h"
#include "Kernels.h"
#include "PlatformStartup.h"
#include "QtTranslation.h"
#include "StyleLoader.h"
#include "Unit1.h"
#include "WindowArguments.h"

#include <QLocale>
#include <cstdio>

namespace
{

// Help and version print and end the program; a usage error ends it with status 2. Returns the
// exit status, or -1 to go on.
int answerArguments(const WindowArguments &arguments)
{
    switch (arguments.action) {
    case WindowArguments::Action::Help:
        std::fputs(windowHelpText().toUtf8().constData(), stdout);
        return 0;
    case WindowArguments::Action::Version:
        std::fputs(windowVersionText().toUtf8().constData(), stdout);
        return 0;
    case WindowArguments::Action::UsageError:
        std::fprintf(stderr, "morvelle: %s\nTry 'morvelle --help'.\n",
                     arguments.error.toUtf8().constData());
        return 2;
    case WindowArguments::Action::Run:
        break;
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the application object, which needs a display: --help and --version need none.
    QStringList raw;
    for (int index = 1; index < argc; ++index)
        raw << QString::fromLocal8Bit(argv[index]);
    if (const int status = answerArguments(parseWindowArguments(raw, true)); status >= 0)
        return status;
    morvelle::useKernelsFromEnvironmentOrExit("morvelle");

    watchPlatformStartup();
    ErrorHandlingApplication application(argc, argv);
    endPlatformStartupWatch();
    const WindowArguments arguments =
        parseWindowArguments(QCoreApplication::arguments().mid(1), false);
    if (const int status = answerArguments(arguments); status >= 0)
        return status;
    installQtTranslation(application, QLocale::system());
    // The application title captions the error boxes. It is the name, not a display name,
    // so the platform appends nothing to the window caption.
    QCoreApplication::setApplicationName(QStringLiteral("Morvelle"));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quendrisol.Morvelle"));
    applyStyle(application, QStringLiteral("Silver"));
    TForm1 Form1;
    Form1.show();
    if (!arguments.file.isEmpty())
        Form1.openIntoUpperBox(arguments.file);
    return application.exec();
}
