// Pages: paper through the printer layer, limits, properties in report
// units, object lookup, and the report's page-wide operations.

#include "template_test_support.h"

#include "report/model/band_view.h"

using namespace model_test;

class Pages : public TemplateTest {};

TEST_F(Pages, NewPageHasTheDocumentedDefaults) {
    // Pages are named "Page" plus their one-based position, so the second one added is "Page2".
    // The dialog fields have their values even on a report-type page, and the printer info is
    // filled in when the page is created.
    TfrReport report;
    report.Pages->Add();
    report.Pages->Add();
    const TfrPage& p = report.Pages->Items(1);
    EXPECT_EQ(p.Name, "Page2");
    EXPECT_EQ(p.PageType, ptReport);
    EXPECT_TRUE(p.UseMargins);
    EXPECT_FALSE(p.PrintToPrevPage);
    EXPECT_EQ(p.PaperBin, frDefaultPaperBin);
    EXPECT_EQ(p.Caption, "Form");
    EXPECT_EQ(p.Left, 220);
    EXPECT_EQ(p.Width, 380);
    EXPECT_EQ(p.Position, frpoScreenCenter);
    EXPECT_EQ(p.BorderStyle, frbsDialog);
    EXPECT_EQ(p.Color, gdi::clBtnFace);
    EXPECT_TRUE(p.Visible);
    EXPECT_GT(p.PrinterInfo.PageWidth, 0);
}

TEST_F(Pages, PaperSizeReadsAndWritesInReportUnits) {
    TfrPage page(9, 2100, 2970, -1, 0);
    EXPECT_EQ(page.PaperWidth, 2100);
    // Property names match without regard to case. The stored paper sizes are converted: 2100
    // reads as 756 and 2970 reads as 1069, each being 0.36 of the paper value (1069.2 for the
    // height) made whole.
    EXPECT_EQ(page.ReadProperty("width").AsInteger(), 756);
    EXPECT_EQ(page.ReadProperty("HEIGHT").AsInteger(), 1069);
    // Writing 756 back converts to 2100 again, so the round trip leaves the paper width unchanged.
    page.WriteProperty("Width", rtl::TVariant(756));
    EXPECT_EQ(page.PaperWidth, 2100);
    // StretchToPrintable is the inverse of UseMargins. ColumnWidth reads as null on this page.
    page.WriteProperty("StretchToPrintable", rtl::TVariant(true));
    EXPECT_FALSE(page.UseMargins);
    EXPECT_TRUE(page.ReadProperty("StretchToPrintable").AsBoolean());
    EXPECT_TRUE(page.ReadProperty("ColumnWidth").IsNull());

    // A dialog page's size is its window's, in pixels.
    page.WriteProperty("Type", rtl::TVariant(1));
    // Once the page is type 1, Width writes the window width as given, and the paper width stays
    // 2100; the property table also changes, gaining OnActivate and not offering Size.
    page.WriteProperty("Width", rtl::TVariant(500));
    EXPECT_EQ(page.Width, 500);
    EXPECT_EQ(page.PaperWidth, 2100);
    EXPECT_NE(page.FindProperty("OnActivate"), nullptr);
    EXPECT_EQ(page.FindProperty("Size"), nullptr);
}

