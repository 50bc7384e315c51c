/*
 * Compiles infix expressions to postfix text with an operator stack and evaluates that text on a
 * stack of variants. Evaluate looks the text up in a bounded cache, compiles it on a miss, and
 * passes the postfix to EvaluatePostfix. EvaluatePostfix scans the postfix byte by byte: it
 * applies operator bytes, pushes literals, and asks OnValueRequest or OnFunctionRequest for names
 * and unknown calls. Calls stay in the postfix as source text, so their arguments are split and
 * evaluated through Evaluate only when the call runs, which nests evaluations. NestingGuard bounds
 * that depth, and each depth reuses its own value stack from stacks_.
 */
#include "report/engine/parser.h"

#include "platform/rtl/dateutils.h"
#include "platform/rtl/locale.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/char_class.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"

#include <array>
#include <climits>
#include <cmath>

namespace {

// Compiled texts kept by one parser before the memory is emptied.
constexpr std::size_t kCompiledLimit = 4096;
// INT and FRAC take a value this close to a whole number as that number,
// so 2.9999999999999 is 3 and not 2.
constexpr double kWholeSnap = 1e-10;

// Sizes above INT_MAX are capped, so the int positions used below never wrap negative.
int Length(std::string_view s) {
    return s.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(s.size());
}

// The byte at a 1-based position.
unsigned char At(std::string_view s, int pos) {
    // Callers keep pos within 1..length; pos 1 is s[0].
    return static_cast<unsigned char>(s[static_cast<std::size_t>(pos - 1)]);
}

// A double-byte character at a 1-based position.
bool DoubleByteAt(std::string_view s, int pos) {
    return text::IsDoubleByteAt(s, static_cast<std::size_t>(pos - 1));
}

// Gives an empty string for a zero or negative count, so callers may pass end-before-start
// differences.
std::string Slice(std::string_view s, int from, int count) {
    if (count <= 0) return {};
    return std::string(
        s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count)));
}

// Where an operand ends: CR, the blank, parentheses, an operator or a bracket.
bool IsOperandDelimiter(unsigned char c) {
    return c == 13 || c == ' ' || c == '(' || c == ')' || c == '[' || text::IsOperatorChar(c);
}

// A ',' counts as a number start because either decimal mark is accepted, so ,5 and .5 both read
// as numbers.
bool StartsNumber(unsigned char c) {
    return c == ',' || c == '.' || (c >= '0' && c <= '9');
}

std::string Message(int identifier) {
    return LoadResourceString(identifier);
}

[[noreturn]] void MissingOperand() {
    throw EParserError(Message(frsMissingOperand));
}

// INT, FRAC and ROUND leave doubles; the snapping keeps decimal noise out.
double IntPart(double x) {
    // For example, 2.9999999999999 lies within kWholeSnap of 3 and gives 3, while 2.7 gives 2 and
    // -2.7 gives -2, truncated toward zero.
    const double whole = std::nearbyint(x);
    return std::fabs(whole - x) < kWholeSnap ? whole : std::trunc(x);
}

// Uses the same snap: 2.75 gives 0.75, and -2.75 gives -0.75 because trunc keeps the sign.
double FracPart(double x) {
    const double whole = std::nearbyint(x);
    if (std::fabs(whole - x) < kWholeSnap) return 0.0;
    return x - std::trunc(x);
}

// The literal without its outer quotes, every run of quotes made one quote.
std::string UnquoteLiteral(const std::string& literal) {
    // Index 0 is the opening quote and is skipped. A quote is dropped when the output already ends
    // in one, so 'it''s' yields it's and '' yields an empty string.
    std::size_t from = 1;
    std::size_t to = literal.size();
    if (to >= 2 && literal.back() == '\'') --to; // an unterminated literal has no closing quote
    std::string s;
    s.reserve(to > from ? to - from : 0);
    for (std::size_t i = from; i < to; ++i) {
        if (literal[i] == '\'' && !s.empty() && s.back() == '\'') continue;
        s.push_back(literal[i]);
    }
    return s;
}

