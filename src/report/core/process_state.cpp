/*
 * Keeps the library's process-wide state, each piece in a function-local static behind an
 * accessor, so it is made on first use and the accessors can be reached from anywhere. The build
 * context works as a stack. frBuildState() follows one pointer that starts at the resting state.
 * TfrBuildStateScope saves the previous target on InterruptedBuildStates and restores it on
 * leaving, so nested builds each see their own state. frResetProcessState puts every piece back to
 * a fresh value, then runs the resets other modules registered.
 */
#include "report/core/process_state.h"

#include "platform/gdi/canvas.h"
#include "report/core/resource_strings.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The character set new text objects get, as the string table gives it.
constexpr int kInsertCharsetText = 55337;

TfrReport*& CurrentReportPointer() {
    static TfrReport* report = nullptr;
    return report;
}

std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

// Counts whole days from 30 December 1899 and adds the elapsed fraction of today; noon on 31
// December 1899 gives 1 + 43200000 / 86400000 = 1.5.
double SystemNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    return static_cast<double>(days) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// Measures like every canvas (through the text service at 96 dpi) and
// draws nothing: what is drawn on it while a report is built is only ever
// measured, and nothing drawn may pile up over a long build.
class MeasuringCanvas final : public gdi::Canvas {
public:
    int PixelsPerInchX() const override { return gdi::kMeasureDpi; }
    int PixelsPerInchY() const override { return gdi::kMeasureDpi; }
    gdi::TSize DeviceSize() const override { return gdi::TSize{kSide, kSide}; }

    // Only moves the current position, so a later call that depends on it finds the same point a
    // drawing canvas would have.
    void LineTo(int x, int y) override { MoveTo(x, y); }
    void Polyline(const std::vector<gdi::TPoint>&) override {}
    void Rectangle(const gdi::TRect&) override {}
    void FillRect(const gdi::TRect&) override {}
    void FrameRect(const gdi::TRect&) override {}
    void Polygon(const std::vector<gdi::TPoint>&) override {}
    void Ellipse(const gdi::TRect&) override {}
    void SetPixel(int, int, gdi::TColor) override {}
    void InvertRect(const gdi::TRect&) override {}
    void ExtTextOut(int, int, unsigned, const gdi::TRect*, std::string_view) override {}
    void StretchDraw(const gdi::TRect&, const QImage&, gdi::TStretchMode) override {}
    using Canvas::StretchDraw;

    // Back to the state of a new canvas.
    void Reset() {
        // Pops saved states until RestoreDC(-1) returns false, so nothing saved earlier survives
        // under the defaults set below.
        while (RestoreDC(-1)) {
        }
        SetPen(gdi::TPen{});
        SetBrush(gdi::TBrush{});
        SetFont(gdi::TFont{});
        SetBkMode(gdi::bkOpaque);
        SetBkColor(gdi::clWhite);
        SetTextCharacterExtra(0);
        SetTextJustification(0, 0);
        SetTextAlign(gdi::TA_LEFT | gdi::TA_TOP);
        RemoveClipRegion();
        MoveTo(0, 0);
    }

private:
    static constexpr int kSide = 8; // the old measuring bitmap's size
};

MeasuringCanvas& TheMeasuringCanvas() {
    static MeasuringCanvas canvas;
    return canvas;
}

TfrBuildState& RestingBuildState() {
    static TfrBuildState state;
    return state;
}

// The one pointer frBuildState() follows.
TfrBuildState*& CurrentBuildState() {
    // Starts at the resting state, so frBuildState() is usable before any build and between
    // builds.
    static TfrBuildState* current = &RestingBuildState();
    return current;
}

// The states a running build's state stands in for, the latest last: the
// resting state, and the states of builds a nested build interrupted.
std::vector<TfrBuildState*>& InterruptedBuildStates() {
    // Used as a stack: each scope pushes on entry and pops the latest on exit, so scopes must end
    // in the reverse order they began.
    static std::vector<TfrBuildState*> states;
    return states;
}

TfrInsertDefaults FreshInsertDefaults() {
    TfrInsertDefaults d;
    // The string table's entry is parsed with atoi, so text that is not a number gives character
    // set 0.
    d.Font.CharSet = std::atoi(LoadResourceString(kInsertCharsetText).c_str());
    return d;
}

} // namespace

TfrReportLookups& frReportLookups() {
    static TfrReportLookups lookups;
    return lookups;
}

TfrEngineHooks& frEngineHooks() {
    static TfrEngineHooks hooks;
    return hooks;
}

TfrDictionaryHooks& frDictionaryHooks() {
    static TfrDictionaryHooks hooks;
    return hooks;
}

TfrOutputHooks& frOutputHooks() {
    static TfrOutputHooks hooks;
    return hooks;
}

TfrGuiHooks& frGuiHooks() {
    static TfrGuiHooks hooks;
    return hooks;
}

TfrPreviewZoomState& frPreviewZoom() {
    static TfrPreviewZoomState state;
    return state;
}

TfrDesignerEditorHooks& DesignerEditorHooks() {
    static TfrDesignerEditorHooks hooks;
    return hooks;
}

TfrDesignerDialogHooks& DesignerDialogs() {
    static TfrDesignerDialogHooks hooks;
    return hooks;
}

TfrReportDesigner*& ActiveDesigner() {
    static TfrReportDesigner* designer = nullptr;
    return designer;
}

TfrDesigner*& DesignerComponent() {
    static TfrDesigner* component = nullptr;
    return component;
}

uint32_t& DesignRestrictions() {
    static uint32_t restrictions = 0;
    return restrictions;
}

