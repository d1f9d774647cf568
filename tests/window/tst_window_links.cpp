// The two link buttons hand exactly one address each to the desktop and leave the window as it was.

#include "BoxText.h"
#include "SiteBases.h"
#include "WindowTestSupport.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

// Stands in for the browser: records what the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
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
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    void init()
    {
        m_browser.opened.clear();
        m_form = std::make_unique<TForm1>();
        showAndActivate(*m_form);
    }
    void cleanup() { m_form.reset(); }

    void opensAddress_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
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

        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(m_browser.opened.first().toString(QUrl::FullyEncoded), expected);
        QCOMPARE(boxText(upper), textBefore);
        QCOMPARE(control<QTabWidget>(*m_form, "PageControl1")->currentIndex(), 0);
        QVERIFY(m_form->isVisible());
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
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        ErrorBoxRecorder recorder;
        QTest::mouseClick(control<QPushButton>(*m_form, "Button2"), Qt::LeftButton);
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");

        QCOMPARE(recorder.boxes().size(), 1);
        const ErrorBox &box = recorder.boxes().first();
        QCOMPARE(box.caption, QStringLiteral("Morvelle"));
        QVERIFY2(box.text.contains(QString(UpdateSiteBase) + "/?qq=Quendrisol1.0.201400806"),
                 qPrintable(box.text));
        QVERIFY(box.selectableText);
        QCOMPARE(box.icon, QMessageBox::Information); // nothing went wrong
        QVERIFY2(box.text.contains(QStringLiteral("浏览器")), qPrintable(box.text));
        QVERIFY(m_browser.opened.isEmpty());
    }

    void defaultSitesAreSeparateHosts()
    {
        QVERIFY(QString(UpdateSiteBase).startsWith(QStringLiteral("http://")));
        QVERIFY(QString(LookupSiteBase).startsWith(QStringLiteral("http://")));
        QVERIFY(QUrl(QString(UpdateSiteBase)).host() != QUrl(QString(LookupSiteBase)).host());
        QVERIFY(QUrl(QString(UpdateSiteBase)).path().isEmpty());
    }

    void versionComesFromTheHiddenEdit()
    {
        control<QLineEdit>(*m_form, "Edit_SoftVer")->setText(QStringLiteral("2.5.7"));
        QTest::mouseClick(control<QPushButton>(*m_form, "Button4"), Qt::LeftButton);
        QCOMPARE(m_browser.opened.value(0).toString(),
                 QString(LookupSiteBase) + "/?qq=Quendrisol2.5.7");
    }

private:
    UrlRecorder m_browser;
    std::unique_ptr<TForm1> m_form;
};

QTEST_MAIN(TestWindowLinks)
#include "tst_window_links.moc"
