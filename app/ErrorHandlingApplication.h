#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler reaches the default error
// handler (an error box) instead of ending the program. This is the last resort: Qt does not
// clean up its own frames that an exception passes through, so the window's handlers report
// their exceptions themselves (runReportingErrors) before they reach Qt.
class ErrorHandlingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
};
