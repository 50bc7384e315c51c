/*
 * Gives values to names for the report being built, routes script assignments, and turns a memo's
 * value into display text. ResolveValue tries its sources in a fixed order and, as a last resort,
 * evaluates the name itself as an expression, using a recursion guard kept in the shared build
 * state. AssignVariableValue applies a matching order for writes. GetFormattedValue strips an
 * optional " #" format suffix, resolves the value and stores it as the build's CurrentValue.
 * FormatValue then unpacks the format code and picks number, date-time or boolean text. Most
 * lookups read process-wide build state, so results depend on where the build is.
 */
#include "report/engine/report_values.h"

#include "platform/rtl/dateutils.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/locale.h"
#include "platform/rtl/scoped_restore.h"
#include "platform/rtl/sysutils.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/engine/globals.h"
#include "report/engine/memo_layout.h"
#include "report/engine/parser.h"
#include "report/engine/run_band.h"
#include "report/model/memo_view.h"
#include "report/model/object.h"
#include "report/model/report.h"

#include <cctype>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

using rtl::TVariant;

namespace {

enum class SystemVariable {
    Value,
    Page,
    Date,
    Time,
    Line,
    LineThrough,
    Column,
    Current,
    TotalPages,
    ReportComment,
    ReportName,
    ReportAuthor,
    VersionMajor,
    VersionMinor,
    VersionRelease,
    VersionBuild,
    ReportDate,
    ReportLastChange,
    CalcWidth,
};

// Built once, on first use. Keys are matched exactly, so "page#" finds nothing.
const std::unordered_map<std::string_view, SystemVariable>& SystemVariables() {
    static const std::unordered_map<std::string_view, SystemVariable> names = {
        {"VALUE", SystemVariable::Value},
        {"PAGE#", SystemVariable::Page},
        {"DATE", SystemVariable::Date},
        {"TIME", SystemVariable::Time},
        {"LINE#", SystemVariable::Line},
        {"LINETHROUGH#", SystemVariable::LineThrough},
        {"COLUMN#", SystemVariable::Column},
        {"CURRENT#", SystemVariable::Current},
        {"TOTALPAGES", SystemVariable::TotalPages},
        {"REPORTCOMMENT", SystemVariable::ReportComment},
        {"REPORTNAME", SystemVariable::ReportName},
        {"REPORTAUTOR", SystemVariable::ReportAuthor},
        {"VMAJOR", SystemVariable::VersionMajor},
        {"VMINOR", SystemVariable::VersionMinor},
        {"VRELEASE", SystemVariable::VersionRelease},
        {"VBUILD", SystemVariable::VersionBuild},
        {"REPORTDATE", SystemVariable::ReportDate},
        {"REPORTLASTCHANGE", SystemVariable::ReportLastChange},
        {"CALCWIDTH", SystemVariable::CalcWidth},
    };
    return names;
}

TfrRunBand* CurrentRunBand() {
    return dynamic_cast<TfrRunBand*>(frBuildState().CurrentBand);
}

// The band whose counters LINE# and LINETHROUGH# show: the current band, or
// the first of its chain when it walks no data set.
const TfrRunBand* CounterBand() {
    // Example: a footer band with no data set shows the counters of the first band of its chain;
    // without such a band it falls back to its own.
    const TfrRunBand* band = CurrentRunBand();
    if (band && !band->HasDataSet())
        if (const TfrRunBand* first = band->FirstBand()) return first;
    return band;
}

// Returns false with `value` untouched when the name is not a system variable. Without a report,
// texts read as "", numbers as 0 and dates as 0.0.
bool SystemValue(const TfrReport* report, const std::string& name, TVariant& value) {
    const auto& names = SystemVariables();
    const auto it = names.find(name);
    if (it == names.end()) return false;
    const TfrBuildState& build = frBuildState();
    const TfrRunPage* page = frCurrentRunPage();
    auto text = [&](std::string TfrReport::*field) {
        return TVariant(report ? report->*field : std::string());
    };
    switch (it->second) {
    case SystemVariable::Value:
        value = build.CurrentValue;
        break;
    case SystemVariable::Page:
        // PageNo counts from 0, so the first sheet shows PAGE# 1.
        value = TVariant(build.PageNo + 1);
        break;
    case SystemVariable::Date:
        value = TVariant::Date(build.BuildDate);
        break;
    case SystemVariable::Time:
        value = TVariant::Date(build.BuildTime);
        break;
    case SystemVariable::Line: {
        const TfrRunBand* band = CounterBand();
        value = TVariant(band ? band->LineNo : 0);
        break;
    }
    case SystemVariable::LineThrough: {
        const TfrRunBand* band = CounterBand();
        value = TVariant(band ? band->LineThroughNo : 0);
        break;
    }
    case SystemVariable::Column:
        value = TVariant(page ? page->CrossColumnNo() : 0);
        break;
    case SystemVariable::Current:
        value = TVariant(page ? page->RecordNo() : 0);
        break;
    case SystemVariable::TotalPages:
        value = TVariant(report ? report->TotalPages : 0);
        break;
    case SystemVariable::ReportComment:
        value = text(&TfrReport::InfoComment);
        break;
    case SystemVariable::ReportName:
        value = text(&TfrReport::InfoName);
        break;
    case SystemVariable::ReportAuthor:
        value = text(&TfrReport::InfoAuthor);
        break;
    case SystemVariable::VersionMajor:
        value = text(&TfrReport::InfoVersionMajor);
        break;
    case SystemVariable::VersionMinor:
        value = text(&TfrReport::InfoVersionMinor);
        break;
    case SystemVariable::VersionRelease:
        value = text(&TfrReport::InfoVersionRelease);
        break;
    case SystemVariable::VersionBuild:
        value = text(&TfrReport::InfoVersionBuild);
        break;
    case SystemVariable::ReportDate:
        value = TVariant::Date(report ? report->InfoCreated : 0.0);
        break;
    case SystemVariable::ReportLastChange:
        value = TVariant::Date(report ? report->InfoChanged : 0.0);
        break;
    case SystemVariable::CalcWidth:
        value = TVariant(CalcWidthValue(build.CurrentObject));
        break;
    }
    return true;
}

bool HasProperty(TfrObject& object, const std::string& property) {
    return object.FindProperty(property) || object.Properties().Find(property);
}

bool StartsWithDigit(std::string_view s) {
    return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0]));
}

