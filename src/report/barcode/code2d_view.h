#pragma once
// The 2-D code report object (QR Code, Data Matrix, PDF417, Han Xin, Aztec,
// GS1-128, GS1 Data Matrix, GS1 QR Code). Its text is its memo, bracketed
// expressions evaluated at output as in a text object; libzint encodes it,
// and every paint lays the symbol out once, at whole device pixels per
// module, as a list of rectangles and a text line that are then drawn.
// Registered by class name (kind code 10): templates keep their format, and
// a build without the kind names the missing class.

#include "platform/gdi/font.h"
#include "report/barcode/code2d.h"
#include "report/model/view.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The largest module and quiet zone the object paints and the editor offers.
constexpr double frMaxCode2DModule = 10.0; // millimetres
constexpr int frMaxCode2DQuietZone = 50;   // modules

class TfrCode2DView : public TfrView {
public:
    TfrCode2DView();

    std::string ClassName() const override { return "TfrCode2DView"; }

    static const TfrPropertyTable& PropertyTable();
    const TfrPropertyTable& Properties() const override { return PropertyTable(); }

    void Paint(gdi::Canvas& canvas) override;
    void OutputToPage(rtl::TStream& stream) override;
    void ReadRecord(rtl::TStream& stream, int version) override;
    void WriteToStream(rtl::TStream& stream) override;
    // The barcode object's attributes and its own, so an export keeps the
    // symbol's settings.
    void WriteXml(TfrXmlWriter& xml) override;
    // No items of its own in the designer's context menu.
    void AddPopupItems(TfrPopupMenu&) override {}
    // The designer's editor (DesignerEditorHooks().EditCode2DHook).
    void OpenEditor() override;

    // Why the stored settings cannot be painted (a damaged or newer file may
    // hold such values); empty when they can.
    std::string SettingsProblem() const;
    // The symbol with its quiet zone and the pixels a module took at the
    // last paint, in that canvas's pixels (the scan-back check measures what
    // it rendered); empty and 0 when that paint drew no symbol.
    gdi::TRect PaintedSymbol() const { return PaintedSymbol_; }
    double PaintedModulePixels() const { return PaintedModule_; }
    TfrCode2DOptions Options() const;
    // A memo as the text to encode: its lines joined by CR LF.
    static std::string TextOf(const rtl::TStringList& memo);

    uint8_t Symbology = c2dQRCode;
    uint8_t ErrorLevel = 0;  // 0: the symbology's default
    uint16_t SymbolSize = 0; // 0: the smallest that holds the text
    double ModuleSize = 0.5; // millimetres a module; 0: as large as the object holds
    uint8_t QuietZone = 4;   // light modules round the symbol
    bool ShowText = true;    // GS1-128's text under the bars
    double Rotation = 0.0;   // counter-clockwise: 0, 90, 180 or 270
    gdi::TColor BarColor = gdi::clBlack;

private:
    // The text to encode; in the designer a sample where it is not known
    // yet. None when output has nothing to print.
    std::optional<std::string> ValueToPaint() const;
    void PaintEmptyArea();

    gdi::TRect PaintedSymbol_;
    double PaintedModule_ = 0;

    // What a later build stored after our fields, kept so the object saves
    // back as it was read.
    uint16_t StoredVersion_ = 0;
    std::string LaterFields_;
};

// Enters TfrCode2DView in the object registry (once), with its object-bar
// glyph and hint.
void frRegisterCode2DView();

// Why `text` cannot be printed with these options (empty, or libzint's
// reason); empty when it can.
std::string frCode2DValueProblem(const TfrCode2DOptions& options, const std::string& text);

// The sample the designer and the editor show for a text not known yet.
std::string frCode2DPlaceholder(uint8_t symbology);

// Where a symbol goes, in device pixels.
struct TfrCode2DPlacement {
    gdi::TRect Target;       // the symbol is centred in it and never leaves it
    double ModulePixels = 0; // wanted pixels a module (rounded to whole ones); 0: as large as fits
    int QuietZone = 0;       // light modules round the symbol
    int Rotation = 0;        // counter-clockwise: 0, 90, 180, 270
    int TextHeight = 0;      // pixels of the human-readable line (linear symbols); 0: none
    int TextGap = 0;         // pixels between the bars and the line
};

// One paint of a symbol: what is drawn, made once.
struct TfrCode2DLayout {
    gdi::TRect Light;             // the symbol with its quiet zone (inside the target)
    std::vector<gdi::TRect> Dark; // the dark modules, bars across a linear symbol
    double ModulePixels = 0;      // as laid out
    std::string Text;             // empty: no text line
    gdi::TFont Font;
    gdi::TPoint TextOrigin; // top-left of the text cell, in the text's own direction
    bool Empty() const { return Dark.empty(); }
};

// Lays a symbol out. Along a row every module is the same whole number of
// pixels, the nearest to the one asked for (or the largest that fits);
// below one pixel a module (a page shown small) edges go to the nearest
// pixel. When the symbol would not fit at the asked size, the quiet zone is
// given up first, then the module is made smaller. The text line is
// measured on `measure` and shrunk to the symbol's length when longer.
TfrCode2DLayout frLayoutCode2D(gdi::Canvas& measure, const TfrCode2DSymbol& symbol,
                               const TfrCode2DPlacement& placement);

// Draws a layout: the light area in `light` (white for none), the modules
// and the text in `dark`.
void frDrawCode2D(gdi::Canvas& canvas, const TfrCode2DLayout& layout, gdi::TColor light,
                  gdi::TColor dark);
