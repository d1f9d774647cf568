// The window's "简体转繁体↓" on large pasted texts, with the built-in dictionaries and with the
// phrase-level s2t and its marks: time from the click until the result is painted, the time the
// context menu on a mark takes to be ready, and the process's peak memory, beside two baselines
// measured in the same run: pasting the same text into the box, and converting it (with its
// marks) with the core alone.
//
//   bench_window [MB ...]            (default: 2 20, run in this order)
//   bench_window --undo MB CLICKS [STANDARD]
//                                    memory held after CLICKS conversions of an MB paste, with
//                                    the selector's entry STANDARD (0, the built-in dictionaries,
//                                    by default; 1, s2t with its marks)
//   bench_window --shapes [WORD]     8 MB of short lines and one 10 MB line (those whose name
//                                    holds WORD): paste and convert
//   bench_window --idle MB           one MB paragraph converted phrase by phrase (s2t): the
//                                    process's CPU while the cursor blinks in the lower box, and
//                                    the time a typed character and a cursor move take to show,
//                                    marks shown and hidden, interleaved
//   bench_window --line MB           one MB line converted by s2t and painted, marks shown and
//                                    hidden
//   bench_window --pastes MB COUNT   resident memory after COUNT pastes of an MB text
//   bench_window --clicks MB COUNT   COUNT clicks on "简体转繁体↓" given at once (as a user
//                                    clicking while the first conversion runs): time until idle
//
// A size is megabytes of Chinese text counted as a Chinese file is, three UTF-8 bytes a
// character: 2 MB is about 700,000 characters. Text: $MORVELLE_BENCH_TEXT, or Debian's fortunes-zh
// (apt-get install fortunes-zh), repeated to that many characters. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise.

#include "BenchText.h"
#include "BoxText.h"
#include "ConversionRegistry.h"
#include "ConversionStandards.h"
#include "MemoEdit.h"
#include "TextConversion.h"
#include "Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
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

// Resident memory now, from /proc (Linux): what the process still holds, not its peak.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * 4096.0 / (1024.0 * 1024.0) : -1;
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

// `standard` is an entry of the window's selector: 0, the built-in dictionaries; 1, s2t.
void runSize(const QString &source, int megabytes, int standard)
{
    const QString text = textOfLength(source, megabytes * kCharactersPerMegabyte);
    TForm1 form;
    form.show();
    auto *selector = form.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    selector->setCurrentIndex(standard);
    const QString conversion = conversionStandards().at(size_t(standard)).downConversion;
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
        morvelle::sharedConverter(conversion);
    QList<double> coreMs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer core;
        core.start();
        const morvelle::ConvertedText converted = morvelle::convertWithMarks(*converter, text);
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
    if (rawBoxText(*lower).isEmpty()) {
        std::fprintf(stderr, "bench_window: the result lost text\n");
        std::exit(1);
    }

    // The context menu on the last mark: found, filled and ready to show.
    auto &marked = static_cast<MemoEdit &>(*lower);
    double menuMs = 0;
    const qsizetype marks = marked.marks().count();
    if (marks > 0) {
        QTextCursor cursor(lower->document());
        cursor.setPosition(marked.marks().startOf(marks - 1));
        lower->setTextCursor(cursor);
        lower->ensureCursorVisible();
        QElapsedTimer menu;
        menu.start();
        const std::unique_ptr<QMenu> opened(marked.contextMenuAt(lower->cursorRect().center()));
        menuMs = milliseconds(menu);
    }

    const double click = median(clickMs);
    std::printf("%3d MB (%9lld characters) %-5s: click to shown %8.1f ms (median of %d)   "
                "paste %8.1f ms   core %6.1f ms   click/paste %5.2f   marks %7lld   menu %5.1f ms"
                "   peak RSS %7.1f MB\n",
                megabytes, static_cast<long long>(text.size()), qPrintable(conversion), click, runs,
                pasteMs, median(coreMs), click / pasteMs, static_cast<long long>(marks), menuMs,
                peakMegabytes());
}

struct Window {
    TForm1 form;
    QPlainTextEdit *upper = nullptr;
    QPlainTextEdit *lower = nullptr;
    QPushButton *down = nullptr;

    // `standard` is an entry of the selector: 0, the built-in dictionaries (the figures of the
    // README's memory bound); 1, s2t.
    explicit Window(int standard = 0)
    {
        form.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(standard);
        form.show();
        upper = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        lower = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo2"));
        down = form.findChild<QPushButton *>(QStringLiteral("Button3"));
        if (!upper || !lower || !down) {
            std::fprintf(stderr, "bench_window: the window lacks Memo1, Memo2 or Button3\n");
            std::exit(1);
        }
        QCoreApplication::processEvents();
    }

