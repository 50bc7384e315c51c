/*
 * Base behaviour of report objects: geometry, frame, fill, memo, scripts and band alignment.
 * Fields are exposed to scripts and the designer through a property table built once. A view is
 * painted by StartPaint, which records the canvas and current object and applies band alignment.
 * ScaleForOutput then saves the template geometry in Kept and scales it, and RestoreGeometry must
 * follow, as TfrControl::Paint does. OutputToPage runs the before-print event and script on a copy
 * of the memo, then writes a type code and a versioned record; ReadRecord reads the same layout
 * back, and Assign copies one view into another through that record.
 */
#include "report/model/view.h"

#include "platform/rtl/locale.h"
#include "platform/rtl/scoped_restore.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/char_class.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/model/band_view.h"
#include "report/model/stream_versions.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using gdi::TRect;
using rtl::TVariant;

namespace {

// Every pixel value here goes through rtl::Round, so all geometry shares one rounding rule.
int RoundInt(double v) {
    return static_cast<int>(rtl::Round(v));
}

} // namespace

TfrView::TfrView() {
    // The low byte holds the locale's decimal separator character and the next byte holds 2. With
    // '.' (0x2E) the code is 0x022E.
    FormatCode = static_cast<unsigned char>(rtl::FormatSettings().DecimalSeparator) | (2 << 8);
}

TfrView::~TfrView() {
    // StartPaint stores this pointer as the build state's current object, so it is handed to
    // frForgetCurrentObject before the view goes away.
    frForgetCurrentObject(this);
}

// The hook is looked up each time the editor runs, not when the table is built, so a hook
// installed later is still used. An unset hook makes the editor do nothing.
std::function<void(TfrView&)> TfrView::HookEditor(TfrEditorHook TfrDesignerEditorHooks::*hook) {
    return [hook](TfrView& view) {
        const TfrEditorHook& h = DesignerEditorHooks().*hook;
        if (h) h(view);
    };
}

std::function<void()> TfrView::EditorFor(TfrEditorHook TfrDesignerEditorHooks::*hook) {
    // Captures this, so the returned function must not outlive the view.
    return [this, edit = HookEditor(hook)] { edit(*this); };
}

const TfrPropertyTable& TfrView::PropertyTable() {
    // Built on the first call and shared by every view; it extends the TfrObject table.
    static const TfrPropertyTable table = [] {
        TfrPropertyTableBuilder<TfrView> t(TfrObject::PropertyTable());
        // Band and sub-report objects list no frame, fill, tag or alignment;
        // scripts still reach those by name.
        const auto framed = [](const TfrView& v) { return v.HasFrameProperties(); };
        t.Field("Name", frdtString | frdtOneObject, &TfrView::Name);
        t.Field("Left", frdtSize, &TfrView::Left);
        t.Field("Top", frdtSize, &TfrView::Top);
        t.Field("Width", frdtSize, &TfrView::Width);
        t.Field("Height", frdtSize, &TfrView::Height);
        t.Field("Flags", 0, &TfrView::Flags);
        t.Field("FrameTyp", frdtInteger, &TfrView::FrameTyp).When(framed);
        t.Field("FrameWidth", frdtSize | frdtFloat, &TfrView::FrameWidth).When(framed);
        t.Field("FrameColor", frdtColor, &TfrView::FrameColor).When(framed);
        // Names map to 0-5 in order. This matches the numbering PaintFrame uses, where the
        // static_assert pins psDouble's value 5 to frsDouble.
        t.Field("FrameStyle", frdtEnum, &TfrView::FrameStyle)
            .When(framed)
            .Choices("psSolid;psDash;psDot;psDashDot;psDashDotDot;psDouble", {0, 1, 2, 3, 4, 5});
        t.Field("FillColor", frdtColor, &TfrView::FillColor).When(framed);
        t.Field("Tag", frdtOneObject | frdtHasEditor, &TfrView::Tag)
            .When(framed)
            .Editor(HookEditor(&TfrDesignerEditorHooks::EditTagHook));
        t.Field("BandAlign", frdtEnum, &TfrView::BandAlign)
            .When(framed)
            .Choices("baNone;baLeft;baRight;baCenter;baWidth;baBottom;baTop;baRest",
                     {0, 1, 2, 3, 4, 5, 6, 7});
        t.Field("Visible", frdtBoolean, &TfrView::Visible);
        // The getter returns the memo as one text and the setter replaces the whole memo.
        t.Add(
             "Memo", frdtOneObject | frdtHasEditor,
             [](TfrView& v) { return TVariant(v.Memo.Text()); },
             [](TfrView& v, const TVariant& x) { v.Memo.SetText(x.AsString()); })
            .Editor(HookEditor(&TfrDesignerEditorHooks::EditMemoHook));
        // Read-only.
        t.Add("Memo.Count", 0, [](TfrView& v) { return TVariant(v.Memo.Count()); });
        // Changed through its editor only: scripts cannot reach it.
        t.Add("Restrictions", frdtHasEditor)
            .NotNamed()
            .Editor(HookEditor(&TfrDesignerEditorHooks::EditRestrictionsHook));
        // Reached by name only; kinds list some of them.
        t.Field("GapX", frdtInteger, &TfrView::GapX).NotListed();
        t.Field("GapY", frdtInteger, &TfrView::GapY).NotListed();
        // Stored as the flStretched bit of Flags rather than as a field of its own.
        t.FlagBit("Stretched", frdtBoolean, flStretched).NotListed();
        // Writes the whole text; reads its first line (the field's name).
        t.Add(
             "DataField", frdtString,
             [](TfrView& v) { return TVariant(v.Memo.Count() > 0 ? v.Memo[0] : std::string()); },
             [](TfrView& v, const TVariant& x) { v.Memo.SetText(x.AsString()); })
            .NotListed()
            .ReadsOtherForm();
        return t.Build();
    }();
    return table;
}

