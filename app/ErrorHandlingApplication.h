#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler or a slot reaches the
// default error handler (an error box) instead of ending the program.
class ErrorHandlingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
};
