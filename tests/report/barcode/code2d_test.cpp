// The 2-D code object: every symbology painted as a printer gets it and
// read back by real scanners, modules on whole device pixels inside the
// object, values refused with libzint's reason, a record's output, and the
// object's record in templates, also for a build that does not know the kind.

#include "report/barcode/code2d_view.h"

#include "platform/gdi/recording_canvas.h"
#include "platform/gdi/units.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "report/barcode/barcode_images.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/model/page.h"
#include "report/model/stream_versions.h"
#include "report/model/template_test_support.h"
#include "report/model/xml_writer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace {

using barcode_test::OutputPath;
using barcode_test::RunTool;
using barcode_test::ToolAvailable;
using model_test::Bytes;
using model_test::Gbk;
using model_test::Hex;
using model_test::RecordOf;
using model_test::StreamOf;
using rtl::TVariant;

constexpr double kUnitsPerMm = gdi::kUnitsPerInch / gdi::kMmPerInch;
constexpr QRgb kBackground = 0xFF808080; // grey: what the object must not paint over

int RoundToInt(double v) {
    return static_cast<int>(rtl::Round(v));
}

// An object painted as the preview and printing paint it at `dpi`, on grey
// with a quarter inch round it; `object` is its rectangle on the image.
struct Painted {
    QImage image;
    QRect object;
};

Painted PaintAt(TfrCode2DView& v, int dpi) {
    gdi_test::EnsureGuiApplication();
    frEngine().OutputMode = true;
    {
        gdi::RecordingCanvas settle; // the first paint sets the object's size
        v.Paint(settle);
    }
    const double k = dpi / gdi::kUnitsPerInch;
    const int margin = dpi / 4;
    v.ZoomX = v.ZoomY = k;
    v.ShiftX = margin - RoundToInt(v.Left * k);
    v.ShiftY = margin - RoundToInt(v.Top * k);
    const int w = RoundToInt(v.Width * k), h = RoundToInt(v.Height * k);
    Painted p{QImage(w + 2 * margin + 1, h + 2 * margin + 1, QImage::Format_RGB32),
              QRect(margin, margin, w + 1, h + 1)};
    p.image.fill(kBackground);
    QPainter painter(&p.image);
    gdi::QPainterCanvas canvas(&painter, dpi, dpi);
    v.Paint(canvas);
    return p;
}

// The label a scanner sees: the painted object on white.
QImage OnWhite(const Painted& p) {
    QImage white = p.image;
    for (int y = 0; y < white.height(); ++y)
        for (int x = 0; x < white.width(); ++x)
            if (white.pixel(x, y) == kBackground) white.setPixel(x, y, qRgb(255, 255, 255));
    return white;
}

// What ZXingReader says of the first symbol of a picture: "Format", "Text"
// (UTF-8, quotes taken off), "Content"...
std::map<std::string, std::string> Zxing(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("ZXingReader"), {file});
    p.waitForFinished(60000);
    std::map<std::string, std::string> fields;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const std::string key = line.left(colon).trimmed().toStdString();
        if (fields.count(key)) continue;
        QString value = line.mid(colon + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        fields[key] = value.toStdString();
    }
    return fields;
}

// What zbarimg reads in a picture (UTF-8), lines joined by "|".
std::string Zbar(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().replace('\n', '|').toStdString();
}

const char* const kGs1 = "(01)06901234567892(17)271231(10)ABC123";
// As scanners hand GS1 data on: the AIs and their data run together after
// the symbol's FNC1, which the reader reports as GS1 content.
const char* const kGs1Read = "01069012345678921727123110ABC123";

class Code2DTest : public model_test::TemplateTest {
protected:
    void SetUp() override {
        TemplateTest::SetUp();
        frRegisterCode2DView();
        frEngineHooks().ReportOutputProblem = [this](TfrView& view, const std::string& message) {
            problems.push_back(view.Name + ": " + message);
        };
    }

