// Sub-report objects: the pages they name record what their data loops
// would print, and the band holding the objects replays it beside itself,
// over as many sheets as it takes.

#include "report/engine/report_build.h"

#include "platform/rtl/scoped_restore.h"
#include "report/model/sub_report_view.h"

#include <algorithm>

void TfrBand::PrepareSubReports() {
    TfrPageRuntime& page = *Runtime;
    const size_t first = static_cast<size_t>(std::max(FirstSubReport, 0));
    subPages_.assign(Objects.size(), nullptr);
    SubReportFinished.assign(Objects.size(), true);
    for (size_t i = first; i < Objects.size(); ++i) {
        auto* sub = dynamic_cast<TfrSubReportView*>(Objects[i]);
        if (!sub || !sub->Visible) continue;
        TfrPageRuntime* p = page.Build.PageRuntime(sub->SubPage);
        // Its own page, a page another sub-report prints now, or no report
        // page: nothing to print.
        if (!p || p == &page || !p->Initialised || p->SubReportActive ||
            p->Page.PageType != ptReport)
            continue;
        p->SubReportActive = true;
        subPages_[i] = p;
        SubReportFinished[i] = false;
        p->Recording.clear();
        {
            // Bands the replay shows by name print at once, after this.
            rtl::ScopedRestore<TfrRecordingMode> recording(State().RecordingMode,
                                                           TfrRecordingMode::Record);
            p->BuildPage();
        }
        p->CurY = sub->Top + BandTop;
        p->MaxY = page.MaxY;
        p->OffsetX = page.OffsetX + sub->Left;
        p->Page.UseMargins = page.Page.UseMargins;
        p->Page.Margins = page.Page.Margins;
        p->Page.Columns = 1;
        p->ReplayIndex = 0;
        p->FreshSheet = false;
        p->ForcePrint = false;
        p->SuspendedBand = nullptr;
    }
    page.SuspendedBand = nullptr;
    page.MakeCurrent();
    MakeCurrent();
}

void TfrBand::DoSubReports() {
    TfrPageRuntime& page = *Runtime;
    TfrBuildState& state = State();
    const size_t first = static_cast<size_t>(std::max(FirstSubReport, 0));
    subPages_.resize(Objects.size(), nullptr);
    SubReportFinished.resize(Objects.size(), true);
    for (;;) {
        if (!SubReportsDone) {
            // A sheet break came in between: the sub-reports go on below its header.
            for (size_t i = first; i < Objects.size(); ++i) {
                if (TfrPageRuntime* p = subPages_[i]) {
                    p->CurY = page.CurY;
                    p->MaxY = page.MaxY;
                    p->FreshSheet = true;
                }
            }
        }
        SubReportsDone = true;
        SubReportMaxY = page.CurY;
        for (size_t i = first; i < Objects.size(); ++i) {
            TfrPageRuntime* p = subPages_[i];
            if (!p || SubReportFinished[i]) continue;
            if (p->ReplayRecording()) {
                SubReportsDone = false;
            } else {
                SubReportFinished[i] = true;
                SubReportMaxY = std::max(SubReportMaxY, p->CurY);
            }
        }
        page.MakeCurrent();
        if (SubReportsDone || page.Build.Terminated()) break;
        if (page.IsSubReportPage) {
            // Nested: the outer replay resumes this band on the next sheet.
            page.SuspendedBand = this;
            return;
        }
        if (page.BreakNesting > 0) {
            // No sheet can be started now (a header or footer holds the
            // sub-report): the rest prints here.
            for (size_t i = first; i < Objects.size(); ++i)
                if (TfrPageRuntime* p = subPages_[i]; p && !SubReportFinished[i])
                    p->ForcePrint = true;
            continue;
        }
        if (auto* current = dynamic_cast<TfrBand*>(state.CurrentBand))
            current->SkipScriptOnce = true; // its script ran before it did not fit
        page.NewPage();
    }
    for (size_t i = first; i < Objects.size(); ++i) {
        if (TfrPageRuntime* p = subPages_[i]) {
            p->FreeRecording();
            p->SubReportActive = false;
            p->ForcePrint = false;
            p->FreshSheet = false;
            p->SuspendedBand = nullptr;
        }
    }
    subPages_.clear();
    page.CurY += std::max(CalcedHeight, SubReportMaxY - page.CurY);
    page.SuspendedBand = nullptr;
}
