// The page while a build forms it: its run-time bands made and released,
// made current, reset for each pass, and what a sub-report page recorded
// replayed. Linking its bands is band_linking.cpp's, its data levels and
// breaks data_levels.cpp's.

#include "report/engine/report_build.h"

#include "platform/rtl/sysutils.h"
#include "report/engine/dataset.h"
#include "report/model/memo_view.h"
#include "report/model/report.h"

#include <cassert>

// Holds one page's state while a report is built: a chain of run-time bands for each band type,
// the layout counters of the current pass, and a queue of band prints kept while the build is in
// record mode. InitPage takes one of three paths: it runs a dialog page's form or script, reuses
// the bands made for the first of two passes, or makes fresh bands, after which ResetForPass
// zeroes the counters. ShowBand either draws a band at once or, when recording, queues it for
// ReplayRecording, which resumes from ReplayIndex and stops whenever a band asks for the next
// sheet. ReleasePage clears every pointer into the bands before it destroys them.
bool frSameBandName(const std::string& a, const std::string& b) {
    return rtl::CompareText(rtl::Trim(a), rtl::Trim(b)) == 0;
}

TfrPageRuntime::TfrPageRuntime(TfrPage& page, TfrReportBuild& build) : Page(page), Build(build) {}

// Clears the page's back-pointer only when it still names this runtime, so destroying an older
// runtime leaves a newer current one in place.
TfrPageRuntime::~TfrPageRuntime() {
    if (Page.Runtime == this) Page.Runtime = nullptr;
}

// Points both the page and the build state here; the assert checks the build state in debug
// builds.
void TfrPageRuntime::MakeCurrent() {
    Page.Runtime = this;
    Build.State.CurrentPage = &Page;
    assert(Build.StateValid());
}

bool TfrPageRuntime::IsRecording() const {
    return Build.State.RecordingMode == TfrRecordingMode::Record;
}

int TfrPageRuntime::ColumnFooterHeight() const {
    // The height is 0 when the footer is ignored for this pass, has no band, or the band is not
    // present.
    if (IgnoreColumnFooter) return 0;
    const TfrBand* footer = RunBand(btColumnFooter);
    return footer && footer->IsBandPresent() ? footer->BandHeight : 0;
}

// Walks every type slot's chain in slot order and returns the first band whose object name matches
// after both names are trimmed; bands without an object are skipped.
TfrBand* TfrPageRuntime::FindBand(const std::string& name) const {
    for (const auto& first : RunBands)
        for (TfrBand* b = first.get(); b; b = b->Next.get())
            if (b->BandObject && frSameBandName(b->BandObject->Name, name)) return b;
    return nullptr;
}

void TfrPageRuntime::ResetForPass() {
    // Counters that number records, columns and lines start at 1, while positions and indexes
    // start at 0; the recorded prints and their replay point are dropped along with them.
    Records = 1;
    CrossColumn = 1;
    CurY = 0;
    MaxY = 0;
    ColumnIndex = 0;
    ColumnTopY = 0;
    OffsetX = 0;
    Recording.clear();
    ReplayIndex = 0;
    SuspendedBand = nullptr;
    LastDrawnBand = nullptr;
    NoRepeatHeaders = false;
    IgnoreColumnFooter = false;
    BreakNesting = 0;
    FreshSheet = false;
    SubReportActive = false;
    ForcePrint = false;
    CrossDepth = 0;
    CrossFirstOnSheet = true;
    pending_.clear();
    // Every band in every chain gets its numbering and group state back, so a later pass starts
    // from the same values as the first.
    for (const auto& first : RunBands) {
        for (TfrBand* b = first.get(); b; b = b->Next.get()) {
            b->LineNo = 1;
            b->LineThroughNo = 1;
            b->GroupValue = rtl::TVariant();
            b->BandColumn = 1;
            b->MaxCrossColumns = 0;
            b->KeepAggregates = false;
            b->SkipScriptOnce = false;
            b->AggregatedRows = 0;
            b->ClearLastPrinted();
        }
    }
}

