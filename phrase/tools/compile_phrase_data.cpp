// Build-time tool: compiles the standard configurations of the pinned OpenCC data into the blob
// the library embeds (PhraseDataFormat.h), with the same reader user configurations go through.
//
//   morvelle-phrase-compile ASSETS_FOLDER OUTPUT NAME...
//
// Each NAME is ASSETS_FOLDER/NAME.json, compiled without and with its tofu-risk dictionaries.

#include "ConfigurationCompiler.h"
#include "ConfigurationError.h"
#include "ConfigurationReader.h"

#include <QDir>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

using namespace morvelle::phrase;

namespace
{

QByteArray compile(const QString &assets, const QStringList &names)
{
    ConfigurationReader reader;
    PhraseDataWriter writer;
    ConfigurationCompiler compiler(writer);
    for (const QString &name : names) {
        const QString path = QDir(assets).filePath(name + QStringLiteral(".json"));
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
        std::fprintf(stderr, "usage: %s ASSETS_FOLDER OUTPUT NAME...\n", argv[0]);
        return 2;
    }
    QStringList names;
    for (int k = 3; k < argc; ++k)
        names.push_back(QString::fromLocal8Bit(argv[k]));
    try {
        save(QString::fromLocal8Bit(argv[2]), compile(QString::fromLocal8Bit(argv[1]), names));
    } catch (const ConfigurationError &error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
