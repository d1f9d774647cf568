/*
 * Asks the user for a file through two replaceable functions, one for opening and one for saving,
 * each held in a function-local static that starts as a Qt file dialog. The choose functions call
 * whatever is held at that moment, and the set functions swap it. The save dialog builds one
 * filter per entry of saveEncodings() and maps the chosen filter back to its encoding by position.
 */
#include "FileChoosers.h"

#include <QFileDialog>
#include <QStringList>
#include <utility>

using morvelle::Encoding;

namespace
{

// The dialog's file types name the encodings: the one chosen is the encoding written.
QString filterOf(const Encoding &encoding)
{
    const QString mark = encoding.family() == Encoding::Family::Utf16
                             ? QStringLiteral("（带字节顺序标记）")
                             : QString();
    return QStringLiteral("%1 文本%2 (*.txt)").arg(encoding.name(), mark);
}

QString openWithDialog(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("打开文本文件"), QString(),
                                        QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
}

std::optional<SaveChoice> saveWithDialog(QWidget *parent, const QString &suggestedPath)
{
    QStringList filters;
    for (const Encoding &encoding : saveEncodings())
        filters << filterOf(encoding);
    // Preselects the first filter; the dialog writes the user's choice back here.
    QString chosenFilter = filters.first();
    const QString path =
        QFileDialog::getSaveFileName(parent, QStringLiteral("保存文本文件"), suggestedPath,
                                     filters.join(QStringLiteral(";;")), &chosenFilter);
    if (path.isEmpty())
        return std::nullopt;
    // Filters and encodings share one order, so the third filter gives index 2 and GB18030. A
    // string not in the list gives -1, which max turns into 0, UTF-8.
    const qsizetype index = std::max<qsizetype>(0, filters.indexOf(chosenFilter));
    return SaveChoice{path, saveEncodings().at(size_t(index))};
}

OpenFileChooser &openChooser()
{
    static OpenFileChooser current = openWithDialog;
    return current;
}

SaveFileChooser &saveChooser()
{
    static SaveFileChooser current = saveWithDialog;
    return current;
}

} // namespace

const std::vector<Encoding> &saveEncodings()
{
    static const std::vector<Encoding> encodings = {
        Encoding::utf8(), Encoding::fromName(u"UTF-16LE"), Encoding::fromName(u"GB18030"),
        Encoding::fromName(u"GBK"), Encoding::fromName(u"Big5")};
    return encodings;
}

OpenFileChooser setOpenFileChooser(OpenFileChooser chooser)
{
    // An empty function stored here makes the next chooseFileToOpen throw std::bad_function_call.
    return std::exchange(openChooser(), std::move(chooser));
}

SaveFileChooser setSaveFileChooser(SaveFileChooser chooser)
{
    return std::exchange(saveChooser(), std::move(chooser));
}

QString chooseFileToOpen(QWidget *parent)
{
    return openChooser()(parent);
}

std::optional<SaveChoice> chooseFileToSave(QWidget *parent, const QString &suggestedPath)
{
    return saveChooser()(parent, suggestedPath);
}
