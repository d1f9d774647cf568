#include "BoxMarks.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

BoxMarks::BoxMarks(QPlainTextEdit &box) : QObject(&box), m_box(box)
{
    connect(box.document(), &QTextDocument::contentsChange, this, &BoxMarks::followEdit);
    // A new step drops what was recorded for the steps it replaces (those that were undone).
    connect(box.document(), &QTextDocument::undoCommandAdded, this, [this] {
        m_markedSteps.erase(m_markedSteps.lower_bound(currentStep()), m_markedSteps.end());
    });
    // The history started afresh (the undo budget, setPlainText): no step is left to go back to.
    connect(box.document(), &QTextDocument::undoAvailable, this, [this](bool available) {
        if (!available && !m_box.document()->isRedoAvailable())
            m_markedSteps.clear();
    });
}

int BoxMarks::currentStep() const
{
    return m_box.document()->availableUndoSteps();
}

void BoxMarks::recordBefore()
{
    m_markedSteps.erase(m_markedSteps.upper_bound(currentStep()), m_markedSteps.end());
    m_markedSteps[currentStep()] = m_marks;
}

void BoxMarks::recordAfter()
{
    m_markedSteps[currentStep()] = m_marks;
}

void BoxMarks::restoreForCurrentStep()
{
    const auto found = m_markedSteps.find(currentStep());
    if (found == m_markedSteps.end())
        return;
    m_marks = found->second;
    redraw();
    emit countChanged();
}

void BoxMarks::setMarks(const std::vector<morvelle::MarkedSpan> &marks)
{
    m_marks.clear();
    m_marks.reserve(marks.size());
    for (const morvelle::MarkedSpan &span : marks)
        m_marks.push_back(
            {int(span.offset), span.candidates.value(0), span.candidates, span.source});
    redraw();
    emit countChanged();
}

void BoxMarks::clear()
{
    if (m_marks.empty())
        return;
    m_marks.clear();
    redraw();
    emit countChanged();
}

void BoxMarks::setShown(bool shown)
{
    m_shown = shown;
    redraw();
    // The number of marks is the same, but a listener may count hidden ones as none.
    emit countChanged();
}

qsizetype BoxMarks::firstEndingAfter(int position) const
{
    return std::upper_bound(m_marks.begin(), m_marks.end(), position,
                            [](int at, const Mark &mark) { return at < mark.end(); }) -
           m_marks.begin();
}

// With marks over 3 to 5 and 8 to 10, position 4 gives 0; position 5 finds the second mark, which
// starts later, so the result is -1.
qsizetype BoxMarks::markAt(int position) const
{
    const auto found = std::upper_bound(m_marks.begin(), m_marks.end(), position,
                                        [](int at, const Mark &mark) { return at < mark.end(); });
    if (found == m_marks.end() || found->start > position)
        return -1;
    return found - m_marks.begin();
}

void BoxMarks::choose(qsizetype mark, const QString &candidate)
{
    const Mark chosen = m_marks.at(size_t(mark));
    recordBefore();
    m_marks.erase(m_marks.begin() + mark); // before the edit, so it does not follow it
    QTextCursor cursor(m_box.document());
    cursor.setPosition(chosen.start);
    cursor.setPosition(chosen.end(), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.insertText(candidate);
    cursor.endEditBlock();
    recordAfter();
    redraw();
    emit countChanged();
}

// Marks after the edit move with the text; a mark whose characters the edit removed, replaced or
// split goes. An edit right beside a mark leaves it as it was.
void BoxMarks::followEdit(int position, int removed, int added)
{
    const auto first = std::upper_bound(m_marks.begin(), m_marks.end(), position,
                                        [](int at, const Mark &mark) { return at < mark.end(); });
    if (first == m_marks.end())
        return;
    const int changedEnd = position + removed;
    const int shift = added - removed;
    auto kept = first;
    // With the same marks, deleting the character at 4 drops the first (3 is before changedEnd 5)
    // and moves the second to 7. Survivors are packed towards the front, which keeps their order.
    for (auto mark = first; mark != m_marks.end(); ++mark) {
        if (mark->start >= changedEnd) {
            mark->start += shift;
        } else if (removed != added || !textIsAt(*mark)) {
            continue; // its characters are gone (a change of formats alone keeps them)
        }
        if (kept != mark)
            *kept = std::move(*mark);
        ++kept;
    }
    const bool dropped = kept != m_marks.end();
    m_marks.erase(kept, m_marks.end());
    redraw();
    if (dropped)
        emit countChanged();
}

// Reads the document after the edit. The unshifted start is right because followEdit asks only
// when as much was added as removed.
bool BoxMarks::textIsAt(const Mark &mark) const
{
    const QTextDocument &document = *m_box.document();
    for (qsizetype unit = 0; unit < mark.text.size(); ++unit) {
        if (document.characterAt(mark.start + int(unit)) != mark.text[unit])
            return false;
    }
    return true;
}

void BoxMarks::redraw()
{
    m_box.viewport()->update();
}
