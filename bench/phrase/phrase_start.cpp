// How long the phrase engine takes to be ready, measured inside one process: the first embedded
// converter (finding the compiled tables in the program's own memory), its first line, and a
// second configuration. Prints milliseconds.
//
//   phrase-start [NAME]

#include "EmbeddedConfigurations.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace morvelle;
using namespace morvelle::phrase;

int main(int argc, char **argv)
{
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("s2t");
    QElapsedTimer clock;
    clock.start();
    const auto converter = embeddedConverter(name, {});
    const qint64 loaded = clock.nsecsElapsed();
    QByteArray out;
    converter->convertUtf8("我的头发很长，鼠标和软件在里面。\n", true, out);
    const qint64 converted = clock.nsecsElapsed();
    const auto other = embeddedConverter(QStringLiteral("tw2sp"), {});
    const qint64 second = clock.nsecsElapsed();
    std::printf("load %.3f ms, first line %.3f ms, another configuration %.3f ms\n", loaded / 1e6,
                (converted - loaded) / 1e6, (second - converted) / 1e6);
    return out.isEmpty() || !other ? 1 : 0;
}
