/*
 * Draws 1-pixel bevel frames in palette colours. DrawFrame3D paints the top and left edges in one
 * colour and the bottom and right edges in another. DrawRaised and DrawSunken pass highlight and
 * shadow to it in opposite orders.
 */
#include "platform/ui/bevel.h"

#include <QPainter>

namespace ui {

QColor ButtonFace(const QPalette& palette) {
    return palette.color(QPalette::Button);
}

QColor ButtonHighlight(const QPalette& palette) {
    return palette.color(QPalette::Light);
}

QColor ButtonShadow(const QPalette& palette) {
    return palette.color(QPalette::Dark);
}

void DrawFrame3D(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    // An empty rectangle draws nothing. Antialiasing is off so each edge stays one sharp pixel.
    // save/restore gives the caller back its painter state unchanged.
    if (r.width() < 1 || r.height() < 1) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    // QRect's bottom() and right() are the last pixel rows inside r, so the whole frame lies
    // within r.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    p.restore();
}

void DrawRaised(QPainter& p, const QRect& r, const QPalette& palette) {
    DrawFrame3D(p, r, ButtonHighlight(palette), ButtonShadow(palette));
}

void DrawSunken(QPainter& p, const QRect& r, const QPalette& palette) {
    DrawFrame3D(p, r, ButtonShadow(palette), ButtonHighlight(palette));
}

} // namespace ui
