/*
 * Converts between an inspector row's text and the value it stands for, steered by the row's frdt*
 * flags. frInspValueText shows a value read from an object, frInspNormalise tidies typed text into
 * that shown form, and frInspValue parses the text back, raising on bad text. The drop-down and
 * double-click helpers produce texts that frInspValue accepts. Colours are looked up in
 * frColorNames(), and enum rows pair Choices with Values by index.
 */
#include "report/designer/inspector_values.h"

#include "platform/rtl/float_format.h"
#include "platform/rtl/sysutils.h"
#include "report/engine/globals.h"
#include "report/engine/report_values.h"
#include "report/model/object.h"

#include <cstdio>

namespace {

// Two decimals, so 1.5 becomes "1.50".
std::string FixedText(double value) {
    return rtl::FloatToStrF(value, rtl::TFloatFormat::ffFixed, 4, 2);
}

// An exact, case-sensitive match; the first of duplicate choices wins, and -1 means none.
int ChoiceIndex(const TProp& row, const std::string& name) {
    for (std::size_t i = 0; i < row.Choices.size(); ++i)
        if (row.Choices[i] == name) return static_cast<int>(i);
    return -1;
}

} // namespace

// A string row keeps its typed text even when it has an editor.
bool TProp::IsEditorRow() const {
    return (Type & frdtHasEditor) && !(Type & frdtString);
}

bool TProp::HasDropDown() const {
    return Type & (frdtBoolean | frdtColor | frdtEnum);
}

// The first named colour with the value wins. Otherwise the bits are printed unsigned with at
// least six digits, so 0x123456 gives "$123456" and -1 gives "$FFFFFFFF".
std::string frColorText(int32_t color) {
    for (const TfrNamedColor& c : frColorNames())
        if (c.Value == color) return c.Name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%06X", static_cast<uint32_t>(color));
    return hex;
}

bool frColorValue(const std::string& name, int32_t& color) {
    for (const TfrNamedColor& c : frColorNames()) {
        if (rtl::SameText(c.Name, name)) {
            color = c.Value;
            return true;
        }
    }
    return false;
}

// Tests run in this order: Boolean (skipped for a string value, which is shown as it is), colour,
// enum, then real. An enum value matching no entry of Values falls through to the real test and
// then to plain text.
std::string frInspValueText(const rtl::TVariant& value, const TProp& row) {
    try {
        if ((row.Type & frdtBoolean) && !value.IsString())
            return value.AsBoolean() ? "True" : "False";
        if (row.Type & frdtColor) return frColorText(value.AsInteger());
        if ((row.Type & frdtEnum) && !row.Values.empty()) {
            for (std::size_t i = 0; i < row.Values.size() && i < row.Choices.size(); ++i)
                if (row.Values[i] == value) return row.Choices[i];
        }
        if (row.Type & frdtFloat) return FixedText(value.AsDouble());
    } catch (const std::exception&) {
        // A value of another kind than the row says is shown as it is.
    }
    return value.AsString();
}

// Text that does not parse is returned unchanged, so the row keeps what was typed. For example,
// "5" on a Boolean row gives "True" and "0" gives "False".
std::string frInspNormalise(const std::string& text, const TProp& row) {
    if (row.Type & frdtFloat) {
        try {
            return FixedText(frStrToFloat(text));
        } catch (const rtl::EConvertError&) {
            return text;
        }
    }
    if (row.Type & frdtBoolean) {
        int n = 0;
        if (rtl::SameText(text, "True") || (rtl::TryStrToInt(text, n) && n != 0)) return "True";
        if (rtl::SameText(text, "False") || (rtl::TryStrToInt(text, n) && n == 0)) return "False";
        return text;
    }
    if (row.Type & frdtColor) {
        int32_t color = 0;
        // A name is tried before a number; "255" becomes a colour's name when one has that value,
        // else "$0000FF".
        if (frColorValue(text, color) || rtl::TryStrToInt(text, color)) return frColorText(color);
        return text;
    }
    // Text that is already a choice is kept. An integer is mapped through Values: with Values
    // {0,1} and Choices {"Left","Right"}, "1" gives "Right", and an unmatched number stays as it
    // is.
    if ((row.Type & frdtEnum) && !row.Values.empty() && ChoiceIndex(row, text) < 0) {
        int n = 0;
        if (rtl::TryStrToInt(text, n)) return frInspValueText(rtl::TVariant(n), row);
    }
    return text;
}

rtl::TVariant frInspValue(const TProp& row) {
    const std::string& t = row.Text;
    const uint16_t type = row.Type;
    // These rows take the text as it is, untrimmed.
    if ((type & frdtString) || ((type & frdtEnum) && row.Values.empty())) return rtl::TVariant(t);
    if (type & frdtInteger) return rtl::TVariant(rtl::StrToInt(rtl::Trim(t)));
    if (type & frdtFloat) return rtl::TVariant(frStrToFloat(t));
    // Trimmed and case-free: "" and " 0 " give false, while "yes" or "2" give true.
    if (type & frdtBoolean) {
        const std::string upper = rtl::UpperCase(rtl::Trim(t));
        return rtl::TVariant(upper == "TRUE" ||
                             (!upper.empty() && upper != "FALSE" && upper != "0"));
    }
    if (type & frdtColor) {
        int32_t color = 0;
        if (frColorValue(rtl::Trim(t), color)) return rtl::TVariant(color);
        return rtl::TVariant(rtl::StrToInt(rtl::Trim(t)));
    }
    if (type & frdtEnum) {
        // The choice must match exactly (untrimmed). A choice beyond the end of Values falls back
        // to parsing an integer, which raises on bad text.
        const int i = ChoiceIndex(row, t);
        if (i >= 0 && i < static_cast<int>(row.Values.size())) return row.Values[i];
        return rtl::TVariant(rtl::StrToInt(rtl::Trim(t)));
    }
    return {};
}

std::vector<std::string> frInspDropDownItems(const TProp& row) {
    if (row.Type & frdtBoolean) return {"False", "True"};
    if (row.Type & frdtColor) {
        std::vector<std::string> names;
        for (const TfrNamedColor& c : frColorNames()) names.emplace_back(c.Name);
        return names;
    }
    if (row.Type & frdtEnum) return row.Choices;
    return {};
}

// A Boolean text that does not parse gives "True". An enum text that is no choice gives index -1,
// hence the first choice, and the last choice wraps to the first.
std::string frInspNextValue(const TProp& row) {
    if (row.Type & frdtBoolean) {
        try {
            return frInspValue(row).AsBoolean() ? "False" : "True";
        } catch (const std::exception&) {
            return "True";
        }
    }
    if ((row.Type & frdtEnum) && !row.Choices.empty()) {
        const int i = ChoiceIndex(row, row.Text);
        return row.Choices[(i + 1) % static_cast<int>(row.Choices.size())];
    }
    return row.Text;
}
