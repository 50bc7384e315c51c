// A page formed: title and headers, the nested record loops of the master,
// detail and sub-detail data levels with their group headers and footers,
// summary and footers; new pages, new columns and the sheets they finish.

#include "report/engine/report_build.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/scoped_restore.h"
#include "report/engine/aggregates.h"
#include "report/engine/dataset.h"
#include "report/engine/prepared_pages.h"
#include "report/model/report.h"

#include <algorithm>
#include <cassert>

namespace {

// Index 0 is unused so levels 1 to 3 index master, detail and sub-detail directly.
constexpr int kDataTypeOfLevel[] = {-1, btMasterData, btDetailData, btSubDetailData};
constexpr int kLevels = 3;

// A new page or column being started: the bands it shows do not break
// again, and afterwards the sheet or column holds only what it printed.
class SheetBreak {
public:
    // Raises BreakNesting for its lifetime; a new column that falls through to a new page nests
    // two of these, and each sets FreshSheet as it ends.
    explicit SheetBreak(TfrPageRuntime& page) : page_(page) { ++page_.BreakNesting; }
    ~SheetBreak() {
        --page_.BreakNesting;
        page_.FreshSheet = true;
    }
    SheetBreak(const SheetBreak&) = delete;
    SheetBreak& operator=(const SheetBreak&) = delete;

private:
    TfrPageRuntime& page_;
};

} // namespace

void TfrPageRuntime::BuildPage() {
    TfrReport& report = Build.Report;
    TfrBuildState& state = Build.State;
    TfrEMFPages& sheets = *report.PreparedPages;
    MakeCurrent();
    // InitPage made a band of every type; the loops below rely on it.
    assert(Initialised);
    TfrBand* master = RunBand(btMasterData);
    assert(master != nullptr);

    // 1.-2. A page without records prints nothing.
    if (!report.PrintIfEmpty) {
        bool empty = !master->Data;
        if (!empty) {
            try {
                master->Data->First();
                empty = master->Data->Eof();
            } catch (const EfrError&) {
                empty = true; // a data set that cannot be read has no records to print
            }
        }
        // When appending to the previous page, PageNo still advances past that sheet.
        if (empty) {
            // A sub-report recording its page has no sheet to skip.
            if (Build.AppendToPrevious && !IsRecording()) state.PageNo += 1;
            return;
        }
    }

    NoRepeatHeaders = false;
    pending_.clear();
    bool appendedSheetHasFooter = false;
    if (!IsRecording()) {
        Page.RunPageScript();
        MakeCurrent();
        // The previous page ended at or below its bottom, so nothing fits: a new sheet starts at
        // index Count, the one appended below.
        if (Build.AppendToPrevious && Build.PrevY >= Build.PrevBottomY) {
            Build.AppendToPrevious = false;
            Build.FooterPrinted = false;
            state.PageNo = sheets.Count();
        }
        // Continuing a sheet whose footer is already printed stops at the previous page's bottom,
        // above that footer.
        MaxY =
            Build.AppendToPrevious && Build.FooterPrinted ? Build.PrevBottomY : Page.BottomLimit();
        ColumnIndex = 0;
        OffsetX = LeftLimit();
        FreshSheet = false;
        if (Build.AppendToPrevious) {
            CurY = Build.PrevY;
            Build.AppendedSheet = state.PageNo;
            appendedSheetHasFooter = Build.FooterPrinted;
        } else {
            Build.AppendedSheet = -1;
            sheets.AppendPage(Page);
            Build.FinishSheets();
            CurY = TopLimit();
            ShowBand(RunBand(btOverlay));
            ShowBand(RunBand(btNone));
        }
        Build.AppendedSheetHasFooter = appendedSheetHasFooter;
        const int sheetCount = sheets.Count();
        if (!report.OnManualBuild) ShowBand(RunBand(btReportTitle));
        // Page and column headers are shown here only if the title added no sheet; a break shows
        // them itself on the sheet it starts (see NewPage).
        if (sheets.Count() == sheetCount) {
            TfrBand* header = RunBand(btPageHeader);
            if (header->IsBandPresent() && (header->Flags & flBandOnFirstPage)) ShowBand(header);
            ShowBand(RunBand(btColumnHeader));
        }
    }

    if (!report.OnManualBuild) {
        // deepestLevel_ is the highest present level, so a master with an absent detail but a
        // present sub-detail still nests down to level 3.
        deepestLevel_ = 0;
        for (int level = 1; level <= kLevels; ++level)
            if (RunBand(kDataTypeOfLevel[level])->IsBandPresent()) deepestLevel_ = level;
        RunDataLevel(1);
    }

    if (!IsRecording()) {
        if (report.OnManualBuild) {
            report.OnManualBuild(&Page);
        } else {
            // Breaks during the column footer and summary do not repeat the column footer, and the
            // summary runs with column footers ignored; both flags return afterwards.
            rtl::ScopedRestore<bool> noRepeat(NoRepeatHeaders, true);
            ShowBand(RunBand(btColumnFooter));
            rtl::ScopedRestore<bool> noColumnFooter(IgnoreColumnFooter, true);
            ShowBand(RunBand(btReportSummary));
        }
        // Where a following page continues (PrintToPrevPage).
        Build.PrevY = ColumnIndex > 0 ? Page.BottomLimit() : CurY;
        Build.PrevBottomY = MaxY;
        ColumnIndex = 0;
        OffsetX = LeftLimit();

        const int lastSheet = state.PageNo;
        Build.FooterPrinted = false;
        bool endPageRaised = false;
        if (!report.OnManualBuild) {
            TfrBand* footer = RunBand(btPageFooter);
            // The footer goes on sheet 0 only when flagged for the first page, otherwise when
            // flagged for the last page; OnFirstPage is added for the call so FinishPages accepts
            // sheet 0, then restored.
            if ((lastSheet == 0 && (footer->Flags & flBandOnFirstPage)) ||
                (footer->Flags & flBandOnLastPage)) {
                rtl::ScopedRestore<uint16_t> keptFlags(footer->Flags);
                footer->Flags |= flBandOnFirstPage;
                Build.FooterPrinted = footer->IsBandPresent();
                if (Build.FooterPrinted) {
                    FinishPages(); // raises OnEndPage for the sheets it finishes
                    endPageRaised = true;
                }
            }
        }
        if (!endPageRaised) Build.RaiseEndPage(state.PageNo);
        state.PageNo = lastSheet + 1;
    }
    LastDrawnBand = nullptr;
}

