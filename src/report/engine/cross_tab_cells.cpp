// Cross-tab cells: a row band's cells printed once per record of the column
// data set, spilling onto the following sheets at the row's height.

#include "report/engine/report_build.h"

#include "platform/rtl/scoped_restore.h"
#include "report/engine/aggregates.h"
#include "report/engine/dataset.h"
#include "report/engine/prepared_pages.h"
#include "report/model/report.h"

#include <algorithm>

namespace {

// The band and its object are made current before the hook runs, so the script sees this band;
// nothing runs without a hook, a band object or script lines.
void RunBandScript(TfrBand& band) {
    band.State().CurrentObject = band.BandObject;
    band.MakeCurrent();
    const auto& run = frEngineHooks().RunScript;
    if (run && band.BandObject && band.Code.Count() > 0) run(*band.BandObject, band.Code);
}

} // namespace

// Page footers get no cross cells. CrossDepth counts nested calls, such as a page header drawing
// cells on a spill sheet; the guard lowers it on every return.
void TfrBand::DrawCrossColumns() {
    if (Type == btPageFooter) return;
    TfrPageRuntime& page = *Runtime;
    TfrReport& report = page.Build.Report;
    TfrBuildState& state = State();
    ++page.CrossDepth;
    struct Depth {
        int& depth;
        ~Depth() { --depth; }
    } depth{page.CrossDepth};
    page.CrossColumn = 1;
    const int keptPageNo = state.PageNo;
    int& held = page.Build.HeldSheet;
    // For this call the held sheet is the earliest one an enclosing row started on: held -1 and
    // row sheet 4 give 4, held 2 gives 2; the old value returns afterwards.
    rtl::ScopedRestore<int> holdSheet(held, held < 0 ? keptPageNo : std::min(held, keptPageNo));
    int x = 0;
    page.CrossFirstOnSheet = true;
    if (report.OnBeginColumn) report.OnBeginColumn(this);

    TfrBand* header = page.RunBand(btCrossHeader);
    TfrBand* data = page.RunBand(btCrossData);
    TfrBand* footer = page.RunBand(btCrossFooter);
    if (header && header->IsBandPresent()) {
        RunBandScript(*header);
        DrawCrossCell(*header, header->BandLeft);
        x = header->BandLeft + header->BandWidth;
    }
    if (data && data->IsBandPresent() && !page.Build.Terminated()) {
        // x is still 0 only when no header was drawn, so the first cell starts at the data band's
        // own left.
        if (x == 0) x = data->BandLeft;
        TfrDataset* columns = data->Data ? data->Data : CrossDataSet;
        TfrFoundDataSet made;
        if (columns) {
            columns->First();
            // A totals row whose column data set is empty walks a data set found by the widest
            // count as text, e.g. "5"; that walk is ended below.
            if (Type == btMasterFooter && columns->Eof() && MaxCrossColumns > 0) {
                // The totals row gets as many columns as the widest row.
                made = FindDataSetByName(std::to_string(MaxCrossColumns));
                columns = made.DataSet;
                if (columns) columns->First();
            }
        }
        while (columns && !columns->Eof() && !page.Build.Terminated()) {
            state.CurrentObject = data->BandObject;
            int width = data->BandWidth;
            if (report.OnPrintColumn) report.OnPrintColumn(page.CrossColumn, width);
            RunBandScript(*data);
            CheckNextColumn(x, width, keptPageNo);
            DrawCrossCell(*data, x);
            AccumulateRow(*data);
            if (frIsDataBand(Type)) AccumulateRow(*this);
            x += width;
            page.CrossColumn += 1;
            columns->Next();
        }
        // The record number reached becomes the widest count when larger, for totals rows printed
        // later.
        if (columns) MaxCrossColumns = std::max(MaxCrossColumns, columns->RecordNumber);
        if (made.Owned) made.Owned->EndWalk();
    }
    if (footer && footer->IsBandPresent() && !page.Build.Terminated()) {
        if (x == 0) x = footer->BandLeft;
        RunBandScript(*footer);
        CheckNextColumn(x, footer->BandWidth, keptPageNo);
        DrawCrossCell(*footer, x);
        ResetAggregates(*footer);
    }
    // Vertical flow continues on the sheet the row started on, whatever sheets its cells spilled
    // onto.
    state.PageNo = keptPageNo;
    page.MakeCurrent();
    MakeCurrent();
}

