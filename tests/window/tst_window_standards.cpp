// The conversion standard the user picks, remembered across runs, and the marked places where a
// one-to-many conversion chose: drawn where the core reports them, their candidates a click
// away, following edits, never in the undo history.

#include "BoxText.h"
#include "ConversionRegistry.h"
#include "ConversionStandards.h"
#include "MemoEdit.h"
#include "TextConversion.h"
#include "WindowTestSupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

namespace
{

// Several one-to-many characters, one decided by its phrase (头发), others not.
const QString kSimplified = QStringLiteral("头发干了，它在台上。发表意见！");

// Typed as MemoEdit, not as the plain Qt box, because the tests need marks(), markUnder() and
// contextMenuAt().
MemoEdit &box(const TForm1 &form, const char *name)
{
    return *control<MemoEdit>(form, name);
}

// An entry's index is also its index in conversionStandards(), so standardIndexOf() can be used to
// pick an entry by its id.
QComboBox &selector(const TForm1 &form)
{
    return *control<QComboBox>(form, "ComboBox1");
}

// Button3 converts the text of Memo1 down into Memo2, and Button6 converts Memo2 back up into
// Memo1, both with the standard selected at that moment.
void click(const TForm1 &form, const char *button)
{
    QTest::mouseClick(control<QPushButton>(form, button), Qt::LeftButton);
}

// The reference the window is measured against: the same registry and conversion called directly,
// without boxes or buttons in between. It gives the text together with the marks, whose offsets
// count in the converted text.
morvelle::ConvertedText coreResult(const QString &id, const QString &text)
{
    return morvelle::convertWithMarks(*morvelle::sharedConverter(id), text);
}

// A point of the viewport over the character at `position`.
QPoint pointOver(MemoEdit &target, int position)
{
    // The point lies midway between the cursor places before and after the character: with x at 40
    // and 53 it is 46. Both places must be on the same line, so the character should not be the
    // last one before a line wraps.
    QTextCursor cursor(target.document());
    cursor.setPosition(position);
    const QRect left = target.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect right = target.cursorRect(cursor);
    return QPoint((left.x() + right.x()) / 2, left.center().y());
}

// Whether the box shows a mark's underline below the characters from `from` to `to`: its colour
// in the lower half of their line, as painted now.
bool underlined(MemoEdit &target, int from, int to)
{
    // Grabbing paints the viewport at this moment, so no earlier repaint is needed, but only what
    // is scrolled into view can be found in the image.
    const QImage image = target.viewport()->grab().toImage();
    QTextCursor cursor(target.document());
    cursor.setPosition(from);
    const QRect start = target.cursorRect(cursor);
    cursor.setPosition(to);
    const QRect end = target.cursorRect(cursor);
    const QColor mark = BoxMarks::colour();
    // Cursor rectangles are in logical pixels and the image is in device pixels. At a ratio of 2,
    // the point (10, 5) is read at pixel (20, 10).
    const qreal ratio = target.viewport()->devicePixelRatioF();
    // Starts at the middle of the line and goes 3 pixels past the cursor rectangle, since an
    // underline may sit slightly below it.
    for (int y = start.center().y(); y <= start.bottom() + 3; ++y) {
        // One pixel is left out on either side so that a neighbour's underline does not count:
        // from 40 to 53 the columns 41 to 51 are read. Both ends must be on one line, with the end
        // to the right of the start; otherwise nothing is read and the answer is false.
        for (int x = start.x() + 1; x < end.x() - 1; ++x) {
            const QColor pixel = image.pixelColor(int(x * ratio), int(y * ratio));
            // Each colour channel may differ by up to 39, which leaves room for blended edges. A
            // single matching pixel is enough.
            if (qAbs(pixel.red() - mark.red()) < 40 && qAbs(pixel.green() - mark.green()) < 40 &&
                qAbs(pixel.blue() - mark.blue()) < 40)
                return true;
        }
    }
    return false;
}

// The window as a user leaves it after converting the sample down with "繁体（词组）".
void convertWithPhrases(TForm1 &form)
{
    // Shown first, because the callers go on to ask for cursor rectangles and painted pixels,
    // which need a box with its final size.
    showAndActivate(form);
    // Chosen before the click, since the conversion uses the standard selected at that time. Entry
    // 1 converts down as the core's "s2t", which the tests use for their expected marks.
    selector(form).setCurrentIndex(1);
    box(form, "Memo1").setPlainText(kSimplified);
    click(form, "Button3");
}

QStringList choicesIn(const QMenu &menu)
{
    // The entries that choose a candidate are told from the usual edit actions by their prefix. It
    // is three characters long, two ideographs and a space, so mid(3) leaves the candidate alone.
    QStringList choices;
    for (const QAction *action : menu.actions()) {
        if (action->text().startsWith(QStringLiteral("改为 ")))
            choices << action->text().mid(3);
    }
    return choices;
}

// A mark reduced to where it starts and what it covers. Equality compares both members, so whole
// lists can be checked in one comparison.
struct MarkPlace {
    int start;
    QString text;
    bool operator==(const MarkPlace &) const = default;
};

// Returns copies, not a view: the list stays as it was when the marks later move or vanish, which
// is what the tests on undo and on edits compare against.
QList<MarkPlace> placesOf(const BoxMarks &marks)
{
    QList<MarkPlace> places;
    for (qsizetype mark = 0; mark < marks.count(); ++mark)
        places.append({marks.startOf(mark), marks.textOf(mark)});
    return places;
}

} // namespace