void TfrPageRuntime::InitPage() {
    TfrReport& report = Build.Report;
    // True only on the final pass of a two-pass build, so the reuse path below runs only then.
    const bool finalOfTwo = Build.TwoPass && report.FinalPass;
    MakeCurrent();
    if (Page.PageType == ptDialog) {
        // Dialog pages ask once per build, before the first pass.
        if (!finalOfTwo) {
            const auto& show = frGuiHooks().ShowDialogPage;
            if (show && Page.ObjectCount() > 0 && Page.Visible) {
                // Starts at mrOk, so a form that throws reports its error without cancelling the
                // build.
                int result = mrOk;
                ModalResult = 0;
                try {
                    result = show(Page);
                } catch (const EfrError& e) {
                    Build.ReportBuildError(e.what());
                }
                if (result == mrCancel) Build.DialogCancelled = true;
            } else {
                // Without a form the script alone decides (MODALRESULT := 2).
                ModalResult = 0;
                // ModalResult was zeroed just before, so only a value set by this script run can
                // cancel.
                Page.RunPageScript();
                if (ModalResult == mrCancel) Build.DialogCancelled = true;
            }
        }
        // Dialog pages are marked initialised without any run-time bands.
        Initialised = true;
        return;
    }
    // Reuse keeps the band objects and their links, so pointers into them stay valid; only data
    // positions, memo LastPrintedText and the pass counters go back.
    if (finalOfTwo && Initialised) {
        // The bands made for the first pass serve the final one.
        for (const auto& first : RunBands)
            for (TfrBand* b = first.get(); b; b = b->Next.get()) b->RestartDataSets();
        for (int i = 0; i < Page.ObjectCount(); ++i)
            if (auto* memo = dynamic_cast<TfrMemoView*>(Page.ObjectAt(i)))
                memo->LastPrintedText.clear();
        ResetForPass();
        return;
    }
    // On the fresh path each type slot gets a new band, replacing any left from before, and
    // CreateRunBands then builds on them.
    for (int type = 0; type < frBandTypeCount; ++type)
        RunBands[static_cast<size_t>(type)] = std::make_unique<TfrBand>(type, *this);
    // The page-footer room while building is what its run-time band is now.
    Page.PageFooterHeight = [this] {
        // The lambda captures this, which is why ReleasePage clears PageFooterHeight.
        const TfrBand* footer = RunBand(btPageFooter);
        return footer && footer->BandObject ? footer->BandHeight : 0;
    };
    CreateRunBands();
    ResetForPass();
    Initialised = true;
}

// Returns true to stop for a new sheet; the index is not advanced, so the next call retries the
// same entry. Returns false once all entries have run or the build was terminated.
bool TfrPageRuntime::ReplayRecording() {
    MakeCurrent();
    while (ReplayIndex < static_cast<int>(Recording.size())) {
        if (Build.Terminated()) return false;
        const TfrRecordEntry entry = Recording[static_cast<size_t>(ReplayIndex)];
        TfrBand* band = entry.Band;
        assert(band != nullptr);
        switch (entry.Kind) {
        case TfrRecordKind::PrintBand:
            // While a band is suspended, its sub-reports are continued instead of drawing, and
            // replay stops again as long as it stays suspended.
            if (!SuspendedBand) {
                if (band->DrawBand()) return true; // again on the next sheet
            } else {
                SuspendedBand->DoSubReports();
                if (SuspendedBand) return true;
            }
            break;
        case TfrRecordKind::FirstRecord:
            // Rewinds the band's data, when it has any, and restarts its line numbering.
            if (band->Data) band->Data->First();
            band->LineNo = 1;
            band->ClearLastPrinted();
            break;
        case TfrRecordKind::NextRecord:
            if (band->Data) band->Data->Next();
            // Records counts every advance on the page; LineThroughNo keeps counting where
            // FirstRecord resets LineNo.
            Records += 1;
            band->LineThroughNo += 1;
            band->LineNo += 1;
            break;
        }
        // Made current again after each entry, so whatever the entry ran leaves this page current
        // for the next one.
        MakeCurrent();
        ++ReplayIndex;
    }
    return false;
}

void TfrPageRuntime::FreeRecording() {
    Recording.clear();
    ReplayIndex = 0;
}

void TfrPageRuntime::ShowBand(TfrBand* band) {
    if (!band) return;
    // In record mode the band is only queued, and ReplayRecording draws it later.
    if (IsRecording()) {
        Recording.push_back({band, TfrRecordKind::PrintBand});
        return;
    }
    band->DrawBand();
}

void TfrPageRuntime::ShowBandByName(const std::string& name) {
    ShowBand(FindBand(name));
}

void TfrPageRuntime::ReleasePage() {
    // Only an initialised runtime is torn down, so a second call does nothing.
    if (!Initialised) return;
    TfrBuildState& state = Build.State;
    if (Page.Runtime == this) Page.Runtime = nullptr;
    // The build's current band is dropped only when it belongs to this runtime.
    if (auto* band = dynamic_cast<TfrBand*>(state.CurrentBand); band && band->Runtime == this)
        state.CurrentBand = nullptr;
    // Objects must not point at bands that are going.
    for (int i = 0; i < Page.ObjectCount(); ++i) Page.ObjectAt(i)->OwnerBand = nullptr;
    // The bands are destroyed only after every reference to them above has been cleared.
    for (auto& band : RunBands) band.reset();
    Page.PageFooterHeight = nullptr;
    Recording.clear();
    pending_.clear();
    LastDrawnBand = nullptr;
    SuspendedBand = nullptr;
    Initialised = false;
}
