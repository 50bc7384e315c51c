/*
 * Implements a template page: its paper is chosen through the report printer, which fills
 * PrinterInfo, and the limit methods derive the page frame from that and the margins. The page
 * owns its views in Objects and gives each the page as its owner. A property table built once
 * exposes the fields to scripts and the designer, listing report-page or dialog-page properties
 * according to PageType. LoadFromStream reads the page record in the layout the stream version
 * allows and then reapplies the paper through ChangePaper, so PrinterInfo follows the loaded
 * values. SaveToStream always writes the newest layout, led by a -1 marker so that the script is
 * read back.
 */
#include "report/model/page.h"

#include "platform/print/paper_sizes.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/sysutils.h"
#include "report/model/band_view.h"
#include "report/model/popup_items.h"
#include "report/model/report.h"
#include "report/model/stream_versions.h"

#include <algorithm>

using rtl::TVariant;

namespace {

// The script editor works on views: a stand-in control carries the page
// script into the designer's memo editor and back.
class TfrScriptCarrier : public TfrControl {
public:
    // Paints nothing; the carrier only holds BeforePrintScript while the memo editor runs.
    void PaintControl() override {}

protected:
    void SetControlVisible(bool) override {}
    void SetControlSize(int, int) override {}
};

bool IsDefaultBin(int bin) {
    // Both the printer layer's default-bin code and the page's frDefaultPaperBin mean the
    // printer's default source.
    return bin == print::kDefaultBin || bin == frDefaultPaperBin;
}

int TenthsToUnits(int tenths) {
    // Tenths of a millimetre to report units, a factor of 0.36 rounded: 2100 tenths give 210 × 18
    // / 5 = 756.
    return static_cast<int>(rtl::Round(tenths / 10.0 * 18.0 / 5.0));
}

int UnitsToTenths(int units) {
    // The inverse: 756 units give round(756 × 50 / 18) = 2100 tenths.
    return static_cast<int>(rtl::Round(units * 10.0 * 5.0 / 18.0));
}

} // namespace

TfrPage::TfrPage(int paperSize, int width, int height, int bin, int orientation) {
    // Runs ChangePaper at once, so PrinterInfo and the paper fields are filled from construction.
    ChangePaper(paperSize, width, height, bin, orientation);
}

TfrPage::~TfrPage() {
    // Tells the process state this page is going before its members are freed.
    frForgetCurrentPage(this);
}

// The printer does the choosing: the page copies back the size, dimensions and orientation the
// printer settled on, which may differ from the arguments.
void TfrPage::ChangePaper(int paperSize, int width, int height, int bin, int orientation) {
    TfrPrinter& printer = ReportPrinter();
    // The page's default-bin marker is turned into the printer's before asking and back again at
    // the end, so a default-source page stays marked default whatever bin the printer reports.
    const int askedBin = IsDefaultBin(bin) ? print::kDefaultBin : bin;
    try {
        printer.SetPaper(paperSize, width, height, orientation, askedBin, false);
        printer.FillPageInfo(PrinterInfo);
    } catch (const EfrError&) {
        // A paper the printer refuses is taken as a custom size.
        printer.SetPaper(print::kCustomPaper, width, height, orientation, print::kDefaultBin,
                         false);
        printer.FillPageInfo(PrinterInfo);
    }
    // Copied only after a successful SetPaper, either the one asked for or the custom-size
    // fallback.
    PaperSize = printer.PaperSize;
    PaperWidth = printer.PaperWidth;
    PaperHeight = printer.PaperHeight;
    Orientation = printer.Orientation;
    PaperBin = IsDefaultBin(bin) ? frDefaultPaperBin : printer.Bin;
}

int TfrPage::LeftLimit() const {
    // With UseMargins off, the left and top limits are 0. With it on, a margin of 0 means the
    // printer's offset rather than no margin: Margins.Left 0 with OffsetX 20 gives 20.
    if (!UseMargins) return 0;
    return Margins.Left != 0 ? Margins.Left : PrinterInfo.OffsetX;
}

int TfrPage::TopLimit() const {
    if (!UseMargins) return 0;
    return Margins.Top != 0 ? Margins.Top : PrinterInfo.OffsetY;
}

int TfrPage::RightLimit() const {
    // The right margin is measured from the right edge: PageWidth 2000 with Right 100 gives 1900;
    // with Right 0 it is the printable area's right edge, OffsetX + PrintableWidth.
    if (!UseMargins) return PrinterInfo.PageWidth;
    return Margins.Right != 0 ? PrinterInfo.PageWidth - Margins.Right
                              : PrinterInfo.OffsetX + PrinterInfo.PrintableWidth;
}

