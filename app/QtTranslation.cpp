/*
 * Picks the Qt translation file for a locale and installs it in the application.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

QString qtTranslationFor(const QLocale &locale)
{
    // Language and territory must both match: Chinese in Taiwan is traditional, but English in
    // Hong Kong gets simplified.
    const bool traditional =
        locale.language() == QLocale::Chinese &&
        (locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ||
         locale.territory() == QLocale::Macao);
    return traditional ? QStringLiteral("qtbase_zh_TW") : QStringLiteral("qtbase_zh_CN");
}

bool installQtTranslation(QCoreApplication &application, const QLocale &locale)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(qtTranslationFor(locale),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setParent(&application); // the application owns it from here on
    // Qt keeps only the pointer, so the translator must outlive this call.
    return QCoreApplication::installTranslator(translator.release());
}