    double paste(const QString &text)
    {
        upper->clear();
        QGuiApplication::clipboard()->setText(text);
        QElapsedTimer timer;
        timer.start();
        upper->paste();
        showPending(*upper);
        return milliseconds(timer);
    }

    double convert()
    {
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(down, Qt::LeftButton);
        showPending(*lower);
        return milliseconds(timer);
    }
};

// Each conversion is one undo step of the lower box; what the history keeps must stay bounded.
void runUndo(const QString &source, int megabytes, int clicks, int standard)
{
    const QString text = textOfLength(source, megabytes * kCharactersPerMegabyte);
    Window window(standard);
    window.paste(text);
    std::printf("undo: %d MB pasted, standard %d, resident %.1f MB\n", megabytes, standard,
                residentMegabytes());
    for (int click = 1; click <= clicks; ++click) {
        window.convert();
        if (click == 1 || click % 10 == 0 || click == clicks)
            std::printf("undo: after %3d conversions resident %7.1f MB, peak %7.1f MB\n", click,
                        residentMegabytes(), peakMegabytes());
    }
    window.lower->undo();
    QCoreApplication::processEvents();
    std::printf("undo: one undo leaves the lower box with %lld characters (the text before the "
                "last conversion)\n",
                static_cast<long long>(rawBoxText(*window.lower).size()));
}

// Where the time goes on texts of unusual shape: many short lines, one very long one.
void runShapes(const QString &source, const QByteArray &only)
{
    QString oneLine = textOfLength(source, 10 * kCharactersPerMegabyte);
    oneLine.replace(u'\n', u' ');
    const QList<QPair<QByteArray, QString>> shapes = {
        {"8 MB of short lines (汉 and a break, 2 million times)",
         QStringLiteral("汉\n").repeated(2 * 1024 * 1024)},
        {"one 10 MB line (the text with its breaks made spaces)", oneLine},
    };
    for (const auto &[name, text] : shapes) {
        if (!only.isEmpty() && !name.contains(only))
            continue;
        Window window;
        const double pasteMs = window.paste(text);
        QElapsedTimer core;
        core.start();
        const QString converted = morvelle::convertText(
            *morvelle::sharedConverter(morvelle::builtInConversion().id), text);
        const double coreMs = milliseconds(core);
        const double convertMs = window.convert();
        std::printf("%s: paste %9.1f ms   convert %9.1f ms   core alone %7.1f ms   peak RSS "
                    "%7.1f MB\n",
                    name.constData(), pasteMs, convertMs, coreMs, peakMegabytes());
    }
}