// A number written with either decimal mark, read with the locale's.
rtl::TVariant ParseNumber(std::string token) {
    // Both marks become the locale's mark before StrToFloat, so 1.5 and 1,5 read as the same
    // number under any locale.
    const char separator = rtl::FormatSettings().DecimalSeparator;
    for (char& c : token)
        if (c == ',' || c == '.') c = separator;
    return rtl::TVariant(rtl::StrToFloat(token));
}

} // namespace

// Lower numbers bind tighter. An operator goes straight onto a looser one; otherwise every stacked
// operator of equal or tighter class is emitted first, which makes equal classes left-associative,
// so 5-2-1 is (5-2)-1. At class 5, '(' is looser than any operator, so only a ')' removes it.
int OperatorPriority(unsigned char op) {
    switch (op) {
    case fropInt:
    case fropFrac:
    case fropRound:
    case fropStr:
        return 0;
    case '*':
    case '/':
    case fropMod:
    case fropOr:
    case fropAnd:
    case fropNot:
        return 1;
    case '+':
    case '-':
    case fropNegate:
    case fropUnaryPlus:
        return 2;
    case fropGreaterEqual:
    case fropLessEqual:
    case fropNotEqual:
    case '<':
    case '=':
    case '>':
        return 3;
    case ')':
        return 4;
    case '(':
        return 5;
    default:
        return 0;
    }
}

std::string ExtractBracketed(std::string_view text, int& start, int& end) {
    const int n = Length(text);
    if (start < 1 || start > n || At(text, start) != '[') {
        end = start;
        return {};
    }
    bool inSingle = false;
    bool inDouble = false;
    // Depth rises on the opening '[' itself, so the loop returns only once the brackets balance:
    // for [a[1]] the result is a[1] and end lands on the last ']'.
    int depth = 0;
    int i = start;
    while (i <= n) {
        if (DoubleByteAt(text, i)) {
            i += 2;
            continue;
        }
        const unsigned char c = At(text, i);
        if (c == '"' && !inSingle)
            inDouble = !inDouble;
        else if (c == '\'' && !inDouble)
            inSingle = !inSingle;
        else if (!inSingle && !inDouble && c == '[')
            ++depth;
        else if (!inSingle && !inDouble && c == ']')
            --depth;
        if (depth == 0) {
            end = i;
            return Slice(text, start + 1, i - start - 1);
        }
        ++i;
    }
    // With no matching ']', everything after the '[' is returned and end is one past the text.
    end = n + 1;
    return Slice(text, start + 1, n - start);
}

// Leading codes up to the blank are skipped before start is fixed, and inside double quotes no
// delimiter stops the scan.
std::string TfrParser::ReadOperand(std::string_view text, int& pos) {
    const int n = Length(text);
    if (pos < 1) pos = 1;
    while (pos <= n && At(text, pos) <= ' ') ++pos;
    const int start = pos;
    bool oddQuotes = false;
    while (pos <= n) {
        if (DoubleByteAt(text, pos)) {
            pos += 2;
            continue;
        }
        const unsigned char c = At(text, pos);
        if (c == '"')
            oddQuotes = !oddQuotes;
        else if (!oddQuotes && IsOperandDelimiter(c))
            break;
        ++pos;
    }
    // A double-byte step at the last byte can carry pos two past it; pulling pos back keeps the
    // slice inside the text.
    if (pos > n + 1) pos = n + 1;
    return Slice(text, start, pos - start);
}

std::string TfrParser::ReadQuoted(std::string_view text, int& pos) {
    const int n = Length(text);
    if (pos < 1 || pos > n) return {};
    const int start = pos++;
    while (pos <= n) {
        if (DoubleByteAt(text, pos)) {
            pos += 2;
            continue;
        }
        if (At(text, pos) == '\'') {
            // A doubled quote belongs to the literal and does not close it, so 'a''b' is read
            // whole.
            if (pos < n && At(text, pos + 1) == '\'') {
                pos += 2;
                continue;
            }
            ++pos;
            return Slice(text, start, pos - start);
        }
        ++pos;
    }
    pos = n + 1;
    return Slice(text, start, n - start + 1);
}

