#pragma once
// How a barcode object's bars really come out on a device: every module is
// the same whole number of dots (the nearest to the object's stretch), so a
// module asked as 0.28 mm is 0.25 mm at 203 dpi and the code's length moves
// with it. What the editor shows for the chosen printer and the scan-back
// check holds against the symbology's smallest module.

#include <cstdint>
#include <optional>
#include <string>

class TfrBarCodeView;

struct TfrBarCodeGeometry {
    int Modules = 0;       // the pattern's length in modules
    double ModuleDots = 0; // dots a module takes; whole when Exact
    bool Exact = false;    // one dot a module or more: every edge on a dot
    double ModuleMm = 0;   // as printed
    double LengthMm = 0;   // the bars' length as printed
    double MinimumMm = 0;  // the symbology's smallest module here; 0 for none
    std::string Symbology; // the name that minimum belongs to ("EAN/UPC", ...)
    bool BelowMinimum() const { return MinimumMm > 0 && ModuleMm < MinimumMm - 1e-9; }
};

// The smallest module of a symbology for `value`: EAN/UPC 0.264 mm, 0.25 mm
// on a thermal label printer; GS1-128 and ITF-14 (14 digits of interleaved
// 2 of 5) 0.495 mm; none (0) for the others. `name` gets the family's name.
double frBarCodeMinimumModule(std::uint8_t barType, const std::string& value, bool thermal,
                              std::string* name = nullptr);

// The geometry of the object's code for `value` when `roomDots` dots lie
// along its bars (its length on the device at `dpi`). None for a value or
// settings it cannot encode.
std::optional<TfrBarCodeGeometry> frBarCodeGeometryIn(TfrBarCodeView& view,
                                                      const std::string& value, double roomDots,
                                                      int dpi, bool thermal);

// The same for the object at its own size and zoom, printed at `dpi`.
std::optional<TfrBarCodeGeometry>
frBarCodeGeometryAt(TfrBarCodeView& view, const std::string& value, int dpi, bool thermal);
