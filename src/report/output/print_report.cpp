#include "report/output/print_report.h"

#include "platform/gdi/qpainter_canvas.h"
#include "platform/print/system_printer.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/number_input.h"
#include "platform/rtl/scoped_restore.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/engine/prepared_pages.h"
#include "report/model/report.h"
#include "report/printer/printer.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>

namespace {

// Resolution of pages printed into a file on the virtual printer, which has
// no device of its own.
constexpr int kVirtualFileDpi = 600;
// The virtual printer's unprintable edge, tenths of a millimetre.
constexpr int kVirtualEdge = 50;
// The device mode keeps copies in 16 bits; more are painted one by one.
constexpr int kMaxDeviceCopies = 32767;

std::string WithoutBlanks(const std::string& text) {
    std::string t;
    t.reserve(text.size());
    for (char c : text)
        if (c != ' ') t += c;
    return t;
}

int RoundInt(double value) {
    const double limit = std::numeric_limits<int>::max();
    return static_cast<int>(rtl::Round(std::clamp(value, -limit, limit)));
}

int PixelsOf(int tenthsMm, int dpi) {
    return RoundInt(tenthsMm * static_cast<double>(dpi) / 254.0);
}

// Device pixels of `units` report units along a side measured both ways.
int Scale(int units, int pixels, int reportUnits) {
    if (reportUnits == 0) return 0;
    return RoundInt(static_cast<double>(units) * pixels / reportUnits);
}

// A page text of blanks only asks for every page.
bool EveryPage(const std::string& pageList) {
    return WithoutBlanks(rtl::NormalizeNumberInput(pageList)).empty();
}

bool ParityPrints(int parity, int number) {
    if (parity == frPrintOddPages) return number % 2 != 0;
    if (parity == frPrintEvenPages) return number % 2 == 0;
    return true;
}

std::string WithName(int message, const std::string& name) {
    return LoadResourceString(message) + ": " + name;
}

// The report becomes the one printed, keeping what was asked.
void TakePrintRequest(TfrReport& report, const TfrPrintRequest& request) {
    SetCurReport(&report);
    frEngine().MasterReport = &report;
    report.CancelRequested = false;
    report.PrintPageList = request.PageList;
    report.PrintCopies = request.Copies;
    report.PrintParity = request.Parity;
    report.PrintCollate = request.Collate;
}

} // namespace

TfrPageSelection::TfrPageSelection(const std::string& text) {
    // Typed with a Chinese input method: "1，3－5" is "1,3-5".
    std::string t = WithoutBlanks(rtl::NormalizeNumberInput(text));
    if (t.empty()) return;
    every_ = false;
    // "7-" runs to the last page, whichever that will be.
    const bool openEnd = t.back() == '-';
    t += ',';
    std::vector<std::pair<int, int>> ranges;
    size_t from = 0;
    bool rangeOpen = false;
    int rangeStart = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '-') {
            rangeStart = rtl::StrToInt(std::string_view(t).substr(from, i - from));
            rangeOpen = true;
            from = i + 1;
        } else if (t[i] == ',') {
            const int n = openEnd && i + 1 == t.size()
                              ? std::numeric_limits<int>::max()
                              : rtl::StrToInt(std::string_view(t).substr(from, i - from));
            const int first = std::max(rangeOpen ? rangeStart : n, 1);
            if (first <= n) ranges.emplace_back(first, n);
            rangeOpen = false;
            from = i + 1;
        }
    }
    // Sorted and merged, so a page is looked up in one search.
    std::sort(ranges.begin(), ranges.end());
    for (const auto& range : ranges) {
        if (!ranges_.empty() && range.first <= ranges_.back().second)
            ranges_.back().second = std::max(ranges_.back().second, range.second);
        else
            ranges_.push_back(range);
    }
}

bool TfrPageSelection::Contains(int number) const {
    if (every_) return number >= 1;
    const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), number,
                                        [](int n, const auto& range) { return n < range.first; });
    return after != ranges_.begin() && number <= std::prev(after)->second;
}

