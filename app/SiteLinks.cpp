/*
 * Builds a link address and hands an address to a replaceable opener together with a callback for
 * failure. On Unix desktops the default opener runs xdg-open as a child process and learns the
 * outcome from its signals, so the callback may run after the opener has returned. The callback
 * that openInBrowser supplies shows the address in a message box.
 */
#include "SiteLinks.h"

#include "ErrorBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <utility>

namespace
{

BrowserOpener &browserOpener()
{
    static BrowserOpener current = openWithDesktop;
    return current;
}

void showAddress(const QUrl &address)
{
    showInformation(QStringLiteral("无法打开浏览器。请把这个地址复制到浏览器中打开：\n%1")
                        .arg(address.toString(QUrl::FullyEncoded)),
                    true);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Whether the desktop names a program for http addresses.
bool httpHasHandler()
{
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true; // nothing to ask: xdg-open will say
    QProcess mime;
    mime.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                       QStringLiteral("x-scheme-handler/http")});
    // A timeout, or a query that did not start, counts as having a handler, which leaves the
    // verdict to xdg-open.
    if (!mime.waitForFinished(3000))
        return true;
    // A successful exit is not enough: blank output also means no handler.
    return mime.exitCode() == 0 && !mime.readAllStandardOutput().trimmed().isEmpty();
}
#endif

} // namespace

QUrl siteLink(const QString &base, const QString &productId, const QString &versionText)
{
    return QUrl(base + QStringLiteral("/?qq=") + productId + versionText);
}

BrowserOpener setBrowserOpener(BrowserOpener opener)
{
    return std::exchange(browserOpener(), std::move(opener));
}

void openInBrowser(const QUrl &address)
{
    // The lambda copies the address, since the caller's reference may be gone by the time it runs.
    browserOpener()(address, [address] { showAddress(address); });
}

void openWithDesktop(const QUrl &address, std::function<void()> failed)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !httpHasHandler()) {
        failed();
        return;
    }
    auto *process = new QProcess(QCoreApplication::instance()); // deletes itself when done
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int status, QProcess::ExitStatus how) {
                         if (how != QProcess::NormalExit || status != 0)
                             failed();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         // A process that never started emits no finished signal, so its failure
                         // and deletion are handled here. A crash emits both signals and is left
                         // to the other handler, which keeps failed() to one call.
                         if (error == QProcess::FailedToStart) {
                             failed();
                             process->deleteLater();
                         }
                     });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(opener, {address.toString(QUrl::FullyEncoded)});
#else
    if (!QDesktopServices::openUrl(address))
        failed();
#endif
}
