#pragma once

#include "ConfigurationOptions.h"
#include "DictionaryTree.h"

#include <QByteArrayView>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace morvelle::phrase
{

// Reads a configuration file and loads the dictionaries it names, "text", "ocd2" and "reviewed"
// (ReviewedDictionaryReader.h) files and "inline" entries; a "lattice" segmentation also names
// a "vocabulary" of "word_frequencies" (VocabularyReader.h). A relative dictionary file is looked
// for in the configuration's folder, then in the options' search folders, then in the current
// folder, then in `fallbackFolders` (which may be resource folders); the first regular file of
// that name is taken. Each file is read once per reader. Dictionaries marked "may_output_tofu"
// are not even read unless the options include them; the segmentation's dictionary always
// includes them, as the format has it. Throws ConfigurationError naming the file at fault.
class ConfigurationReader
{
public:
    explicit ConfigurationReader(QStringList fallbackFolders = {});

    Configuration readFile(const QString &path, const ConfigurationOptions &options);
    // `json` as read from `fileName`, whose folder is `folder`.
    Configuration read(QByteArrayView json, const QString &fileName, const QString &folder,
                       const ConfigurationOptions &options);

private:
    std::vector<DictionaryTree> readChain(const QJsonObject &root, const QString &key,
                                          bool required);
    std::shared_ptr<const DictionaryTree> readSegmentation(const QJsonObject &root);
    std::optional<LatticeSettings> readLattice(const QJsonObject &root);
    std::optional<DictionaryTree> readDictionary(const QJsonObject &described, bool includeTofu);
    DictionaryTree readGroup(const QJsonObject &described, bool includeTofu);
    DictionaryTree readInline(const QJsonObject &described);
    std::shared_ptr<const Lexicon> loadFile(const QString &type, const QString &file);
    QString resolve(const QString &file) const;
    [[noreturn]] void fail(const QString &reason) const;

    ConfigurationOptions m_options;
    QStringList m_fallbackFolders;
    QHash<QString, std::shared_ptr<const Lexicon>> m_loaded; // by type and resolved path
    // The file being read, and its folder.
    QString m_fileName;
    QString m_folder;
};

} // namespace morvelle::phrase
