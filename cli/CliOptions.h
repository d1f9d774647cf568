#pragma once

#include "Encoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace morvelle::cli
{

struct CliOptions {
    enum class Action { Convert, ShowHelp, ShowVersion, ListConversions };

    Action action = Action::Convert;
    // -c as given: a listed name or a configuration file, found by findConversionSource();
    // none: the default conversion.
    std::optional<QByteArray> conversion;
    QList<QByteArray> searchFolders; // --path, in order
    bool includeTofuRiskDictionaries = false;
    QList<QByteArray> userPhraseFiles; // phrase files of the user's, the first winning
    bool ambiguities = false; // JSON lines marking one-to-many conversions, instead of the text
    QList<QByteArray> inputs; // file names as given, in order; "-" is standard input
    std::optional<QByteArray> output; // a file name; none: standard output
    bool inPlace = false;
    std::optional<int> jobs; // threads; none: as many as there are cores, for large files
    Encoding inputEncoding = Encoding::utf8();
    Encoding outputEncoding = Encoding::utf8();
};

// `arguments` starts with the program name; each is the bytes the program was given. Throws
// UsageError.
CliOptions parseCliOptions(const QList<QByteArray> &arguments);

QString helpText();
QString versionText();
// One line for each conversion: its id and what it does.
QString conversionListText();

} // namespace morvelle::cli
