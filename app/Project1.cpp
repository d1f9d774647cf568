// The program entry: the application object, its title, the Silver look, the window, the
// event loop. It reads no command-line options.

#include "ErrorHandlingApplication.h"
#include "PlatformStartup.h"
#include "QtTranslation.h"
#include "StyleLoader.h"
#include "Unit1.h"

#include <QLocale>

int main(int argc, char *argv[])
{
    watchPlatformStartup();
    ErrorHandlingApplication application(argc, argv);
    endPlatformStartupWatch();
    installQtTranslation(application, QLocale::system());
    // The application title captions the error boxes. It is the name, not a display name,
    // so the platform appends nothing to the window caption.
    QCoreApplication::setApplicationName(QStringLiteral("Morvelle"));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quendrisol.Morvelle"));
    applyStyle(application, QStringLiteral("Silver"));
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
