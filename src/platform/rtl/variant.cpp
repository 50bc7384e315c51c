/*
 * Implements TVariant's conversions and the operators over it. Arithmetic and comparison first
 * turn each non-null operand into a Num of Int, Dbl or Date kind through ToNum. ToNum tries
 * strings with TryStrToInt, then TryStrToFloat, and only next to a Date operand with
 * TryStrToDateTime. Integer results pass through FromInt64, so values outside 32 bits become
 * doubles. Logic chooses between a boolean and a bitwise form, and failed conversions end in
 * CastError, which throws EVariantError with the message and both type names translated.
 */
#include "platform/rtl/variant.h"

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/translations.h"

#include <cmath>
#include <limits>

namespace rtl {
namespace {

// The type names are VarTypeName's English strings, used as source texts in the "rtl" context
// before they are substituted into the translated message.
[[noreturn]] void CastError(TVarType from, TVarType to) {
    throw EVariantError(
        TrMessage("rtl", "Could not convert variant of type (%1) into type (%2)",
                  {TrMessage("rtl", VarTypeName(from)), TrMessage("rtl", VarTypeName(to))}));
}

bool FitsInt32(long long v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// A 64-bit result stays Integer only within int32 range: 2147483647 + 1 becomes the Double
// 2147483648.
TVariant FromInt64(long long v) {
    if (FitsInt32(v)) return TVariant(static_cast<int32_t>(v));
    return TVariant(static_cast<double>(v));
}

// Doubles to 32 bits: halves to even, and nothing outside the range.
bool TryRoundToInt32(double d, int32_t& out) {
    // NaN and infinities fail first. The range check runs on the rounded value, so 2147483647.4
    // fits while 2147483647.5 rounds to 2147483648 and fails.
    if (!std::isfinite(d)) return false;
    const double r = std::nearbyint(d);
    if (r < -2147483648.0 || r > 2147483647.0) return false;
    out = static_cast<int32_t>(r);
    return true;
}

// A string read as a number: an integer when it is one, else a double.
bool TryParseNumber(std::string_view s, bool& isInt, int32_t& i, double& d) {
    // Integers are tried first, so "12" stays an integer and "$FF" gives 255, while "1.5" and
    // "1e3" fall through to the double reader.
    if (TryStrToInt(s, i)) {
        isInt = true;
        return true;
    }
    if (TryStrToFloat(s, d)) {
        isInt = false;
        return true;
    }
    return false;
}

// Boolean words only; numbers are left to the numeric rules.
bool TryBooleanWord(std::string_view s, bool& v) {
    // SameText makes the match case-insensitive: "TRUE" and "false" match, but "1" and "yes" do
    // not.
    if (SameText(s, "True")) return v = true, true;
    if (SameText(s, "False")) return v = false, true;
    return false;
}

// A non-null operand of arithmetic, reduced to a number.
struct Num {
    // Date holds its day count in d like Dbl, but the kind lets Arithmetic keep a date result. Int
    // holds a 32-bit value widened into i.
    enum Kind { Int, Dbl, Date } kind;
    long long i = 0;
    double d = 0;

    double AsDouble() const { return kind == Int ? static_cast<double>(i) : d; }
};

// Next to a date, a string may also be date text ("2024-3-5 9:30").
Num ToNum(const TVariant& v, bool dateContext = false) {
    // Unassigned counts as 0 and a boolean as -1 or 0. A string becomes Int or Dbl when it parses
    // as a number, and may fall back to date text only when dateContext is set. Otherwise the
    // error names Double as the target, or Date in a date context. Every caller in this file tests
    // for Null before calling, so Null reaches CastError.
    switch (v.VarType()) {
    case TVarType::Unassigned:
        return {Num::Int, 0, 0};
    case TVarType::Boolean:
        return {Num::Int, v.RawBoolean() ? -1 : 0, 0};
    case TVarType::Integer:
        return {Num::Int, v.RawInteger(), 0};
    case TVarType::Double:
        return {Num::Dbl, 0, v.RawDouble()};
    case TVarType::Date:
        return {Num::Date, 0, v.RawDouble()};
    case TVarType::String: {
        bool isInt;
        int32_t i;
        double d;
        if (TryParseNumber(v.RawString(), isInt, i, d))
            return isInt ? Num{Num::Int, i, 0} : Num{Num::Dbl, 0, d};
        if (dateContext && TryStrToDateTime(v.RawString(), d)) return {Num::Date, 0, d};
        CastError(TVarType::String, dateContext ? TVarType::Date : TVarType::Double);
    }
    case TVarType::Null:
        break;
    }
    CastError(v.VarType(), TVarType::Double);
}

enum class Op { Add, Sub, Mul };

TVariant Arithmetic(const TVariant& a, const TVariant& b, Op op) {
    // Null is checked before any type test, so Null + "x" is Null, not a string.
    if (a.IsNull() || b.IsNull()) return TVariant::Null();
    if (op == Op::Add) {
        // Strings concatenate; Unassigned is "" next to a string.
        const bool sa = a.IsString() || a.IsUnassigned();
        const bool sb = b.IsString() || b.IsUnassigned();
        // Concatenation needs at least one real String: "a" + Unassigned is "a", but two
        // Unassigned take the numeric path and give the Integer 0. A string meeting a number is
        // parsed, so "2" + 3 is 5 and "x" + 3 throws.
        if (sa && sb && (a.IsString() || b.IsString()))
            return TVariant(a.AsString() + b.AsString());
    }
    // A side may be read as date text only when the other side is a Date, so "2024-3-5" + 1 throws
    // while a Date + "2024-3-5" tries TryStrToDateTime.
    const Num x = ToNum(a, b.VarType() == TVarType::Date);
    const Num y = ToNum(b, a.VarType() == TVarType::Date);
    // Booleans and Unassigned arrive here as Int too, so True + True is the Integer -2.
    if (x.kind == Num::Int && y.kind == Num::Int) {
        // Both fit in 32 bits, so 64-bit arithmetic cannot overflow.
        switch (op) {
        case Op::Add:
            return FromInt64(x.i + y.i);
        case Op::Sub:
            return FromInt64(x.i - y.i);
        case Op::Mul:
            return FromInt64(x.i * y.i);
        }
    }
    // Past this point any Dbl or Date operand gives a double result; the Date kind only decides
    // the result's type.
    const double p = x.AsDouble(), q = y.AsDouble();
    switch (op) {
    case Op::Add:
        // A date plus a number stays a date.
        if (x.kind == Num::Date || y.kind == Num::Date) return TVariant::Date(p + q);
        return TVariant(p + q);
    case Op::Sub:
        // A date minus a number is a date; the distance of two dates is days.
        if (x.kind == Num::Date && y.kind != Num::Date) return TVariant::Date(p - q);
        // Date minus Date gives a Double day count, and a number minus a Date is also a plain
        // Double.
        return TVariant(p - q);
    case Op::Mul:
        break;
    }
    // Multiplication never keeps the Date type.
    return TVariant(p * q);
}

// Follows AsInteger: doubles round halves to even, strings are parsed, and failures throw
// EVariantError.
int32_t ToInt(const TVariant& v) {
    return v.AsInteger();
}

template <class T> int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

TVariantRelationship FromSign(int c) {
    return c < 0 ? TVariantRelationship::vrLessThan
                 : (c > 0 ? TVariantRelationship::vrGreaterThan : TVariantRelationship::vrEqual);
}

// Logical when both sides are booleans (a boolean word counts next to a
// boolean, Unassigned as false); otherwise bitwise on integers.
enum class LogicOp { And, Or, Xor };

// A Boolean gives itself, Unassigned gives false, and a string counts only if it is a True/False
// word. Anything else reports false so the caller can fall back to the bitwise form.
bool TryBool(const TVariant& v, bool& out) {
    if (v.VarType() == TVarType::Boolean) return out = v.RawBoolean(), true;
    if (v.IsUnassigned()) return out = false, true;
    if (v.IsString()) return TryBooleanWord(v.RawString(), out);
    return false;
}

TVariant Logic(const TVariant& a, const TVariant& b, LogicOp op) {
    if (a.IsNull() || b.IsNull()) return TVariant::Null();
    // The logical form is used only when one side is a real Boolean. True and 5 fails TryBool and
    // goes bitwise (-1 & 5 gives the Integer 5). "true" and "false" as two strings also go bitwise
    // and throw.
    if (a.VarType() == TVarType::Boolean || b.VarType() == TVarType::Boolean) {
        bool x, y;
        if (TryBool(a, x) && TryBool(b, y)) {
            switch (op) {
            case LogicOp::And:
                return TVariant(x && y);
            case LogicOp::Or:
                return TVariant(x || y);
            case LogicOp::Xor:
                return TVariant(x != y);
            }
        }
    }
    const int32_t x = ToInt(a), y = ToInt(b);
    switch (op) {
    case LogicOp::And:
        return TVariant(x & y);
    case LogicOp::Or:
        return TVariant(x | y);
    case LogicOp::Xor:
        break;
    }
    return TVariant(x ^ y);
}

} // namespace

// Unassigned is named "Empty". The names double as the source texts that CastError translates.
const char* VarTypeName(TVarType type) {
    switch (type) {
    case TVarType::Unassigned:
        return "Empty";
    case TVarType::Null:
        return "Null";
    case TVarType::Boolean:
        return "Boolean";
    case TVarType::Integer:
        return "Integer";
    case TVarType::Double:
        return "Double";
    case TVarType::Date:
        return "Date";
    case TVarType::String:
        return "String";
    }
    return "Unknown";
}

// Built from the Unassigned default with only the type changed, so num_ stays zeroed.
TVariant TVariant::Null() {
    TVariant v;
    v.type_ = TVarType::Null;
    return v;
}

// Stores d through the double constructor and relabels it; the value is not checked against the
// calendar.
TVariant TVariant::Date(double d) {
    TVariant v(d);
    v.type_ = TVarType::Date;
    return v;
}

// Used by the integral constructor: TVariant(3000000000LL) becomes a Double.
void TVariant::SetInteger(long long v) {
    if (FitsInt32(v)) {
        type_ = TVarType::Integer;
        num_.i = static_cast<int32_t>(v);
    } else {
        type_ = TVarType::Double;
        num_.d = static_cast<double>(v);
    }
}

bool TVariant::IsNumeric() const {
    return type_ == TVarType::Integer || type_ == TVarType::Double || type_ == TVarType::Date;
}

// Booleans give "True"/"False", which TryBooleanWord reads back. Dates use DateTimeToStr, so a
// date at midnight prints without a time.
std::string TVariant::AsString() const {
    switch (type_) {
    case TVarType::Unassigned:
    case TVarType::Null:
        return {};
    case TVarType::Boolean:
        return num_.b ? "True" : "False";
    case TVarType::Integer:
        return IntToStr(num_.i);
    case TVarType::Double:
        return FloatToStr(num_.d);
    case TVarType::Date:
        return DateTimeToStr(num_.d);
    case TVarType::String:
        break;
    }
    return str_;
}

// Strings go through ToNum without a date context, so date text throws here; AsDate is the way to
// read it.
double TVariant::AsDouble() const {
    switch (type_) {
    case TVarType::Unassigned:
        return 0;
    case TVarType::Boolean:
        return num_.b ? -1 : 0;
    case TVarType::Integer:
        return num_.i;
    case TVarType::Double:
    case TVarType::Date:
        return num_.d;
    case TVarType::String: {
        const Num n = ToNum(*this);
        return n.AsDouble();
    }
    case TVarType::Null:
        break;
    }
    CastError(type_, TVarType::Double);
}

// A string holding an integer is taken as it is. A decimal string is rounded like a double, so
// "2.5" gives 2 and "3.5" gives 4.
int32_t TVariant::AsInteger() const {
    int32_t r;
    switch (type_) {
    case TVarType::Unassigned:
        return 0;
    case TVarType::Boolean:
        return num_.b ? -1 : 0;
    case TVarType::Integer:
        return num_.i;
    case TVarType::Double:
    case TVarType::Date:
        if (TryRoundToInt32(num_.d, r)) return r;
        break;
    case TVarType::String: {
        bool isInt;
        double d;
        if (TryParseNumber(str_, isInt, r, d) && (isInt || TryRoundToInt32(d, r))) return r;
        break;
    }
    case TVarType::Null:
        break;
    }
    CastError(type_, TVarType::Integer);
}

// Boolean words are tried before numbers. "0" and "0.0" are false and "2" is true, while "abc"
// throws.
bool TVariant::AsBoolean() const {
    switch (type_) {
    case TVarType::Unassigned:
        return false;
    case TVarType::Boolean:
        return num_.b;
    case TVarType::Integer:
        return num_.i != 0;
    case TVarType::Double:
    case TVarType::Date:
        return num_.d != 0;
    case TVarType::String: {
        bool b, isInt;
        int32_t i;
        double d;
        if (TryBooleanWord(str_, b)) return b;
        if (TryParseNumber(str_, isInt, i, d)) return isInt ? i != 0 : d != 0;
        break;
    }
    case TVarType::Null:
        break;
    }
    CastError(type_, TVarType::Boolean);
}

// Strings are read only as date text through TryStrToDateTime, never as plain numbers. Every other
// non-null kind, including Unassigned and Boolean, returns AsDouble.
double TVariant::AsDate() const {
    switch (type_) {
    case TVarType::String: {
        double d;
        if (TryStrToDateTime(str_, d)) return d;
        break;
    }
    case TVarType::Null:
        break;
    default:
        return AsDouble();
    }
    CastError(type_, TVarType::Date);
}

// A string that is neither a boolean word nor a number still throws through AsBoolean.
bool TVariant::AsCondition() const {
    if (IsNull() || IsUnassigned()) return false;
    return AsBoolean();
}

// No conversion: Integer 1 and Double 1.0 differ, and two NaNs of the same kind count as
// identical.
bool TVariant::Identical(const TVariant& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
    case TVarType::Unassigned:
    case TVarType::Null:
        return true;
    case TVarType::Boolean:
        return num_.b == other.num_.b;
    case TVarType::Integer:
        return num_.i == other.num_.i;
    case TVarType::Double:
    case TVarType::Date:
        return num_.d == other.num_.d || (std::isnan(num_.d) && std::isnan(other.num_.d));
    case TVarType::String:
        break;
    }
    return str_ == other.str_;
}

TVariant operator+(const TVariant& a, const TVariant& b) {
    return Arithmetic(a, b, Op::Add);
}

TVariant operator-(const TVariant& a, const TVariant& b) {
    return Arithmetic(a, b, Op::Sub);
}

TVariant operator*(const TVariant& a, const TVariant& b) {
    return Arithmetic(a, b, Op::Mul);
}

// There is no integer path, so 7 / 2 is the Double 3.5. The divisor is converted first, so a zero
// divisor throws EDivByZero before the dividend is parsed. Neither side is read as date text.
TVariant operator/(const TVariant& a, const TVariant& b) {
    if (a.IsNull() || b.IsNull()) return TVariant::Null();
    const double q = ToNum(b).AsDouble();
    if (q == 0) throw EDivByZero();
    return TVariant(ToNum(a).AsDouble() / q);
}

// A Date keeps its type with the day count negated. Other values negate through FromInt64, so
// -(-2147483648) becomes the Double 2147483648, and True becomes the Integer 1.
TVariant operator-(const TVariant& a) {
    switch (a.VarType()) {
    case TVarType::Null:
        return a;
    case TVarType::Date:
        return TVariant::Date(-a.RawDouble());
    default:
        break;
    }
    const Num n = ToNum(a);
    if (n.kind == Num::Int) return FromInt64(-n.i);
    return TVariant(-n.d);
}

TVariant VarIntDiv(const TVariant& a, const TVariant& b) {
    if (a.IsNull() || b.IsNull()) return TVariant::Null();
    // Both sides go through AsInteger, so doubles are rounded first: VarIntDiv(7.5, 2) divides 8
    // by 2.
    const long long x = ToInt(a), y = ToInt(b);
    if (y == 0) throw EDivByZero();
    return FromInt64(x / y); // -2^31 div -1 leaves 32 bits: a double
}

TVariant VarMod(const TVariant& a, const TVariant& b) {
    if (a.IsNull() || b.IsNull()) return TVariant::Null();
    const long long x = ToInt(a), y = ToInt(b);
    if (y == 0) throw EDivByZero();
    // C++ % truncates, so the sign follows the dividend: -7 mod 2 is -1, and the result always
    // fits in 32 bits.
    return TVariant(static_cast<int32_t>(x % y));
}

TVariant VarAnd(const TVariant& a, const TVariant& b) {
    return Logic(a, b, LogicOp::And);
}

TVariant VarOr(const TVariant& a, const TVariant& b) {
    return Logic(a, b, LogicOp::Or);
}

TVariant VarXor(const TVariant& a, const TVariant& b) {
    return Logic(a, b, LogicOp::Xor);
}

// Booleans and boolean words negate logically ("True" gives False). Anything else is the bitwise
// complement of AsInteger, so 0 and Unassigned both become -1.
TVariant VarNot(const TVariant& a) {
    if (a.IsNull()) return a;
    bool v;
    if (a.VarType() == TVarType::Boolean || (a.IsString() && TryBooleanWord(a.RawString(), v)))
        return TVariant(!a.AsBoolean());
    return TVariant(~ToInt(a));
}

// Tests run in order: Null; then two string-like sides, compared byte-wise (so "10" < "9"); then a
// boolean against a boolean or boolean word; then numbers. Int pairs compare as integers and the
// rest as doubles. A string against a number is parsed, so "10" > 9 holds, and a non-numeric
// string there throws.
TVariantRelationship VarCompareValue(const TVariant& a, const TVariant& b) {
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull() ? TVariantRelationship::vrEqual
                                        : TVariantRelationship::vrNotEqual;
    // Strings (Unassigned reads as "" next to one) compare byte-wise.
    const bool sa = a.IsString() || a.IsUnassigned();
    const bool sb = b.IsString() || b.IsUnassigned();
    if (sa && sb) return FromSign(CompareStr(a.AsString(), b.AsString()));
    // A boolean word against a boolean compares as a boolean.
    bool x, y;
    if ((a.VarType() == TVarType::Boolean || b.VarType() == TVarType::Boolean) && TryBool(a, x) &&
        TryBool(b, y))
        return FromSign((x ? -1 : 0) - (y ? -1 : 0));
    const Num p = ToNum(a, b.VarType() == TVarType::Date);
    const Num q = ToNum(b, a.VarType() == TVarType::Date);
    if (p.kind == Num::Int && q.kind == Num::Int) return FromSign(Compare(p.i, q.i));
    return FromSign(Compare(p.AsDouble(), q.AsDouble()));
}

// Null == Null is true and Null != 5 is true, but Null < 5 and Null >= 5 are both false.
bool operator==(const TVariant& a, const TVariant& b) {
    return VarCompareValue(a, b) == TVariantRelationship::vrEqual;
}
bool operator!=(const TVariant& a, const TVariant& b) {
    return VarCompareValue(a, b) != TVariantRelationship::vrEqual;
}
bool operator<(const TVariant& a, const TVariant& b) {
    return VarCompareValue(a, b) == TVariantRelationship::vrLessThan;
}
bool operator<=(const TVariant& a, const TVariant& b) {
    const TVariantRelationship r = VarCompareValue(a, b);
    return r == TVariantRelationship::vrLessThan || r == TVariantRelationship::vrEqual;
}
bool operator>(const TVariant& a, const TVariant& b) {
    return VarCompareValue(a, b) == TVariantRelationship::vrGreaterThan;
}
bool operator>=(const TVariant& a, const TVariant& b) {
    const TVariantRelationship r = VarCompareValue(a, b);
    return r == TVariantRelationship::vrGreaterThan || r == TVariantRelationship::vrEqual;
}

} // namespace rtl