TVariant TfrView::CallMethod(const std::string& name, const TVariant& a1, const TVariant& a2,
                             const TVariant& a3) {
    // Memo list methods are tried first under the MEMO prefix, and their result is returned even
    // for HIDE and SHOW.
    TVariant result = CallListMethod(Memo, "MEMO", name, a1, a2, a3);
    if (name == "HIDE") {
        // Goes through WriteProperty so a kind's own Visible writer, such as TfrControl's, also
        // runs.
        WriteProperty("Visible", TVariant(false));
    } else if (name == "SHOW") {
        WriteProperty("Visible", TVariant(true));
    }
    return result;
}

void TfrView::LoadFromBlob(const TfrBlobData&) {}

void TfrView::SetBounds(int left, int top, int width, int height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

// Uses the geometry saved in Kept, so it is only meaningful after ScaleForOutput. For example,
// Left 10, Width 50, ZoomX 2 and ShiftX 5 give (10+50)*2+5 = 125.
int TfrView::ScaledRight() const {
    return RoundInt((Kept.Left + Kept.Width) * ZoomX + ShiftX);
}

int TfrView::ScaledBottom() const {
    return RoundInt((Kept.Top + Kept.Height) * ZoomY + ShiftY);
}

TfrViewGeometry TfrView::Geometry() const {
    return TfrViewGeometry{Left, Top, Width, Height, GapX, GapY, FrameWidth};
}

void TfrView::SetGeometry(const TfrViewGeometry& g) {
    Left = g.Left;
    Top = g.Top;
    Width = g.Width;
    Height = g.Height;
    GapX = g.GapX;
    GapY = g.GapY;
    FrameWidth = g.FrameWidth;
}

void TfrView::ScaleForOutput() {
    // The template geometry is saved before being overwritten, so RestoreGeometry must follow.
    // Outside output mode the zoom is forced to 1 and the shift to 0, so position, size and frame
    // width come out unchanged, though the gaps still grow.
    Kept = Geometry();
    if (!frEngine().OutputMode) {
        ZoomX = ZoomY = 1.0;
        ShiftX = ShiftY = 0;
    }
    // Left and Top are rounded before the shift is added, so the shift is not zoomed.
    Left = RoundInt(Left * ZoomX) + ShiftX;
    Top = RoundInt(Top * ZoomY) + ShiftY;
    Width = RoundInt(Width * ZoomX);
    Height = RoundInt(Height * ZoomY);
    FrameWidth = FrameWidth * ZoomX;

    // hx and hy are half the zoomed frame width; ix and iy are half of one pixel less. For
    // example, width 3.4 at zoom 1 gives hx Round(1.7) = 2 and ix Round(1.2) = 1.
    const double w = Kept.FrameWidth;
    const int hx = RoundInt(w * ZoomX / 2);
    const int hy = RoundInt(w * ZoomY / 2);
    const int ix = RoundInt((w * ZoomX - 1) / 2);
    const int iy = RoundInt((w * ZoomY - 1) / 2);
    // The vertical gap gains half of what the horizontal one gains.
    GapX = RoundInt(Kept.GapX * ZoomX) + hx;
    // hy / 2 is integer division, so an hy of 1 adds nothing to GapY.
    GapY = RoundInt(Kept.GapY * ZoomY) + hy / 2;

    // Right and bottom are pulled in by the outer half-width, and left and top pushed in by the
    // inner one, for each side that has a frame. The +1 makes the right and bottom edges part of
    // the rect.
    int right = ScaledRight();
    int bottom = ScaledBottom();
    if (FrameTyp & frftRight) right -= hx;
    if (FrameTyp & frftBottom) bottom -= hy;
    int left = Left;
    int top = Top;
    if (FrameTyp & frftLeft) left += ix;
    if (FrameTyp & frftTop) top += iy;
    OutputRect = TRect{left, top, right + 1, bottom + 1};
}

void TfrView::RestoreGeometry() {
    // Only the saved geometry is put back; Zoom, Shift and OutputRect keep what ScaleForOutput
    // computed.
    SetGeometry(Kept);
}

void TfrView::PaintFill() {
    const bool outputMode = frEngine().OutputMode;
    // Nothing is drawn on a script pass or without a canvas. Outside output mode, a clNone fill is
    // painted white instead of skipped.
    if (frBuildState().ScriptPass || !Canvas) return;
    if (outputMode && FillColor == gdi::clNone) return;
    // A fresh brush: a pattern left by an earlier painter must not leak in.
    Canvas->SetBrush(
        gdi::TBrush{FillColor == gdi::clNone ? gdi::clWhite : FillColor, gdi::bsSolid, {}});
    Canvas->SetBkMode(gdi::bkOpaque);
    // In output mode, fills from Left/Top to the Kept-based edges. Otherwise it fills the
    // frame-adjusted OutputRect, which is only current after ScaleForOutput.
    if (outputMode) {
        Canvas->FillRect(TRect{Left, Top, ScaledRight(), ScaledBottom()});
    } else {
        Canvas->FillRect(OutputRect);
    }
}

void TfrView::DrawFrameLine(int x1, int y1, int x2, int y2) {
    // Canvas is used unchecked and the pen comes from PaintFrame, so this is only called from
    // PaintFrame after its canvas test.
    gdi::Canvas& c = *Canvas;
    const bool vertical = x1 == x2;
    // A pen of width 0 still draws one pixel.
    const int w = std::max(1, c.Pen().Width);
    // A double frame is three lines FrameWidth apart across the side: the outer and inner ones in
    // the frame colour and the middle one in the fill colour. For example, a vertical side at x
    // 100 with width 2 draws at 98, 100 and 102.
    if (FrameStyle == frsDouble) {
        const int d = RoundInt(FrameWidth);
        const int dx = vertical ? d : 0;
        const int dy = vertical ? 0 : d;
        const gdi::TColor fill = FillColor == gdi::clNone ? gdi::clWhite : FillColor;
        c.MoveTo(x1 - dx, y1 - dy);
        c.LineTo(x2 - dx, y2 - dy);
        c.SetPenColor(fill);
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
        c.SetPenColor(FrameColor);
        c.MoveTo(x1 + dx, y1 + dy);
        c.LineTo(x2 + dx, y2 + dy);
    } else if (c.Pen().Style != gdi::psSolid) {
        // Styled pens are only dashed one pixel wide: draw w thin lines instead.
        c.SetBrush(gdi::TBrush{FillColor, gdi::bsSolid, {}});
        c.SetPenWidth(1);
        // Offsets run from -(w/2) to w-1-(w/2), giving exactly w lines around the side: -2..1 for
        // w 4, and -1..1 for w 3.
        for (int i = -(w / 2); i <= w - 1 - (w / 2); ++i) {
            c.MoveTo(x1 + (vertical ? i : 0), y1 + (vertical ? 0 : i));
            c.LineTo(x2 + (vertical ? i : 0), y2 + (vertical ? 0 : i));
        }
        // The width is put back so the next side starts from the same pen.
        c.SetPenWidth(w);
    } else {
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
    }
}

void TfrView::PaintFrame() {
    const bool outputMode = frEngine().OutputMode;
    if (frBuildState().ScriptPass || !Canvas) return;
    if (outputMode && (FrameTyp & frftAll) == 0) return;
    gdi::Canvas& c = *Canvas;
    c.SetBrush(gdi::TBrush{c.Brush().Color, gdi::bsSolid, {}});
    c.SetPenStyle(gdi::psSolid);
    // Designer only: black one-pixel corner marks at the unscaled box, drawn whether or not any
    // frame side is set.
    if (!outputMode && Width > 0 && Height > 0) {
        const int l = Left, t = Top, r = Left + Width, b = Top + Height;
        c.SetPen(gdi::TPen{gdi::clBlack, 1, gdi::psSolid, gdi::pmCopy});
        c.MoveTo(l, t + 3);
        c.LineTo(l, t);
        c.LineTo(l + 4, t);
        c.MoveTo(l, b - 3);
        c.LineTo(l, b);
        c.LineTo(l + 4, b);
        c.MoveTo(r - 3, t);
        c.LineTo(r, t);
        c.LineTo(r, t + 4);
        c.MoveTo(r - 3, b);
        c.LineTo(r, b);
        c.LineTo(r, b - 4);
    }
    // The frame styles below frsDouble, in order; the double line keeps the solid pen.
    static const gdi::TPenStyle kPenStyles[] = {gdi::psSolid, gdi::psDash, gdi::psDot,
                                                gdi::psDashDot, gdi::psDashDotDot};
    static_assert(std::size(kPenStyles) == frsDouble);
    // Styles past the table, frsDouble included, get a solid pen. The width is FrameWidth rounded,
    // and DrawFrameLine treats 0 as 1.
    c.SetPen(gdi::TPen{FrameColor, RoundInt(FrameWidth),
                       FrameStyle < std::size(kPenStyles) ? kPenStyles[FrameStyle] : gdi::psSolid,
                       gdi::pmCopy});
    // Sides run from Left/Top to the Kept-based far edges and are drawn right, left, bottom, then
    // top, so the top line lies over the others at the corners.
    const int r = ScaledRight();
    const int b = ScaledBottom();
    if (FrameTyp & frftRight) DrawFrameLine(r, Top, r, b);
    if (FrameTyp & frftLeft) DrawFrameLine(Left, Top, Left, b);
    if (FrameTyp & frftBottom) DrawFrameLine(Left, b, r, b);
    if (FrameTyp & frftTop) DrawFrameLine(Left, Top, r, Top);
}

QRegion TfrView::CreateClipRegion(bool enlarge) {
    // The region covers the box plus the part of each framed side's line that lies outside it. A
    // double frame reaches 1.5 widths out; for example, width 3.4 gives outer 5 and inner 5, while
    // a single frame gives outer 2 and inner 1.
    const double w = FrameWidth;
    int outer, inner;
    if (FrameStyle == frsDouble) {
        outer = RoundInt(w * 1.5);
        inner = RoundInt(w + (w - 1) / 2);
    } else {
        outer = RoundInt(w / 2);
        inner = RoundInt((w - 1) / 2);
    }
    int left = Left, top = Top;
    // The +1 includes the far edges, matching OutputRect.
    int right = Left + Width + 1, bottom = Top + Height + 1;
    if (FrameTyp & frftLeft) left -= outer;
    if (FrameTyp & frftTop) top -= outer;
    if (FrameTyp & frftRight) right += inner;
    if (FrameTyp & frftBottom) bottom += inner;
    if (enlarge) {
        // enlarge widens the region by 10 pixels on every side.
        left -= 10;
        top -= 10;
        right += 10;
        bottom += 10;
    }
    return QRegion(gdi::Canvas::ToQRect(TRect{left, top, right, bottom}));
}

TfrView* TfrView::FindBandUnder() {
    // Designer only. Finds bands whose box contains this view's top-left corner, edges included;
    // the last match in page order wins.
    TfrViewPage* page =
        DesignerEditorHooks().DesignerPage ? DesignerEditorHooks().DesignerPage() : nullptr;
    if (!page) return nullptr;
    TfrView* found = nullptr;
    for (int i = 0; i < page->ObjectCount(); ++i) {
        TfrView* v = page->ObjectAt(i);
        if (v && v->TypeCode == gtBand && Left >= v->Left && Left <= v->Left + v->Width &&
            Top >= v->Top && Top <= v->Top + v->Height)
            found = v;
    }
    return found;
}

void TfrView::BeginPaint(gdi::Canvas& canvas) {
    StartPaint(&canvas);
}

void TfrView::StartPaint(gdi::Canvas* canvas) {
    // The canvas and current object are set before ApplyBandAlign, which may move or resize the
    // view.
    Canvas = canvas;
    frBuildState().CurrentObject = this;
    ApplyBandAlign();
}

void TfrView::ApplyBandAlign() {
    if (BandAlign == baNone) return;
    const bool outputMode = frEngine().OutputMode;
    // During output the page being built is used; otherwise the designer's page is used, if a hook
    // supplies it.
    TfrViewPage* page =
        outputMode
            ? frBuildState().CurrentPage
            : (DesignerEditorHooks().DesignerPage ? DesignerEditorHooks().DesignerPage() : nullptr);
    if (!page) return;
    const int leftLimit = page->LeftLimit();
    const int rightLimit = page->RightLimit();

    TfrView* leftNeighbour = nullptr;
    TfrView* rightNeighbour = nullptr;
    for (int i = 0; i < page->ObjectCount(); ++i) {
        TfrView* v = page->ObjectAt(i);
        // Neighbours share this view's Top and are not bands: the nearest baLeft view to the left
        // and the nearest baRight view to the right.
        if (!v || v == this || v->TypeCode == gtBand || v->Top != Top) continue;
        if (v->BandAlign == baLeft && v->Left < Left &&
            (!leftNeighbour || v->Left > leftNeighbour->Left))
            leftNeighbour = v;
        if (v->BandAlign == baRight && v->Left > Left &&
            (!rightNeighbour || v->Left < rightNeighbour->Left))
            rightNeighbour = v;
    }
    const auto alignLeft = [&] {
        Left = leftNeighbour ? leftNeighbour->Left + leftNeighbour->Width : leftLimit;
    };

    switch (BandAlign) {
    case baLeft:
        alignLeft();
        break;
    case baRight:
        // Ends one pixel before the right neighbour, or flush with the limit; for example, limit
        // 500 and width 100 give Left 400.
        Left = rightNeighbour ? rightNeighbour->Left - Width - 1 : rightLimit - Width;
        break;
    case baCenter:
        // Integer centring; for example, limits 20 and 500 with width 100 give 20 + 380/2 = 210.
        Left = leftLimit + (rightLimit - leftLimit - Width) / 2;
        break;
    case baWidth:
        // In the designer it spans a cross band under it, or else the page limits. During output
        // it only stretches when no band is current, stopping one pixel short; otherwise
        // OutputToPage takes the band's width.
        if (!outputMode) {
            TfrView* band = FindBandUnder();
            if (band && frIsCrossBand(band->FrameTyp)) {
                Left = band->Left;
                Width = band->Width;
            } else {
                Left = leftLimit;
                Width = rightLimit - leftLimit;
            }
        } else if (!frBuildState().CurrentBand) {
            Left = leftLimit;
            Width = rightLimit - leftLimit - 1;
        }
        break;
    case baBottom:
    case baTop:
        // Only aligned here in the designer; during output OutputToPage sets Top from the current
        // band.
        if (!outputMode) {
            if (TfrView* band = FindBandUnder())
                Top = BandAlign == baBottom ? band->Top + band->Height - Height : band->Top;
        }
        break;
    case baRest:
        alignLeft();
        // Fills from the aligned Left to the right neighbour or limit. For example, a left
        // neighbour at 50 with width 30 and no right neighbour under limit 500 gives Left 80 and
        // Width 420.
        Width = rightNeighbour ? rightNeighbour->Left - Left : rightLimit - Left;
        break;
    default:
        break;
    }
}

void TfrView::CreateUniqueName() {
    Name.clear();
    const TfrReportLookups& s = frReportLookups();
    // Tries BaseName1 through BaseName10000 and takes the first one FindObject doesn't know, which
    // for add-in controls must also not be an existing dialog control. If every name is taken,
    // Name stays empty.
    for (int n = 1; n <= 10000; ++n) {
        const std::string candidate = BaseName + std::to_string(n);
        const bool taken = (s.FindObject && s.FindObject(candidate)) ||
                           (TypeCode == gtAddIn && dynamic_cast<TfrControl*>(this) &&
                            DesignerEditorHooks().DialogControlExists &&
                            DesignerEditorHooks().DialogControlExists(candidate));
        if (!taken) {
            // Set through WriteProperty so a kind's Name writer runs.
            WriteProperty("Name", TVariant(candidate));
            return;
        }
    }
}

void TfrView::ExpandTag(std::string& text) {
    // Each top-level [expression] is replaced by frGetFormattedValue of its contents; for example,
    // 'a[x]b' with x giving 5 becomes 'a5b'. Double-byte characters are stepped over as two bytes.
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (text::IsDoubleByteAt(text, i)) {
            i += 2;
            continue;
        }
        if (ch != '[') {
            ++i;
            continue;
        }
        // The matching bracket: nested brackets and quoted text count.
        std::size_t j = i + 1;
        int depth = 1;
        bool quoted = false;
        while (j < text.size() && depth > 0) {
            const unsigned char c = static_cast<unsigned char>(text[j]);
            if (text::IsDoubleByteAt(text, j)) {
                j += 2;
                continue;
            }
            if (c == '\'') {
                quoted = !quoted;
            } else if (!quoted && c == '[') {
                ++depth;
            } else if (!quoted && c == ']') {
                --depth;
            }
            ++j;
        }
        if (depth > 0) break; // an unclosed bracket stays as written
        // j is one past the closing bracket, so this is the text between the brackets: for '[x]'
        // at 0, j is 3 and the length is 1.
        const std::string expression = text.substr(i + 1, j - i - 2);
        const std::string value = frGetFormattedValue(expression);
        text.replace(i, j - i, value);
        // Scanning resumes after the inserted value, so brackets inside it are not expanded again.
        i += value.size();
    }
}

