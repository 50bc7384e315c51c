#include "report/barcode/code2d_view.h"

#include "platform/gdi/qpainter_canvas.h"
#include "platform/gdi/recording_canvas.h"
#include "platform/gdi/units.h"
#include "platform/rtl/scoped_restore.h"
#include "platform/rtl/sysutils.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/model/object_registry.h"
#include "report/model/xml_writer.h"

#include <QImage>
#include <algorithm>
#include <cmath>

using gdi::TRect;

namespace {

// The record after the common part: its own version word and the length of
// the fields that follow, so a later build can add fields this one keeps.
constexpr uint16_t kRecordVersion = 1;
constexpr uint16_t kRecordLength = 1 + 1 + 2 + 8 + 1 + 1 + 8 + 4;

// GS1-128's text: 12 units high, 2 units below the bars, as under the
// barcode object's bars.
constexpr int kTextHeight = 12;
constexpr int kTextGap = 2;

// The largest symbol painting takes on, in device pixels either way: a
// damaged object size must not overflow the integer geometry.
constexpr int kMaxPixels = 1000000;

// Millimetres to report units at the scale pages are printed at, so a
// module of 0.5 mm is 0.5 mm on the label.
constexpr double kUnitsPerPrintedMm = gdi::kUnitsPerInch / gdi::kMmPerInch;

bool IsRightAngle(double rotation) {
    return rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270;
}

int RoundToInt(double v) {
    return static_cast<int>(rtl::Round(v));
}

// The object-bar glyph: a small QR code.
const char* const FR_CODE2DVIEW[] = {
    "16 16 3 1",        "  c None",         ". c #000000",      "+ c #FFFFFF",
    "++++++++++++++++", "+.......++.+...+", "+.+++++.+.++.+.+", "+.+...+.+..+...+",
    "+.+...+.++.+.+.+", "+.+...+.+.+.+..+", "+.+++++.+..+.+.+", "+.......+.+.+.++",
    "++++++++++.+..++", "+..+.+..++.+.+.+", "+.+..+.+.+..+..+", "++.+...+..+.+.++",
    "+.+.+.+.+.+..+.+", "+..+..+.++.+.+.+", "+.+.+.+.+.+.+..+", "++++++++++++++++",
};

// Turns rectangles and points of the unrotated symbol frame (along x,
// across y, `along` x `across` pixels) counter-clockwise by `rotation` and
// moves them to `origin`.
class Turn {
public:
    Turn(int rotation, int along, int across, gdi::TPoint origin)
        : rotation_(rotation), along_(along), across_(across), origin_(origin) {}

    gdi::TPoint Point(int x, int y) const {
        gdi::TPoint p{x, y};
        if (rotation_ == 90)
            p = {y, along_ - x};
        else if (rotation_ == 180)
            p = {along_ - x, across_ - y};
        else if (rotation_ == 270)
            p = {across_ - y, x};
        return {p.X + origin_.X, p.Y + origin_.Y};
    }
    TRect Rect(const TRect& r) const {
        const gdi::TPoint a = Point(r.Left, r.Top), b = Point(r.Right, r.Bottom);
        return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X),
                     std::max(a.Y, b.Y)};
    }

private:
    int rotation_, along_, across_;
    gdi::TPoint origin_;
};

} // namespace

TfrCode2DView::TfrCode2DView() {
    BaseName = "Code2D";
    Memo.Add("12345678");
}

const TfrPropertyTable& TfrCode2DView::PropertyTable() {
    static const TfrPropertyTable table = [] {
        using V = TfrCode2DView;
        TfrPropertyTableBuilder<V> t(TfrView::PropertyTable());
        t.Add("Code2D", frdtOneObject | frdtHasEditor).Editor([](V& v) { v.OpenEditor(); });
        // The chosen field reference becomes the whole text, as "DATAFIELD" writes it.
        t.List("DataField", "DataField", frdtOneObject | frdtHasEditor | frdtString)
            .Editor(HookEditor(&TfrDesignerEditorHooks::EditDataFieldHook));
        return t.Build();
    }();
    return table;
}

