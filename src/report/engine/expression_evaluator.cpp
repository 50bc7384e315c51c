/*
 * Connects the process-wide expression language to the current report and fills the model's hook
 * tables. frGlobals makes the one TfrGlobals on its first call. On that first call it wires the
 * parser and interpreter to the report's value functions and registers a reset that clears the
 * state and re-adds the standard libraries. The install functions put lambdas into the dictionary
 * and engine hook tables, and each lambda forwards to frGlobals or to the db_dataset helpers.
 * InstallExpressionEvaluator calls InstallDictionaryLookups itself, so one call fills both tables.
 */
#include "report/engine/expression_evaluator.h"

#include "platform/rtl/scoped_restore.h"
#include "report/core/process_state.h"
#include "report/engine/db_dataset.h"
#include "report/engine/globals.h"
#include "report/engine/report_functions.h"
#include "report/engine/report_values.h"
#include "report/engine/std_function_library.h"
#include "report/model/page.h"
#include "report/model/report.h"
#include "report/model/view.h"

namespace {

// The language answers names and calls, and scripts assign, through the
// current report's value side.
void WireLanguage(TfrGlobals& language) {
    language.Parser.OnValueRequest = [](const std::string& name, rtl::TVariant& value) {
        ResolveValue(name, value);
    };
    language.Parser.OnFunctionRequest = [](const std::string& name, const rtl::TVariant& p1,
                                           const rtl::TVariant& p2, const rtl::TVariant& p3,
                                           rtl::TVariant& value) {
        DispatchFunction(name, p1, p2, p3, value);
    };
    language.Interpreter.OnAssign = [](const std::string& name, const rtl::TVariant& value) {
        AssignVariableValue(name, value);
    };
    frRegisterStandardLibraries(language);
}

} // namespace

TfrGlobals& frGlobals() {
    static TfrGlobals globals;
    // Initialising a function-local static runs once, so the wiring and the reset registration
    // happen only on the first call, even if first calls happen at the same time.
    static const bool wired = [] {
        WireLanguage(globals);
        frRegisterReset([] {
            globals.Reset();
            // Reset empties the library table, so the standard libraries are added back right
            // away. Without this, function calls after a reset would find no standard library.
            frRegisterStandardLibraries(globals);
        });
        return true;
    }();
    (void)wired;
    return globals;
}

void frCompileScript(rtl::TStringList& script) {
    rtl::TStringList errors;
    // The script is both source and destination, and the error list is dropped when the function
    // returns.
    frGlobals().Interpreter.PrepareScript(script, script, errors);
}

void frRunObjectScript(TfrView& view, const rtl::TStringList& code) {
    // CurrentObject points at the view while the script runs, and the guard gives it back its
    // earlier value when it goes out of scope.
    rtl::ScopedRestore<TfrObject*> current(frBuildState().CurrentObject, &view);
    frGlobals().Interpreter.DoScript(code);
}

void frRunPageScript(TfrPage&, const rtl::TStringList& source) {
    rtl::TStringList code, errors;
    TInterpretator& interpreter = frGlobals().Interpreter;
    // The compiled code goes into a separate list, so the page's source text is left unchanged.
    interpreter.PrepareScript(source, code, errors);
    interpreter.DoScript(code);
}

void InstallDictionaryLookups() {
    TfrDictionaryHooks& hooks = frDictionaryHooks();
    hooks.FindDataField = [](const std::string& text, db::TADOQuery*& dataSet, std::string& field) {
        return FindDataField(text, dataSet, field);
    };
    hooks.DefaultDataSet = []() -> db::TADOQuery* {
        const TfrReport* report = CurReport();
        // A default data set is offered only when the report has UseDefaultDataSetName set.
        return report && report->UseDefaultDataSetName ? DefaultDataSet() : nullptr;
    };
    hooks.GetFieldValue = [](const db::TField& field) { return GetFieldValue(field); };
    hooks.ScriptVariables = []() -> const TfrVariables* { return &frGlobals().ScriptVariables; };
    hooks.EnumerateDataSets = [](bool reportDataSets, rtl::TStringList& names) {
        EnumerateComponents(
            reportDataSets ? TfrComponentClass::TfrDataset : TfrComponentClass::TDataSet, names);
    };
    hooks.GetFieldNames = [](const std::string& dataSetName, rtl::TStringList& names) {
        const TfrComponent* component = FindComponentByPath(ReportOwner(), dataSetName);
        db::TADOQuery* dataSet = component ? DataSetOfComponent(*component) : nullptr;
        // An unknown path, or a component without a query, gives false. A data set that cannot be
        // opened still gives true, with the list left unchanged.
        if (!dataSet) return false;
        GetFieldNames(dataSet, names);
        return true;
    };
}

void InstallExpressionEvaluator() {
    InstallDictionaryLookups();
    TfrEngineHooks& hooks = frEngineHooks();
    hooks.Calculate = [](const std::string& expression) {
        return frGlobals().Parser.Evaluate(expression);
    };
    hooks.GetFormattedValue = [](const std::string& expression) {
        return GetFormattedValue(expression);
    };
    hooks.DefineConstant = [](const std::string& name, const rtl::TVariant& value) {
        frGlobals().EngineConstants.SetVariable(name, value);
    };
    hooks.CompileScript = frCompileScript;
    hooks.RunScript = frRunObjectScript;
    hooks.RunPageScript = frRunPageScript;
}