std::vector<int> ParsePageNumbers(const std::string& text, int pageCount) {
    const TfrPageSelection selection(text);
    std::vector<int> pages;
    if (selection.Every()) return pages;
    // Only existing pages are looked at, so the result stays within the page
    // count whatever numbers the text holds.
    for (int page = 1; page <= pageCount; ++page)
        if (selection.Contains(page)) pages.push_back(page);
    return pages;
}

// ---------------------------------------------------------------------------
// The print loop.

struct TfrPrintRun::State {
    State(TfrPrinter& p, print::SystemPrinter& sp) : printer(p), system(sp) {}
    TfrPrinter& printer;
    print::SystemPrinter& system;
    bool toFile = false;
    QString title;
    int deviceCopies = 1;
    bool jobOpen = false;
    bool sheetInJob = false;
    // The paper the job was started for: pages asking for it belong to the
    // job even when the printer could not give exactly that paper.
    int paper[5] = {};

    TfrPageSelection selection;
    bool opened = false; // the first page came: printer, title and file set up
    // Collated, the selection goes round `rounds` times; not collated into a
    // file, each page is painted `repeats` times.
    int rounds = 1;
    int repeats = 1;
    // Printing as the build goes: the hook that brings the sheets, and what
    // went wrong meanwhile (raised by Finish).
    std::optional<rtl::ScopedRestore<std::function<void(TfrReport&, int)>>> streaming;
    std::exception_ptr streamError;
};

TfrPrintRun::TfrPrintRun(TfrReport& report, const TfrPrintRequest& request)
    : report_(report), request_(request) {
    TfrPrinter& printer = ReportPrinter();
    print::SystemPrinter& system =
        printer.SystemPrinter ? *printer.SystemPrinter : print::Printer();
    state_ = std::make_unique<State>(printer, system);
    state_->toFile = !request.OutputFile.isEmpty();
    jobBefore_ = system.LastJobId();
}

int TfrPrintRun::LastJobId() const {
    return state_->system.LastJobId();
}

TfrPrintRun::~TfrPrintRun() {
    state_->streaming.reset();
    report_.PreparedPages->KeepReleasedPages = false;
    print::SystemPrinter& system = state_->system;
    if (state_->jobOpen) system.AbortDoc();
    if (state_->toFile) system.AbortOutputFile();
    try {
        SetCopies(1);
    } catch (const EfrError&) {
        // Nothing to undo on a printer that went away.
    }
}

void TfrPrintRun::SetCopies(int copies) {
    TfrPrinter& printer = state_->printer;
    if (printer.IsVirtual()) return;
    QString device, driver, port;
    print::DeviceMode mode;
    if (!state_->system.GetPrinter(device, driver, port, mode) || !(mode.fields & print::DM_COPIES))
        return;
    mode.copies = static_cast<int16_t>(std::clamp(copies, 1, kMaxDeviceCopies));
    state_->system.SetDeviceMode(mode);
}

void TfrPrintRun::FillPageInfo(PreparedPageInfo& page) {
    TfrPrinter& printer = state_->printer;
    printer.FillPageInfo(page.PageInfo);
    if (!printer.IsVirtual()) return;
    // The virtual printer states its page in report units only; a file
    // printed on it takes the same sheet in pixels of its own resolution.
    PrinterPageInfo& info = page.PageInfo;
    info.PhysWidthPx = PixelsOf(printer.PaperWidth, kVirtualFileDpi);
    info.PhysHeightPx = PixelsOf(printer.PaperHeight, kVirtualFileDpi);
    info.PhysOffsetXPx = info.PhysOffsetYPx = PixelsOf(kVirtualEdge, kVirtualFileDpi);
    info.PrintableWidthPx = info.PhysWidthPx - 2 * info.PhysOffsetXPx;
    info.PrintableHeightPx = info.PhysHeightPx - 2 * info.PhysOffsetYPx;
}