void TfrCode2DView::OpenEditor() {
    if (const TfrEditorHook& edit = DesignerEditorHooks().EditCode2DHook) edit(*this);
}

TfrCode2DOptions TfrCode2DView::Options() const {
    TfrCode2DOptions o;
    o.Type = Symbology;
    o.ErrorLevel = ErrorLevel;
    o.Size = SymbolSize;
    return o;
}

std::string TfrCode2DView::TextOf(const rtl::TStringList& memo) {
    std::string text;
    for (int i = 0; i < memo.Count(); ++i) {
        if (i) text += "\r\n";
        text += memo[i];
    }
    return text;
}

std::string TfrCode2DView::SettingsProblem() const {
    if (Symbology >= Code2DTypeCount) return LoadResourceString(frsCode2DBadSettings);
    const TfrCode2DTypeInfo& info = Code2DTypeTable[Symbology];
    const bool sizeOk =
        SymbolSize == 0 || (SymbolSize >= info.MinSize && SymbolSize <= info.MaxSize);
    const bool moduleOk =
        std::isfinite(ModuleSize) && ModuleSize >= 0 && ModuleSize <= frMaxCode2DModule;
    if (ErrorLevel > info.ErrorLevels || !sizeOk || !moduleOk || QuietZone > frMaxCode2DQuietZone)
        return LoadResourceString(frsCode2DBadSettings);
    if (!IsRightAngle(Rotation)) return LoadResourceString(frsBarCodeBadRotation);
    return {};
}

std::string frCode2DPlaceholder(uint8_t symbology) {
    if (symbology < Code2DTypeCount && Code2DTypeTable[symbology].GS1) return "(01)06901234567892";
    return "12345678";
}

std::string frCode2DValueProblem(const TfrCode2DOptions& options, const std::string& text) {
    if (rtl::Trim(text).empty()) return LoadResourceString(frsBarCodeEmpty);
    try {
        frEncodeCode2D(options, text);
    } catch (const ECode2DError& e) {
        return LoadResourceString(frsCode2DCannotEncode) + ": " + e.what();
    }
    return {};
}

std::optional<std::string> TfrCode2DView::ValueToPaint() const {
    const std::string text = TextOf(WorkMemo);
    // Output prints the value it was given or nothing: a sample would be a
    // wrong code a scanner reads.
    if (frEngine().OutputMode) {
        if (rtl::Trim(text).empty()) return std::nullopt;
        return text;
    }
    if (rtl::Trim(text).empty() || text.find('[') != std::string::npos)
        return frCode2DPlaceholder(Symbology);
    return text;
}

void TfrCode2DView::PaintEmptyArea() {
    TfrOutputScale scale(*this);
    PaintFill();
    PaintFrame();
}