// Headers, group headers and each record's band are queued, not shown; the queue prints only when
// the deepest level prints, or early with PrintIfSubsetEmpty, so headers of masters without
// details are dropped.
void TfrPageRuntime::RunDataLevel(int level) {
    if (level < 1 || level > kLevels) return;
    for (TfrBand* band = RunBand(kDataTypeOfLevel[level]); band && !Build.Terminated();
         band = band->Next.get()) {
        TfrDataset* data = band->Data;
        if (!data) continue;
        data->First();
        if (IsRecording()) {
            Recording.push_back({band, TfrRecordKind::FirstRecord});
        } else {
            band->LineNo = 1;
            band->ClearLastPrinted();
            band->LineThroughNo = 1;
        }
        // Group counters start at 0 so the increment below makes the first group 1; they are reset
        // even when the data set is empty.
        for (TfrBand* g = band->FirstGroupHeader; g; g = g->NextGroupHeader) {
            g->LineNo = 0;
            g->ClearLastPrinted();
            g->LineThroughNo = 0;
        }
        if (data->Eof()) continue;

        AddPending(band->HeaderLink);
        for (TfrBand* g = band->FirstGroupHeader; g; g = g->NextGroupHeader) {
            g->LineNo += 1;
            g->LineThroughNo += 1;
            AddPending(g);
        }
        if (band->FooterLink) ResetAggregates(*band->FooterLink);

        while (!Build.Terminated() && !data->Eof()) {
            AddPending(band);
            if (band->PrintIfSubsetEmpty) PrintPending();
            bool printed = true;
            if (level < deepestLevel_) {
                RunDataLevel(level + 1);
                if (!pending_.empty()) {
                    // The level below printed nothing for this record.
                    if (band->PrintIfSubsetEmpty) {
                        PrintPending();
                    } else {
                        pending_.pop_back();
                        // A record dropped this way counts toward neither Records nor the line
                        // numbers.
                        printed = false;
                    }
                }
            } else {
                PrintPending();
            }
            data->Next();

            // A group whose condition changed closes its footers and opens
            // its headers again for the next record.
            for (TfrBand* g = band->FirstGroupHeader; g; g = g->NextGroupHeader) {
                const bool atEnd = data->Eof();
                // Reaching the end of data and a group value never assigned both count as a
                // change.
                bool changed = atEnd || g->GroupValue.IsUnassigned();
                if (!changed) {
                    g->MakeCurrent();
                    const rtl::TVariant now = g->EvaluateGroupCondition();
                    try {
                        changed = now != g->GroupValue;
                    } catch (const EfrError&) {
                        changed = true; // values that no longer compare
                    }
                }
                if (!changed) continue;
                bool steppedBack = false;
                if (!atEnd) {
                    try {
                        data->Prior(); // the footers show the group's last record
                        steppedBack = true;
                    } catch (const EfrError&) {
                        // A data set that cannot step back: the footers
                        // show the record that changed the group.
                    }
                }
                // Example with groups A (outer) and B (inner): a change in A queues B's footer,
                // then A's, prints them, and after stepping forward queues A's and B's headers
                // again with raised counters.
                for (TfrBand* h = band->LastGroupHeader; h && h != g; h = h->PrevGroupHeader) {
                    h->LineNo = 0;
                    if (h->FooterLink) h->FooterLink->LineNo = 0;
                    AddPending(h->FooterLink);
                }
                AddPending(g->FooterLink);
                PrintPending();
                if (atEnd) break;
                if (steppedBack) data->Next();
                if (g->NewPageAfter && g->IsVisible) NewPage();
                for (TfrBand* h = g; h; h = h->NextGroupHeader) {
                    h->LineNo += 1;
                    h->LineThroughNo += 1;
                    AddPending(h);
                }
                band->LineNo = 0;
                // Only the outermost changed group is handled, since every inner one closes and
                // reopens with it; band->LineNo becomes 1 when the record is counted below.
                break;
            }

            if (IsRecording()) {
                Recording.push_back({band, TfrRecordKind::NextRecord});
            } else if (printed) {
                Records += 1;
                band->LineThroughNo += 1;
                band->LineNo += 1;
                if (!data->Eof() && band->NewPageAfter && band->IsVisible) NewPage();
            }
        }
        // A level that left bands queued drops the last of them and shows no footer; a level whose
        // queue was printed shows its footer.
        if (!pending_.empty())
            pending_.pop_back();
        else
            ShowBand(band->FooterLink);
    }
}

