/*
 * Turns pattern text into turned, placed polygons. The pattern's width comes from the element
 * widths. The turned box is shifted by quadrant so it lies right of and below (left, top). Each
 * character then becomes one element with four corners.
 */
#include "report/barcode/barcode_layout.h"

#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace barcode {

namespace {

int RoundToInt(double v) {
    return static_cast<int>(rtl::Round(v));
}

} // namespace

gdi::TRect LaidElement::Area() const {
    gdi::TRect box{Corners[0].X, Corners[0].Y, Corners[0].X, Corners[0].Y};
    for (const gdi::TPoint& p : Corners) {
        box.Left = std::min(box.Left, p.X);
        box.Top = std::min(box.Top, p.Y);
        box.Right = std::max(box.Right, p.X);
        box.Bottom = std::max(box.Bottom, p.Y);
    }
    // Corners are inclusive (the last unit is x + width − 1), so one is added for an exclusive
    // right and bottom.
    ++box.Right;
    ++box.Bottom;
    return box;
}

Layout LayOutPattern(std::string_view pattern, const ElementWidths& widths, double angle,
                     int height, int left, int top) {
    // An angle read from a damaged template must not turn into undefined coordinates.
    if (!std::isfinite(angle)) Fail(std::string(ClassName) + ": wrong Angle");
    const double a = angle / 180.0 * std::numbers::pi;
    const double s = std::sin(a);
    const double c = std::cos(a);
    Layout layout;
    layout.Width = PatternWidth(pattern, widths);
    const int W = layout.Width;
    const int H = height;

    // Moves the turned W x H box right of and below (left, top).
    int ox = left;
    int oy = top;
    // The quadrant follows the signs of sin and cos. These are not exactly zero at right angles:
    // at 90° cos is a tiny positive value, so this branch lowers the origin by W.
    if (s >= 0 && c >= 0) {
        oy += RoundToInt(W * s);
    } else if (s >= 0) {
        ox += -RoundToInt(W * c);
        oy += RoundToInt(W * s - H * c);
    } else if (c >= 0) {
        ox += -RoundToInt(H * s);
    } else {
        ox += -RoundToInt(W * c) - RoundToInt(H * s);
        oy += -RoundToInt(H * c);
    }
    const auto corner = [&](int px, int py) {
        return gdi::TPoint{ox + RoundToInt(px * c + py * s), oy + RoundToInt(-px * s + py * c)};
    };

    layout.Elements.reserve(pattern.size());
    int x = 0;
    for (char ch : pattern) {
        const Element e = GetElementWidth(ch, widths);
        // Widened to avoid overflow; truncation toward zero keeps a negative height's short bars
        // growing upward. For example, H = 50 gives 20.
        const int h =
            e.kind == lkShortBar ? static_cast<int>(static_cast<long long>(H) * 2 / 5) : H;
        layout.Elements.push_back(LaidElement{
            {corner(x, 0), corner(x, h), corner(x + e.width - 1, h), corner(x + e.width - 1, 0)},
            e.kind});
        // Elements abut: each starts where the previous one's width ends.
        x += e.width;
    }
    return layout;
}

} // namespace barcode
