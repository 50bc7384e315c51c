// The report build: small templates and rows in, built pages out, read back
// from the page streams as "object@Left,Top:text" per sheet. Pages are 360
// by 360 report units on the whole sheet (no margins).

#include "build_fixture.h"

#include "report/barcode/barcode_view.h"
#include "report/engine/report_build.h"

#include <functional>

namespace {

using buildtest::BuildFixture;
using buildtest::Record;
using Sheets = std::vector<std::vector<std::string>>;

// One table case: a name that gtest also uses as the test's suffix, a function that fills a fresh
// fixture with rows and a template, and the sheets the build must give. Each sheet is a list of
// "object@Left,Top:text" strings in stream order.
struct Scenario {
    const char* name;
    std::function<void(BuildFixture&)> make;
    Sheets expected;
};

// Builds one single-field record per name, all under the field "Name", in the order given.
std::vector<Record> Names(std::initializer_list<const char*> names) {
    std::vector<Record> rows;
    for (const char* n : names) rows.push_back(BuildFixture::R("Name", n));
    return rows;
}

// Each case is run by both parameterised tests below. Band and memo tops in the template are
// template positions. On the sheet, a memo lands at its band's printed top plus the memo's offset
// inside the band.
const Scenario kScenarios[] = {
    {"TitleHeadersListFootersSummary",
     [](BuildFixture& f) {
         // Bands stack in print order. Title 30 puts the page header at 30, the page header puts
         // the master header at 50, and the records land at 70, 90 and 110. The page footer sits
         // at 341, which is 361 minus its 20. LINE# counts 1 to 3, and CURRENT# in the summary
         // reads 4 once all three records are done.
         f.AddRows("Cust", Names({"A", "B", "C"}));
         TfrPage& p = f.AddPage();
         f.AddBand(p, btReportTitle, "Title", 0, 30);
         f.AddMemo(p, "T", 10, 0, 100, 20, "Title");
         f.AddBand(p, btPageHeader, "PageHeader", 40, 20);
         f.AddMemo(p, "PH", 10, 40, 100, 20, "Head");
         f.AddBand(p, btMasterHeader, "MasterHeader", 70, 20);
         f.AddMemo(p, "MH", 10, 70, 100, 20, "Names");
         f.AddBand(p, btMasterData, "Data", 100, 20, "Cust");
         f.AddMemo(p, "N", 10, 100, 100, 20, "[Cust.Name] [LINE#]");
         f.AddBand(p, btMasterFooter, "MasterFooter", 130, 20);
         f.AddMemo(p, "MF", 10, 130, 100, 20, "End");
         f.AddBand(p, btReportSummary, "Summary", 160, 25);
         f.AddMemo(p, "S", 10, 160, 100, 20, "Sum [CURRENT#]");
         f.AddBand(p, btPageFooter, "PageFooter", 300, 20);
         f.AddMemo(p, "PF", 10, 300, 100, 20, "Foot [PAGE#]");
     },
     {{"T@10,0:Title", "PH@10,30:Head", "MH@10,50:Names", "N@10,70:A 1", "N@10,90:B 2",
       "N@10,110:C 3", "MF@10,130:End", "S@10,150:Sum 4", "PF@10,341:Foot 1"}}},

    {"PageHeaderAndFooterKeepTheirFirstAndLastPageFlags",
     [](BuildFixture& f) {
         // Assigning Flags replaces the band's flags. The header keeps only its last-page flag and
         // the footer only its first-page flag, so sheet 1 has the footer but no header, and sheet
         // 2 has the header but no footer.
         f.AddRows("Cust", Names({"A", "B", "C", "D", "E"}));
         TfrPage& p = f.AddPage();
         f.AddBand(p, btPageHeader, "PageHeader", 0, 20).Flags = flBandOnLastPage;
         f.AddMemo(p, "PH", 0, 0, 100, 20, "Head [PAGE#]");
         // At 100 units a record, A, B and C fill sheet 1 (0, 100, 200) before the footer at 341.
         // D and E move to sheet 2, below the 20-unit header.
         f.AddBand(p, btMasterData, "Data", 40, 100, "Cust");
         f.AddMemo(p, "N", 0, 40, 100, 20, "[Cust.Name]");
         f.AddBand(p, btPageFooter, "PageFooter", 300, 20).Flags = flBandOnFirstPage;
         f.AddMemo(p, "PF", 0, 300, 100, 20, "Foot [PAGE#]");
     },
     {{"N@0,0:A", "N@0,100:B", "N@0,200:C", "PF@0,341:Foot 1"},
      {"PH@0,0:Head 2", "N@0,20:D", "N@0,120:E"}}},

    {"MasterDetailSubDetailSkipRecordsWithoutDetails",
     [](BuildFixture& f) {
         // The detail lists match master records by position. m2 has an empty list, so the
         // expected sheet skips m2 entirely. The first detail list gives sub-details only to d1,
         // so d2 does not print either.
         auto& m = f.AddRows("M", Names({"m1", "m2", "m3"}));
         auto& d = f.AddDetailRows("D", m, {Names({"d1", "d2"}), {}, Names({"d3"})});
         f.AddDetailRows("S", d, {Names({"s1"}), {}});
         TfrPage& p = f.AddPage();
         f.AddBand(p, btMasterHeader, "MasterHeader", 0, 20);
         f.AddMemo(p, "MH", 0, 0, 100, 20, "Masters");
         f.AddBand(p, btMasterData, "Master", 30, 20, "M");
         f.AddMemo(p, "MN", 0, 30, 100, 20, "[M.Name] [CURRENT#]");
         f.AddBand(p, btDetailData, "Detail", 60, 20, "D");
         f.AddMemo(p, "DN", 20, 60, 100, 20, "[D.Name]");
         f.AddBand(p, btSubDetailData, "SubDetail", 90, 20, "S");
         f.AddMemo(p, "SN", 40, 90, 100, 20, "[S.Name]");
         f.AddBand(p, btMasterFooter, "MasterFooter", 120, 20);
         f.AddMemo(p, "MF", 0, 120, 100, 20, "Done [CURRENT#]");
     },
     {{"MH@0,0:Masters", "MN@0,20:m1 1", "DN@20,40:d1", "SN@40,60:s1", "MN@0,80:m3 4",
       "DN@20,100:d3", "SN@40,120:s1", "MF@0,140:Done 7"}}},

    {"GroupFootersShowTheLastRecordOfTheirGroup",
     [](BuildFixture& f) {
         // Rows must arrive sorted by Cat: a group closes whenever the [G.Cat] value changes from
         // one record to the next.
         f.AddRows("G", {BuildFixture::R2("Cat", "A", "Name", "a1"),
                         BuildFixture::R2("Cat", "A", "Name", "a2"),
                         BuildFixture::R2("Cat", "B", "Name", "b1")});
         TfrPage& p = f.AddPage();
         f.AddBand(p, btGroupHeader, "Group", 0, 20, "[G.Cat]");
         f.AddMemo(p, "GH", 0, 0, 100, 20, "Cat [G.Cat]");
         f.AddBand(p, btMasterData, "Data", 30, 20, "G");
         f.AddMemo(p, "N", 20, 30, 100, 20, "[G.Name] [LINE#]");
         f.AddBand(p, btGroupFooter, "GroupFooter", 60, 20);
         // The footer reads the fields of the group's last record, a2 for A and b1 for B. LINE#
         // starts again at 1 in each group.
         f.AddMemo(p, "GF", 0, 60, 100, 20, "End [G.Cat] [G.Name]");
         f.AddBand(p, btMasterFooter, "MasterFooter", 90, 20);
         f.AddMemo(p, "MF", 0, 90, 100, 20, "Total");
     },
     {{"GH@0,0:Cat A", "N@20,20:a1 1", "N@20,40:a2 2", "GF@0,60:End A a2", "GH@0,80:Cat B",
       "N@20,100:b1 1", "GF@0,120:End B b1", "MF@0,140:Total"}}},

    {"NestedGroupsCloseInnermostFirst",
     [](BuildFixture& f) {
         // The third record keeps Sub "y" but changes Cat. The outer change closes and reopens the
         // inner group too, so the expected sheet has a second "y" header under B.
         f.AddRows("G", {BuildFixture::R2("Cat", "A", "Sub", "x"),
                         BuildFixture::R2("Cat", "A", "Sub", "y"),
                         BuildFixture::R2("Cat", "B", "Sub", "y")});
         TfrPage& p = f.AddPage();
         // Bands 10 tall with no gap, and the data band has no memo. Each record adds 10 units of
         // empty space between the inner header and footer, as in IH at 10 followed by IF at 30.
         f.AddBand(p, btGroupHeader, "Outer", 0, 10, "[G.Cat]");
         f.AddMemo(p, "OH", 0, 0, 100, 10, "[G.Cat]");
         f.AddBand(p, btGroupHeader, "Inner", 20, 10, "[G.Sub]");
         f.AddMemo(p, "IH", 10, 20, 100, 10, "[G.Sub]");
         f.AddBand(p, btMasterData, "Data", 40, 10, "G");
         f.AddBand(p, btGroupFooter, "InnerFooter", 60, 10);
         f.AddMemo(p, "IF", 10, 60, 100, 10, "/[G.Sub]");
         f.AddBand(p, btGroupFooter, "OuterFooter", 80, 10);
         f.AddMemo(p, "OF", 0, 80, 100, 10, "/[G.Cat]");
     },
     {{"OH@0,0:A", "IH@10,10:x", "IF@10,30:/x", "IH@10,40:y", "IF@10,60:/y", "OF@0,70:/A",
       "OH@0,80:B", "IH@10,90:y", "IF@10,110:/y", "OF@0,120:/B"}}},

    {"TotalsRestartPerGroupAndRunOverTheList",
     [](BuildFixture& f) {
         // Qty is held as text, and the expected totals treat it as numbers. Group A sums to 2 + 3
         // = 5 over 2 records, B to 5 over 1. The master footer sums all three to 10 with a
         // maximum of 5.
         f.AddRows("G", {BuildFixture::R2("Cat", "A", "Qty", "2"),
                         BuildFixture::R2("Cat", "A", "Qty", "3"),
                         BuildFixture::R2("Cat", "B", "Qty", "5")});
         TfrPage& p = f.AddPage();
         // The header and data bands have no memos and print nothing, yet each takes its 20 units.
         // That puts B's footer at 120 and the master footer at 140.
         f.AddBand(p, btGroupHeader, "Group", 0, 20, "[G.Cat]");
         f.AddBand(p, btMasterData, "Data", 30, 20, "G");
         f.AddBand(p, btGroupFooter, "GroupFooter", 60, 20);
         f.AddMemo(p, "GF", 0, 60, 100, 20, "[G.Cat] [SUM([G.Qty])] [COUNT(Data)]");
         f.AddBand(p, btMasterFooter, "MasterFooter", 90, 20);
         f.AddMemo(p, "MF", 0, 90, 100, 20, "[SUM([G.Qty])] [MAX([G.Qty])]");
     },
     {{"GF@0,60:A 5 2", "GF@0,120:B 5 1", "MF@0,140:10 5"}}},

    {"BandColumnsFillARowThenTheNext",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"1", "2", "3", "4", "5"}));
         TfrPage& p = f.AddPage();
         // With three columns, each 50 wide plus a 10 gap, the column step is 60. The memo at 5
         // goes to 5, 65 and 125, then the next row starts 30 lower. The master footer follows at
         // 60, below the last row.
         TfrBandView& data = f.AddBand(p, btMasterData, "Data", 0, 30, "Cust");
         data.Columns = 3;
         data.ColumnWidth = 50;
         data.ColumnGap = 10;
         data.NewColumnAfter = 1;
         f.AddMemo(p, "N", 5, 0, 40, 20, "[Cust.Name]");
         f.AddBand(p, btMasterFooter, "MasterFooter", 40, 20);
         f.AddMemo(p, "MF", 0, 40, 100, 20, "Below");
     },
     {{"N@5,0:1", "N@65,0:2", "N@125,0:3", "N@5,30:4", "N@65,30:5", "MF@0,60:Below"}}},

    {"BandColumnsOtherThanAfterOneRecordPrintInOneColumn",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"1", "2"}));
         TfrPage& p = f.AddPage();
         // With NewColumnAfter set to 2 instead of 1, the expected sheet stacks both records in
         // one column, 30 apart.
         TfrBandView& data = f.AddBand(p, btMasterData, "Data", 0, 30, "Cust");
         data.Columns = 3;
         data.NewColumnAfter = 2;
         f.AddMemo(p, "N", 5, 0, 40, 20, "[Cust.Name]");
     },
     {{"N@5,0:1", "N@5,30:2"}}},

    {"PageColumnsFlowDownThenAcrossThenOntoTheNextSheet",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"1", "2", "3", "4", "5", "6", "7"}));
         TfrPage& p = f.AddPage();
         // Two page columns on the 360-unit sheet with a 20 gap put the second column at 190. Each
         // column gets its own column header and footer.
         p.Columns = 2;
         p.ColumnGap = 20;
         f.AddBand(p, btColumnHeader, "ColumnHeader", 0, 20);
         f.AddMemo(p, "CH", 0, 0, 100, 20, "Col");
         // After the 20-unit column header, three 100-unit records fill a column (20, 120, 220)
         // and the column footer lands at 320. Record 7 starts the next sheet, where its column
         // footer follows right below it at 120.
         f.AddBand(p, btMasterData, "Data", 30, 100, "Cust");
         f.AddMemo(p, "N", 0, 30, 100, 20, "[Cust.Name]");
         f.AddBand(p, btColumnFooter, "ColumnFooter", 200, 20);
         f.AddMemo(p, "CF", 0, 200, 100, 20, "CF");
     },
     {{"CH@0,0:Col", "N@0,20:1", "N@0,120:2", "N@0,220:3", "CF@0,320:CF", "CH@190,0:Col",
       "N@190,20:4", "N@190,120:5", "N@190,220:6", "CF@190,320:CF"},
      {"CH@0,0:Col", "N@0,20:7", "CF@0,120:CF"}}},

    {"FormNewPageOnAGroupStartsEachGroupOnASheet",
     [](BuildFixture& f) {
         f.AddRows("G", {BuildFixture::R2("Cat", "A", "Name", "a1"),
                         BuildFixture::R2("Cat", "A", "Name", "a2"),
                         BuildFixture::R2("Cat", "B", "Name", "b1")});
         TfrPage& p = f.AddPage();
         // The sixth argument gives the group header its flags. The expected sheets show group B
         // starting on a new sheet after group A's footer.
         f.AddBand(p, btGroupHeader, "Group", 0, 20, "[G.Cat]", flBandNewPageAfter);
         f.AddMemo(p, "GH", 0, 0, 100, 20, "[G.Cat]");
         f.AddBand(p, btMasterData, "Data", 30, 20, "G");
         f.AddMemo(p, "N", 0, 30, 100, 20, "[G.Name]");
         f.AddBand(p, btGroupFooter, "GroupFooter", 60, 20);
         f.AddMemo(p, "GF", 0, 60, 100, 20, "/[G.Cat]");
         // With Flags cleared, the expected sheets show the page header on sheet 2 but not on
         // sheet 1.
         f.AddBand(p, btPageHeader, "PageHeader", 100, 20).Flags = 0;
         f.AddMemo(p, "PH", 0, 100, 100, 20, "Page [PAGE#]");
     },
     {{"GH@0,0:A", "N@0,20:a1", "N@0,40:a2", "GF@0,60:/A"},
      {"PH@0,0:Page 2", "GH@0,20:B", "N@0,40:b1", "GF@0,60:/B"}}},

    {"TwoNewPageCallsGiveTwoSheetsBeforeTheBand",
     [](BuildFixture& f) {
         TfrPage& p = f.AddPage();
         TfrBandView& title = f.AddBand(p, btReportTitle, "Title", 0, 20);
         // The before-print script runs before the title prints. Each NewPage leaves one empty
         // sheet, so the title lands on sheet 3 and PAGE# reads 3.
         title.BeforePrintScript.SetText("begin NewPage; NewPage end");
         f.AddMemo(p, "T", 0, 0, 100, 20, "Title [PAGE#]");
     },
     {{}, {}, {"T@0,0:Title 3"}}},

    {"NewColumnFromAScriptMovesToTheNextPageColumn",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"1", "2"}));
         TfrPage& p = f.AddPage();
         p.Columns = 2;
         p.ColumnGap = 20;
         f.AddBand(p, btMasterData, "Data", 0, 20, "Cust");
         f.AddMemo(p, "N", 0, 0, 100, 20, "[Cust.Name]");
         TfrBandView& summary = f.AddBand(p, btReportSummary, "Summary", 40, 20);
         // The script moves the summary to the top of the second page column, at x 190 and top 0,
         // even though the first column still has room.
         summary.BeforePrintScript.SetText("begin NewColumn end");
         f.AddMemo(p, "S", 0, 40, 100, 20, "Sum");
     },
     {{"N@0,0:1", "N@0,20:2", "S@190,0:Sum"}}},

    {"TwoPassBuildKnowsTheTotalPages",
     [](BuildFixture& f) {
         // With two passes, the first pass counts the sheets, so the footer can show 1/2 and 2/2.
         // The one-pass case below shows 0 for TOTALPAGES.
         f.report.DoublePass = true;
         f.AddRows("Cust", Names({"A", "B", "C", "D"}));
         TfrPage& p = f.AddPage();
         f.AddBand(p, btMasterData, "Data", 0, 100, "Cust");
         f.AddMemo(p, "N", 0, 0, 100, 20, "[Cust.Name]");
         f.AddBand(p, btPageFooter, "PageFooter", 300, 20);
         f.AddMemo(p, "PF", 0, 300, 100, 20, "[PAGE#]/[TOTALPAGES]");
     },
     {{"N@0,0:A", "N@0,100:B", "N@0,200:C", "PF@0,341:1/2"}, {"N@0,0:D", "PF@0,341:2/2"}}},

    {"OnePassBuildHasNoTotalPages",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"A", "B", "C", "D"}));
         TfrPage& p = f.AddPage();
         f.AddBand(p, btMasterData, "Data", 0, 100, "Cust");
         f.AddMemo(p, "N", 0, 0, 100, 20, "[Cust.Name]");
         f.AddBand(p, btPageFooter, "PageFooter", 300, 20);
         f.AddMemo(p, "PF", 0, 300, 100, 20, "[PAGE#]/[TOTALPAGES]");
     },
     {{"N@0,0:A", "N@0,100:B", "N@0,200:C", "PF@0,341:1/0"}, {"N@0,0:D", "PF@0,341:2/0"}}},

    {"StretchedBandGrowsWithItsText",
     [](BuildFixture& f) {
         // The "\r" breaks give three lines of text, and the read-back joins them with "|". The
         // stretched band grows from 20 to 47, which places the next record at 47 and the master
         // footer at 47 + 20 = 67.
         f.AddRows("Cust", {BuildFixture::R("Text", "a\rb\rc"), BuildFixture::R("Text", "d")});
         TfrPage& p = f.AddPage();
         f.AddBand(p, btMasterData, "Data", 0, 20, "Cust", flStretched);
         f.AddMemo(p, "N", 0, 0, 100, 20, "[Cust.Text]").Flags = flStretched;
         // The side memo is not stretched. It stays at its band's top on every record.
         f.AddMemo(p, "Side", 200, 0, 100, 10, "side");
         f.AddBand(p, btMasterFooter, "MasterFooter", 40, 20);
         f.AddMemo(p, "MF", 0, 40, 100, 20, "End");
     },
     {{"N@0,0:a|b|c", "Side@200,0:side", "N@0,47:d", "Side@200,47:side", "MF@0,67:End"}}},

    {"EmptyDataPrintsNothingWithoutPrintIfEmpty",
     [](BuildFixture& f) {
         // With PrintIfEmpty off, an empty master dataset yields no sheets at all, not even one
         // for the title.
         f.report.PrintIfEmpty = false;
         f.AddRows("Cust", {});
         TfrPage& p = f.AddPage();
         f.AddBand(p, btReportTitle, "Title", 0, 20);
         f.AddMemo(p, "T", 0, 0, 100, 20, "Title");
         f.AddBand(p, btMasterData, "Data", 30, 20, "Cust");
     },
     {}},

    {"EmptyDataStillPrintsTitleAndSummaryWithPrintIfEmpty",
     [](BuildFixture& f) {
         // PrintIfEmpty is left at the fixture's setting here. The title and summary print back to
         // back, while the master header and data band for the empty dataset do not.
         f.AddRows("Cust", {});
         TfrPage& p = f.AddPage();
         f.AddBand(p, btReportTitle, "Title", 0, 20);
         f.AddMemo(p, "T", 0, 0, 100, 20, "Title");
         f.AddBand(p, btMasterHeader, "MasterHeader", 30, 20);
         f.AddMemo(p, "MH", 0, 30, 100, 20, "Names");
         f.AddBand(p, btMasterData, "Data", 60, 20, "Cust");
         f.AddMemo(p, "N", 0, 60, 100, 20, "[Cust.Name]");
         f.AddBand(p, btReportSummary, "Summary", 90, 20);
         f.AddMemo(p, "S", 0, 90, 100, 20, "Sum");
     },
     {{"T@0,0:Title", "S@0,20:Sum"}}},

    {"PrintToPrevPageContinuesBelowTheLastBand",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"A", "B"}));
         TfrPage& first = f.AddPage();
         f.AddBand(first, btMasterData, "Data", 0, 20, "Cust");
         f.AddMemo(first, "N", 0, 0, 100, 20, "[Cust.Name]");
         TfrPage& second = f.AddPage();
         // The second template page goes on the first page's last sheet, right under record B at
         // 40. PAGE# stays 1.
         second.PrintToPrevPage = true;
         f.AddBand(second, btReportTitle, "Title2", 0, 30);
         f.AddMemo(second, "T2", 0, 0, 100, 20, "Second [PAGE#]");
     },
     {{"N@0,0:A", "N@0,20:B", "T2@0,40:Second 1"}}},

    {"OverlayOnEverySheetObjectsOutsideBandsOnTheFirst",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"A", "B", "C", "D"}));
         TfrPage& p = f.AddPage();
         // A memo outside every band prints only on the first sheet. The overlay band prints on
         // every sheet and takes no vertical space, so the records still start at top 0.
         f.AddMemo(p, "Loose", 250, 330, 100, 20, "Mark [PAGE#]");
         f.AddBand(p, btOverlay, "Overlay", 0, 20);
         f.AddMemo(p, "O", 300, 5, 50, 10, "Draft");
         f.AddBand(p, btMasterData, "Data", 40, 100, "Cust");
         f.AddMemo(p, "N", 0, 40, 100, 20, "[Cust.Name]");
     },
     {{"O@300,5:Draft", "Loose@250,330:Mark 1", "N@0,0:A", "N@0,100:B", "N@0,200:C"},
      {"O@300,5:Draft", "N@0,0:D"}}},

    {"BandTallerThanTheSheetSplitsWhereItComes",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"A", "B", "C"}));
         TfrPage& p = f.AddPage();
         // The expected sheet places the records 20 apart and the footer right after them, all on
         // one sheet.
         f.AddBand(p, btMasterData, "Data", 0, 500, "Cust");
         f.AddMemo(p, "N", 0, 0, 100, 20, "[Cust.Name]");
         f.AddBand(p, btMasterFooter, "MasterFooter", 510, 20);
         f.AddMemo(p, "MF", 0, 510, 100, 20, "End");
     },
     {{"N@0,0:A", "N@0,20:B", "N@0,40:C", "MF@0,60:End"}}},

    {"RepeatedHeaderThatLeavesNoRoomDoesNotStartSheetAfterSheet",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"A", "B"}));
         TfrPage& p = f.AddPage();
         // The repeated header is 300 tall, leaving 61 units, which is less than a 100-unit
         // record. The expected output ends after three sheets: one with the header alone, then
         // header plus A, then header plus B. A and B print at 300 even though they run past the
         // sheet.
         f.AddBand(p, btMasterHeader, "MasterHeader", 0, 300, "", flBandRepeatHeader);
         f.AddMemo(p, "MH", 0, 0, 100, 20, "Head [PAGE#]");
         f.AddBand(p, btMasterData, "Data", 310, 100, "Cust");
         f.AddMemo(p, "N", 0, 310, 100, 20, "[Cust.Name]");
     },
     {{"MH@0,0:Head 1"}, {"MH@0,0:Head 2", "N@0,300:A"}, {"MH@0,0:Head 3", "N@0,300:B"}}},

    {"PageHeaderAskingForANewPageIsNotAskedAgain",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"A"}));
         TfrPage& p = f.AddPage();
         TfrBandView& header = f.AddBand(p, btPageHeader, "PageHeader", 0, 20);
         // The page header's script asks for a new page once. The first sheet is left empty, and
         // on sheet 2 the header prints with the record, with no further empty sheets.
         header.BeforePrintScript.SetText("begin NewPage end");
         f.AddMemo(p, "PH", 0, 0, 100, 20, "Head [PAGE#]");
         f.AddBand(p, btMasterData, "Data", 30, 20, "Cust");
         f.AddMemo(p, "N", 0, 30, 100, 20, "[Cust.Name]");
     },
     {{}, {"PH@0,0:Head 2", "N@0,20:A"}}},

    {"ChildBandFollowsItsParentAndAChildLoopEnds",
     [](BuildFixture& f) {
         f.AddRows("Cust", Names({"A"}));
         TfrPage& p = f.AddPage();
         f.AddBand(p, btMasterData, "Data", 0, 20, "Cust").ChildBand = "Child";
         f.AddMemo(p, "N", 0, 0, 100, 20, "[Cust.Name]");
         // The child band names itself as its own child. The expected output has "child" exactly
         // once under the record, so the self-reference ends the chain.
         f.AddBand(p, btChild, "Child", 30, 10).ChildBand = "Child";
         f.AddMemo(p, "C", 0, 30, 100, 10, "child");
     },
     {{"N@0,0:A", "C@0,20:child"}}},
};