int TfrPage::BottomLimit() const {
    int bottom;
    if (!UseMargins)
        bottom = PrinterInfo.PageHeight;
    else
        bottom = Margins.Bottom != 0 ? PrinterInfo.PageHeight - Margins.Bottom
                                     : PrinterInfo.OffsetY + PrinterInfo.PrintableHeight;
    // In output mode the page-footer height is taken off, so content stops above the footer.
    if (frEngine().OutputMode) bottom -= FooterHeight();
    return bottom;
}

int TfrPage::FooterHeight() const {
    // The band engine's callback wins while it is set; otherwise the first page-footer band's
    // height is used, else 0.
    if (PageFooterHeight) return PageFooterHeight();
    for (const auto& v : Objects)
        if (v->TypeCode == gtBand && v->FrameTyp == btPageFooter) return v->Height;
    return 0;
}

TfrView& TfrPage::AddObject(std::unique_ptr<TfrView> view) {
    // The view learns its page before ownership moves into Objects.
    view->OwnerPage = this;
    Objects.push_back(std::move(view));
    return *Objects.back();
}

TfrView* TfrPage::FindObject(const std::string& name) const {
    for (const auto& v : Objects)
        if (rtl::SameText(v->Name, name)) return v.get();
    return nullptr;
}

// Returns an index, -1 when no view has the id; the first match wins.
int TfrPage::FindObjectById(int32_t id) const {
    for (int i = 0; i < ObjectCount(); ++i)
        if (Objects[i]->ObjectId == id) return i;
    return -1;
}

void TfrPage::DeleteObject(int index) {
    // Out-of-range indexes are ignored; erasing frees the view.
    if (index < 0 || index >= ObjectCount()) return;
    Objects.erase(Objects.begin() + index);
}

TfrView& TfrPage::InsertObject(int index, std::unique_ptr<TfrView> view) {
    view->OwnerPage = this;
    // Out-of-range indexes are clamped: -5 inserts first, and anything past the end appends.
    index = std::clamp(index, 0, ObjectCount());
    return **Objects.insert(Objects.begin() + index, std::move(view));
}

std::unique_ptr<TfrView> TfrPage::TakeObject(int index) {
    if (index < 0 || index >= ObjectCount()) return nullptr;
    std::unique_ptr<TfrView> view = std::move(Objects[index]);
    Objects.erase(Objects.begin() + index);
    return view;
}

void TfrPage::RunPageScript() {
    // Skipped when the script is empty or whitespace only. CurrentObject is cleared first so that
    // names the script resolves without a dot do not land on an object left over from earlier;
    // without an installed hook nothing runs.
    if (PageScript.Empty() || rtl::Trim(PageScript.Text()).empty()) return;
    frBuildState().CurrentObject = nullptr;
    // Errors go on to the build, which reports them.
    if (frEngineHooks().RunPageScript) frEngineHooks().RunPageScript(*this, PageScript);
}

void TfrPage::EditScript() {
    TfrDesignerEditorHooks& hooks = DesignerEditorHooks();
    // Without a memo editor hook nothing happens; otherwise the script goes to the carrier,
    // through the hook, and the carrier's text is copied back after the hook returns.
    if (!hooks.EditMemoHook) return;
    TfrScriptCarrier carrier;
    carrier.BeforePrintScript.Assign(PageScript);
    hooks.EditMemoHook(carrier);
    PageScript.Assign(carrier.BeforePrintScript);
}

