#pragma once

class QCoreApplication;
class QLocale;
class QString;

// Qt's own texts (the standard context menu, file dialogs, message box buttons) in the Chinese of
// the window's own texts: traditional where the locale's region writes it (Taiwan, Hong Kong,
// Macau), simplified everywhere else, since the window is Chinese whatever the system's language.
// The name of Qt's translation file for the locale: "qtbase_zh_TW" or "qtbase_zh_CN".
QString qtTranslationFor(const QLocale &locale);

// Loads it from Qt's translations folder and installs it; call before any widget exists. Returns
// false, leaving Qt's English, when the file is not installed (Debian's qt6-translations-l10n).
bool installQtTranslation(QCoreApplication &application, const QLocale &locale);
