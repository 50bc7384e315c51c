/*
 * Turns a report template into prepared pages. Run saves the template, routes output problems and
 * bound blob reads into this build, calls RunPasses and always reloads the template afterwards,
 * keeping pages only on success. RunPasses runs one pass, or a script pass and then a final one.
 * RunPass makes a TfrPageRuntime per template page, initialises dialog pages before report pages,
 * and forms each page in template order, repeating the whole template per record in a multiple
 * report. Cancellation, errors and continuation on the previous sheet are carried in the flags and
 * State the passes share.
 */
#include "report/engine/report_build.h"

#include "platform/db/ado_query.h"
#include "platform/rtl/scoped_restore.h"
#include "platform/rtl/sysutils.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/engine/component_registry.h"
#include "report/engine/dataset.h"
#include "report/engine/db_dataset.h"
#include "report/engine/prepared_pages.h"
#include "report/model/report.h"
#include "report/model/sub_report_view.h"

#include <algorithm>
#include <cassert>

namespace {

// The name the report component has among its form's components.
std::string ReportComponentName(TfrReport& report) {
    // Searches the components of the report's owner for the one pointing at this report; the
    // result is empty when there is no owner or no match.
    const TfrComponentObject self{&report};
    if (const TfrComponentContainer* owner = OwnerOf(self))
        for (const TfrComponent& c : owner->Components())
            if (ComponentPointer(c.Object) == &report) return c.Name;
    return {};
}

} // namespace

// ---------------------------------------------------------------------------
// The build.

TfrReportBuild::TfrReportBuild(TfrReport& report) : Report(report) {
    // The state names its build, so StateValid can tell it belongs to this one.
    State.Build = this;
}

TfrReportBuild::~TfrReportBuild() {
    // Frees the run-time bands of every page runtime still held.
    ReleaseAll();
}

bool TfrReportBuild::OwnsPage(const TfrRunPage* page) const {
    return std::any_of(Pages.begin(), Pages.end(),
                       [page](const auto& owned) { return owned.get() == page; });
}

bool TfrReportBuild::StateValid() const {
    const TfrBuildState& state = State;
    if (!frBuildStateValid(state) || state.Build != this) return false;
    // PageNo may equal Count: it then names the sheet about to be started.
    if (state.PageNo > Report.PreparedPages->Count()) return false;
    const TfrRunPage* formed = state.CurrentPage ? state.CurrentPage->RunPage() : nullptr;
    // Recording needs a page being formed, and any page or band in the state must be one of this
    // build's runtimes.
    if (state.RecordingMode == TfrRecordingMode::Record && !formed) return false;
    if (formed && !OwnsPage(formed)) return false;
    if (const auto* band = dynamic_cast<const TfrBand*>(state.CurrentBand))
        if (!OwnsPage(band->Runtime)) return false;
    return true;
}

TfrPageRuntime* TfrReportBuild::PageRuntime(int index) const {
    if (index < 0 || index >= static_cast<int>(Pages.size())) return nullptr;
    return Pages[static_cast<size_t>(index)].get();
}

bool TfrReportBuild::Terminated() const {
    return Report.CancelRequested;
}

void TfrReportBuild::Progress(int n) {
    Report.ReportProgress(n);
}

// Sheets before `open` are finished. Example: PageNo 5 with 4 sheets gives open 3, so sheets 0 to
// 2 go out; a held sheet 1 lowers open to 1, so only sheet 0 goes.
void TfrReportBuild::FinishSheets() {
    TfrEMFPages& sheets = *Report.PreparedPages;
    int open = std::min(State.PageNo, sheets.Count() - 1);
    if (HeldSheet >= 0) open = std::min(open, HeldSheet);
    sheets.FinishPagesBefore(open);
}

void TfrReportBuild::RaiseEndPage(int pageNo) {
    if (Report.OnEndPage) Report.OnEndPage(pageNo);
    TfrReport* master = frEngine().MasterReport;
    // The master report is raised only when it is another report, so a report building itself is
    // not raised twice.
    if (master && master != &Report && master->OnEndPage) master->OnEndPage(pageNo);
}

