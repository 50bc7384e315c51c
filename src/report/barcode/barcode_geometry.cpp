/*
 * Works out how a barcode object's bars come out on a device. frBarCodeGeometryAt turns the
 * object's natural length times its zoom into dots at `dpi` and hands that room to
 * frBarCodeGeometryIn. That function lays the value out through the view, rounds the stretch per
 * module to whole dots from one dot on, converts to millimetres, and attaches the symbology's
 * floor from frBarCodeMinimumModule. A settings problem, a blank value or an encoder error gives
 * no geometry.
 */
#include "report/barcode/barcode_geometry.h"

#include "platform/gdi/units.h"
#include "platform/rtl/sysutils.h"
#include "report/barcode/barcode_view.h"

#include <algorithm>
#include <cmath>

double frBarCodeMinimumModule(std::uint8_t barType, const std::string& value, bool thermal,
                              std::string* name) {
    const auto named = [name](const char* n, double mm) {
        if (name) *name = n;
        return mm;
    };
    switch (barType) {
    case bcCodeEAN8:
    case bcCodeEAN13:
    case bcCodeUPC_A:
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5:
        // The nominal floor; thermal stock is allowed two dots at 203 dpi.
        return named("EAN/UPC", thermal ? 0.25 : 0.264);
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C:
        return named("GS1-128", 0.495);
    case bcCode_2_5_interleaved: {
        const std::string digits = rtl::Trim(value);
        // After trimming, a value of either 13 or 14 characters is held to the ITF-14 floor.
        if (digits.size() == 14 || digits.size() == 13) return named("ITF-14", 0.495);
        break;
    }
    default:
        break;
    }
    // Cleared so a caller reusing the string is not left with an earlier family's name.
    if (name) name->clear();
    return 0;
}

std::optional<TfrBarCodeGeometry> frBarCodeGeometryIn(TfrBarCodeView& view,
                                                      const std::string& value, double roomDots,
                                                      int dpi, bool thermal) {
    if (dpi <= 0 || !view.SettingsProblem().empty() || rtl::Trim(value).empty())
        return std::nullopt;
    TfrBarCodeLayout layout;
    try {
        layout = view.LayOut(value);
    } catch (const EBarcodeError&) {
        return std::nullopt;
    }
    // An empty pattern would divide by zero below.
    if (layout.Natural <= 0) return std::nullopt;
    TfrBarCodeGeometry g;
    // One unit a module (the object's own encoding).
    g.Modules = layout.Natural;
    const double stretch = roomDots / layout.Natural;
    // As the bars are painted: whole dots from one dot a module on.
    g.Exact = stretch >= 1;
    // Example: 95 modules in 300 dots gives a stretch of 3.16, so 3 dots a module. At 203 dpi that
    // is 3 × 25.4 / 203 ≈ 0.375 mm a module and about 35.7 mm in all.
    g.ModuleDots = g.Exact ? std::round(stretch) : stretch;
    g.ModuleMm = g.ModuleDots * 25.4 / dpi;
    g.LengthMm = g.ModuleMm * g.Modules;
    g.MinimumMm = frBarCodeMinimumModule(view.BarType, value, thermal, &g.Symbology);
    return g;
}

std::optional<TfrBarCodeGeometry>
frBarCodeGeometryAt(TfrBarCodeView& view, const std::string& value, int dpi, bool thermal) {
    if (dpi <= 0 || !view.SettingsProblem().empty() || rtl::Trim(value).empty())
        return std::nullopt;
    int natural = 0;
    try {
        // Laid out here only for its length; frBarCodeGeometryIn lays it out again with the room
        // found from it.
        natural = view.LayOut(value).Natural;
    } catch (const EBarcodeError&) {
        return std::nullopt;
    }
    // The object prints its natural length times its zoom, in units.
    const double units = std::round(natural * view.Zoom);
    // Units become dots through the units-per-inch constant, then the same path as an explicit
    // room.
    return frBarCodeGeometryIn(view, value, units * dpi / gdi::kUnitsPerInch, dpi, thermal);
}
