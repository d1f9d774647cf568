/*
 * Wraps event delivery in runReportingErrors; an event whose handler threw counts as not handled.
 */
#include "ErrorHandlingApplication.h"

#include "ErrorBox.h"

bool ErrorHandlingApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runReportingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
