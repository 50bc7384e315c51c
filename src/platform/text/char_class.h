#pragma once
// What a byte of CP936 text is to the routines that walk it byte by byte
// (the expression and script scanners, format patterns, case conversion,
// line breaking, search): one table of classes and one double-byte rule.
//
// A lead byte (0x81-0xFE) and the trail byte after it (0x40-0xFE) are one
// character, whose trail byte is never read as a delimiter, a letter or a
// pattern token. A lead byte before anything else (a line end, a quote, a
// digit, the end of the text) stands alone, so malformed text never
// swallows the delimiter after it. Positions stay byte positions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace text {

enum CharClass : std::uint8_t {
    ccBlank = 0x01,    // 0-32: control characters and the blank separate words
    ccDigit = 0x02,    // 0-9
    ccLetter = 0x04,   // A-Z, a-z
    ccOperator = 0x08, // * + - / < = >: the operators of expressions
    ccLead = 0x10,     // 0x81-0xFE: starts a double-byte character
    ccTrail = 0x20,    // 0x40-0xFE: ends one after a lead byte
};

namespace detail {

constexpr std::array<std::uint8_t, 256> MakeCharClasses() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t cls = 0;
        if (c <= ' ') cls |= ccBlank;
        if (c >= '0' && c <= '9') cls |= ccDigit;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) cls |= ccLetter;
        if (c == '*' || c == '+' || c == '-' || c == '/' || c == '<' || c == '=' || c == '>')
            cls |= ccOperator;
        if (c >= 0x81 && c <= 0xFE) cls |= ccLead;
        if (c >= 0x40 && c <= 0xFE) cls |= ccTrail;
        table[static_cast<std::size_t>(c)] = cls;
    }
    return table;
}

} // namespace detail

// The classes of every byte value.
inline constexpr std::array<std::uint8_t, 256> kCharClasses = detail::MakeCharClasses();

constexpr bool HasClass(unsigned char c, CharClass cls) {
    return (kCharClasses[c] & cls) != 0;
}
constexpr bool IsBlank(unsigned char c) {
    return HasClass(c, ccBlank);
}
constexpr bool IsDigit(unsigned char c) {
    return HasClass(c, ccDigit);
}
constexpr bool IsAsciiLetter(unsigned char c) {
    return HasClass(c, ccLetter);
}
constexpr bool IsOperatorChar(unsigned char c) {
    return HasClass(c, ccOperator);
}
constexpr bool IsLeadByte(unsigned char c) {
    return HasClass(c, ccLead);
}

// A double-byte character starts at `pos`: a lead byte with its trail byte
// inside the text.
constexpr bool IsDoubleByteAt(std::string_view s, std::size_t pos) {
    return pos + 1 < s.size() && IsLeadByte(static_cast<unsigned char>(s[pos])) &&
           HasClass(static_cast<unsigned char>(s[pos + 1]), ccTrail);
}

// The byte length (1 or 2) of the character at `pos`.
constexpr std::size_t CharLength(std::string_view s, std::size_t pos) {
    return IsDoubleByteAt(s, pos) ? 2 : 1;
}

// The position after the character at `pos`.
constexpr std::size_t NextChar(std::string_view s, std::size_t pos) {
    return pos + CharLength(s, pos);
}

} // namespace text
