/*
 * Scans an expression for calls to the wanted functions and appends each call's full text, name
 * plus parenthesised arguments, to FoundCalls. Collect walks the text with 1-based positions. It
 * descends into call arguments and bracketed parts, and into the definitions of variables it
 * meets. expanding_ holds the chain of variables being expanded, to find cycles, and depth caps
 * how deep the nesting goes. CollectCalls is the entry point that resets that chain.
 */
#include "report/engine/function_splitter.h"

#include "platform/rtl/sysutils.h"
#include "platform/text/char_class.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/engine/parser.h"
#include "report/model/variables.h"

#include <algorithm>

namespace {

// What may follow a name that is neither a call nor a variable: CR, the
// blank or an operator.
bool SkippedAfterName(unsigned char c) {
    return c == 13 || c == ' ' || text::IsOperatorChar(c);
}

} // namespace

TfrFunctionSplitter::TfrFunctionSplitter(const rtl::TStringList& wantedFunctions,
                                         rtl::TStringList& foundCalls,
                                         const TfrVariables* variables)
    : WantedFunctions(wantedFunctions), FoundCalls(foundCalls), Variables(variables) {}

void TfrFunctionSplitter::CollectCalls(std::string_view expression) {
    // An earlier scan that threw leaves names on the chain. Clearing them keeps those stale names
    // from being taken for a loop.
    expanding_.clear();
    Collect(expression, 0);
}

void TfrFunctionSplitter::CollectVariable(const std::string& name, int depth) {
    // If variable A holds "[B]" and B holds "[A]", expanding A pushes A, expanding B pushes B, and
    // meeting A again raises the circular-reference error.
    const bool looping = std::any_of(expanding_.begin(), expanding_.end(),
                                     [&](const std::string& n) { return rtl::SameText(n, name); });
    if (looping) throw EParserError(LoadResourceString(frsCircularReference) + " \"" + name + "\"");
    expanding_.push_back(name);
    // The variable's value is scanned one level deeper, with the same depth limit.
    Collect(Variables->GetVariable(name).AsString(), depth + 1);
    expanding_.pop_back();
}

void TfrFunctionSplitter::Collect(std::string_view expression, int depth) {
    if (depth > kMaxNesting) throw EParserError(LoadResourceString(frsNestedTooDeeply));
    const std::string s = rtl::Trim(expression);
    // Only the first character is checked: text starting with a quote is skipped as a whole.
    if (s.empty() || s[0] == '\'') return; // a literal holds no calls
    const int n = static_cast<int>(s.size());
    int i = 1;
    while (i <= n) {
        const int before = i;
        if (s[static_cast<std::size_t>(i - 1)] == '[') {
            int start = i;
            int end = i;
            // start and end are in/out positions, and the scan resumes just after the closing
            // bracket.
            const std::string content = ExtractBracketed(s, start, end);
            // Bracketed content that names a variable is expanded. Any other content is scanned as
            // a sub-expression.
            if (Variables && Variables->Contains(content))
                CollectVariable(content, depth);
            else
                Collect(content, depth + 1);
            i = end + 1;
            continue;
        }
        std::string token = TfrParser::ReadOperand(s, i);
        // nameStart is the 1-based position where the name began, just before where ReadOperand
        // left i.
        const int nameStart = i - static_cast<int>(token.size());
        const char next = i <= n ? s[static_cast<std::size_t>(i - 1)] : '\0';
        // Blanks before a bracket ("a + [b]") lead to the bracket, not to the end.
        if (token.empty() && next == '[') continue;
        if (next == '(') {
            std::string a1, a2, a3;
            TfrParser::SplitArguments(s, i, a1, a2, a3);
            // Arguments are scanned before the call itself is added. With both functions wanted,
            // "SUM(AVG(x))" adds "AVG(x)" and then "SUM(AVG(x))".
            Collect(a1, depth + 1);
            Collect(a2, depth + 1);
            Collect(a3, depth + 1);
            // The call's text runs from nameStart to just before i. With nameStart 1 and i 7,
            // s.substr(0, 6) of "SUM(x)" is the whole call. An empty name is a plain parenthesised
            // group and is not recorded.
            if (!token.empty() && WantedFunctions.IndexOf(token) >= 0)
                FoundCalls.Add(s.substr(static_cast<std::size_t>(nameStart - 1),
                                        static_cast<std::size_t>(i - nameStart)));
        } else if (!token.empty() && Variables && Variables->Contains(token)) {
            CollectVariable(token, depth);
        } else if (i <= n && SkippedAfterName(static_cast<unsigned char>(next))) {
            // A CR, blank or operator after the name is stepped over one character at a time.
            ++i;
        } else if (token.empty()) {
            // An empty token followed by a character that is none of the above ends the scan.
            break;
        }
        if (i == before) break; // no progress: nothing more to read
    }
}
