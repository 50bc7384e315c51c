/*
 * Implements a GDI-style drawing context on Qt regions and transforms: drawing attributes (pen,
 * brush, font, background, text spacing and alignment), a clip kept in device coordinates, a
 * logical-to-device transform and a stack of saved states. Text sizes and metrics come from the
 * shared TextService, which measures at kMeasureDpi. CurrentFont converts those measurements to
 * device pixels for the current text DPI and caches the result until the font or DPI changes.
 * SaveDC and RestoreDC snapshot and restore the fields in SavedState, and StretchDraw uses that
 * pair to play a Metafile into a rectangle with fresh attributes and a nested clip.
 */
#include "platform/gdi/canvas.h"

#include "platform/gdi/metafile.h"
#include "platform/text/char_class.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gdi {

// Snapshot pushed by SaveDC, holding every attribute RestoreDC puts back. The cached device font
// is not part of it, since CurrentFont checks the cache against font_ and the DPI.
struct Canvas::SavedState {
    TPen pen;
    TBrush brush;
    TFont font;
    TBkMode bkMode;
    TColor bkColor;
    int charExtra;
    int justifyExtra;
    int justifyBreaks;
    unsigned textAlign;
    TPoint penPos;
    std::optional<QRegion> clip;
    QTransform transform;
    std::optional<QRegion> metaClip;
    int textDpi;
};

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

// Copies the brush into the background. Only a solid brush with no pattern makes the background
// opaque in the brush colour. Any other brush keeps the old bkColor_ but turns the background
// transparent.
void Canvas::SyncBackgroundToBrush() {
    if (brush_.Style == bsSolid && brush_.Pattern.isNull()) {
        bkMode_ = bkOpaque;
        bkColor_ = brush_.Color;
    } else {
        bkMode_ = bkTransparent;
    }
}

void Canvas::SetBrush(const TBrush& brush) {
    brush_ = brush;
    SyncBackgroundToBrush();
}

// Setting a colour on a clear brush makes it solid, so after this call the brush is never clear.
void Canvas::SetBrushColor(TColor c) {
    brush_.Color = c;
    if (brush_.Style == bsClear) brush_.Style = bsSolid;
    SyncBackgroundToBrush();
}

void Canvas::SetBrushStyle(TBrushStyle s) {
    brush_.Style = s;
    SyncBackgroundToBrush();
}

// A break count of zero or less turns justification off and clears the extra too, so both fields
// read zero.
void Canvas::SetTextJustification(int extra, int breakCount) {
    if (breakCount <= 0) {
        justifyExtra_ = 0;
        justifyBreaks_ = 0;
    } else {
        justifyExtra_ = extra;
        justifyBreaks_ = breakCount;
    }
}

// Text is clipped to r, and unless the brush is clear the opaque option is requested as well.
void Canvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
    unsigned options = ETO_CLIPPED;
    if (brush_.Style != bsClear) options |= ETO_OPAQUE;
    ExtTextOut(x, y, options, &r, text);
}

