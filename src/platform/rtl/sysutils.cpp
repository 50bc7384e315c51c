/*
 * Implements the byte-string, number and date routines declared alongside. Copy, Pos, Delete and
 * Insert use 1-based byte positions, trimming drops blank bytes, and case folding changes ASCII
 * letters only, stepping over double-byte characters. TryStrToInt and TryStrToFloat back the
 * throwing and defaulting forms, which raise EConvertError with a message built by TrMessage.
 * EncodeDate and DecodeDate convert between calendar dates and day counts, and DecodeTime turns
 * the fraction into clock fields. DateTimeToStr and TryStrToFloat read their separators from
 * FormatSettings on every call.
 */
#include "platform/rtl/sysutils.h"

#include "platform/rtl/float_format.h"
#include "platform/rtl/locale.h"
#include "platform/rtl/translations.h"
#include "platform/text/char_class.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace rtl {
namespace {

// Blank means any byte with code 0..32, so tabs, line breaks and control bytes trim like spaces;
// bytes above 127 never count.
bool IsBlank(unsigned char c) {
    return c <= 32;
}

// Works on a copy. IsDoubleByteAt is asked at each position, and when it answers yes the index
// also jumps the next byte, so the whole pair passes unchanged.
template <class Fold> std::string FoldCase(std::string_view s, Fold fold) {
    std::string r(s);
    for (size_t i = 0; i < r.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        if (text::IsDoubleByteAt(r, i)) {
            ++i; // the trail byte is never a letter
            continue;
        }
        r[i] = static_cast<char>(fold(c));
    }
    return r;
}

// Only 'a'..'z' move, by 32, to 'A'..'Z'; every other byte, including those above 127, comes back
// as it is.
unsigned char ToUpperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}
unsigned char ToLowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

} // namespace

// An index below 1 is raised to 1, and count may run past the end, where substr stops.
// Copy("abcdef", 5, 10) gives "ef"; Copy("abc", 4, 1) gives empty because 4 > size.
std::string Copy(std::string_view s, int index, int count) {
    if (index < 1) index = 1;
    if (count <= 0 || static_cast<size_t>(index) > s.size()) return {};
    return std::string(s.substr(index - 1, count));
}

// Returns the 1-based position of the first match, or 0 when sub is empty or absent; Pos("c",
// "abc") is 3.
int Pos(std::string_view sub, std::string_view s) {
    if (sub.empty()) return 0;
    size_t p = s.find(sub);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Does nothing for an index below 1 (Copy and Insert raise it instead), for a count of 0 or less,
// or for an index past the end; erase stops at the end when count runs over.
void Delete(std::string& s, int index, int count) {
    if (index < 1 || count <= 0 || static_cast<size_t>(index) > s.size()) return;
    s.erase(index - 1, count);
}

// The index is clamped into 1..size+1, so an index of 0 prepends and Insert("x", s, 99) on a
// shorter s appends.
void Insert(std::string_view source, std::string& s, int index) {
    if (index < 1) index = 1;
    size_t at = std::min(static_cast<size_t>(index - 1), s.size());
    s.insert(at, source);
}

// Trims the right end first, then the left end of that result; a string made only of blanks gives
// empty.
std::string Trim(std::string_view s) {
    return TrimLeft(TrimRight(s));
}

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s) {
    return FoldCase(s, ToUpperAscii);
}
std::string LowerCase(std::string_view s) {
    return FoldCase(s, ToLowerAscii);
}

// Folds string_view::compare to -1, 0 or 1; char_traits compares the bytes as unsigned char, and a
// proper prefix sorts first.
int CompareStr(std::string_view a, std::string_view b) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Equal bytes answer 0 without folding. Otherwise both sides are upper-cased and compared
// byte-wise, so "abc" vs "ABC" gives 0 and "a" vs "B" gives -1.
int CompareText(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && a == b) return 0;
    return CompareStr(UpperCase(a), UpperCase(b));
}

// Folding never changes a length, so strings of different sizes are false without being folded.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

std::string IntToStr(long long value) {
    return std::to_string(value);
}

// Accepts leading ' ' only (not other blanks), one sign, then decimal digits, or hex digits after
// '$' or '0x'/'0X'. A trailing space or any other byte fails. The running value is checked against
// 0xFFFFFFFF after each digit, so the 64-bit accumulator stays in range.
bool TryStrToInt(std::string_view s, int& value) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Empty input, only spaces, or a sign or hex prefix with no digits after it fails here.
    if (i >= s.size()) return false;
    unsigned long long v = 0;
    for (; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + d;
        if (v > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        // Hex literals name the bit pattern: $FFFFFFFF is -1.
        if (negative) v = 0x100000000ull - v;
        // "-$1" gives 0x100000000 - 1 = 0xFFFFFFFF, which casts to -1, the same result as
        // "$FFFFFFFF".
        value = static_cast<int>(static_cast<uint32_t>(v));
        return true;
    }
    // The negative bound is one larger, so "-2147483648" converts while "2147483648" fails.
    if (negative ? v > 2147483648ull : v > 2147483647ull) return false;
    value = negative ? static_cast<int>(-static_cast<long long>(v)) : static_cast<int>(v);
    return true;
}

int StrToInt(std::string_view s) {
    int v;
    if (!TryStrToInt(s, v))
        throw EConvertError(TrMessage("rtl", "'%1' is not a valid integer value", {s}));
    return v;
}

int StrToIntDef(std::string_view s, int defaultValue) {
    int v;
    return TryStrToInt(s, v) ? v : defaultValue;
}

