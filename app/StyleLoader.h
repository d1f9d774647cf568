#pragma once

#include <QString>

class QApplication;

// Applies a named look: the style sheet embedded as ":/styles/<NAME>" (the name in capitals)
// on the Fusion style. When there is no such sheet it says so ("找不到界面风格“<name>”") and
// leaves the standard look; returns whether the look was applied.
bool applyStyle(QApplication &application, const QString &styleName);
