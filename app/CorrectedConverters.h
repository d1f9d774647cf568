#pragma once

#include "TextConverter.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <memory>

// The converters the window converts with: a phrase-level standard with the reader's corrections
// file over it where there is one (Corrections.h), compiled again only when the file changed.
class CorrectedConverters
{
public:
    struct Choice {
        std::shared_ptr<const morvelle::TextConverter> converter;
        // When the corrections file could not be used: why, naming the file and the line, in a
        // sentence for the user. The converter is then the standard's own.
        QString problem;
    };

    // `standard` is the conversion's own converter, used as it is where no file applies.
    Choice converterFor(const QString &conversionId,
                        std::shared_ptr<const morvelle::TextConverter> standard);

private:
    struct Kept {
        QDateTime modified;
        qint64 size = -1;
        Choice choice;
    };
    std::map<QString, Kept> m_kept; // by conversion id
};
