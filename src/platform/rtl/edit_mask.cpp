/*
 * Formats a value through an edit mask of up to three ';'-separated fields: the pattern, a flag
 * whose leading '0' stops literals in the value from being matched, and the blank character.
 * SplitFields cuts the mask, ParsePattern turns the pattern into a run of slots and literals that
 * each carry the case mode in force where they appeared, and FormatMaskText fills the slots in
 * order with the value's characters. Characters are counted with text::CharLength, so a
 * double-byte character fills one slot and is never split.
 */
#include "platform/rtl/edit_mask.h"

#include "platform/rtl/locale.h"
#include "platform/text/char_class.h"

#include <algorithm>
#include <vector>

namespace rtl {
namespace {

// Length in bytes of the character starting at i.
size_t CharLen(std::string_view s, size_t i) {
    return text::CharLength(s, i);
}

// Cuts s into one view per character, so a double-byte character is one element; the views point
// into s and are only valid while its storage lives.
std::vector<std::string_view> SplitChars(std::string_view s) {
    std::vector<std::string_view> r;
    for (size_t i = 0; i < s.size();) {
        const size_t n = CharLen(s, i);
        r.push_back(s.substr(i, n));
        i += n;
    }
    return r;
}

// The mask's fields, split at ';' that is not escaped by '\'.
std::vector<std::string_view> SplitFields(std::string_view mask) {
    std::vector<std::string_view> fields;
    size_t start = 0, i = 0;
    while (i < mask.size()) {
        // A '\' and the character after it are stepped over together, so an escaped ';' stays
        // inside its field; the '\' is kept in the field for ParsePattern to read. For "9\;9;0"
        // the fields are "9\;9" and "0".
        if (mask[i] == '\\' && i + 1 < mask.size()) {
            i += 1 + CharLen(mask, i + 1);
        } else if (mask[i] == ';') {
            fields.push_back(mask.substr(start, i - start));
            start = ++i;
        } else {
            i += CharLen(mask, i);
        }
    }
    // The last field is always pushed, so even an empty mask yields one field and fields[0] exists
    // for FormatMaskText.
    fields.push_back(mask.substr(start));
    return fields;
}

enum class CaseMode { None, Upper, Lower };

// One pattern position: a slot takes one character of the value, otherwise literal is output as
// is; mode is the case rule in force when the item was parsed.
struct Item {
    bool slot = false;
    std::string literal; // for literals
    CaseMode mode = CaseMode::None;
};

std::vector<Item> ParsePattern(std::string_view p, bool& fromRight) {
    std::vector<Item> items;
    const TFormatSettings& fs = FormatSettings();
    CaseMode mode = CaseMode::None;
    fromRight = false;
    // The lambda reads mode at call time, so each literal keeps the mode active where it appears.
    auto literal = [&](std::string_view t) { items.push_back({false, std::string(t), mode}); };
    for (size_t i = 0; i < p.size();) {
        const size_t n = CharLen(p, i);
        const char c = p[i];
        // A double-byte character is a literal whatever its bytes are, so its trail byte is never
        // read as a pattern character.
        if (n == 2) {
            literal(p.substr(i, 2));
        } else if (c == '\\') {
            if (i + 1 < p.size()) {
                const size_t m = CharLen(p, i + 1);
                literal(p.substr(i + 1, m));
                i += 1 + m;
            } else {
                // A '\' at the very end escapes nothing and is dropped.
                ++i;
            }
            continue;
        } else if (c == '!') {
            fromRight = true;
        } else if (c == '>') {
            mode = CaseMode::Upper;
        } else if (c == '<') {
            // "<>" switches case conversion off; both characters are consumed so the '>' does not
            // then turn on upper case.
            if (i + 1 < p.size() && p[i + 1] == '>') {
                mode = CaseMode::None;
                i += 2;
                continue;
            }
            mode = CaseMode::Lower;
        } else if (std::string_view("09#LlAaCc").find(c) != std::string_view::npos) {
            items.push_back({true, {}, mode});
        } else if (c == '_') {
            literal(" ");
        } else if (c == '/') {
            literal(std::string_view(&fs.DateSeparator, 1));
        } else if (c == ':') {
            literal(std::string_view(&fs.TimeSeparator, 1));
        } else {
            literal(p.substr(i, 1));
        }
        i += n;
    }
    return items;
}

// Only single-byte ASCII letters change case; double-byte and other characters come back
// unchanged.
std::string Cased(std::string_view ch, CaseMode mode) {
    std::string r(ch);
    if (r.size() == 1) {
        const char c = r[0];
        if (mode == CaseMode::Upper && c >= 'a' && c <= 'z') r[0] = static_cast<char>(c - 32);
        if (mode == CaseMode::Lower && c >= 'A' && c <= 'Z') r[0] = static_cast<char>(c + 32);
    }
    return r;
}

} // namespace

std::string FormatMaskText(std::string_view editMask, std::string_view value) {
    const std::vector<std::string_view> fields = SplitFields(editMask);
    // Literals are matched in the value unless the second field begins with '0'; a missing or
    // empty second field keeps matching on.
    const bool saveLiterals = fields.size() < 2 || fields[1].empty() || fields[1][0] != '0';
    const std::string blank(fields.size() > 2 && !fields[2].empty()
                                ? fields[2].substr(0, CharLen(fields[2], 0))
                                : std::string_view(" "));

    bool fromRight = false;
    std::vector<Item> items = ParsePattern(fields[0], fromRight);
    std::vector<std::string_view> chars = SplitChars(value);
    // With '!' the slots fill from the right: items and characters are both reversed, filled left
    // to right, and the pieces reversed back. For "!999" with blank "_" and value "12" the slots
    // get "2", "1" and "_", giving "_12".
    if (fromRight) {
        std::reverse(items.begin(), items.end());
        std::reverse(chars.begin(), chars.end());
    }

    // Pieces in fill order; reversed back at the end when filling from the right.
    std::vector<std::string> pieces;
    size_t next = 0;
    for (const Item& item : items) {
        if (!item.slot) {
            pieces.push_back(item.literal);
            // When the value holds the literal at this point it is consumed so it does not also
            // fill the next slot: "99-99" on "12-34" gives "12-34" instead of "12--34".
            if (saveLiterals && next < chars.size() && chars[next] == item.literal) ++next;
        } else if (next < chars.size()) {
            pieces.push_back(Cased(chars[next++], item.mode));
        } else {
            pieces.push_back(blank);
        }
    }
    while (next < chars.size()) pieces.emplace_back(chars[next++]);
    if (fromRight) std::reverse(pieces.begin(), pieces.end());

    std::string r;
    for (const std::string& piece : pieces) r += piece;
    return r;
}

} // namespace rtl
