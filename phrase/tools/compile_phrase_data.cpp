// Build-time tool: compiles the standard configurations of the pinned OpenCC data into the blob
// the library embeds (PhraseDataFormat.h), with the same reader user configurations go through.
//
//   morvelle-phrase-compile ASSETS_FOLDER OUTPUT [--data-folder=FOLDER]... NAME...
//
// Each NAME is ASSETS_FOLDER/NAME.json, or a configuration file's path (named by its file's
// name without .json), compiled without and with its tofu-risk dictionaries. A dictionary file
// a configuration names is looked for beside it, then in ASSETS_FOLDER and each FOLDER.

#include "ConfigurationCompiler.h"
#include "ConfigurationError.h"
#include "ConfigurationReader.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

using namespace morvelle::phrase;

namespace
{

QByteArray compile(const QString &assets, const QStringList &dataFolders, const QStringList &names)
{
    ConfigurationReader reader(QStringList{assets} + dataFolders);
    PhraseDataWriter writer;
    ConfigurationCompiler compiler(writer, ConfigurationCompiler::ChainFusion::Always);
    for (const QString &argument : names) {
        const bool isPath = argument.endsWith(QStringLiteral(".json"));
        const QString name = isPath ? QFileInfo(argument).completeBaseName() : argument;
        const QString path =
            isPath ? argument : QDir(assets).filePath(argument + QStringLiteral(".json"));
        const Configuration plain = reader.readFile(path, {false});
        const Configuration withTofu = reader.readFile(path, {true});
        writer.addConfiguration(name, plain.name,
                                {compiler.compileStages(plain), compiler.compileStages(withTofu)});
    }
    return writer.finish();
}

void save(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ConfigurationError(path, 0, file.errorString());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ASSETS_FOLDER OUTPUT [--data-folder=FOLDER]... NAME...\n",
                     argv[0]);
        return 2;
    }
    const QString dataFolderOption = QStringLiteral("--data-folder=");
    QStringList dataFolders;
    QStringList names;
    for (int k = 3; k < argc; ++k) {
        const QString argument = QString::fromLocal8Bit(argv[k]);
        if (argument.startsWith(dataFolderOption))
            dataFolders.push_back(argument.sliced(dataFolderOption.size()));
        else
            names.push_back(argument);
    }
    try {
        save(QString::fromLocal8Bit(argv[2]),
             compile(QString::fromLocal8Bit(argv[1]), dataFolders, names));
    } catch (const ConfigurationError &error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
