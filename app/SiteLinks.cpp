/*
 * Builds link addresses and hands them to the desktop, falling back to an error box when that
 * fails.
 */
#include "SiteLinks.h"

#include "ErrorBox.h"

#include <QCoreApplication>
#include <QDesktopServices>

QUrl siteLink(const QString &base, const QString &productId, const QString &versionText)
{
    return QUrl(base + QStringLiteral("/?qq=") + productId + versionText);
}

void openInBrowser(const QUrl &address)
{
    if (QDesktopServices::openUrl(address))
        return;
    // The last value makes the text selectable; the address is shown fully encoded, so the copied
    // form is plain ASCII.
    ErrorBox box{QCoreApplication::applicationName(),
                 QStringLiteral("No web browser could be opened for this address; copy it into "
                                "one:\n%1")
                     .arg(address.toString(QUrl::FullyEncoded)),
                 QMessageBox::Ok, true};
    showErrorBox(box);
}
