#pragma once
// What the operator types into a number box (copies, page ranges, sizes,
// margins, zoom) arrives from a Chinese input method in its full-width forms:
// the digits, comma, hyphen, full stop, the minus sign and the ideographic
// blank read as their ASCII forms before the usual parsing. Nothing else
// changes, so every other rule of the parsers still holds.

#include <QString>
#include <string>
#include <string_view>

namespace rtl {

// The ASCII form of a character a number box accepts; others unchanged.
char32_t NarrowNumberChar(char32_t c);

QString NormalizeNumberInput(const QString& typed);
// The same on engine text (CP936): the full-width forms are double-byte there.
std::string NormalizeNumberInput(std::string_view cp936);
// A number box's text as engine text, ready for StrToInt and StrToFloat.
std::string NumberInputText(const QString& typed);

} // namespace rtl