void TfrCode2DView::Paint(gdi::Canvas& canvas) {
    PaintedSymbol_ = {};
    PaintedModule_ = 0;
    if (Width < 0 || Height < 0) return;
    if (Memo.Text() == "\r\n") return; // one empty line: nothing at all, as a barcode
    BeginPaint(canvas);
    WorkMemo.Assign(Memo);

    // What cannot be encoded leaves the area with its fill and frame and no
    // symbol: never an error in the middle of a page (output reports it).
    if (!SettingsProblem().empty()) return PaintEmptyArea();
    const std::optional<std::string> value = ValueToPaint();
    if (!value) return PaintEmptyArea();
    TfrCode2DSymbol symbol;
    try {
        symbol = frEncodeCode2D(Options(), *value);
    } catch (const ECode2DError&) {
        return PaintEmptyArea();
    }

    const bool upright = Rotation == 90 || Rotation == 270;
    const bool text = symbol.Linear && ShowText && !symbol.HumanText.empty();
    // With a module size the object takes the symbol's size (a linear one
    // only along its bars), as a barcode takes its length.
    if (ModuleSize > 0) {
        const double unitsPerModule = ModuleSize * kUnitsPerPrintedMm;
        const int along = RoundToInt((symbol.Columns + 2 * QuietZone) * unitsPerModule);
        const int across = symbol.Linear
                               ? (upright ? Width : Height)
                               : RoundToInt((symbol.Rows + 2 * QuietZone) * unitsPerModule);
        Width = upright ? across : along;
        Height = upright ? along : across;
    }

    TfrOutputScale scale(*this);
    PaintFill();
    const double zoomAlong = upright ? ZoomY : ZoomX;
    const double zoomAcross = upright ? ZoomX : ZoomY;
    TfrCode2DPlacement place;
    place.Target = OutputRect;
    place.ModulePixels = ModuleSize * kUnitsPerPrintedMm * zoomAlong;
    place.QuietZone = QuietZone;
    place.Rotation = RoundToInt(Rotation);
    if (text) {
        place.TextHeight = std::max(1, RoundToInt(kTextHeight * zoomAcross));
        place.TextGap = RoundToInt(kTextGap * zoomAcross);
    }
    const TfrCode2DLayout layout = frLayoutCode2D(canvas, symbol, place);
    if (!layout.Empty()) {
        PaintedSymbol_ = layout.Light;
        PaintedModule_ = layout.ModulePixels;
    }
    frDrawCode2D(canvas, layout, FillColor, BarColor);
    PaintFrame();
}

TfrCode2DLayout frLayoutCode2D(gdi::Canvas& measure, const TfrCode2DSymbol& symbol,
                               const TfrCode2DPlacement& p) {
    TfrCode2DLayout out;
    const TRect& target = p.Target;
    if (symbol.Columns <= 0 || symbol.Rows <= 0 || target.IsEmpty()) return out;
    const bool upright = p.Rotation == 90 || p.Rotation == 270;
    const int frameAlong = upright ? target.Height() : target.Width();
    const int frameAcross = upright ? target.Width() : target.Height();
    const bool text = symbol.Linear && p.TextHeight > 0 && !symbol.HumanText.empty();
    const int barsAcross = frameAcross - (text ? p.TextHeight + p.TextGap : 0);
    if (frameAlong <= 0 || barsAcross <= 0 || frameAlong > kMaxPixels || frameAcross > kMaxPixels)
        return out;

    // The module: the asked one, whole pixels from one pixel up, unless the
    // symbol itself would not fit; as large as fits with its quiet zone when
    // none is asked.
    const int q = p.QuietZone;
    const auto largestFitting = [&](int alongModules, int acrossModules) {
        double m = static_cast<double>(frameAlong) / alongModules;
        if (!symbol.Linear) m = std::min(m, static_cast<double>(barsAcross) / acrossModules);
        return m >= 1 ? std::floor(m) : m;
    };
    double m = p.ModulePixels;
    if (m > 0) {
        if (m >= 0.5) m = std::round(m);
        if (symbol.Columns * m > frameAlong || (!symbol.Linear && symbol.Rows * m > barsAcross))
            m = largestFitting(symbol.Columns, symbol.Rows);
    } else {
        m = largestFitting(symbol.Columns + 2 * q, symbol.Rows + 2 * q);
    }
    if (!(m > 0)) return out;
    out.ModulePixels = m;
    const bool whole = m == std::floor(m);
    const auto px = [&](int modules) {
        return whole ? modules * static_cast<int>(m) : RoundToInt(modules * m);
    };

    // In the unrotated frame: the symbol with its quiet zone centred along,
    // and across (a linear one takes the whole bar height).
    const int symbolAlong = px(symbol.Columns + 2 * q);
    const int symbolAcross = symbol.Linear ? barsAcross : px(symbol.Rows + 2 * q);
    const int x0 = (frameAlong - symbolAlong) / 2;
    const int y0 = (barsAcross - symbolAcross) / 2;
    const Turn turn(p.Rotation, frameAlong, frameAcross, {target.Left, target.Top});
    out.Light =
        turn.Rect(TRect{std::max(0, x0), std::max(0, y0), std::min(frameAlong, x0 + symbolAlong),
                        std::min(barsAcross, y0 + symbolAcross)});
    out.Dark.reserve(symbol.Dark.size());
    for (const TRect& d : symbol.Dark) {
        const int left = x0 + px(d.Left + q);
        const int right = std::max(left + 1, x0 + px(d.Right + q));
        int top = y0, bottom = y0 + symbolAcross;
        if (!symbol.Linear) {
            top = y0 + px(d.Top + q);
            bottom = std::max(top + 1, y0 + px(d.Bottom + q));
        }
        out.Dark.push_back(turn.Rect(TRect{left, top, right, bottom}));
    }

    if (text) {
        // Centred under the bars, made smaller when longer than the symbol.
        gdi::TFont font;
        font.Name = "Courier New";
        font.Height = -p.TextHeight;
        font.Escapement = p.Rotation * 10;
        const gdi::TFont keep = measure.Font();
        measure.SetFont(font);
        int width = measure.TextWidth(symbol.HumanText);
        const int room = std::min(frameAlong, symbolAlong);
        if (width > room && width > 0) {
            font.Height = -std::max(1, p.TextHeight * room / width);
            measure.SetFont(font);
            width = measure.TextWidth(symbol.HumanText);
        }
        measure.SetFont(keep);
        out.Text = symbol.HumanText;
        out.Font = font;
        out.TextOrigin = turn.Point((frameAlong - width) / 2, barsAcross + p.TextGap);
    }
    return out;
}