std::string TfrReportBuild::ErrorText(const std::string& message, TfrView* object) const {
    // The text is the error heading, the object's memo lines, the report component's name, the
    // object's name when there is one, and last the message.
    std::string text = LoadResourceString(frsBuildError);
    if (object)
        for (int i = 0; i < object->Memo.Count(); ++i) text += "\r" + object->Memo[i];
    text +=
        "\r\r" + LoadResourceString(frsBuildErrorReport) + " " + ReportComponentName(Report) + "\r";
    if (object) text += LoadResourceString(frsBuildErrorObject) + " " + object->Name + "\r";
    text += "\r" + message;
    return text;
}

void TfrReportBuild::ReportBuildError(const std::string& message) {
    // The first error is the one worth reading; the build stops at it.
    if (!BuildError) {
        BuildError = true;
        BuildErrorMessage = ErrorText(message, dynamic_cast<TfrView*>(State.CurrentObject));
    }
    // StopRequested is cleared so the stop counts as a Cancel, not STOPREPORT: the two-pass loop
    // does not go on to the final pass.
    Report.StopRequested = false;
    Report.CancelRequested = true;
}

void TfrReportBuild::ReportOutputProblem(TfrView& view, const std::string& message) {
    // Only the first problem is kept; later ones are dropped.
    if (OutputProblemMessage.empty()) OutputProblemMessage = ErrorText(message, &view);
}

void TfrReportBuild::ReleaseAll() {
    for (auto& page : Pages)
        if (page) page->ReleasePage();
}

void TfrReportBuild::SetFinalPass(bool finalPass) {
    Report.FinalPass = finalPass;
}

void TfrReportBuild::SetPassText(const std::string& text) {
    Report.ProgressBaseText = text;
    // The window text is set here only when progress is shown and no OnProgress handler takes it;
    // " 1" starts it at the first page number.
    if (!Report.OnProgress && Report.ShowProgress && frGuiHooks().SetProgressText)
        frGuiHooks().SetProgressText(text + " 1");
}

bool TfrReportBuild::Run() {
    TfrReport& report = Report;
    TfrEngineState& engine = frEngine();
    if (!report.StoredPrinterName.empty()) report.SelectReportPrinter(report.StoredPrinterName);
    engine.OutputMode = true;
    // From here to the end of the build, frBuildState() is this build's.
    TfrBuildStateScope current(State);
    frStartBuildClock();
    SetCurReport(&report);
    // A master report already set stays the master; otherwise this report becomes it, and the old
    // value comes back when Run returns.
    rtl::ScopedRestore<TfrReport*> master(engine.MasterReport,
                                          engine.MasterReport ? engine.MasterReport : &report);
    TwoPass = report.DoublePass;

    // What objects report while they print comes here for this build, and
    // to whoever runs the build and listens (batch mode names the records).
    TfrEngineHooks& hooks = frEngineHooks();
    // The build's own note is taken first, then the hook that was installed before is still
    // called.
    rtl::ScopedRestore<std::function<void(TfrView&, const std::string&)>> problems(
        hooks.ReportOutputProblem,
        [this, outer = hooks.ReportOutputProblem](TfrView& view, const std::string& message) {
            ReportOutputProblem(view, message);
            if (outer) outer(view, message);
        });
    rtl::ScopedRestore<std::function<bool(TfrView&, TfrBlobData&)>> blobs(
        hooks.ReadBoundBlob, [](TfrView& view, TfrBlobData& blob) {
            // Not answered (false) unless the view is bound to a data set whose named field exists
            // and is a blob; a null field gives empty bytes.
            if (!view.BoundDataSet || view.BoundFieldName.empty()) return false;
            const db::TField* field = view.BoundDataSet->FindField(view.BoundFieldName);
            if (!field || !IsBlobField(field)) return false;
            blob.IsNull = field->IsNull();
            blob.Bytes = blob.IsNull ? std::string() : field->AsBytes();
            return true;
        });

    // The build compiles conditions and scripts and moves objects in the
    // template; the template comes back from this copy afterwards.
    rtl::TMemoryStream saved;
    // InfoChanged is kept across saving the template, so the build does not mark the report as
    // changed.
    const double changed = report.InfoChanged;
    report.SaveTemplateStream(saved);
    report.InfoChanged = changed;
    engine.OutputMode = true;
    // The runtimes refer to template pages, so they are released and dropped before the template
    // is loaded again; the pass flags and the state's current pointers are reset with them.
    const auto reload = [&] {
        ReleaseAll();
        Pages.clear();
        saved.SetPosition(0);
        report.LoadTemplateStream(saved);
        report.InfoChanged = changed;
        SetFinalPass(false);
        State.ScriptPass = false;
        State.CurrentBand = nullptr;
        State.CurrentObject = nullptr;
        State.CurrentPage = nullptr;
    };

    try {
        if (report.OnBeginDoc) report.OnBeginDoc();
        RunPasses();
        if (report.OnEndDoc) report.OnEndDoc();
        // The last sheets are finished too, unless the build came to nothing.
        if (!BuildError && !DialogCancelled && !Cancelled)
            report.PreparedPages->FinishPagesBefore(report.PreparedPages->Count());
    } catch (...) {
        // Whatever ended the build, the template comes back; the error goes on.
        report.PreparedPages->Clear();
        // The template is restored even when an exception ends the build, then the exception goes
        // on to the caller.
        reload();
        throw;
    }
    reload();

    const auto showError = [](const std::string& text) {
        if (frGuiHooks().ShowError)
            frGuiHooks().ShowError(text, LoadResourceString(frsErrorBoxCaption));
    };
    // An error shows its kept message and leaves no prepared pages.
    if (BuildError) {
        showError(BuildErrorMessage);
        report.PreparedPages->Clear();
        return false;
    }
    if (DialogCancelled || Cancelled) {
        report.PreparedPages->Clear();
        return false;
    }
    // Output problems do not cost the pages; their message is shown only when ShowOutputProblems
    // is set.
    if (!OutputProblemMessage.empty() && report.ShowOutputProblems) showError(OutputProblemMessage);
    return true;
}