TfrInsertDefaults& InsertDefaults() {
    // Filled from the string table on first call, which therefore needs the resources loaded by
    // then.
    static TfrInsertDefaults defaults = FreshInsertDefaults();
    return defaults;
}

TfrPickerMemory& frPickerMemory() {
    static TfrPickerMemory memory;
    return memory;
}

std::vector<std::string>& ObjectClipboard() {
    static std::vector<std::string> clipboard;
    return clipboard;
}

TfrEngineState& frEngine() {
    static TfrEngineState state;
    return state;
}

TfrBuildState& frBuildState() {
    return *CurrentBuildState();
}

// Checks invariants 1 to 4 in order; the last test stands for 4, since recording without a current
// page would have no page to record into.
bool frBuildStateValid(const TfrBuildState& state) {
    if (state.PageNo < 0) return false;
    if (state.AggregateTarget && !state.CollectingAggregates) return false;
    const bool recording = state.RecordingMode == TfrRecordingMode::Record;
    if (!state.Build && (state.ScriptPass || recording)) return false;
    if (recording && !state.CurrentPage) return false;
    return true;
}

TfrBuildStateScope::TfrBuildStateScope(TfrBuildState& state) {
    // The previous target is saved before the switch, so the destructor can return to it.
    InterruptedBuildStates().push_back(CurrentBuildState());
    CurrentBuildState() = &state;
}

TfrBuildStateScope::~TfrBuildStateScope() {
    auto& interrupted = InterruptedBuildStates();
    TfrBuildState& back = *interrupted.back();
    interrupted.pop_back();
    CurrentBuildState() = &back;
    // The restored state is cleared because the inner build may have destroyed the objects, page
    // or band it named, and frForget* only ever touched the state current at the time.
    back.CurrentObject = nullptr;
    back.CurrentPage = nullptr;
    back.CurrentBand = nullptr;
}

void frForgetCurrentObject(const TfrObject* object) {
    // Only the state frBuildState() points at now is checked; an interrupted state keeps its
    // pointers until its scope's destructor clears them.
    if (frBuildState().CurrentObject == object) frBuildState().CurrentObject = nullptr;
}

void frForgetCurrentPage(const TfrViewPage* page) {
    if (frBuildState().CurrentPage == page) frBuildState().CurrentPage = nullptr;
}

void frForgetCurrentBand(const TfrBandRuntime* band) {
    if (frBuildState().CurrentBand == band) frBuildState().CurrentBand = nullptr;
}

void frStartBuildClock() {
    TfrBuildState& state = frBuildState();
    const double now = frNow();
    // Splits the day count from the time of day: now = 45000.75 gives BuildDate 45000 and
    // BuildTime 0.75.
    state.BuildDate = std::floor(now);
    state.BuildTime = now - state.BuildDate;
    state.PageNo = 0;
}

TfrReport* CurReport() {
    return CurrentReportPointer();
}

void frSetCurrentReportPointer(TfrReport* report) {
    CurrentReportPointer() = report;
}

int32_t& frObjectIdCounter() {
    static int32_t counter = 0;
    return counter;
}

TfrPictureHandles& frPictureHandles() {
    static TfrPictureHandles handles;
    return handles;
}

void frRegisterReset(std::function<void()> reset) {
    // Registered resets are never removed; each runs on every frResetProcessState, in registration
    // order.
    Resets().push_back(std::move(reset));
}

void frResetProcessState() {
    frReportLookups() = TfrReportLookups{};
    frEngineHooks() = TfrEngineHooks{};
    frDictionaryHooks() = TfrDictionaryHooks{};
    frGuiHooks() = TfrGuiHooks{};
    frOutputHooks() = TfrOutputHooks{};
    DesignerEditorHooks() = TfrDesignerEditorHooks{};
    DesignerDialogs() = TfrDesignerDialogHooks{};
    ActiveDesigner() = nullptr;
    DesignerComponent() = nullptr;
    DesignRestrictions() = 0;
    InsertDefaults() = FreshInsertDefaults();
    ObjectClipboard().clear();
    frPickerMemory() = TfrPickerMemory{};
    frEngine() = TfrEngineState{};
    // The resting state is reset in place and the pointer sent back to it, dropping every
    // interrupted state with the stack.
    RestingBuildState() = TfrBuildState{};
    CurrentBuildState() = &RestingBuildState();
    InterruptedBuildStates().clear();
    frPreviewZoom() = TfrPreviewZoomState{};
    CurrentReportPointer() = nullptr;
    frObjectIdCounter() = 0;
    TheMeasuringCanvas().Reset();
    TfrLocale::Instance().OnLocalize = nullptr;
    TfrLocale::Instance().UnloadResourceModule();
    // Picture numbers are left alone: live pictures keep theirs, and a
    // number is never handed out twice.
    for (const auto& reset : Resets()) reset();
}

rtl::TVariant frCalculate(const std::string& expression) {
    // With no evaluator installed there is no fallback: the call throws rather than return an
    // empty value.
    if (!frEngineHooks().Calculate) throw EfrNoEvaluator();
    return frEngineHooks().Calculate(expression);
}

std::string frGetFormattedValue(const std::string& expression) {
    // The formatting hook is preferred; without it the plain calculated value is turned into a
    // string, which needs the Calculate hook.
    if (const auto& formatted = frEngineHooks().GetFormattedValue) return formatted(expression);
    return frCalculate(expression).AsString();
}

gdi::Canvas& frMeasuringCanvas() {
    return TheMeasuringCanvas();
}

double frNow() {
    // A Now hook replaces the system clock, which fixes what DATE and TIME read at
    // frStartBuildClock.
    return frGuiHooks().Now ? frGuiHooks().Now() : SystemNow();
}
