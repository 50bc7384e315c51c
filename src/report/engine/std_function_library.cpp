/*
 * Implements the two function libraries the expression language calls into: a standard library and
 * a one-function database library. Each constructor registers function names, whose registration
 * order gives the index `DoFunction` later switches on, and attaches designer descriptions loaded
 * from resource strings. Arguments arrive as unevaluated expression text and are run through the
 * global parser when a function needs them. Aggregates are handed to `CallAggregate` with their
 * raw arguments. INPUT and MESSAGEBOX go through optional GUI hooks and fall back to fixed answers
 * when none is set.
 */
#include "report/engine/std_function_library.h"

#include "platform/rtl/dateutils.h"
#include "platform/rtl/edit_mask.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/sysutils.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/engine/aggregates.h"
#include "report/engine/db_dataset.h"
#include "report/engine/globals.h"
#include "report/model/object_registry.h"
#include "report/model/report.h"

namespace {

// The values must keep the order of `kStdNames`, because the constructor registers names in that
// array's order and `DoFunction` switches on the resulting index; adding or moving one means
// changing both in step.
enum StdFunction {
    fnAvg,
    fnCount,
    fnDayOf,
    fnFormatDateTime,
    fnFormatFloat,
    fnFormatText,
    fnInput,
    fnLength,
    fnLowerCase,
    fnMax,
    fnMaxNum,
    fnMessageBox,
    fnMin,
    fnMinNum,
    fnMonthOf,
    fnNameCase,
    fnPos,
    fnSum,
    fnTrim,
    fnUpperCase,
    fnYearOf,
};

// In index order (the order of StdFunction).
const char* const kStdNames[] = {
    "AVG",        "COUNT",      "DAYOF",  "FORMATDATETIME", "FORMATFLOAT",
    "FORMATTEXT", "INPUT",      "LENGTH", "LOWERCASE",      "MAX",
    "MAXNUM",     "MESSAGEBOX", "MIN",    "MINNUM",         "MONTHOF",
    "NAMECASE",   "POS",        "SUM",    "TRIM",           "UPPERCASE",
    "YEAROF",
};

struct DescribedFunction {
    const char* name;
    int category;    // string identifier
    int description; // string identifier
};

// What the designer's function picker shows, with the parser's built-ins,
// operators, system variables and interpreter names among them.
const DescribedFunction kStdDescriptions[] = {
    {"AVG", frsCategoryAggregates, 55360},
    {"COUNT", frsCategoryAggregates, 55361},
    {"MAX", frsCategoryAggregates, 55368},
    {"MIN", frsCategoryAggregates, 55369},
    {"SUM", frsCategoryAggregates, 55374},
    {"DAYOF", frsCategoryDateTime, 55362},
    {"MONTHOF", frsCategoryDateTime, 55370},
    {"STRTODATE", frsCategoryDateTime, 55372},
    {"STRTOTIME", frsCategoryDateTime, 55373},
    {"YEAROF", frsCategoryDateTime, 55377},
    {"DATE", frsCategoryDateTime, 55391},
    {"TIME", frsCategoryDateTime, 55392},
    {"FORMATDATETIME", frsCategoryString, 55363},
    {"FORMATFLOAT", frsCategoryString, 55364},
    {"FORMATTEXT", frsCategoryString, 55416},
    {"LENGTH", frsCategoryString, 55366},
    {"LOWERCASE", frsCategoryString, 55367},
    {"NAMECASE", frsCategoryString, 55371},
    {"TRIM", frsCategoryString, 55375},
    {"UPPERCASE", frsCategoryString, 55376},
    {"POS", frsCategoryString, 55414},
    {"COPY", frsCategoryString, 55379},
    {"STR", frsCategoryString, 55381},
    {"INPUT", frsCategoryOther, 55365},
    {"MESSAGEBOX", frsCategoryOther, 55415},
    {"IF", frsCategoryOther, 55378},
    {"PAGE#", frsCategoryOther, 55390},
    {"LINE#", frsCategoryOther, 55393},
    {"LINETHROUGH#", frsCategoryOther, 55394},
    {"COLUMN#", frsCategoryOther, 55395},
    {"TOTALPAGES", frsCategoryOther, 55396},
    {"MAXNUM", frsCategoryMath, 55412},
    {"MINNUM", frsCategoryMath, 55413},
    {"MOD", frsCategoryMath, 55380},
    {"ROUND", frsCategoryMath, 55385},
    {"FRAC", frsCategoryMath, 55386},
    {"INT", frsCategoryMath, 55387},
    {"NOT", frsCategoryLogical, 55382},
    {"AND", frsCategoryLogical, 55383},
    {"OR", frsCategoryLogical, 55384},
    {"TRUE", frsCategoryLogical, 55388},
    {"FALSE", frsCategoryLogical, 55389},
    {"MROK", frsCategoryInterpreter, 55397},
    {"MRCANCEL", frsCategoryInterpreter, 55398},
    {"CURY", frsCategoryInterpreter, 55399},
    {"FREESPACE", frsCategoryInterpreter, 55400},
    {"FINALPASS", frsCategoryInterpreter, 55401},
    {"PAGEHEIGHT", frsCategoryInterpreter, 55402},
    {"PAGEWIDTH", frsCategoryInterpreter, 55403},
    {"PROGRESS", frsCategoryInterpreter, 55404},
    {"MODALRESULT", frsCategoryInterpreter, 55405},
    {"STOPREPORT", frsCategoryInterpreter, 55406},
    {"NEWPAGE", frsCategoryInterpreter, 55407},
    {"NEWCOLUMN", frsCategoryInterpreter, 55408},
    {"SHOWBAND", frsCategoryInterpreter, 55409},
    {"INC", frsCategoryInterpreter, 55410},
    {"DEC", frsCategoryInterpreter, 55411},
    {"REPORTCOMMENT", frsCategoryReportInfo, 55623},
    {"REPORTNAME", frsCategoryReportInfo, 55624},
    {"REPORTAUTOR", frsCategoryReportInfo, 55625},
    {"VMAJOR", frsCategoryReportInfo, 55626},
    {"VMINOR", frsCategoryReportInfo, 55627},
    {"VRELEASE", frsCategoryReportInfo, 55628},
    {"VBUILD", frsCategoryReportInfo, 55629},
    {"REPORTDATE", frsCategoryReportInfo, 55630},
    {"REPORTLASTCHANGE", frsCategoryReportInfo, 55631},
};

constexpr int kFieldIsNullDescription = 55621;

// Each call parses and runs the argument text again, so a function that evaluates the same
// argument twice would also repeat its side effects (such as an INPUT inside it).
rtl::TVariant Evaluate(const rtl::TVariant& argument) {
    return frGlobals().Parser.Evaluate(argument.AsString());
}

std::string TextOf(const rtl::TVariant& argument) {
    return Evaluate(argument).AsString();
}

// `DecodeDate` fills year, month and day in that order, so `part` 0 is the year, 1 the month and 2
// the day; for a date in March, MONTHOF passes 1 and gets 3.
int DatePart(const rtl::TVariant& argument, int part) {
    int parts[3];
    rtl::DecodeDate(Evaluate(argument).AsDate(), parts[0], parts[1], parts[2]);
    return parts[part];
}

// Only the very first character of the whole text is raised, not the start of each word: "jOHN
// SMITH" becomes "John smith". Empty text stays empty.
std::string NameCase(const std::string& text) {
    std::string s = rtl::AnsiLowerCase(text);
    if (!s.empty()) s.replace(0, 1, rtl::AnsiUpperCase(s.substr(0, 1)));
    return s;
}

// Without a hook no prompt appears and the default text is the result. The hook is given an empty
// caption.
rtl::TVariant InputBox(const std::string& prompt, const std::string& defaultText) {
    if (const auto& input = frGuiHooks().InputBox)
        return rtl::TVariant(input("", prompt, defaultText));
    return rtl::TVariant(defaultText);
}

// Without a hook the box counts as answered with its first button, so unattended runs still get a
// definite identifier.
rtl::TVariant MessageBox(const std::string& text, const std::string& title, int flags) {
    if (const auto& box = frGuiHooks().MessageBox) return rtl::TVariant(box(text, title, flags));
    return rtl::TVariant(frFirstButtonOf(flags));
}

} // namespace