// CPU seconds the process has used.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The share of one core the event loop takes over `seconds` of doing nothing but blinking.
double idleCpuPercent(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    const double before = cpuSeconds();
    wall.start();
    loop.exec();
    return 100.0 * (cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}

QString oneParagraph(const QString &source, int megabytes)
{
    QString text = textOfLength(source, megabytes * kCharactersPerMegabyte);
    text.replace(u'\n', u' ');
    return text;
}

struct PhraseWindow : Window {
    QCheckBox *marks = nullptr;

    PhraseWindow() : Window(1)
    {
        marks = form.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
        QApplication::setActiveWindow(&form);
    }

    void showMarks(bool shown)
    {
        marks->setChecked(shown);
        QCoreApplication::processEvents();
    }

    qsizetype markCount() const { return static_cast<MemoEdit *>(lower)->marks().count(); }
};

// The cursor in the lower box, in the middle of its text, in view.
void placeCursorMidway(QPlainTextEdit &box)
{
    QTextCursor cursor(box.document());
    cursor.setPosition(box.document()->characterCount() / 2);
    box.setTextCursor(cursor);
    box.setFocus();
    box.ensureCursorVisible();
    showPending(box);
}

// From the key to the box painted again: a typed character, or a cursor move.
double keyShownMs(QPlainTextEdit &box, Qt::Key key)
{
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(&box, key);
    showPending(box);
    return milliseconds(timer);
}

void runIdle(const QString &source, int megabytes)
{
    PhraseWindow window;
    window.paste(oneParagraph(source, megabytes));
    window.convert();
    placeCursorMidway(*window.lower);
    std::printf("idle: one %d MB paragraph by s2t, %lld marks\n", megabytes,
                static_cast<long long>(window.markCount()));
    QList<double> cpu[2];
    QList<double> typed[2];
    QList<double> moved[2];
    for (int round = 0; round < 3; ++round) {
        for (const bool shown : {true, false}) {
            window.showMarks(shown);
            placeCursorMidway(*window.lower);
            cpu[shown] << idleCpuPercent(3.0);
            for (int key = 0; key < 5; ++key)
                typed[shown] << keyShownMs(*window.lower, Qt::Key_A);
            for (int key = 0; key < 5; ++key)
                moved[shown] << keyShownMs(*window.lower, Qt::Key_Right);
        }
    }
    std::printf("idle: resident after typing %.1f MB, peak %.1f MB\n", residentMegabytes(),
                peakMegabytes());
    for (const bool shown : {true, false})
        std::printf("idle: marks %-6s CPU while the cursor blinks %6.1f %% of a core (median of 3, "
                    "%.1f-%.1f)   a typed character shows in %7.1f ms, a cursor move (Right) in "
                    "%7.1f ms (medians of 15)\n",
                    shown ? "shown" : "hidden", median(cpu[shown]),
                    *std::min_element(cpu[shown].begin(), cpu[shown].end()),
                    *std::max_element(cpu[shown].begin(), cpu[shown].end()), median(typed[shown]),
                    median(moved[shown]));
}

void runLine(const QString &source, int megabytes)
{
    const QString text = oneParagraph(source, megabytes);
    for (int round = 0; round < 2; ++round) {
        for (const bool shown : {true, false}) {
            PhraseWindow window;
            window.showMarks(shown);
            window.paste(text);
            const double convertMs = window.convert();
            std::printf("line: one %d MB line by s2t, marks %-6s convert and paint %9.1f ms   "
                        "marks %lld\n",
                        megabytes, shown ? "shown" : "hidden", convertMs,
                        static_cast<long long>(window.markCount()));
        }
    }
}

void runPastes(const QString &source, int megabytes, int count)
{
    const QString text = textOfLength(source, megabytes * kCharactersPerMegabyte);
    Window window;
    QGuiApplication::clipboard()->setText(text);
    window.upper->clear();
    for (int paste = 1; paste <= count; ++paste) {
        window.upper->selectAll(); // each paste replaces the last, as a user brings text after text
        window.upper->paste();
        showPending(*window.upper);
        if (paste == 1 || paste % 5 == 0 || paste == count)
            std::printf("pastes: after %3d pastes of %d MB resident %7.1f MB, peak %7.1f MB\n",
                        paste, megabytes, residentMegabytes(), peakMegabytes());
    }
}

void runClicks(const QString &source, int megabytes, int count)
{
    Window window;
    window.paste(textOfLength(source, megabytes * kCharactersPerMegabyte));
    const QPoint centre = window.down->rect().center();
    QElapsedTimer timer;
    timer.start();
    for (int click = 0; click < count; ++click) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                window.down,
                new QMouseEvent(type, centre, window.down->mapToGlobal(centre), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
    }
    showPending(*window.lower);
    std::printf("clicks: %d clicks given at once on %d MB: idle again after %9.1f ms, the lower "
                "box's undo steps %d\n",
                count, megabytes, milliseconds(timer),
                window.lower->document()->availableUndoSteps());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if ((argc == 4 || argc == 5) && QByteArray(argv[1]) == "--undo") {
        runUndo(loadBenchText("bench_window"), QByteArray(argv[2]).toInt(),
                QByteArray(argv[3]).toInt(), argc == 5 ? QByteArray(argv[4]).toInt() : 0);
        return 0;
    }
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const int first = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    const int second = argc > 3 ? QByteArray(argv[3]).toInt() : 0;
    if (argc == 3 && mode == "--idle" && first > 0) {
        runIdle(loadBenchText("bench_window"), first);
        return 0;
    }
    if (argc == 3 && mode == "--line" && first > 0) {
        runLine(loadBenchText("bench_window"), first);
        return 0;
    }
    if (argc == 4 && mode == "--pastes" && first > 0 && second > 0) {
        runPastes(loadBenchText("bench_window"), first, second);
        return 0;
    }
    if (argc == 4 && mode == "--clicks" && first > 0 && second > 0) {
        runClicks(loadBenchText("bench_window"), first, second);
        return 0;
    }
    if ((argc == 2 || argc == 3) && QByteArray(argv[1]) == "--shapes") {
        runShapes(loadBenchText("bench_window"), argc == 3 ? QByteArray(argv[2]) : QByteArray());
        return 0;
    }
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
    for (const int megabytes : sizes) {
        runSize(source, megabytes, 0);
        runSize(source, megabytes, 1);
    }
    return 0;
}
