#include "platform/rtl/number_input.h"

#include "platform/text/cp936.h"

namespace rtl {

char32_t NarrowNumberChar(char32_t c) {
    if (c >= U'\uFF10' && c <= U'\uFF19') return U'0' + (c - U'\uFF10');
    switch (c) {
    case U'\uFF0C': // full-width comma
        return U',';
    case U'\uFF0D': // full-width hyphen
    case U'\u2212': // minus sign
        return U'-';
    case U'\uFF0E': // full-width full stop, the decimal point of sizes and zoom
        return U'.';
    case U'\u3000': // ideographic blank
        return U' ';
    default:
        return c;
    }
}

QString NormalizeNumberInput(const QString& typed) {
    QString result = typed;
    for (QChar& c : result) c = QChar(static_cast<char16_t>(NarrowNumberChar(c.unicode())));
    return result;
}

std::string NormalizeNumberInput(std::string_view cp936) {
    // Plain ASCII (the usual case) needs no round trip through Unicode.
    bool wide = false;
    for (char c : cp936) wide = wide || static_cast<unsigned char>(c) >= 0x80;
    if (!wide) return std::string(cp936);
    return text::QStringToCp936(NormalizeNumberInput(text::Cp936ToQString(cp936)));
}

std::string NumberInputText(const QString& typed) {
    return text::QStringToCp936(NormalizeNumberInput(typed));
}

} // namespace rtl