// Gives each scenario the fixture's report, error list and Pages() read-back, with the scenario as
// the gtest parameter.
class ReportBuildScenario : public BuildFixture, public ::testing::WithParamInterface<Scenario> {};

TEST_P(ReportBuildScenario, BuildsTheExpectedSheets) {
    const Scenario& s = GetParam();
    // The template must be built before BuildPreparedReport. The fixture starts with no rows or
    // pages.
    s.make(*this);
    const bool built = report.BuildPreparedReport();
    // gtest streams the failure message only when the check fails, so front() is read only when
    // errors is not empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(built);
    EXPECT_EQ(Pages(), s.expected);
}

// While a build runs, what is current is its own state, whose invariants
// hold at every band and page end; afterwards the resting state is back,
// with nothing current that the build may have replaced.
TEST_P(ReportBuildScenario, TheBuildStateIsTheBuildsOwnAndKeepsItsInvariants) {
    GetParam().make(*this);
    // Taken before the build starts: the build must swap in its own state and restore this one
    // afterwards.
    const TfrBuildState* resting = &frBuildState();
    int checked = 0;
    // Runs inside the build at every band start and page end. The current state must differ from
    // the resting one, point to a build, be that build's own State member, and pass that build's
    // own validity check.
    const auto check = [&] {
        const TfrBuildState& state = frBuildState();
        EXPECT_NE(&state, resting);
        // ASSERT inside the lambda returns only from the lambda, so a null Build skips the rest of
        // that one check while the build goes on.
        ASSERT_NE(state.Build, nullptr);
        EXPECT_EQ(&state, &state.Build->State);
        EXPECT_TRUE(state.Build->StateValid());
        ++checked;
    };
    report.OnBeginBand = [&](TfrBand*) { check(); };
    report.OnEndPage = [&](int) { check(); };
    EXPECT_TRUE(report.BuildPreparedReport());
    // Scenarios that produce no sheets, such as the empty report without PrintIfEmpty, raise none
    // of these events. A check count of zero is accepted only for them.
    EXPECT_EQ(checked > 0, report.PreparedPages->Count() > 0);
    EXPECT_EQ(&frBuildState(), resting);
    EXPECT_TRUE(frBuildStateValid(*resting));
    // The resting state must hold no band, object or page left over from the build.
    EXPECT_EQ(resting->CurrentBand, nullptr);
    EXPECT_EQ(resting->CurrentObject, nullptr);
    EXPECT_EQ(resting->CurrentPage, nullptr);
}

