#include "report/output/barcode_verify.h"

#include "platform/gdi/qpainter_canvas.h"
#include "platform/gdi/units.h"
#include "platform/print/system_printer.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "report/barcode/barcode_geometry.h"
#include "report/barcode/barcode_view.h"
#include "report/barcode/code2d_view.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/engine/prepared_pages.h"
#include "report/model/page.h"
#include "report/model/report.h"
#include "report/printer/printer.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>

namespace {

// A thermal label printer's resolution: what a file is checked at.
constexpr int kFileCheckDpi = 203;

// A message of the string table with its %1, %2, ... filled in.
std::string Message(int id, std::initializer_list<std::string> args = {}) {
    std::string text = LoadResourceString(id);
    int n = 1;
    for (const std::string& arg : args) {
        const std::string mark = "%" + std::to_string(n++);
        if (const size_t at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), arg);
    }
    return text;
}

std::string Mm(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", mm);
    return text;
}

// The decoder's name for our symbology; None where it reads none.
ZXing::BarcodeFormat DecoderFormat(uint8_t type) {
    using F = ZXing::BarcodeFormat;
    switch (type) {
    case bcCode_2_5_interleaved:
        return F::ITF;
    case bcCode39:
    case bcCode39Extended:
        return F::Code39;
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C:
        return F::Code128;
    case bcCode93:
    case bcCode93Extended:
        return F::Code93;
    case bcCodeCodabar:
        return F::Codabar;
    case bcCodeEAN8:
        return F::EAN8;
    case bcCodeEAN13:
        return F::EAN13;
    case bcCodeUPC_A:
        return F::UPCA;
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
        return F::UPCE;
    default:
        return F::None;
    }
}

// The decoder's name for a 2-D code object's symbology; None where it
// reads none (Han Xin).
ZXing::BarcodeFormat DecoderFormat2D(uint8_t type) {
    using F = ZXing::BarcodeFormat;
    switch (type) {
    case c2dQRCode:
    case c2dGS1QR:
        return F::QRCode;
    case c2dDataMatrix:
    case c2dDataMatrixRect:
    case c2dGS1DataMatrix:
        return F::DataMatrix;
    case c2dPDF417:
        return F::PDF417;
    case c2dAztec:
        return F::Aztec;
    case c2dGS1_128:
        return F::Code128;
    default:
        return F::None;
    }
}

// GS1 texts compare without the brackets round their AIs and the FNC1
// separators the decoder returns.
std::string Plain(std::string s) {
    std::erase_if(s, [](char c) { return c == '(' || c == ')' || c == '\x1d'; });
    return s;
}

bool Matches(const std::string& read, const std::string& value, const std::string& encoded,
             uint8_t type) {
    if (read == value || read == encoded) return true;
    const bool gs1 = type == bcCodeEAN128A || type == bcCodeEAN128B || type == bcCodeEAN128C;
    if (gs1 && (Plain(read) == Plain(value) || Plain(read) == Plain(encoded))) return true;
    // Start and stop characters, or a check character, the decoder drops.
    if (type == bcCodeCodabar && encoded.size() > 2 &&
        read == encoded.substr(1, encoded.size() - 2))
        return true;
    return false;
}

struct Sheet {
    QImage image;
    gdi::TRect target; // the page's units onto the image, in dots
    QRect printable;   // where the printer puts ink, in dots
};

