#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The address a link button opens: the base, "/?qq=", then the product identifier directly
// followed by the version, unescaped (both hold only letters, digits and points).
QUrl siteLink(const QString &base, const QString &productId, const QString &versionText);

// Opens the address in the default browser and returns at once; when no browser can be opened,
// says so in a message that shows the address, selectable, so the user can copy it.
void openInBrowser(const QUrl &address);

// How an address reaches the browser: `failed` is called, perhaps later, when it did not.
using BrowserOpener = std::function<void(const QUrl &address, std::function<void()> failed)>;

// Replaces the way (openWithDesktop by default), so a test can stand in for the browser; returns
// the previous way.
BrowserOpener setBrowserOpener(BrowserOpener opener);

// The desktop's own way. On the desktops of Unix other than macOS, xdg-open, which has failed when
// it exits with another status than 0, or when xdg-mime knows no handler for http (and $BROWSER
// names none): QDesktopServices only says whether it could start xdg-open. Elsewhere
// QDesktopServices, which reports the shell's answer.
void openWithDesktop(const QUrl &address, std::function<void()> failed);