void TfrPrintRun::BeginJob(PreparedPageInfo& page) {
    State& s = *state_;
    TfrPrinter& printer = s.printer;
    if (!printer.IsSamePaper(page.PaperSize, page.PaperWidth, page.PaperHeight, page.Orientation,
                             page.Bin))
        printer.SetPaper(page.PaperSize, page.PaperWidth, page.PaperHeight, page.Orientation,
                         page.Bin, true);
    // A change of paper applies the printer's settings afresh, copies
    // included: every job gets the copies asked for, not only the first.
    SetCopies(s.deviceCopies);
    bool started = false;
    if (printer.IsVirtual()) {
        print::FileSheet sheet;
        sheet.sizeMm = QSizeF(printer.PaperWidth / 10.0, printer.PaperHeight / 10.0);
        sheet.dpi = kVirtualFileDpi;
        sheet.edgeX = sheet.edgeY = PixelsOf(kVirtualEdge, kVirtualFileDpi);
        started = s.system.BeginDoc(s.title, sheet);
    } else {
        started = s.system.BeginDoc(s.title);
    }
    if (!started) {
        if (s.toFile)
            throw EfrPrintError(
                WithName(frsPrintFileFailed, text::QStringToCp936(request_.OutputFile)));
        throw EfrPrintError(WithName(frsPrintJobFailed, printer.DeviceName));
    }
    s.jobOpen = true;
    s.sheetInJob = false;
    s.paper[0] = page.PaperSize;
    s.paper[1] = page.PaperWidth;
    s.paper[2] = page.PaperHeight;
    s.paper[3] = page.Orientation;
    s.paper[4] = page.Bin;
}

void TfrPrintRun::EndJob() {
    State& s = *state_;
    if (!s.jobOpen) return;
    s.jobOpen = false;
    if (!s.system.EndDoc()) throw EfrPrintError(WithName(frsPrintJobFailed, s.printer.DeviceName));
    ++jobs_;
}

void TfrPrintRun::PrintPage(int index) {
    State& s = *state_;
    TfrEMFPages& pages = *report_.PreparedPages;
    PreparedPageInfo& page = pages.PageAt(index);
    const int number = index + 1;
    if (!ParityPrints(request_.Parity, number)) return;

    const bool samePaper = s.printer.IsSamePaper(page.PaperSize, page.PaperWidth, page.PaperHeight,
                                                 page.Orientation, page.Bin) ||
                           (s.jobOpen && s.paper[0] == page.PaperSize &&
                            s.paper[1] == page.PaperWidth && s.paper[2] == page.PaperHeight &&
                            s.paper[3] == page.Orientation && s.paper[4] == page.Bin);
    if (s.jobOpen && samePaper) {
        if (s.sheetInJob) s.system.NewPage();
    } else {
        EndJob();
        BeginJob(page);
    }

    FillPageInfo(page);
    page.Visible = true;
    const PrinterPageInfo& info = page.PageInfo;
    gdi::TRect target;
    if (page.UseMargins) {
        target = {-info.PhysOffsetXPx, -info.PhysOffsetYPx, info.PhysWidthPx - info.PhysOffsetXPx,
                  info.PhysHeightPx - info.PhysOffsetYPx};
    } else {
        target = {Scale(page.Margins.Left, info.PrintableWidthPx, info.PrintableWidth),
                  Scale(page.Margins.Top, info.PrintableHeightPx, info.PrintableHeight),
                  info.PrintableWidthPx -
                      Scale(page.Margins.Right, info.PrintableWidthPx, info.PrintableWidth),
                  info.PrintableHeightPx -
                      Scale(page.Margins.Bottom, info.PrintableHeightPx, info.PrintableHeight)};
    }
    QPainter& painter = *s.system.Painter();
    painter.save();
    {
        gdi::QPainterCanvas canvas(&painter, s.system.JobDpiX(), s.system.JobDpiY());
        pages.DrawPage(index, canvas, target);
        // Not visible, painted into nothing: its live objects go.
        page.Visible = false;
        pages.DrawPage(index, canvas, gdi::TRect{});
    }
    painter.restore();
    s.sheetInJob = true;
    ++sheets_;
    if (OnPagePrinted) OnPagePrinted(number);
    report_.ReportProgress(number);
}