// The third argument names each instance after its scenario. The names must stay unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Templates, ReportBuildScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& p) {
                             return std::string(p.param.name);
                         });

} // namespace

namespace {

// A list of `count` records, one 100-unit band each: three to a sheet.
void MakeList(BuildFixture& f, int count) {
    // Names run "1" to count, so the memo shows the same number three times while LINE# and
    // CURRENT# count in step with the records.
    std::vector<Record> rows;
    for (int i = 1; i <= count; ++i) rows.push_back(BuildFixture::R("Name", std::to_string(i)));
    f.AddRows("Cust", rows);
    TfrPage& p = f.AddPage();
    // Three 100-unit records end at 300, under the footer's top at 341, so the fourth record
    // starts the next sheet.
    f.AddBand(p, btMasterData, "Data", 0, 100, "Cust");
    f.AddMemo(p, "N", 0, 0, 100, 20, "[Cust.Name] [LINE#] [CURRENT#]");
    f.AddBand(p, btPageFooter, "PageFooter", 300, 20);
    f.AddMemo(p, "PF", 0, 300, 100, 20, "[PAGE#]");
}

// Returns "?" for a null band. The expected event trace never contains "?", so every band event in
// it passes a band. Bands with empty names show as bare "<" and ">".
std::string BandName(TfrBand* band) {
    return band ? band->Name : std::string("?");
}

using ReportBuild = BuildFixture;

// A fixture of its own for each case of a table.
struct Fresh : BuildFixture {
    // The empty body lets a Fresh be built directly in a loop. Its SetUp and TearDown are then
    // called by hand around each case.
    void TestBody() override {}
};

TEST_F(ReportBuild, EventsComeInTheOrderOfTheSheetsAndBands) {
    // The overlay template band sits at 330 but takes no room. The data band is the only one with
    // a memo, so "print N" marks each record.
    AddRows("Cust", Names({"A", "B", "C", "D"}));
    TfrPage& p = AddPage();
    AddBand(p, btReportTitle, "Title", 0, 20);
    AddBand(p, btPageHeader, "PageHeader", 30, 20);
    AddBand(p, btMasterHeader, "MasterHeader", 60, 20, "", flBandRepeatHeader);
    AddBand(p, btMasterData, "Data", 90, 100, "Cust");
    AddMemo(p, "N", 0, 90, 100, 20, "[Cust.Name]");
    AddBand(p, btMasterFooter, "MasterFooter", 200, 20);
    AddBand(p, btReportSummary, "Summary", 230, 20);
    AddBand(p, btPageFooter, "PageFooter", 300, 20);
    AddBand(p, btOverlay, "Overlay", 330, 10);

    std::vector<std::string> trace;
    report.OnBeginDoc = [&] { trace.push_back("BeginDoc"); };
    report.OnEndDoc = [&] { trace.push_back("EndDoc"); };
    report.OnBeginPage = [&](int n) { trace.push_back("BeginPage " + std::to_string(n)); };
    report.OnEndPage = [&](int n) { trace.push_back("EndPage " + std::to_string(n)); };
    // The start and end markers nest each band's prints inside its events. This shows whether a
    // band's print events come after it has started.
    report.OnBeginBand = [&](TfrBand* b) { trace.push_back("<" + BandName(b)); };
    report.OnEndBand = [&](TfrBand* b) { trace.push_back(BandName(b) + ">"); };
    report.OnBeforePrint = [&](rtl::TStringList&, TfrView& v) {
        trace.push_back("print " + v.Name);
    };
    ASSERT_TRUE(report.BuildPreparedReport());

    // Title 20 + header 20 + master header 20 leave 281 - 60 for two records
    // on the first sheet (the page footer takes 20 of 361).
    // Bands without a band object (the column header and footer, the band of
    // loose objects) still raise their events.
    const std::vector<std::string> expected = {
        "BeginDoc", "BeginPage 0", "<Overlay", "Overlay>", "<", ">", "<Title", "Title>",
        "<PageHeader", "PageHeader>", "<", ">", "<MasterHeader", "MasterHeader>", "<Data",
        "print N", "Data>", "<Data", "print N", "Data>",
        // The third record does not fit: column footer, the finished sheet's
        // end and footer, the next sheet's start, overlay, headers, the
        // repeated master header, then the record.
        "<Data", "<", ">", "EndPage 0", "<PageFooter", "PageFooter>", "BeginPage 1", "<Overlay",
        "Overlay>", "<PageHeader", "PageHeader>", "<", ">", "<MasterHeader", "MasterHeader>",
        "print N", "Data>", "<Data", "print N", "Data>", "<MasterFooter", "MasterFooter>", "<", ">",
        "<Summary", "Summary>",
        // The last sheet ends once (never for a sheet after it).
        "EndPage 1", "<PageFooter", "PageFooter>", "EndDoc"};
    std::string joined;
    // The quoted, comma-joined trace printed on failure can be pasted into the expected list.
    for (const std::string& t : trace) joined += "\"" + t + "\", ";
    EXPECT_EQ(trace, expected) << joined;
}

// STOPREPORT keeps the sheets built so far, in one pass and in two; the
// operator's Cancel (the progress window's button) keeps none; a build error
// keeps none and shows one message.
TEST_F(ReportBuild, StopReportKeepsTheSheetsCancelAndErrorsKeepNone) {
    // built and sheets are the expected result and page count of the build. messages is the number
    // of errors the fixture collects.
    struct Case {
        const char* name;
        bool twoPass;
        std::function<void(BuildFixture&)> arm;
        bool built;
        int sheets;
        size_t messages;
    };
    const Case cases[] = {
        {"STOPREPORT", false,
         [](BuildFixture& f) {
             // LineNo counts records in the band, so stopping at the fifth record keeps sheet 1
             // (records 1 to 3) and sheet 2, which holds record 4. That makes the 2 sheets
             // expected.
             f.report.OnBeginBand = [&f](TfrBand* b) {
                 if (b->Name == "Data" && b->LineNo == 5) f.report.StopReport();
             };
         },
         true, 2, 0},
        {"STOPREPORT two passes", true,
         [](BuildFixture& f) {
             f.report.OnBeginBand = [&f](TfrBand* b) {
                 if (b->Name == "Data" && b->LineNo == 5) f.report.StopReport();
             };
         },
         true, 2, 0},
        {"Cancel", false,
         [](BuildFixture& f) {
             f.report.OnProgress = [&f](int n) {
                 // Setting CancelRequested at the second progress report must end with no sheets,
                 // even when it comes during the first of two passes.
                 if (n == 2) f.report.CancelRequested = true;
             };
         },
         false, 0, 0},
        {"Cancel in the first of two passes", true,
         [](BuildFixture& f) {
             f.report.OnProgress = [&f](int n) {
                 if (n == 2) f.report.CancelRequested = true;
             };
         },
         false, 0, 0},
        {"error", false,
         [](BuildFixture& f) {
             // Object 1 of the first template page is the N memo added after the Data band in
             // MakeList. An unknown name in its text must fail the build with one message.
             f.report.Pages->Items(0).ObjectAt(1)->Memo.SetText("[Cust.Name] [BAD]");
         },
         false, 0, 1},
    };
    std::vector<std::string> shown;
    // Each case gets a new fixture so that handlers, flags and error lists from the previous case
    // do not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh f;
        f.SetUp();
        MakeList(f, 9);
        f.report.DoublePass = c.twoPass;
        c.arm(f);
        EXPECT_EQ(f.report.BuildPreparedReport(), c.built);
        EXPECT_EQ(f.report.PreparedPages->Count(), c.sheets);
        EXPECT_EQ(f.errors.size(), c.messages);
        // Collected over all cases: only the error case may add a message, so exactly one is
        // shown.
        shown.insert(shown.end(), f.errors.begin(), f.errors.end());
        f.TearDown();
    }
    ASSERT_EQ(shown.size(), 1u);
    // The message names the report component and the object, then the reason.
    EXPECT_NE(shown[0].find("计算时发生错误\r[Cust.Name] [BAD]\r\r报表: frReport1\r对象: N\r\r"),
              std::string::npos)
        << shown[0];
    // The evaluator's own reason follows the fixed part of the message.
    EXPECT_NE(shown[0].find("no value for BAD"), std::string::npos);
}

