/*
 * Holds the table of conversions and makes the converter behind each entry. A name from the user
 * is first matched against the table, and the id of the entry found is then what the converter is
 * asked for. The two character dictionaries are turned into converters here and kept for the life
 * of the program, while phrase configurations and files go to the phrase loader with the options
 * translated for it. The table is built on first use and never changes, so pointers and references
 * to its entries stay valid.
 */
#include "ConversionRegistry.h"

#include "CharacterDictionaries.h"
#include "CharacterTableConverter.h"
#include "ConfigurationLoader.h"
#include "EmbeddedConfigurations.h"

#include <stdexcept>

namespace morvelle
{

namespace
{

// Leaves the other names empty and phraseLevel false: such an entry is found by its id alone, and
// converterWithUserPhrases() turns it down.
ConversionInfo characterDictionary(const char *id, const char *description, const char *reverse,
                                   const char *direction)
{
    // Descriptions are read as UTF-8 because some hold Chinese text or accented letters; ids and
    // directions are plain ASCII, for which Latin-1 is enough.
    return {QString::fromLatin1(id),
            QString::fromUtf8(description),
            QString::fromLatin1(reverse),
            QString::fromLatin1(direction),
            {},
            false};
}

// A phrase configuration is also known by its file's name, as the reference converter takes it.
ConversionInfo phraseConfiguration(const char *id, const char *description, const char *reverse,
                                   const char *direction)
{
    // The id serves twice: s2t becomes the entry's id and, with the suffix added, its other name
    // s2t.json.
    const QString name = QString::fromLatin1(id);
    return {name,
            QString::fromUtf8(description),
            QString::fromLatin1(reverse),
            QString::fromLatin1(direction),
            {name + QStringLiteral(".json")},
            true};
}

std::shared_ptr<const TextConverter> characterConverter(const QString &dictionaryName)
{
    return std::make_shared<CharacterTableConverter>(
        sharedCharacterDictionary(dictionaryName).table());
}

phrase::ConfigurationOptions phraseOptions(const ConversionOptions &options)
{
    // The values are matched by position, so their order has to follow the fields of
    // phrase::ConfigurationOptions.
    return {options.includeTofuRiskDictionaries, options.searchFolders};
}

} // namespace

const std::vector<ConversionInfo> &conversions()
{
    // The order matters beyond listing: builtInConversion() takes the first entry, so jf has to
    // stay in front. Reverse ids need not pair up: s2tw+ goes back through tw2s, whose own reverse
    // is s2tw. A new entry's reverse should be an id in this list.
    static const std::vector<ConversionInfo> all = {
        characterDictionary("jf",
                            "simplified to traditional, character by character (built-in "
                            "dictionary JF)",
                            "fj", "simplified-to-traditional"),
        characterDictionary("fj",
                            "traditional to simplified, character by character (built-in "
                            "dictionary FJ)",
                            "jf", "traditional-to-simplified"),
        phraseConfiguration("s2t", "simplified to traditional, phrase by phrase", "t2s",
                            "simplified-to-traditional"),
        phraseConfiguration("t2s", "traditional to simplified, phrase by phrase", "s2t",
                            "traditional-to-simplified"),
        phraseConfiguration("s2tw", "simplified to traditional, Taiwan standard characters", "tw2s",
                            "simplified-to-Taiwan"),
        phraseConfiguration("tw2s", "traditional (Taiwan standard) to simplified", "s2tw",
                            "Taiwan-to-simplified"),
        phraseConfiguration("s2twp",
                            "simplified to traditional, Taiwan standard with Taiwan words "
                            "(软件 → 軟體)",
                            "tw2sp", "simplified-to-Taiwan"),
        phraseConfiguration("tw2sp",
                            "traditional (Taiwan standard) to simplified, with mainland words",
                            "s2twp", "Taiwan-to-simplified"),
        phraseConfiguration("s2tw+",
                            "simplified to traditional, Taiwan standard characters, refined: "
                            "Morvelle's own, with fewer errors than s2tw on Taiwan text",
                            "tw2s", "simplified-to-Taiwan"),
        phraseConfiguration("s2twp+",
                            "simplified to traditional, Taiwan standard with Taiwan words, "
                            "refined: Morvelle's own, keeps the words Taiwan writers keep",
                            "tw2sp", "simplified-to-Taiwan"),
        phraseConfiguration("s2hk", "simplified to traditional, Hong Kong variants", "hk2s",
                            "simplified-to-Hong-Kong"),
        phraseConfiguration("hk2s", "traditional (Hong Kong variants) to simplified", "s2hk",
                            "Hong-Kong-to-simplified"),
        phraseConfiguration("s2hkp",
                            "simplified to traditional, Hong Kong variants with Hong Kong words",
                            "hk2sp", "simplified-to-Hong-Kong"),
        phraseConfiguration("hk2sp",
                            "traditional (Hong Kong variants) to simplified, with mainland words",
                            "s2hkp", "Hong-Kong-to-simplified"),
        phraseConfiguration("t2tw", "traditional to Taiwan standard characters", "tw2t",
                            "traditional-to-Taiwan"),
        phraseConfiguration("tw2t", "Taiwan standard characters to traditional", "t2tw",
                            "Taiwan-to-traditional"),
        phraseConfiguration("t2hk", "traditional to Hong Kong variants", "hk2t",
                            "traditional-to-Hong-Kong"),
        phraseConfiguration("hk2t", "Hong Kong variants to traditional", "t2hk",
                            "Hong-Kong-to-traditional"),
        phraseConfiguration("t2jp", "old Japanese kanji (kyūjitai) to new (shinjitai)", "jp2t",
                            "kyujitai-to-shinjitai"),
        phraseConfiguration("jp2t", "new Japanese kanji (shinjitai) to old (kyūjitai)", "t2jp",
                            "shinjitai-to-kyujitai"),
    };
    return all;
}

const ConversionInfo *findConversion(QStringView name)
{
    for (const ConversionInfo &info : conversions()) {
        // Both the id and the other names ignore case, so S2T.JSON finds the entry s2t. The first
        // match wins, which makes a name shared by two entries lead to the earlier one.
        if (name.compare(info.id, Qt::CaseInsensitive) == 0 ||
            info.otherNames.contains(name, Qt::CaseInsensitive))
            return &info;
    }
    return nullptr;
}

const ConversionInfo &defaultConversion()
{
    // Dereferenced without a check, so s2t must remain in the list.
    return *findConversion(u"s2t");
}

const ConversionInfo &builtInConversion()
{
    return conversions().front();
}

// Ids are compared here with their exact case, unlike in findConversion(). A name typed by a user
// should go through that function first, and the id of the entry it returns be passed on.
std::shared_ptr<const TextConverter> sharedConverter(const QString &id,
                                                     const ConversionOptions &options)
{
    // Made once each: a dictionary that fails to load leaves its static unset, so the next
    // call tries again and fails again with the same error.
    if (id == QLatin1String("jf")) {
        // One static in each branch, so asking for jf does not load FJ. The options play no part
        // for these two, which is why a single converter can serve every caller.
        static const std::shared_ptr<const TextConverter> jf = characterConverter("JF");
        return jf;
    }
    if (id == QLatin1String("fj")) {
        static const std::shared_ptr<const TextConverter> fj = characterConverter("FJ");
        return fj;
    }
    // A null result means the id is not an embedded configuration and falls through to the
    // exception below; an error thrown while loading passes straight to the caller.
    if (std::shared_ptr<const TextConverter> converter =
            phrase::embeddedConverter(id, phraseOptions(options)))
        return converter;
    throw std::invalid_argument("no conversion " + id.toStdString());
}

std::shared_ptr<const TextConverter> loadConverterFile(const QString &path,
                                                       const ConversionOptions &options)
{
    // The path goes on as given: it is not compared with the listed names, so a file called
    // s2t.json is loaded as a file.
    return phrase::loadConfigurationFile(path, phraseOptions(options));
}

} // namespace morvelle
