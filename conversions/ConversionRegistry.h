#pragma once

#include "TextConverter.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

namespace morvelle
{

// One conversion the programs offer, by the name users give it.
struct ConversionInfo {
    QString id;             // what -c takes: "jf"
    QString description;    // one line, for --list
    QString reverseId;      // the conversion that goes back, for the window's pair of buttons
    QString direction;      // for messages: "simplified-to-traditional"
    QStringList otherNames; // also accepted for it
};

// Every conversion, in the order they are listed.
const std::vector<ConversionInfo> &conversions();

// The conversion an id or other name stands for, regardless of case; nullptr for none.
const ConversionInfo *findConversion(QStringView name);

// What the command line converts with when no conversion is named.
const ConversionInfo &defaultConversion();
// The built-in character dictionary, simplified to traditional: the window's first choice.
const ConversionInfo &builtInConversion();

// The converter of a listed id, made on first use and shared. Throws DictionaryError when its
// data cannot be loaded (on every call, so it is never taken for an empty one), and
// std::invalid_argument for an id that is not listed.
std::shared_ptr<const TextConverter> sharedConverter(const QString &id);

} // namespace morvelle
