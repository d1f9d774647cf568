#pragma once

#include <QFont>

// The faces the window draws in. Simplified and traditional text share the same CJK family, but
// each in the face of its readers' glyph shapes (骨, 写 and 。 differ), so the box that holds
// traditional text is drawn in the traditional face.

// The window's font: SimSun where it is installed, else the CJK faces that read well at 13 pixels,
// all of them simplified faces.
QFont windowFont();

// The box of traditional text: the Hong Kong face for the Hong Kong standards, else the Taiwan
// one, first, then the window's font.
QFont traditionalBoxFont(bool hongKong);