// The page drawn as printing draws it, onto a white sheet of dots at `dpi`,
// then cut to black and white as a label printer prints it.
Sheet RenderPage(TfrEMFPages& pages, int index, int dpi, bool wholeSheet) {
    PreparedPageInfo& page = pages.PageAt(index);
    // On the current printer's paper and printable area, as printing puts
    // the page (whatever printer it was built on).
    TfrPrinter& printer = ReportPrinter();
    if (!printer.IsSamePaper(page.PaperSize, page.PaperWidth, page.PaperHeight, page.Orientation,
                             page.Bin))
        printer.SetPaper(page.PaperSize, page.PaperWidth, page.PaperHeight, page.Orientation,
                         page.Bin, true);
    printer.FillPageInfo(page.PageInfo);
    const PrinterPageInfo& info = page.PageInfo;
    const double s = dpi / gdi::kUnitsPerInch;
    const auto dots = [s](double units) { return static_cast<int>(std::lround(units * s)); };
    Sheet sheet;
    sheet.image = QImage(std::max(1, dots(info.PageWidth)), std::max(1, dots(info.PageHeight)),
                         QImage::Format_Grayscale8);
    sheet.image.fill(Qt::white);
    sheet.printable = wholeSheet ? sheet.image.rect()
                                 : QRect(QPoint(dots(info.OffsetX), dots(info.OffsetY)),
                                         QPoint(dots(info.OffsetX + info.PrintableWidth) - 1,
                                                dots(info.OffsetY + info.PrintableHeight) - 1));
    if (page.UseMargins)
        sheet.target = {0, 0, sheet.image.width(), sheet.image.height()};
    else
        sheet.target = {dots(info.OffsetX + page.Margins.Left),
                        dots(info.OffsetY + page.Margins.Top),
                        dots(info.OffsetX + info.PrintableWidth - page.Margins.Right),
                        dots(info.OffsetY + info.PrintableHeight - page.Margins.Bottom)};
    {
        QPainter painter(&sheet.image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        // Only what the printer can print.
        painter.setClipRect(sheet.printable);
        gdi::QPainterCanvas canvas(&painter, dpi, dpi);
        page.Visible = true;
        pages.DrawPage(index, canvas, sheet.target);
    }
    for (int y = 0; y < sheet.image.height(); ++y) {
        uchar* line = sheet.image.scanLine(y);
        for (int x = 0; x < sheet.image.width(); ++x) line[x] = line[x] < 128 ? 0 : 255;
    }
    return sheet;
}

// What the decoder reads in a part of the sheet.
std::vector<std::string> Decode(const QImage& image, QRect area, ZXing::BarcodeFormat format,
                                bool code39Extended = false) {
    area &= image.rect();
    if (area.isEmpty()) return {};
    ZXing::ImageView part(image.constScanLine(area.top()) + area.left(), area.width(),
                          area.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryCode39ExtendedMode(code39Extended);
    std::vector<std::string> read;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(part, hints))
        if (r.isValid()) read.push_back(r.text());
    return read;
}

// What the decoder read, judged: the first text that is the code's value
// passes; none read, or only other texts, fails with the reason.
template <class IsValue>
void Judge(TfrBarcodeReadBack& r, const std::vector<std::string>& read, IsValue isValue) {
    const auto hit = std::find_if(read.begin(), read.end(), isValue);
    if (hit != read.end()) {
        r.Read = text::Utf8ToCp936(*hit);
    } else if (read.empty()) {
        r.Fault = TfrReadBackFault::Unread;
        r.Problem = Message(frsReadBackUnread);
    } else {
        r.Read = text::Utf8ToCp936(read.front());
        r.Fault = TfrReadBackFault::ReadAs;
        r.Problem = Message(frsReadBackReadAs) + r.Read;
    }
}

// A 2-D code object as the sheet shows it: its symbol read back where it
// was painted, or why it cannot be. None for an object that prints no symbol
// (nothing to encode, or settings or a value it cannot encode).
std::optional<TfrBarcodeReadBack> ReadBackSymbol(const Sheet& sheet, TfrCode2DView& view, int dpi,
                                                 bool thermal) {
    if (!view.Visible || !view.SettingsProblem().empty()) return std::nullopt;
    TfrBarcodeReadBack r;
    r.Object = view.Name;
    r.Value = TfrCode2DView::TextOf(view.Memo);
    if (rtl::Trim(r.Value).empty() || !frCode2DValueProblem(view.Options(), r.Value).empty())
        return std::nullopt;
    const TfrCode2DTypeInfo& type = Code2DTypeTable[view.Symbology];
    const gdi::TRect painted = view.PaintedSymbol();
    const double module = view.PaintedModulePixels();
    if (module <= 0 || painted.IsEmpty()) {
        // It had room for no symbol at all.
        r.Fault = TfrReadBackFault::OffLabel;
        r.Problem = Message(frsReadBackOffLabel);
        return r;
    }
    r.ModuleMm = module * 25.4 / dpi;
    const QRect symbol(QPoint(painted.Left, painted.Top),
                       QPoint(painted.Right - 1, painted.Bottom - 1));
    const ZXing::BarcodeFormat format = DecoderFormat2D(view.Symbology);
    if (!sheet.printable.adjusted(-1, -1, 1, 1).contains(symbol)) {
        r.Fault = TfrReadBackFault::OffLabel;
        r.Problem = Message(frsReadBackOffLabel);
    } else if (module < 1 || module != std::floor(module)) {
        r.Fault = TfrReadBackFault::BelowDot;
        r.Problem = Message(frsReadBackBelowDot);
    } else if (view.Symbology == c2dGS1_128 &&
               (r.MinimumMm =
                    frBarCodeMinimumModule(bcCodeEAN128C, r.Value, thermal, &r.Symbology)) > 0 &&
               r.ModuleMm < r.MinimumMm - 1e-9) {
        r.Fault = TfrReadBackFault::BelowMinimum;
        r.Problem =
            Message(frsReadBackBelowMinimum, {Mm(r.ModuleMm), r.Symbology, Mm(r.MinimumMm)});
    } else if (format == ZXing::BarcodeFormat::None) {
        r.Fault = TfrReadBackFault::NoDecoder;
        r.Symbology = type.Name;
        r.Problem = Message(frsReadBackNoDecoder) + r.Symbology;
    }
    if (!r.Problem.empty()) return r;
    // With a little of the page round it, as a scanner is aimed.
    const int margin = static_cast<int>(std::lround(4 * module));
    const std::vector<std::string> read =
        Decode(sheet.image, symbol.adjusted(-margin, -margin, margin, margin), format);
    const std::string value = text::Cp936ToUtf8(r.Value);
    Judge(r, read, [&](const std::string& s) {
        return s == value || (type.GS1 && Plain(s) == Plain(value));
    });
    return r;
}

} // namespace