// Built once on first call, extending TfrObject's table. The dialog and report predicates decide
// listing, so changing Type changes which properties the designer shows.
const TfrPropertyTable& TfrPage::PropertyTable() {
    static const TfrPropertyTable table = [] {
        TfrPropertyTableBuilder<TfrPage> t(TfrObject::PropertyTable());
        const auto dialog = [](const TfrPage& p) { return p.PageType == ptDialog; };
        const auto report = [](const TfrPage& p) { return p.PageType != ptDialog; };

        t.Add(
             "Type", frdtEnum, [](TfrPage& p) { return TVariant(static_cast<int>(p.PageType)); },
             [](TfrPage& p, const TVariant& v) {
                 p.PageType = static_cast<uint8_t>(v.AsInteger());
                 // Emptying the list makes the next PropList rebuild it for the new kind.
                 p.ClearPropList(); // the listed properties depend on the kind
             })
            .Choices("ptReport;ptDialog", {0, 1});
        // Listed for both kinds, having no When condition.
        t.Field("Visible", 0, &TfrPage::Visible);
        // A dialog page's form.
        t.Field("BorderStyle", frdtEnum, &TfrPage::BorderStyle)
            .When(dialog)
            .Choices("bsDialog;bsSizeable", {3, 2});
        t.Field("Caption", frdtString, &TfrPage::Caption).When(dialog);
        t.Field("Color", frdtColor, &TfrPage::Color).When(dialog);
        t.Field("Left", frdtSize, &TfrPage::Left).When(dialog);
        t.Field("Top", frdtSize, &TfrPage::Top).When(dialog);
        // A dialog page's size; a report page's paper size in report units,
        // stored in tenths of a millimetre (listed for report pages below).
        t.Add(
             "Width", frdtInteger,
             [](TfrPage& p) {
                 // Reads a dialog's own Width, or a report page's PaperWidth converted from
                 // tenths: PaperWidth 2100 reads as 756, and writing 756 stores 2100.
                 return TVariant(p.PageType == ptDialog ? p.Width : TenthsToUnits(p.PaperWidth));
             },
             [](TfrPage& p, const TVariant& v) {
                 if (p.PageType == ptDialog)
                     p.Width = v.AsInteger();
                 else
                     p.PaperWidth = UnitsToTenths(v.AsInteger());
             })
            .When(dialog);
        t.Add(
             "Height", frdtInteger,
             [](TfrPage& p) {
                 // Same as Width: a dialog's Height, or PaperHeight in report units for a report
                 // page.
                 return TVariant(p.PageType == ptDialog ? p.Height : TenthsToUnits(p.PaperHeight));
             },
             [](TfrPage& p, const TVariant& v) {
                 if (p.PageType == ptDialog)
                     p.Height = v.AsInteger();
                 else
                     p.PaperHeight = UnitsToTenths(v.AsInteger());
             })
            .When(dialog);
        // The choices carry the stored frpo values 0 and 4, not positions in the list.
        t.Field("Position", frdtEnum, &TfrPage::Position)
            .When(dialog)
            .Choices("poDesigned;poScreenCenter", {0, 4});
        // OnActivate and OnBeforePrint both edit the one PageScript; the page kind only decides
        // which of them is listed.
        t.Add("OnActivate", frdtOneObject | frdtHasEditor)
            .NotNamed()
            .When(dialog)
            .Editor([](TfrPage& p) { p.EditScript(); });

        // A report page's paper.
        t.Field("Size", frdtEnum, &TfrPage::PaperSize)
            .When(report)
            .MadeChoices([](TfrPage&, std::string& names, std::vector<TVariant>& codes) {
                // Choices are read from the printer each time the list is built, pairing names
                // with codes up to the shorter of PaperCount and the name list. With none, a
                // single "No data" choice remains, which AddEnumProperty pads with an empty value.
                TfrPrinter& printer = ReportPrinter();
                for (int i = 0; i < printer.PaperCount && i < printer.PaperNames.Count(); ++i) {
                    if (i > 0) names += ';';
                    names += printer.PaperNames[i];
                    codes.emplace_back(static_cast<int>(printer.PaperCodes[i]));
                }
                if (codes.empty()) names = "No data";
            });
        t.List("Width", "Width", frdtSize).When(report);
        t.List("Height", "Height", frdtSize).When(report);
        // Outside output mode the margins as stored; while built, the limits.
        using Limit = int (TfrPage::*)() const;
        // Registers one side: outside output mode it reads the stored Margins field; in output
        // mode a read returns the computed limit, so a 0 left margin reads as the printer offset.
        // Writes always go to Margins.
        const auto margin = [&t, report](const char* name, int gdi::TRect::*side, Limit limit) {
            t.Add(
                 name, frdtSize,
                 [side, limit](TfrPage& p) {
                     return TVariant(frEngine().OutputMode ? (p.*limit)() : p.Margins.*side);
                 },
                 [side](TfrPage& p, const TVariant& v) { p.Margins.*side = v.AsInteger(); })
                .When(report);
        };
        margin("LeftMargin", &gdi::TRect::Left, &TfrPage::LeftLimit);
        margin("TopMargin", &gdi::TRect::Top, &TfrPage::TopLimit);
        margin("RightMargin", &gdi::TRect::Right, &TfrPage::RightLimit);
        margin("BottomMargin", &gdi::TRect::Bottom, &TfrPage::BottomLimit);
        t.Field("Orientation", frdtEnum, &TfrPage::Orientation)
            .When(report)
            .Choices("poPortrait;poLandscape", {0, 1});
        t.Field("PrintToPrevPage", frdtBoolean, &TfrPage::PrintToPrevPage).When(report);
        // UseMargins inverted: true means the limits ignore the margins and span the whole page.
        t.Add(
             "StretchToPrintable", frdtBoolean, [](TfrPage& p) { return TVariant(!p.UseMargins); },
             [](TfrPage& p, const TVariant& v) { p.UseMargins = !v.AsBoolean(); })
            .When(report);
        t.Field("Columns", frdtInteger, &TfrPage::Columns).When(report);
        // Write-only.
        t.Add("ColumnWidth", 0, nullptr, [](TfrPage& p, const TVariant& v) {
             p.ColumnWidth = v.AsInteger();
         }).When(report);
        t.Field("ColumnGap", frdtSize, &TfrPage::ColumnGap).When(report);
        t.Add("OnBeforePrint", frdtOneObject | frdtHasEditor)
            .NotNamed()
            .When(report)
            .Editor([](TfrPage& p) { p.EditScript(); });

        // Reached by name only.
        t.Field("Name", frdtString, &TfrPage::Name).NotListed();
        return t.Build();
    }();
    return table;
}