void TfrReportBuild::RunPasses() {
    TfrReport& report = Report;
    TfrBuildState& state = State;
    report.CancelRequested = false;
    report.StopRequested = false;
    AppendToPrevious = false;
    state.ScriptPass = false;
    SetFinalPass(true);
    state.PageNo = 0;
    report.PreparedPages->Clear();
    report.TotalPages = 0;
    std::string caption = LoadResourceString(frsPreparingReport);
    if (!report.Title.empty()) caption += " - " + report.Title;

    // Each pass starts with cleared stop flags, no sheets, page number 0 and no continuation
    // state; the script pass is the non-final one.
    const auto startPass = [this, &state, &report](bool scriptPass) {
        report.CancelRequested = false;
        report.StopRequested = false;
        state.ScriptPass = scriptPass;
        SetFinalPass(!scriptPass);
        state.PageNo = 0;
        report.PreparedPages->Clear();
        AppendToPrevious = false;
        PrevY = PrevBottomY = 0;
        FooterPrinted = false;
        AppendedSheet = -1;
        AppendedSheetHasFooter = false;
    };
    const auto passes = [&] {
        if (TwoPass) {
            startPass(true);
            SetPassText(LoadResourceString(frsFirstPass));
            RunPass();
            // The first pass's sheet count becomes TotalPages, so the final pass knows the total
            // while forming.
            report.TotalPages = report.PreparedPages->Count();
            // The operator's Cancel or an error ends the build; STOPREPORT
            // only ends this pass, and the final pass stops where it did.
            if (Terminated() && !report.StopRequested) {
                report.PreparedPages->Clear();
                return;
            }
            startPass(false);
        }
        SetPassText(LoadResourceString(frsProcessingPage));
        RunPass();
    };
    // With progress shown and no OnProgress handler, the GUI hook runs the passes under its
    // progress window.
    if (report.ShowProgress && !report.OnProgress && frGuiHooks().RunWithProgress)
        frGuiHooks().RunWithProgress(report, caption, passes);
    else
        passes();
    // Cancelled only for a Cancel: StopReport keeps StopRequested set, and ReportBuildError sets
    // BuildError.
    Cancelled = Terminated() && !report.StopRequested && !BuildError;
}