TEST_F(Pages, LimitsFollowMarginsPrinterOffsetsAndTheFooter) {
    TfrPage page(9, 2100, 2970, -1, 0);
    const PrinterPageInfo& info = page.PrinterInfo;
    // With margins {36, 0, 40, 0}, the left limit is 36 and the right limit is the printer page
    // width less 40; the top and bottom limits come from the printer offsets.
    page.Margins = {36, 0, 40, 0};
    EXPECT_EQ(page.LeftLimit(), 36);
    EXPECT_EQ(page.TopLimit(), info.OffsetY);
    EXPECT_EQ(page.RightLimit(), info.PageWidth - 40);
    EXPECT_EQ(page.BottomLimit(), info.OffsetY + info.PrintableHeight);
    page.UseMargins = false;
    EXPECT_EQ(page.LeftLimit(), 0);
    EXPECT_EQ(page.RightLimit(), info.PageWidth);
    page.UseMargins = true;

    // A page footer 50 high, read in output mode, brings the bottom limit up by 50.
    auto& footer = page.AddObject(CreateObject(gtBand, ""));
    footer.FrameTyp = btPageFooter;
    footer.Height = 50;
    // Outside output mode RightMargin reads the stored 40; in output mode it reads the limit that
    // margin makes.
    EXPECT_EQ(page.ReadProperty("RightMargin").AsInteger(), 40);
    frEngine().OutputMode = true;
    // While building, margins read as the limits they make.
    EXPECT_EQ(page.ReadProperty("RightMargin").AsInteger(), info.PageWidth - 40);
    EXPECT_EQ(page.BottomLimit(), info.OffsetY + info.PrintableHeight - 50);
}

TEST_F(Pages, FindObjectIgnoresCaseAndPrefersEarlierPages) {
    TfrReport report;
    report.Pages->Add();
    report.Pages->Add();
    TfrView& second = report.Pages->Items(1).AddObject(CreateObject(gtMemo, ""));
    second.Name = "Memo1";
    TfrView& first = report.Pages->Items(0).AddObject(CreateObject(gtMemo, ""));
    first.Name = "MEMO1";
    // Matching ignores case, and page 0 is searched before page 1 even though the page 1 object
    // was added first.
    EXPECT_EQ(report.FindObject("memo1"), &first);
    // FindObjectById gives the object's index on that page, or -1 when the object belongs to
    // another page.
    EXPECT_EQ(report.Pages->Items(1).FindObjectById(second.ObjectId), 0);
    EXPECT_EQ(report.Pages->Items(1).FindObjectById(first.ObjectId), -1);

    // Objects reach the current report through the services.
    SetCurReport(&report);
    EXPECT_EQ(frReportLookups().FindObject("Memo1"), &first);
    // FindPage counts from one, so 2 is the second page and 3 is past the end of a two-page
    // report.
    EXPECT_EQ(frReportLookups().FindPage(2), &report.Pages->Items(1));
    EXPECT_EQ(frReportLookups().FindPage(3), nullptr);
}

TEST_F(Pages, PageScriptRunsThroughTheInterpreterWithNoCurrentObject) {
    TfrPage page(9, 2100, 2970, -1, 0);
    int runs = 0;
    frEngineHooks().RunPageScript = [&](TfrPage& p, const rtl::TStringList& script) {
        EXPECT_EQ(&p, &page);
        EXPECT_EQ(frBuildState().CurrentObject, nullptr);
        EXPECT_EQ(script[0], "x := 1;");
        ++runs;
    };
    // With no script lines the hook is not called at all.
    page.RunPageScript(); // empty: nothing runs
    page.PageScript.Add("x := 1;");
    TfrView& v = page.AddObject(CreateObject(gtMemo, ""));
    frBuildState().CurrentObject = &v;
    // CurrentObject is set beforehand to show that the run clears it before calling the hook.
    page.RunPageScript();
    EXPECT_EQ(runs, 1);
}

TEST_F(Pages, ScriptEditorCarriesThePageScriptBothWays) {
    TfrPage page(9, 2100, 2970, -1, 0);
    page.PageScript.Add("old");
    DesignerEditorHooks().EditMemoHook = [](TfrView& v) {
        EXPECT_EQ(v.BeforePrintScript[0], "old");
        v.BeforePrintScript.Clear();
        v.BeforePrintScript.Add("new");
    };
    // The OnBeforePrint editor gives the page script to the memo editor hook as a view's
    // BeforePrintScript and writes the edited lines back; Text ends each line with "\r\n".
    page.FindProperty("OnBeforePrint")->Editor();
    EXPECT_EQ(page.PageScript.Text(), "new\r\n");
}

