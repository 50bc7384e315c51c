// The scan-back check on built pages: each barcode read back by ZXing from
// the page rendered at the printer's resolution, or failed with the reason.
#include "report/output/barcode_verify.h"

#include "platform/text/cp936.h"
#include "report/barcode/barcode_geometry.h"
#include "report/barcode/code2d_view.h"
#include "report/output/print_test_support.h"

#include <gtest/gtest.h>

using namespace print_test;

namespace {

class ReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testcups::TestPrintersReady());
        SetUpPrinting();
    }
    void TearDown() override { SetCurReport(nullptr); }

    // A new 60 x 40 mm label page of the prepared report, its objects live;
    // its index.
    int NewLabelPage() {
        TfrPage templatePage(kLabel60x40.code, kLabel60x40.width, kLabel60x40.height, -1, 0);
        templatePage.UseMargins = true;
        TfrEMFPages& pages = *report.PreparedPages;
        pages.AppendPage(templatePage);
        const int index = pages.Count() - 1;
        pages.MaterializePage(index);
        return index;
    }

    // A 60 x 40 mm label page with one code of `type` at (10, 34) units.
    void AddCode(uint8_t type, const std::string& value, double zoom, bool checkSum = true) {
        const int index = NewLabelPage();
        TfrPage& live = *report.PreparedPages->PageAt(index).Page;
        auto& bar =
            static_cast<TfrBarCodeView&>(live.AddObject(CreateObject(gtAddIn, "TfrBarCodeView")));
        bar.Name = "B";
        bar.BarType = type;
        bar.CalcCheckSum = checkSum;
        bar.Zoom = zoom;
        bar.Memo.SetText(value);
        bar.SetBounds(10, 34, 120, 50);
        report.PreparedPages->StorePageObjects(index);
        report.PreparedPages->PageAt(index).Page.reset();
    }

    // The same page with a 2-D code object at `left` units, `module` mm a
    // module (text in UTF-8).
    void AddSymbol(uint8_t symbology, const std::string& utf8, double module, int left = 10) {
        frRegisterCode2DView();
        const int index = NewLabelPage();
        TfrPage& live = *report.PreparedPages->PageAt(index).Page;
        auto& code =
            static_cast<TfrCode2DView&>(live.AddObject(CreateObject(gtAddIn, "TfrCode2DView")));
        code.Name = "Q";
        code.Symbology = symbology;
        code.ModuleSize = module;
        code.Memo.SetText(text::Utf8ToCp936(utf8));
        code.SetBounds(left, 10, 120, 120);
        report.PreparedPages->StorePageObjects(index);
        report.PreparedPages->PageAt(index).Page.reset();
    }

    TfrReport report;
};

} // namespace

TEST_F(ReadBack, EachCodeReadsBackOrFailsWithItsReason) {
    ASSERT_TRUE(UseQueue(testcups::kLabelQueue));
    AddCode(bcCode128B, "VK0001", 1);
    AddCode(bcCode128B, "12345678901234567890", 1); // 255 modules: 70 mm on a 60 mm label
    AddCode(bcCode128B, "VK0003", 0.36);            // 0.1 mm modules: 0.8 of a dot
    AddCode(bcCodeEAN13, "694942859575", 1);        // 2 dots: 0.250 mm, thermal floor
    AddCode(bcCodeEAN128C, "0106949428595757", 1);  // GS1-128 wants 0.495 mm
    AddCode(bcCodeMSI, "123456", 1);                // no decoder reads MSI
    AddCode(bcCodeEAN13, "", 1);                    // no bars: listed elsewhere
    const std::vector<TfrBarcodeReadBack> r = ReadBackBarcodes(report, 203, true, false);
    ASSERT_EQ(r.size(), 6u);
    const struct {
        int page;
        TfrReadBackFault fault;
        const char* read;
    } expected[] = {
        {1, TfrReadBackFault::None, "VK0001"},   {2, TfrReadBackFault::OffLabel, ""},
        {3, TfrReadBackFault::BelowDot, ""},     {4, TfrReadBackFault::None, "6949428595757"},
        {5, TfrReadBackFault::BelowMinimum, ""}, {6, TfrReadBackFault::NoDecoder, ""},
    };
    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].Page, expected[i].page);
        EXPECT_EQ(r[i].Ordinal, static_cast<int>(i));
        EXPECT_EQ(r[i].Fault, expected[i].fault) << text::Cp936ToUtf8(r[i].Problem);
        EXPECT_EQ(r[i].Ok(), expected[i].fault == TfrReadBackFault::None);
        EXPECT_EQ(r[i].Read, expected[i].read);
    }
    EXPECT_NEAR(r[4].ModuleMm, 2 * 25.4 / 203, 1e-9);
    EXPECT_EQ(r[4].Symbology, "GS1-128");
    EXPECT_EQ(text::Cp936ToUtf8(r[4].Problem), "模块 0.250 mm，小于 GS1-128 的最小模块 0.495 mm");
    // On office paper at 300 dpi the same EAN-13 module is 3 dots, 0.254 mm:
    // below the 0.264 mm of ordinary stock.
    const std::vector<TfrBarcodeReadBack> office = ReadBackBarcodes(report, 300, false, false);
    ASSERT_EQ(office.size(), 6u);
    EXPECT_EQ(office[3].Fault, TfrReadBackFault::BelowMinimum);
    EXPECT_EQ(office[0].Read, "VK0001");
}