void frDrawCode2D(gdi::Canvas& canvas, const TfrCode2DLayout& layout, gdi::TColor light,
                  gdi::TColor dark) {
    if (layout.Empty()) return;
    const gdi::TBrush keepBrush = canvas.Brush();
    const gdi::TFont keepFont = canvas.Font();
    const gdi::TBkMode keepMode = canvas.BkMode();
    const gdi::TColor ink = dark == gdi::clNone ? gdi::clBlack : dark;
    canvas.SetBrush(gdi::TBrush{light == gdi::clNone ? gdi::clWhite : light, gdi::bsSolid, {}});
    canvas.FillRect(layout.Light);
    canvas.SetBrush(gdi::TBrush{ink, gdi::bsSolid, {}});
    if (auto* painter = dynamic_cast<gdi::QPainterCanvas*>(&canvas))
        painter->FillRects(layout.Dark); // hundreds of modules on a label
    else
        for (const TRect& r : layout.Dark) canvas.FillRect(r);
    if (!layout.Text.empty()) {
        gdi::TFont font = layout.Font;
        font.Color = ink;
        canvas.SetFont(font);
        canvas.SetBkMode(gdi::bkTransparent);
        canvas.TextOut(layout.TextOrigin.X, layout.TextOrigin.Y, layout.Text);
    }
    canvas.SetBrush(keepBrush);
    canvas.SetFont(keepFont);
    canvas.SetBkMode(keepMode);
}