// Rebuilds the text in the form strtod expects, with the locale's DecimalSeparator replaced by
// '.': with ',' as separator, "1,5" becomes "1.5". Spaces at both ends are dropped, and any other
// leftover byte fails. Thousands separators, hex and 'inf'/'nan' words are not accepted. Infinite
// strtod results such as "1e999" are rejected.
bool TryStrToFloat(std::string_view s, double& value) {
    const char sep = FormatSettings().DecimalSeparator;
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    while (n > i && s[n - 1] == ' ') --n;
    std::string c; // the number rewritten for strtod in the C locale
    if (i < n && (s[i] == '+' || s[i] == '-')) c.push_back(s[i++]);
    int digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') c.push_back(s[i++]), ++digits;
    if (i < n && s[i] == sep) {
        c.push_back('.');
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') c.push_back(s[i++]), ++digits;
    }
    // "." or "-" on its own reaches this point with no digits and fails, while "5." and ".5" pass.
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        c.push_back('e');
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) c.push_back(s[i++]);
        int expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') c.push_back(s[i++]), ++expDigits;
        // "1e" and "1e+" fail because an exponent needs at least one digit.
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    double v = std::strtod(c.c_str(), nullptr);
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

double StrToFloat(std::string_view s) {
    double v;
    if (!TryStrToFloat(s, v))
        throw EConvertError(TrMessage("rtl", "'%1' is not a valid floating point value", {s}));
    return v;
}

std::string FloatToStr(double value) {
    return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0);
}

// nearbyint follows the current rounding mode; under the default, 2.5 gives 2 and 3.5 gives 4.
long long Round(double value) {
    return static_cast<long long>(std::nearbyint(value));
}
long long Trunc(double value) {
    return static_cast<long long>(std::trunc(value));
}

// 1900 is not a leap year and 2000 is.
bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

namespace {
constexpr int kDaysTo18991230 = 693594; // days from 0001-01-01 to 1899-12-30
// Row 0 is for common years and row 1 for leap years; it is indexed by IsLeapYear's bool as 0 or
// 1.
const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
} // namespace

// Checks the day against that year's month length, so 29 February passes only in leap years. It
// then adds the lengths of the earlier months to day to get the day of the year. The whole years
// before are counted with the Gregorian corrections and shifted so 1899-12-30 is 0: 1899-12-31
// gives 1 and 1900-01-01 gives 2.
double EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > kMonthDays[IsLeapYear(year)][month - 1])
        throw EConvertError(TrMessage("rtl", "Invalid argument to date encode"));
    for (int m = 1; m < month; ++m) day += kMonthDays[IsLeapYear(year)][m - 1];
    const int y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + day - kDaysTo18991230;
}

// Returns a fraction of a day: 12:00 gives 0.5 and 6:00 gives 0.25. Hour 24 and second 60 are
// refused.
double EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        throw EConvertError(TrMessage("rtl", "Invalid argument to time encode"));
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

void DecodeDate(double dt, int& year, int& month, int& day) {
    // Far outside the calendar (or NaN) there is no date; checked before the
    // conversion, which could not hold such a value.
    if (!(std::fabs(dt) < 1e15)) {
        year = month = day = 0;
        return;
    }
    // Truncating toward zero drops the time. t then counts days with 0001-01-01 as 1, and values
    // outside 1..3652059 get 0/0/0.
    long long t = static_cast<long long>(std::trunc(dt)) + kDaysTo18991230;
    if (t <= 0 || t > 3652059) {
        year = month = day = 0;
        return;
    }
    // From here t is 0-based and is split into spans of 400, 100, 4 and 1 years, which are 146097,
    // 36524, 1461 and 365 days long.
    --t;
    int y = 1;
    y += static_cast<int>(t / 146097) * 400, t %= 146097;
    long long i = t / 36524;
    // The last day of a 400-year span gives 4 centuries. Capping it to 3 leaves t at 36524, which
    // the steps below turn into 31 December of the span's final leap year.
    if (i == 4) i = 3;
    y += static_cast<int>(i) * 100, t -= i * 36524;
    y += static_cast<int>(t / 1461) * 4, t %= 1461;
    i = t / 365;
    // The 366th day of a leap year gives 4; capping it to 3 leaves t at 365, which is 31 December.
    if (i == 4) i = 3;
    y += static_cast<int>(i), t -= i * 365;
    int m = 1;
    const int* md = kMonthDays[IsLeapYear(y)];
    while (t >= md[m - 1]) t -= md[m - 1], ++m;
    year = y;
    month = m;
    day = static_cast<int>(t) + 1;
}

// Only the fraction's magnitude counts, so -1.25 and 1.25 both decode as 6:00. Rounding can reach
// a full day (0.9999999999 gives 86400000 ms), and that is held at 23:59:59.999 instead of
// wrapping to 0:00.
void DecodeTime(double dt, int& hour, int& minute, int& second, int& msec) {
    double frac = std::fabs(dt - std::trunc(dt));
    long long ms = static_cast<long long>(std::llround(frac * 86400000.0));
    if (ms >= 86400000) ms = 86399999;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

// The date fields are not zero-padded (2024-3-5 with '/' gives "2024/3/5"). The time is added only
// when some part, milliseconds included, is non-zero. It shows the hour unpadded and minutes and
// seconds as two digits, and never shows milliseconds.
std::string DateTimeToStr(double dt) {
    const TFormatSettings& f = FormatSettings();
    int y, m, d, h, n, s, z;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, n, s, z);
    std::string r = std::to_string(y) + f.DateSeparator + std::to_string(m) + f.DateSeparator +
                    std::to_string(d);
    if (h || n || s || z) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %d%c%02d%c%02d", h, f.TimeSeparator, n, f.TimeSeparator,
                      s);
        r += buf;
    }
    return r;
}

} // namespace rtl