    // The record a view writes for the current record, read back as the
    // preview reads it; none when it writes nothing.
    std::unique_ptr<TfrCode2DView> Output(TfrCode2DView& v) {
        v.PreparedMode = true;
        rtl::TMemoryStream ms;
        v.OutputToPage(ms);
        if (ms.Size() == 0) return nullptr;
        ms.SetPosition(0);
        EXPECT_EQ(ms.ReadByte(), gtAddIn);
        EXPECT_EQ(rtl::frReadString(ms, frStreamVersionCurrent), "TfrCode2DView");
        auto prepared = std::make_unique<TfrCode2DView>();
        prepared->PreparedMode = true;
        prepared->ReadRecord(ms, frStreamVersionCurrent);
        EXPECT_EQ(ms.Remaining(), 0);
        return prepared;
    }

    std::vector<std::string> problems;
};

} // namespace

TEST_F(Code2DTest, EverySymbologyScansToItsTextAtTwoRotationsAndTwoResolutions) {
    ASSERT_TRUE(ToolAvailable("ZXingReader") && ToolAvailable("zbarimg"))
        << "ZXingReader or zbarimg missing: run scripts/setup";
    struct Case {
        uint8_t type;
        const char* text; // UTF-8
        double moduleMm;
        const char* format;
        const char* read; // what the reader gives
    } cases[] = {
        {c2dQRCode, "条码标签 Velkor-123", 0.5, "QRCode", "条码标签 Velkor-123"},
        {c2dDataMatrix, "DM 6949428595757", 0.5, "DataMatrix", "DM 6949428595757"},
        {c2dDataMatrixRect, "RECT-12345", 0.5, "DataMatrix", "RECT-12345"},
        {c2dPDF417, "PDF417 6949428595757", 0.33, "PDF417", "PDF417 6949428595757"},
        {c2dAztec, "Aztec 中文 42", 0.5, "Aztec", "Aztec 中文 42"},
        {c2dGS1_128, kGs1, 0.33, "Code128", kGs1Read},
        {c2dGS1DataMatrix, kGs1, 0.5, "DataMatrix", kGs1Read},
        {c2dGS1QR, kGs1, 0.5, "QRCode", kGs1Read},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Two rotations each, all four among them.
        const int first = index++ % 2 == 0 ? 0 : 180;
        for (int dpi : {203, 300}) {
            for (int rotation : {first, first + 90}) {
                const QString file = OutputPath(
                    QString("code2d-%1-%2dpi-%3.png").arg(c.type).arg(dpi).arg(rotation));
                SCOPED_TRACE(file.toStdString());
                TfrCode2DView v;
                v.Symbology = c.type;
                v.QuietZone = static_cast<uint8_t>(Code2DTypeTable[c.type].QuietZone);
                v.Memo.SetText(Gbk(c.text));
                v.Rotation = rotation;
                v.ModuleSize = c.moduleMm;
                v.SetBounds(0, 0, 60, 60);
                ASSERT_TRUE(OnWhite(PaintAt(v, dpi)).save(file));
                auto read = Zxing(file);
                EXPECT_EQ(read["Format"], c.format);
                EXPECT_EQ(read["Text"], c.read);
                if (Code2DTypeTable[c.type].GS1) {
                    EXPECT_EQ(read["Content"], "GS1");
                }
                if (c.type == c2dQRCode) {
                    EXPECT_EQ(Zbar(file), std::string("QR-Code:") + c.read);
                }
            }
        }
    }
}

