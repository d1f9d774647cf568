#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// What a message box shows. Every message box goes through showErrorBox, so a test can watch
// the boxes instead of having modal dialogs block it.
struct ErrorBox {
    QString caption;
    QString text;
    QMessageBox::StandardButton button = QMessageBox::Ok;
    // Text the user may want to copy (an address) can be selected with the mouse.
    bool selectableText = false;
    // Information where nothing went wrong (an address to copy, say).
    QMessageBox::Icon icon = QMessageBox::Critical;
};

using ErrorBoxPresenter = std::function<void(const ErrorBox &)>;

// Replaces how error boxes are shown (a modal message box by default); returns the previous way.
ErrorBoxPresenter setErrorBoxPresenter(ErrorBoxPresenter presenter);
void showErrorBox(const ErrorBox &box);

// The message as the default error handler shows it: a full stop is added when the message
// ends in a character above '.'.
QString withFullStop(const QString &message);

// The application's default error handler: the message in an error box titled with the
// application name, with an OK button.
void showErrorMessage(const QString &message);

// A message already written as a whole sentence in Chinese ("…。"), shown as it is: the error icon,
// titled with the application name.
void showErrorSentence(const QString &message);

// A message where nothing went wrong: the Information icon, titled with the application name.
void showInformation(const QString &message, bool selectableText = false);

// Runs the action; an exception that escapes it goes to the default error handler, and the
// program carries on.
void runReportingErrors(const std::function<void()> &action);
