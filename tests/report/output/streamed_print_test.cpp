// Printing while the report is built: sheets reach the file as the build
// finishes them, and the file holds what printing the built report gives,
// for page ranges, copies, two passes, STOPREPORT, Cancel and errors alike.
// Checked with pdftotext on the files written.

#include "report/output/print_report.h"

#include "report/engine/build_fixture.h"
#include "report/output/print_test_support.h"

#include <QFile>
#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

using namespace print_test;
using buildtest::BuildFixture;

namespace {

class StreamedPrint : public BuildFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(testcups::TestPrintersReady());
        ASSERT_TRUE(ReadersAvailable());
        SetUpPrinting();
        BuildFixture::SetUp();
        ASSERT_TRUE(UseQueue(testcups::kPdfQueue));
    }
    void TearDown() override {
        BuildFixture::TearDown();
        frEngine().MasterReport = nullptr;
    }

    // `count` labels, three to a sheet, each sheet's footer with its number
    // and the total.
    void MakeLabels(int count) {
        std::vector<buildtest::Record> rows;
        for (int i = 1; i <= count; ++i) rows.push_back(R("Name", "Label" + std::to_string(i)));
        labels = &AddRows("Cust", rows);
        TfrPage& p = AddPage();
        AddBand(p, btMasterData, "Data", 0, 100, "Cust");
        AddMemo(p, "N", 0, 0, 100, 20, "[Cust.Name]");
        AddBand(p, btPageFooter, "PageFooter", 300, 20);
        AddMemo(p, "PF", 0, 300, 100, 20, "Page[PAGE#]of[TOTALPAGES]");
    }

    static QString Pdf(const std::string& stem) {
        return OutputDir("streamed") + "/" + QString::fromStdString(stem) + ".pdf";
    }

    // Builds the report, printing each sheet as it is finished.
    bool BuildStreamed(const TfrPrintRequest& request) {
        TfrPrintRun run(report, request);
        run.OnPagePrinted = [this](int number) {
            printed.emplace_back(number, labels->RecordNumber);
            if (cancelOnPage == number) report.CancelRequested = true;
        };
        run.Stream();
        const bool built = report.BuildPreparedReport();
        run.RaiseStreamError();
        return built && run.Finish();
    }

    buildtest::Rows* labels = nullptr;
    std::vector<std::pair<int, int>> printed; // page number, records walked by then
    int cancelOnPage = 0;
};

// The text pdftotext reads from sheet `n` of seven labels, three to a sheet.
std::string Sheet(int n, int total = 0) {
    std::string text;
    for (int label = 3 * n - 2; label <= std::min(3 * n, 7); ++label)
        text += "Label" + std::to_string(label);
    return text + "Page" + std::to_string(n) + "of" + std::to_string(total);
}

} // namespace

