// The window as the user meets it: its controls, texts, frame, font and keyboard order.

#include "SiteBases.h"
#include "StyleLoader.h"
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>

namespace
{

// The control's parent as the window's definition names it: the client area is the form's.
QString definitionParent(const QWidget &form, const QWidget &widget)
{
    // The form must be a QMainWindow, because the cast below is not checked, and the widget must
    // have a parent.
    const QWidget *parent = widget.parentWidget();
    if (parent == &form || parent == static_cast<const QMainWindow &>(form).centralWidget())
        return QStringLiteral("Form1");
    // QTabWidget keeps its pages in an inner QStackedWidget. For a page the direct parent is that
    // unnamed helper, so the answer is one level further up.
    if (qobject_cast<const QStackedWidget *>(parent) &&
        qobject_cast<const QTabWidget *>(parent->parentWidget()))
        return parent->parentWidget()->objectName();
    return parent->objectName();
}

// Kinds without a caption, such as the text boxes and the status bar, give an empty string, which
// is what their rows expect.
QString caption(const QWidget &widget)
{
    if (auto *button = qobject_cast<const QPushButton *>(&widget))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(&widget)) // as shown, a link's markup aside
        return label->textFormat() == Qt::RichText
                   ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                   : label->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(&widget))
        return edit->text();
    if (auto *group = qobject_cast<const QGroupBox *>(&widget))
        return group->title();
    return {};
}

// The focused control as the definition names it (a page control's focus is on its tab bar).
QString focusedControl()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("(none)");
    // The tab bar is an inner part of the QTabWidget and takes the focus in its place, so the
    // owner's name is reported.
    if (qobject_cast<QTabBar *>(focused) && qobject_cast<QTabWidget *>(focused->parentWidget()))
        return focused->parentWidget()->objectName();
    return focused->objectName();
}

} // namespace

