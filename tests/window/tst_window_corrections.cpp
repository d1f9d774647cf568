// Corrections kept: "总是改为" makes the change, records the marked source with the choice in the
// standard's corrections file, and every later conversion by that standard applies the file; a new
// choice replaces its key's line; a faulty file is said, with its line, and left out.

#include "BoxText.h"
#include "Corrections.h"
#include "MemoEdit.h"
#include "TextConversion.h"
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>

namespace
{

// 干了 occurs twice, so the tests can tell a change at one marked place from a correction applied
// throughout. 它 and 台 show what happens to the rest of the text.
const QString kSimplified = QStringLiteral("头发干了，它在台上。干了！");

MemoEdit &box(const TForm1 &form, const char *name)
{
    return *control<MemoEdit>(form, name);
}

// `standard` is an index in the selector: 1 is the one whose corrections file is "s2t", 2 is
// another standard. The source is set anew each time, so results do not build on each other.
void convertDown(TForm1 &form, int standard)
{
    control<QComboBox>(form, "ComboBox1")->setCurrentIndex(standard);
    box(form, "Memo1").setPlainText(kSimplified);
    QTest::mouseClick(control<QPushButton>(form, "Button3"), Qt::LeftButton);
}

// The mark whose text is `text`, or -1.
qsizetype markShowing(const BoxMarks &marks, const QString &text)
{
    // Searches from the start, so when two marks show the same text the first one is returned.
    for (qsizetype mark = 0; mark < marks.count(); ++mark) {
        if (marks.textOf(mark) == text)
            return mark;
    }
    return -1;
}

// Takes the caret's place before and after the character and returns the middle: with x at 20 and
// 36, the point is at 28. Both positions must lie on the same visible line.
QPoint pointOver(MemoEdit &target, int position)
{
    // A separate cursor on the same document, so measuring moves neither the box's own caret nor
    // its selection.
    QTextCursor cursor(target.document());
    cursor.setPosition(position);
    const QRect left = target.cursorRect(cursor);
    cursor.setPosition(position + 1);
    return QPoint((left.x() + target.cursorRect(cursor).x()) / 2, left.center().y());
}

// The text must match in full; "改为 乾了" does not find "总是改为 乾了". Returns null when no entry
// matches.
QAction *actionNamed(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Chooses "总是改为 <chosen>" on the first mark that shows `shown`.
void chooseAlways(MemoEdit &lower, const QString &shown, const QString &chosen)
{
    const qsizetype mark = markShowing(lower.marks(), shown);
    QVERIFY(mark >= 0);
    // Held until after trigger(), because deleting a menu deletes the actions it owns.
    const std::unique_ptr<QMenu> menu(
        lower.contextMenuAt(pointOver(lower, lower.marks().startOf(mark))));
    QAction *always = actionNamed(*menu, QStringLiteral("总是改为 ") + chosen);
    QVERIFY(always);
    QVERIFY(actionNamed(*menu, QStringLiteral("改为 ") + chosen)); // beside the one-off choice
    always->trigger();
}

// Bytes rather than text, so line endings are compared as they are on disk. A file that cannot be
// opened gives an empty array, which fails the callers' checks.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folder first, since init() removes it. Without the Text flag "\r\n" and "\n" are
// written unchanged, and the file is closed on return, before a conversion reads it. It returns
// void because QVERIFY leaves its function with a plain return.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestWindowCorrections : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Morvelle")); }
    void init()
    {
        QSettings(QStringLiteral("Quendrisol"), QStringLiteral("Morvelle")).clear();
        // Removes the folder that holds the file, so corrections of other standards go too and
        // each test starts with none.
        QDir(QFileInfo(corrections::fileFor(QStringLiteral("s2t"))).path()).removeRecursively();
    }

    void alwaysChoiceIsKeptAndApplied()
    {
        TForm1 form;
        showAndActivate(form);
        convertDown(form, 1);
        MemoEdit &lower = box(form, "Memo2");
        QCOMPARE(boxText(lower), QStringLiteral("頭髮幹了，它在臺上。幹了！"));
        // Kept for the comparison after the second conversion.
        const qsizetype before = lower.marks().count();

        // The choice changes the marked place alone; the second 幹了 stays until the text is
        // converted again.
        chooseAlways(lower, QStringLiteral("幹了"), QStringLiteral("乾了"));
        QCOMPARE(boxText(lower), QStringLiteral("頭髮乾了，它在臺上。幹了！"));
        const QString file = corrections::fileFor(QStringLiteral("s2t"));
        QVERIFY2(file.endsWith(QStringLiteral("/Quendrisol/Morvelle/corrections-s2t.txt")),
                 qPrintable(file));
        // The key is the source text 干了, not the converted 幹了 that the mark showed. The leading
        // line feed proves that the entry has a line to itself.
        QVERIFY(fileBytes(file).endsWith("\n干了\t乾了\n"));
        QVERIFY(fileBytes(file).startsWith("#"));
        QCOMPARE(control<QStatusBar>(form, "StatusBar1")->currentMessage(),
                 QStringLiteral("已记住：干了 → 乾了（corrections-s2t.txt）"));

        // The next conversion takes it everywhere, and no longer marks those places.
        QTest::mouseClick(control<QPushButton>(form, "Button3"), Qt::LeftButton);
        QCOMPARE(boxText(lower), QStringLiteral("頭髮乾了，它在臺上。乾了！"));
        QCOMPARE(markShowing(lower.marks(), QStringLiteral("乾了")), -1);
        // Both places of 干了 lose their mark, including the one that was never chosen by hand.
        QCOMPARE(lower.marks().count(), before - 2);

        // Other standards have files of their own.
        convertDown(form, 2);
        QCOMPARE(boxText(lower), QStringLiteral("頭髮幹了，它在臺上。幹了！"));
    }

    // One line a key: a new choice replaces it; comments and other entries stay.
    void newChoiceReplacesItsLine()
    {
        const QString file = corrections::fileFor(QStringLiteral("s2t"));
        writeBytes(file, "# mine\r\n它\t牠\r\n干了\t乾了\r\n# end\r\n");
        TForm1 form;
        showAndActivate(form);
        convertDown(form, 1);
        MemoEdit &lower = box(form, "Memo2");
        // A file written before the window opened applies without any choice made in it: 它 becomes
        // 牠 once and 干了 becomes 乾了 twice.
        QCOMPARE(boxText(lower), QStringLiteral("頭髮乾了，牠在臺上。乾了！"));
        corrections::record(QStringLiteral("s2t"), QStringLiteral("干了"), QStringLiteral("幹了"));
        // The replaced line keeps its place and now ends in a bare line feed, while the other
        // lines keep their CR LF byte for byte.
        QCOMPARE(fileBytes(file), QByteArray("# mine\r\n它\t牠\r\n干了\t幹了\n# end\r\n"));
        // The same window takes up the new entry, so the file's change must be noticed between
        // conversions.
        QTest::mouseClick(control<QPushButton>(form, "Button3"), Qt::LeftButton);
        QCOMPARE(boxText(lower), QStringLiteral("頭髮幹了，牠在臺上。幹了！"));
    }

    void faultyFileIsSaidAndLeftOut()
    {
        const QString file = corrections::fileFor(QStringLiteral("s2t"));
        writeBytes(file, "干了\t乾了\nno tab on this line\n");
        ErrorBoxRecorder recorder;
        TForm1 form;
        showAndActivate(form);
        convertDown(form, 1);
        QCOMPARE(recorder.boxes().size(), 1);
        const QString message = recorder.boxes().first().text;
        QVERIFY2(message.contains(QStringLiteral("corrections-s2t.txt")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("第 2 行")), qPrintable(message));
        // The expected text is the plain conversion without corrections: one faulty line leaves
        // out the whole file, the valid first entry included.
        QCOMPARE(
            boxText(box(form, "Memo2")),
            morvelle::convertText(*morvelle::sharedConverter(QStringLiteral("s2t")), kSimplified));
        // Mended, it applies at once.
        writeBytes(file, "干了\t乾了\n");
        QTest::mouseClick(control<QPushButton>(form, "Button3"), Qt::LeftButton);
        // Still the one message from before; the mended file adds none.
        QCOMPARE(recorder.boxes().size(), 1);
        QCOMPARE(boxText(box(form, "Memo2")), QStringLiteral("頭髮乾了，它在臺上。乾了！"));
    }
};

QTEST_MAIN(TestWindowCorrections)
#include "tst_window_corrections.moc"