void TfrReportBuild::RunPass() {
    TfrReport& report = Report;
    TfrBuildState& state = State;
    if (frGuiHooks().ProcessMessages) frGuiHooks().ProcessMessages();
    report.RebuildAllowed = true;
    frEngine().OutputMode = true;
    SetCurReport(&report);
    report.Dictionary->ClearCache();
    // The error flag is cleared at the start of each pass; a pass follows another only when that
    // one ended without an error.
    BuildError = false;
    BuildErrorMessage.clear();

    // A multiple report repeats the whole template for each record of the report's data set.
    const bool multiple = report.ReportType == TfrReportType::rtMultiple && report.Dataset;
    if (multiple) {
        report.Dataset->BeginWalk();
        report.Dataset->First();
    }
    const bool finalOfTwo = TwoPass && report.FinalPass;
    const int pageCount = report.Pages->Count();
    // Runtimes are rebuilt only when the page count differs, so the final pass of two reuses the
    // runtimes the first pass made.
    if (static_cast<int>(Pages.size()) != pageCount) {
        ReleaseAll();
        Pages.clear();
        for (int i = 0; i < pageCount; ++i)
            Pages.push_back(std::make_unique<TfrPageRuntime>(report.Pages->Items(i), *this));
    }
    if (!finalOfTwo) {
        DialogCancelled = false;
        // Pages printed through sub-report objects are known before any page
        // makes its bands (they do not break pages themselves).
        for (auto& page : Pages) page->IsSubReportPage = false;
        for (auto& page : Pages)
            for (int i = 0; i < page->Page.ObjectCount(); ++i)
                if (auto* sub = dynamic_cast<TfrSubReportView*>(page->Page.ObjectAt(i)))
                    if (TfrPageRuntime* target = PageRuntime(sub->SubPage);
                        target && target != page.get())
                        target->IsSubReportPage = true;
    }

    for (auto& page : Pages) {
        if (page->Page.PageType != ptDialog) continue;
        page->InitPage();
        // A cancelled dialog stops the remaining dialogs and keeps the report pages from being
        // formed.
        if (DialogCancelled) break;
    }
    if (!DialogCancelled && !Terminated()) {
        for (auto& page : Pages)
            if (page->Page.PageType == ptReport) page->InitPage();
        // Every pass registers its totals afresh, so none carries over.
        for (auto& page : Pages)
            if (page->Page.PageType == ptReport) page->PrepareAggregatesAndFields();
        do {
            Progress(state.PageNo + 1);
            for (int j = 0; j < pageCount && !Terminated(); ++j) {
                TfrPageRuntime& page = *Pages[static_cast<size_t>(j)];
                page.MakeCurrent();
                page.PageIndex = j + 1;
                // An invisible page only runs its script; sub-report pages are printed by their
                // objects, not here.
                if (!page.Page.Visible) {
                    page.Page.RunPageScript();
                } else if (page.Page.PageType == ptReport && !page.IsSubReportPage) {
                    state.RecordingMode = TfrRecordingMode::Print;
                    page.BuildPage();
                }
                AppendToPrevious = false;
                // The next page is continued on this page's last sheet only when it asks for
                // PrintToPrevPage and some sheet already exists.
                if (j + 1 < pageCount && report.Pages->Items(j + 1).PrintToPrevPage &&
                    report.PreparedPages->Count() > 0 && state.PageNo > 0) {
                    // The next page continues on this page's last sheet.
                    AppendToPrevious = true;
                    state.PageNo -= 1;
                } else {
                    // Otherwise the next page starts a new sheet: with 4 sheets built, PageNo
                    // becomes 4.
                    state.PageNo = report.PreparedPages->Count();
                    Progress(state.PageNo);
                }
            }
            Progress(state.PageNo);
            // The template repeats until the data set reaches its end or the build is stopped.
            if (multiple) report.Dataset->Next();
        } while (!Terminated() && multiple && !report.Dataset->Eof());
    }

    // The first pass of two leaves its bands to the final one.
    if (!(TwoPass && !report.FinalPass)) {
        for (auto& page : Pages)
            if (page->Page.PageType == ptReport) page->ReleasePage();
        for (auto& page : Pages)
            if (page->Page.PageType == ptDialog) page->ReleasePage();
    }
    // Ends the walk the multiple report began before its first record.
    if (multiple) report.Dataset->EndWalk();
}

// ---------------------------------------------------------------------------
// The report component's build entry points.

bool TfrReport::BuildPreparedReport() {
    // The build lives only for this call; its destructor frees what its pages still hold.
    TfrReportBuild build(*this);
    return build.Run();
}

void TfrReport::BuildAndPreview() {
    // The preview opens only when the build kept pages.
    if (BuildPreparedReport()) PreviewPreparedReport();
}

void TfrReport::StopReport() {
    // Both flags are set: Terminated becomes true, and StopRequested marks it as STOPREPORT, so a
    // two-pass build still runs its final pass and keeps its pages.
    StopRequested = true;
    CancelRequested = true;
}
