/*
 * Aggregate totals are registered before a page forms and kept up to date while it forms.
 * RegisterBandAggregates sets CollectingAggregates and scans each footer-like band's script and
 * memo text for SUM, AVG, MIN, MAX and COUNT calls. It then evaluates each call, so CallAggregate
 * hands it to RegisterCall, which creates an accumulator in the target data band. While rows
 * print, AccumulateRow folds each record into the data band's accumulators, and ResetAggregates
 * returns a footer's accumulators to their start values. Evaluating a call outside registration
 * goes to ReadTotal, which rebuilds the same key and reads the accumulator.
 */
#include "report/engine/aggregates.h"

#include "platform/rtl/scoped_restore.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/char_class.h"
#include "report/core/process_state.h"
#include "report/engine/globals.h"
#include "report/engine/parser.h"
#include "report/engine/run_band.h"
#include "report/model/report.h"
#include "report/model/view.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Every key field, the last one included, ends with this byte, so ParseKey can require a trailing
// separator and split on it.
constexpr char kFieldEnd = '\x01';
// MIN starts above every value it may meet.
constexpr double kMinStart = 1e300;

// MIN starts high so that the first value it meets replaces the start value. The other four start
// at 0, so SUM and COUNT begin empty.
rtl::TVariant StartValue(int code) {
    return code == agMin ? rtl::TVariant(kMinStart) : rtl::TVariant(0);
}

// The names the function splitter looks for. The list is a static, so every splitter shares one
// copy.
const rtl::TStringList& AggregateNames() {
    static const rtl::TStringList names{"AVG", "COUNT", "MAX", "MIN", "SUM"};
    return names;
}

// The five codes are contiguous (11 to 15), so one range check covers them all. ParseKey uses this
// check to tell a code field from a column or band field.
bool IsAggregateCode(int code) {
    return code >= agSum && code <= agCount;
}

// The match ignores case and surrounding blanks, so " sum " gives agSum. Anything else gives 0,
// which is no aggregate code, so callers can test !code.
int CodeOfName(const std::string& name) {
    const std::string upper = rtl::UpperCase(rtl::Trim(name));
    if (upper == "SUM") return agSum;
    if (upper == "MIN") return agMin;
    if (upper == "MAX") return agMax;
    if (upper == "AVG") return agAvg;
    if (upper == "COUNT") return agCount;
    return 0;
}

// The footer-like band types a data band of each type totals for, in the
// order registration scans them.
const std::vector<int>& FooterTypes(int dataType) {
    // A deeper data level also feeds the footers of its own level and of every level above it. A
    // cross data band feeds only the cross footer. Any other type gets the empty list, so
    // RegisterForDataBand scans no footer for it.
    static const std::vector<int> master = {btPageFooter, btColumnFooter, btMasterFooter,
                                            btGroupFooter, btReportSummary};
    static const std::vector<int> detail = {btPageFooter,   btColumnFooter, btMasterFooter,
                                            btDetailFooter, btGroupFooter,  btReportSummary};
    static const std::vector<int> subDetail = {btPageFooter,   btColumnFooter,    btMasterFooter,
                                               btDetailFooter, btSubDetailFooter, btGroupFooter,
                                               btReportSummary};
    static const std::vector<int> cross = {btCrossFooter};
    static const std::vector<int> none;
    switch (dataType) {
    case btMasterData:
        return master;
    case btDetailData:
        return detail;
    case btSubDetailData:
        return subDetail;
    case btCrossData:
        return cross;
    default:
        return none;
    }
}

// The data band type a footer-like band totals when its aggregate names none.
int DefaultDataType(int bandType) {
    // Any type not listed gets -1, and RegisterCall then ignores that band's calls that name no
    // data band.
    switch (bandType) {
    case btReportSummary:
    case btPageFooter:
    case btMasterFooter:
    case btGroupFooter:
        return btMasterData;
    case btDetailFooter:
        return btDetailData;
    case btSubDetailFooter:
        return btSubDetailData;
    case btCrossFooter:
        return btCrossData;
    default:
        return -1;
    }
}

// A band with cross-tab cells keeps one set of accumulators per column,
// except the cross-tab footer, which is the column total itself.
bool KeepsColumns(const TfrRunBand& band) {
    return band.HasCrossObjects() && band.BandType() != btCrossFooter;
}

// The fields ParseKey recovers from a key. Code holds the raw byte value, 11 to 15.
struct AggregateKey {
    std::string Column; // empty for a key without a column field
    std::string Band;
    int Code = 0;
    std::string Expression;
    std::string Flag;
};

