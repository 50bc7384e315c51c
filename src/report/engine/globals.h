#pragma once
// The expression language every report shares (frGlobals(), declared with
// the other process-wide state in report/core/process_state.h): the shared
// parser and script interpreter, script variables, named constants, display
// patterns and the function libraries. What a build is doing now lives in
// the build context (report/core/build_state.h), not here.
//
// The language knows no report: the process-wide instance is wired to the
// report's value side where it is made (expression_evaluator.cpp), so the
// parser's names go to ResolveValue and its calls to DispatchFunction.

#include "report/engine/function_library.h"
#include "report/engine/parser.h"
#include "report/engine/report_interpreter.h"
#include "report/model/variables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TfrGlobals {
public:
    TfrGlobals();
    ~TfrGlobals();
    TfrGlobals(const TfrGlobals&) = delete;
    TfrGlobals& operator=(const TfrGlobals&) = delete;

    // Back to the language as made: no script variables, the constants only,
    // no libraries. The parser keeps its compiled texts.
    void Reset();

    // Appends a library of the class and installs its descriptions. A class
    // already in the table is left as it is (true); a full table refuses it
    // (false).
    bool AddLibrary(const TfrFunctionLibraryClass& libraryClass);
    // Removes the library of that class name and its descriptions.
    void RemoveLibrary(const std::string& className);

    // The shared parser: memo expressions, conditions, aggregates, library
    // arguments.
    TfrParser Parser;
    // The shared script interpreter: object, band and page scripts. Its names
    // and calls are the parser's.
    TInterpretator Interpreter{Parser};
    // Values scripts assign and SETARRAY elements; sorted.
    TfrVariables ScriptVariables;
    // Named constants of the expression language; sorted.
    TfrVariables EngineConstants;
    // Function libraries in registration order (at most
    // kMaxFunctionLibraries); the standard and the database library first.
    std::vector<std::unique_ptr<TfrFunctionLibrary>> Libraries;
    // Descriptions the designer's function picker shows.
    TfrInstalledFunctions FunctionDescriptions;

    // Display patterns by format index, from the string table at start-up.
    std::array<std::string, 4> DateFormats;
    std::array<std::string, 4> TimeFormats;
    std::array<std::string, 4> BooleanFormats;

private:
    void MakeConstants();
    void LoadFormatPatterns();
};

// The table holds this many libraries.
constexpr int kMaxFunctionLibraries = 64;

// Appends a library of the class to the process's table (TfrGlobals::AddLibrary).
bool RegisterFunctionLibrary(const TfrFunctionLibraryClass& libraryClass);
// Removes the descriptions and the library of that class name; later
// libraries move down one place.
void UnregisterFunctionLibrary(const std::string& className);

// A colour constant of the language: its name and window-system value (red
// in the low byte; system colours 0xFF in the high byte, their index low).
struct TfrNamedColor {
    const char* Name;
    int32_t Value;
};
// The 42 colour names, in the order the designer lists them.
std::span<const TfrNamedColor> frColorNames();