TEST_F(ReadBack, TwoDimensionalCodesReadBackOrFailWithTheirReason) {
    ASSERT_TRUE(UseQueue(testcups::kLabelQueue));
    AddSymbol(c2dQRCode, "VK-0001 标签", 0.5);
    AddSymbol(c2dDataMatrix, "6949428595757", 0.5);
    AddSymbol(c2dPDF417, "VK-0003", 0.375);
    AddSymbol(c2dGS1DataMatrix, "(01)06949428595757(10)A1", 0.5);
    AddSymbol(c2dQRCode, "VK-0005", 0.05);             // 0.4 of a dot a module
    AddSymbol(c2dGS1_128, "(01)06949428595757", 0.25); // GS1-128 wants 0.495 mm
    AddSymbol(c2dHanXin, "VK-0007", 0.5);              // no decoder reads Han Xin
    AddSymbol(c2dQRCode, "VK-0008", 0.5, 190);         // half of it past the label's edge
    AddSymbol(c2dQRCode, "", 0.5);                     // nothing to encode: no symbol
    const std::vector<TfrBarcodeReadBack> r = ReadBackBarcodes(report, 203, true, false);
    ASSERT_EQ(r.size(), 8u);
    const struct {
        TfrReadBackFault fault;
        const char* read;
    } expected[] = {
        {TfrReadBackFault::None, "VK-0001 标签"},
        {TfrReadBackFault::None, "6949428595757"},
        {TfrReadBackFault::None, "VK-0003"},
        {TfrReadBackFault::None, nullptr}, // the decoder's own GS1 notation
        {TfrReadBackFault::BelowDot, ""},
        {TfrReadBackFault::BelowMinimum, ""},
        {TfrReadBackFault::NoDecoder, ""},
        {TfrReadBackFault::OffLabel, ""},
    };
    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].Page, static_cast<int>(i) + 1);
        EXPECT_EQ(r[i].Object, "Q");
        EXPECT_EQ(r[i].Fault, expected[i].fault) << text::Cp936ToUtf8(r[i].Problem);
        if (expected[i].read) {
            EXPECT_EQ(text::Cp936ToUtf8(r[i].Read), expected[i].read);
        }
    }
    EXPECT_FALSE(r[3].Read.empty());
    EXPECT_NEAR(r[0].ModuleMm, 4 * 25.4 / 203, 1e-9); // 0.5 mm is 4 dots
    EXPECT_EQ(r[5].Symbology, "GS1-128");
    EXPECT_EQ(r[6].Symbology, "Han Xin");
}

TEST(BarCodeGeometry, TheModuleAndLengthAsPrintedAtTheDevicesDots) {
    const struct {
        uint8_t type;
        const char* value;
        double zoom;
        int dpi;
        bool thermal;
        double dots;
        double moduleMm;
        double lengthMm;
        bool below;
    } cases[] = {
        // 0.277 mm asked is 2 dots at 203 dpi: 0.25 mm, a 13-letter Code 128 44.5 mm long.
        {bcCode128B, "ABCDEFGHIJKLM", 1, 203, true, 2, 0.250, 44.54, false},
        {bcCodeEAN13, "694942859575", 1, 203, true, 2, 0.250, 23.77, false},
        {bcCodeEAN13, "694942859575", 1, 300, false, 3, 0.254, 24.13, true},
        {bcCodeEAN13, "694942859575", 1, 600, false, 7, 0.296, 28.15, false},
        {bcCodeEAN128C, "0106949428595757", 2, 203, true, 4, 0.5005, 0, false},
        {bcCodeEAN128C, "0106949428595757", 1, 203, true, 2, 0.250, 0, true},
        {bcCode_2_5_interleaved, "1234567890123", 1, 203, true, 2, 0.250, 0, true}, // ITF-14
        {bcCode_2_5_interleaved, "123456", 1, 203, true, 2, 0.250, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(BarcodeTypeTable[c.type].Name) + " at " + std::to_string(c.dpi));
        TfrBarCodeView view;
        view.BarType = c.type;
        view.CalcCheckSum = true;
        view.Zoom = c.zoom;
        const std::optional<TfrBarCodeGeometry> g =
            frBarCodeGeometryAt(view, c.value, c.dpi, c.thermal);
        ASSERT_TRUE(g);
        EXPECT_TRUE(g->Exact);
        EXPECT_EQ(g->ModuleDots, c.dots);
        EXPECT_NEAR(g->ModuleMm, c.moduleMm, 0.0005);
        if (c.lengthMm > 0) {
            EXPECT_NEAR(g->LengthMm, c.lengthMm, 0.01);
        }
        EXPECT_EQ(g->BelowMinimum(), c.below);
    }
    TfrBarCodeView fine;
    fine.BarType = bcCode128B;
    fine.Zoom = 0.36;
    const auto g = frBarCodeGeometryAt(fine, "VK0003", 203, true);
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->Exact);
    EXPECT_FALSE(frBarCodeGeometryAt(fine, "", 203, true));
}