TEST_F(StreamedPrint, SheetsLeaveWhileTheBuildRunsAndAreLetGo) {
    MakeLabels(9);
    TfrPrintRequest request;
    request.OutputFile = Pdf("three_sheets");
    QFile::remove(request.OutputFile);
    ASSERT_TRUE(BuildStreamed(request));

    ASSERT_EQ(printed.size(), 3u);
    // Sheets 1 and 2 were painted while records were still to come.
    EXPECT_EQ(printed[0].first, 1);
    EXPECT_LE(printed[0].second, 4);
    EXPECT_EQ(printed[1].first, 2);
    EXPECT_LE(printed[1].second, 7);
    EXPECT_EQ(printed[2].first, 3);
    EXPECT_EQ(PdfPageTexts(request.OutputFile),
              (std::vector<std::string>{"Label1Label2Label3Page1of0", "Label4Label5Label6Page2of0",
                                        "Label7Label8Label9Page3of0"}));
    // Nothing of the printed sheets stays in memory.
    ASSERT_EQ(report.PreparedPages->Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_LE(report.PreparedPages->PageAt(i).Stream->Size(), 1);
}

// Whatever is asked, the streamed file has the pages printing the built
// report gives, in the same order.
TEST_F(StreamedPrint, RangesCopiesAndTwoPassesComeOutAsFromTheBuiltReport) {
    MakeLabels(7);
    struct Case {
        const char* name;
        const char* pages;
        int copies;
        bool collate;
        int parity;
        bool twoPass;
        std::vector<std::string> sheets;
    } cases[] = {
        {"every_page", "", 1, true, frPrintAllPages, false, {Sheet(1), Sheet(2), Sheet(3)}},
        {"page_2", "2", 1, true, frPrintAllPages, false, {Sheet(2)}},
        {"collated_copies",
         "",
         2,
         true,
         frPrintAllPages,
         false,
         {Sheet(1), Sheet(2), Sheet(3), Sheet(1), Sheet(2), Sheet(3)}},
        {"uncollated_copies",
         "1,3",
         2,
         false,
         frPrintAllPages,
         false,
         {Sheet(1), Sheet(1), Sheet(3), Sheet(3)}},
        {"collated_page_2", "2", 2, true, frPrintAllPages, false, {Sheet(2), Sheet(2)}},
        {"odd_from_2", "2-", 1, true, frPrintOddPages, false, {Sheet(3)}},
        {"two_passes", "", 1, true, frPrintAllPages, true, {Sheet(1, 3), Sheet(2, 3), Sheet(3, 3)}},
        {"two_passes_collated_from_2",
         "2-",
         2,
         true,
         frPrintAllPages,
         true,
         {Sheet(2, 3), Sheet(3, 3), Sheet(2, 3), Sheet(3, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report.DoublePass = c.twoPass;
        TfrPrintRequest request;
        request.PageList = c.pages;
        request.Copies = c.copies;
        request.Collate = c.collate;
        request.Parity = c.parity;
        request.OutputFile = Pdf(std::string(c.name) + "_streamed");
        ASSERT_TRUE(BuildStreamed(request));
        EXPECT_EQ(PdfPageTexts(request.OutputFile), c.sheets);

        ASSERT_TRUE(report.BuildPreparedReport());
        const QString built = Pdf(std::string(c.name) + "_built");
        ASSERT_TRUE(PrintBuiltReportToPdf(report, built, c.pages, c.copies, c.parity, c.collate));
        EXPECT_EQ(PdfPageTexts(built), c.sheets);
    }
}

// STOPREPORT prints the sheets made so far; the operator's Cancel, a build
// error and a file that cannot be written print nothing, leave an existing
// file as it was, and stop the build where they happen.
TEST_F(StreamedPrint, StopCancelAndErrorsEndAsTheyDoForABuiltReport) {
    MakeLabels(9);
    const QString target = Pdf("kept");
    const auto writeOld = [&target] {
        QFile old(target);
        return old.open(QIODevice::WriteOnly) && old.write("old") == 3;
    };
    const auto old = [&target] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "old";
    };

    // STOPREPORT at the fifth record: the two sheets the build keeps.
    report.OnBeginBand = [this](TfrBand* b) {
        if (b->Name == "Data" && b->LineNo == 5) report.StopReport();
    };
    ASSERT_TRUE(report.BuildPreparedReport());
    const QString built = Pdf("stopped_built");
    ASSERT_TRUE(PrintBuiltReportToPdf(report, built));
    TfrPrintRequest request;
    request.OutputFile = target;
    ASSERT_TRUE(BuildStreamed(request));
    EXPECT_EQ(PdfPageCount(target), 2);
    EXPECT_EQ(PdfPageTexts(target), PdfPageTexts(built));
    report.OnBeginBand = nullptr;

    // Cancel pressed once the first sheet is printed.
    ASSERT_TRUE(writeOld());
    printed.clear();
    cancelOnPage = 1;
    EXPECT_FALSE(BuildStreamed(request));
    EXPECT_TRUE(old());
    EXPECT_EQ(printed.size(), 1u);
    EXPECT_EQ(report.PreparedPages->Count(), 0);
    cancelOnPage = 0;

    // A value that cannot be worked out on the fifth label.
    report.Pages->Items(0).ObjectAt(1)->Memo.SetText("[Cust.Name] [BAD]");
    EXPECT_FALSE(BuildStreamed(request));
    EXPECT_TRUE(old());
    EXPECT_EQ(errors.size(), 1u);
    report.Pages->Items(0).ObjectAt(1)->Memo.SetText("[Cust.Name]");

    // A folder that is not there: the first sheet cannot go anywhere, so the
    // build stops there and the reason is the file's.
    request.OutputFile = OutputDir("streamed") + "/missing/labels.pdf";
    try {
        BuildStreamed(request);
        ADD_FAILURE() << "a file in a missing folder was written";
    } catch (const EfrPrintError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("labels.pdf"));
    }
    EXPECT_LE(labels->RecordNumber, 4);
    EXPECT_FALSE(QFile::exists(request.OutputFile));
}