// For example, band "Footer1", SUM, expression "[Price]" and an empty flag give "Footer1", byte 1,
// byte 11, byte 1, "[Price]", byte 1, then byte 1 again for the empty flag. A column field is
// prepended separately.
std::string MakeKey(const std::string& band, int code, const std::string& expression,
                    const std::string& flag) {
    std::string key;
    key.reserve(band.size() + expression.size() + flag.size() + 6);
    key += band;
    key += kFieldEnd;
    key += static_cast<char>(code);
    key += kFieldEnd;
    key += expression;
    key += kFieldEnd;
    key += flag;
    key += kFieldEnd;
    return key;
}

// Fields from both ends, so an expression holding byte 1 still parses.
bool ParseKey(const std::string& key, AggregateKey& out) {
    // A key must end with the separator. Stripping it makes the last separator in the body the
    // start of the flag field.
    if (key.empty() || key.back() != kFieldEnd) return false;
    const std::string body = key.substr(0, key.size() - 1);
    // The flag is everything after the last separator, so only the expression may itself contain
    // byte 1.
    const std::size_t flagStart = body.rfind(kFieldEnd);
    if (flagStart == std::string::npos) return false;
    out.Flag = body.substr(flagStart + 1);
    std::vector<std::string> head;
    std::size_t from = 0;
    // Up to three leading fields are read, never past the flag separator: band and code, or
    // column, band and code.
    for (int k = 0; k < 3; ++k) {
        const std::size_t end = body.find(kFieldEnd, from);
        if (end == std::string::npos || end > flagStart) break;
        head.push_back(body.substr(from, end - from));
        from = end + 1;
    }
    auto isCode = [](const std::string& field) {
        return field.size() == 1 && IsAggregateCode(static_cast<unsigned char>(field[0]));
    };
    std::size_t codeField;
    // Without a column, head[1] is the code byte. With a column, as in "0", "Footer1", byte 11,
    // head[1] is the band name and head[2] the code.
    if (head.size() >= 2 && isCode(head[1])) {
        out.Column.clear();
        out.Band = head[0];
        codeField = 1;
    } else if (head.size() == 3 && isCode(head[2])) {
        out.Column = head[0];
        out.Band = head[1];
        codeField = 2;
    } else {
        return false;
    }
    out.Code = static_cast<unsigned char>(head[codeField][0]);
    // The expression runs from after the code field to the flag field.
    std::size_t exprStart = 0;
    // Each field before the expression is its length plus one separator. With band "F1" and no
    // column, that is 3 + 2, so the expression starts at offset 5.
    for (std::size_t k = 0; k <= codeField; ++k) exprStart += head[k].size() + 1;
    // A key with no room for an expression between code and flag gives an empty expression rather
    // than a negative length.
    out.Expression = exprStart <= flagStart ? body.substr(exprStart, flagStart - exprStart) : "";
    return true;
}

// Column 3 gives "3" followed by byte 1. The separator keeps prefix "1" from matching the keys of
// column 10. Column 0 is the template that registration writes.
std::string ColumnField(int column) {
    return std::to_string(column) + kFieldEnd;
}

// Outside a running page every cross-tab key reads column 1.
int CurrentColumn() {
    const TfrRunPage* page = frCurrentRunPage();
    return page ? page->CrossColumnNo() : 1;
}

// Null when the current band is no run band, and then both RegisterCall and ReadTotal do nothing.
TfrRunBand* CurrentRunBand() {
    return dynamic_cast<TfrRunBand*>(frBuildState().CurrentBand);
}

// A call registers only in the data band being scanned. A call that names no band registers only
// when that band has the footer's default type, and a named call only when the name matches,
// compared case-insensitively. The key takes p1's text, which for COUNT is the band name.
void RegisterCall(int code, const rtl::TVariant& p1, const rtl::TVariant& p2,
                  const rtl::TVariant& p3) {
    TfrRunBand* footer = CurrentRunBand();
    TfrRunBand* data = frBuildState().AggregateTarget;
    if (!footer || !data) return;
    // COUNT(band [, flag]); the others (expression [, band [, flag]]).
    std::string bandName = (code == agCount ? p1 : p2).AsString();
    const std::string flag = (code == agCount ? p2 : p3).AsString();
    if (rtl::Trim(bandName).empty()) {
        const int dataType = DefaultDataType(footer->BandType());
        if (dataType < 0 || data->BandType() != dataType) return;
        bandName = data->Name;
    }
    if (!rtl::SameText(rtl::Trim(bandName), data->Name)) return;
    std::string key = MakeKey(footer->Name, code, p1.AsString(), flag);
    // Registration writes the column-0 template, and AccumulateRow copies it per column on first
    // use.
    if (KeepsColumns(*footer)) key = ColumnField(0) + key;
    // Registering the same key again resets it to its start value.
    data->Accumulators.SetVariable(key, StartValue(code));
    // A footer scanned for several data bands keeps the last one as AggregateSource.
    // AggregateSources lists each data band once, in registration order.
    footer->AggregateSource = data;
    auto& sources = footer->AggregateSources;
    if (std::find(sources.begin(), sources.end(), data) == sources.end()) sources.push_back(data);
}

