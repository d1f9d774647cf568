/*
 * Sends messages and caught exceptions through one replaceable presenter, by default a modal
 * message box. The show functions fill in an ErrorBox and end in showErrorBox(), which calls
 * whatever presenter is current; runReportingErrors() turns exceptions from an action into such a
 * message.
 */
#include "ErrorBox.h"

#include <QApplication>
#include <exception>
#include <utility>

namespace
{

void showModalBox(const ErrorBox &box)
{
    QMessageBox messageBox(box.icon, box.caption, box.text, box.button,
                           QApplication::activeWindow());
    if (box.selectableText)
        messageBox.setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    // Blocks until the box is closed, so the caller goes on only after the user has answered.
    messageBox.exec();
}

ErrorBoxPresenter &presenter()
{
    static ErrorBoxPresenter current = showModalBox;
    return current;
}

} // namespace

ErrorBoxPresenter setErrorBoxPresenter(ErrorBoxPresenter replacement)
{
    // Hands back the former presenter, so the caller can put it in place again later.
    return std::exchange(presenter(), std::move(replacement));
}

void showErrorBox(const ErrorBox &box)
{
    presenter()(box);
}

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void showErrorMessage(const QString &message)
{
    showErrorBox({QCoreApplication::applicationName(), withFullStop(message), QMessageBox::Ok});
}

void showErrorSentence(const QString &message)
{
    showErrorBox({QCoreApplication::applicationName(), message, QMessageBox::Ok});
}

void showInformation(const QString &message, bool selectableText)
{
    showErrorBox({QCoreApplication::applicationName(), message, QMessageBox::Ok, selectableText,
                  QMessageBox::Information});
}

void runReportingErrors(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        showErrorMessage(QString::fromUtf8(error.what()));
    } catch (...) {
        // A thrown value not derived from std::exception has no what() to show.
        showErrorMessage(QStringLiteral("未知错误"));
    }
}
