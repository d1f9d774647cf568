/*
 * Moves text between files and the two boxes. A shortcut or a drop picks the box; open() then
 * reads, checks and replaces, while save() asks for a path, writes and reports. Both share one
 * Origin per box: open() fills it, save() takes its suggested path and line breaks from it, and a
 * conversion passes only the line breaks on.
 */
#include "BoxFiles.h"

#include "BoxCharacters.h"
#include "BoxText.h"
#include "BusyCursor.h"
#include "ErrorBox.h"
#include "FileChoosers.h"
#include "MemoEdit.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QStatusBar>
#include <optional>

namespace
{

// The three-argument arg() fills all places in one pass, so a file name that itself contains %2
// stays as it is.
QString withEncoding(const QString &verb, const QString &path, const morvelle::Encoding &encoding)
{
    return QStringLiteral("%1 %2（%3）").arg(verb, QFileInfo(path).fileName(), encoding.name());
}

} // namespace

BoxFiles::BoxFiles(QWidget &window, MemoEdit &upper, MemoEdit &lower, QStatusBar &status)
    : QObject(&window), m_window(window), m_upper(upper), m_lower(lower), m_status(status)
{
    auto *openKey = new QShortcut(QKeySequence::Open, &window); // owned by the window
    connect(openKey, &QShortcut::activated, this, [this] {
        MemoEdit *focused = focusedBox();
        MemoEdit &box = focused ? *focused : m_upper;
        const QString path = chooseFileToOpen(&m_window);
        if (!path.isEmpty())
            open(box, path);
    });
    auto *saveKey = new QShortcut(QKeySequence::Save, &window); // owned by the window
    connect(saveKey, &QShortcut::activated, this, [this] {
        MemoEdit *focused = focusedBox();
        save(focused ? *focused : m_lower);
    });
    for (MemoEdit *box : {&m_upper, &m_lower})
        connect(box, &MemoEdit::fileDropped, this,
                [this, box](const QString &path) { open(*box, path); });
}

MemoEdit *BoxFiles::focusedBox() const
{
    for (MemoEdit *box : {&m_upper, &m_lower}) {
        if (box->hasFocus())
            return box;
    }
    return nullptr;
}

BoxFiles::Origin &BoxFiles::originOf(const MemoEdit &box)
{
    // Compared by address; a box other than the upper one gets the lower one's record.
    return &box == &m_upper ? m_upperOrigin : m_lowerOrigin;
}

void BoxFiles::open(MemoEdit &box, const QString &path)
{
    // The size is in bytes: halved, a file of 400,000 bytes counts as 200,000 units and shows the
    // busy cursor.
    const BusyCursor busy(BusyCursor::isLong(QFileInfo(path).size() / 2));
    std::optional<TextFileContent> read;
    try {
        read = readTextFile(path);
    } catch (const TextFileError &error) {
        showErrorSentence(error.message());
        return;
    }
    const TextFileContent &content = *read;
    // Checked before the box is touched, so a refusal leaves its text, marks and origin alone.
    // Index 0 is a hit too, hence >= 0.
    if (const qsizetype refused = firstCharacterABoxCannotHold(content.text); refused >= 0) {
        showErrorSentence(
            QStringLiteral("文件“%1”里有 %2，文本框无法原样保存这个字符，所以没有"
                           "打开。请用 morvelle-convert 转换这个文件。")
                .arg(QFileInfo(path).fileName(), describeCharacter(content.text, refused)));
        return;
    }
    replaceBoxText(box, content.text);
    box.marks().clear();
    originOf(box) = {QFileInfo(path).absoluteFilePath(), content.crLf};
    m_status.showMessage(withEncoding(QStringLiteral("已打开"), path, content.encoding));
}

void BoxFiles::save(MemoEdit &box)
{
    // A reference, so the path set after the write lands in the box's own record; a cancelled or
    // failed save leaves that record unchanged.
    Origin &origin = originOf(box);
    const QString suggested =
        origin.path.isEmpty() ? QDir::home().filePath(QStringLiteral("未命名.txt")) : origin.path;
    const std::optional<SaveChoice> choice = chooseFileToSave(&m_window, suggested);
    if (!choice)
        return;
    const QString text = boxText(box);
    const BusyCursor busy(BusyCursor::isLong(text.size()));
    try {
        writeTextFile(choice->path, text, choice->encoding, origin.crLf);
    } catch (const TextFileError &error) {
        showErrorSentence(error.message());
        return;
    }
    origin.path = QFileInfo(choice->path).absoluteFilePath();
    m_status.showMessage(withEncoding(QStringLiteral("已保存"), choice->path, choice->encoding));
}

void BoxFiles::carryLineBreaks(const MemoEdit &source, const MemoEdit &target)
{
    // The path is not carried: the target still suggests its own file when it is saved.
    originOf(target).crLf = originOf(source).crLf;
}