// A leading -1 marks a record that carries a page script; older records start directly with the
// paper size. Before frStreamVersionNames, 6 bytes after the orientation are skipped; the bin and
// the dialog block exist only from frStreamVersionRecordVersions, and older pages take the default
// bin.
void TfrPage::LoadFromStream(rtl::TStream& stream) {
    const int v = frEngine().Version;
    const int32_t first = stream.ReadInt32();
    const bool hasScript = first == -1;
    int32_t paperSize = hasScript ? stream.ReadInt32() : first;
    int32_t width = stream.ReadInt32();
    int32_t height = stream.ReadInt32();
    Margins.Left = stream.ReadInt32();
    Margins.Top = stream.ReadInt32();
    Margins.Right = stream.ReadInt32();
    Margins.Bottom = stream.ReadInt32();
    uint8_t orientation = stream.ReadByte();
    if (v < frStreamVersionNames) stream.Skip(6);
    int32_t bin = v >= frStreamVersionRecordVersions ? stream.ReadInt32() : print::kDefaultBin;
    PrintToPrevPage = stream.ReadWordBool();
    UseMargins = stream.ReadWordBool();
    Columns = stream.ReadInt32();
    ColumnGap = stream.ReadInt32();
    if (v >= frStreamVersionRecordVersions) {
        PageType = stream.ReadByte();
        Name = rtl::frReadNewString(stream);
        BorderStyle = stream.ReadByte();
        // Codes 0 and 1 become the stored frbsDialog (3) and frbsSizeable (2); other values pass
        // through unchanged.
        if (BorderStyle == 0)
            BorderStyle = frbsDialog;
        else if (BorderStyle == 1)
            BorderStyle = frbsSizeable;
        Caption = rtl::frReadNewString(stream);
        Color = stream.ReadUInt32();
        Left = stream.ReadInt32();
        Top = stream.ReadInt32();
        Width = stream.ReadInt32();
        Height = stream.ReadInt32();
        // Any nonzero byte means screen centre.
        Position = stream.ReadByte() != 0 ? frpoScreenCenter : frpoDesigned;
        // Read only when the leading marker was -1, and only in the newer layout.
        if (hasScript) rtl::frReadMemo(stream, PageScript, v);
    }
    // Cleared because PageType may have changed what is listed. ChangePaper runs last, so the
    // loaded size, bin and orientation go through the printer and PrinterInfo matches them.
    ClearPropList();
    ChangePaper(paperSize, width, height, bin, orientation);
}

// Always writes the newest layout with the -1 marker; the field order must match LoadFromStream's
// reads exactly.
void TfrPage::SaveToStream(rtl::TStream& stream) {
    stream.WriteInt32(-1);
    stream.WriteInt32(PaperSize);
    stream.WriteInt32(PaperWidth);
    stream.WriteInt32(PaperHeight);
    stream.WriteInt32(Margins.Left);
    stream.WriteInt32(Margins.Top);
    stream.WriteInt32(Margins.Right);
    stream.WriteInt32(Margins.Bottom);
    stream.WriteByte(Orientation);
    // A default-source page writes frDefaultPaperBin, which ChangePaper turns back into the
    // printer default on load.
    stream.WriteInt32(PaperBin);
    stream.WriteWordBool(PrintToPrevPage);
    stream.WriteWordBool(UseMargins);
    stream.WriteInt32(Columns);
    stream.WriteInt32(ColumnGap);
    stream.WriteByte(PageType);
    rtl::frWriteNewString(stream, Name);
    stream.WriteByte(BorderStyle);
    rtl::frWriteNewString(stream, Caption);
    stream.WriteUInt32(Color);
    stream.WriteInt32(Left);
    stream.WriteInt32(Top);
    stream.WriteInt32(Width);
    stream.WriteInt32(Height);
    stream.WriteByte(Position);
    // The script goes last, where LoadFromStream reads it when the marker is present.
    rtl::frWriteMemo(stream, PageScript);
}
