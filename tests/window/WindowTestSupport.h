#pragma once

#include "ErrorBox.h"
#include "Unit1.h"

#include <QList>
#include <QTest>

// Collects the error boxes the code under test shows, instead of opening modal dialogs.
class ErrorBoxRecorder
{
public:
    ErrorBoxRecorder()
        : m_previous(setErrorBoxPresenter([this](const ErrorBox &box) { m_boxes.append(box); }))
    {
    }
    ~ErrorBoxRecorder() { setErrorBoxPresenter(m_previous); }
    ErrorBoxRecorder(const ErrorBoxRecorder &) = delete;
    ErrorBoxRecorder &operator=(const ErrorBoxRecorder &) = delete;

    const QList<ErrorBox> &boxes() const { return m_boxes; }

private:
    QList<ErrorBox> m_boxes;
    ErrorBoxPresenter m_previous;
};

template <typename Control = QWidget> Control *control(const QWidget &form, const char *name)
{
    auto *found = form.findChild<Control *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s of the expected kind", name);
    return found;
}

// A shown, active window, as the user meets it.
inline void showAndActivate(QWidget &form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    if (!QTest::qWaitForWindowActive(&form))
        qFatal("the window did not become active");
}
