// The two link buttons hand exactly one address each to the desktop and leave the window as it was.

#include "BoxText.h"
#include "SiteBases.h"
#include "SiteLinks.h"
#include "WindowTestSupport.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

// Stands in for the browser: records what the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Kept in the order the requests came. The list outlives a single test, so init() empties it
    // and the size checks count one test's requests.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestWindowLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Morvelle"));
        // The call hands back the opener that was set before, which cleanupTestCase() needs. The
        // failure callback is ignored here, so to the window each opening looks like a success.
        m_previousOpener =
            setBrowserOpener([this](const QUrl &address, const std::function<void()> &) {
                m_browser.open(address);
            });
    }
    // The installed lambda captures this object, so it must not stay set once the tests are over.
    void cleanupTestCase() { setBrowserOpener(m_previousOpener); }

    void init()
    {
        m_browser.opened.clear();
        // A fresh window also brings back the hidden version edit's own text, which
        // versionComesFromTheHiddenEdit() overwrites.
        m_form = std::make_unique<TForm1>();
        showAndActivate(*m_form);
    }
    void cleanup() { m_form.reset(); }

    void opensAddress_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        // The expected address is the site base, then "/?qq=", then the name with the version text
        // joined on without a separator.
        QTest::newRow("软件更新") << "Button2"
                                  << QString(UpdateSiteBase) + "/?qq=Quendrisol1.0.201400806";
        QTest::newRow("Vistrelo") << "Button4"
                                  << QString(LookupSiteBase) + "/?qq=Quendrisol1.0.201400806";
    }

    void opensAddress()
    {
        QFETCH(QString, button);
        QFETCH(QString, expected);
        auto &upper = *control<QPlainTextEdit>(*m_form, "Memo1");
        const QString textBefore = boxText(upper);

        QTest::mouseClick(control<QPushButton>(*m_form, qPrintable(button)), Qt::LeftButton);

        // Checked before first() is called, which needs a list that is not empty; a failed
        // QCOMPARE returns from the test.
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(m_browser.opened.first().toString(QUrl::FullyEncoded), expected);
        QCOMPARE(boxText(upper), textBefore);
        // Page 0 holds the boxes, so the click must not have switched to the about page.
        QCOMPARE(control<QTabWidget>(*m_form, "PageControl1")->currentIndex(), 0);
        QVERIFY(m_form->isVisible());
    }

    // The site line on the about page is a link that opens as "软件更新" does.
    void aboutPageSiteIsALink()
    {
        auto *label = control<QLabel>(*m_form, "Label1");
        // Two separate flags: a link that answers the mouse need not be reachable by Tab, and the
        // steps below need the keyboard one.
        QVERIFY(label->textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse));
        QVERIFY(label->textInteractionFlags().testFlag(Qt::LinksAccessibleByKeyboard));
        QVERIFY(label->text().contains(QStringLiteral("<a href=\"%1\">").arg(UpdateSiteBase)));
        // By keyboard: Tab on the about page reaches the link, Return opens it.
        control<QTabWidget>(*m_form, "PageControl1")->setCurrentIndex(1);
        control(*m_form, "PageControl1")->setFocus();
        // Each Tab goes to whichever widget has the focus by then. The limit of 8 ends the loop
        // when the link is never reached, and the comparison after it then fails.
        for (int step = 0; step < 8 && QApplication::focusWidget() != label; ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), label);
        QTest::keyClick(label, Qt::Key_Return);
        QCOMPARE(m_browser.opened.size(), 1);
        // The href holds the bare site base, yet the address opened carries the query, so
        // activating the link must go the same way as the button.
        QCOMPARE(m_browser.opened.first().toString(QUrl::FullyEncoded),
                 QString(UpdateSiteBase) + "/?qq=Quendrisol1.0.201400806");
    }

    void buttonsShowTheirAddressAsTooltip()
    {
        QCOMPARE(control<QPushButton>(*m_form, "Button2")->toolTip(),
                 QString(UpdateSiteBase) + "/?qq=Quendrisol1.0.201400806");
        QCOMPARE(control<QPushButton>(*m_form, "Button4")->toolTip(),
                 QString(LookupSiteBase) + "/?qq=Quendrisol1.0.201400806");
    }

    // Without a browser nothing would happen: the user gets the address to copy instead.
    void withoutBrowserTheAddressIsShown()
    {
        // This opener reports failure during the click itself. The returned value is the recording
        // opener, put back before the checks because a failing check leaves the function at once.
        const BrowserOpener recording =
            setBrowserOpener([](const QUrl &, const std::function<void()> &failed) { failed(); });
        ErrorBoxRecorder recorder;
        QTest::mouseClick(control<QPushButton>(*m_form, "Button2"), Qt::LeftButton);
        setBrowserOpener(recording);

        QCOMPARE(recorder.boxes().size(), 1);
        const ErrorBox &box = recorder.boxes().first();
        QCOMPARE(box.caption, QStringLiteral("Morvelle"));
        QVERIFY2(box.text.contains(QString(UpdateSiteBase) + "/?qq=Quendrisol1.0.201400806"),
                 qPrintable(box.text));
        QVERIFY(box.selectableText);
        QCOMPARE(box.icon, QMessageBox::Information); // nothing went wrong
        QVERIFY2(box.text.contains(QStringLiteral("浏览器")), qPrintable(box.text));
        // The recording opener was not in place during the click, and nothing may have reached it
        // by another path.
        QVERIFY(m_browser.opened.isEmpty());
    }

    // The desktop's opener has failed when xdg-open exits with another status than 0 or when no
    // program is set for http; stand-ins for xdg-open and xdg-mime on PATH say which.
    void desktopOpenerFailures_data()
    {
        QTest::addColumn<int>("openStatus");
        QTest::addColumn<QString>("handler"); // what xdg-mime prints
        QTest::addColumn<bool>("fails");
        QTest::newRow("opened") << 0 << "firefox.desktop" << false;
        QTest::newRow("xdg-open fails") << 3 << "firefox.desktop" << true;
        QTest::newRow("no handler for http") << 0 << "" << true;
    }

    void desktopOpenerFailures()
    {
        QFETCH(int, openStatus);
        QFETCH(QString, handler);
        QFETCH(bool, fails);
        QTemporaryDir bin;
        // Writes a one-command shell script into the temporary folder. It is closed before use so
        // that its whole text is on disk, and needs the execute permission to be started by name.
        const auto script = [&bin](const QString &name, const QString &body) {
            QFile file(bin.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        // Leaves its argument in the file "opened", then exits with the row's status. For status 3
        // the script ends in "exit 3", after the file has been written.
        script(QStringLiteral("xdg-open"), QStringLiteral("echo \"$1\" > \"%1\"; exit %2")
                                               .arg(bin.filePath(QStringLiteral("opened")))
                                               .arg(openStatus));
        script(QStringLiteral("xdg-mime"), QStringLiteral("printf '%1'").arg(handler));
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
        qunsetenv("BROWSER");
        bool failed = false;
        bool settled = false;
        openWithDesktop(QUrl(QStringLiteral("http://quendrisol.example/?qq=x")),
                        [&failed] { failed = true; });
        // Settled once xdg-open has run, or at once when it is never started.
        QTRY_VERIFY_WITH_TIMEOUT((settled = failed || QFile::exists(bin.filePath("opened"))),
                                 10000);
        // In the row with status 3 the file exists before the script exits, so failed may still be
        // false at this point. The wait runs the event loop, which lets the exit be noticed.
        QTest::qWait(200); // its exit status, after it wrote
        qputenv("PATH", path);
        if (!browser.isEmpty())
            qputenv("BROWSER", browser);
        QVERIFY(settled);
        QCOMPARE(failed, fails);
    }

    void defaultSitesAreSeparateHosts()
    {
        QVERIFY(QString(UpdateSiteBase).startsWith(QStringLiteral("http://")));
        QVERIFY(QString(LookupSiteBase).startsWith(QStringLiteral("http://")));
        QVERIFY(QUrl(QString(UpdateSiteBase)).host() != QUrl(QString(LookupSiteBase)).host());
        // The addresses are made by appending "/?qq=" to the base, so a path in the base would end
        // up in front of that slash.
        QVERIFY(QUrl(QString(UpdateSiteBase)).path().isEmpty());
    }

    void versionComesFromTheHiddenEdit()
    {
        // Set after the window was built: the address has to be put together at the click, not
        // once at the start.
        control<QLineEdit>(*m_form, "Edit_SoftVer")->setText(QStringLiteral("2.5.7"));
        QTest::mouseClick(control<QPushButton>(*m_form, "Button4"), Qt::LeftButton);
        // value(0) gives an empty address when nothing was opened, so the comparison fails instead
        // of reading past the end.
        QCOMPARE(m_browser.opened.value(0).toString(),
                 QString(LookupSiteBase) + "/?qq=Quendrisol2.5.7");
    }

private:
    UrlRecorder m_browser;
    std::unique_ptr<TForm1> m_form;
    BrowserOpener m_previousOpener;
};

QTEST_MAIN(TestWindowLinks)
#include "tst_window_links.moc"
