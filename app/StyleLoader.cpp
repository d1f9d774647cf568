/*
 * Finds the style sheet among the program's embedded resources before it touches the application,
 * so an unknown name ends in an error box and false with nothing changed.
 */
#include "StyleLoader.h"

#include "ErrorBox.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <optional>

namespace
{

std::optional<QString> embeddedStyleSheet(const QString &styleName)
{
    // The capitals make the lookup ignore case: "dark" and "Dark" both open ":/styles/DARK".
    QFile file(QStringLiteral(":/styles/") + styleName.toUpper());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty sheet still counts as found.
    return QString::fromUtf8(file.readAll());
}

} // namespace

bool applyStyle(QApplication &application, const QString &styleName)
{
    const std::optional<QString> styleSheet = embeddedStyleSheet(styleName);
    if (!styleSheet) {
        showErrorBox({QStringLiteral("错误"), QStringLiteral("找不到界面风格“%1”").arg(styleName),
                      QMessageBox::Close});
        return false;
    }
    // The sheet styles the main controls; Fusion draws the rest the same on every platform.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    application.setStyleSheet(*styleSheet);
    return true;
}