void TfrView::OutputToPage(rtl::TStream& stream) {
    StartPaint(Canvas);
    // The event and script work on WorkMemo, so Memo keeps the template text.
    WorkMemo.Assign(Memo);
    if (const auto& fire = frReportLookups().FireBeforePrint) fire(WorkMemo, *this);
    const auto& runScript = frEngineHooks().RunScript;
    if (runScript && BeforePrintScript.Count() > 0) runScript(*this, BeforePrintScript);
    // An invisible view writes nothing to the page.
    if (!Visible) return;

    // The template Tag is put back when the method returns, so the expansion only reaches the
    // written record.
    rtl::ScopedRestore<std::string> keepTag(Tag);
    if (Tag.find('[') != std::string::npos) ExpandTag(Tag);

    if (const TfrBandRuntime* band = frBuildState().CurrentBand) {
        if (BandAlign == baBottom) {
            Top = band->Top() + band->Height() - Height;
        } else if (BandAlign == baTop) {
            Top = band->Top();
        } else if (BandAlign == baWidth && frIsCrossBand(band->BandType())) {
            Width = band->Width();
        }
    }
    // The type code comes first, then the class name for add-ins, so a reader knows the kind
    // before its record.
    stream.WriteByte(TypeCode);
    if (TypeCode == gtAddIn) rtl::frWriteString(stream, ClassName());
    WriteToStream(stream);
}