void TfrPrintRun::Prepare() {
    State& s = *state_;
    // The printer list may have changed since the program started.
    s.system.Refresh();
    s.printer.AttachPrinter(&s.system);
    s.selection = TfrPageSelection(request_.PageList);
}

bool TfrPrintRun::Selected(int index) const {
    const int number = index + 1;
    return state_->selection.Contains(number) && ParityPrints(request_.Parity, number);
}

void TfrPrintRun::Open() {
    State& s = *state_;
    TfrPrinter& printer = s.printer;
    if (!s.toFile && printer.IsVirtual()) throw EfrPrintError(LoadResourceString(frsNoPrinter));

    PreparedPageInfo& first = report_.PreparedPages->PageAt(0);
    printer.SetPaper(first.PaperSize, first.PaperWidth, first.PaperHeight, first.Orientation,
                     first.Bin, true);
    FillPageInfo(first);
    s.title = text::Cp936ToQString(report_.Title.empty() ? LoadResourceString(frsUntitledJob)
                                                         : report_.Title);
    if (report_.OnPrintReport) report_.OnPrintReport();

    // Collated, the whole selection goes round once per copy. Not collated,
    // the printer repeats each sheet; into a file, or beyond what the
    // printer can count, the loop paints each page that many times itself.
    const int copies = std::max(request_.Copies, 1);
    s.rounds = 1;
    s.repeats = 1;
    s.deviceCopies = 1;
    if (request_.Collate)
        s.rounds = copies;
    else if (s.toFile || copies > kMaxDeviceCopies)
        s.repeats = copies;
    else
        s.deviceCopies = copies;

    if (s.toFile && !s.system.BeginOutputFile(request_.OutputFile))
        throw EfrPrintError(
            WithName(frsPrintFileFailed, text::QStringToCp936(request_.OutputFile)));
    s.opened = true;
}

void TfrPrintRun::Abandon() {
    // Dropped whole: the queue never sees the unfinished job.
    State& s = *state_;
    s.jobOpen = false;
    s.system.AbortDoc();
    if (s.toFile) s.system.AbortOutputFile();
}

bool TfrPrintRun::PrintRounds(int firstRound, bool fromStore) {
    State& s = *state_;
    TfrEMFPages& pages = *report_.PreparedPages;
    for (int round = firstRound; round < s.rounds; ++round) {
        for (int i = 0; i < pages.Count(); ++i) {
            if (!Selected(i)) continue;
            if (fromStore) pages.ReloadPage(i);
            for (int r = 0; r < s.repeats; ++r) {
                PrintPage(i);
                if (report_.CancelRequested) {
                    Abandon();
                    return false;
                }
            }
            if (fromStore) pages.ReleasePage(i);
        }
    }
    return true;
}

bool TfrPrintRun::Close() {
    State& s = *state_;
    EndJob();
    if (s.toFile && !s.system.EndOutputFile())
        throw EfrPrintError(
            WithName(frsPrintFileFailed, text::QStringToCp936(request_.OutputFile)));
    if (report_.OnPrinted) {
        TfrPrintedRun printed;
        printed.PageList = request_.PageList;
        printed.Copies = std::max(request_.Copies, 1);
        if (s.toFile) {
            printed.OutputFile = text::QStringToCp936(request_.OutputFile);
        } else {
            printed.Queue = s.printer.DeviceName;
            // A run whose pages were all left out handed no job over.
            if (LastJobId() != jobBefore_) printed.JobId = LastJobId();
        }
        report_.OnPrinted(printed);
    }
    return true;
}

bool TfrPrintRun::Run() {
    Prepare();
    if (report_.PreparedPages->Count() == 0) return true;
    Open();
    return PrintRounds(0, false) && Close();
}

void TfrPrintRun::Stream() {
    TakePrintRequest(report_, request_);
    Prepare();
    state_->streaming.emplace(frOutputHooks().SheetFinished, [this](TfrReport& report, int index) {
        if (&report == &report_) SheetFinished(index);
    });
}

