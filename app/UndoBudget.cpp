#include "UndoBudget.h"

#include <QTextDocument>
#include <algorithm>

UndoBudget::UndoBudget(QTextDocument &document) : QObject(&document), m_document(document)
{
    // The document's own clearing (setPlainText, say) leaves nothing to count.
    connect(&document, &QTextDocument::undoAvailable, this, [this](bool available) {
        if (!available && !m_document.isRedoAvailable())
            m_held = m_largest = 0;
    });
}

UndoBudget &UndoBudget::of(QTextDocument &document)
{
    if (auto *budget = document.findChild<UndoBudget *>(QString(), Qt::FindDirectChildrenOnly))
        return *budget;
    return *new UndoBudget(document); // owned by the document
}

void UndoBudget::makeRoomForReplacement(qsizetype removedUnits, qsizetype insertedUnits)
{
    const qint64 cost = (qint64(removedUnits) + insertedUnits) * qint64(sizeof(char16_t));
    if (m_held > 0 && m_held + cost > m_limit) {
        // QTextDocument cannot drop single steps: all older ones go, the newest stays. Clearing
        // the stacks is not enough either: while undo is on, the document keeps every text it
        // ever held. Setting its own text again starts it afresh, without history.
        m_document.setPlainText(m_document.toRawText());
        m_held = m_largest = 0;
    }
    m_held += cost;
    m_largest = std::max(m_largest, cost);
}