// Only the low four bits choose the button set; for example, flags 0x24 give 4, a yes/no box, so
// the answer is `frIdYes`. The values 0, 1 and 7 to 15 all fall through to OK.
int frFirstButtonOf(int flags) {
    switch (flags & frmbButtonsMask) {
    case 2: // abort, retry, ignore
        return frIdAbort;
    case 3: // yes, no, cancel
    case 4: // yes, no
        return frIdYes;
    case 5: // retry, cancel
        return frIdRetry;
    case 6: // cancel, try again, continue
        return frIdCancel;
    default: // OK, OK and cancel
        return frIdOk;
    }
}

// Names from the description table that are not in `kStdNames` (IF, COPY, CURY and so on) only get
// text in the picker; describing a name does not make this library evaluate it.
TfrStdFunctionLibrary::TfrStdFunctionLibrary() {
    for (const char* name : kStdNames) AddFunction(name);
    for (const DescribedFunction& d : kStdDescriptions)
        DescribeFunction(d.name, LoadResourceString(d.category), LoadResourceString(d.description));
}

void TfrStdFunctionLibrary::DoFunction(int index, const rtl::TVariant& p1, const rtl::TVariant& p2,
                                       const rtl::TVariant& p3, rtl::TVariant& value) {
    using V = rtl::TVariant;
    // Every `StdFunction` value has a case, so the default is reached only for an index outside
    // the enum, and it leaves `value` unchanged.
    switch (index) {
    // The aggregates get `p1` to `p3` as unevaluated text and leave their interpretation to
    // `CallAggregate`.
    case fnAvg:
        CallAggregate(agAvg, p1, p2, p3, value);
        break;
    case fnCount:
        CallAggregate(agCount, p1, p2, p3, value);
        break;
    case fnMax:
        CallAggregate(agMax, p1, p2, p3, value);
        break;
    case fnMin:
        CallAggregate(agMin, p1, p2, p3, value);
        break;
    case fnSum:
        CallAggregate(agSum, p1, p2, p3, value);
        break;
    case fnDayOf:
        value = V(DatePart(p1, 2));
        break;
    case fnMonthOf:
        value = V(DatePart(p1, 1));
        break;
    case fnYearOf:
        value = V(DatePart(p1, 0));
        break;
    // The pattern is evaluated before the second argument, which is then converted with `AsDate`;
    // a value that cannot convert raises its error to the expression's caller.
    case fnFormatDateTime: {
        const std::string pattern = TextOf(p1);
        value = V(rtl::FormatDateTime(pattern, Evaluate(p2).AsDate()));
        break;
    }
    case fnFormatFloat: {
        const std::string pattern = TextOf(p1);
        value = V(rtl::FormatFloat(pattern, Evaluate(p2).AsDouble()));
        break;
    }
    case fnFormatText: {
        // Only the pattern comes from the expression; the fixed ";0; " suffix supplies the
        // remaining fields of the edit mask.
        const std::string mask = TextOf(p1) + ";0; ";
        value = V(rtl::FormatMaskText(mask, TextOf(p2)));
        break;
    }
    case fnInput: {
        const std::string prompt = TextOf(p1);
        value = InputBox(prompt, TextOf(p2));
        break;
    }
    case fnLength:
        // This counts the bytes of the evaluated text, so a multi-byte character counts more than
        // once.
        value = V(static_cast<int>(TextOf(p1).size()));
        break;
    case fnLowerCase:
        value = V(rtl::AnsiLowerCase(TextOf(p1)));
        break;
    case fnUpperCase:
        value = V(rtl::AnsiUpperCase(TextOf(p1)));
        break;
    case fnNameCase:
        value = V(NameCase(TextOf(p1)));
        break;
    // Comparison uses `TVariant`'s own operators; when the two values are equal, MAXNUM (and
    // MINNUM below) returns the second argument.
    case fnMaxNum: {
        V a = Evaluate(p1);
        V b = Evaluate(p2);
        value = a > b ? std::move(a) : std::move(b);
        break;
    }
    case fnMinNum: {
        V a = Evaluate(p1);
        V b = Evaluate(p2);
        value = a < b ? std::move(a) : std::move(b);
        break;
    }
    case fnMessageBox: {
        const std::string text = TextOf(p1);
        const std::string title = TextOf(p2);
        // The third argument is read as an integer and holds the button flags; the result is the
        // identifier of the button pressed, or of the first button when no hook is set.
        value = MessageBox(text, title, Evaluate(p3).AsInteger());
        break;
    }
    case fnPos: {
        const std::string sub = TextOf(p1);
        // The first argument is the text searched for and the second is the text searched in.
        value = V(rtl::Pos(sub, TextOf(p2)));
        break;
    }
    case fnTrim:
        value = V(rtl::Trim(TextOf(p1)));
        break;
    default:
        break;
    }
}