// The data band a footer's call reads: the one it names, or for a call that
// names none the first the footer registered in of the footer's default
// type; AggregateSource when neither is found.
TfrRunBand& SourceOf(const TfrRunBand& footer, const std::string& bandName) {
    // A named call matches case-insensitively, and a call that names no band matches by type. The
    // first hit in registration order wins.
    const std::string name = rtl::Trim(bandName);
    const int defaultType = DefaultDataType(footer.BandType());
    for (TfrRunBand* data : footer.AggregateSources) {
        if (!data) continue;
        if (name.empty() ? data->BandType() == defaultType : rtl::SameText(data->Name, name))
            return *data;
    }
    // ReadTotal checks that AggregateSource is not null before calling, so this dereference relies
    // on that check.
    return *footer.AggregateSource;
}

// The key is rebuilt exactly as RegisterCall built it, so the same parameter texts reach the same
// accumulator. AVG divides the sum by AggregatedRows: a sum of 30 over 4 rows gives 7.5, and 0
// rows give 0 rather than a division by zero.
void ReadTotal(int code, const rtl::TVariant& p1, const rtl::TVariant& p2, const rtl::TVariant& p3,
               rtl::TVariant& value) {
    TfrRunBand* footer = CurrentRunBand();
    if (!footer || !footer->AggregateSource) return;
    TfrRunBand& data = SourceOf(*footer, (code == agCount ? p1 : p2).AsString());
    const std::string flag = (code == agCount ? p2 : p3).AsString();
    std::string key = MakeKey(footer->Name, code, p1.AsString(), flag);
    // The current column selects the per-column copy AccumulateRow made.
    if (KeepsColumns(*footer)) key = ColumnField(CurrentColumn()) + key;
    rtl::TVariant total = data.Accumulators.GetVariable(key);
    if (code == agAvg)
        total =
            data.AggregatedRows > 0 ? total / rtl::TVariant(data.AggregatedRows) : rtl::TVariant(0);
    value = std::move(total);
}

// Scans one footer-like band: its calls register in the target data band.
void ScanBand(TfrRunBand& band) {
    // Setting CurrentBand makes CallAggregate treat this band as the footer that owns the calls.
    if (!band.IsPresent()) return;
    frBuildState().CurrentBand = &band;
    // Calls are collected from the band's own script and from each object's memo and before-print
    // script.
    rtl::TStringList calls;
    TAggregateFunctionsSplitter splitter(calls);
    splitter.CollectScriptCalls(band.Script());
    for (int i = 0; i < band.ObjectCount(); ++i) {
        if (const TfrView* view = band.ObjectAt(i)) {
            splitter.CollectMemoCalls(view->Memo);
            splitter.CollectScriptCalls(view->BeforePrintScript);
        }
    }
    // Each call is evaluated while CollectingAggregates is set, so CallAggregate registers it
    // instead of reading a total.
    for (int i = 0; i < calls.Count(); ++i) frGlobals().Parser.EvaluatePostfix(calls[i]);
}

// RegisterCall reads the target from the build state, so this must be set before any band is
// scanned.
void RegisterForDataBand(TfrRunPage& page, TfrRunBand& data) {
    frBuildState().AggregateTarget = &data;
    for (const int type : FooterTypes(data.BandType())) {
        TfrRunBand* first = page.RunBand(type);
        if (!first) continue;
        // The first band with its children, then the later bands alone. A
        // chain that comes back to a band it passed is not followed again.
        std::unordered_set<const TfrRunBand*> seen;
        // One seen-set covers both walks, so a band reached as a child is not scanned again
        // through NextBand. The children of the later bands are not followed.
        for (TfrRunBand* b = first; b && seen.insert(b).second; b = b->ChildLink()) ScanBand(*b);
        for (TfrRunBand* b = first->NextBand(); b && seen.insert(b).second; b = b->NextBand())
            ScanBand(*b);
    }
}

} // namespace