// The decimals written after a separator: the leading digits, 0 when none.
int LeadingNumber(std::string_view s) {
    int n = 0;
    for (const char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        n = n * 10 + (c - '0');
        if (n > 255) return 255;
    }
    return n;
}

// A zero low byte means "no separator chosen" and falls back to the locale's decimal separator.
unsigned char SeparatorOf(int32_t formatCode) {
    const auto separator = static_cast<unsigned char>(formatCode & 0xFF);
    return separator ? separator
                     : static_cast<unsigned char>(rtl::FormatSettings().DecimalSeparator);
}

// For decimals 2, index 0 uses "##0.##", so 1.5 shows as "1.5". Index 1 always writes 2 decimals,
// and indexes 2 and 3 add thousands grouping. Any other index raises EfrError, which FormatValue
// catches.
std::string NumberText(double x, int index, int decimals, const std::string& formatText) {
    switch (index) {
    case 0:
        return rtl::FormatFloat("##0." + std::string(static_cast<std::size_t>(decimals), '#'), x);
    case 1:
        return rtl::FloatToStrF(x, rtl::TFloatFormat::ffFixed, 15, decimals);
    case 2:
        return rtl::FormatFloat("#,##0." + std::string(static_cast<std::size_t>(decimals), '#'), x);
    case 3:
        return rtl::FloatToStrF(x, rtl::TFloatFormat::ffNumber, 15, decimals);
    case kCustomFormatIndex:
        return rtl::FormatFloat(formatText, x);
    default:
        throw EfrError("format index");
    }
}

