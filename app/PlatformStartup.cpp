#include "PlatformStartup.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace
{

QtMessageHandler g_previousHandler = nullptr;

void reportMissingDisplay(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The platform plugin's own warnings lead up to the fatal message; the one line replaces
    // them all.
    if (context.category && qstrncmp(context.category, "qt.qpa", 6) == 0 && type != QtFatalMsg)
        return;
    if (type != QtFatalMsg) {
        if (g_previousHandler)
            g_previousHandler(type, context, text);
        return;
    }
    std::fprintf(stderr,
                 "morvelle: cannot open the window: no display could be reached (the window "
                 "system plugin did not start); run it in a desktop session, or set "
                 "QT_QPA_PLATFORM=offscreen to run it without a display\n");
    std::_Exit(1); // nothing to clean up: the application object never finished starting
}

} // namespace

void watchPlatformStartup()
{
    g_previousHandler = qInstallMessageHandler(reportMissingDisplay);
}

void endPlatformStartupWatch()
{
    qInstallMessageHandler(g_previousHandler);
}
