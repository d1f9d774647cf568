#include "BoxMarks.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

namespace
{

// A dotted underline in the Silver look's muted blue: visible, easy to read past.
QTextCharFormat markFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::DotLine);
    format.setUnderlineColor(QColor(0x5f, 0x7f, 0xa8));
    return format;
}

} // namespace

BoxMarks::BoxMarks(QPlainTextEdit &box) : QObject(&box), m_box(box), m_format(markFormat())
{
    connect(box.document(), &QTextDocument::contentsChange, this, &BoxMarks::followEdit);
}

void BoxMarks::setMarks(const std::vector<morvelle::MarkedSpan> &marks)
{
    m_marks.clear();
    m_marks.reserve(marks.size());
    QTextDocument *document = m_box.document();
    for (const morvelle::MarkedSpan &span : marks) {
        QTextCursor cursor(document);
        cursor.setPosition(int(span.offset));
        cursor.setPosition(int(span.offset + span.length), QTextCursor::KeepAnchor);
        m_marks.push_back({cursor, span.candidates.value(0), span.candidates});
    }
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
    emit countChanged();
}

qsizetype BoxMarks::markAt(int position) const
{
    const auto found =
        std::upper_bound(m_marks.begin(), m_marks.end(), position,
                         [](int at, const Mark &mark) { return at < mark.cursor.selectionEnd(); });
    if (found == m_marks.end() || found->cursor.selectionStart() > position)
        return -1;
    return found - m_marks.begin();
}

void BoxMarks::choose(qsizetype mark, const QString &candidate)
{
    QTextCursor cursor = m_marks.at(size_t(mark)).cursor;
    m_marks.erase(m_marks.begin() + mark); // before the edit, so it does not follow it
    cursor.beginEditBlock();
    cursor.insertText(candidate);
    cursor.endEditBlock();
    redraw();
    emit countChanged();
}

// A mark the edit touched stays only while its characters are still there as they were; an edit
// right beside it must not stretch it.
void BoxMarks::followEdit(int position, int, int added)
{
    const auto first =
        std::lower_bound(m_marks.begin(), m_marks.end(), position,
                         [](const Mark &mark, int at) { return mark.cursor.selectionEnd() < at; });
    auto last = first;
    while (last != m_marks.end() && last->cursor.selectionStart() <= position + added)
        ++last;
    if (first == last)
        return;
    const auto kept = std::remove_if(first, last, [this](Mark &mark) { return !stillMarks(mark); });
    const bool changed = kept != last;
    m_marks.erase(kept, last);
    if (changed) {
        redraw();
        emit countChanged();
    }
}

bool BoxMarks::stillMarks(Mark &mark) const
{
    if (!mark.cursor.hasSelection())
        return false;
    const int start = mark.cursor.selectionStart();
    QTextCursor exact(m_box.document());
    exact.setPosition(start);
    exact.setPosition(
        std::min(start + int(mark.text.size()), m_box.document()->characterCount() - 1),
        QTextCursor::KeepAnchor);
    if (exact.selectedText() != mark.text)
        return false;
    mark.cursor = exact;
    return true;
}

void BoxMarks::redraw()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (m_shown) {
        selections.reserve(qsizetype(m_marks.size()));
        for (const Mark &mark : m_marks)
            selections.append({mark.cursor, m_format});
    }
    m_box.setExtraSelections(selections);
}