void TfrParser::SplitArguments(std::string_view text, int& pos, std::string& first,
                               std::string& second, std::string& third) {
    first.clear();
    second.clear();
    third.clear();
    // 0-based from here: `i` walks the bytes after the '(' at pos.
    const std::size_t n = static_cast<std::size_t>(Length(text));
    const char* const d = text.data();
    // Depth starts at 1 for the '(' at pos. Commas split only at depth 1 and outside single
    // quotes, so in IF(a, 'x,y', F(b, c)) only the first two commas split.
    int depth = 1;
    bool quoted = false;
    int closed = 0;
    // The 1-based position of the '(' equals the 0-based index of the byte after it, so the first
    // argument starts at pos.
    std::size_t argStart = static_cast<std::size_t>(pos);
    std::size_t i = argStart;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(d[i]);
        if (text::IsDoubleByteAt(text, i)) {
            i += 2;
            continue;
        }
        if (c == '\'') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0) break;
            } else if (c == ',' && depth == 1) {
                (closed == 0 ? first : second).assign(d + argStart, i - argStart);
                ++closed;
                argStart = i + 1;
            }
        }
        ++i;
    }
    // The text ran out before the matching ')'.
    if (depth != 0) throw EParserError(Message(frsUnbalancedParentheses));
    // The last argument, or the only one when there is no comma, runs to the ')'. Arguments keep
    // their blanks, so in COPY(s, 1, 2) the second is " 1".
    if (closed == 0)
        first.assign(d + argStart, i - argStart);
    else if (closed == 1)
        second.assign(d + argStart, i - argStart);
    else if (closed == 2)
        third.assign(d + argStart, i - argStart);
    // i is the 0-based index of the ')', so i + 2 is the 1-based position just after it.
    pos = static_cast<int>(i) + 2;
}

namespace {

// Infix text to postfix text: operands as written followed by a blank,
// operators as their bytes, by the operator-priority rules.
class PostfixCompiler {
public:
    explicit PostfixCompiler(std::string_view expression) : text_(expression), n_(Length(text_)) {
        out_.reserve(text_.size() + 8);
    }

    std::string Run() {
        int p = 1;
        while (p <= n_) {
            const unsigned char c = At(text_, p);
            // Blanks and control characters separate tokens, like CR and the blank.
            if (text::IsBlank(c)) {
                ++p;
            } else if (c == '(') {
                ops_.push_back('(');
                lastWasOperand_ = false;
                ++p;
            } else if (c == ')') {
                // A ')' with no '(' on the stack is ignored by CloseParenthesis.
                CloseParenthesis();
                ++p;
            } else if (c == ';') {
                break;
            } else if (text::IsOperatorChar(c)) {
                PushOperator(ReadOperator(p));
            } else {
                Operand(p);
            }
        }
        // Remaining operators are emitted top first, so 1+2*3 compiles to "1 2 3 " followed by the
        // '*' byte and then the '+' byte.
        for (std::size_t k = ops_.size(); k > 0; --k) out_.push_back(ops_[k - 1]);
        return std::move(out_);
    }

private:
    // In 2*3+1 the '+' (class 2) finds '*' (class 1) on top, so it emits the '*' and is pushed,
    // giving "2 3 *1 +".
    void PushOperator(char op) {
        lastWasOperand_ = false;
        const int priority = OperatorPriority(static_cast<unsigned char>(op));
        if (ops_.empty() || priority < OperatorPriority(static_cast<unsigned char>(ops_.back()))) {
            ops_.push_back(op);
            return;
        }
        while (!ops_.empty() &&
               priority >= OperatorPriority(static_cast<unsigned char>(ops_.back()))) {
            out_.push_back(ops_.back());
            ops_.pop_back();
        }
        ops_.push_back(op);
    }

