/*
 * Routes error messages through one replaceable presenter. showErrorMessage adds the caption and
 * full stop, and runReportingErrors turns exceptions into such messages; both end in showErrorBox.
 */
#include "ErrorBox.h"

#include <QApplication>
#include <exception>
#include <utility>

namespace
{

void showModalBox(const ErrorBox &box)
{
    QMessageBox messageBox(QMessageBox::Critical, box.caption, box.text, box.button,
                           QApplication::activeWindow());
    if (box.selectableText)
        messageBox.setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    messageBox.exec();
}

ErrorBoxPresenter &presenter()
{
    // Made on first use and returned by reference, so setErrorBoxPresenter can swap it in place.
    static ErrorBoxPresenter current = showModalBox;
    return current;
}

} // namespace

ErrorBoxPresenter setErrorBoxPresenter(ErrorBoxPresenter replacement)
{
    return std::exchange(presenter(), std::move(replacement));
}

void showErrorBox(const ErrorBox &box)
{
    presenter()(box);
}

QString withFullStop(const QString &message)
{
    // "not found" gains a full stop; a message ending in '.' or ')' stays as it is, and so does an
    // empty one.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void showErrorMessage(const QString &message)
{
    showErrorBox({QCoreApplication::applicationName(), withFullStop(message), QMessageBox::Ok});
}

void runReportingErrors(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        // The exception's text is read as UTF-8.
        showErrorMessage(QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorMessage(QStringLiteral("Unknown error"));
    }
}