// The splitter gets the dictionary variables only while a report is current, and null otherwise.
TAggregateFunctionsSplitter::TAggregateFunctionsSplitter(rtl::TStringList& foundCalls)
    : TfrFunctionSplitter(AggregateNames(), foundCalls,
                          CurReport() ? &CurReport()->Dictionary->Variables : nullptr) {}

// Positions are 1-based. A double-byte character is skipped whole, so its trail byte is never
// taken for '['. ExtractBracketed updates `end` by reference, and scanning resumes after it. Each
// expression is passed on again wrapped in brackets.
void TAggregateFunctionsSplitter::CollectMemoCalls(const rtl::TStringList& memo) {
    for (int line = 0; line < memo.Count(); ++line) {
        const std::string& text = memo[line];
        const int n = static_cast<int>(text.size());
        int i = 1;
        while (i <= n) {
            const unsigned char c =
                static_cast<unsigned char>(text[static_cast<std::size_t>(i - 1)]);
            if (text::IsDoubleByteAt(text, static_cast<std::size_t>(i - 1))) {
                i += 2;
                continue;
            }
            if (c != '[') {
                ++i;
                continue;
            }
            int start = i;
            int end = i;
            const std::string expression = ExtractBracketed(text, start, end);
            CollectCalls("[" + expression + "]");
            i = end + 1;
        }
    }
}

void TAggregateFunctionsSplitter::CollectScriptCalls(const rtl::TStringList& code) {
    for (int i = 0; i < code.Count(); ++i) {
        const std::string& line = code[i];
        if (line.empty()) continue;
        switch (line[0]) {
        case 1: // conditional jump: byte, two target bytes, condition
            if (line.size() > 3) CollectCalls(std::string_view(line).substr(3));
            break;
        case 2: // jump: nothing to evaluate
            break;
        case 3: // call
            CollectCalls(std::string_view(line).substr(1));
            break;
        default: { // assignment: the variable, then the value
            std::size_t k = 0;
            while (k < line.size() && static_cast<unsigned char>(line[k]) > ' ') ++k;
            CollectCalls(std::string_view(line).substr(k));
            break;
        }
        }
    }
}

void CallAggregate(TfrAggregateCode code, const rtl::TVariant& p1, const rtl::TVariant& p2,
                   const rtl::TVariant& p3, rtl::TVariant& value) {
    if (frBuildState().CollectingAggregates)
        RegisterCall(code, p1, p2, p3);
    else
        ReadTotal(code, p1, p2, p3, value);
}

// The ScopedRestore guards put back the flag, the target and the current band when the function
// exits. Data bands are taken in chains level by level, and only those with a data set. The cross
// data band is taken only when it is present, and only the first of its chain.
void RegisterBandAggregates(TfrRunPage& page) {
    TfrBuildState& build = frBuildState();
    rtl::ScopedRestore<bool> collecting(build.CollectingAggregates, true);
    rtl::ScopedRestore<TfrRunBand*> target(build.AggregateTarget);
    rtl::ScopedRestore<TfrBandRuntime*> current(build.CurrentBand);
    for (const int type : {btMasterData, btDetailData, btSubDetailData}) {
        std::unordered_set<const TfrRunBand*> seen;
        for (TfrRunBand* d = page.RunBand(type); d && seen.insert(d).second; d = d->NextBand())
            if (d->HasDataSet()) RegisterForDataBand(page, *d);
    }
    if (TfrRunBand* cross = page.RunBand(btCrossData); cross && cross->IsPresent())
        RegisterForDataBand(page, *cross);
}