// No reader we have decodes Han Xin: the painted modules, turned back,
// are compared with libzint's own dump of the same text.
TEST_F(Code2DTest, HanXinModulesAreLibzintsOwnAtEveryRotation) {
    ASSERT_TRUE(ToolAvailable("zint")) << "zint missing: run scripts/setup";
    const char* const text = "汉信码 6949428595757";
    std::vector<std::string> rows;
    for (const std::string& line :
         RunTool("zint", {"-b", "116", "--eci=26", "--dump", "-d", QString::fromUtf8(text)})) {
        std::string bits;
        for (const QString& digits : QString::fromStdString(line).split(' ', Qt::SkipEmptyParts)) {
            const int value = digits.toInt(nullptr, 16);
            for (int bit = static_cast<int>(digits.size()) * 4 - 1; bit >= 0; --bit)
                bits += (value >> bit) & 1 ? '1' : '0';
        }
        rows.push_back(bits);
    }
    ASSERT_GT(rows.size(), 20u);
    for (std::string& row : rows) row.resize(rows.size()); // a square symbol, padding dropped

    for (int dpi : {203, 300}) {
        for (int rotation : {0, 90, 180, 270}) {
            SCOPED_TRACE(std::to_string(dpi) + " dpi, " + std::to_string(rotation));
            TfrCode2DView v;
            v.Symbology = c2dHanXin;
            v.QuietZone = 3;
            v.Rotation = rotation;
            v.Memo.SetText(Gbk(text));
            v.ModuleSize = 0.5;
            // Turned back clockwise (Qt's angles turn that way on screen).
            const QImage image =
                OnWhite(PaintAt(v, dpi)).transformed(QTransform().rotate(rotation));
            const int module = RoundToInt(0.5 * dpi / gdi::kMmPerInch);
            // The symbol's corner: Han Xin's finder patterns have dark corners.
            int x0 = image.width(), y0 = image.height();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) == qRgb(0, 0, 0)) {
                        x0 = std::min(x0, x);
                        y0 = std::min(y0, y);
                    }
            ASSERT_LT(x0, image.width());
            std::string mismatches;
            for (std::size_t r = 0; r < rows.size(); ++r)
                for (std::size_t c = 0; c < rows.size(); ++c) {
                    const QRgb p = image.pixel(x0 + static_cast<int>(c) * module + module / 2,
                                               y0 + static_cast<int>(r) * module + module / 2);
                    if ((p == qRgb(0, 0, 0)) != (rows[r][c] == '1'))
                        mismatches += " " + std::to_string(r) + "," + std::to_string(c);
                }
            EXPECT_EQ(mismatches, "");
        }
    }
}

TEST_F(Code2DTest, ModulesAreWholeDevicePixelsAndNothingLeavesTheObject) {
    struct Case {
        int dpi;
        double moduleMm;
        int rotation;
        int modulePx; // whole pixels, the nearest to the module asked for
    } cases[] = {{203, 0.5, 0, 4}, {300, 0.5, 90, 6}, {203, 0.33, 180, 3}, {600, 0.254, 270, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.moduleMm) + " mm");
        TfrCode2DView v;
        v.Memo.SetText("12345678"); // version 1: 21 modules, 4 of quiet zone each side
        v.ModuleSize = c.moduleMm;
        v.Rotation = c.rotation;
        v.SetBounds(0, 0, 10, 10);
        const Painted p = PaintAt(v, c.dpi);
        // The object takes the symbol's size: 29 modules each way.
        EXPECT_EQ(v.Width, RoundToInt(29 * c.moduleMm * kUnitsPerMm));
        EXPECT_EQ(v.Height, v.Width);
        // Black and white modules inside the object (with no fill, what the
        // symbol leaves of it is not painted), untouched grey outside it:
        // no pixel in between.
        for (int y = 0; y < p.image.height(); ++y)
            for (int x = 0; x < p.image.width(); ++x) {
                const QRgb px = p.image.pixel(x, y);
                if (p.object.contains(x, y)) {
                    ASSERT_TRUE(px == qRgb(0, 0, 0) || px == qRgb(255, 255, 255) ||
                                px == kBackground)
                        << x << "," << y;
                } else {
                    ASSERT_EQ(px, kBackground) << x << "," << y;
                }
            }
        // Turned back, the top-left finder pattern's top edge: 7 modules
        // exactly, on the first dark row.
        const QImage image = p.image.transformed(QTransform().rotate(c.rotation));
        int row = -1, first = -1;
        for (int y = 0; y < image.height() && row < 0; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(0, 0, 0)) {
                    row = y;
                    first = x;
                    break;
                }
        ASSERT_GE(row, 0);
        int run = 0;
        while (image.pixel(first + run, row) == qRgb(0, 0, 0)) ++run;
        EXPECT_EQ(run, 7 * c.modulePx);
    }

    // Module 0: as large as the object holds, whole pixels still.
    TfrCode2DView fit;
    fit.Memo.SetText("12345678");
    fit.ModuleSize = 0;
    fit.SetBounds(0, 0, 100, 60);
    const Painted p = PaintAt(fit, 300);
    EXPECT_EQ(fit.Width, 100); // its size stays
    EXPECT_EQ(fit.Height, 60);
    int top = -1, bottom = -1;
    for (int y = 0; y < p.image.height(); ++y)
        for (int x = 0; x < p.image.width(); ++x)
            if (p.image.pixel(x, y) == qRgb(0, 0, 0)) {
                if (top < 0) top = y;
                bottom = y;
            }
    const int module = (RoundToInt(60 * 300 / gdi::kUnitsPerInch) + 1) / 29;
    EXPECT_EQ(bottom - top + 1, 21 * module);
}

