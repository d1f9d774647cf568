#include "SiteLinks.h"

#include "ErrorBox.h"

#include <QDesktopServices>

QUrl siteLink(const QString &base, const QString &productId, const QString &versionText)
{
    return QUrl(base + QStringLiteral("/?qq=") + productId + versionText);
}

void openInBrowser(const QUrl &address)
{
    if (QDesktopServices::openUrl(address))
        return;
    showInformation(QStringLiteral("无法打开浏览器。请把这个地址复制到浏览器中打开：\n%1")
                        .arg(address.toString(QUrl::FullyEncoded)),
                    true);
}