    void CloseParenthesis() {
        // Operators above the nearest '(' are emitted top first; the '(' itself is dropped and
        // never reaches the output.
        const std::size_t open = ops_.rfind('(');
        if (open == std::string::npos) return;
        for (std::size_t k = ops_.size(); k > open + 1; --k) out_.push_back(ops_[k - 1]);
        ops_.resize(open);
    }

    // The operator at `p` (two bytes for <>, >= and <=), which `p` ends after.
    char ReadOperator(int& p) const {
        const unsigned char c = At(text_, p);
        char op = static_cast<char>(c);
        const unsigned char next = p < n_ ? At(text_, p + 1) : 0;
        if (c == '<' && next == '>') {
            op = fropNotEqual;
            ++p;
        } else if (c == '>' && next == '=') {
            op = fropGreaterEqual;
            ++p;
        } else if (c == '<' && next == '=') {
            op = fropLessEqual;
            ++p;
        }
        ++p;
        // A sign with no operand before it is unary, so in -2*3 the minus becomes fropNegate;
        // being looser than '*', it is applied to the product.
        if (!lastWasOperand_) {
            if (op == '-') op = fropNegate;
            if (op == '+') op = fropUnaryPlus;
        }
        return op;
    }

    // The source text of a bracket starting at `p`, up to its ']' (or the end).
    void AppendBracket(std::string& token, int& p) const {
        int start = p;
        int end = p;
        ExtractBracketed(text_, start, end);
        const int last = end > n_ ? n_ : end;
        token += Slice(text_, start, last - start + 1);
        p = last + 1;
    }

    // A name, number, literal or bracket, with a name[...] or a '%' prefix.
    std::string ReadOperandToken(int& p) const {
        std::string token;
        if (At(text_, p) == '%') {
            // '%' takes the next character whatever it is.
            const int width = p + 1 <= n_ && DoubleByteAt(text_, p + 1) ? 2 : 1;
            // Near the end of the text the slice is cut at the text's end rather than reading past
            // it.
            token = Slice(text_, p, p + width <= n_ ? 1 + width : n_ - p + 1);
            p += 1 + width;
        }
        if (p <= n_ && At(text_, p) == '\'') {
            token += TfrParser::ReadQuoted(text_, p);
        } else if (p <= n_ && At(text_, p) == '[') {
            AppendBracket(token, p);
        } else {
            std::string operand = TfrParser::ReadOperand(text_, p);
            // ';' ends the expression even right after a name ("total; x").
            bool quoted = false;
            for (std::size_t k = 0; k < operand.size(); ++k) {
                if (operand[k] == '"') {
                    quoted = !quoted;
                } else if (operand[k] == ';' && !quoted) {
                    // Moves p back onto the ';' so that Run meets it and stops compiling.
                    p -= static_cast<int>(operand.size() - k);
                    operand.resize(k);
                    break;
                }
            }
            token += operand;
            // A bracket right after a name stays in the same token, so arr[2] reaches the postfix
            // as one operand that EvaluatePostfix turns into GETARRAY.
            if (p <= n_ && At(text_, p) == '[') AppendBracket(token, p);
        }
        return token;
    }

    void Operand(int& p) {
        // Set first so that an operator read next is binary; a keyword operator clears it again
        // through PushOperator.
        lastWasOperand_ = true;
        const int nameStart = p;
        const std::string token = ReadOperandToken(p);
        if (token.empty()) return; // nothing but blanks were left
        if (StartsNumber(static_cast<unsigned char>(token[0]))) {
            out_ += token;
            out_.push_back(' ');
            return;
        }
        // Keywords are checked before calls, so INT(x) compiles as the INT operator over a
        // parenthesised operand, not as a call.
        if (const char keyword = KeywordOperator(rtl::UpperCase(token))) {
            PushOperator(keyword);
            return;
        }
        if (p <= n_ && At(text_, p) == '(') {
            // A call is kept as written, its arguments compiled when it runs.
            std::string a1, a2, a3;
            // SplitArguments here only moves p past the matching ')' and throws when there is
            // none; the split texts are discarded.
            TfrParser::SplitArguments(text_, p, a1, a2, a3);
            out_ += Slice(text_, nameStart, p - nameStart);
            return;
        }
        out_ += token;
        out_.push_back(' ');
    }

