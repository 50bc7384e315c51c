#pragma once
// The build context: everything "current" about the report build running
// now, in one object. Each TfrReportBuild owns one for the length of its
// build and points the process-wide name frBuildState() (process_state.h)
// at it; between builds that name reaches the resting state, where the
// preview and the designer keep their current page and object. Objects,
// scripts and expressions find the current page, band and object here, the
// value side reads PAGE#, DATE, TIME and VALUE here, and the aggregates keep
// their registration mode and target here. None of it is kept anywhere else:
// the page being formed is reached from the current page (RunPage()).
//
// Invariants. frBuildStateValid checks 1 to 4 on any state;
// TfrReportBuild::StateValid checks all of them on the state of its build,
// and the band engine asserts it where it moves the build on.
//  1. PageNo is never negative.
//  2. The aggregate target is set only while aggregates are collected.
//  3. The resting state has no script pass and records nothing: both belong
//     to a build.
//  4. A page records its bands only while it is the current page.
//  5. PageNo is at most the number of prepared pages: the sheet being filled
//     exists, or is the next one to be made.
//  6. The page being formed (the current page's RunPage()) is one of the
//     build's pages, and a current run-time band belongs to one of them.

#include "platform/rtl/variant.h"

#include <cstdint>
#include <string>

class TfrBandRuntime;
class TfrObject;
class TfrReportBuild;
class TfrRunBand;
class TfrViewPage;

// Whether the current page prints its bands or records them: a sub-report
// page records what its data loops would print, and the band holding the
// sub-report object replays it beside itself.
enum class TfrRecordingMode : uint8_t { Print = 0, Record = 1 };

struct TfrBuildState {
    // The build that owns the state; null for the resting state.
    TfrReportBuild* Build = nullptr;

    // What is being worked on now: scripts and expressions name properties
    // relative to them.
    TfrObject* CurrentObject = nullptr;
    TfrViewPage* CurrentPage = nullptr;
    TfrBandRuntime* CurrentBand = nullptr;

    // PAGE#: the prepared page being filled, from 0.
    int PageNo = 0;
    // First pass of a two-pass build: nothing is painted.
    bool ScriptPass = false;
    TfrRecordingMode RecordingMode = TfrRecordingMode::Print;

    // DATE and TIME: the day and the time of day the build started.
    double BuildDate = 0;
    double BuildTime = 0;
    // VALUE: the last memo expression GetFormattedValue evaluated, and its value.
    std::string CurrentExpression;
    rtl::TVariant CurrentValue;

    // Aggregate registration is running: nothing is formatted, unknown names
    // stay unassigned instead of raising, and aggregate calls register in
    // the target data band.
    bool CollectingAggregates = false;
    TfrRunBand* AggregateTarget = nullptr;
    // The name ResolveValue is evaluating as an expression.
    std::string RecursionGuard;
};

// Invariants 1 to 4 above.
bool frBuildStateValid(const TfrBuildState& state);

// Points frBuildState() at a build's state for the length of a scope and
// back at the state before it afterwards, which then has nothing current:
// the build replaced the objects it may have named.
class TfrBuildStateScope {
public:
    explicit TfrBuildStateScope(TfrBuildState& state);
    ~TfrBuildStateScope();
    TfrBuildStateScope(const TfrBuildStateScope&) = delete;
    TfrBuildStateScope& operator=(const TfrBuildStateScope&) = delete;
};

// An object, page or run-time band going away stops being current. (A state
// a nested build interrupted has nothing current when it comes back.)
void frForgetCurrentObject(const TfrObject* object);
void frForgetCurrentPage(const TfrViewPage* page);
void frForgetCurrentBand(const TfrBandRuntime* band);

// Sets DATE and TIME to now and clears the page number: a build starts.
void frStartBuildClock();