TEST_F(ReportBuild, EveryBuildStartsItsCountersAndPositionsAfresh) {
    MakeList(*this, 4);
    bool stopOnce = true;
    // stopOnce makes only the first build stop, at the second record. Later builds run with the
    // same handler to their end.
    report.OnBeginBand = [this, &stopOnce](TfrBand* b) {
        if (b->Name == "Data" && b->LineNo == 2 && stopOnce) {
            stopOnce = false;
            report.StopReport();
        }
    };
    ASSERT_TRUE(report.BuildPreparedReport()); // stopped after the first record
    const Sheets whole = {{"N@0,0:1 1 1", "N@0,100:2 2 2", "N@0,200:3 3 3", "PF@0,341:1"},
                          {"N@0,0:4 4 4", "PF@0,341:2"}};
    // The stopped build must differ from the whole one. Otherwise the equal results below would
    // not prove that the counters and positions were reset.
    EXPECT_NE(Pages(), whole);
    ASSERT_TRUE(report.BuildPreparedReport());
    EXPECT_EQ(Pages(), whole);
    ASSERT_TRUE(report.BuildPreparedReport());
    EXPECT_EQ(Pages(), whole);
    // Two passes must end with the same numbers as one. The first pass's counts and positions must
    // not carry into the final pass.
    report.DoublePass = true;
    ASSERT_TRUE(report.BuildPreparedReport());
    EXPECT_EQ(Pages(), whole);
}

