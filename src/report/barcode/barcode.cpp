/*
 * TfrBarcode holds a barcode's settings and turns its text into bars on a canvas. BuildPattern
 * clamps Ratio to the type's range, checks the element widths and encodes FSourceText into a
 * pattern string, writing the possibly rewritten text back to FText. Width, SetWidth, LayOut and
 * DrawBarcode each build the pattern afresh. Setters store a value and call NotifyChange, which
 * runs OnChange, and most of them skip unchanged values.
 */
#include "report/barcode/barcode.h"

#include "platform/gdi/canvas.h"
#include "report/barcode/barcode_layout.h"
#include "report/barcode/barcode_pattern.h"

#include <vector>

namespace {

// Module widths a barcode accepts, in device units.
constexpr int MinModul = 1;
constexpr int MaxModul = 49;

// Stores a changed value and tells the owner; an unchanged one changes nothing.
template <class T> void ChangeAndNotify(TfrBarcode& barcode, T& field, const T& value) {
    // Uses ==, so a double such as Ratio notifies on any change at all, however small.
    if (value == field) return;
    field = value;
    barcode.NotifyChange();
}

} // namespace

TfrBarcode::TfrBarcode() = default;

void TfrBarcode::Assign(const TfrBarcode* Source) {
    if (!Source) return;
    FHeight = Source->FHeight;
    FText = Source->FText;
    FSourceText = Source->FSourceText;
    FTop = Source->FTop;
    FLeft = Source->FLeft;
    FModul = Source->FModul;
    FRatio = Source->FRatio;
    FTyp = Source->FTyp;
    FCheckSum = Source->FCheckSum;
    FAngle = Source->FAngle;
    FColor = Source->FColor;
    FColorBar = Source->FColorBar;
    FCheckSumMethod = Source->FCheckSumMethod;
    // OnChange is copied too, so the copy notifies the same owner.
    OnChange = Source->OnChange;
}

void TfrBarcode::NotifyChange() {
    if (OnChange) OnChange(this);
}

void TfrBarcode::SetHeight(int Value) {
    ChangeAndNotify(*this, FHeight, Value);
}

void TfrBarcode::SetText(const std::string& Value) {
    // FSourceText is stored even when Text is unchanged. E.g. after a build rewrote "123" to
    // "1234", SetText("1234") makes "1234" the new source without notifying.
    FSourceText = Value;
    ChangeAndNotify(*this, FText, Value);
}

void TfrBarcode::SetTop(int Value) {
    ChangeAndNotify(*this, FTop, Value);
}

void TfrBarcode::SetLeft(int Value) {
    ChangeAndNotify(*this, FLeft, Value);
}

void TfrBarcode::SetModul(int Value) {
    // Widths outside 1..49, e.g. 0 or 50, are ignored without notifying.
    if (Value < MinModul || Value > MaxModul) return;
    FModul = Value;
    NotifyChange(); // even when unchanged
}

void TfrBarcode::SetRatio(double Value) {
    ChangeAndNotify(*this, FRatio, Value);
}

void TfrBarcode::SetTyp(TfrBarcodeType Value) {
    ChangeAndNotify(*this, FTyp, Value);
}

void TfrBarcode::SetCheckSum(bool Value) {
    ChangeAndNotify(*this, FCheckSum, Value);
}

void TfrBarcode::SetAngle(double Value) {
    ChangeAndNotify(*this, FAngle, Value);
}

std::string TfrBarcode::BuildPattern() {
    double low, high;
    // Clamping goes through SetRatio, so a build can fire OnChange. A type past the table, or one
    // with no known range, leaves Ratio alone.
    if (FTyp < BarcodeTypeCount && barcode::RatioRange(FTyp, low, high)) {
        if (FRatio < low)
            SetRatio(low);
        else if (FRatio > high)
            SetRatio(high);
    }
    barcode::ComputeElementWidths(FModul, FRatio); // refuses unusable widths up front

    std::string text = FSourceText;
    std::string pattern;
    pattern.reserve(32 + FSourceText.size() * 12);
    try {
        barcode::EncodePattern({FTyp, FCheckSum, FCheckSumMethod}, text, pattern);
    } catch (const EBarcodeError&) {
        FText = text; // keeps whatever rewriting happened before the failure
        throw;
    }
    FText = text;
    return pattern;
}

int TfrBarcode::Width() {
    const std::string pattern = BuildPattern();
    return barcode::PatternWidth(pattern, barcode::ComputeElementWidths(FModul, FRatio));
}

void TfrBarcode::SetWidth(int Value) {
    // The current Modul is scaled by the wanted width over the current width, in 64-bit. E.g.
    // Modul 2, width 190, Value 300 give 600 / 190 = 3. A zero width, or a result outside 1..49,
    // leaves Modul unchanged. Width throws on text the type cannot carry.
    const long long total = Width();
    if (total > 0) {
        const long long modul = FModul * static_cast<long long>(Value) / total;
        if (modul >= MinModul && modul <= MaxModul) SetModul(static_cast<int>(modul));
    }
}

namespace {

// Puts the canvas's font, pen and brush back however painting ends.
class CanvasToolsGuard {
public:
    explicit CanvasToolsGuard(gdi::Canvas& canvas)
        : canvas_(canvas), font_(canvas.Font()), pen_(canvas.Pen()), brush_(canvas.Brush()) {}
    ~CanvasToolsGuard() {
        canvas_.SetFont(font_);
        canvas_.SetPen(pen_);
        canvas_.SetBrush(brush_);
    }
    CanvasToolsGuard(const CanvasToolsGuard&) = delete;
    CanvasToolsGuard& operator=(const CanvasToolsGuard&) = delete;

private:
    gdi::Canvas& canvas_;
    gdi::TFont font_;
    gdi::TPen pen_;
    gdi::TBrush brush_;
};

} // namespace

barcode::Layout TfrBarcode::LayOut() {
    const std::string pattern = BuildPattern();
    return barcode::LayOutPattern(pattern, barcode::ComputeElementWidths(FModul, FRatio), FAngle,
                                  FHeight, FLeft, FTop);
}

void TfrBarcode::DrawBarcode(gdi::Canvas& ACanvas) {
    const barcode::Layout layout = LayOut();
    // The guard is made after LayOut, so if encoding throws, the canvas's tools are neither saved
    // nor changed.
    CanvasToolsGuard guard(ACanvas);
    for (const barcode::LaidElement& e : layout.Elements) {
        // Bars take FColorBar and spaces take FColor.
        const gdi::TColor colour = e.IsBar() ? FColorBar : FColor;
        if (colour == gdi::clNone) continue; // a transparent colour paints nothing
        ACanvas.SetPen(gdi::TPen{colour, 1, gdi::psSolid, gdi::pmCopy});
        ACanvas.SetBrush(gdi::TBrush{colour, gdi::bsSolid, {}});
        // Each element is filled as a polygon from its corners, so bars rotated by any Angle are
        // painted the same way.
        ACanvas.Polygon(std::vector<gdi::TPoint>(e.Corners.begin(), e.Corners.end()));
    }
}
