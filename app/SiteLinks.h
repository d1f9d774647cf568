#pragma once

#include <QString>
#include <QUrl>

// The address a link button opens: the base, "/?qq=", then the product identifier directly
// followed by the version, unescaped (both hold only letters, digits and points).
QUrl siteLink(const QString &base, const QString &productId, const QString &versionText);

// Opens the address in the default browser and returns at once; when no browser can be opened,
// says so in an error box that shows the address, selectable, so the user can copy it.
void openInBrowser(const QUrl &address);
