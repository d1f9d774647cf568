/*
 * Builds a Configuration from JSON: one dictionary tree for the segmentation, one for each chain
 * stage kept, and a lattice's settings. read() parses the text and then walks the root's keys.
 * Dictionary objects go through readDictionary(), which recurses by way of readGroup() and ends in
 * readInline() or loadFile(), the latter finding its path with resolve(). The current file name,
 * folder and options live in members that read() sets first, so a reader handles one read at a
 * time. Loaded lexicons are cached for the reader's lifetime. Faults found on the way are thrown,
 * so no half-filled Configuration comes back.
 */
#include "ConfigurationReader.h"

#include "ConfigurationError.h"
#include "DictionaryFileBytes.h"
#include "MarisaDictionaryReader.h"
#include "RelaxedJson.h"
#include "ReviewedDictionaryReader.h"
#include "TextDictionaryReader.h"
#include "VocabularyReader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace morvelle::phrase
{

namespace
{

qsizetype lineAt(QByteArrayView text, qsizetype offset)
{
    return text.first(std::min(offset, text.size())).count('\n') + 1;
}

} // namespace

ConfigurationReader::ConfigurationReader(QStringList fallbackFolders)
    : m_fallbackFolders(std::move(fallbackFolders))
{
}

Configuration ConfigurationReader::readFile(const QString &path,
                                            const ConfigurationOptions &options)
{
    // Held in a local because read() takes only a view of the bytes.
    const QByteArray json = readDictionaryFile(path);
    return read(json, path, QFileInfo(path).path(), options);
}

Configuration ConfigurationReader::read(QByteArrayView json, const QString &fileName,
                                        const QString &folder, const ConfigurationOptions &options)
{
    // Set before parsing: fail() names m_fileName, and resolve() looks in m_folder and the search
    // folders. m_loaded is not cleared, so a later read by the same reader shares the lexicons.
    m_options = options;
    m_fileName = fileName;
    m_folder = folder;
    QJsonValue document;
    // The one place where a line can be given: the parsed values below carry no position, so later
    // faults go through fail() without one.
    try {
        document = readRelaxedJson(json);
    } catch (const JsonSyntaxError &error) {
        // Deep nesting is valid JSON, only more than this reader takes.
        throw ConfigurationError(fileName, lineAt(json, error.offset()),
                                 error.tooDeep()
                                     ? error.reason()
                                     : QStringLiteral("JSON syntax error at offset %1: %2")
                                           .arg(error.offset())
                                           .arg(error.reason()));
    }
    if (!document.isObject())
        fail(QStringLiteral("the configuration is not a JSON object"));
    const QJsonObject root = document.toObject();
    Configuration configuration;
    configuration.name = root.value(u"name").toString();
    // Goes before readLattice(), which relies on the checks made here on the segmentation's form
    // and type.
    configuration.segmentation = readSegmentation(root);
    configuration.lattice = readLattice(root);
    configuration.conversionChain = readChain(root, QStringLiteral("conversion_chain"), true);
    configuration.normalization = readChain(root, QStringLiteral("normalization"), false);
    return configuration;
}

// An absent optional key gives an empty list, but a key that is present must be an array, required
// or not. An empty array passes even for a required chain.
std::vector<DictionaryTree> ConfigurationReader::readChain(const QJsonObject &root,
                                                           const QString &key, bool required)
{
    std::vector<DictionaryTree> stages;
    if (!root.contains(key)) {
        if (required)
            fail(QStringLiteral("no \"%1\"").arg(key));
        return stages;
    }
    if (!root.value(key).isArray())
        fail(QStringLiteral("\"%1\" is not an array").arg(key));
    for (const QJsonValue &stage : root.value(key).toArray()) {
        if (!stage.isObject())
            continue; // as the format's own reader does
        if (!stage.toObject().value(u"dict").isObject())
            fail(QStringLiteral("a stage of \"%1\" has no \"dict\" object").arg(key));
        // A dictionary that is left out takes its stage with it, so the result can be shorter than
        // the array: of two stages, one marked "may_output_tofu" and not asked for, a single stage
        // remains.
        std::optional<DictionaryTree> dictionary = readDictionary(
            stage.toObject().value(u"dict").toObject(), m_options.includeTofuRiskDictionaries);
        if (dictionary)
            stages.push_back(std::move(*dictionary));
    }
    return stages;
}

std::shared_ptr<const DictionaryTree> ConfigurationReader::readSegmentation(const QJsonObject &root)
{
    if (!root.contains(u"segmentation"))
        return nullptr;
    const QJsonValue segmentation = root.value(u"segmentation");
    if (!segmentation.isObject())
        fail(QStringLiteral("\"segmentation\" is not an object"));
    const QJsonObject described = segmentation.toObject();
    if (!described.value(u"type").isString())
        fail(QStringLiteral("the segmentation has no \"type\" string"));
    const QString type = described.value(u"type").toString();
    if (type != u"mmseg" && type != u"lattice")
        fail(QStringLiteral("unsupported segmentation type \"%1\"")
                 .arg(described.value(u"type").toString()));
    if (!described.value(u"dict").isObject())
        fail(QStringLiteral("the segmentation has no \"dict\" object"));
    // Marked dictionaries are taken here whatever the options say. With that, the only way to get
    // nothing back is a group that ends up without children.
    std::optional<DictionaryTree> dictionary =
        readDictionary(described.value(u"dict").toObject(), true);
    return dictionary ? std::make_shared<const DictionaryTree>(std::move(*dictionary)) : nullptr;
}

// An empty result means the dictionary is left out, which is no error: the callers drop it and go
// on. Faults throw instead.
std::optional<DictionaryTree> ConfigurationReader::readDictionary(const QJsonObject &described,
                                                                  bool includeTofu)
{
    if (!described.value(u"type").isString())
        fail(QStringLiteral("a dictionary has no \"type\" string"));
    const QString type = described.value(u"type").toString();
    // Comes before the checks of "may_output_tofu", since readInline() refuses that mark whatever
    // its value.
    if (type == u"inline")
        return readInline(described);
    if (described.contains(u"may_output_tofu") && !described.value(u"may_output_tofu").isBool())
        fail(QStringLiteral("\"may_output_tofu\" is not true or false"));
    // Returns before "file" or "dicts" is looked at, so a dictionary left out need not exist. On a
    // group the mark leaves out all of its children.
    if (described.value(u"may_output_tofu").toBool() && !includeTofu)
        return std::nullopt;
    if (type == u"group") {
        DictionaryTree group = readGroup(described, includeTofu);
        // Covers a group written empty and one whose children were all left out. The rule carries
        // upwards: a group holding only such groups goes too.
        if (group.children.empty())
            return std::nullopt;
        return group;
    }
    if (!described.value(u"file").isString())
        fail(QStringLiteral("a \"%1\" dictionary has no \"file\" string").arg(type));
    // loadFile() accepts this type for readLattice(), so it has to be refused here to stay out of
    // the conversion trees.
    if (type == u"word_frequencies")
        fail(QStringLiteral("a \"word_frequencies\" list converts nothing: it is only a lattice "
                            "segmentation's \"vocabulary\""));
    const QString file = described.value(u"file").toString();
    return DictionaryTree{loadFile(type, file), file, MatchPolicy::ShortCircuit, {}};
}

// Gives nothing without a segmentation as well: toObject() on a missing value is an empty object,
// whose type is not "lattice".
std::optional<LatticeSettings> ConfigurationReader::readLattice(const QJsonObject &root)
{
    const QJsonObject described = root.value(u"segmentation").toObject();
    if (described.value(u"type").toString() != u"lattice")
        return std::nullopt;
    const QJsonObject vocabulary = described.value(u"vocabulary").toObject();
    if (vocabulary.value(u"type").toString() != u"word_frequencies" ||
        !vocabulary.value(u"file").isString())
        fail(QStringLiteral("a lattice segmentation has no \"vocabulary\" of type "
                            "\"word_frequencies\" with a \"file\""));
    LatticeSettings settings;
    settings.vocabulary =
        loadFile(QStringLiteral("word_frequencies"), vocabulary.value(u"file").toString());
    // Pairs each key with the setting it fills. A key that is absent leaves the default of
    // LatticeSettings; 0 is accepted, while -1 or the string "3" fails.
    for (const auto &[key, into] : {std::pair{u"word_cost", &settings.wordCost},
                                    std::pair{u"phrase_frequency", &settings.phraseFrequency},
                                    std::pair{u"least_frequency", &settings.leastFrequency},
                                    std::pair{u"phrase_bonus", &settings.phraseBonus}}) {
        if (!described.contains(key))
            continue;
        const QJsonValue value = described.value(key);
        if (!value.isDouble() || value.toDouble() < 0)
            fail(QStringLiteral("\"%1\" is not a number of zero or more").arg(QStringView(key)));
        *into = value.toDouble();
    }
    if (described.contains(u"numerals")) {
        if (!described.value(u"numerals").isString())
            fail(QStringLiteral("\"numerals\" is not a string of characters"));
        settings.numerals = described.value(u"numerals").toString();
    }
    return settings;
}

DictionaryTree ConfigurationReader::readGroup(const QJsonObject &described, bool includeTofu)
{
    DictionaryTree group;
    group.name = QStringLiteral("group");
    // Without the key, or with "short_circuit", the policy a new DictionaryTree starts with
    // stands. A value that is not a string reads as empty text and fails as an unknown policy.
    if (described.contains(u"match_policy")) {
        const QString policy = described.value(u"match_policy").toString();
        if (policy == u"union")
            group.policy = MatchPolicy::Union;
        else if (policy != u"short_circuit")
            fail(QStringLiteral("unknown match_policy \"%1\"").arg(policy));
    }
    if (!described.value(u"dicts").isArray())
        fail(QStringLiteral("a group has no \"dicts\" array"));
    // Stricter than readChain(): an element that is not an object fails here rather than being
    // skipped. The children keep the order of the array.
    for (const QJsonValue &child : described.value(u"dicts").toArray()) {
        if (!child.isObject())
            fail(QStringLiteral("an element of \"dicts\" is not an object"));
        if (std::optional<DictionaryTree> dictionary =
                readDictionary(child.toObject(), includeTofu))
            group.children.push_back(std::move(*dictionary));
    }
    return group;
}

DictionaryTree ConfigurationReader::readInline(const QJsonObject &described)
{
    if (described.contains(u"may_output_tofu"))
        fail(QStringLiteral("an inline dictionary cannot be marked \"may_output_tofu\""));
    if (!described.value(u"entries").isObject())
        fail(QStringLiteral("an inline dictionary has no \"entries\" object"));
    const QJsonObject entries = described.value(u"entries").toObject();
    std::vector<LexiconEntry> lexicon;
    // Each key gets exactly one output; an array of candidates is not a string and fails. An empty
    // "entries" object makes an empty lexicon.
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!entry.value().isString() || entry.value().toString().isEmpty())
            fail(QStringLiteral("inline entry \"%1\" has no text").arg(entry.key()));
        LexiconEntry parsed{entry.key().toUtf8(), {entry.value().toString().toUtf8()}};
        if (const QString fault = Lexicon::faultIn(parsed); !fault.isEmpty())
            fail(QStringLiteral("inline dictionary: %1").arg(fault));
        lexicon.push_back(std::move(parsed));
    }
    return DictionaryTree{std::make_shared<const Lexicon>(std::move(lexicon)),
                          QStringLiteral("inline"),
                          MatchPolicy::ShortCircuit,
                          {}};
}

