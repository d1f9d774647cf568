// The window's "简体转繁体↓" on large pasted texts: time from the click until the result is
// painted, and the process's peak memory, beside two baselines measured in the same run:
// pasting the same text into the box, and converting it with the core alone.
//
//   bench_window [MB ...]      (default: 2 20, run in this order)
//
// A size is megabytes of Chinese text counted as a Chinese file is, three UTF-8 bytes a
// character: 2 MB is about 700,000 characters. Text: $MORVELLE_BENCH_TEXT, or Debian's fortunes-zh
// (apt-get install fortunes-zh), repeated to that many characters. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise.

#include "BenchText.h"
#include "BoxText.h"
#include "ConversionRegistry.h"
#include "TextConversion.h"
#include "Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace
{

constexpr qsizetype kCharactersPerMegabyte = 1024 * 1024 / 3;

// Copies of the source cut to the length, never inside a surrogate pair.
QString textOfLength(const QString &source, qsizetype units)
{
    QString text = source.repeated(int(units / source.size() + 1));
    if (text.at(units - 1).isHighSurrogate())
        --units;
    text.truncate(units);
    return text;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Delivers what the click left pending and paints the lower box: the result is on screen.
void showPending(QPlainTextEdit &box)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    box.viewport()->repaint();
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void runSize(const QString &source, int megabytes)
{
    const QString text = textOfLength(source, megabytes * kCharactersPerMegabyte);
    TForm1 form;
    form.show();
    auto *upper = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *lower = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo2"));
    auto *button = form.findChild<QPushButton *>(QStringLiteral("Button3"));
    if (!upper || !lower || !button) {
        std::fprintf(stderr, "bench_window: the window lacks Memo1, Memo2 or Button3\n");
        std::exit(1);
    }
    QCoreApplication::processEvents();

    // Baseline 1: the user's paste of the same text into the upper box.
    upper->clear();
    QGuiApplication::clipboard()->setText(text);
    QElapsedTimer paste;
    paste.start();
    upper->paste();
    showPending(*upper);
    const double pasteMs = milliseconds(paste);
    if (rawBoxText(*upper).size() != text.size()) {
        std::fprintf(stderr, "bench_window: the paste did not arrive whole\n");
        std::exit(1);
    }

    // Baseline 2: the core conversion of the same text, nothing shown.
    const std::shared_ptr<const morvelle::TextConverter> converter =
        morvelle::sharedConverter(morvelle::builtInConversion().id);
    QList<double> coreMs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer core;
        core.start();
        const QString converted = morvelle::convertText(*converter, text);
        coreMs << milliseconds(core);
    }

    const int runs = megabytes <= 5 ? 7 : 3;
    QList<double> clickMs;
    for (int run = 0; run < runs; ++run) {
        lower->setPlainText(QString()); // each run replaces the same kind of content
        QCoreApplication::processEvents();
        QElapsedTimer click;
        click.start();
        QTest::mouseClick(button, Qt::LeftButton);
        showPending(*lower);
        clickMs << milliseconds(click);
    }
    if (rawBoxText(*lower).size() != text.size()) {
        std::fprintf(stderr, "bench_window: the result lost text\n");
        std::exit(1);
    }

    const double click = median(clickMs);
    std::printf("%3d MB (%9lld characters): click to shown %8.1f ms (median of %d)   "
                "paste %8.1f ms   core %6.1f ms   click/paste %5.2f   peak RSS %7.1f MB\n",
                megabytes, static_cast<long long>(text.size()), click, runs, pasteMs,
                median(coreMs), click / pasteMs, peakMegabytes());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {2, 20};
    if (std::any_of(sizes.begin(), sizes.end(), [](int size) { return size <= 0; })) {
        std::fprintf(stderr, "bench_window: sizes are whole megabytes, e.g. bench_window 2 20\n");
        return 2;
    }

    const QString source = loadBenchText("bench_window");
    std::printf("bench_window: peak RSS before any text %.1f MB\n", peakMegabytes());
    for (const int megabytes : sizes)
        runSize(source, megabytes);
    return 0;
}