namespace {

// Keeps absurd sizes from a damaged template from reaching the font engine.
constexpr int kMaxCharHeight = 20000;

// Computes a*b/c in 64 bits, rounding halves away from zero and clamping to ±0x7FFFFFFF; a zero c
// yields 0. Example: 7*1/2 gives p 7 and q (14+2)/4 = 4. With a of -7 the sign is reapplied,
// giving -4.
int ClampedMulDiv(long long a, int b, int c) {
    if (c == 0) return 0;
    const long long p = a * b;
    const long long q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(c));
    const long long r = ((p < 0) != (c < 0)) ? -q : q;
    return static_cast<int>(std::clamp<long long>(r, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
}

} // namespace

// Returns the em (character height without internal leading) in kMeasureDpi units, taken from
// Height if it is non-zero, else from Size. A negative Height is a character height at the text
// DPI and is rescaled. A positive Height is a cell height that TextService turns into an em. Size
// is in points, 72 per inch, with the same sign rule. Example: Height -16 with TextDpiY equal to
// kMeasureDpi gives em 16.
int Canvas::LogicalCharHeight(const TFont& font) {
    const int dpi = std::max(1, TextDpiY());
    // No character may end up taller than kMaxCharHeight device pixels.
    const int maxEm =
        std::clamp(ClampedMulDiv(kMaxCharHeight, kMeasureDpi, dpi), 1, TextService::kMaxEm);
    const bool fixed = UsesFixedTextMetrics();
    TextService& service = TextService::Instance();
    int em;
    if (font.Height < 0) {
        // Negating through long long keeps INT_MIN from overflowing.
        em = ClampedMulDiv(-static_cast<long long>(font.Height), kMeasureDpi, dpi);
    } else if (font.Height > 0) {
        em = service.EmForCellHeight(font.Name, font.Bold, font.Italic,
                                     ClampedMulDiv(font.Height, kMeasureDpi, dpi), fixed);
    } else if (font.Size > 0) {
        em = ClampedMulDiv(font.Size, kMeasureDpi, 72);
    } else if (font.Size < 0) {
        em = service.EmForCellHeight(
            font.Name, font.Bold, font.Italic,
            ClampedMulDiv(-static_cast<long long>(font.Size), kMeasureDpi, 72), fixed);
    } else {
        em = 12; // the default character height
    }
    // The clamp keeps the em at least 1 and small enough that no character exceeds kMaxCharHeight
    // device pixels.
    return std::clamp(em, 1, maxEm);
}

// Character height in device pixels at TextDpiY. A negative Height is taken as pixels directly,
// Size in points is rescaled from 72 per inch, and the other cases go through LogicalCharHeight
// and back from kMeasureDpi. The result always lies between 1 and kMaxCharHeight.
int Canvas::CharHeightPixels(const TFont& font) {
    const int dpi = TextDpiY();
    int em;
    if (font.Height < 0) {
        em = static_cast<int>(
            std::min<long long>(-static_cast<long long>(font.Height), kMaxCharHeight));
    } else if (font.Height == 0 && font.Size > 0) {
        em = ClampedMulDiv(font.Size, dpi, 72);
    } else {
        em = ClampedMulDiv(LogicalCharHeight(font), dpi, kMeasureDpi);
    }
    return std::clamp(em, 1, kMaxCharHeight);
}

// Returns the font scaled to the device, rebuilding it only when the DPI or one of the compared
// font fields changed. The returned reference points at deviceFont_, which the next rebuild
// replaces.
const Canvas::DeviceFont& Canvas::CurrentFont() {
    const int dpiX = std::max(1, TextDpiX());
    const int dpiY = std::max(1, TextDpiY());
    if (deviceFont_.Face && deviceFontDpiX_ == dpiX && deviceFontDpiY_ == dpiY &&
        deviceFontFor_.Height == font_.Height && deviceFontFor_.Size == font_.Size &&
        deviceFontFor_.Bold == font_.Bold && deviceFontFor_.Italic == font_.Italic &&
        deviceFontFor_.Escapement == font_.Escapement && deviceFontFor_.Name == font_.Name)
        return deviceFont_;

    const int em = LogicalCharHeight(font_);
    TextService& service = TextService::Instance();
    DeviceFont f;
    // With fixed text metrics, every name, weight and slant maps to one synthetic face of the
    // given em.
    f.Face = UsesFixedTextMetrics() ? service.FixedMetricsFont(em)
                                    : service.Font(font_.Name, em, font_.Bold, font_.Italic);
    // Text nearer to upright than to level runs along the device's y axis.
    const double angle = (font_.Escapement % 3600) / 10.0 * 3.14159265358979323846 / 180.0;
    // Escapement is in tenths of a degree. For example, 900 gives 90 degrees, where cos 0 is
    // smaller than sin 1, so the text counts as upright and along becomes dpiY.
    const bool level = std::abs(std::cos(angle)) >= std::abs(std::sin(angle));
    const int along = level ? dpiX : dpiY;
    const int across = level ? dpiY : dpiX;
    const TTextMetric& m = f.Face->Metrics();
    // Vertical metrics scale with the DPI across the text, and widths with the DPI along it.
    f.Metrics.Height = MulDiv(m.Height, across, kMeasureDpi);
    f.Metrics.Ascent = MulDiv(m.Ascent, across, kMeasureDpi);
    // Descent is derived rather than scaled separately, so Ascent plus Descent equals Height after
    // rounding.
    f.Metrics.Descent = f.Metrics.Height - f.Metrics.Ascent;
    f.Metrics.InternalLeading = MulDiv(m.InternalLeading, across, kMeasureDpi);
    f.Metrics.ExternalLeading = MulDiv(m.ExternalLeading, across, kMeasureDpi);
    f.Metrics.AveCharWidth = MulDiv(m.AveCharWidth, along, kMeasureDpi);
    f.Metrics.MaxCharWidth = MulDiv(m.MaxCharWidth, along, kMeasureDpi);
    f.AlongDpi = along;
    // PixelSize is the glyph size in across-axis pixels. XScale stretches it to the along axis
    // when the two DPIs differ: dpiX 300 and dpiY 150 on level text give 2.0.
    f.PixelSize = double(f.Face->Em()) * across / kMeasureDpi;
    f.XScale = double(along) / across;
    deviceFont_ = std::move(f);
    deviceFontFor_ = font_;
    deviceFontDpiX_ = dpiX;
    deviceFontDpiY_ = dpiY;
    return deviceFont_;
}

void Canvas::TextLayout(std::string_view text, TextRun& run) {
    const DeviceFont& f = CurrentFont();
    f.Face->Layout(text, Spacing(), f.AlongDpi, run);
}

TextRun Canvas::TextLayout(std::string_view text) {
    TextRun run;
    TextLayout(text, run);
    return run;
}

// Offset that moves the reference point to the text's top-left corner. TA_CENTER shares the
// TA_RIGHT bit and TA_BASELINE shares the TA_BOTTOM bit, so the combined flags are tested first.
// Left and top alignment leave the offset at zero. Example: width 41 centred gives X of -20.
TPoint Canvas::AlignmentOffset(int width, const TTextMetric& m) const {
    TPoint offset;
    if ((textAlign_ & TA_CENTER) == TA_CENTER) {
        offset.X = -width / 2;
    } else if (textAlign_ & TA_RIGHT) {
        offset.X = -width;
    }
    if ((textAlign_ & TA_BASELINE) == TA_BASELINE) {
        offset.Y = -m.Ascent;
    } else if (textAlign_ & TA_BOTTOM) {
        offset.Y = -m.Height;
    }
    return offset;
}

TSize Canvas::TextExtent(std::string_view text) {
    const DeviceFont& f = CurrentFont();
    return TSize{f.Face->Width(text, Spacing(), f.AlongDpi), f.Metrics.Height};
}

// Measures text split at CR, LF or CRLF: the width of the widest line, and a height of line count
// times the font's Height. Example: "ab\r\ncd\n" holds two breaks, so it has three lines, the last
// one empty.
TSize Canvas::MultiLineTextExtent(std::string_view text) {
    TSize result;
    const int lineHeight = TextMetrics().Height;
    std::size_t start = 0;
    int lines = 0;
    while (true) {
        std::size_t end = start;
        // Steps with text::NextChar so that a multi-byte character is never split.
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            end = text::NextChar(text, end);
        result.cx = std::max(result.cx, TextWidth(text.substr(start, end - start)));
        ++lines;
        if (end >= text.size()) break;
        // A CRLF pair counts as one break.
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
        // A break at the very end still starts an (empty) line, as DrawText counts it.
    }
    result.cy = lines * lineHeight;
    return result;
}

TTextMetric Canvas::TextMetrics() {
    return CurrentFont().Metrics;
}

// --- Clipping -----------------------------------------------------------------

void Canvas::SelectClipRegion(const QRegion& region) {
    // The clip is kept in device coordinates, so the region is mapped through the transform and
    // then limited to the metafile clip during playback.
    QRegion mapped = transform_.isIdentity() ? region : transform_.map(region);
    if (metaClip_) mapped &= *metaClip_;
    clip_ = mapped;
    ClipChanged();
}

// Narrows the current clip. With no clip yet, it starts from the metafile clip if there is one,
// else from the rectangle alone.
void Canvas::IntersectClipRect(const TRect& r) {
    QRegion mapped =
        transform_.isIdentity() ? QRegion(ToQRect(r)) : transform_.map(QRegion(ToQRect(r)));
    if (clip_) {
        clip_ = *clip_ & mapped;
    } else {
        clip_ = metaClip_ ? (*metaClip_ & mapped) : mapped;
    }
    ClipChanged();
}

// With no clip, the whole device surface is the base, so excluding a rectangle always leaves an
// explicit clip.
void Canvas::ExcludeClipRect(const TRect& r) {
    QRegion mapped =
        transform_.isIdentity() ? QRegion(ToQRect(r)) : transform_.map(QRegion(ToQRect(r)));
    const TSize size = DeviceSize();
    QRegion base = clip_ ? *clip_ : QRegion(0, 0, size.cx, size.cy);
    clip_ = base - mapped;
    ClipChanged();
}

void Canvas::RemoveClipRegion() {
    // Falls back to the clip that bounds metafile playback, or to no clip outside StretchDraw.
    clip_ = metaClip_;
    ClipChanged();
}

// Bounding box of the clip in logical coordinates. With a rotating transform, the inverse-mapped
// box can be larger than the clip.
TRect Canvas::ClipBox() const {
    QRect box;
    if (clip_) {
        box = clip_->boundingRect();
    } else {
        const TSize size = DeviceSize();
        box = QRect(0, 0, size.cx, size.cy);
    }
    if (!transform_.isIdentity()) box = transform_.inverted().mapRect(box);
    return FromQRect(box);
}

// Empty rectangles are never visible. Otherwise the device-space rectangle is tested against the
// clip, or against the device surface when there is no clip.
bool Canvas::RectVisible(const TRect& r) const {
    if (r.IsEmpty()) return false;
    QRect q = ToQRect(r);
    if (!transform_.isIdentity()) q = transform_.mapRect(q);
    if (clip_) return clip_->intersects(q);
    const TSize size = DeviceSize();
    return QRect(0, 0, size.cx, size.cy).intersects(q);
}

// Returns the new stack depth, starting at 1, which RestoreDC accepts as a level.
int Canvas::SaveDC() {
    saved_.push_back(SavedState{pen_, brush_, font_, bkMode_, bkColor_, charExtra_, justifyExtra_,
                                justifyBreaks_, textAlign_, penPos_, clip_, transform_, metaClip_,
                                textDpi_});
    return static_cast<int>(saved_.size());
}

// Positive levels are absolute depths, and negative ones count back from the top: with 3 saved
// states, -1 targets 3 and -3 targets 1. The target and every state above it are dropped. An
// out-of-range level returns false and changes nothing.
bool Canvas::RestoreDC(int level) {
    const int count = static_cast<int>(saved_.size());
    const int target = level < 0 ? count + level + 1 : level;
    if (target < 1 || target > count) return false;
    // Compared before the move, because the moved-from state can no longer be read.
    const bool transformDiffers = saved_[target - 1].transform != transform_;
    SavedState s = std::move(saved_[target - 1]);
    saved_.resize(target - 1);
    pen_ = s.pen;
    brush_ = s.brush;
    font_ = s.font;
    bkMode_ = s.bkMode;
    bkColor_ = s.bkColor;
    charExtra_ = s.charExtra;
    justifyExtra_ = s.justifyExtra;
    justifyBreaks_ = s.justifyBreaks;
    textAlign_ = s.textAlign;
    penPos_ = s.penPos;
    clip_ = std::move(s.clip);
    transform_ = s.transform;
    metaClip_ = std::move(s.metaClip);
    textDpi_ = s.textDpi;
    // TransformChanged runs only when the transform actually differs; ClipChanged runs on every
    // successful restore.
    if (transformDiffers) TransformChanged();
    ClipChanged();
    return true;
}

// Plays the metafile scaled into target, drawing nothing for an empty picture or target. The
// picture's units map onto target by a scale and offset applied before the canvas's own transform.
// The whole state is saved first and restored afterwards, so nothing the picture selects outlasts
// playback.
void Canvas::StretchDraw(const TRect& target, const Metafile& metafile) {
    if (metafile.Width() <= 0 || metafile.Height() <= 0 || target.IsEmpty()) return;
    const int level = SaveDC();
    // Example: a 200x100 metafile drawn into a 400x100 target at (10,20) scales x by 2 and y by 1
    // and moves the origin to (10,20).
    const QTransform local(double(target.Width()) / metafile.Width(), 0, 0,
                           double(target.Height()) / metafile.Height(), target.Left, target.Top);
    // The picture starts with fresh drawing objects, and cannot paint outside
    // the clip it was played into.
    metaClip_ = clip_;
    // In Qt's row-vector convention, this applies local first and then the outer transform.
    transform_ = local * transform_;
    // Text inside the picture is measured at the picture's DPI.
    textDpi_ = metafile.Dpi();
    TransformChanged();
    pen_ = TPen{};
    brush_ = TBrush{};
    font_ = TFont{};
    bkMode_ = bkOpaque;
    bkColor_ = clWhite;
    charExtra_ = 0;
    justifyExtra_ = 0;
    justifyBreaks_ = 0;
    textAlign_ = TA_LEFT | TA_TOP;
    penPos_ = TPoint{};
    metafile.PlayOn(*this);
    RestoreDC(level);
}

} // namespace gdi