std::shared_ptr<const Lexicon> ConfigurationReader::loadFile(const QString &type,
                                                             const QString &file)
{
    // Checked before the path is resolved, so a wrong type is reported as such even when the file
    // does not exist.
    if (type != u"text" && type != u"ocd2" && type != u"reviewed" && type != u"word_frequencies") {
        if (type == u"ocd")
            fail(
                QStringLiteral("\"ocd\" dictionaries are not supported; use \"ocd2\" or \"text\""));
        fail(QStringLiteral("unknown dictionary type \"%1\"").arg(type));
    }
    const QString path = resolve(file);
    // The type is part of the key because the same file read as another type is parsed
    // differently. Returning the same pointer matters beyond saving a read: ConfigurationCompiler
    // identifies trees by the addresses of their lexicons, so a file used in two stages can share
    // one table.
    const QString cacheKey = type + u'\n' + path;
    if (const auto loaded = m_loaded.constFind(cacheKey); loaded != m_loaded.cend())
        return *loaded;
    const QByteArray bytes = readDictionaryFile(path);
    // The last branch is "ocd2", the only type left after the check above. The cache is filled
    // after parsing, so a reader that throws leaves no entry behind.
    auto lexicon = std::make_shared<const Lexicon>(
        type == u"text"               ? readTextDictionary(bytes, path)
        : type == u"reviewed"         ? readReviewedDictionary(bytes, path)
        : type == u"word_frequencies" ? readWordFrequencies(bytes, path)
                                      : readMarisaDictionary(bytes, path));
    m_loaded.insert(cacheKey, lexicon);
    return lexicon;
}