// The Silver look is applied once for all tests, while the form is built anew for each test and
// data row. It starts out not shown: tests that depend on layout, focus or screen position call
// showAndActivate first, and the others read properties that are set on construction.
class TestWindowForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Morvelle"));
        QVERIFY(applyStyle(*qApp, QStringLiteral("Silver")));
    }

    void init() { m_form = std::make_unique<TForm1>(); }
    // Destroys the form after each row, so that no earlier window competes with the next one for
    // the focus.
    void cleanup() { m_form.reset(); }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("text");

        // Names and kinds are plain ASCII and go through fromLatin1; the text is a QString because
        // captions hold Chinese characters.
        const auto row = [](const char *name, const char *kind, const char *parent, QRect geometry,
                            bool hidden, const QString &text) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                                << QString::fromLatin1(parent) << geometry << hidden << text;
        };
        // Positions are relative to the direct parent. Here 391 + 19 = 410, so the bar ends at the
        // bottom of the window.
        row("StatusBar1", "QStatusBar", "Form1", {0, 391, 605, 19}, false, {});
        row("Button1", "QPushButton", "Form1", {495, 359, 75, 25}, false, "退出");
        row("Edit_SoftVer", "QLineEdit", "Form1", {106, 359, 121, 21}, true, "1.0.201400806");
        row("Button2", "QPushButton", "Form1", {405, 359, 75, 25}, false, "软件更新");
        row("PageControl1", "QTabWidget", "Form1", {0, 0, 605, 353}, false, {});
        row("GroupBox1", "QGroupBox", "TabSheet1", {0, 0, 597, 137}, false, {});
        row("Memo1", "QPlainTextEdit", "GroupBox1", {2, 15, 593, 120}, false, {});
        row("Button3", "QPushButton", "TabSheet1", {3, 143, 109, 25}, false, "简体转繁体↓");
        row("Button6", "QPushButton", "TabSheet1", {118, 143, 109, 25}, false, "繁体转简体↑");
        // Starts at 168, below the two buttons, which end at 143 + 25 = 168, and reaches 168 + 153
        // = 321, the full height of the page.
        row("GroupBox2", "QGroupBox", "TabSheet1", {0, 168, 597, 153}, false, {});
        row("Memo2", "QPlainTextEdit", "GroupBox2", {2, 15, 593, 136}, false, {});
        row("Label1", "QLabel", "TabSheet2", {168, 128, 126, 39}, false,
            "Quendrisol " + QString(UpdateSiteBase) + "      我为人人 人人为我");
        row("Button4", "QPushButton", "Form1", {317, 359, 75, 25}, false, "Vistrelo");
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(bool, hidden);
        QFETCH(QString, text);

        // Layouts settle when the window is shown, so the geometry is read after this.
        showAndActivate(*m_form);
        const QWidget *widget = control(*m_form, qPrintable(name));
        // inherits() accepts subclasses too, so a box of a class derived from QPlainTextEdit
        // passes.
        QVERIFY2(widget->inherits(qPrintable(kind)), widget->metaObject()->className());
        QCOMPARE(definitionParent(*m_form, *widget), parent);
        if (name == QStringLiteral("Label1")) {
            // The label sizes itself to its text in the font it gets: same place, never smaller.
            QCOMPARE(widget->pos(), geometry.topLeft());
            // The size in the row is a lower limit for this label. The height needed at its actual
            // width must fit as well, or wrapped lines would be cut off.
            QVERIFY(widget->width() >= geometry.width() && widget->height() >= geometry.height());
            QVERIFY(widget->heightForWidth(widget->width()) <= widget->height());
            // Takes the first two parts separated by spaces, which must fit on one line without
            // wrapping.
            const QString siteLine = text.section(u' ', 0, 1);
            QVERIFY(widget->fontMetrics().horizontalAdvance(siteLine) <= widget->width());
        } else {
            QCOMPARE(widget->geometry(), geometry);
        }
        // isHidden reports whether the control itself was hidden. isVisible would also be false
        // for Label1, merely because its page is not the one in front.
        QCOMPARE(widget->isHidden(), hidden);
        QCOMPARE(caption(*widget), text);
    }

    // The window's version is the product's, which the build states once.
    void versionIsTheProducts()
    {
        QCOMPARE(m_form->VersionText(), QStringLiteral(MORVELLE_VERSION));
    }

    void pagesAndCaption()
    {
        showAndActivate(*m_form);
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Morvelle1.0.201400806"));
        // A display name would make the platform append " — Morvelle" to the caption.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());

        const auto *pages = control<QTabWidget>(*m_form, "PageControl1");
        QCOMPARE(pages->count(), 2);
        QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("TabSheet1"));
        QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("TabSheet2"));
        QCOMPARE(pages->tabText(0), QStringLiteral("Morvelle"));
        QCOMPARE(pages->tabText(1), QStringLiteral("关于"));
        // The window opens on the converter's page, not on the second one.
        QCOMPARE(pages->currentIndex(), 0);
        // The controls docked top and bottom fill the page exactly.
        QCOMPARE(pages->widget(0)->size(), QSize(597, 321));
    }

    void fixedFrameCentred()
    {
        showAndActivate(*m_form);
        QCOMPARE(m_form->size(), QSize(605, 410));
        // Equal minimum and maximum sizes keep the user from resizing the window.
        QCOMPARE(m_form->minimumSize(), QSize(605, 410));
        QCOMPARE(m_form->maximumSize(), QSize(605, 410));

        const Qt::WindowFlags flags = m_form->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

        // The available area leaves out panels and task bars, so the centre can differ from that
        // of the whole screen.
        const QPoint screenCentre = m_form->screen()->availableGeometry().center();
        const QPoint offset = m_form->geometry().center() - screenCentre;
        // Halving sizes to whole pixels can shift a centre by one each way, so 1 + 1 = 2 is
        // allowed.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    void lookAndIcon()
    {
        const QFont memoFont = control(*m_form, "Memo1")->font();
        // SimSun is asked for first; the Noto family has to be in the list for systems that lack
        // it.
        QCOMPARE(memoFont.families().value(0), QStringLiteral("SimSun"));
        QVERIFY(memoFont.families().contains(QStringLiteral("Noto Sans CJK SC")));
        // The size must be set in pixels, since pixelSize() returns -1 for a font set in points.
        // In pixels the text keeps its size at other screen resolutions.
        QCOMPARE(memoFont.pixelSize(), 13);
        for (const char *name : {"Button1", "Button3", "Label1"})
            QCOMPARE(control(*m_form, name)->font(), memoFont);

        const auto *statusBar = control<QStatusBar>(*m_form, "StatusBar1");
        // The status bar keeps the application's font for its class and does not take over the
        // form's.
        QCOMPARE(statusBar->font(), QApplication::font(statusBar));
        QVERIFY(statusBar->currentMessage().isEmpty());
        QVERIFY(!statusBar->isSizeGripEnabled());

        const QList<QSize> iconSizes = m_form->windowIcon().availableSizes();
        QVERIFY(iconSizes.contains(QSize(128, 128)));
        QVERIFY(iconSizes.contains(QSize(256, 256)));
    }

    // One more line below the maker's label, which keeps its place: version and licences.
    void aboutLineBelowTheMakersLabel()
    {
        const auto *maker = control<QLabel>(*m_form, "Label1");
        const auto *about = control<QLabel>(*m_form, "Label2");
        QCOMPARE(about->parentWidget(), control(*m_form, "TabSheet2"));
        QCOMPARE(maker->pos(), QPoint(168, 128));
        QVERIFY(about->y() > maker->geometry().bottom());
        // right() is the last pixel inside the label, so being smaller than the page's width means
        // that the label fits.
        QVERIFY(about->x() >= 0 && about->geometry().right() < about->parentWidget()->width());
        QVERIFY(about->fontMetrics().horizontalAdvance(about->text()) <= about->width());
        for (const char *part : {"1.0.201400806", "Apache License 2.0", "OpenCC 1.4.2"})
            QVERIFY2(about->text().contains(QLatin1String(part)), qPrintable(about->text()));
    }

    void textBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("upper") << "Memo1";
        QTest::newRow("lower") << "Memo2";
    }

    void textBoxes()
    {
        QFETCH(QString, name);
        const auto *box = control<QPlainTextEdit>(*m_form, qPrintable(name));
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next control instead of being typed, which the tabOrder test depends
        // on.
        QVERIFY(box->tabChangesFocus());
        // Zero means no limit; any other value would make the box drop its oldest lines.
        QCOMPARE(box->maximumBlockCount(), 0);
        QVERIFY(!box->isReadOnly());
    }

    void sampleLine()
    {
        const QString sample = control<QPlainTextEdit>(*m_form, "Memo1")->toPlainText();
        // Counted in UTF-16 units, which here equals the number of characters, because the loop
        // below lets no surrogate pass.
        QCOMPARE(sample.size(), 31);
        QVERIFY(!sample.contains(u'\n'));
        for (const QChar unit : sample) {
            const bool han = unit >= u'\u4e00' && unit <= u'\u9fff';
            // The first range is CJK symbols and punctuation, the second the full-width forms. A
            // plain ASCII comma or space in the sample would fail.
            const bool fullWidthPunctuation = (unit >= u'\u3000' && unit <= u'\u303f') ||
                                              (unit >= u'\uff00' && unit <= u'\uffef');
            QVERIFY2(han || fullWidthPunctuation, qPrintable(QString(unit)));
        }
        QVERIFY(control<QPlainTextEdit>(*m_form, "Memo2")->toPlainText().isEmpty());
    }

    void tabOrder()
    {
        showAndActivate(*m_form);
        control(*m_form, "Button1")->setFocus();
        QStringList visited{focusedControl()};
        // Ten steps give eleven names with the starting one, and the last is Button1 again, so the
        // order is a closed ring. Edit_SoftVer is hidden and therefore takes no part.
        for (int step = 0; step < 10; ++step) {
            // The receiver is looked up again at each step, because the key must go to the control
            // that has just got the focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusedControl();
        }
        QCOMPARE(visited,
                 QStringList({"Button1", "Button2", "PageControl1", "Memo1", "Memo2", "Button3",
                              "Button6", "ComboBox1", "CheckBox1", "Button4", "Button1"}));
    }

    void returnAndPastedTabStayInTheText()
    {
        showAndActivate(*m_form);
        auto *box = control<QPlainTextEdit>(*m_form, "Memo1");
        box->setPlainText(QStringLiteral("上下"));
        box->setFocus();
        // Start and one character forward put the cursor between the two characters, so the new
        // text must appear in the middle.
        box->moveCursor(QTextCursor::Start);
        box->moveCursor(QTextCursor::NextCharacter);
        QTest::keyClick(box, Qt::Key_Return);
        // A typed Tab would leave the box, so pasting is the way to get one into the text.
        QGuiApplication::clipboard()->setText(QStringLiteral("\t"));
        box->paste();
        QCOMPARE(box->toPlainText(), QStringLiteral("上\n\t下"));
        // The pasted tab must count as text and not move the focus.
        QCOMPARE(QApplication::focusWidget(), box);
    }

private:
    std::unique_ptr<TForm1> m_form;
};

QTEST_MAIN(TestWindowForm)
#include "tst_window_form.moc"