TEST_F(ReportBuild, TheTemplateComesBackAfterEveryBuildAlsoWhenAHandlerThrows) {
    MakeList(*this, 4);
    // The page is looked up every time: the reload after a build makes it anew.
    const auto shape = [this] {
        // The page is looked up again on each call because the template reload after a build
        // replaces it. A reference kept from before would no longer point to it.
        const TfrPage& page = report.Pages->Items(0);
        std::vector<std::string> objects;
        for (int i = 0; i < page.ObjectCount(); ++i) {
            const TfrView* v = page.ObjectAt(i);
            // Each object is keyed by name, top, prepared mode ("p") and owning band ("b"). A
            // build that moved objects or left them tied to bands would change the list.
            objects.push_back(v->Name + std::to_string(v->Top) + (v->PreparedMode ? "p" : "") +
                              (v->OwnerBand ? "b" : ""));
        }
        return objects;
    };
    const auto before = shape();
    ASSERT_TRUE(report.BuildPreparedReport());
    EXPECT_EQ(shape(), before);

    // An event handler's exception reaches the caller; no pages, the same template.
    report.OnEndBand = [](TfrBand*) { throw std::runtime_error("handler"); };
    EXPECT_THROW(report.BuildPreparedReport(), std::runtime_error);
    EXPECT_EQ(report.PreparedPages->Count(), 0);
    EXPECT_EQ(shape(), before);
    EXPECT_FALSE(report.FinalPass);
}

