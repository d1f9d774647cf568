// Qt's own texts in the window's Chinese, and the standard of a first start, as the system's
// language gives them. ctest runs this suite under several locales (LC_ALL); each run checks the
// row of its own locale.

#include "ConversionStandards.h"
#include "QtTranslation.h"
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

namespace
{

struct LocaleTexts {
    QString standard; // the selector's entry on a first start
    QStringList menuTexts;
    QString okButton;
};

// By the locale ctest gave this run, as Qt's translations word them (its menu entries carry their
// access keys, as "撤消(&U)").
LocaleTexts expectedFor(const QString &localeName)
{
    const QStringList simplified = {"撤消", "重做", "剪切", "复制", "粘贴", "删除", "全选"};
    const QStringList traditional = {"復原", "重做", "剪下", "複製", "貼上", "刪除", "全部選擇"};
    if (localeName == QLatin1String("zh_TW"))
        return {QStringLiteral("台湾正体"), traditional, QStringLiteral("確定")};
    if (localeName == QLatin1String("zh_HK"))
        return {QStringLiteral("香港繁体"), traditional, QStringLiteral("確定")};
    return {QStringLiteral("繁体（词组）"), simplified, QStringLiteral("确定")};
}

QStringList menuTextsOf(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text().section(u'(', 0, 0).section(u'\t', 0, 0);
    }
    return texts;
}

} // namespace

class TestWindowChinese : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Morvelle"));
        QSettings(QStringLiteral("Quendrisol"), QStringLiteral("Morvelle")).clear();
    }

    void firstStartStandardFollowsTheLocale()
    {
        TForm1 form;
        QCOMPARE(control<QComboBox>(form, "ComboBox1")->currentText(),
                 expectedFor(QLocale::system().name()).standard);
    }

    void contextMenuIsChinese()
    {
        TForm1 form;
        showAndActivate(form);
        auto *upper = control<QPlainTextEdit>(form, "Memo1");
        const std::unique_ptr<QMenu> menu(upper->createStandardContextMenu());
        const QStringList texts = menuTextsOf(*menu);
        for (const QString &expected : expectedFor(QLocale::system().name()).menuTexts)
            QVERIFY2(texts.contains(expected), qPrintable(texts.join(u' ')));
    }

    void messageButtonsAreChinese()
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Morvelle"),
                        QStringLiteral("文字"), QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text().section(u'(', 0, 0),
                 expectedFor(QLocale::system().name()).okButton);
    }
};

// The translation goes in before any widget exists, as the program does it.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (!installQtTranslation(application, QLocale::system())) {
        std::fprintf(stderr, "Qt's Chinese translation is not installed (qt6-translations-l10n)\n");
        return 1;
    }
    TestWindowChinese test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_chinese.moc"
