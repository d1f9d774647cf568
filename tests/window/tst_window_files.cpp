// Files in and out: opened by name, by Ctrl+O into the focused box or by a drop, their encoding
// found; saved by Ctrl+S in the chosen encoding with the line breaks they came with; every refusal
// said, leaving the box and the file as they were. And the program's own command line.

#include "BoxText.h"
#include "FileChoosers.h"
#include "MemoEdit.h"
#include "TextFile.h"
#include "WindowArguments.h"
#include "WindowTestSupport.h"

#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTemporaryDir>

using morvelle::Encoding;

namespace
{

// The form is taken as const, yet the box comes back changeable, since the tests set its text and
// type into it.
MemoEdit &box(const TForm1 &form, const char *name)
{
    return *control<MemoEdit>(form, name);
}

QString status(const TForm1 &form)
{
    return control<QStatusBar>(form, "StatusBar1")->currentMessage();
}

// The encoder writes no byte order mark by default, so rows that need one put it in front by hand.
// The encoding is done when the result becomes a QByteArray, which happens in the return statement
// while the encoder still exists.
QByteArray encoded(const QString &text, const char *encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// WriteOnly empties an existing file first. A failed check leaves this helper but not the calling
// test, which runs on and is still counted as failed.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that can't be opened gives an empty array, just like an empty file, so compare the result
// with expected bytes that are not empty.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the file dialogs for as long as it lives.
class DialogAnswers
{
public:
    // Each setter installs the new chooser and hands back the one before it, which is kept for the
    // destructor. The save chooser holds this object's address, so the object must stay where it
    // is while installed. A test passes an empty path or nullopt for the dialog it doesn't use.
    DialogAnswers(QString openPath, std::optional<SaveChoice> save)
        : m_previousOpen(setOpenFileChooser([openPath](QWidget *) { return openPath; })),
          m_previousSave(setSaveFileChooser(
              [this, save](QWidget *, const QString &suggested) -> std::optional<SaveChoice> {
                  // Noted before answering, so a test can check which path the form proposed.
                  suggestions << suggested;
                  return save;
              }))
    {
    }
    // Without this the save chooser would go on pointing at a destroyed object, and later tests
    // would get this test's answers.
    ~DialogAnswers()
    {
        setOpenFileChooser(m_previousOpen);
        setSaveFileChooser(m_previousSave);
    }
    QStringList suggestions;

private:
    OpenFileChooser m_previousOpen;
    SaveFileChooser m_previousSave;
};

// Chinese text in both scripts, with a line break at the very end, so that a wrong decoding or a
// lost last break makes the comparison fail.
const QString kText = QStringLiteral("汉字转换\n第二行：繁體與简体\n");

} // namespace

// The form tests put known bytes on disk, let a form open or save them, and compare the box, the
// status bar, the recorded error boxes and the bytes afterwards. DialogAnswers stands in for the
// file dialogs, which would otherwise wait for a user. The command line is tested twice: through
// the parser alone, then by running the program.
class TestWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Morvelle")); }
    // Qt Test calls this before every data row too. Assigning the new folder deletes the one
    // before it with its files, so rows can reuse the same file names.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void openFindsTheEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoding");
        const QString text = QStringLiteral("汉字转换，第二行");
        QTest::newRow("UTF-8") << encoded(text, "UTF-8") << text << "UTF-8";
        QTest::newRow("UTF-8 with its mark")
            << QByteArray("\xEF\xBB\xBF") + encoded(text, "UTF-8") << text << "UTF-8";
        QTest::newRow("UTF-16LE with its mark")
            << QByteArray("\xFF\xFE") + encoded(text, "UTF-16LE") << text << "UTF-16LE";
        QTest::newRow("UTF-16BE with its mark")
            << QByteArray("\xFE\xFF") + encoded(text, "UTF-16BE") << text << "UTF-16BE";
        // The length 4 is needed: without it the literal would end at its first zero byte, leaving
        // FF FE, the UTF-16LE mark. As the longer mark begins with the shorter one, the detection
        // has to tell them apart.
        QTest::newRow("UTF-32LE with its mark")
            << QByteArray("\xFF\xFE\x00\x00", 4) + encoded(text, "UTF-32LE") << text << "UTF-32LE";
        // In UTF-16LE the ASCII letters bring zero bytes with them, 'p' being 70 00. Such a file
        // must be recognised and not refused for its NUL characters, as the "NUL bytes" row of the
        // refusal test is.
        const QString ascii = QStringLiteral("plain ASCII text, and 汉字");
        QTest::newRow("UTF-16LE without a mark")
            << encoded(ascii, "UTF-16LE") << ascii << "UTF-16LE";
        QTest::newRow("GB18030") << encoded(text, "GB18030") << text << "GB18030";
        // Big5 is an encoding for traditional characters and lacks many simplified ones, so this
        // row needs a sentence of its own.
        const QString traditional = QStringLiteral("漢字轉換，這是第二行的文字");
        QTest::newRow("Big5") << encoded(traditional, "Big5") << traditional << "Big5";
        QTest::newRow("CR LF kept as one break")
            << QByteArray("\xe7\xac\xac\xe4\xb8\x80\r\n\xe7\xac\xac\xe4\xba\x8c") << "第一\n第二"
            << "UTF-8";
    }

    void openFindsTheEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        const QString path = m_folder->filePath(QStringLiteral("notes.txt"));
        writeBytes(path, bytes);
        ErrorBoxRecorder recorder;
        TForm1 form;
        form.openIntoUpperBox(path);
        // Checked first, because a refusal would show itself here and explain the failures that
        // would follow.
        QCOMPARE(recorder.boxes().size(), 0);
        QCOMPARE(boxText(box(form, "Memo1")), text);
        // The message gives the file's name without its folder, and the encoding that was found.
        QCOMPARE(status(form), QStringLiteral("已打开 notes.txt（%1）").arg(encoding));
        // One step: Ctrl+Z brings back the sample line.
        MemoEdit &upper = box(form, "Memo1");
        // setPlainText would have cleared the undo history. The sample line can return only if the
        // file's text went in as an edit, and a single Ctrl+Z suffices only if that edit was one
        // step.
        upper.setFocus();
        QTest::keyClick(&upper, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(boxText(upper).startsWith(QStringLiteral("欢迎")));
    }

    // Column "said" is a piece of the expected message. The lengths are explicit because the data
    // holds zero bytes. In the UTF-32LE row the mark is followed by 41 00 00 00, an 'A', and then
    // 00 00 11 00, which is 0x110000, one more than the last code point.
    void refusedFileLeavesTheBox_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("size"); // when not 0, a file of this many bytes (sparse)
        QTest::addColumn<QString>("said");
        QTest::newRow("NUL bytes") << QByteArray("text\0more", 9) << qint64(0) << "空字符";
        // None of these ten bytes is zero, so the refusal has to come from the failed decoding and
        // not from the NUL check.
        QTest::newRow("no encoding reads it")
            << QByteArray("\x80\xff\xfe\x81\x30\xff\x80\x80\xc0\xaf", 10) << qint64(0) << "编码";
        // Qt's UTF-32 decoder would read them as lone surrogates.
        QTest::newRow("UTF-32LE mark, a value past U+10FFFF")
            << QByteArray("\xFF\xFE\0\0A\0\0\0\0\0\x11\0", 12) << qint64(0) << "UTF-32LE";
        // After the four bytes of the mark comes 00 00 D8 00, the value 0xD800. Surrogates are not
        // characters on their own, so the file is refused although its mark is right.
        QTest::newRow("UTF-32BE mark, a surrogate half")
            << QByteArray("\0\0\xFE\xFF\0\0\xD8\0", 8) << qint64(0) << "UTF-32BE";
        // One byte over the limit, the smallest size that must be refused. The message has to name
        // morvelle-convert.
        QTest::newRow("too large for a box")
            << QByteArray() << qint64(kLargestTextFileBytes + 1) << "morvelle-convert";
    }

    void refusedFileLeavesTheBox()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(QString, said);
        const QString path = m_folder->filePath(QStringLiteral("refused.bin"));
        writeBytes(path, bytes);
        // Growing the empty file this way sets its size without writing the content.
        if (size > 0)
            QVERIFY(QFile::resize(path, size));
        ErrorBoxRecorder recorder;
        TForm1 form;
        // Read before the attempt, so the comparison holds whatever sample text the form starts
        // with.
        const QString before = boxText(box(form, "Memo1"));
        form.openIntoUpperBox(path);
        QCOMPARE(recorder.boxes().size(), 1);
        const ErrorBox &message = recorder.boxes().first();
        QVERIFY2(message.text.contains(QStringLiteral("refused.bin")), qPrintable(message.text));
        QVERIFY2(message.text.contains(said), qPrintable(message.text));
        QCOMPARE(message.icon, QMessageBox::Critical);
        QCOMPARE(boxText(box(form, "Memo1")), before);
        // No undo step means that the document was not touched at all, rather than changed and put
        // back.
        QVERIFY(!box(form, "Memo1").document()->isUndoAvailable());
    }

    void unreadableFileIsSaid_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << "missing.txt"
                                 << "不存在";
        QTest::newRow("a folder") << "folder"
                                  << "文件夹";
    }

    void unreadableFileIsSaid()
    {
        QFETCH(QString, name);
        QFETCH(QString, said);
        // Made for both rows, although only the second opens it; nothing creates missing.txt, so
        // the first row finds no file.
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("folder")));
        ErrorBoxRecorder recorder;
        TForm1 form;
        form.openIntoUpperBox(m_folder->filePath(name));
        QCOMPARE(recorder.boxes().size(), 1);
        QVERIFY2(recorder.boxes().first().text.contains(said),
                 qPrintable(recorder.boxes().first().text));
    }

    // Ctrl+O opens into the box with the focus, the upper one when neither has it; a drop opens
    // into the box it lands on.
    void ctrlOAndDropOpenIntoTheirBox()
    {
        const QString path = m_folder->filePath(QStringLiteral("into.txt"));
        writeBytes(path, encoded(kText, "UTF-8"));
        DialogAnswers answers(path, std::nullopt);
        TForm1 form;
        // The window must be active, because where Ctrl+O opens the file depends on which control
        // has the focus.
        showAndActivate(form);
        MemoEdit &upper = box(form, "Memo1");
        MemoEdit &lower = box(form, "Memo2");

        lower.setFocus();
        QTest::keyClick(&lower, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(boxText(lower), kText);
        QVERIFY(boxText(upper) != kText);

        // Emptied so that the drop's check further down can't pass on the text loaded here.
        lower.setPlainText(QString());
        // With the focus on a button neither box has it, which is the case that falls back to the
        // upper box.
        control<QPushButton>(form, "Button3")->setFocus();
        QTest::keyClick(control<QPushButton>(form, "Button3"), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(boxText(upper), kText);

        // Emptied so that the last check can show the drop left this box alone.
        upper.setPlainText(QString());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint centre = lower.viewport()->rect().center();
        // The events go to the viewport, the part of a scrolling widget that receives drops. The
        // enter event comes first and must be accepted, as in a real drag, where a refused enter
        // is not followed by a drop.
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(lower.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(lower.viewport(), &drop);
        QCOMPARE(boxText(lower), kText);
        QCOMPARE(boxText(upper), QString());
    }

    // The expected bytes show that a byte order mark is written for UTF-16LE but not for UTF-8.
    void saveWritesTheChosenEncoding_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("expected");
        const QString text = QStringLiteral("漢字轉換\n第二行");
        QTest::newRow("UTF-8") << "UTF-8" << encoded(text, "UTF-8");
        QTest::newRow("UTF-16LE, with its mark")
            << "UTF-16LE" << QByteArray("\xFF\xFE") + encoded(text, "UTF-16LE");
        QTest::newRow("GB18030") << "GB18030" << encoded(text, "GB18030");
        QTest::newRow("GBK") << "GBK" << encoded(text, "GBK");
        QTest::newRow("Big5") << "Big5" << encoded(text, "Big5");
    }

    // New text has LF line breaks; the lower box is saved when neither box has the focus.
    void saveWritesTheChosenEncoding()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, expected);
        const QString path = m_folder->filePath(QStringLiteral("saved.txt"));
        // The old content is 60 bytes. The new text takes 22 in UTF-8, seven characters of three
        // bytes and one line break, so a file that was not cut short would show a leftover.
        writeBytes(path, "old text that is longer than the new one, all of it replaced");
        DialogAnswers answers(QString(), SaveChoice{path, Encoding::fromName(encoding)});
        ErrorBoxRecorder recorder;
        TForm1 form;
        showAndActivate(form);
        box(form, "Memo2").setPlainText(QStringLiteral("漢字轉換\n第二行"));
        // Moves the focus away from both boxes, so that the lower one is chosen by default.
        auto *button = control<QPushButton>(form, "Button1");
        button->setFocus();
        QTest::keyClick(button, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(recorder.boxes().size(), 0);
        QCOMPARE(readBytes(path), expected);
        QCOMPARE(status(form), QStringLiteral("已保存 saved.txt（%1）").arg(encoding));
    }

    // An opened file's CR LF line breaks are written back as CR LF, and so are those of the text
    // converted from it.
    void crLfFileIsSavedWithCrLf()
    {
        const QString opened = m_folder->filePath(QStringLiteral("windows.txt"));
        // Two CR LF breaks, one of them at the end of the text; the count after the conversion
        // refers to these.
        writeBytes(opened, encoded(QStringLiteral("汉字\r\n转换\r\n"), "UTF-8"));
        const QString saved = m_folder->filePath(QStringLiteral("windows-out.txt"));
        DialogAnswers answers(QString(), SaveChoice{saved, Encoding::utf8()});
        TForm1 form;
        showAndActivate(form);
        form.openIntoUpperBox(opened);
        MemoEdit &upper = box(form, "Memo1");
        upper.setFocus();
        QTest::keyClick(&upper, Qt::Key_S, Qt::ControlModifier);
        // The box itself works with LF, so the CR LF found here was put back on saving.
        QCOMPARE(readBytes(saved), encoded(QStringLiteral("汉字\r\n转换\r\n"), "UTF-8"));
        // The suggestion is the opened file's own full path. value(0) gives an empty string if no
        // dialog was asked for, so the test fails instead of stopping the program.
        QCOMPARE(answers.suggestions.value(0), QFileInfo(opened).absoluteFilePath());

        // Converts the upper text into the lower box, which has opened no file itself and must
        // take its kind of line break from the upper one.
        QTest::mouseClick(control<QPushButton>(form, "Button3"), Qt::LeftButton);
        MemoEdit &lower = box(form, "Memo2");
        lower.setFocus();
        QTest::keyClick(&lower, Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(readBytes(saved).contains("\r\n"), readBytes(saved).constData());
        QCOMPARE(readBytes(saved).count("\r\n"), 2);
    }

    // Nothing is written, and an existing file stays whole.
    void characterTheEncodingLacksIsShown()
    {
        const QString path = m_folder->filePath(QStringLiteral("big5.txt"));
        writeBytes(path, "kept");
        DialogAnswers answers(QString(), SaveChoice{path, Encoding::fromName(u"Big5")});
        ErrorBoxRecorder recorder;
        TForm1 form;
        showAndActivate(form);
        MemoEdit &lower = box(form, "Memo2");
        lower.setPlainText(QStringLiteral("漢字\n两个"));
        lower.setFocus();
        QTest::keyClick(&lower, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(recorder.boxes().size(), 1);
        const QString message = recorder.boxes().first().text;
        QVERIFY2(message.contains(QStringLiteral("“两”（U+4E24）")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("第 2 行")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Big5")), qPrintable(message));
        QCOMPARE(readBytes(path), QByteArray("kept"));
        // The folder holds nothing but the original file, so the refused save left no temporary
        // file behind.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{"big5.txt"});
    }

    // qtOptionsRemain says whether the list may still hold Qt's own options. With true, "-platform
    // offscreen" is let through; with false, an unknown "-x" is a mistake. Unknown long options
    // are refused even with true. After "--" everything is a file name, and a request for help
    // wins over a file.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("qtOptionsRemain");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("file");
        using Action = WindowArguments::Action;
        QTest::newRow("nothing") << QStringList{} << false << int(Action::Run) << "";
        QTest::newRow("a file") << QStringList{"notes.txt"} << false << int(Action::Run)
                                << "notes.txt";
        QTest::newRow("a file named like an option")
            << QStringList{"--", "--help"} << false << int(Action::Run) << "--help";
        QTest::newRow("standard input's name is a file")
            << QStringList{"-"} << false << int(Action::Run) << "-";
        QTest::newRow("help") << QStringList{"notes.txt", "--help"} << false << int(Action::Help)
                              << "";
        QTest::newRow("-h") << QStringList{"-h"} << true << int(Action::Help) << "";
        QTest::newRow("version") << QStringList{"--version"} << true << int(Action::Version) << "";
        QTest::newRow("unknown long option before Qt")
            << QStringList{"--verbose"} << true << int(Action::UsageError) << "";
        QTest::newRow("Qt's options pass before Qt")
            << QStringList{"-platform", "offscreen"} << true << int(Action::Run) << "";
        QTest::newRow("unknown short option after Qt")
            << QStringList{"-x"} << false << int(Action::UsageError) << "";
        QTest::newRow("two files")
            << QStringList{"a.txt", "b.txt"} << false << int(Action::UsageError) << "";
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, qtOptionsRemain);
        QFETCH(int, action);
        QFETCH(QString, file);
        const WindowArguments parsed = parseWindowArguments(arguments, qtOptionsRemain);
        QCOMPARE(int(parsed.action), action);
        QCOMPARE(parsed.file, file);
        // Holds in both directions: a usage error must bring a message, and the other actions must
        // not.
        QCOMPARE(parsed.error.isEmpty(), action != int(WindowArguments::Action::UsageError));
    }

    // The program itself: help and version need no display; a mistake is status 2.
    void programAnswersItsOptions_data()
    {
        // The version row joins neighbouring string literals, so MORVELLE_VERSION must be defined
        // as a quoted string.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("--version") << QStringList{"--version"} << 0
                                   << QByteArray("morvelle " MORVELLE_VERSION "\n") << QByteArray();
        QTest::newRow("--help") << QStringList{"--help"} << 0
                                << QByteArray("Usage: morvelle [FILE]") << QByteArray();
        QTest::newRow("--frobnicate")
            << QStringList{"--frobnicate"} << 2 << QByteArray()
            << QByteArray("morvelle: unrecognized option '--frobnicate'\nTry 'morvelle --help'.\n");
    }

    void programAnswersItsOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, error);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child gets no display to connect to, so the options have to be answered before a
        // window system is needed.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MORVELLE_WINDOW_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), status);
        // Compared as a beginning, since the help row gives just the first words of its text.
        // Standard error is compared whole, and must be empty for the two successful options.
        QVERIFY(program.readAllStandardOutput().startsWith(out));
        QCOMPARE(program.readAllStandardError(), error);
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder; // each test's own
};

// Creates the application object before the test object, as widgets can't exist without one.
QTEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
