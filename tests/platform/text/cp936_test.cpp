#include "platform/text/cp936.h"

#include <QString>
#include <cerrno>
#include <gtest/gtest.h>
#include <iconv.h>
#include <random>

using namespace text;

TEST(Cp936, RoundTripsChineseAsciiAndEuro) {
    const std::string utf8 = "条码 ABC 打印€";
    const std::string gbk = Utf8ToCp936(utf8);
    // 条 = CC F5, 码 = C2 EB, € = 80 in the Windows code page.
    EXPECT_EQ(gbk.substr(0, 4), "\xCC\xF5\xC2\xEB");
    EXPECT_EQ(static_cast<unsigned char>(gbk.back()), 0x80);
    EXPECT_EQ(Cp936ToUtf8(gbk), utf8);
    EXPECT_EQ(QStringToCp936(Cp936ToQString(gbk)), gbk);
}

TEST(Cp936, UnconvertibleAndInvalidInputBecomesQuestionMarks) {
    struct Case {
        std::string in;
        std::string out;
    } toGbk[] = {
        {"Ωмир", "\xA6\xB8\xA7\xDE\xA7\xDA\xA7\xE2"}, // Greek and Cyrillic are in GBK
        {"à😀äb", "\xA8\xA4??b"},                      // the emoji and ä are not
        {"a\xC3(b", "a?(b"},                          // broken UTF-8 keeps the next char
        {"\xE4\xB8", "?"},                            // truncated at the end
        {"ῼ", "?"},
    };
    for (const auto& c : toGbk) EXPECT_EQ(Utf8ToCp936(c.in), c.out) << c.in;

    struct Case2 {
        std::string in;
        std::string out;
    } fromGbk[] = {
        {"\xFF", "?"},             // never a valid byte
        {"ab\xCC", "ab?"},         // lead byte without its trail
        {"\xCC\xF5\xFFx", "条?x"}, // good, bad, good
    };
    for (const auto& c : fromGbk) EXPECT_EQ(Cp936ToUtf8(c.in), c.out);
    EXPECT_EQ(QStringToCp936(QString(QChar(0xD800))), "?"); // lone surrogate
}

TEST(Cp936, LeadBytes) {
    EXPECT_FALSE(IsLeadByte(0x80));
    EXPECT_TRUE(IsLeadByte(0x81));
    EXPECT_TRUE(IsLeadByte(0xFE));
    EXPECT_FALSE(IsLeadByte(0xFF));
    EXPECT_FALSE(IsLeadByte('A'));
}

// The conversions are look-up tables filled from iconv: on any input they
// must say exactly what converting the whole text through iconv says (each
// refused unit one '?', a broken UTF-8 unit never swallowing the next
// character, a CP936 byte that starts nothing valid read on its own).
namespace {

std::string ThroughIconv(const char* to, const char* from, std::string_view in, bool utf8Input) {
    iconv_t cd = iconv_open(to, from);
    std::string out;
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char buffer[256];
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
        size_t n = 1;
        if (utf8Input) {
            const auto* p = reinterpret_cast<const unsigned char*>(src);
            const size_t want = p[0] >= 0xF0 && p[0] <= 0xF7   ? 4
                                : p[0] >= 0xE0                 ? 3
                                : p[0] >= 0xC2 && p[0] <= 0xDF ? 2
                                                               : 1;
            while (n < want && n < left && (p[n] & 0xC0) == 0x80) ++n;
        }
        out.push_back('?');
        src += n;
        left -= n;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

} // namespace

TEST(Cp936, TablesSayWhatIconvSays) {
    std::mt19937 random(936);
    // Every basic-plane character once, then random bytes biased to UTF-8
    // lead and continuation bytes and to CP936 lead bytes.
    std::string everyCharacter;
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        everyCharacter += QString(QChar(static_cast<char16_t>(cp))).toStdString();
    }
    EXPECT_EQ(Utf8ToCp936(everyCharacter), ThroughIconv("CP936", "UTF-8", everyCharacter, true));
    std::string everyPair;
    for (int lead = 0x80; lead < 0x100; ++lead)
        for (int trail = 0; trail < 0x100; ++trail)
            everyPair += {static_cast<char>(lead), static_cast<char>(trail), ' '};
    EXPECT_EQ(Cp936ToUtf8(everyPair), ThroughIconv("UTF-8", "CP936", everyPair, false));

    const unsigned char pool[] = {'a',  0x80, 0x81, 0xA0, 0xBF, 0xC0, 0xC2, 0xCC, 0xDF, 0xE0,
                                  0xE4, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF, 0xB8};
    for (int round = 0; round < 20000; ++round) {
        std::string s(random() % 12, '\0');
        for (char& c : s)
            c = static_cast<char>(random() % 3 ? pool[random() % sizeof pool] : random() % 256);
        ASSERT_EQ(Utf8ToCp936(s), ThroughIconv("CP936", "UTF-8", s, true)) << round;
        ASSERT_EQ(Cp936ToUtf8(s), ThroughIconv("UTF-8", "CP936", s, false)) << round;
    }
}
