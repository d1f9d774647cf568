#pragma once

#include <QString>
#include <vector>

// The standards the window offers: each names the conversion of "简体转繁体↓"; "繁体转简体↑"
// takes the one the registry lists as its reverse.
struct ConversionStandard {
    QString label;          // as the selector shows it
    QString downConversion; // a registry id
};

// In the order the selector lists them; the first, the built-in dictionaries, is the default.
const std::vector<ConversionStandard> &conversionStandards();

// The index of the standard whose down conversion is `id`, or -1.
int standardIndexOf(const QString &id);
