// Converts a sample line both ways with the embedded dictionaries and prints the results.

#include "Converter.h"
#include "Dictionaries.h"
#include "DictionaryError.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    using namespace morvelle;
    const QString sample = QStringLiteral("简体转繁体：爱国、干净、沈阳、一二三。");
    try {
        const QString traditional =
            convertText(sample, sharedDictionary(Direction::SimplifiedToTraditional));
        const QString back =
            convertText(traditional, sharedDictionary(Direction::TraditionalToSimplified));
        std::printf("Morvelle conversion core\n  sample:      %s\n  JF (s2t):    %s\n"
                    "  FJ (t2s):    %s\n",
                    qPrintable(sample), qPrintable(traditional), qPrintable(back));
    } catch (const DictionaryError &error) {
        std::fprintf(stderr, "morvelle-sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