TEST_F(Pages, MoveAndDeleteKeepTheOrder) {
    TfrReport report;
    for (int i = 0; i < 3; ++i) report.Pages->Add();
    // Move takes the first page to the end and shifts the rest left, giving Page2, Page3, Page1;
    // Delete(1) then removes Page3.
    report.Pages->Move(0, 2);
    EXPECT_EQ(report.Pages->Items(0).Name, "Page2");
    EXPECT_EQ(report.Pages->Items(2).Name, "Page1");
    report.Pages->Delete(1);
    EXPECT_EQ(report.Pages->Count(), 2);
    // Add returns the index of the new page, and its name follows the new count, so "Page3" is
    // used again.
    EXPECT_EQ(report.Pages->Add(), 2);
    EXPECT_EQ(report.Pages->Items(2).Name, "Page3");
}

TEST_F(Pages, ChangePrinterReappliesPapersAndRecoversFromABadIndex) {
    TfrReport report;
    report.Pages->Add();
    TfrPrinter& printer = ReportPrinter();
    const int virt = printer.VirtualPrinterIndex;
    // Choosing the virtual printer succeeds and stores its name in the report.
    EXPECT_TRUE(report.ChangePrinter(virt, virt));
    EXPECT_EQ(report.StoredPrinterName, printer.PrinterNames[virt]);
    // An out-of-range index fails with a single error message in caption|text form and leaves the
    // printer on the virtual one, with pages still holding paper.
    EXPECT_FALSE(report.ChangePrinter(virt, virt + 5));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Gbk("错误") + "|" + Gbk("所选打印机错误"));
    EXPECT_EQ(printer.PrinterIndex, virt);
    EXPECT_GT(report.Pages->Items(0).PrinterInfo.PageWidth, 0);
}

TEST_F(Pages, ProgressGoesToTheHandlerOrTheProgressLabel) {
    TfrReport report;
    std::vector<std::string> labels;
    frGuiHooks().SetProgressText = [&](const std::string& t) { labels.push_back(t); };
    report.ProgressBaseText = "Page";
    // With no handler the label is the base text and the number, "Page 3"; in the final pass of a
    // double pass, the total follows after a separator word.
    report.ReportProgress(3);
    report.DoublePass = true;
    report.FinalPass = true;
    report.TotalPages = 9;
    report.ReportProgress(4);
    int handled = 0;
    report.OnProgress = [&](int n) { handled = n; };
    // Once OnProgress is set it receives the number and the label is not written, so only two
    // labels are recorded.
    report.ReportProgress(5);
    EXPECT_EQ(handled, 5);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "Page 3");
    EXPECT_EQ(labels[1], "Page 4 " + Gbk("从") + " 9");
}

TEST_F(Pages, BeforePrintLoadsTheBoundBlobThenRaisesTheEvent) {
    TfrReport report;
    report.Pages->Add();
    TfrView& view = report.Pages->Items(0).AddObject(CreateObject(gtPicture, ""));
    std::vector<std::string> order;
    // The bound blob is read before OnBeforePrint fires, and the hook's true return lets the event
    // follow.
    frEngineHooks().ReadBoundBlob = [&](TfrView& v, TfrBlobData& field) {
        EXPECT_EQ(&v, &view);
        order.push_back("blob");
        field.IsNull = true;
        return true;
    };
    report.OnBeforePrint = [&](rtl::TStringList&, TfrView&) { order.push_back("event"); };
    SetCurReport(&report);
    rtl::TStringList memo;
    frReportLookups().FireBeforePrint(memo, view);
    EXPECT_EQ(order, (std::vector<std::string>{"blob", "event"}));
}

TEST_F(Pages, OpenDesignerWithoutADesignerAddsAPageAndCancels) {
    TfrReport report;
    // With no designer hook, an empty report gets one page and the call returns 2.
    EXPECT_EQ(report.OpenDesigner(), 2);
    EXPECT_EQ(report.Pages->Count(), 1);
    // With the hook set, OpenDesigner returns what the hook gives; the hook sees one page, so the
    // second call added no further page.
    DesignerEditorHooks().ShowDesigner = [](TfrReport& r) { return r.Pages->Count() == 1 ? 1 : 0; };
    EXPECT_EQ(report.OpenDesigner(), 1);
}
