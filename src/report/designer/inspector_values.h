#pragma once
// The object inspector's rows as data: the text a value is shown as and the
// value a typed text stands for, by the row's type flags. Kept apart from
// the window so the conversions are tested without one.

#include "platform/rtl/variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One row: a property name and its value text (CP936), its type flags
// (frdt*), its editor and its choices.
struct TProp {
    std::string Name;
    std::string Text;
    uint16_t Type = 0;
    // The property's editor, on the current object; unset when there is none.
    std::function<void()> Editor;
    std::vector<std::string> Choices;
    std::vector<rtl::TVariant> Values;

    bool IsEditorRow() const; // an editor, and no text to type
    bool HasDropDown() const; // Boolean, colour or choices
};

// The colour name of a value, else "$" and its hexadecimal digits.
std::string frColorText(int32_t color);
// The value of a colour name (letter case ignored); false when it names none.
bool frColorValue(const std::string& name, int32_t& color);

// The text a row shows for a value read from an object.
std::string frInspValueText(const rtl::TVariant& value, const TProp& row);
// The text of a row normalised by its type (real numbers fixed with two
// decimals, Booleans True/False, colours by name, choices by name).
std::string frInspNormalise(const std::string& text, const TProp& row);
// The value a row's text stands for. Raises rtl::EConvertError when the
// text is no value of the row's type; a row of no such type gives an
// unassigned value.
rtl::TVariant frInspValue(const TProp& row);
// The items of a row's drop-down list.
std::vector<std::string> frInspDropDownItems(const TProp& row);
// What a double-click makes of a Boolean or choice row's text: the value
// negated, or the next choice (after the last, the first).
std::string frInspNextValue(const TProp& row);
