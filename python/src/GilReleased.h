#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

// Lets other threads run Python while this one works; the work between must not touch Python
// objects that others can reach.
class GilReleased
{
public:
    GilReleased() : m_state(PyEval_SaveThread()) {}
    ~GilReleased() { PyEval_RestoreThread(m_state); }
    GilReleased(const GilReleased &) = delete;
    GilReleased &operator=(const GilReleased &) = delete;

private:
    PyThreadState *m_state;
};
