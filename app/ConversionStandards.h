#pragma once

#include <QString>
#include <vector>

class QLocale;

// The standards the window offers: each names the conversion of "简体转繁体↓"; "繁体转简体↑"
// takes the one the registry lists as its reverse.
struct ConversionStandard {
    QString label;          // as the selector shows it
    QString downConversion; // a registry id
    QString toolTip;        // how it differs from its neighbours, where that needs saying
};

// In the order the selector lists them; the first is the built-in dictionaries.
const std::vector<ConversionStandard> &conversionStandards();

// The index of the standard whose down conversion is `id`, or -1.
int standardIndexOf(const QString &id);

// The standard of a first start, before any choice is saved: the one a reader in the locale's
// region expects (Taiwan, Hong Kong and Macau their own; everyone else the standard forms, phrase
// by phrase). Returns a down conversion.
QString standardForLocale(const QLocale &locale);
