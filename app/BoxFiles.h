#pragma once

#include <QObject>
#include <QString>

class MemoEdit;
class QStatusBar;
class QWidget;

// The window's files. Ctrl+O opens a file into the box that has the focus (the upper one when
// neither has it) and a file dropped on a box opens into that box; Ctrl+S saves the box that has
// the focus (the lower one when neither has it) through the save dialog. Opening replaces the box's
// text in one step that Ctrl+Z takes back; what goes wrong is said in a message and leaves the box
// or the file as it was; the status line names what was opened or saved.
class BoxFiles : public QObject
{
    Q_OBJECT

public:
    BoxFiles(QWidget &window, MemoEdit &upper, MemoEdit &lower, QStatusBar &status);

    void open(MemoEdit &box, const QString &path);
    void save(MemoEdit &box);
    // The box a conversion filled keeps the line breaks of the text it came from.
    void carryLineBreaks(const MemoEdit &source, const MemoEdit &target);

private:
    struct Origin {
        QString path;      // the file the box's text came from, if any
        bool crLf = false; // its lines ended in CR LF, and are saved so again
    };

    MemoEdit *focusedBox() const;
    Origin &originOf(const MemoEdit &box);

    QWidget &m_window;
    MemoEdit &m_upper;
    MemoEdit &m_lower;
    QStatusBar &m_status;
    Origin m_upperOrigin;
    Origin m_lowerOrigin;
};