std::string ReadBackPlace(int page, const std::string& object) {
    return Message(frsReadBackPlace, {std::to_string(page), object});
}

int ReadBackResolution(bool& thermal) {
    TfrPrinter& printer = ReportPrinter();
    thermal = true;
    print::DeviceCaps caps;
    if (printer.IsVirtual() || !printer.SystemPrinter || !printer.SystemPrinter->Caps(caps) ||
        caps.logPixelsX <= 0)
        return kFileCheckDpi;
    thermal = printer.SystemPrinter->IsLabelPrinter();
    return caps.logPixelsX;
}

std::vector<TfrBarcodeReadBack> ReadBackBarcodes(TfrReport& report, int dpi, bool thermal,
                                                 bool toFile) {
    std::vector<TfrBarcodeReadBack> results;
    TfrEMFPages& pages = *report.PreparedPages;
    const bool output = frEngine().OutputMode;
    int ordinal = 0;
    for (int i = 0; i < pages.Count(); ++i) {
        const Sheet sheet = RenderPage(pages, i, dpi, toFile);
        PreparedPageInfo& page = pages.PageAt(i);
        const PrinterPageInfo& info = page.PageInfo;
        const double kx = (static_cast<double>(sheet.target.Right) - sheet.target.Left) /
                          std::max(1, info.PageWidth);
        const double ky = (static_cast<double>(sheet.target.Bottom) - sheet.target.Top) /
                          std::max(1, info.PageHeight);
        if (!page.Page) continue;
        for (const auto& object : page.Page->Objects) {
            if (auto* code = dynamic_cast<TfrCode2DView*>(object.get())) {
                const int at = ordinal++;
                if (std::optional<TfrBarcodeReadBack> r =
                        ReadBackSymbol(sheet, *code, dpi, thermal)) {
                    r->Page = i + 1;
                    r->Ordinal = at;
                    results.push_back(std::move(*r));
                }
                continue;
            }
            auto* view = dynamic_cast<TfrBarCodeView*>(object.get());
            if (!view) continue;
            TfrBarcodeReadBack r;
            r.Page = i + 1;
            r.Ordinal = ordinal++;
            r.Object = view->Name;
            r.Value = rtl::Trim(view->Memo.Count() > 0 ? view->Memo[0] : std::string());
            // No bars at all: the unprintable list names it.
            if (!view->Visible ||
                !frBarCodeValueProblem(view->BarType, view->CalcCheckSum, r.Value).empty())
                continue;
            const bool upright = view->Rotation == 90 || view->Rotation == 270;
            const QRectF box(view->Left * kx + sheet.target.Left, view->Top * ky + sheet.target.Top,
                             view->Width * kx, view->Height * ky);
            const double room = upright ? box.height() : box.width();
            const std::optional<TfrBarCodeGeometry> g =
                frBarCodeGeometryIn(*view, r.Value, room, dpi, thermal);
            if (!g) continue;
            // The bars as painted: whole modules, centred on the object.
            const double length = g->Exact ? g->Modules * g->ModuleDots : room;
            QRectF bars = box;
            if (upright)
                bars = QRectF(box.left(), box.center().y() - length / 2, box.width(), length);
            else
                bars = QRectF(box.center().x() - length / 2, box.top(), length, box.height());
            TfrBarcode trial;
            trial.SetTyp(static_cast<TfrBarcodeType>(view->BarType));
            trial.SetCheckSum(view->CalcCheckSum);
            trial.SetText(r.Value);
            trial.BuildPattern();
            const std::string encoded = rtl::Trim(trial.Text());
            r.ModuleMm = g->ModuleMm;
            const ZXing::BarcodeFormat format = DecoderFormat(view->BarType);

            // Off the label is the code's length cut by an edge; across
            // the bars only their middle must print (the digits under them
            // and the bars' ends are no part of reading it).
            const QRectF printable(sheet.printable.left(), sheet.printable.top(),
                                   sheet.printable.width(), sheet.printable.height());
            const bool lengthFits = upright ? bars.top() >= printable.top() - 1 &&
                                                  bars.bottom() <= printable.bottom() + 1 &&
                                                  bars.center().x() > printable.left() &&
                                                  bars.center().x() < printable.right()
                                            : bars.left() >= printable.left() - 1 &&
                                                  bars.right() <= printable.right() + 1 &&
                                                  bars.center().y() > printable.top() &&
                                                  bars.center().y() < printable.bottom();
            if (!lengthFits) {
                r.Fault = TfrReadBackFault::OffLabel;
                r.Problem = Message(frsReadBackOffLabel);
            } else if (!g->Exact) {
                r.Fault = TfrReadBackFault::BelowDot;
                r.Problem = Message(frsReadBackBelowDot);
            } else if (g->BelowMinimum()) {
                r.Fault = TfrReadBackFault::BelowMinimum;
                r.MinimumMm = g->MinimumMm;
                r.Symbology = g->Symbology;
                r.Problem = Message(frsReadBackBelowMinimum,
                                    {Mm(g->ModuleMm), g->Symbology, Mm(g->MinimumMm)});
            } else if (format == ZXing::BarcodeFormat::None) {
                r.Fault = TfrReadBackFault::NoDecoder;
                r.Symbology = BarcodeTypeTable[view->BarType].Name;
                r.Problem = Message(frsReadBackNoDecoder) + r.Symbology;
            }
            if (r.Problem.empty()) {
                // The code with its quiet zones, as a scanner would be aimed at it.
                const double quiet = 12 * g->ModuleDots;
                const QRectF aim = upright ? bars.adjusted(-8, -quiet, 8, quiet)
                                           : bars.adjusted(-quiet, -8, quiet, 8);
                const std::vector<std::string> read = Decode(
                    sheet.image, aim.toAlignedRect(), format, view->BarType == bcCode39Extended);
                const std::string value = text::Cp936ToUtf8(r.Value);
                const std::string full = text::Cp936ToUtf8(encoded);
                Judge(r, read,
                      [&](const std::string& s) { return Matches(s, value, full, view->BarType); });
            }
            results.push_back(std::move(r));
        }
        // Its live objects go, as after printing it.
        page.Visible = false;
        page.Page.reset();
    }
    frEngine().OutputMode = output;
    return results;
}