TEST_F(Code2DTest, ValuesTheSymbologyCannotHoldAreRefusedWithTheReason) {
    struct Case {
        uint8_t type;
        int size;
        std::string text;
        const char* reason; // part of the message; nullptr: accepted
    } cases[] = {
        {c2dGS1_128, 0, kGs1, nullptr},
        {c2dGS1DataMatrix, 0, kGs1, nullptr},
        {c2dGS1QR, 0, kGs1, nullptr},
        // libzint's GS1 verifier warns (261) of a bad check digit: refused.
        {c2dGS1_128, 0, "(01)06901234567893(17)271231", "Bad checksum '3', expected '2'"},
        {c2dGS1DataMatrix, 0, "(01)06901234567893", "Bad checksum"},
        {c2dGS1QR, 0, "(17)271331", "Invalid month '13'"},
        {c2dGS1_128, 0, "(01)0690123456789", "Invalid data length for AI (01)"},
        {c2dGS1_128, 0, "06901234567892", "Data does not start with an AI"},
        {c2dGS1QR, 0, Gbk("(10)批号"), "Extended ASCII characters are not supported"},
        {c2dQRCode, 1, std::string(100, 'A'), "too long"},
        {c2dQRCode, 0, std::string(100, 'A'), nullptr},
        {c2dDataMatrixRect, 0, std::string(200, '7'), "too long"},
        {c2dAztec, 1, std::string(40, 'x'), "too long"},
        {c2dQRCode, 0, "", "条码值为空"},
        {c2dQRCode, 0, " \r\n ", "条码值为空"},
        {c2dQRCode, 41, "x", "二维码设置有误"},
        {c2dDataMatrix, 25, "x", "二维码设置有误"}, // a rectangle is the other kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Code2DTypeTable[c.type].Name) + " " + c.text.substr(0, 24));
        TfrCode2DOptions o;
        o.Type = c.type;
        o.Size = c.size;
        const std::string problem = frCode2DValueProblem(o, c.text);
        if (c.reason == nullptr) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(Gbk(c.reason)), std::string::npos) << problem;
        }
    }
    // The rectangular Data Matrix is rectangular whatever the text; GS1-128
    // has its text with the AIs in parentheses.
    TfrCode2DOptions rect;
    rect.Type = c2dDataMatrixRect;
    const TfrCode2DSymbol s = frEncodeCode2D(rect, "RECT-12345");
    EXPECT_LT(s.Rows, s.Columns);
    EXPECT_EQ(frEncodeCode2D(TfrCode2DOptions{c2dGS1_128, 0, 0}, kGs1).HumanText, kGs1);
}

