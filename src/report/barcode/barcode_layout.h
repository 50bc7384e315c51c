#pragma once

// Stage two of the encoder: pattern text -> bars and spaces as plain data,
// placed and turned as they are painted. Whoever draws a barcode (the
// encoder on a canvas, the barcode object on a page) draws from this list,
// made once per paint.

#include "platform/gdi/geometry.h"
#include "report/barcode/barcode_pattern.h"

#include <array>
#include <string_view>
#include <vector>

namespace barcode {

// One bar or space: the four corners of its polygon, in the order it is
// outlined, and what it is.
struct LaidElement {
    std::array<gdi::TPoint, 4> Corners;
    LineKind Kind;

    bool IsBar() const { return Kind != lkSpace; }
    // The units it covers when outlined by a 1-unit pen and filled: its
    // corners' box, right and bottom exclusive.
    gdi::TRect Area() const;
};

struct Layout {
    int Width = 0; // the pattern's length in units, before turning
    std::vector<LaidElement> Elements;
};

// Lays the pattern out element by element: `height` units high (a negative
// height grows up from `top`; short bars take two fifths of it from the
// top), turned by `angle` degrees counter-clockwise, with the turned box
// right of and below (left, top). Throws EBarcodeError for an angle that is
// not a finite number or a character outside the pattern alphabet.
Layout LayOutPattern(std::string_view pattern, const ElementWidths& widths, double angle,
                     int height, int left, int top);

} // namespace barcode