QString ConfigurationReader::resolve(const QString &file) const
{
    if (file.isEmpty())
        fail(QStringLiteral("a dictionary \"file\" is empty"));
    // Returned without checking that it exists; a missing file shows up when it is read.
    if (QFileInfo(file).isAbsolute())
        return file;
    // The order is the precedence: the first folder with a regular file of that name wins, so a
    // file beside the configuration hides a fallback dictionary of the same name.
    QStringList folders{m_folder};
    folders += m_options.searchFolders;
    folders += QDir::currentPath();
    folders += m_fallbackFolders;
    QString notRegular;
    for (const QString &folder : folders) {
        // Cleaning makes "a/../x.txt" and "x.txt" the same path, and so the same cache key in
        // loadFile().
        const QString candidate = QDir::cleanPath(QDir(folder).filePath(file));
        const QFileInfo info(candidate);
        if (info.isFile())
            return candidate;
        // Something of that name that is no regular file, such as a folder, does not end the
        // search; the first one is kept for the message in case no later folder has the file.
        // isSymLink() catches a link whose target is gone, for which exists() is false.
        if (notRegular.isEmpty() && (info.exists() || info.isSymLink()))
            notRegular = candidate;
    }
    if (!notRegular.isEmpty())
        fail(QStringLiteral("dictionary \"%1\" is not a regular file (%2)").arg(file, notRegular));
    fail(QStringLiteral("dictionary \"%1\" not found beside the configuration, %2in the current "
                        "folder (%3) or among the standard dictionaries")
             .arg(file,
                  m_options.searchFolders.isEmpty()
                      ? QString()
                      : QStringLiteral("in %1, ").arg(
                            m_options.searchFolders.join(QStringLiteral(", "))),
                  QDir::currentPath()));
}

void ConfigurationReader::fail(const QString &reason) const
{
    throw ConfigurationError(m_fileName, 0, reason);
}

} // namespace morvelle::phrase
