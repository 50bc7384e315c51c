#pragma once
// One input of the script-editor fuzzer, shared with the corpus replay: the
// bytes are the script as a template stores it (any bytes, any line ends),
// and again, byte by byte, the commands typed over it. Whatever the bytes,
// the text keeps at least one line, the caret stays on it and never inside
// a double-byte character, every line has its attributes, and the undo
// list stays bounded; never read outside the text, loop or crash.

#include "platform/text/char_class.h"
#include "report/designer/syntax_text.h"

#include <string>
#include <vector>

namespace fuzzcase {

inline void CheckSyntaxText(const TfrSyntaxText& t, TSyntaxType type) {
    if (t.LineCount() < 1 || t.Y() < 1 || t.Y() > t.LineCount() || t.X() < 1 ||
        t.X() > TfrSyntaxText::kMaxLineLength || t.UndoCount() > TfrSyntaxText::kMaxUndo)
        __builtin_trap();
    const std::string& line = t.RawLines()[t.Y() - 1];
    for (std::size_t pos = 0; pos < line.size() && pos + 1 < static_cast<std::size_t>(t.X());
         pos = text::NextChar(line, pos))
        if (text::CharLength(line, pos) == 2 && pos + 2 == static_cast<std::size_t>(t.X()))
            __builtin_trap();
    const std::vector<std::string> attr = frSyntaxAttributes(t.RawLines(), type);
    if (attr.size() != t.RawLines().size()) __builtin_trap();
    for (std::size_t i = 0; i < attr.size(); ++i)
        if (attr[i].size() != t.RawLines()[i].size()) __builtin_trap();
}

inline void EditScriptInput(const std::string& input) {
    if (input.empty()) return;
    const auto type = static_cast<TSyntaxType>(static_cast<unsigned char>(input[0]) % 4);
    std::vector<std::string> lines(1);
    for (char c : input) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    TfrSyntaxText t;
    t.SetLines(lines);
    CheckSyntaxText(t, type);
    // At most a few hundred commands: enough to reach every path.
    const std::size_t commands = std::min<std::size_t>(input.size(), 400);
    for (std::size_t i = 0; i + 1 < commands; i += 2) {
        const auto op = static_cast<unsigned char>(input[i]);
        const auto arg = static_cast<unsigned char>(input[i + 1]);
        switch (op % 18) {
        case 0:
            t.InsertText(std::string(1, static_cast<char>(arg)));
            break;
        case 1:
            t.InsertText(std::string(input, i, arg % 8));
            break;
        case 2:
            t.Enter();
            break;
        case 3:
            t.Backspace();
            break;
        case 4:
            t.Delete();
            break;
        case 5:
            t.SmartTab();
            break;
        case 6:
            t.IndentSelection(arg & 1);
            break;
        case 7:
            t.DeleteLine();
            break;
        case 8:
            t.Undo();
            break;
        case 9:
            t.MoveCaret(arg % 40, arg / 8, false, arg & 1);
            break;
        case 10:
            t.MoveCaret(t.X() + arg % 5 - 2, t.Y() + arg % 3 - 1, true, arg & 1);
            break;
        case 11:
            t.WordLeft(arg & 1);
            break;
        case 12:
            t.WordRight(arg & 1);
            break;
        case 13:
            t.Search(std::string(input, i + 1, arg % 4));
            break;
        case 14:
            t.SelectAll();
            break;
        case 15:
            t.End(arg & 1);
            break;
        case 16:
            t.ToggleBookmark(arg % 10);
            t.GotoBookmark(arg % 10);
            break;
        default:
            t.SelectWord();
            break;
        }
        CheckSyntaxText(t, type);
    }
    t.Lines();
    t.SelectedText();
}

} // namespace fuzzcase