TEST_F(Code2DTest, OutputEvaluatesEveryExpressionAndReportsWhatCannotPrint) {
    frEngineHooks().Calculate = [](const std::string& e) -> TVariant {
        if (e == "NUM") return TVariant(std::string("6901234567892"));
        if (e == "LOT") return TVariant(std::string("ABC123"));
        if (e == "BAD") return TVariant(std::string("6901234567893"));
        if (e == "NOTHING") return TVariant(std::string(" "));
        throw EfrError("unknown variable " + e);
    };
    const std::string cannot = LoadResourceString(frsCode2DCannotEncode);
    struct Case {
        uint8_t type;
        const char* memo;
        const char* prepared; // the prepared record's text
        std::string problem;  // empty: none
    } cases[] = {
        {c2dQRCode, "https://example.cn/p?id=[NUM]&lot=[LOT]",
         "https://example.cn/p?id=6901234567892&lot=ABC123", ""},
        {c2dGS1_128, "(01)0[NUM](10)[LOT]", "(01)06901234567892(10)ABC123", ""},
        {c2dGS1DataMatrix, "(01)0[BAD]", "(01)06901234567893",
         cannot + ": Error 261: AI (01) position 14: Bad checksum '3', expected '2'"},
        {c2dQRCode, "[NOTHING]", " ", LoadResourceString(frsBarCodeEmpty)},
        {c2dQRCode, "[MISSING]", "", "unknown variable MISSING"},
        // A symbology a damaged (or later) file names: nothing to paint.
        {40, "12345678", "12345678", LoadResourceString(frsCode2DBadSettings)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        problems.clear();
        frEngine().OutputMode = false;
        TfrCode2DView v;
        v.Name = "QR";
        v.Symbology = c.type;
        v.Memo.SetText(c.memo);
        v.SetBounds(0, 0, 200, 60); // room for GS1-128's bars
        auto prepared = Output(v);
        ASSERT_NE(prepared, nullptr);
        EXPECT_EQ(TfrCode2DView::TextOf(prepared->Memo), c.prepared);
        EXPECT_EQ(v.Memo.Text(), std::string(c.memo) + "\r\n"); // the template's text stays
        EXPECT_EQ(problems, c.problem.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{"QR: " + c.problem});

        // What was reported prints no modules; the rest does.
        frEngine().OutputMode = true;
        gdi::RecordingCanvas canvas;
        prepared->Paint(canvas);
        int dark = 0;
        for (const std::string& call : canvas.Calls())
            if (call.find("brush{$000000,bsSolid}") != std::string::npos) ++dark;
        EXPECT_EQ(dark > 0, c.problem.empty());
    }

    // Invisible after the script: nothing is written.
    frEngineHooks().RunScript = [](TfrView& view, const rtl::TStringList&) {
        view.Visible = false;
    };
    TfrCode2DView hidden;
    hidden.BeforePrintScript.SetText("Visible := False");
    EXPECT_EQ(Output(hidden), nullptr);
}

TEST_F(Code2DTest, RecordIsItsVersionWordLengthAndFieldsAndKeepsALaterBuildsFields) {
    TfrCode2DView v;
    EXPECT_EQ(v.TypeCode, gtAddIn);
    EXPECT_EQ(v.BaseName, "Code2D");
    EXPECT_EQ(v.Memo.Text(), "12345678\r\n");
    const auto dbl = [](double d) {
        std::string s(8, '\0');
        std::memcpy(s.data(), &d, 8);
        return s;
    };
    const auto tail = [&](int version, int length, int type, int level, int size, double module,
                          int quiet, int showText, double rotation, long long color) {
        return Bytes()
            .u16(version)
            .u16(length)
            .u8(type)
            .u8(level)
            .u16(size)
            .raw(dbl(module))
            .u8(quiet)
            .u8(showText)
            .raw(dbl(rotation))
            .i32(color)
            .str();
    };
    const std::string record = RecordOf(v);
    const std::string fresh = tail(1, 26, c2dQRCode, 0, 0, 0.5, 4, 1, 0.0, 0);
    ASSERT_GT(record.size(), fresh.size());
    EXPECT_EQ(Hex(record.substr(record.size() - fresh.size())), Hex(fresh));
    const std::string common = record.substr(0, record.size() - fresh.size());

    TfrCode2DView r;
    auto ms = StreamOf(common + tail(1, 26, c2dPDF417, 3, 7, 0.33, 2, 0, 90.0, 0x00112233));
    r.ReadRecord(*ms, frStreamVersionCurrent);
    EXPECT_EQ(ms->Remaining(), 0);
    EXPECT_EQ(r.Symbology, c2dPDF417);
    EXPECT_EQ(r.ErrorLevel, 3);
    EXPECT_EQ(r.SymbolSize, 7);
    EXPECT_EQ(r.ModuleSize, 0.33);
    EXPECT_EQ(r.QuietZone, 2);
    EXPECT_FALSE(r.ShowText);
    EXPECT_EQ(r.Rotation, 90.0);
    EXPECT_EQ(r.BarColor, 0x00112233u);

    // A later build's record: our fields first, then its own, kept as read.
    const std::string later =
        common + tail(3, 30, c2dAztec, 2, 0, 0.4, 0, 1, 0.0, 0) + std::string("\x01\x02\x03\x04");
    TfrCode2DView l;
    auto ls = StreamOf(later);
    l.ReadRecord(*ls, frStreamVersionCurrent);
    EXPECT_EQ(ls->Remaining(), 0);
    EXPECT_EQ(l.Symbology, c2dAztec);
    EXPECT_EQ(Hex(RecordOf(l)), Hex(later));

    // A record too short for our fields is damage.
    TfrCode2DView d;
    auto ds = StreamOf(common + Bytes().u16(1).u16(10).raw(std::string(10, '\0')).str());
    EXPECT_THROW(d.ReadRecord(*ds, frStreamVersionCurrent), rtl::EStreamError);
}

TEST_F(Code2DTest, TemplatesKeepTheObjectByteForByteAndOtherBuildsNameItsClass) {
    TfrReport report;
    TfrPage& page = report.Pages->Items(report.Pages->Add());
    auto& v = static_cast<TfrCode2DView&>(page.AddObject(CreateObject(gtAddIn, "TfrCode2DView")));
    v.Name = "QR";
    v.SetBounds(10, 20, 100, 100);
    v.Memo.SetText(Gbk("https://example.cn/p?id=[frDBDataSet1.\"NUM\"]\r\n产地 上海"));
    v.Symbology = c2dGS1DataMatrix;
    v.SymbolSize = 12;
    v.ModuleSize = 0.42;
    v.QuietZone = 3;
    v.ShowText = false;
    v.Rotation = 270;
    v.BarColor = 0x00112233;
    auto& after = page.AddObject(CreateObject(gtMemo, ""));
    after.Name = "After";
    const std::string first = Save(report);

    TfrReport loaded;
    ASSERT_EQ(Load(loaded, first), TfrLoadResult::Loaded);
    EXPECT_EQ(Save(loaded), first);
    auto* back = dynamic_cast<TfrCode2DView*>(loaded.Pages->Items(0).FindObject("QR"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Memo.Text(), v.Memo.Text());
    EXPECT_EQ(back->Symbology, c2dGS1DataMatrix);
    EXPECT_EQ(back->SymbolSize, 12);
    EXPECT_EQ(back->ModuleSize, 0.42);
    EXPECT_EQ(back->Rotation, 270);
    EXPECT_EQ(back->BarColor, 0x00112233u);

    // A build without the kind: the class is named, the rest loads.
    const std::vector<TfrAddInObjectInfo> kinds = frAddIns();
    frClearAddIns();
    TfrReport older;
    EXPECT_EQ(Load(older, first), TfrLoadResult::MissingComponents);
    EXPECT_EQ(messages, std::vector<std::string>{model_test::MissingMessage("TfrCode2DView\r")});
    ASSERT_EQ(older.Pages->Count(), 1);
    EXPECT_EQ(older.Pages->Items(0).ObjectCount(), 1);
    EXPECT_NE(older.Pages->Items(0).FindObject("After"), nullptr);
    for (const TfrAddInObjectInfo& k : kinds) RegisterObject(k.ClassRef, k.ButtonBmp, k.ButtonHint);
}

// The XML form of a template keeps the symbol's settings and its data field.
TEST_F(Code2DTest, XmlFormHoldsTheTextSettingsAndField) {
    TfrCode2DView v;
    v.Name = "QR";
    v.Memo.SetText(Gbk("[frDBDataSet1.\"NUM\"]\r\n产地 \"上海\""));
    v.Symbology = c2dHanXin;
    v.ErrorLevel = 2;
    v.SymbolSize = 5;
    v.ModuleSize = 0.42;
    v.QuietZone = 3;
    v.ShowText = false;
    v.Rotation = 270;
    v.BarColor = 0x00112233;
    TfrXmlWriter xml;
    xml.FindField = [](const std::string& text) -> std::optional<TfrXmlFieldRef> {
        if (text == "[frDBDataSet1.\"NUM\"]") return TfrXmlFieldRef{"Form1.frDBDataSet1", "NUM"};
        return std::nullopt;
    };
    v.WriteXml(xml);
    const std::string& out = xml.Text();
    ASSERT_EQ(out.rfind("<TfrxCode2DView Name=\"QR\"", 0), 0u) << out;
    const std::string own =
        " Text=\"[frDBDataSet1.&#34;NUM&#34;]&#13;&#10;产地 &#34;上海&#34;\" Symbology=\"4\""
        " ErrorLevel=\"2\" SymbolSize=\"5\" ModuleSize=\"0.42\" QuietZone=\"3\" ShowText=\"0\""
        " Rotation=\"270\" BarColor=\"1122867\" DataSet=\"Form1.frDBDataSet1\""
        " DataField=\"NUM\"/>";
    EXPECT_NE(out.find(own), std::string::npos) << out;
}

TEST_F(Code2DTest, RegisteredWithGlyphHintPropertiesAndEditor) {
    const auto& kinds = frAddIns();
    const auto it = std::find_if(kinds.begin(), kinds.end(), [](const TfrAddInObjectInfo& k) {
        return k.ClassRef.ClassName == "TfrCode2DView";
    });
    ASSERT_NE(it, kinds.end());
    EXPECT_EQ(it->ButtonHint, "57000");
    EXPECT_EQ(LoadResourceString(57000), Gbk("插入二维码/GS1 条码对象"));
    EXPECT_EQ(it->ButtonBmp.size(), QSize(16, 16));
    const std::size_t count = kinds.size();
    frRegisterCode2DView(); // once
    EXPECT_EQ(frAddIns().size(), count);
    auto made = CreateObject(gtAddIn, "TfrCode2DView");
    ASSERT_NE(dynamic_cast<TfrCode2DView*>(made.get()), nullptr);
    EXPECT_EQ(made->TypeCode, gtAddIn);

    TfrCode2DView v;
    v.Name = "QR1";
    std::vector<std::string> opened;
    DesignerEditorHooks().EditCode2DHook = [&](TfrView& view) {
        opened.push_back("code " + view.Name);
    };
    DesignerEditorHooks().EditDataFieldHook = [&](TfrView& view) {
        opened.push_back("field " + view.Name);
        view.WriteProperty("DataField", TVariant(std::string("[Orders.\"Num\"]")));
    };
    v.FindProperty("Code2D")->Editor();
    v.FindProperty("DataField")->Editor();
    EXPECT_EQ(opened, (std::vector<std::string>{"code QR1", "field QR1"}));
    EXPECT_EQ(v.Memo.Text(), "[Orders.\"Num\"]\r\n");
}
