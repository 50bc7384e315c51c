#include "platform/text/char_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace text;

namespace {

// The character starts NextChar finds walking the whole text.
std::vector<std::size_t> Starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); i = NextChar(s, i)) starts.push_back(i);
    return starts;
}

} // namespace

TEST(CharClass, ALeadByteTakesOnlyATrailByteAfterIt) {
    struct Case {
        std::string text;
        std::vector<std::size_t> starts;
    } cases[] = {
        {"A\xB0\xA1\x42", {0, 1, 3}},       // 啊 between letters
        {"\x81\x40\xFE\xFE", {0, 2}},       // the smallest and largest pairs
        {"\xC0\x5B]", {0, 2}},              // a trail byte that looks like '[' is no bracket
        {"\xB0'x", {0, 1, 2}},              // a lead byte before a quote stands alone
        {"\xB0\r\n", {0, 1, 2}},            // ... and before a line end
        {"\xB0\x39", {0, 1}},               // ... and before a digit
        {"\xB0\xFF", {0, 1}},               // 0xFF is no trail byte
        {"ab\xB0", {0, 1, 2}},              // a lead byte at the end of the text
        {"\x80\x41\xFF\x41", {0, 1, 2, 3}}, // 0x80 and 0xFF start nothing
    };
    for (const Case& c : cases) EXPECT_EQ(Starts(c.text), c.starts) << c.text;
}