void TfrBand::CheckNextColumn(int& x, int width, int keptPageNo) {
    TfrPageRuntime& page = *Runtime;
    TfrBuildState& state = State();
    // Widened so x plus width cannot overflow. Example: x 500, width 200, right limit 650 does not
    // fit, so unless first on its sheet the cell moves to the next sheet's left edge.
    const bool fits = static_cast<long long>(x) + width <= page.Page.RightLimit();
    // A column that starts its sheet's columns and still does not fit
    // prints clipped: the next sheet has no more room. A page header
    // holding cells, printed on a spill sheet, does not spill again.
    if (fits || page.CrossFirstOnSheet || page.CrossDepth > 1) {
        page.CrossFirstOnSheet = false;
        return;
    }
    TfrEMFPages& sheets = *page.Build.Report.PreparedPages;
    const int left = page.LeftLimit();
    x = left;
    state.PageNo += 1;
    // A sheet is appended only when no earlier row has spilled this far; CurY is saved and
    // restored so the new sheet's bands do not move the row.
    if (state.PageNo >= sheets.Count()) {
        const int y = page.CurY;
        ++page.BreakNesting;
        struct Done {
            int& nesting;
            ~Done() { --nesting; }
        } done{page.BreakNesting};
        sheets.AppendPage(page.Page);
        page.ShowBand(page.RunBand(btOverlay));
        page.CurY = page.TopLimit();
        TfrBand* pageHeader = page.RunBand(btPageHeader);
        if (keptPageNo != 0 || (pageHeader->Flags & flBandOnFirstPage)) page.ShowBand(pageHeader);
        page.CurY = y;
        page.Build.Progress(state.PageNo);
        page.MakeCurrent();
    }
    TfrBand* header = page.RunBand(btCrossHeader);
    // A repeating cross header starts each spill sheet and the cell follows it.
    if (header && header->IsBandPresent() && (header->Flags & flBandRepeatHeader)) {
        DrawCrossCell(*header, left);
        x = left + header->BandWidth;
    }
    page.CrossFirstOnSheet = false;
}

// Draws only the views in this band's Objects that belong to `cross`, appending them to the
// current sheet's stream; in a script pass of a band that cannot break it only runs before-print
// scripts.
void TfrBand::DrawCrossCell(TfrBand& cross, int x) {
    TfrPageRuntime& page = *Runtime;
    TfrBuildState& state = State();
    page.MakeCurrent();
    cross.MakeCurrent();
    cross.LineThroughNo = LineThroughNo;
    cross.LineNo = LineNo;
    if (cross.Type == btCrossData) cross.AggregateSource = this;
    for (TfrView* v : Objects) {
        if (v->OwnerBand != &cross) continue;
        try {
            if (state.ScriptPass && !CanBreak) {
                state.CurrentObject = v;
                const auto& run = frEngineHooks().RunScript;
                if (run && v->BeforePrintScript.Count() > 0) run(*v, v->BeforePrintScript);
                continue;
            }
            TfrEMFPages& pages = *page.Build.Report.PreparedPages;
            if (state.PageNo < 0 || state.PageNo >= pages.Count()) return;
            rtl::TMemoryStream& stream = *pages.PageAt(state.PageNo).Stream;
            stream.SetPosition(stream.Size());
            TfrKeptGeometry keptGeometry(*v);
            v->Left += x;
            v->Top += BandTop;
            v->OutputToPage(stream);
        } catch (const EfrError& e) {
            page.Build.ReportBuildError(e.what());
            return;
        }
        if (page.Build.Terminated()) return;
    }
}