// Each accumulator's total is updated from the current record. Cross-tab bands first copy any
// column-0 template key missing for the current column, starting at 0, then update only that
// column's keys.
void AccumulateRow(TfrRunBand& dataBand) {
    TfrVariables& accumulators = dataBand.Accumulators;
    const bool columns = dataBand.HasCrossObjects();
    std::string prefix;
    if (columns) {
        prefix = ColumnField(CurrentColumn());
        const std::string templatePrefix = ColumnField(0);
        std::vector<std::string> copies;
        for (int i = 0; i < accumulators.Count(); ++i) {
            const std::string& name = accumulators.Name(i);
            if (name.compare(0, templatePrefix.size(), templatePrefix) == 0)
                copies.push_back(prefix + name.substr(templatePrefix.size()));
        }
        for (const std::string& copy : copies)
            if (!accumulators.Contains(copy)) accumulators.SetVariable(copy, rtl::TVariant(0));
    }
    const bool counted = dataBand.Visible();
    bool haveLast = false;
    std::string lastExpression;
    rtl::TVariant lastValue;
    for (int i = 0; i < accumulators.Count(); ++i) {
        const std::string& name = accumulators.Name(i);
        if (columns && name.compare(0, prefix.size(), prefix) != 0) continue;
        AggregateKey key;
        if (!ParseKey(name, key)) continue;
        // A cross-tab band skips keys without a column, and any other band skips keys with one.
        if (columns != !key.Column.empty()) continue;
        rtl::TVariant total = accumulators.Value(i);
        if (total.IsNull()) total = rtl::TVariant(0);
        rtl::TVariant value;
        if (key.Code != agCount) {
            // Equal expressions that follow each other share one evaluation, and COUNT evaluates
            // nothing. A null value counts as 0.
            if (!haveLast || key.Expression != lastExpression) {
                lastValue = frGlobals().Parser.Evaluate(key.Expression);
                lastExpression = key.Expression;
                haveLast = true;
            }
            value = lastValue.IsNull() ? rtl::TVariant(0) : lastValue;
        }
        // For a band that is not visible, only keys with flag "1" accumulate. The expression has
        // already been evaluated by then.
        if (!counted && rtl::Trim(key.Flag) != "1") continue;
        switch (key.Code) {
        case agSum:
        case agAvg:
            total = total + value;
            break;
        case agMin:
            if (value < total) total = value;
            break;
        case agMax:
            if (value > total) total = value;
            break;
        case agCount:
            total = total + rtl::TVariant(1);
            break;
        default:
            break;
        }
        accumulators.SetValue(i, std::move(total));
    }
    // AggregatedRows counts every call, which AVG in ReadTotal uses as its divisor.
    ++dataBand.AggregatedRows;
}

void ResetAggregates(TfrRunBand& band) {
    // A group header stores its group values instead; the band engine does that.
    if (band.BandType() == btGroupHeader) return;
    // AggregateSources is copied so AggregateSource can be added without changing the band.
    std::vector<TfrRunBand*> sources = band.AggregateSources;
    if (band.AggregateSource &&
        std::find(sources.begin(), sources.end(), band.AggregateSource) == sources.end())
        sources.push_back(band.AggregateSource);
    for (TfrRunBand* data : sources) {
        if (!data) continue;
        TfrVariables& accumulators = data->Accumulators;
        for (int i = 0; i < accumulators.Count(); ++i) {
            AggregateKey key;
            // Keys of this band are reset in every column, because ParseKey reads the band field
            // past any column prefix.
            if (ParseKey(accumulators.Name(i), key) && rtl::SameText(key.Band, band.Name))
                accumulators.SetValue(i, StartValue(key.Code));
        }
        data->AggregatedRows = 0;
    }
}

// ReadOperand advances the 1-based pos past the name, and '(' must follow immediately. For
// example, "SUM([Price], MasterData1)" with MasterData1 a master data band is Registered on a page
// footer. On a detail footer the same call is UnknownBand, since master data does not total detail
// footers.
TfrAggregateCheck CheckAggregateCall(const std::string& callText, int bandType,
                                     const std::vector<std::pair<std::string, int>>& dataBands) {
    int pos = 1;
    const std::string name = TfrParser::ReadOperand(callText, pos);
    const int code = CodeOfName(name);
    if (!code || pos > static_cast<int>(callText.size()) ||
        callText[static_cast<std::size_t>(pos - 1)] != '(')
        return TfrAggregateCheck::NotAnAggregate;
    std::string a1, a2, a3;
    TfrParser::SplitArguments(callText, pos, a1, a2, a3);
    const std::string bandName = rtl::Trim(code == agCount ? a1 : a2);
    auto totals = [&](int dataType) {
        const auto& types = FooterTypes(dataType);
        return std::find(types.begin(), types.end(), bandType) != types.end();
    };
    if (bandName.empty()) {
        const int dataType = DefaultDataType(bandType);
        for (const auto& [dataName, type] : dataBands)
            if (type == dataType && totals(type)) return TfrAggregateCheck::Registered;
        return TfrAggregateCheck::NoDataBand;
    }
    for (const auto& [dataName, type] : dataBands)
        if (rtl::SameText(dataName, bandName) && totals(type)) return TfrAggregateCheck::Registered;
    return TfrAggregateCheck::UnknownBand;
}