std::string DateTimeText(double t, int category, int index, const std::string& formatText) {
    if (index == kCustomFormatIndex) return rtl::FormatDateTime(formatText, t);
    if (index < 0 || index > 3) throw EfrError("format index");
    const TfrGlobals& g = frGlobals();
    const auto slot = static_cast<std::size_t>(index);
    // Indexes 0 to 3 pick one of four global patterns; fcDate selects the date list and any other
    // category selects the time list.
    return rtl::FormatDateTime(category == fcDate ? g.DateFormats[slot] : g.TimeFormats[slot], t);
}

std::string BooleanText(const TVariant& value, int index, const std::string& formatText) {
    std::string pattern;
    if (index >= 0 && index < 4)
        pattern = frGlobals().BooleanFormats[static_cast<std::size_t>(index)];
    else if (index == kCustomFormatIndex)
        pattern = formatText;
    else
        throw EfrError("format index");
    // "false;true": without a semicolon the whole text is the true text.
    const int semicolon = rtl::Pos(";", pattern);
    // Any nonzero integer counts as true. Example: "No;Yes" has its semicolon at position 3, so
    // true copies from position 4 ("Yes") and false copies positions 1 to 2 ("No").
    return value.AsInteger() != 0
               ? rtl::Copy(pattern, semicolon + 1, static_cast<int>(pattern.size()))
               : rtl::Copy(pattern, 1, semicolon - 1);
}

} // namespace

void ResolveValue(const std::string& name, TVariant& value) {
    TfrReport* report = CurReport();
    TfrGlobals& g = frGlobals();
    TfrBuildState& build = frBuildState();

    // Cleared so that content the caller passed in is not mistaken for the hook's answer.
    value = TVariant();
    if (report && report->OnGetValue) {
        report->OnGetValue(name, value);
        if (!value.IsUnassigned()) return;
    }

    value = TVariant(0);
    if (report && report->Dictionary->IsVariable(name)) {
        value = report->Dictionary->GetValue(name);
        return;
    }

    if (SystemValue(report, name, value)) return;

    if (const int i = g.ScriptVariables.IndexOf(name); i >= 0) {
        value = g.ScriptVariables.Value(i);
        return;
    }

    // Reset to Unassigned so that a name ResolveSpecialValue does not know can be told apart; the
    // 0 set above would look like an answer.
    value = TVariant();
    ResolveSpecialValue(name, value);
    if (!value.IsUnassigned()) return;

    // Anything else is an expression of its own ([Price * 2]); a name that
    // comes back to itself is unknown.
    if (name == build.RecursionGuard) {
        if (build.CollectingAggregates) return;
        throw EParserError(LoadResourceString(frsUndefinedSymbol) + " \"" + name + "\"");
    }
    // Only the innermost name is guarded; the previous guard comes back when this evaluation ends.
    rtl::ScopedRestore<std::string> guard(build.RecursionGuard, name);
    value = g.Parser.Evaluate(name);
}

void ResolveSpecialValue(const std::string& name, TVariant& value) {
    const TfrRunPage* page = frCurrentRunPage();
    if (name == "CURY") {
        value = TVariant(page ? page->CurrentY() : 0);
    } else if (name == "FREESPACE") {
        // Example: BottomY 1000 and CurrentY 400 give a FREESPACE of 600.
        value = TVariant(page ? page->BottomY() - page->CurrentY() : 0);
    } else if (name == "FINALPASS") {
        const TfrReport* report = CurReport();
        value = TVariant(report && report->FinalPass);
    } else if (name == "PAGEHEIGHT") {
        value = TVariant(page ? page->BottomY() : 0);
    } else if (name == "PAGEWIDTH") {
        const TfrViewPage* viewPage = frBuildState().CurrentPage;
        value = TVariant(page ? page->PageWidth() : viewPage ? viewPage->PageWidth() : 0);
    } else if (name.find('.') == std::string::npos || !ReadObjectProperty(name, value)) {
        const TfrVariables& constants = frGlobals().EngineConstants;
        if (const int i = constants.IndexOf(name); i >= 0) value = constants.Value(i);
    }
}

bool ReadObjectProperty(const std::string& name, TVariant& value) {
    auto [object, property] = ResolvePropertyOwner(name);
    if (!object || !HasProperty(*object, property)) return false;
    value = object->ReadProperty(property);
    return true;
}

