/*
 * Answers function calls made by expressions and scripts while a report is built. DispatchFunction
 * offers a call to each registered library in turn, and the first library that accepts it ends the
 * search. Otherwise DoReportFunction runs and then the report's OnUserFunction hook, even when
 * DoReportFunction has already matched the name. The report functions act on the current run band
 * (break requests), the current run page (SHOWBAND), script variables (INC, DEC, array elements)
 * or an object's methods. CollectUnknownFunctions scans expression text for call names that no
 * library, report function or operator word answers.
 */
#include "report/engine/report_functions.h"

#include "platform/rtl/sysutils.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/engine/globals.h"
#include "report/engine/parser.h"
#include "report/engine/report_values.h"
#include "report/engine/run_band.h"
#include "report/model/object.h"
#include "report/model/report.h"

#include <array>
#include <string_view>

using rtl::TVariant;

namespace {

constexpr std::array<std::string_view, 4> kParserBuiltIns = {"COPY", "IF", "STRTODATE",
                                                             "STRTOTIME"};
// The names DoReportFunction handles. Lookups compare them with upper-cased text, so entries must
// stay upper case.
constexpr std::array<std::string_view, 8> kReportFunctions = {
    "STOPREPORT", "NEWPAGE", "NEWCOLUMN", "SHOWBAND", "INC", "DEC", "SETARRAY", "GETARRAY"};
// Written like calls, these are operators of the expression language.
constexpr std::array<std::string_view, 8> kOperatorWords = {"INT", "FRAC", "ROUND", "STR",
                                                            "NOT", "AND",  "OR",    "MOD"};

// Exact, case-sensitive comparison, so callers upper-case the name first.
template <std::size_t N>
bool IsOneOf(const std::array<std::string_view, N>& names, std::string_view upperName) {
    for (const std::string_view n : names)
        if (n == upperName) return true;
    return false;
}

TfrRunBand* CurrentRunBand() {
    return dynamic_cast<TfrRunBand*>(frBuildState().CurrentBand);
}

// Array arguments are expression texts, so an index written "I+1" is worked out by the shared
// parser before it is used.
TVariant Evaluate(const TVariant& argument) {
    return frGlobals().Parser.Evaluate(argument.AsString());
}

// An array element's name in the script variables.
std::string ElementName(const std::string& array, const TVariant& index) {
    // For example, array "A" with index 3 gives "Arr_A_3". The text index "3" gives the same name,
    // so it reaches the same element.
    const std::string indexText =
        index.IsString() ? index.RawString() : rtl::IntToStr(index.AsInteger());
    return "Arr_" + array + "_" + indexText;
}

// Reads the current value through the parser's OnValueRequest, which stays Null when no handler is
// set. It writes the sum back through AssignVariableValue, so INC and DEC follow the same
// assignment rules as a script.
void StepVariable(const TVariant& nameArgument, int step) {
    const std::string name = rtl::Trim(nameArgument.AsString());
    TVariant value = TVariant::Null();
    if (const auto& request = frGlobals().Parser.OnValueRequest) request(name, value);
    AssignVariableValue(name, value + TVariant(step));
}

// A name containing a period goes to the object's SETINDEXPROPERTY method with the property
// upper-cased. An object that cannot be resolved ignores the call. The index is evaluated before
// the value.
void SetArray(const TVariant& p1, const TVariant& p2, const TVariant& p3) {
    const std::string array = rtl::Trim(p1.AsString());
    if (array.find('.') != std::string::npos) {
        auto [object, property] = ResolvePropertyOwner(array);
        if (object)
            object->CallMethod("SETINDEXPROPERTY", TVariant(rtl::UpperCase(property)), Evaluate(p2),
                               Evaluate(p3));
        return;
    }
    const TVariant index = Evaluate(p2);
    frGlobals().ScriptVariables.SetVariable(ElementName(array, index), Evaluate(p3));
}

TVariant GetArray(const TVariant& p1, const TVariant& p2) {
    const std::string array = rtl::Trim(p1.AsString());
    if (array.find('.') != std::string::npos) {
        auto [object, property] = ResolvePropertyOwner(array);
        if (!object) return TVariant::Null();
        return object->CallMethod("GETINDEXPROPERTY", TVariant(rtl::UpperCase(property)),
                                  Evaluate(p2), TVariant());
    }
    return frGlobals().ScriptVariables.GetVariable(ElementName(array, Evaluate(p2)));
}

// Positions are 1-based, as the TfrParser readers expect; they advance i themselves. Blanks and
// quoted texts are skipped, while bracket contents and call arguments are scanned one level
// deeper. EParserError is raised past TfrParser::kMaxNesting.
void CollectUnknown(std::string_view expression, rtl::TStringList& names, int depth) {
    if (depth > TfrParser::kMaxNesting) throw EParserError(LoadResourceString(frsNestedTooDeeply));
    const std::string s = rtl::Trim(expression);
    const int n = static_cast<int>(s.size());
    int i = 1;
    while (i <= n) {
        const char c = s[static_cast<std::size_t>(i - 1)];
        if (static_cast<unsigned char>(c) <= ' ') {
            ++i;
            continue;
        }
        if (c == '\'') {
            TfrParser::ReadQuoted(s, i);
            continue;
        }
        if (c == '[') {
            int start = i;
            int end = i;
            const std::string content = ExtractBracketed(s, start, end);
            CollectUnknown(content, names, depth + 1);
            i = end + 1;
            continue;
        }
        const int before = i;
        const std::string token = TfrParser::ReadOperand(s, i);
        if (i <= n && s[static_cast<std::size_t>(i - 1)] == '(') {
            std::string a1, a2, a3;
            TfrParser::SplitArguments(s, i, a1, a2, a3);
            for (const std::string* argument : {&a1, &a2, &a3})
                CollectUnknown(*argument, names, depth + 1);
            const std::string upper = rtl::UpperCase(token);
            const bool number =
                !token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) ||
                                   token[0] == ',' || token[0] == '.');
            // Names are stored upper-cased and only once, so "foo(" and "FOO(" count as one.
            if (!token.empty() && !number && !IsOneOf(kOperatorWords, upper) &&
                !IsKnownFunction(upper) && names.IndexOf(upper) < 0)
                names.Add(upper);
            continue;
        }
        // ReadOperand consumed nothing, as at '+'. Stepping over that character keeps the loop
        // from spinning in place.
        if (i == before) ++i; // a delimiter
    }
}

} // namespace

