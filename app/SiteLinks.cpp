#include "SiteLinks.h"

#include <QDesktopServices>

QUrl siteLink(const QString &base, const QString &productId, const QString &versionText)
{
    return QUrl(base + QStringLiteral("/?qq=") + productId + versionText);
}

void openInBrowser(const QUrl &address)
{
    QDesktopServices::openUrl(address);
}