void AssignVariableValue(const std::string& name, const TVariant& value) {
    TfrGlobals& g = frGlobals();
    if (const int i = g.ScriptVariables.IndexOf(name); i >= 0) {
        g.ScriptVariables.SetValue(i, value);
        return;
    }
    TfrReport* report = CurReport();
    if (report && report->Dictionary->IsVariable(name)) {
        report->Dictionary->Variables.SetVariable(name, value);
        return;
    }
    TfrRunPage* page = frCurrentRunPage();
    if (rtl::SameText(name, "MODALRESULT")) {
        if (page && page->IsDialogPage()) page->SetModalResult(value.AsInteger());
        return;
    }
    if (rtl::SameText(name, "CURY")) {
        // The flag is set only when a NEWPAGE or NEWCOLUMN request is already pending on the band.
        // That lets DrawBand put CurY back after making the breaks.
        if (TfrRunBand* band = CurrentRunBand();
            band && (band->NewPageRequests > 0 || band->NewColumnRequests > 0))
            band->CurYSetByScript = true;
        if (page) page->SetCurrentY(value.AsInteger());
        return;
    }
    // Neither PROGRESS nor MODALRESULT is stored. PROGRESS sets the progress detail text and lets
    // pending messages run so the window can repaint.
    if (rtl::SameText(name, "PROGRESS")) {
        const TfrGuiHooks& gui = frGuiHooks();
        if (gui.SetProgressDetail) gui.SetProgressDetail(value.AsString());
        if (gui.ProcessMessages) gui.ProcessMessages();
        return;
    }
    auto [object, property] = ResolvePropertyOwner(name);
    if (object && HasProperty(*object, property)) {
        object->WriteProperty(property, value);
        return;
    }
    // A name matching no rule becomes a new script variable; for example, a misspelt property name
    // is stored this way.
    g.ScriptVariables.SetVariable(name, value);
}

// Example: "Price #N10,2". The last mark is the ',' at index 3, so the separator is ','. Decimals
// come from after the mark (2), the digits before it are dropped, and the expression becomes
// "Price".
bool SplitFormatSuffix(std::string& expression, int32_t& formatCode, std::string& formatText) {
    const std::size_t at = expression.find(" #");
    if (at == std::string::npos) return false;
    std::string suffix = expression.substr(at + 2);
    expression.resize(at);
    // A bare "#2" is read as "N2": with no mark, the separator comes from the code passed in and
    // decimals = 2.
    if (StartsWithDigit(suffix)) suffix.insert(0, 1, 'N');
    const char kind = suffix.empty() ? '\0' : suffix[0];
    switch (kind) {
    case 'N':
    case 'n': {
        // The last ',', '-' or '.' is the decimal separator.
        const std::size_t mark = suffix.find_last_of(",-.");
        const bool hasMark = mark != std::string::npos && mark > 0;
        const unsigned char separator =
            hasMark ? static_cast<unsigned char>(suffix[mark]) : SeparatorOf(formatCode);
        const std::string rest = suffix.substr(1);
        if (StartsWithDigit(rest)) {
            const int decimals = LeadingNumber(hasMark ? suffix.substr(mark + 1) : rest);
            formatCode = frFormatCode(fcNumber, 1, decimals, separator);
        } else {
            // Example: "N#0-00" gives separator '-' and pattern "#0.00". The mark inside the
            // pattern becomes '.', the pattern's own decimal point, while the chosen separator
            // goes into the code.
            formatText = rest;
            if (hasMark) formatText[mark - 1] = '.';
            formatCode = frFormatCode(fcNumber, kCustomFormatIndex, 0, separator);
        }
        break;
    }
    case 'B':
    case 'b':
        formatCode = frFormatCode(fcBoolean, kCustomFormatIndex, 0, SeparatorOf(formatCode));
        formatText = suffix.substr(1);
        break;
    case 'D':
    case 'd':
    case 'T':
    case 't':
        // D and T both give a custom date code; FormatValue sends fcDate and fcTime down the same
        // path.
        formatCode = frFormatCode(fcDate, kCustomFormatIndex, 0, SeparatorOf(formatCode));
        formatText = suffix.substr(1);
        break;
    // This includes an empty suffix ("X #"). The format code is kept and the format text is
    // replaced.
    default:
        formatText = suffix;
        break;
    }
    return true;
}