TEST_F(ReportBuild, ACancelledDialogPageLeavesNoPages) {
    MakeList(*this, 2);
    // The dialog page is added after the report page. Its answer decides whether the build goes
    // ahead.
    const int dialog = report.Pages->Add();
    report.Pages->Items(dialog).PageType = ptDialog;
    AddMemo(report.Pages->Items(dialog), "Ask", 0, 0, 50, 20, "?");
    int shown = 0;
    int answer = mrCancel;
    // The hook stands in for the dialog window and returns the answer set below. shown counts how
    // many times it is asked.
    frGuiHooks().ShowDialogPage = [&](TfrPage&) {
        ++shown;
        return answer;
    };
    EXPECT_FALSE(report.BuildPreparedReport());
    EXPECT_EQ(report.PreparedPages->Count(), 0);
    answer = mrOk;
    report.DoublePass = true; // asked once, before the first pass
    EXPECT_TRUE(report.BuildPreparedReport());
    EXPECT_EQ(report.PreparedPages->Count(), 1);
    // One question per build, even in the two-pass build.
    EXPECT_EQ(shown, 2);
    // Cleared so later tests do not call a hook that captures this test's locals.
    frGuiHooks().ShowDialogPage = nullptr;
}

TEST_F(ReportBuild, MoreWaitingHeadersThanTheOldFixedTableHeld) {
    AddRows("G", {R("Name", "x")});
    TfrPage& p = AddPage();
    constexpr int kHeaders = 105;
    // 105 group headers with no memos, 3 units each, stacked from 0 to 315. All of them wait on
    // the one record and must print before it.
    for (int i = 0; i < kHeaders; ++i)
        AddBand(p, btGroupHeader, "G" + std::to_string(i), i * 3, 3, "[G.Name]");
    AddBand(p, btMasterData, "Data", kHeaders * 3 + 1, 3, "G");
    AddMemo(p, "N", 0, kHeaders * 3 + 1, 50, 3, "[G.Name]");
    ASSERT_TRUE(report.BuildPreparedReport());
    const Sheets sheets = Pages();
    ASSERT_EQ(sheets.size(), 1u);
    // The record's memo lands at 105 × 3 = 315, just below the last of the empty headers, so every
    // header took its 3 units.
    EXPECT_EQ(sheets[0], std::vector<std::string>{"N@0," + std::to_string(kHeaders * 3) + ":x"});
}

} // namespace