// The preset "0" is what a call nobody answers returns. Because OnUserFunction runs after
// DoReportFunction, it can still replace a value such as the one GETARRAY set.
void DispatchFunction(const std::string& name, const TVariant& p1, const TVariant& p2,
                      const TVariant& p3, TVariant& value) {
    value = TVariant("0");
    for (const auto& library : frGlobals().Libraries)
        if (library->CallFunction(name, p1, p2, p3, value)) return;
    DoReportFunction(name, p1, p2, p3, value);
    if (TfrReport* report = CurReport(); report && report->OnUserFunction)
        report->OnUserFunction(name, p1, p2, p3, value);
}

void DoReportFunction(const std::string& name, const TVariant& p1, const TVariant& p2,
                      const TVariant& p3, TVariant& value) {
    if (name == "STOPREPORT") {
        // Ends the build after the band being printed, keeping its pages.
        if (TfrReport* report = CurReport()) report->StopReport();
    } else if (name == "NEWPAGE") {
        if (TfrRunBand* band = CurrentRunBand()) ++band->NewPageRequests;
    } else if (name == "NEWCOLUMN") {
        if (TfrRunBand* band = CurrentRunBand()) ++band->NewColumnRequests;
    } else if (name == "SHOWBAND") {
        if (TfrRunPage* page = frCurrentRunPage()) page->ShowBandByName(rtl::Trim(p1.AsString()));
    } else if (name == "INC") {
        StepVariable(p1, 1);
    } else if (name == "DEC") {
        StepVariable(p1, -1);
    } else if (name == "SETARRAY") {
        SetArray(p1, p2, p3);
    } else if (name == "GETARRAY") {
        value = GetArray(p1, p2);
    } else if (name.find('.') != std::string::npos) {
        // An Object.Method call: a Null or Unassigned result keeps the value already in `value`.
        auto [object, method] = ResolvePropertyOwner(name);
        if (object) {
            TVariant result = object->CallMethod(method, p1, p2, p3);
            if (!result.IsNull() && !result.IsUnassigned()) value = std::move(result);
        }
    }
}

// Any dotted name counts as known without checking that the object exists. Library lists are
// searched with the upper-cased name.
bool IsKnownFunction(const std::string& name) {
    const std::string upper = rtl::UpperCase(rtl::Trim(name));
    if (upper.find('.') != std::string::npos) return true;
    if (IsOneOf(kParserBuiltIns, upper) || IsOneOf(kReportFunctions, upper)) return true;
    for (const auto& library : frGlobals().Libraries)
        if (library->List().IndexOf(upper) >= 0) return true;
    return false;
}

// Starts at depth 0 and adds to the caller's list without clearing it; names already in the list
// are not added again.
void CollectUnknownFunctions(std::string_view expression, rtl::TStringList& names) {
    CollectUnknown(expression, names, 0);
}
