#include "BusyCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

namespace
{

// Eats the user's input while the events that came in during the work are taken. Releases pass:
// without their press they do nothing, and a press whose release never came would leave a box
// selecting as the mouse moves.
class InputDrop : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
};

void dropPendingInput()
{
    InputDrop drop;
    QCoreApplication::instance()->installEventFilter(&drop);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&drop);
}

} // namespace

int BusyCursor::s_depth = 0;

BusyCursor::BusyCursor(bool workIsLong) : m_shown(workIsLong)
{
    if (!m_shown)
        return;
    ++s_depth;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    if (!m_shown)
        return;
    if (--s_depth == 0)
        dropPendingInput();
    QGuiApplication::restoreOverrideCursor();
}
