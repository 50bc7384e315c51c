#include "platform/rtl/number_input.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"

#include <gtest/gtest.h>

using namespace rtl;
using text::L;

// What a Chinese input method in full-width mode types into a number box.
TEST(NumberInput, FullWidthFormsReadAsAscii) {
    const struct {
        const char* typed; // UTF-8
        const char* read;
    } cases[] = {
        {"０１２３４５６７８９", "0123456789"},
        {"1，3－5", "1,3-5"},
        {"　7", " 7"},         // the ideographic blank
        {"１．５", "1.5"},     // a zoom or a size
        {"页2，a", "页2,a"},   // everything else stays as typed
        {"12,3-4 ", "12,3-4 "} // ASCII untouched
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeNumberInput(QString::fromUtf8(c.typed)), QString::fromUtf8(c.read))
            << c.typed;
        EXPECT_EQ(NormalizeNumberInput(L(c.typed)), L(c.read)) << c.typed;
    }
    // The minus sign has no CP936 form: only typed text carries it.
    EXPECT_EQ(NormalizeNumberInput(QString::fromUtf8("−２")), QStringLiteral("-2"));
}

TEST(NumberInput, ParsingRulesStayTheSame) {
    EXPECT_EQ(StrToInt(NormalizeNumberInput(L("　２"))), 2); // leading blanks are allowed
    EXPECT_EQ(StrToInt(NormalizeNumberInput(L("－１２"))), -12);
    double zoom = 0;
    EXPECT_TRUE(TryStrToFloat(NormalizeNumberInput(L("１．５")), zoom));
    EXPECT_DOUBLE_EQ(zoom, 1.5);
    // Still not numbers: a full-width letter, and a full-width plus (not in the set).
    EXPECT_THROW(StrToInt(NormalizeNumberInput(L("２ａ"))), EConvertError);
    EXPECT_THROW(StrToInt(NormalizeNumberInput(L("＋２"))), EConvertError);
}
