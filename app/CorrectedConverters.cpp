/*
 * Chooses between a standard's own converter and one compiled with the corrections file, keeping
 * the result per conversion id until the file's time or size changes. A file with a configuration
 * error falls back to the standard converter, together with a sentence for the user.
 */
#include "CorrectedConverters.h"

#include "ConfigurationError.h"
#include "ConversionRegistry.h"
#include "Corrections.h"
#include "UserPhraseConversion.h"

#include <QDir>
#include <QFileInfo>

namespace
{

QString problemWith(const morvelle::phrase::ConfigurationError &error)
{
    const QString file = QDir::toNativeSeparators(error.fileName());
    const QString where =
        error.line() > 0 ? QStringLiteral("第 %1 行").arg(error.line()) : QStringLiteral("它");
    return QStringLiteral("更正文件“%1”%2有误（%3），所以这次转换没有用它。请改正或删除那一行。")
        .arg(file, where, error.reason());
}

} // namespace

CorrectedConverters::Choice
CorrectedConverters::converterFor(const QString &conversionId,
                                  std::shared_ptr<const morvelle::TextConverter> standard)
{
    const morvelle::ConversionInfo *info = morvelle::findConversion(conversionId);
    const QFileInfo file(corrections::fileFor(conversionId));
    if (!info || !info->phraseLevel || !file.exists()) {
        // Forgets the entry, so a file that is removed and later made again is compiled afresh.
        m_kept.erase(conversionId);
        return {std::move(standard), QString()};
    }
    Kept &kept = m_kept[conversionId];
    // A new entry has no converter yet. The fallback after a configuration error is kept as well,
    // so its problem is returned again until the file changes.
    if (kept.choice.converter && kept.modified == file.lastModified() && kept.size == file.size())
        return kept.choice;
    kept.modified = file.lastModified();
    kept.size = file.size();
    try {
        kept.choice = {morvelle::converterWithUserPhrases(conversionId, {file.filePath()}),
                       QString()};
    } catch (const morvelle::phrase::ConfigurationError &error) {
        kept.choice = {std::move(standard), problemWith(error)};
    }
    return kept.choice;
}