// The windows of these tests share one set of stored settings under the same organisation and
// application name. Some tests rely on that by building a second window after the first, and
// init() keeps the tests apart by clearing the store.
class TestWindowStandards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Morvelle")); }
    // Runs before each data row as well as each test, so a standard saved by one row cannot decide
    // how the next row's window starts.
    void init() { QSettings(QStringLiteral("Quendrisol"), QStringLiteral("Morvelle")).clear(); }

    void selectorOffersTheStandardsOnTheButtonsRow()
    {
        TForm1 form;
        showAndActivate(form);
        const QComboBox &standards = selector(form);
        QStringList entries;
        for (int index = 0; index < standards.count(); ++index)
            entries << standards.itemText(index);
        // The order matters as much as the texts: the other tests choose standards by index, for
        // example 1 for phrases and 6 for Hong Kong.
        QCOMPARE(entries, QStringList({"内置字典（逐字）", "繁体（词组）", "台湾正体",
                                       "台湾正体（台湾用词）", "台湾正体（改进）",
                                       "台湾用词（改进）", "香港繁体", "香港繁体（香港用词）"}));
        // The refined standards say how they differ from OpenCC's.
        for (int index : {4, 5})
            QVERIFY(standards.itemData(index, Qt::ToolTipRole).toString().contains(u"OpenCC"));
        // The up button is the yardstick for the row. The parents are compared first, because x
        // and y can be compared only between widgets with the same parent.
        const QWidget *up = control(form, "Button6");
        QCOMPARE(standards.parentWidget(), up->parentWidget());
        QCOMPARE(standards.y(), up->y());
        QCOMPARE(standards.height(), up->height());
        QVERIFY(standards.x() > up->geometry().right());
        // The check box must still end inside the parent, or the row would be cut off at the
        // window's edge.
        QVERIFY(control(form, "CheckBox1")->geometry().right() < standards.parentWidget()->width());
        // Each entry must fit with at least 20 pixels of the box's width to spare, so that no
        // standard's name is cut short when selected.
        for (int index = 0; index < standards.count(); ++index)
            QVERIFY(standards.fontMetrics().horizontalAdvance(standards.itemText(index)) <
                    standards.width() - 20);
    }

    void keyboardChangesTheStandardWithoutOpeningIt()
    {
        TForm1 form;
        showAndActivate(form);
        QComboBox &standards = selector(form);
        // A fixed start, since a first start picks the entry by locale. From 0, two Down keys lead
        // to 2 and one Up key back to 1.
        standards.setCurrentIndex(0);
        standards.setFocus();
        QTest::keyClick(&standards, Qt::Key_Down);
        QTest::keyClick(&standards, Qt::Key_Down);
        QCOMPARE(standards.currentIndex(), 2);
        QTest::keyClick(&standards, Qt::Key_Up);
        QCOMPARE(standards.currentIndex(), 1);
        // The list must have stayed closed: the keys change the selection in place.
        QVERIFY(!standards.view()->isVisible());
    }

    // Each standard converts both ways exactly as the core does.
    void eachStandardConvertsAsTheCore_data()
    {
        // Each row pairs a selector index with the ids of the core conversions that Button3 (down)
        // and Button6 (up) should run.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("down");
        QTest::addColumn<QString>("up");
        QTest::newRow("built-in") << 0 << "jf"
                                  << "fj";
        QTest::newRow("phrases") << 1 << "s2t"
                                 << "t2s";
        QTest::newRow("Taiwan") << 2 << "s2tw"
                                << "tw2s";
        QTest::newRow("Taiwan words") << 3 << "s2twp"
                                      << "tw2sp";
        // The refined standards differ on the way down only: "s2tw+" goes back with "tw2s", the
        // same id as the plain Taiwan standard, and "s2twp+" goes back with "tw2sp".
        QTest::newRow("Taiwan refined") << 4 << "s2tw+"
                                        << "tw2s";
        QTest::newRow("Taiwan words refined") << 5 << "s2twp+"
                                              << "tw2sp";
        QTest::newRow("Hong Kong") << 6 << "s2hk"
                                   << "hk2s";
        QTest::newRow("Hong Kong words") << 7 << "s2hkp"
                                         << "hk2sp";
    }

    void eachStandardConvertsAsTheCore()
    {
        QFETCH(int, index);
        QFETCH(QString, down);
        QFETCH(QString, up);
        TForm1 form;
        showAndActivate(form);
        selector(form).setCurrentIndex(index);
        // The second paragraph adds words for software and mouse, which differ between regions, so
        // that standards with regional vocabulary have something to replace. It also carries a
        // line break through both conversions.
        const QString source = kSimplified + QStringLiteral("\n软件和鼠标");
        box(form, "Memo1").setPlainText(source);
        click(form, "Button3");
        // The way up is checked against the core's conversion of this traditional text, not
        // against the source, because converting there and back need not restore the original
        // characters.
        const QString traditional = coreResult(down, source).text;
        QCOMPARE(boxText(box(form, "Memo2")), traditional);
        click(form, "Button6");
        QCOMPARE(boxText(box(form, "Memo1")), coreResult(up, traditional).text);
    }

    // Before any choice is saved, the standard follows the region of the system's language.
    void firstStartFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("standard");
        QTest::newRow("Taiwan") << "zh_TW"
                                << "台湾正体";
        // The script in the name must not hide the region: the result is the same as for "zh_TW".
        QTest::newRow("Taiwan, script named") << "zh_Hant_TW"
                                              << "台湾正体";
        QTest::newRow("Hong Kong") << "zh_HK"
                                   << "香港繁体";
        // Macau has no standard of its own in the selector and shares the Hong Kong one.
        QTest::newRow("Macau") << "zh_MO"
                               << "香港繁体";
        QTest::newRow("mainland") << "zh_CN"
                                  << "繁体（词组）";
        QTest::newRow("Singapore") << "zh_SG"
                                   << "繁体（词组）";
        QTest::newRow("C") << "C"
                           << "繁体（词组）";
        QTest::newRow("English") << "en_US"
                                 << "繁体（词组）";
        // The region counts only together with the Chinese language, so English in Taiwan gets the
        // same default as English elsewhere.
        QTest::newRow("English in Taiwan") << "en_TW"
                                           << "繁体（词组）";
    }

    void firstStartFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, standard);
        // Two steps: the locale gives the id of a standard, and the id gives its place in the
        // list.
        const int index = standardIndexOf(standardForLocale(QLocale(locale)));
        // Has to come before the cast to size_t below, where a negative index would turn into a
        // huge one.
        QVERIFY(index >= 0);
        QCOMPARE(conversionStandards().at(size_t(index)).label, standard);
    }

    // The built-in dictionaries, once chosen, are not replaced by the locale's default.
    void savedChoiceWinsOverTheLocale()
    {
        {
            // The inner scope ends the first window before the second one is built, so the second
            // can know the choice only from the settings.
            TForm1 form;
            // Makes sure that choosing entry 0 is a real change. A combo box reports no change
            // when the index stays the same, and then nothing would be saved.
            QVERIFY(selector(form).currentIndex() != 0);
            selector(form).setCurrentIndex(0);
        }
        TForm1 next;
        QCOMPARE(selector(next).currentIndex(), 0);
    }

    // The lower box holds traditional text: drawn in the traditional face of the standard's
    // region, the upper box in the simplified one.
    void boxesAreDrawnInTheirTextsFaces_data()
    {
        // Expected faces by selector index: the built-in dictionaries, the phrases and the Taiwan
        // standards share the TC face, while the two Hong Kong standards have their own.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("traditionalFace");
        QTest::newRow("built-in") << 0 << "Noto Sans CJK TC";
        QTest::newRow("phrases") << 1 << "Noto Sans CJK TC";
        QTest::newRow("Taiwan words") << 3 << "Noto Sans CJK TC";
        QTest::newRow("Taiwan refined") << 4 << "Noto Sans CJK TC";
        QTest::newRow("Taiwan words refined") << 5 << "Noto Sans CJK TC";
        QTest::newRow("Hong Kong") << 6 << "Noto Sans CJK HK";
        QTest::newRow("Hong Kong words") << 7 << "Noto Sans CJK HK";
    }

    void boxesAreDrawnInTheirTextsFaces()
    {
        QFETCH(int, index);
        QFETCH(QString, traditionalFace);
        {
            TForm1 form;
            selector(form).setCurrentIndex(index);
            // This reads the family asked for, not the one found, so the check holds on machines
            // without these fonts. It must change at once with the selection, without a
            // conversion.
            QCOMPARE(box(form, "Memo2").font().families().value(0), traditionalFace);
        }
        TForm1 next; // the remembered standard's face from the start
        const QFont lower = box(next, "Memo2").font();
        QCOMPARE(lower.families().value(0), traditionalFace);
        // Changing the face must leave the size of the text alone.
        QCOMPARE(lower.pixelSize(), 13);
        const QFont upper = box(next, "Memo1").font();
        // The traditional face may not appear even as a later fallback of the upper box.
        QVERIFY(!upper.families().contains(traditionalFace));
        // The last two checks ask which fonts are really used. They make sense only if the
        // traditional face is installed and the upper box's first choice is not, since that one
        // would be used before the Noto face expected below.
        if (!QFontDatabase::hasFamily(traditionalFace) ||
            QFontDatabase::hasFamily(upper.families().value(0)))
            QSKIP("the Noto CJK faces are not the ones this machine draws with");
        // QFontInfo names the font the system resolved the request to, unlike families(), which
        // repeats the request.
        QCOMPARE(QFontInfo(lower).family(), traditionalFace);
        QCOMPARE(QFontInfo(upper).family(), QStringLiteral("Noto Sans CJK SC"));
    }

    void selectorSaysWhatItChooses()
    {
        TForm1 form;
        QVERIFY(selector(form).toolTip().contains(QStringLiteral("转换标准")));
        QCOMPARE(selector(form).accessibleName(), QStringLiteral("转换标准"));
    }

    void choiceIsRememberedByTheNextWindow()
    {
        {
            TForm1 form;
            // The index and the check box are both changed, since they are stored under separate
            // keys and each must come back in the next window.
            selector(form).setCurrentIndex(3);
            control<QCheckBox>(form, "CheckBox1")->setChecked(false);
        }
        TForm1 next;
        QCOMPARE(selector(next).currentIndex(), 3);
        QVERIFY(!control<QCheckBox>(next, "CheckBox1")->isChecked());
    }

    // A second window's other choice survives this one's change.
    void onlyTheChangedSettingIsWritten()
    {
        // The window is built before the other setting is written, so its own check box still
        // stands at the earlier value.
        TForm1 form;
        {
            // The scope matters: destroying the QSettings object writes the value out before the
            // selector changes.
            QSettings other(QStringLiteral("Quendrisol"), QStringLiteral("Morvelle"));
            other.setValue(QStringLiteral("conversion/showMarks"), false); // another window's
        }
        // If the window saved all its settings on a change, its check box state would overwrite
        // the false stored just before.
        selector(form).setCurrentIndex(standardIndexOf(QStringLiteral("s2hk")));
        QSettings settings(QStringLiteral("Quendrisol"), QStringLiteral("Morvelle"));
        QCOMPARE(settings.value(QStringLiteral("conversion/standard")).toString(),
                 QStringLiteral("s2hk"));
        QCOMPARE(settings.value(QStringLiteral("conversion/showMarks")).toBool(), false);
    }

    // The choices still work; the status line says once that they are not remembered.
    void unwritableSettingsAreSaidOnce()
    {
        // An ordinary file stands where the settings folder should be, so no settings file can be
        // created beneath it.
        QTemporaryDir folder;
        QFile blocker(folder.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Must come before the window is made, because a new path applies to QSettings objects
        // created after the call and not to existing ones.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName());
        TForm1 form;
        QStringList said;
        // The other messages of the status line, such as the count of marks, are filtered out, so
        // that the list holds just the notices about saving.
        connect(control<QStatusBar>(form, "StatusBar1"), &QStatusBar::messageChanged, this,
                [&said](const QString &message) {
                    if (message.contains(QStringLiteral("无法保存设置")))
                        said << message;
                });
        // Three changes follow, two of the standard and one of the check box, and together they
        // may bring up one notice.
        selector(form).setCurrentIndex(2);
        selector(form).setCurrentIndex(3);
        control<QCheckBox>(form, "CheckBox1")->setChecked(false);
        // Put back before the checks, as a failing check returns at once and the tests after this
        // one need settings that can be written.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           qEnvironmentVariable("XDG_CONFIG_HOME"));
        QCOMPARE(said.size(), 1);
        // The last choice stands in the window although it could not be stored.
        QCOMPARE(selector(form).currentIndex(), 3);
    }

    // The count belongs to the boxes' page: not shown on the about page.
    void markCountIsNotShownOnTheAboutPage()
    {
        TForm1 form;
        convertWithPhrases(form);
        const QString count = control<QStatusBar>(form, "StatusBar1")->currentMessage();
        // Proves that there is a count to hide; with an empty message the comparisons below would
        // say nothing.
        QVERIFY(count.endsWith(QStringLiteral("处可选")));
        auto *pages = control<QTabWidget>(form, "PageControl1");
        pages->setCurrentIndex(1);
        QCOMPARE(control<QStatusBar>(form, "StatusBar1")->currentMessage(), QString());
        pages->setCurrentIndex(0);
        // The count comes back just by returning to the page, with no new conversion.
        QCOMPARE(control<QStatusBar>(form, "StatusBar1")->currentMessage(), count);
    }

    void storedValuesNoLongerValidFallBackQuietly()
    {
        QSettings settings(QStringLiteral("Quendrisol"), QStringLiteral("Morvelle"));
        // An id that is not in the list and, below, a word that is not a truth value.
        settings.setValue(QStringLiteral("conversion/standard"), QStringLiteral("s2xx"));
        settings.setValue(QStringLiteral("conversion/showMarks"), QStringLiteral("perhaps"));
        // Written out before the window is built, as the window reads its settings at the start.
        settings.sync();
        // In place before the window, so that a message box shown during its construction would be
        // caught too.
        ErrorBoxRecorder recorder;
        TForm1 form;
        // The fallback is the same as on a first start: the standard for the system's locale, and
        // marks shown.
        QCOMPARE(selector(form).currentIndex(),
                 standardIndexOf(standardForLocale(QLocale::system())));
        QVERIFY(control<QCheckBox>(form, "CheckBox1")->isChecked());
        QCOMPARE(recorder.boxes().size(), 0);
    }

    // The marks are the core's, place for place; the status line counts them.
    void marksAreWhereTheCoreReportsThem()
    {
        TForm1 form;
        convertWithPhrases(form);

        const morvelle::ConvertedText expected = coreResult("s2t", kSimplified);
        // Guards against an empty comparison: with no marks at all the loops below would pass
        // without checking anything.
        QVERIFY(expected.marks.size() >= 2);
        const BoxMarks &marks = box(form, "Memo2").marks();
        // The counts must agree before the loop, which uses the box's index to read the core's
        // list.
        QCOMPARE(marks.count(), qsizetype(expected.marks.size()));
        for (qsizetype mark = 0; mark < marks.count(); ++mark) {
            const morvelle::MarkedSpan &span = expected.marks[size_t(mark)];
            // The sample is a single paragraph at the start of the document, so the core's offsets
            // in the converted text are document positions as well.
            QCOMPARE(marks.startOf(mark), int(span.offset));
            QCOMPARE(marks.textOf(mark), expected.text.mid(span.offset, span.length));
            QCOMPARE(marks.candidatesOf(mark), span.candidates);
        }
        // Drawn under each of them, and under nothing else (the comma).
        MemoEdit &lower = box(form, "Memo2");
        for (qsizetype mark = 0; mark < marks.count(); ++mark)
            QVERIFY(underlined(lower, marks.startOf(mark), marks.endOf(mark)));
        const int comma = int(expected.text.indexOf(u'，'));
        QVERIFY(!underlined(lower, comma, comma + 1));
        QCOMPARE(control<QStatusBar>(form, "StatusBar1")->currentMessage(),
                 QStringLiteral("%1 处可选").arg(marks.count()));

        // The built-in dictionaries have one candidate a character: no marks, no count.
        selector(form).setCurrentIndex(0);
        // The new conversion replaces the text in Memo2, and the marks of the earlier one must go
        // with it.
        click(form, "Button3");
        QCOMPARE(box(form, "Memo2").marks().count(), 0);
        QVERIFY(control<QStatusBar>(form, "StatusBar1")->currentMessage().isEmpty());
    }

    // In a paragraph of many lines only the lines in sight are drawn: a mark scrolled into view
    // far down it is underlined there, and the characters beside it are not.
    void marksDeepInALongParagraphAreDrawn()
    {
        TForm1 form;
        showAndActivate(form);
        selector(form).setCurrentIndex(1);
        // The sample has no line break, so 400 copies form one paragraph of 6000 characters that
        // wraps over many lines.
        box(form, "Memo1").setPlainText(kSimplified.repeated(400));
        click(form, "Button3");
        MemoEdit &lower = box(form, "Memo2");
        QCOMPARE(lower.document()->blockCount(), 1);
        const BoxMarks &marks = lower.marks();
        // The unrepeated sample gives at least two marks, so 400 copies must give well over 400.
        QVERIFY(marks.count() > 400);
        // One mark from the middle and the very last one, both far below the lines first in sight.
        for (const qsizetype mark : {marks.count() / 2, marks.count() - 1}) {
            QTextCursor cursor(lower.document());
            cursor.setPosition(marks.startOf(mark));
            lower.setTextCursor(cursor);
            // Has to happen before underlined(), which sees only the part of the text in the
            // viewport. The cursor set above is what gets scrolled to.
            lower.ensureCursorVisible();
            QVERIFY(underlined(lower, marks.startOf(mark), marks.endOf(mark)));
            // Searches backwards from the mark and finds the nearest comma before it, close enough
            // to be likely in sight as well. A result of -1 would mean there was none.
            const int comma = int(boxText(lower).lastIndexOf(u'，', marks.startOf(mark)));
            QVERIFY(comma > 0);
            QVERIFY(!underlined(lower, comma, comma + 1));
        }
    }

    void tooltipAndMenuOfferTheCandidates()
    {
        TForm1 form;
        convertWithPhrases(form);
        MemoEdit &lower = box(form, "Memo2");
        const BoxMarks &marks = lower.marks();
        QVERIFY(marks.count() > 0);
        // The point is computed once and used for the hit test, the tooltip and the menu, so all
        // three are asked about the same mark.
        const QPoint point = pointOver(lower, marks.startOf(0));
        QCOMPARE(lower.markUnder(point), 0);

        // Sent straight to the viewport, as Qt would after the mouse has rested there, so the test
        // need not wait for the tooltip delay.
        QHelpEvent help(QEvent::ToolTip, point, lower.viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(lower.viewport(), &help);
        for (const QString &candidate : marks.candidatesOf(0))
            QVERIFY2(QToolTip::text().contains(candidate), qPrintable(QToolTip::text()));

        // The menu is handed over without being opened, and the test deletes it.
        const std::unique_ptr<QMenu> menu(lower.contextMenuAt(point));
        QStringList others = marks.candidatesOf(0);
        // The text already in place is no choice, so the menu should list the candidates without
        // it and in the same order.
        others.removeAll(marks.textOf(0));
        QCOMPARE(choicesIn(*menu), others);
        // The candidates come first in the menu, which other tests rely on when they trigger its
        // first action.
        QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("改为 ") + others.first());
        QVERIFY(menu->actions().size() > others.size() + 1); // the usual edit actions follow
        // Away from any mark (the full-width comma), only the usual menu.
        const QPoint comma = pointOver(lower, int(boxText(lower).indexOf(u'，')));
        // markUnder() returns the index of a mark, where 0 is the first one, so -1 stands for no
        // mark.
        QCOMPARE(lower.markUnder(comma), -1);
        const std::unique_ptr<QMenu> plain(lower.contextMenuAt(comma));
        QVERIFY(choicesIn(*plain).isEmpty());
    }

    // The tooltip and the menu answer from every part of the marked character: where a
    // right-to-left paragraph holds it, and where combining marks follow it (drawn with it as one).
    void markAnswersFromAllOfItsCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("left to right") << QStringLiteral("他说干，就干");
        QTest::newRow("right to left, Hebrew") << QStringLiteral("שלום 干 שלום");
        QTest::newRow("right to left, Arabic") << QStringLiteral("مرحبا 台 مرحبا");
        // The combining marks belong to the character in front of them, so its drawn extent covers
        // three positions in the text, not one.
        QTest::newRow("a combining mark after it") << QStringLiteral("干\u0301\u0323了");
    }

    void markAnswersFromAllOfItsCharacter()
    {
        QFETCH(QString, text);
        TForm1 form;
        showAndActivate(form);
        selector(form).setCurrentIndex(1);
        box(form, "Memo1").setPlainText(text);
        click(form, "Button3");
        MemoEdit &lower = box(form, "Memo2");
        QVERIFY(lower.marks().count() > 0);
        const int start = lower.marks().startOf(0);
        // The character's drawn extent, from its line.
        const QTextBlock block = lower.document()->findBlock(start);
        const QTextLayout &layout = *block.layout();
        // A layout counts positions from the start of its paragraph, whereas marks count from the
        // start of the document.
        const int inBlock = start - block.position();
        const QTextLine line = layout.lineForTextPosition(inBlock);
        // One edge of the character as the line places it. In right-to-left text the second edge
        // may lie to the left of this one, hence the minimum and the absolute value below.
        const qreal one = line.cursorToX(inBlock);
        // Asks the layout for the next place a cursor can stand instead of adding 1, so combining
        // marks are stepped over together with their character.
        const qreal other = line.cursorToX(layout.nextCursorPosition(inBlock));
        // The box's cursor rectangle at the start stands where the line puts that place.
        QTextCursor at(lower.document());
        at.setPosition(start);
        const QRect startRect = lower.cursorRect(at);
        // The shift from the line's coordinates to the viewport's. If the cursor rectangle is at x
        // 54 where the line says 50, the shift is 4; edges at 50 and 63 then give a left side of
        // 54 and a width of 13.
        const QPointF origin(startRect.x() - one, startRect.y() - line.y());
        const int y = startRect.center().y();
        const qreal left = origin.x() + std::min(one, other);
        const qreal width = std::abs(other - one);
        // With a narrower extent the three sample points could fall together on the same pixels.
        QVERIFY(width > 4);
        // Near the left edge, the middle and near the right edge. With a left side of 54 and a
        // width of 13 the points are at x 55, 60 and 65.
        for (const qreal part : {0.1, 0.5, 0.9}) {
            const QPoint point(int(left + part * width), y);
            QCOMPARE(lower.markUnder(point), 0);
            QHelpEvent help(QEvent::ToolTip, point, lower.viewport()->mapToGlobal(point));
            QCoreApplication::sendEvent(lower.viewport(), &help);
            QVERIFY2(QToolTip::text().contains(lower.marks().candidatesOf(0).value(1)),
                     qPrintable(QToolTip::text()));
            const std::unique_ptr<QMenu> menu(lower.contextMenuAt(point));
            QVERIFY(!choicesIn(*menu).isEmpty());
        }
    }

    // Undo and redo of a conversion bring back that state's marks; an undone choice brings back
    // the mark it removed.
    void undoAndRedoBringBackTheirMarks()
    {
        TForm1 form;
        convertWithPhrases(form);
        MemoEdit &lower = box(form, "Memo2");
        // A copy of the first conversion's marks, needed after the second conversion has replaced
        // them.
        const QList<MarkPlace> first = placesOf(lower.marks());
        QVERIFY(first.size() >= 2);
        box(form, "Memo1").setPlainText(QStringLiteral("台风发表了意见，它干了"));
        click(form, "Button3");
        const QList<MarkPlace> second = placesOf(lower.marks());
        // The two states must differ, or undo could leave the marks untouched and still pass.
        QVERIFY(second != first && !second.isEmpty());

        // The undo keys are meant for the lower box, whose history holds the conversions; the
        // click has not put the focus there.
        lower.setFocus();
        QTest::keyClick(&lower, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(placesOf(lower.marks()), first);
        // The candidates must return along with the places, otherwise the restored mark would have
        // nothing to offer.
        QCOMPARE(lower.marks().candidatesOf(0), coreResult("s2t", kSimplified).marks[0].candidates);
        QTest::keyClick(&lower, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(placesOf(lower.marks()), second);

        const std::unique_ptr<QMenu> menu(lower.contextMenuAt(pointOver(lower, second[0].start)));
        // The first action replaces the marked text with another candidate, which removes that
        // mark and adds a step to the history on top of the conversion.
        menu->actions().first()->trigger();
        QCOMPARE(lower.marks().count(), qsizetype(second.size() - 1));
        QTest::keyClick(&lower, Qt::Key_Z, Qt::ControlModifier);
        // Undoing the choice restores the removed mark, and the status line below must count it
        // again.
        QCOMPARE(placesOf(lower.marks()), second);
        QCOMPARE(control<QStatusBar>(form, "StatusBar1")->currentMessage(),
                 QStringLiteral("%1 处可选").arg(second.size()));
        // Redoing the choice must drop the mark once more, not just change the text.
        QTest::keyClick(&lower, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(lower.marks().count(), qsizetype(second.size() - 1));
    }

    // From the keyboard the menu is about the mark at the text cursor; Shift+F10 opens it as the
    // Menu key does.
    void keyboardOpensTheMarksMenu_data()
    {
        // The key and the modifiers travel as plain integers and are cast back to Qt's types where
        // they are used.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }

    void keyboardOpensTheMarksMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TForm1 form;
        convertWithPhrases(form);
        MemoEdit &lower = box(form, "Memo2");
        const BoxMarks &marks = lower.marks();
        QVERIFY(marks.count() > 0);
        QTextCursor cursor(lower.document());
        // No mouse position is involved: the text cursor at the start of the mark decides what the
        // menu is about.
        cursor.setPosition(marks.startOf(0));
        lower.setTextCursor(cursor);
        lower.setFocus();

        QStringList shown;
        // An open menu keeps the call that opened it from returning, so the menu is read from a
        // timer that fires inside the menu's own event loop. Closing it lets the test go on.
        QTimer::singleShot(0, this, [&shown] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                shown = choicesIn(*menu);
                menu->close();
            }
        });
        QTimer::singleShot(5000, this, [] { // a way out if no menu opened
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        if (key == Qt::Key_Menu) {
            // Qt's window turns the Menu key into this event before the box sees the key.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint());
            QCoreApplication::sendEvent(&lower, &menuKey);
        } else {
            QTest::keyClick(&lower, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        }
        QStringList others = marks.candidatesOf(0);
        others.removeAll(marks.textOf(0));
        // If no menu had opened, shown would still be empty and the comparison would fail.
        QCOMPARE(shown, others);
    }

    // Choosing another candidate is one undoable step; that mark goes, the others stay put.
    void choosingACandidateIsOneStep()
    {
        TForm1 form;
        convertWithPhrases(form);
        MemoEdit &lower = box(form, "Memo2");
        // A live view of the box's marks, which changes with each step below; the lists taken by
        // placesOf() do not.
        BoxMarks &marks = lower.marks();
        const QString converted = boxText(lower);
        const qsizetype before = marks.count();
        QVERIFY(before >= 2);
        QList<MarkPlace> others = placesOf(marks);
        // Takes the second mark out of the list, so that what remains is exactly what should be
        // left after the choice.
        const MarkPlace chosen = others.takeAt(1);
        // Candidate 1 is the first one offered besides the text in place, so it is what the menu's
        // first action should insert.
        const QString alternative = marks.candidatesOf(1).value(1);

        const std::unique_ptr<QMenu> menu(lower.contextMenuAt(pointOver(lower, chosen.start)));
        menu->actions().first()->trigger();

        QString expected = converted;
        // The expected text is built by hand from the converted one: only the marked characters
        // are exchanged.
        expected.replace(chosen.start, chosen.text.size(), alternative);
        QCOMPARE(boxText(lower), expected);
        QCOMPARE(marks.count(), before - 1);
        QCOMPARE(placesOf(marks), others); // the same lengths: nothing moved
        QCOMPARE(control<QStatusBar>(form, "StatusBar1")->currentMessage(),
                 QStringLiteral("%1 处可选").arg(before - 1));

        lower.setFocus();
        QTest::keyClick(&lower, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(boxText(lower), converted);
        // Ctrl+Z once more takes the conversion back, as before there were marks.
        QTest::keyClick(&lower, Qt::Key_Z, Qt::ControlModifier);
        // The conversion was the first change to the lower box, so taking it back leaves the box
        // empty, and its marks go too.
        QCOMPARE(boxText(lower), QString());
        QCOMPARE(marks.count(), 0);
    }

    void marksFollowEditsAndGoWithTheirCharacters()
    {
        TForm1 form;
        convertWithPhrases(form);
        MemoEdit &lower = box(form, "Memo2");
        BoxMarks &marks = lower.marks();
        QList<MarkPlace> places = placesOf(marks);

        QTextCursor cursor(lower.document());
        // A new cursor stands at position 0. The text goes in through the document, not through
        // key presses, so the marks have to follow the document's own changes.
        cursor.insertText(QStringLiteral("前言："));
        // Three characters were put in front, so each mark starts 3 further on: one at 2 moves to
        // 5.
        for (MarkPlace &place : places)
            place.start += 3;
        QCOMPARE(placesOf(marks), places);

        // Typing right after a mark does not stretch it; deleting its character removes it.
        cursor.setPosition(places.first().start + int(places.first().text.size()));
        cursor.insertText(QStringLiteral("X"));
        // Neither the start nor the covered text may have changed, although the X touches the end
        // of the mark.
        QCOMPARE(placesOf(marks).first(), places.first());
        cursor.setPosition(places.first().start);
        cursor.setPosition(places.first().start + int(places.first().text.size()),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // Just one mark is gone; the X and the other characters keep theirs as they were.
        QCOMPARE(marks.count(), qsizetype(places.size() - 1));
    }

    void marksCanBeHiddenAndThatIsRemembered()
    {
        TForm1 form;
        convertWithPhrases(form);
        MemoEdit &lower = box(form, "Memo2");
        const BoxMarks &marks = lower.marks();
        // Confirms that the underline is there at first, so that its absence after the click means
        // something.
        QVERIFY(underlined(lower, marks.startOf(0), marks.endOf(0)));

        QTest::mouseClick(control<QCheckBox>(form, "CheckBox1"), Qt::LeftButton);
        // The mark can still be asked for its place: hiding stops the drawing but keeps the list.
        QVERIFY(!underlined(lower, marks.startOf(0), marks.endOf(0)));
        QVERIFY(control<QStatusBar>(form, "StatusBar1")->currentMessage().isEmpty());
        // Hidden marks do not answer the mouse either, although the point lies right over one.
        QCOMPARE(lower.markUnder(pointOver(lower, lower.marks().startOf(0))), -1);
        QCOMPARE(QSettings(QStringLiteral("Quendrisol"), QStringLiteral("Morvelle"))
                     .value(QStringLiteral("conversion/showMarks"))
                     .toBool(),
                 false);

        QTest::mouseClick(control<QCheckBox>(form, "CheckBox1"), Qt::LeftButton);
        // The underline returns without a new conversion, because the marks were kept while
        // hidden.
        QVERIFY(underlined(lower, marks.startOf(0), marks.endOf(0)));
    }
};

QTEST_MAIN(TestWindowStandards)
#include "tst_window_standards.moc"