    // Matched against the upper-cased token, so keywords ignore case; the 0 result means no
    // keyword.
    static char KeywordOperator(const std::string& upper) {
        static constexpr std::pair<std::string_view, char> kKeywords[] = {
            {"INT", fropInt}, {"FRAC", fropFrac}, {"ROUND", fropRound}, {"OR", fropOr},
            {"AND", fropAnd}, {"NOT", fropNot},   {"STR", fropStr},     {"MOD", fropMod},
        };
        for (const auto& [word, op] : kKeywords)
            if (upper == word) return op;
        return 0;
    }

    const std::string text_; // a private copy, as the scanners may read past a view
    const int n_;
    std::string out_;
    std::string ops_; // the operator stack; its top is the back
    bool lastWasOperand_ = false;
};

} // namespace

std::string TfrParser::CompileToPostfix(std::string_view expression) const {
    return PostfixCompiler(expression).Run();
}

class TfrParser::NestingGuard {
public:
    explicit NestingGuard(TfrParser& parser) : parser_(parser) {
        if (parser_.nesting_ >= kMaxNesting) throw EParserError(Message(frsNestedTooDeeply));
        ++parser_.nesting_;
    }
    ~NestingGuard() { --parser_.nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    TfrParser& parser_;
};

// The transparent hash and equal_to<> let a string_view look up entries without making a copy. The
// returned reference stays valid while later entries are inserted, because unordered_map inserts
// never move existing elements.
const std::string& TfrParser::Compiled(std::string_view expression) {
    auto it = compiled_.find(expression);
    if (it != compiled_.end()) return it->second;
    // Emptied only between top-level evaluations: nested ones still read
    // their postfix from here.
    if (compiled_.size() >= kCompiledLimit && nesting_ == 0) compiled_.clear();
    return compiled_.emplace(std::string(expression), CompileToPostfix(expression)).first->second;
}

rtl::TVariant TfrParser::Evaluate(std::string_view expression) {
    return EvaluatePostfix(Compiled(expression));
}

namespace {

// The whole number a value's text form reads as (StrToInt of AsString),
// without the round trip through text for numbers.
int WholeNumberOf(const rtl::TVariant& v) {
    // Integers pass through and a whole double within int range is cast, so 3.0 gives 3; anything
    // else goes through its text.
    if (v.VarType() == rtl::TVarType::Integer) return v.RawInteger();
    if (v.VarType() == rtl::TVarType::Double) {
        const double x = v.RawDouble();
        if (x == std::trunc(x) && std::fabs(x) <= 2147483647.0) return static_cast<int>(x);
    }
    return rtl::StrToInt(v.AsString());
}

// The number a condition's text form reads as (StrToFloat of AsString).
double ConditionOf(const rtl::TVariant& v) {
    if (v.VarType() == rtl::TVarType::Integer) return v.RawInteger();
    return rtl::StrToFloat(v.AsString());
}

} // namespace

rtl::TVariant TfrParser::CallFunction(std::string_view text, int& pos, const std::string& name) {
    std::string a1, a2, a3;
    // Splitting first moves pos past the ')'. Each built-in then evaluates its argument texts
    // through Evaluate, nesting one level per argument.
    SplitArguments(text, pos, a1, a2, a3);
    if (rtl::SameText(name, "COPY")) {
        const std::string s = Evaluate(a1).AsString();
        const int from = WholeNumberOf(Evaluate(a2));
        const int count = WholeNumberOf(Evaluate(a3));
        return rtl::TVariant(rtl::Copy(s, from, count));
    }
    if (rtl::SameText(name, "IF")) {
        // Only the chosen branch is evaluated. The condition is truncated toward zero, so IF(0.5,
        // 'a', 'b') gives 'b' and IF(-1, 'a', 'b') gives 'a'.
        const double condition = ConditionOf(Evaluate(a1));
        return std::trunc(condition) != 0 ? Evaluate(a2) : Evaluate(a3);
    }
    if (rtl::SameText(name, "STRTODATE"))
        return rtl::TVariant::Date(rtl::StrToDate(Evaluate(a1).AsString()));
    if (rtl::SameText(name, "STRTOTIME"))
        return rtl::TVariant::Date(rtl::StrToTime(Evaluate(a1).AsString()));
    // Other functions receive the raw argument texts, not their values, and give Null when there
    // is no handler.
    rtl::TVariant value = rtl::TVariant::Null();
    if (OnFunctionRequest)
        OnFunctionRequest(rtl::UpperCase(name), rtl::TVariant(std::move(a1)),
                          rtl::TVariant(std::move(a2)), rtl::TVariant(std::move(a3)), value);
    return value;
}

namespace {

// The value stack of one evaluation and the operators that work on it.
class Operands {
public:
    using Slots = std::array<rtl::TVariant, TfrParser::kStackSize>;
    // Wraps a stack owned by the parser at this depth; count_ starts at 0 for each evaluation, so
    // values left from earlier ones are overwritten.
    explicit Operands(Slots& slots) : slots_(slots) {}

