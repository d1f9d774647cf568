// Writes a text dictionary as an .ocd2 dictionary, with the marisa library as the reference
// converter's tools write one, for the scripts that measure loading them.
//
//   ocd2-write DICTIONARY.txt OUT.ocd2

#include "ConfigurationError.h"
#include "Ocd2Writer.h"
#include "TextDictionaryReader.h"

#include <QFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ocd2-write DICTIONARY.txt OUT.ocd2\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "ocd2-write: cannot open %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    try {
        const morvelle::phrase::Lexicon lexicon =
            morvelle::phrase::readTextDictionary(in.readAll(), in.fileName());
        const QByteArray ocd2 = morvelle::writeOcd2(lexicon.entries()).bytes;
        if (out.write(ocd2) != ocd2.size() || !out.flush()) {
            std::fprintf(stderr, "ocd2-write: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const morvelle::phrase::ConfigurationError &error) {
        std::fprintf(stderr, "ocd2-write: %s\n", error.what());
        return 1;
    }
    return 0;
}
