#pragma once
// Puts the engine's value side behind the model's hooks, so memo tags, list
// methods (.ADD and the like), LOADFROMFILE, dictionary variables and the
// memo layout evaluate through the current report:
// - frEngineHooks().Calculate: the shared parser (frGlobals().Parser),
//   whose names go to ResolveValue and whose calls go to DispatchFunction;
// - frEngineHooks().GetFormattedValue: GetFormattedValue;
// - frEngineHooks().DefineConstant: the engine's named constants;
// - frEngineHooks().CompileScript, RunScript, RunPageScript: the shared
//   script interpreter;
// - frDictionaryHooks(): data sets and fields from the component registry,
//   and the script variables.
//
// The process-wide expression language (frGlobals()) is made here too, the
// one place that knows both the language and the report's value side: its
// parser is wired to ResolveValue and DispatchFunction, its interpreter's
// assignments to AssignVariableValue, and its library table starts with the
// standard and the database library.

namespace rtl {
class TStringList;
}
class TfrPage;
class TfrView;

// frDictionaryHooks() only.
void InstallDictionaryLookups();
// Everything above.
void InstallExpressionEvaluator();

// Compiles a script in place into its code lines; syntax faults are dropped
// (the code made up to the fault stays), as the build ignores them.
void frCompileScript(rtl::TStringList& script);
// Runs an object's compiled script with the object current, so bare
// property names (Visible := False) are the object's own.
void frRunObjectScript(TfrView& view, const rtl::TStringList& code);
// Compiles and runs a page's script (no current object).
void frRunPageScript(TfrPage& page, const rtl::TStringList& source);