    void Push(rtl::TVariant v) {
        if (count_ == TfrParser::kStackSize) throw EParserError(Message(frsExpressionTooComplex));
        slots_[static_cast<std::size_t>(count_++)] = std::move(v);
    }
    // Returns the bottom slot; an empty stack gives an empty variant.
    rtl::TVariant Result() { return count_ > 0 ? std::move(slots_[0]) : rtl::TVariant(); }
    // Applies the operator of a postfix byte; false when the byte is none.
    bool Apply(unsigned char op);

private:
    using V = rtl::TVariant;
    static V Truth(bool b) { return V(b ? 1 : 0); }
    V& Top(int depth) { return slots_[static_cast<std::size_t>(count_ - 1 - depth)]; }
    // The right operand is on top and the result replaces the left one, so "7 2 -" leaves 5.
    template <class Op> void Binary(Op op) {
        if (count_ < 2) MissingOperand();
        Top(1) = op(Top(1), Top(0));
        --count_;
    }
    template <class Op> void Unary(Op op) {
        if (count_ < 1) MissingOperand();
        Top(0) = op(Top(0));
    }

    Slots& slots_;
    int count_ = 0;
};

bool Operands::Apply(unsigned char op) {
    switch (op) {
    // The blank after each operand and the unary plus change nothing, so both are consumed as
    // no-ops.
    case ' ':
    case fropUnaryPlus:
        return true;
    case '+':
        Binary([](const V& l, const V& r) { return l + r; });
        return true;
    case '-':
        Binary([](const V& l, const V& r) { return l - r; });
        return true;
    case '*':
        Binary([](const V& l, const V& r) { return l * r; });
        return true;
    case '/':
        // Dividing by a value equal to 0 gives 0 instead of a quotient.
        Binary([](const V& l, const V& r) { return r == V(0) ? V(0) : l / r; });
        return true;
    case fropMod:
        Binary([](const V& l, const V& r) { return rtl::VarMod(l, r); });
        return true;
    case fropAnd:
        Binary([](const V& l, const V& r) { return rtl::VarAnd(l, r); });
        return true;
    case fropOr:
        Binary([](const V& l, const V& r) { return rtl::VarOr(l, r); });
        return true;
    case '=':
        Binary([](const V& l, const V& r) { return Truth(l == r); });
        return true;
    case fropNotEqual:
        Binary([](const V& l, const V& r) { return Truth(l != r); });
        return true;
    case '<':
        Binary([](const V& l, const V& r) { return Truth(l < r); });
        return true;
    case '>':
        Binary([](const V& l, const V& r) { return Truth(l > r); });
        return true;
    case fropLessEqual:
        Binary([](const V& l, const V& r) { return Truth(l <= r); });
        return true;
    case fropGreaterEqual:
        Binary([](const V& l, const V& r) { return Truth(l >= r); });
        return true;
    case fropNot:
        // Gives 1 when the operand equals 0 and 0 otherwise, the same 1 or 0 that the comparisons
        // push.
        Unary([](const V& v) { return Truth(v == V(0)); });
        return true;
    case fropNegate:
        Unary([](const V& v) { return -v; });
        return true;
    case fropInt:
        Unary([](const V& v) { return V(IntPart(v.AsDouble())); });
        return true;
    case fropFrac:
        Unary([](const V& v) { return V(FracPart(v.AsDouble())); });
        return true;
    case fropRound:
        // nearbyint follows the current rounding mode; under the default mode halves go to the
        // even neighbour, so ROUND 2.5 gives 2 and ROUND 3.5 gives 4.
        Unary([](const V& v) { return V(std::nearbyint(v.AsDouble())); });
        return true;
    case fropStr:
        // Null becomes the empty string rather than Null's text form.
        Unary([](const V& v) { return v.IsNull() ? V(std::string()) : V(v.AsString()); });
        return true;
    default:
        return false;
    }
}

} // namespace

rtl::TVariant TfrParser::EvaluatePostfix(std::string_view postfix) {
    // The guard raises nesting_ before a stack is chosen, so the top level uses stacks_[0]. The
    // stacks are held by unique_ptr, so growing the vector for a deeper level does not move the
    // arrays that outer Operands refer to.
    NestingGuard nesting(*this);
    if (stacks_.size() < static_cast<std::size_t>(nesting_))
        stacks_.push_back(std::make_unique<Stack>());
    Operands operands(*stacks_[static_cast<std::size_t>(nesting_ - 1)]);
    using V = rtl::TVariant;

    const std::string_view s = postfix;
    const int n = Length(s);
    int p = 1;
    while (p <= n) {
        const unsigned char b = At(s, p);
        // Operator bytes and blank separators are consumed here, before any operand is read.
        if (operands.Apply(b)) {
            ++p;
            continue;
        }
        // A bracketed name goes to OnValueRequest as written, not upper-cased; end is on the ']',
        // so p resumes after it.
        if (b == '[') {
            int start = p;
            int end = p;
            const std::string name = ExtractBracketed(s, start, end);
            V value = V::Null();
            if (OnValueRequest) OnValueRequest(name, value);
            operands.Push(std::move(value));
            p = end + 1;
            continue;
        }
        if (b == '\'') {
            // ReadQuoted leaves p after the closing quote.
            operands.Push(V(UnquoteLiteral(ReadQuoted(s, p))));
            continue;
        }

        const int before = p;
        std::string token = ReadOperand(s, p);
        const unsigned char next = p <= n ? At(s, p) : 0;
        if (token.empty() && next != '(' && next != '[') {
            // Nothing but control bytes, or a stray delimiter: step over it.
            if (p == before) ++p;
            continue;
        }
        if (!token.empty() && StartsNumber(static_cast<unsigned char>(token[0]))) {
            operands.Push(ParseNumber(std::move(token)));
        } else if (rtl::SameText(token, "TRUE")) {
            operands.Push(V(true));
        } else if (rtl::SameText(token, "FALSE")) {
            operands.Push(V(false));
        } else if (next == '[') {
            // name[index] is the function GETARRAY(name, index).
            int start = p;
            int end = p;
            const std::string index = ExtractBracketed(s, start, end);
            p = end + 1;
            // The index is spliced into call text, so OnFunctionRequest gets it unevaluated:
            // arr[2] arrives as GETARRAY with the texts arr and " 2".
            operands.Push(Evaluate("GETARRAY(" + token + ", " + index + ")"));
        } else if (next == '(') {
            // p is on the '(' here, as CallFunction requires, and ends after the ')'.
            operands.Push(CallFunction(s, p, token));
        } else {
            V value = V::Null();
            // Bare names are upper-cased before the request, unlike bracketed ones.
            if (OnValueRequest) OnValueRequest(rtl::UpperCase(token), value);
            operands.Push(std::move(value));
        }
    }
    return operands.Result();
}