void TfrView::ExportToFilter() {
    // Passes Left/Top as they stand, after any band alignment.
    if (frEngineHooks().ExportToFilter) frEngineHooks().ExportToFilter(*this, Left, Top);
}

namespace {

// Whole widths up to 10 are stored as they are (what old readers expect);
// every other width in thousandths, which every reader divides back. A whole
// width above 10 stored as it is would come back a thousandth of itself.
int32_t EncodeFrameWidth(double width) {
    constexpr int kLargestPlainWidth = 10;
    // Non-finite widths are stored as 1.
    if (!std::isfinite(width)) return 1;
    // For example, 2.0 is stored as 2, 2.5 as 2500, and 12.0 as 12000.
    if (width == std::floor(width) && width <= kLargestPlainWidth && width >= INT32_MIN)
        return static_cast<int32_t>(width);
    // Clamped so the cast cannot overflow; huge widths saturate.
    const double thousandths = std::clamp(width * 1000, -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(rtl::Round(thousandths));
}

double DecodeFrameWidth(int32_t stored) {
    // Old records hold whole units; newer ones thousandths.
    const double thousandths = stored <= 10 ? stored * 1000.0 : stored;
    return thousandths / 1000.0;
}

} // namespace

void TfrView::ReadRecord(rtl::TStream& stream, int v) {
    // Fields follow WriteToStream's order, and which sections exist depends on v and PreparedMode.
    // Records without a name get a generated one.
    if (v >= frStreamVersionRecordVersions || (v >= frStreamVersionNames && !PreparedMode)) {
        Name = rtl::frReadString(stream, v);
    } else {
        CreateUniqueName();
    }
    if (v >= frStreamVersionRecordVersions) {
        StreamVersionMajor = stream.ReadByte();
        StreamVersionMinor = stream.ReadByte();
    }
    Left = stream.ReadInt32();
    Top = stream.ReadInt32();
    Width = stream.ReadInt32();
    Height = stream.ReadInt32();
    Flags = stream.ReadUInt16();
    FrameTyp = stream.ReadUInt16();
    FrameWidth = DecodeFrameWidth(stream.ReadInt32());
    FrameColor = stream.ReadUInt32();
    FrameStyle = stream.ReadUInt16();
    FillColor = stream.ReadUInt32();
    // Prepared records omit the format and the script, as WriteToStream does, so both sides must
    // agree on PreparedMode.
    if (!PreparedMode) {
        FormatCode = stream.ReadInt32();
        FormatText = rtl::frReadString(stream, v);
    }
    rtl::frReadMemo(stream, Memo, v);
    if (v >= frStreamVersionNames && !PreparedMode) {
        rtl::frReadMemo(stream, BeforePrintScript, v);
        Visible = stream.ReadWordBool();
    }
    if (v >= frStreamVersionRecordVersions) {
        Restrictions = stream.ReadUInt16();
        Tag = rtl::frReadString(stream, v);
        GapX = stream.ReadInt32();
        GapY = stream.ReadInt32();
    }
    // Read only when the major version, read above or kept from before, is above 1; WriteToStream
    // always stamps 2.
    if (StreamVersionMajor > 1) BandAlign = stream.ReadByte();
}

void TfrView::WriteToStream(rtl::TStream& stream) {
    // Always the newest layout, with the name and version bytes written unconditionally. Reading
    // it back needs a version of at least frStreamVersionRecordVersions.
    StreamVersionMajor = 2;
    rtl::frWriteString(stream, Name);
    stream.WriteByte(StreamVersionMajor);
    stream.WriteByte(StreamVersionMinor);
    stream.WriteInt32(Left);
    stream.WriteInt32(Top);
    stream.WriteInt32(Width);
    stream.WriteInt32(Height);
    stream.WriteUInt16(Flags);
    stream.WriteUInt16(FrameTyp);
    stream.WriteInt32(EncodeFrameWidth(FrameWidth));
    stream.WriteUInt32(FrameColor);
    stream.WriteUInt16(FrameStyle);
    stream.WriteUInt32(FillColor);
    if (!PreparedMode) {
        stream.WriteInt32(FormatCode);
        rtl::frWriteString(stream, FormatText);
    }
    // A prepared page keeps the text as the before-print step left it.
    rtl::frWriteMemo(stream, PreparedMode ? WorkMemo : Memo);
    if (!PreparedMode) {
        rtl::frWriteMemo(stream, BeforePrintScript);
        stream.WriteWordBool(Visible);
    }
    stream.WriteUInt16(Restrictions);
    rtl::frWriteString(stream, Tag);
    stream.WriteInt32(GapX);
    stream.WriteInt32(GapY);
    stream.WriteByte(BandAlign);
}

void TfrView::Assign(TfrView& source) {
    // Copies through a record, so every field the source's WriteToStream writes comes across,
    // including fields added by kinds that override it. The target is taken out of prepared mode
    // to match the template layout written.
    Name = source.Name;
    TypeCode = source.TypeCode;
    Selected = source.Selected;
    PreparedMode = false;
    rtl::TMemoryStream ms;
    {
        // The template layout, whatever the source is doing; writing also
        // stamps the record version on the writer, which is put back too.
        rtl::ScopedRestore<bool> templateLayout(source.PreparedMode, false);
        rtl::ScopedRestore<uint8_t> major(source.StreamVersionMajor);
        rtl::ScopedRestore<uint8_t> minor(source.StreamVersionMinor);
        source.WriteToStream(ms);
    }
    ms.SetPosition(0);
    // Read with the current version so the name, version bytes, restrictions, tag, gaps and
    // BandAlign are all read back.
    ReadRecord(ms, frStreamVersionCurrent);
}

void TfrView::ForSelection(const std::function<void(TfrView&)>& change) {
    TfrDesignerEditorHooks& d = DesignerEditorHooks();
    // Records one undo step for the whole change, skips views marked frrfDontModify, then
    // refreshes; any missing hook is skipped.
    if (d.RecordEditUndo) d.RecordEditUndo();
    if (d.SelectedObjects) {
        for (TfrView* v : d.SelectedObjects())
            if (v && !(v->Restrictions & frrfDontModify)) change(*v);
    }
    if (d.RefreshSelection) d.RefreshSelection();
}

TfrPopupItem TfrView::FlagItem(const std::string& caption, uint16_t bit) {
    TfrPopupItem item;
    item.Caption = caption;
    item.Checkable = true;
    // The new state is fixed from this view's flag when the item is built and is applied to the
    // whole selection. If this view is stretched, clicking clears the bit on every modifiable
    // selected view.
    item.Checked = (Flags & bit) != 0;
    const bool newState = !item.Checked;
    item.OnClick = [bit, newState] {
        ForSelection([bit, newState](TfrView& v) { v.SetFlag(bit, newState); });
    };
    return item;
}

void TfrView::AddPopupItems(TfrPopupMenu& menu) {
    TfrPopupItem separator;
    separator.Separator = true;
    menu.push_back(separator);
    menu.push_back(FlagItem(LoadResourceString(frsStretched), flStretched));
}

TVariant TfrStretcheable::CallMethod(const std::string& name, const TVariant& a1,
                                     const TVariant& a2, const TVariant& a3) {
    TVariant result = TfrView::CallMethod(name, a1, a2, a3);
    // CALCHEIGHT replaces whatever the base call returned.
    if (name == "CALCHEIGHT") result = TVariant(CalcHeight());
    return result;
}

TfrControl::TfrControl() {
    // Controls are add-ins with a button-face fill and no frame sides.
    TypeCode = gtAddIn;
    FillColor = gdi::clBtnFace;
    FrameTyp = 0;
}

const TfrPropertyTable& TfrControl::PropertyTable() {
    static const TfrPropertyTable table = [] {
        TfrPropertyTableBuilder<TfrControl> t(TfrView::PropertyTable());
        // A control lists only its place, visibility and restrictions; by
        // name it is a view like any other.
        t.ListOnly({"Name", "Left", "Top", "Width", "Height", "Visible", "Restrictions"});
        // Its visibility is also the window control's.
        t.Change("Visible").Writes([](TfrControl& c, const TVariant& v) {
            c.Visible = v.AsBoolean();
            c.SetControlVisible(c.Visible);
        });
        return t.Build();
    }();
    return table;
}

void TfrControl::Paint(gdi::Canvas& canvas) {
    // The control is sized from the unscaled Width/Height, then scaled for drawing and restored,
    // so the template values survive painting.
    BeginPaint(canvas);
    SetControlSize(Width, Height);
    ScaleForOutput();
    PaintControl();
    RestoreGeometry();
}
