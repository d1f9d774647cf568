#pragma once

#include "TextConverter.h"

#include <QObject>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <vector>

class QPlainTextEdit;

// The places of a box's text where a conversion picked one of several candidates, drawn as a
// quiet dotted underline. The core reports them; this only keeps and draws them. They are not
// part of the document, so they never enter the undo history; they follow the text as it is
// edited and go with the characters they mark.
class BoxMarks : public QObject
{
    Q_OBJECT

public:
    explicit BoxMarks(QPlainTextEdit &box);

    // Offsets count UTF-16 units of the box's text, as the box holds it now.
    void setMarks(const std::vector<morvelle::MarkedSpan> &marks);
    void clear();

    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    qsizetype count() const { return qsizetype(m_marks.size()); }

    // The mark over the character at `position`, or -1.
    qsizetype markAt(int position) const;
    QString textOf(qsizetype mark) const { return m_marks.at(size_t(mark)).text; }
    // The text chosen first, then the others.
    QStringList candidatesOf(qsizetype mark) const { return m_marks.at(size_t(mark)).candidates; }
    int startOf(qsizetype mark) const { return m_marks.at(size_t(mark)).cursor.selectionStart(); }

    // Puts `candidate` in place of the marked text as one step Ctrl+Z takes back; the mark goes,
    // the others stay.
    void choose(qsizetype mark, const QString &candidate);

signals:
    void countChanged();

private:
    struct Mark {
        QTextCursor cursor; // selects the marked text
        QString text;
        QStringList candidates;
    };

    void followEdit(int position, int removed, int added);
    bool stillMarks(Mark &mark) const;
    void redraw();

    QPlainTextEdit &m_box;
    std::vector<Mark> m_marks; // in text order
    bool m_shown = true;
    QTextCharFormat m_format;
};
