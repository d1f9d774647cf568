#pragma once

#include <QObject>

class QTextDocument;

// Bounds what a box's undo history keeps of whole-text replacements (a conversion, a clear):
// each such step holds the text it removed and the text it inserted. When a new step would
// take the history past the budget, the older steps are dropped first, so the newest one can
// always be taken back. Steps the user types are small and are not counted.
class UndoBudget : public QObject
{
    Q_OBJECT

public:
    // About 256 MiB a box: ample for ordinary texts, and 100 conversions of a 50 MB paste stay
    // well under a gigabyte.
    static constexpr qint64 kDefaultBytes = qint64(256) * 1024 * 1024;

    // The budget of the document, made on first use (owned by the document).
    static UndoBudget &of(QTextDocument &document);

    void setLimit(qint64 bytes) { m_limit = bytes; }
    qint64 limit() const { return m_limit; }

    // The UTF-16 units the largest counted step removed and inserted: how long taking a step back
    // or doing it again may take.
    qint64 largestStepUnits() const { return m_largest / qint64(sizeof(char16_t)); }

    // Call before replacing `removedUnits` UTF-16 units by `insertedUnits` as one step.
    void makeRoomForReplacement(qsizetype removedUnits, qsizetype insertedUnits);

private:
    explicit UndoBudget(QTextDocument &document);

    QTextDocument &m_document;
    qint64 m_limit = kDefaultBytes;
    qint64 m_held = 0;    // bytes the counted steps are estimated to hold
    qint64 m_largest = 0; // bytes of the largest of them
};