void TfrPageRuntime::AddPending(TfrBand* band) {
    if (band) pending_.push_back(band);
}

void TfrPageRuntime::PrintPending() {
    std::vector<TfrBand*> bands;
    // Swapping first empties the queue before any band shows, so bands queued while showing start
    // a new queue and the walked list is not disturbed.
    bands.swap(pending_);
    for (TfrBand* b : bands)
        if (b->IsBandPresent()) ShowBand(b);
}

// The column footer, unless suppressed, and the footers of finished sheets come before the new
// sheet is appended; AppendToPrevious is cleared because the new sheet is not the continued one.
void TfrPageRuntime::NewPage() {
    TfrBuildState& state = Build.State;
    const SheetBreak breaking(*this);
    Build.Progress(state.PageNo + 1);
    if (!NoRepeatHeaders) ShowBand(RunBand(btColumnFooter));
    FinishPages();
    MaxY = Page.BottomLimit();
    Build.Report.PreparedPages->AppendPage(Page);
    Build.FinishSheets();
    Build.AppendToPrevious = false;
    ShowBand(RunBand(btOverlay));
    CurY = TopLimit();
    ShowBand(RunBand(btPageHeader));
    ShowBand(RunBand(btColumnHeader));
}

void TfrPageRuntime::NewColumn(TfrBand* band) {
    const SheetBreak breaking(*this);
    // Columns below 1 count as one. Example with 3 columns: indexes 0 and 1 move right by column
    // width plus gap, index 2 starts a new page.
    if (ColumnIndex < std::max(Page.Columns, 1) - 1) {
        ShowBand(RunBand(btColumnFooter));
        ColumnIndex += 1;
        OffsetX += ColumnWidth + Page.ColumnGap;
        CurY = ColumnTopY;
        ShowBand(RunBand(btColumnHeader));
    } else {
        NewPage();
    }
    // Headers marked to repeat come again above the band that broke.
    if (!NoRepeatHeaders) {
        // Group headers before the breaking band in the group-header chain that have a band object
        // and the repeat flag show again, with KeepAggregates set for the call.
        for (TfrBand* g = RunBand(btGroupHeader); g && g != band; g = g->Next.get()) {
            if (!g->BandObject || !(g->Flags & flBandRepeatHeader)) continue;
            rtl::ScopedRestore<bool> keep(g->KeepAggregates, true);
            ShowBand(g);
        }
    }
    if (band && frIsDataBand(band->Type) && band->HeaderLink &&
        (band->HeaderLink->Flags & flBandRepeatHeader)) {
        rtl::ScopedRestore<bool> keep(band->HeaderLink->KeepAggregates, true);
        ShowBand(band->HeaderLink);
    }
}

// Shows the page footer on every sheet from PageNo to the last, raising OnEndPage before each,
// then leaves PageNo at the sheet count. The first-page test is made once, so starting at sheet 0
// without that flag shows no footer at all.
void TfrPageRuntime::FinishPages() {
    TfrBuildState& state = Build.State;
    ++BreakNesting;
    struct Done {
        int& nesting;
        ~Done() { --nesting; }
    } done{BreakNesting};
    ColumnIndex = 0;
    OffsetX = LeftLimit();
    TfrEMFPages& sheets = *Build.Report.PreparedPages;
    TfrBand* footer = RunBand(btPageFooter);
    if (state.PageNo > 0 || (footer->Flags & flBandOnFirstPage)) {
        for (; state.PageNo < sheets.Count(); ++state.PageNo) {
            if (Build.AppendToPrevious && Build.AppendedSheetHasFooter &&
                state.PageNo == Build.AppendedSheet)
                continue; // its footer is there from the page it continues
            Build.RaiseEndPage(state.PageNo);
            ShowBand(footer);
        }
    }
    state.PageNo = sheets.Count();
}