// FIELDISNULL is the only name registered here, so it gets index 0, the one `DoFunction` accepts.
TDatabaseFunctionLibrary::TDatabaseFunctionLibrary() {
    AddFunction("FIELDISNULL");
    DescribeFunction("FIELDISNULL", LoadResourceString(frsCategoryDatabase),
                     LoadResourceString(kFieldIsNullDescription));
}

void TDatabaseFunctionLibrary::DoFunction(int index, const rtl::TVariant& p1, const rtl::TVariant&,
                                          const rtl::TVariant&, rtl::TVariant& value) {
    if (index != 0) return;
    const std::string text = TextOf(p1);
    const TfrReport* report = CurReport();
    // A default data set is looked up only when the current report uses the default data set name;
    // otherwise `FindDataField` starts from null.
    db::TADOQuery* dataSet = report && report->UseDefaultDataSetName ? DefaultDataSet() : nullptr;
    std::string fieldName;
    try {
        FindDataField(text, dataSet, fieldName);
    } catch (const EClassNotFound&) {
        // A field that cannot be found counts as null.
        value = rtl::TVariant(true);
        return;
    }
    // A missing data set or an empty field name also counts as null, so the function always gives
    // a boolean.
    if (!dataSet || fieldName.empty()) {
        value = rtl::TVariant(true);
        return;
    }
    // Evaluating FIELDISNULL opens a closed data set as a side effect, so that `FindField` can
    // look the field up.
    if (!dataSet->Active()) dataSet->Open();
    const db::TField* field = dataSet->FindField(fieldName);
    // A field the opened data set lacks counts as null in the same way as a field holding null.
    value = rtl::TVariant(!field || field->IsNull());
}

void frRegisterStandardLibraries(TfrGlobals& language) {
    // The standard library is added before the database library.
    language.AddLibrary(frLibraryClass<TfrStdFunctionLibrary>());
    language.AddLibrary(frLibraryClass<TDatabaseFunctionLibrary>());
}
