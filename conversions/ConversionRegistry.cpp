#include "ConversionRegistry.h"

#include "CharacterDictionaries.h"
#include "CharacterTableConverter.h"

#include <stdexcept>

namespace morvelle
{

namespace
{

std::shared_ptr<const TextConverter> characterConverter(const QString &dictionaryName)
{
    return std::make_shared<CharacterTableConverter>(
        sharedCharacterDictionary(dictionaryName).table());
}

} // namespace

const std::vector<ConversionInfo> &conversions()
{
    static const std::vector<ConversionInfo> all = {
        {QStringLiteral("jf"),
         QStringLiteral("simplified to traditional, character by character (built-in dictionary "
                        "JF; also s2t)"),
         QStringLiteral("fj"),
         QStringLiteral("simplified-to-traditional"),
         {QStringLiteral("s2t")}},
        {QStringLiteral("fj"),
         QStringLiteral("traditional to simplified, character by character (built-in dictionary "
                        "FJ; also t2s)"),
         QStringLiteral("jf"),
         QStringLiteral("traditional-to-simplified"),
         {QStringLiteral("t2s")}},
    };
    return all;
}

const ConversionInfo *findConversion(QStringView name)
{
    for (const ConversionInfo &info : conversions()) {
        if (name.compare(info.id, Qt::CaseInsensitive) == 0 ||
            info.otherNames.contains(name, Qt::CaseInsensitive))
            return &info;
    }
    return nullptr;
}

const ConversionInfo &defaultConversion()
{
    return builtInConversion();
}

const ConversionInfo &builtInConversion()
{
    return conversions().front();
}

std::shared_ptr<const TextConverter> sharedConverter(const QString &id)
{
    // Made once each: a dictionary that fails to load leaves its static unset, so the next
    // call tries again and fails again with the same error.
    if (id == QLatin1String("jf")) {
        static const std::shared_ptr<const TextConverter> jf = characterConverter("JF");
        return jf;
    }
    if (id == QLatin1String("fj")) {
        static const std::shared_ptr<const TextConverter> fj = characterConverter("FJ");
        return fj;
    }
    throw std::invalid_argument("no conversion " + id.toStdString());
}

} // namespace morvelle
