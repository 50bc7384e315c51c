/*
 * Checks the CUPS-backed SystemPrinter against the two queues described in test_cups.h: the
 * Windows paper-code table by size, the printer list and its defaults, papers and bins with their
 * codes, page geometry, settings the driver refuses, and a real job arriving as a PDF. Each
 * fixture test first requires both queues, then calls Use() to select a queue and get its PPD
 * fetched from the server, and the expected values are computed from that PPD. The last test runs
 * in a child process whose CUPS_SERVER points at a dead socket, to check that every call fails
 * quietly.
 */
#include "platform/print/paper_sizes.h"
#include "platform/print/system_printer.h"
#include "platform/print/test_cups.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

#include <cmath>
#include <map>
#include <utility>

using namespace print;
using testcups::Ppd;

namespace {

// Sizes are in tenths of millimetres. Whole points still match: 595 pt is 209.9 mm, so 2099 gets
// code 9. A sheet 0.3 mm off A4, a label, or zero gets 256, the code for no match.
TEST(PaperCodeForSize, MatchesTheWindowsTableBySize) {
    struct Case {
        int width, height, code;
    } cases[] = {
        {2100, 2970, 9},   // A4, before A4 small and A4 transverse
        {2099, 2970, 9},   // A4 given in whole points (595 x 842)
        {2159, 2794, 1},   // Letter
        {2794, 4318, 3},   // Tabloid comes before "11 x 17"
        {4318, 2794, 4},   // Ledger: the same sheet turned is another paper
        {1100, 2200, 27},  // DL envelope
        {1047, 2413, 20},  // #10 envelope in points (297 x 684)
        {2103, 2970, 256}, // 0.3 mm off is another size
        {600, 400, 256},   // a label
        {0, 0, 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaperCodeForSize(c.width, c.height), c.code) << c.width << " x " << c.height;
    // FindWindowsPaper returns nullptr both for the custom code and for gaps in the table. Code 68
    // is 445 mm high.
    EXPECT_EQ(FindWindowsPaper(kCustomPaper), nullptr);
    ASSERT_NE(FindWindowsPaper(68), nullptr);
    EXPECT_EQ(FindWindowsPaper(68)->height, 4450);
    EXPECT_EQ(FindWindowsPaper(48), nullptr); // codes 48 and 49 do not exist
}

class SystemPrinterTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test, so missing queues make every fixture test fail rather than
    // skip.
    void SetUp() override { ASSERT_TRUE(testcups::TestPrintersReady()); }

    // Makes the queue current and returns its description from the server.
    Ppd Use(SystemPrinter& sp, const char* queue) {
        // indexOf gives -1 for an absent queue. The EXPECT records that failure, the current index
        // is left as it was, and parsing an empty description gives an all-zero Ppd.
        const int index = static_cast<int>(sp.Printers().indexOf(QString::fromLatin1(queue)));
        EXPECT_GE(index, 0) << queue;
        if (index >= 0) sp.SetPrinterIndex(index);
        const std::string text = testcups::FetchPpd(queue);
        EXPECT_FALSE(text.empty()) << "no printer description for " << queue;
        return testcups::ParsePpd(text);
    }
};

// `what` names the queue, page and orientation, so a failing case can be told apart from the
// others in a loop.
void ExpectCaps(const DeviceCaps& got, const DeviceCaps& want, const std::string& what) {
    EXPECT_EQ(got.physicalWidth, want.physicalWidth) << what;
    EXPECT_EQ(got.physicalHeight, want.physicalHeight) << what;
    EXPECT_EQ(got.physicalOffsetX, want.physicalOffsetX) << what;
    EXPECT_EQ(got.physicalOffsetY, want.physicalOffsetY) << what;
    EXPECT_EQ(got.horzRes, want.horzRes) << what;
    EXPECT_EQ(got.vertRes, want.vertRes) << what;
    EXPECT_EQ(got.logPixelsX, want.logPixelsX) << what;
    EXPECT_EQ(got.logPixelsY, want.logPixelsY) << what;
}

// fields marks which members hold values. Here only the paper code and orientation are set.
DeviceMode Paper(int code, bool landscape = false) {
    DeviceMode m;
    m.fields = DM_PAPERSIZE | DM_ORIENTATION;
    m.paperSize = static_cast<int16_t>(code);
    m.orientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    return m;
}

// Width and length are in tenths of millimetres, so Custom(600, 400) is 60 x 40 mm. Both are
// stored as int16_t.
DeviceMode Custom(int width, int height, bool landscape = false) {
    DeviceMode m = Paper(kCustomPaper, landscape);
    m.fields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    m.paperWidth = static_cast<int16_t>(width);
    m.paperLength = static_cast<int16_t>(height);
    return m;
}

TEST_F(SystemPrinterTest, ListsEveryCupsQueueWithItsDriverDefaults) {
    SystemPrinter sp;
    EXPECT_TRUE(sp.Printers().contains("VelkorPDF"));
    EXPECT_TRUE(sp.Printers().contains("VelkorLabel"));
    ASSERT_GE(sp.PrinterIndex(), 0);
    EXPECT_EQ(sp.Printers()[sp.PrinterIndex()], "VelkorPDF"); // the CUPS default

    const Ppd ppd = Use(sp, testcups::kLabelQueue);
    QString device, driver, port;
    DeviceMode mode;
    ASSERT_TRUE(sp.GetPrinter(device, driver, port, mode));
    EXPECT_EQ(device, "VelkorLabel");
    EXPECT_EQ(driver, "Velkor Test Label Printer");
    EXPECT_EQ(mode.paperSize, kCustomPaper); // a 60 x 40 mm label has no Windows code
    EXPECT_EQ(mode.paperWidth, 600);
    // The label page w170h113 is 170 x 113 points. 113 pt is 39.86 mm, which gives 399, and 170 pt
    // is 59.97 mm, which gives 600.
    EXPECT_EQ(mode.paperLength, 399);
    EXPECT_EQ(mode.orientation, DMORIENT_PORTRAIT);
    // The print quality reported is the PPD's DefaultResolution.
    EXPECT_EQ(mode.printQuality, ppd.dpi);
    EXPECT_EQ(mode.defaultSource, 8); // the label roll is the tractor feed
    EXPECT_EQ(ppd.defaultPage, "w170h113");
}

TEST_F(SystemPrinterTest, PapersCarryWindowsCodesBySizeAndACustomEntryLast) {
    SystemPrinter sp;
    const Ppd ppd = Use(sp, testcups::kPdfQueue);
    const std::vector<PaperEntry> papers = sp.Papers();
    // There is one entry per *PageSize line in the PPD, plus the custom entry.
    ASSERT_EQ(static_cast<int>(papers.size()), ppd.pageCount + 1);
    EXPECT_TRUE(papers.back().custom);
    EXPECT_EQ(papers.back().code, kCustomPaper);

    std::map<QString, const PaperEntry*> byName;
    for (const PaperEntry& p : papers) byName[p.name] = &p;
    struct Case {
        const char* name;
        int code, width, height;
    } cases[] = {
        {"A4", 9, 2099, 2970},           {"US Letter", 1, 2159, 2794},
        {"Ledger", 4, 4318, 2794},       {"Envelope #10", 20, 1048, 2413},
        {"Envelope DL", 27, 1101, 2201}, {"8x10", 256, 2032, 2540},
    };
    // Sizes come from the PPD's points. An Envelope #10 at 297 pt is 104.775 mm, listed here as
    // 1048, while the size-table test also matches it at 1047.
    for (const Case& c : cases) {
        ASSERT_TRUE(byName.count(c.name)) << c.name;
        const PaperEntry& p = *byName[c.name];
        EXPECT_EQ(p.code, c.code) << c.name;
        EXPECT_EQ(p.width, c.width) << c.name;
        EXPECT_EQ(p.height, c.height) << c.name;
    }
}

TEST_F(SystemPrinterTest, PaperSourcesGetWindowsBinCodes) {
    SystemPrinter sp;
    Use(sp, testcups::kLabelQueue);
    const std::vector<BinEntry> bins = sp.Bins();
    // Of the label queue's three sources, the first two have Windows bin codes (8 for the tractor
    // feed, 4 for manual). The third is the driver's own and gets 256.
    ASSERT_EQ(bins.size(), 3u);
    EXPECT_EQ(bins[0].code, 8);
    EXPECT_EQ(bins[0].name, "Label Roll");
    EXPECT_EQ(bins[1].code, 4);
    EXPECT_EQ(bins[1].name, "Manual Feed");
    EXPECT_EQ(bins[2].code, 256); // a source of the driver's own
    EXPECT_EQ(bins[2].key, "Fanfold");

    // Only DM_DEFAULTSOURCE is set, so this mode carries no paper or resolution. Code 256 selects
    // the one source that has no Windows code.
    DeviceMode m;
    m.fields = DM_DEFAULTSOURCE;
    m.defaultSource = 256;
    ASSERT_TRUE(sp.SetDeviceMode(m));
    EXPECT_EQ(sp.CurrentInputSlot(), "Fanfold");
    m.defaultSource = 99; // unknown: the driver keeps its source
    // The return value is ignored. Only the current slot is checked, and it must remain Fanfold.
    sp.SetDeviceMode(m);
    EXPECT_EQ(sp.CurrentInputSlot(), "Fanfold");
}

TEST_F(SystemPrinterTest, GeometryFollowsThePrinterDescription) {
    struct Case {
        const char* queue;
        DeviceMode mode;
        const char* ppdPage; // nullptr: a custom size, as asked
        double customWidthMm, customHeightMm;
    } cases[] = {
        {"VelkorPDF", Paper(9), "A4", 0, 0},
        {"VelkorPDF", Paper(1, true), "Letter", 0, 0},
        {"VelkorPDF", Custom(600, 400), nullptr, 60, 40},
        {"VelkorPDF", Custom(600, 400, true), nullptr, 60, 40},
        {"VelkorLabel", Custom(600, 400), "w170h113", 0, 0}, // the listed label
        {"VelkorLabel", Paper(27, true), "EnvDL", 0, 0},
        {"VelkorLabel", Custom(500, 300), nullptr, 50, 30},
        {"VelkorLabel", Custom(500, 300, true), nullptr, 50, 30},
    };
    for (const Case& c : cases) {
        // A fresh printer for each case keeps the settings of the previous case from carrying
        // over.
        SystemPrinter sp;
        const Ppd ppd = Use(sp, c.queue);
        ASSERT_TRUE(sp.SetDeviceMode(c.mode));
        DeviceCaps caps;
        ASSERT_TRUE(sp.Caps(caps));
        const bool landscape = c.mode.orientation == DMORIENT_LANDSCAPE;
        const std::string what = std::string(c.queue) + " " + (c.ppdPage ? c.ppdPage : "custom") +
                                 (landscape ? " landscape" : "");
        // A custom 60 x 40 mm request on the label queue resolves to its listed w170h113 page, so
        // its expectation comes from that page's ImageableArea.
        if (c.ppdPage) {
            ASSERT_TRUE(ppd.pages.count(c.ppdPage)) << what;
            ExpectCaps(caps, testcups::Expected(ppd.pages.at(c.ppdPage), ppd.dpi, landscape), what);
        } else {
            // Millimetres to points: 60 mm is 170.08 pt and 40 mm is 113.39 pt. The hardware
            // margins from HWMargins then give the imageable area.
            const double w = c.customWidthMm * 72 / 25.4, h = c.customHeightMm * 72 / 25.4;
            ExpectCaps(caps,
                       testcups::Expected(w, h, ppd.hwLeft, ppd.hwBottom, ppd.hwRight, ppd.hwTop,
                                          ppd.dpi, landscape),
                       what);
        }
    }
}

TEST_F(SystemPrinterTest, TheDriverKeepsWhatItCannotUse) {
    SystemPrinter sp;
    Use(sp, testcups::kLabelQueue);
    // Envelope DL is set first as a known state that each rejected mode must leave in place.
    ASSERT_TRUE(sp.SetDeviceMode(Paper(27)));
    const QString envelope = sp.CurrentPageSize().name();
    EXPECT_EQ(envelope, "Envelope DL");

    struct Case {
        const char* what;
        DeviceMode mode;
    } rejected[] = {
        {"unknown paper code", Paper(4000)},
        {"paper code -1", Paper(-1)},
        {"A4, larger than the label printer takes", Paper(9)},
        {"custom size without a size", Custom(0, 0)},
        {"negative custom size", Custom(-600, 400)},
        {"custom size wider than the printer", Custom(1500, 400)},
    };
    // The return values are not checked. Each rejected mode must leave the page size at Envelope
    // DL.
    for (const Case& c : rejected) {
        sp.SetDeviceMode(c.mode);
        EXPECT_EQ(sp.CurrentPageSize().name(), envelope) << c.what;
    }

    // Only the resolution fields are set. 300 dpi is taken, and 250 dpi, which is not offered,
    // leaves it at 300.
    DeviceMode res;
    res.fields = DM_PRINTQUALITY | DM_YRESOLUTION;
    res.printQuality = res.yResolution = 300;
    sp.SetDeviceMode(res);
    DeviceCaps caps;
    sp.Caps(caps);
    EXPECT_EQ(caps.logPixelsX, 300);
    res.printQuality = res.yResolution = 250; // not offered
    sp.SetDeviceMode(res);
    sp.Caps(caps);
    EXPECT_EQ(caps.logPixelsX, 300);
}

TEST_F(SystemPrinterTest, AKnownSheetUnderAnotherCodeIsTheDriversOwn) {
    SystemPrinter sp;
    Use(sp, testcups::kPdfQueue);
    // Code 10 has A4's size, so it resolves to the PPD's A4 and GetPrinter reports code 9.
    sp.SetDeviceMode(Paper(10)); // "A4 small sheet" is the PDF printer's A4
    QString device, driver, port;
    DeviceMode mode;
    ASSERT_TRUE(sp.GetPrinter(device, driver, port, mode));
    EXPECT_EQ(mode.paperSize, 9);
    EXPECT_EQ(sp.CurrentPageSize().key(), "A4");

    // A2 is found by its size and keeps its own code 66.
    sp.SetDeviceMode(Paper(66)); // A2, not offered by key but by size
    sp.GetPrinter(device, driver, port, mode);
    EXPECT_EQ(mode.paperSize, 66);
    EXPECT_EQ(sp.CurrentPageSize().key(), "A2");

    // A custom request matching A4 selects the A4 page but still reports the custom code.
    sp.SetDeviceMode(Custom(2100, 2970)); // a custom size that is A4 stays custom
    sp.GetPrinter(device, driver, port, mode);
    EXPECT_EQ(mode.paperSize, kCustomPaper);
    EXPECT_EQ(sp.CurrentPageSize().key(), "A4");
}

TEST_F(SystemPrinterTest, IndexOutsideTheListIsAnError) {
    SystemPrinter sp;
    // Both -1 and one past the end throw EPrinter.
    EXPECT_THROW(sp.SetPrinterIndex(-1), EPrinter);
    EXPECT_THROW(sp.SetPrinterIndex(static_cast<int>(sp.Printers().size())), EPrinter);
}

TEST_F(SystemPrinterTest, AJobOnThePdfQueueLandsInTheBuildTree) {
    testcups::EnsureGuiApp();
    SystemPrinter sp;
    Use(sp, testcups::kPdfQueue);
    sp.SetDeviceMode(Custom(600, 400));
    // The process id in the title keeps this job's file apart from those of other runs printing to
    // the same queue.
    const QString title = QStringLiteral("velkorjob%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(sp.BeginDoc(title));
    EXPECT_TRUE(sp.Printing());
    QPainter* painter = sp.Painter();
    ASSERT_NE(painter, nullptr);
    painter->drawRect(10, 10, 300, 200);
    sp.EndDoc();
    EXPECT_FALSE(sp.Printing());

    // cups-pdf names the file after the job title and writes it while converting.
    QDir out(QString::fromStdString(testcups::CupsDir() + "/pdf"));
    // A file counts only once it starts with %PDF- and ends with %%EOF, since cups-pdf is still
    // writing while it converts.
    auto complete = [&]() -> QString {
        for (const QString& name : out.entryList({title + "*.pdf"}, QDir::Files)) {
            QFile file(out.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray pdf = file.readAll();
            if (pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF")) return name;
        }
        return {};
    };
    // Polls every 100 ms for up to 30 seconds.
    QElapsedTimer timer;
    timer.start();
    QString found;
    while ((found = complete()).isEmpty() && timer.elapsed() < 30000) QThread::msleep(100);
    EXPECT_FALSE(found.isEmpty()) << "no complete PDF for " << title.toStdString() << " in "
                                  << out.absolutePath().toStdString();
}

// Without a reachable CUPS there are no printers, and nothing breaks. Runs in
// a child process, which meets CUPS for the first time with a dead server.
bool NothingWithoutCups() {
    // Overwriting replaces the test socket set by PointAtTestCups. This happens only in the child,
    // so the parent keeps its server.
    setenv("CUPS_SERVER", "/nonexistent/velkor-cups.sock", 1);
    SystemPrinter sp;
    QString device, driver, port;
    DeviceMode mode;
    DeviceCaps caps;
    // The chain stops at the first call that does not fail. mode is a default DeviceMode.
    return sp.Printers().isEmpty() && sp.PrinterIndex() == -1 &&
           !sp.GetPrinter(device, driver, port, mode) && !sp.Caps(caps) && sp.Papers().empty() &&
           !sp.SetDeviceMode(mode) && !sp.BeginDoc("x") && !sp.Printing();
}

TEST(SystemPrinterNoCups, ListsNothingAndHasNoSettings) {
    // The threadsafe style re-runs the test binary for the child, so its first contact with CUPS
    // is the dead server. The child must exit with 0, and any stderr output is accepted.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(NothingWithoutCups() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
