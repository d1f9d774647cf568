// Converts a sample line both ways with the embedded dictionaries and prints the results.

#include "ConversionRegistry.h"
#include "DictionaryError.h"
#include "TextConversion.h"

#include <QCoreApplication>
#include <cstdio>

// Runs one fixed sentence through the built-in conversion, feeds the result to the reverse
// conversion and prints all three texts. A dictionary error goes to stderr instead and gives exit
// code 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    using namespace morvelle;
    const QString sample = QStringLiteral("简体转繁体：爱国、干净、沈阳、一二三。");
    try {
        const ConversionInfo &down = builtInConversion();
        const QString traditional = convertText(*sharedConverter(down.id), sample);
        const QString back = convertText(*sharedConverter(down.reverseId), traditional);
        // qPrintable() converts to the local encoding, and its temporary buffers last until this
        // call ends.
        std::printf("Morvelle conversion core\n  sample:      %s\n  JF (s2t):    %s\n"
                    "  FJ (t2s):    %s\n",
                    qPrintable(sample), qPrintable(traditional), qPrintable(back));
    } catch (const DictionaryError &error) {
        std::fprintf(stderr, "morvelle-sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
