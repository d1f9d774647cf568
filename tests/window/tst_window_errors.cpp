// The default error handler, the start-up guard and the look's fallback.

#include "DictionaryError.h"
#include "ErrorHandlingApplication.h"
#include "StyleLoader.h"
#include "WindowTestSupport.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <stdexcept>

// An object whose event handler fails, as a broken handler would.
class ThrowingObject : public QObject
{
public:
    // The throw leaves through whatever code delivered the event, here the application object that
    // main creates. Other event types go on to QObject, so what Qt itself sends to the object
    // still works.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::out_of_range("No such page");
        return QObject::event(event);
    }
};

// Where a box is expected, the ErrorBoxRecorder is created before the failure is provoked, because
// the checks read the box's caption, text and button from it afterwards. The application object
// and its style are shared by all the tests in this process.
class TestWindowErrors : public QObject
{
    Q_OBJECT

private slots:
    // The handler test expects this name as the caption of its error box. Left unset, Qt would use
    // the executable's name.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Morvelle")); }

    // The rows fix where a stop is added: after a last character whose code is above that of '.'
    // (0x2E). So '!' (0x21) and '-' (0x2D) stay bare, while '/' (0x2F), '?' (0x3F) and even the
    // Chinese full stop gain one. An empty message stays empty.
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Disk full"
                                << "Disk full.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation mark, below '.'") << "Stop!"
                                                     << "Stop!";
        QTest::newRow("hyphen, below '.'") << "value -"
                                           << "value -";
        QTest::newRow("slash, just above '.'") << "path/"
                                               << "path/.";
        QTest::newRow("question mark, above '.'") << "Why?"
                                                  << "Why?.";
        QTest::newRow("digit") << "code 7"
                               << "code 7.";
        QTest::newRow("Chinese full stop") << "加载失败。"
                                           << "加载失败。.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(withFullStop(message), shown);
    }

    void exceptionFromAHandlerIsShownAndTheProgramGoesOn()
    {
        ErrorBoxRecorder recorder;
        // Captured by reference, so the form sees the later change. Start-up must succeed first: a
        // throw there would add a box and upset the count of two below.
        bool started = false;
        TForm1 form([&](const QString &conversionId) {
            if (started)
                throw std::runtime_error("Disk full");
            return morvelle::sharedConverter(conversionId);
        });
        showAndActivate(form);
        started = true;
        auto *button = control<QPushButton>(form, "Button3");
        auto *lower = control<QPlainTextEdit>(form, "Memo2");
        lower->setPlainText(QStringLiteral("原有的文字"));

        // The second click proves that the program still handles input after the first failure,
        // and that the second failure is reported as well.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);

        QCOMPARE(recorder.boxes().size(), 2);
        const ErrorBox &box = recorder.boxes().first();
        QCOMPARE(box.caption, QStringLiteral("Morvelle"));
        QCOMPARE(box.text, QStringLiteral("Disk full."));
        QCOMPARE(box.button, QMessageBox::Ok);
        // The failed conversion must not have cleared or replaced what the lower box held.
        QCOMPARE(lower->toPlainText(), QStringLiteral("原有的文字"));
        QVERIFY(form.isVisible());
        QVERIFY(!button->isDown());
    }

    void exceptionFromAnEventHandlerIsShown()
    {
        ErrorBoxRecorder recorder;
        ThrowingObject receiver;
        QEvent event(QEvent::User);
        // Reaching the check at all shows that the exception was caught beneath sendEvent; the
        // false result reports the event as not handled.
        QVERIFY(!QCoreApplication::sendEvent(&receiver, &event));
        QCOMPARE(recorder.boxes().size(), 1);
        QCOMPARE(recorder.boxes().first().text, QStringLiteral("No such page."));
    }

    // Without a display the program says so in one line, instead of Qt's long plugin abort.
    void noDisplayIsOneLineAndExitOne()
    {
        QProcess program;
        // A copy of the test's environment, changed for the child process only.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MORVELLE_WINDOW_PROGRAM), {});
        QVERIFY(program.waitForFinished(30000));
        // Checked before the exit code, which means something only after a normal exit. An abort
        // would be reported as CrashExit.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QByteArray error = program.readAllStandardError();
        QCOMPARE(error.count('\n'), 1);
        QVERIFY2(error.startsWith("morvelle: ") && error.contains("QT_QPA_PLATFORM=offscreen"),
                 error.constData());
    }

    void failedStartUpStillOpensTheWindow()
    {
        ErrorBoxRecorder recorder;
        // The return type is spelled out because the body only throws, and it would otherwise be
        // deduced as void.
        TForm1 form([](const QString &) -> std::shared_ptr<const morvelle::TextConverter> {
            throw std::runtime_error("Resource JF not found");
        });
        showAndActivate(form);
        QCOMPARE(recorder.boxes().size(), 1);
        QCOMPARE(recorder.boxes().first().text, QStringLiteral("Resource JF not found."));
        QCOMPARE(form.windowTitle(), QStringLiteral("Morvelle1.0.201400806"));
        QVERIFY(form.isVisible());
    }

    void missingStyleKeepsTheStandardLook()
    {
        ErrorBoxRecorder recorder;
        const QString styleBefore = qApp->style()->name();
        // This box differs from the one for exceptions: its own caption, a Close button and no
        // full stop added to the text.
        QVERIFY(!applyStyle(*qApp, QStringLiteral("Chrome")));
        QCOMPARE(recorder.boxes().size(), 1);
        const ErrorBox &box = recorder.boxes().first();
        QCOMPARE(box.caption, QStringLiteral("错误"));
        QCOMPARE(box.text, QStringLiteral("找不到界面风格“Chrome”"));
        QCOMPARE(box.button, QMessageBox::Close);
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(qApp->style()->name(), styleBefore);
    }

    void silverStyleIsEmbedded()
    {
        ErrorBoxRecorder recorder;
        QVERIFY(applyStyle(*qApp, QStringLiteral("Silver")));
        QVERIFY(recorder.boxes().isEmpty());
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("QTabBar::tab")));
        // The style sheet belongs to the shared application, so it is taken off again;
        // missingStyleKeepsTheStandardLook needs it empty.
        qApp->setStyleSheet({});
    }
};

// The program's own application object, so exceptions take the path they take in the program.
int main(int argc, char *argv[])
{
    // QTEST_MAIN would create a plain QApplication here, and the exception tests would then not
    // meet the handler.
    ErrorHandlingApplication application(argc, argv);
    TestWindowErrors test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_errors.moc"
