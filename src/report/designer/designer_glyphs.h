#pragma once
// The designer's glyphs, drawn so the program needs no picture files: one
// per toolbar button (named as the button), shown on the button and on the
// menu item of the same command, and the canvas's object markers.

#include "platform/gdi/colors.h"

#include <QImage>
#include <QString>

// The 16 x 16 glyph of the control `name` (FileBtn1, AlB3, Align7 ...); a
// null image for names without one.
QImage DesignerGlyph(const QString& name);

// A colour button's glyph with its bar in `color` (no colour: outlined only).
QImage ColorButtonGlyph(const QString& name, gdi::TColor color);

enum class TfrMarker { Script, Highlight };
// The small marks drawn on objects that have a script or a highlight.
const QImage& DesignerMarker(TfrMarker marker);