void TfrPrintRun::SheetFinished(int index) {
    State& s = *state_;
    if (s.streamError) return;
    TfrEMFPages& pages = *report_.PreparedPages;
    // Painting a sheet makes its objects current; the build goes on with its own.
    TfrBuildState& build = frBuildState();
    rtl::ScopedRestore<TfrViewPage*> keepPage(build.CurrentPage);
    rtl::ScopedRestore<TfrObject*> keepObject(build.CurrentObject);
    rtl::ScopedRestore<TfrBandRuntime*> keepBand(build.CurrentBand);
    try {
        if (!s.opened) Open();
        const bool selected = Selected(index);
        if (selected)
            for (int r = 0; r < s.repeats; ++r) PrintPage(index);
        // Later collated copies print it again from the page store.
        pages.KeepReleasedPages = selected && s.rounds > 1;
        pages.ReleasePage(index);
    } catch (const EfrError&) {
        // The build stops here, as it does for the operator's Cancel;
        // Finish says why.
        s.streamError = std::current_exception();
        report_.StopRequested = false;
        report_.CancelRequested = true;
    }
}

void TfrPrintRun::RaiseStreamError() const {
    if (state_->streamError) std::rethrow_exception(state_->streamError);
}

bool TfrPrintRun::Finish() {
    State& s = *state_;
    s.streaming.reset();
    RaiseStreamError();
    if (!s.opened) return true; // the build made no page
    // What stopped the build (STOPREPORT) is no reason to stop printing.
    report_.CancelRequested = false;
    return PrintRounds(1, true) && Close();
}

bool RunPrintJob(TfrReport& report, const TfrPrintRequest& request) {
    TfrPrintRun run(report, request);
    return run.Run();
}

// ---------------------------------------------------------------------------

bool PrintBuiltReport(TfrReport& report, const TfrPrintRequest& request) {
    TakePrintRequest(report, request);
    // A bad page text is reported before any window opens.
    const int count = report.PreparedPages->Count();
    const std::vector<int> listed = ParsePageNumbers(request.PageList, count);

    const TfrGuiHooks& hooks = frGuiHooks();
    if (report.OnProgress || !report.ShowProgress || !hooks.RunWithProgress) {
        // Nothing on the pages answers the mouse while they print.
        rtl::ScopedRestore<std::function<void(TfrView*, int&)>> noMouse(report.OnMouseOverObject,
                                                                        {});
        return RunPrintJob(report, request);
    }
    std::string caption = LoadResourceString(frsPreparingReport);
    if (!report.Title.empty()) caption += " - " + report.Title;
    report.ProgressBaseText = LoadResourceString(frsPrintingPage);
    // The window opens on the printing line, not on what the build left there.
    if (hooks.SetProgressText) {
        const bool everyPage = EveryPage(request.PageList);
        std::string first = report.ProgressBaseText;
        for (int page = 1; page <= count; ++page) {
            const bool chosen = everyPage || std::binary_search(listed.begin(), listed.end(), page);
            if (chosen && ParityPrints(request.Parity, page)) {
                first += " " + std::to_string(page);
                break;
            }
        }
        hooks.SetProgressText(first);
    }
    bool completed = false;
    const int result =
        hooks.RunWithProgress(report, caption, [&] { completed = RunPrintJob(report, request); });
    return completed && result == mrOk;
}

bool PrintBuiltReport(TfrReport& report, const std::string& pageList, int copies, int parity,
                      bool collate) {
    TfrPrintRequest request;
    request.PageList = pageList;
    request.Copies = copies;
    request.Parity = parity;
    request.Collate = collate;
    return PrintBuiltReport(report, request);
}

bool PrintBuiltReportToPdf(TfrReport& report, const QString& fileName, const std::string& pageList,
                           int copies, int parity, bool collate) {
    TfrPrintRequest request;
    request.PageList = pageList;
    request.Copies = copies;
    request.Parity = parity;
    request.Collate = collate;
    request.OutputFile = fileName;
    if (fileName.isEmpty()) throw EfrPrintError(WithName(frsPrintFileFailed, std::string()));
    return PrintBuiltReport(report, request);
}

bool ChangeReportPrinter(TfrReport& report, int previousIndex, int newIndex) {
    return report.ChangePrinter(previousIndex, newIndex);
}
