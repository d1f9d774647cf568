#pragma once

#include "TextConverter.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <map>
#include <vector>

class QPlainTextEdit;

// The places of a box's text where a conversion picked one of several candidates, drawn as a
// quiet dotted underline. The core reports them; this only keeps and draws them. They are not
// part of the document, so they never enter the undo history; they follow the text as it is
// edited and go with the characters they mark.
//
// Places are plain offsets, moved on each edit. The box draws them itself (see MemoEdit), only
// where it is visible: extra selections would lay out every paragraph that holds a mark.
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
    // The text the marked piece was converted from.
    QString sourceOf(qsizetype mark) const { return m_marks.at(size_t(mark)).source; }
    // The text chosen first, then the others.
    QStringList candidatesOf(qsizetype mark) const { return m_marks.at(size_t(mark)).candidates; }
    int startOf(qsizetype mark) const { return m_marks.at(size_t(mark)).start; }
    int endOf(qsizetype mark) const { return m_marks.at(size_t(mark)).end(); }
    // The first mark that ends after `position`, or count(): where drawing from there starts.
    qsizetype firstEndingAfter(int position) const;

    // The colour of the dotted underline: the Silver look's blue.
    static QColor colour() { return QColor(0x2f, 0x5f, 0x9e); }

    // Puts `candidate` in place of the marked text as one step Ctrl+Z takes back; the mark goes,
    // the others stay.
    void choose(qsizetype mark, const QString &candidate);

    // The marks go with the steps of the box's undo history that set them: call recordBefore()
    // and recordAfter() around such a step (a conversion), and restoreForCurrentStep() after an
    // undo or a redo, which brings back the marks of the step it lands on.
    void recordBefore();
    void recordAfter();
    void restoreForCurrentStep();

signals:
    void countChanged();

private:
    struct Mark {
        int start; // in the document
        QString text;
        QStringList candidates;
        QString source;
        int end() const { return start + int(text.size()); }
    };

    void followEdit(int position, int removed, int added);
    bool textIsAt(const Mark &mark) const;
    void redraw();

    int currentStep() const;

    QPlainTextEdit &m_box;
    std::vector<Mark> m_marks;                      // in text order
    std::map<int, std::vector<Mark>> m_markedSteps; // by the undo history's step
    bool m_shown = true;
};
