#pragma once
// The classic 3-D edges the report windows draw: a raised edge is light at
// the top and left and shadowed at the bottom and right, a sunken one the
// other way round. Colours come from the widget's palette.

#include <QColor>
#include <QPalette>
#include <QRect>

class QPainter;

namespace ui {

QColor ButtonFace(const QPalette& palette);
QColor ButtonHighlight(const QPalette& palette);
QColor ButtonShadow(const QPalette& palette);

// A 1-pixel frame just inside `r`.
void DrawFrame3D(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight);
void DrawRaised(QPainter& p, const QRect& r, const QPalette& palette);
void DrawSunken(QPainter& p, const QRect& r, const QPalette& palette);

} // namespace ui
