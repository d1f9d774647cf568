/*
 * Keeps the window's two choices in QSettings under shared keys: load() checks each stored value
 * before it replaces a default, and the save methods go through saveValue(), one key at a time.
 */
#include "WindowSettings.h"

#include "ConversionStandards.h"

#include <QSettings>

namespace
{

const QString kStandard = QStringLiteral("conversion/standard");
const QString kShowMarks = QStringLiteral("conversion/showMarks");

} // namespace

WindowSettings WindowSettings::load(const QString &defaultStandard)
{
    const QSettings settings(QStringLiteral("Quendrisol"), QStringLiteral("Morvelle"));
    WindowSettings loaded{defaultStandard, true};
    const QString standard = settings.value(kStandard).toString();
    if (standardIndexOf(standard) >= 0)
        loaded.standard = standard;
    const QVariant showMarks = settings.value(kShowMarks);
    // A settings file hands a bool back as text, and toBool() turns a word such as "maybe" into
    // true, so other text keeps the default.
    if (showMarks.typeId() == QMetaType::Bool || showMarks.toString() == QLatin1String("true") ||
        showMarks.toString() == QLatin1String("false"))
        loaded.showMarks = showMarks.toBool();
    return loaded;
}

namespace
{

bool saveValue(const QString &key, const QVariant &value)
{
    QSettings settings(QStringLiteral("Quendrisol"), QStringLiteral("Morvelle"));
    settings.setValue(key, value);
    // setValue() may stay in memory; sync() writes it now, so status() can report a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

bool WindowSettings::saveStandard() const
{
    return saveValue(kStandard, standard);
}

bool WindowSettings::saveShowMarks() const
{
    return saveValue(kShowMarks, showMarks);
}