void TfrCode2DView::OutputToPage(rtl::TStream& stream) {
    // BeginPaint wants a surface; the build need not have given one yet.
    gdi::Canvas* const canvas = Canvas;
    gdi::RecordingCanvas scratch;
    BeginPaint(canvas ? *canvas : scratch);
    Canvas = canvas;
    WorkMemo.Assign(Memo);
    if (const auto& fire = frReportLookups().FireBeforePrint) fire(WorkMemo, *this);
    const auto& runScript = frEngineHooks().RunScript;
    if (runScript && BeforePrintScript.Count() > 0) runScript(*this, BeforePrintScript);
    if (!Visible) return;

    rtl::ScopedRestore<std::string> keepTag(Tag);
    if (Tag.find('[') != std::string::npos) ExpandTag(Tag);

    // Bracketed expressions become their values, as in a text object; one
    // that fails leaves nothing to print.
    std::string problem;
    try {
        for (int i = 0; i < WorkMemo.Count(); ++i) {
            std::string line = WorkMemo[i];
            if (line.find('[') == std::string::npos) continue;
            ExpandTag(line);
            WorkMemo.Put(i, line);
        }
    } catch (const EfrError& e) {
        WorkMemo.Clear();
        problem = e.what();
    }
    if (problem.empty()) problem = SettingsProblem();
    if (problem.empty()) problem = frCode2DValueProblem(Options(), TextOf(WorkMemo));
    if (!problem.empty()) {
        if (const auto& report = frEngineHooks().ReportOutputProblem) report(*this, problem);
    }

    stream.WriteByte(TypeCode);
    rtl::frWriteString(stream, ClassName());
    WriteToStream(stream);
}

void TfrCode2DView::ReadRecord(rtl::TStream& stream, int version) {
    TfrView::ReadRecord(stream, version);
    const uint16_t recordVersion = stream.ReadUInt16();
    const uint16_t length = stream.ReadUInt16();
    if (recordVersion < kRecordVersion || length < kRecordLength)
        throw rtl::EStreamError("TfrCode2DView: damaged record");
    const uint8_t symbology = stream.ReadByte();
    const uint8_t level = stream.ReadByte();
    const uint16_t size = stream.ReadUInt16();
    const double moduleSize = stream.ReadDouble();
    const uint8_t quiet = stream.ReadByte();
    const uint8_t showText = stream.ReadByte();
    const double rotation = stream.ReadDouble();
    const uint32_t barColor = stream.ReadUInt32();
    std::string later = stream.ReadBytes(length - kRecordLength);
    // Values outside the tables are kept as read, so the file saves back as
    // it was; SettingsProblem keeps them from being painted.
    Symbology = symbology;
    ErrorLevel = level;
    SymbolSize = size;
    ModuleSize = moduleSize;
    QuietZone = quiet;
    ShowText = showText != 0;
    Rotation = rotation;
    BarColor = barColor;
    StoredVersion_ = recordVersion;
    LaterFields_ = std::move(later);
}

void TfrCode2DView::WriteToStream(rtl::TStream& stream) {
    TfrView::WriteToStream(stream);
    stream.WriteUInt16(std::max(kRecordVersion, StoredVersion_));
    stream.WriteUInt16(static_cast<uint16_t>(kRecordLength + LaterFields_.size()));
    stream.WriteByte(Symbology);
    stream.WriteByte(ErrorLevel);
    stream.WriteUInt16(SymbolSize);
    stream.WriteDouble(ModuleSize);
    stream.WriteByte(QuietZone);
    stream.WriteByte(ShowText ? 1 : 0);
    stream.WriteDouble(Rotation);
    stream.WriteUInt32(BarColor);
    stream.WriteBytes(LaterFields_);
}

void TfrCode2DView::WriteXml(TfrXmlWriter& xml) {
    WriteXmlStart(xml);
    if (Memo.Count() > 0) xml.AttrText("Text", TextOf(Memo));
    xml.AttrInt("Symbology", Symbology);
    xml.AttrInt("ErrorLevel", ErrorLevel);
    xml.AttrInt("SymbolSize", SymbolSize);
    xml.AttrReal("ModuleSize", ModuleSize);
    xml.AttrInt("QuietZone", QuietZone);
    xml.AttrInt("ShowText", ShowText ? 1 : 0);
    xml.AttrReal("Rotation", Rotation);
    xml.AttrInt("BarColor", static_cast<int32_t>(BarColor));
    WriteXmlDataField(xml);
    xml.CloseEmptyElement();
}

void frRegisterCode2DView() {
    RegisterObject(TfrViewClass::Of<TfrCode2DView>(), QImage(FR_CODE2DVIEW),
                   std::to_string(frsInsertCode2D));
}
