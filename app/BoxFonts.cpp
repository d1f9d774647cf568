/*
 * Builds the window's font and, from it, the one for traditional text by putting regional families
 * ahead of the inherited list.
 */
#include "BoxFonts.h"

#include <QStringList>

QFont windowFont()
{
    QFont font(QStringLiteral("SimSun"));
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("PingFang SC")});
    font.setPixelSize(13);
    return font;
}

QFont traditionalBoxFont(bool hongKong)
{
    QFont font = windowFont();
    const QString region = hongKong ? QStringLiteral("HK") : QStringLiteral("TC");
    // families() is read before setFamilies() replaces the list, so the window's faces stay as
    // fallbacks; the 13-pixel size carries over too.
    font.setFamilies(QStringList{QStringLiteral("Noto Sans CJK ") + region,
                                 QStringLiteral("Source Han Sans ") + region} +
                     font.families());
    return font;
}