std::string GetFormattedValue(const std::string& expression) {
    TfrBuildState& g = frBuildState();
    const auto* view = dynamic_cast<const TfrView*>(g.CurrentObject);
    int32_t formatCode = view ? view->FormatCode : 0;
    std::string formatText = view ? view->FormatText : std::string();
    std::string text = expression;
    SplitFormatSuffix(text, formatCode, formatText);

    g.CurrentExpression = text;
    // VALUE reads CurrentValue, so while the expression is being resolved, VALUE inside it gives
    // 0.
    g.CurrentValue = TVariant(0);
    TVariant value;
    ResolveValue(text, value);
    g.CurrentValue = value;

    const auto* memo = dynamic_cast<const TfrMemoView*>(view);
    // A non-text zero becomes blank text, which FormatValue shows as "".
    if (memo && (memo->Flags & flHideZeros) && !g.CurrentValue.IsString()) {
        try {
            if (g.CurrentValue == TVariant(0)) g.CurrentValue = TVariant(std::string());
        } catch (const EfrError&) {
            // A value that cannot be compared with 0 is shown as it is.
        }
    }
    // The value is still recorded in CurrentValue; only the text is skipped.
    if (g.CollectingAggregates) return {};
    return FormatValue(g.CurrentValue, formatCode, formatText);
}

std::string FormatValue(const TVariant& value, int32_t formatCode, const std::string& formatText) {
    if (value.IsUnassigned() || value.IsNull()) return {};
    if (value.IsString() && rtl::Trim(value.RawString()).empty()) return {};
    // Example: frFormatCode(fcNumber, 1, 2, ',') unpacks to category 1, index 1 and decimals 2,
    // that is fixed notation with two decimals.
    const int category = (formatCode >> 24) & 0x0F;
    const int index = (formatCode >> 16) & 0xFF;
    const int decimals = (formatCode >> 8) & 0xFF;
    // Text that is no number or date shows as it is. Checked before
    // converting, as labels often show text through a number format and an
    // exception per record is dear.
    const bool text = value.IsString();
    int whole = 0;
    double real = 0;
    try {
        switch (category) {
        case fcNumber: {
            rtl::DecimalSeparatorScope separator(static_cast<char>(SeparatorOf(formatCode)));
            // Parsing uses the format's separator, so with ',' the text "3,5" counts as a number,
            // while "N/A" is shown unchanged.
            if (text && !rtl::TryStrToInt(value.RawString(), whole) &&
                !rtl::TryStrToFloat(value.RawString(), real))
                return value.RawString();
            return NumberText(value.AsDouble(), index, decimals, formatText);
        }
        case fcDate:
        case fcTime:
            if (text && !rtl::TryStrToDateTime(value.RawString(), real)) return value.RawString();
            return DateTimeText(value.AsDate(), category, index, formatText);
        case fcBoolean:
            return BooleanText(value, index, formatText);
        default:
            // Category 0 and the unused values 5 to 15 show the value's plain text.
            return value.AsString();
        }
    } catch (const EfrError&) {
        // Formatting never fails a memo: a value its format refuses, or a
        // format code naming no format, shows as plain text.
        return value.AsString();
    }
}

// Example: under a '.' locale "3,5" becomes "3.5", which reads as 3.5. "1.234,5" ends up with two
// marks, fails to convert, and the error names the text as typed.
double frStrToFloat(const std::string& text) {
    std::string number = rtl::Trim(text);
    const char mark = rtl::FormatSettings().DecimalSeparator;
    for (char& c : number)
        if (c == ',' || c == '.') c = mark;
    try {
        return rtl::StrToFloat(number);
    } catch (const rtl::EConvertError&) {
        // The message names what was typed, not the number made of it.
        throw rtl::EConvertError("'" + text + "' is not a valid floating point value");
    }
}
