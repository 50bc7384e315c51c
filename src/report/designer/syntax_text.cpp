/*
 * Holds the script editor's text model: CP936 lines with a caret, a selection, bookmarks numbered
 * 0 to 9 and an undo list, plus a pure colouring pass that tags every byte as keyword, string,
 * comment or text. Positions are 1-based columns and lines, and columns count bytes, so a
 * double-byte character spans two columns and Snap keeps the caret off its trail byte. Each edit
 * command calls Snapshot before touching the lines and Changed afterwards. Snapshot only records
 * after MoveCaret, SetLines or Undo set moved_, so a run of typing with no caret move shares one
 * undo step. Bookmarks hold 0-based line indices and are shifted whenever lines are inserted or
 * removed.
 */
#include "report/designer/syntax_text.h"

#include "platform/rtl/sysutils.h"
#include "platform/text/char_class.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace {

// Lower-case, comma-separated lists; words are lowercased before lookup, so keyword matching
// ignores case.
const char* const kPascalKeywords =
    "and,array,begin,case,const,div,do,downto,else,end,except,finally,for,function,if,in,is,"
    "mod,nil,not,of,or,procedure,program,repeat,shl,shr,string,then,to,try,until,uses,var,"
    "while,with,xor";
const char* const kCppKeywords =
    "bool,break,case,char,continue,define,default,delete,do,double,else,except,finally,float,"
    "for,if,include,int,is,new,return,string,switch,try,variant,void,while";
const char* const kSqlKeywords =
    "active,after,all,alter,and,any,as,asc,ascending,at,auto,base_name,before,begin,between,"
    "by,cache,cast,check,column,commit,committed,computed,conditional,constraint,containing,"
    "count,create,current,cursor,database,debug,declare,default,delete,desc,descending,"
    "distinct,do,domain,drop,else,end,entry_point,escape,exception,execute,exists,exit,"
    "external,extract,filter,for,foreign,from,full,function,generator,grant,group,having,if,"
    "in,inactive,index,inner,insert,into,is,isolation,join,key,left,level,like,merge,names,no,"
    "not,null,of,on,only,or,order,outer,parameter,password,plan,position,primary,privileges,"
    "procedure,protected,read,retain,returns,revoke,right,rollback,schema,select,set,shadow,"
    "shared,snapshot,some,suspend,table,then,to,transaction,trigger,uncommitted,union,unique,"
    "update,user,using,view,wait,when,where,while,with,work";

// Each comma and the terminator close the word collected so far, so "a,b" yields the two words "a"
// and "b".
std::unordered_set<std::string> MakeKeywords(const char* list) {
    std::unordered_set<std::string> words;
    std::string word;
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            words.insert(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    return words;
}

// Each set is built once, on first use; stText and any other type get the empty set, so no word is
// ever a keyword there.
const std::unordered_set<std::string>& Keywords(TSyntaxType type) {
    static const std::unordered_set<std::string> pascal = MakeKeywords(kPascalKeywords);
    static const std::unordered_set<std::string> cpp = MakeKeywords(kCppKeywords);
    static const std::unordered_set<std::string> sql = MakeKeywords(kSqlKeywords);
    static const std::unordered_set<std::string> none;
    switch (type) {
    case TSyntaxType::stPascal:
        return pascal;
    case TSyntaxType::stCpp:
        return cpp;
    case TSyntaxType::stSQL:
        return sql;
    default:
        return none;
    }
}

// Only ASCII bytes count, so a double-byte character always ends a word.
bool IsWordChar(unsigned char c) {
    return text::IsAsciiLetter(c) || text::IsDigit(c) || c == '_';
}

// The bytes that can open a keyword, comment or string in one of the syntaxes: '(' for "(*", '{'
// for a brace comment, '-' and '/' for line and block comments; any other byte is skipped as plain
// text.
bool StartsToken(unsigned char c) {
    return c == '"' || c == '\'' || c == '(' || c == '-' || c == '/' || c == '{' || c == '_' ||
           text::IsAsciiLetter(c);
}

// Splits at CRLF, a lone CR or a lone LF, and always returns at least one part; "a\r\nb\n" gives
// "a", "b" and a trailing empty part.
std::vector<std::string> SplitText(std::string_view t) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
        if (t[i] == '\n' || t[i] == '\r') {
            parts.emplace_back();
            continue;
        }
        parts.back() += t[i];
    }
    return parts;
}

} // namespace

// Joins the lines with '\n' so that block comments can span lines, then scans once and builds a
// parallel attribute string that keeps '\n' at every break, so it can be split back into one
// attribute string per line with one attribute per byte.
std::vector<std::string> frSyntaxAttributes(const std::vector<std::string>& lines,
                                            TSyntaxType type) {
    std::string t;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) t += '\n';
        t += lines[i];
    }
    const std::size_t n = t.size();
    std::string attr(n, saText);
    const auto& keywords = Keywords(type);
    // Marks [from, to) with `a`; line breaks keep none.
    const auto mark = [&](std::size_t from, std::size_t to, char a) {
        for (std::size_t i = from; i < to && i < n; ++i) attr[i] = t[i] == '\n' ? '\n' : a;
    };
    // The end of a block comment closed by `close`: after it, or the text's end.
    const auto blockEnd = [&](std::size_t from, std::string_view close) {
        // Steps over whole characters, so a close sequence is never matched at a trail byte;
        // returns the index just past the close.
        for (std::size_t i = from; i < n; i = text::NextChar(t, i))
            if (t.compare(i, close.size(), close) == 0) return i + close.size();
        return n;
    };
    const auto lineEnd = [&](std::size_t from) {
        const std::size_t e = t.find('\n', from);
        return e == std::string::npos ? n : e;
    };
    // An unterminated string stops at the line break. A doubled Pascal quote, as in 'it''s', is
    // scanned as two strings back to back: the first ends after index 3, the next starts at the
    // second quote, and both are marked as strings.
    const auto stringEnd = [&](std::size_t from, char quote) {
        for (std::size_t i = from + 1; i < n; i = text::NextChar(t, i)) {
            if (t[i] == '\n') return i;
            if (t[i] == quote) return i + 1;
        }
        return n;
    };
    std::size_t p = 0;
    while (p < n) {
        const auto c = static_cast<unsigned char>(t[p]);
        if (c == '\n') {
            attr[p++] = '\n';
            continue;
        }
        // A double-byte character is text: its trail byte is no letter or brace.
        if (text::IsDoubleByteAt(t, p) || !StartsToken(c)) {
            p = text::NextChar(t, p);
            continue;
        }
        // An identifier is taken whole, so "Begin" is looked up as "begin" and is a Pascal
        // keyword, while "beginning" is not.
        if (text::IsAsciiLetter(c) || c == '_') {
            std::size_t q = p;
            while (q < n && IsWordChar(static_cast<unsigned char>(t[q]))) ++q;
            if (keywords.count(rtl::LowerCase(std::string_view(t).substr(p, q - p))))
                mark(p, q, saKeyword);
            p = q;
            continue;
        }
        const auto at = [&](std::string_view s) { return t.compare(p, s.size(), s) == 0; };
        // A token-starting byte that opens nothing, such as a lone '/' or '-', is one byte of
        // text.
        std::size_t end = p + 1;
        char a = saText;
        switch (type) {
        case TSyntaxType::stPascal:
            // Line comments end before the '\n'; brace and "(*" comments may run across lines to
            // their closing sequence or to the end of the text.
            if (at("//")) {
                end = lineEnd(p), a = saComment;
            } else if (c == '{') {
                end = blockEnd(p + 1, "}"), a = saComment;
            } else if (at("(*")) {
                end = blockEnd(p + 2, "*)"), a = saComment;
            } else if (c == '\'') {
                end = stringEnd(p, '\''), a = saString;
            }
            break;
        case TSyntaxType::stCpp:
        case TSyntaxType::stSQL:
            // C++ and SQL share block comments and double-quoted strings; only the line-comment
            // opener differs.
            if (at(type == TSyntaxType::stCpp ? "//" : "--")) {
                end = lineEnd(p), a = saComment;
            } else if (at("/*")) {
                end = blockEnd(p + 2, "*/"), a = saComment;
            } else if (c == '"') {
                end = stringEnd(p, '"'), a = saString;
            }
            break;
        case TSyntaxType::stText:
            break;
        }
        mark(p, end, a);
        p = end;
    }
    // Rebuilds one attribute string per line from the '\n' markers; the resize keeps the count
    // equal to the line count, and an empty input still gives one empty string.
    std::vector<std::string> result(1);
    for (std::size_t i = 0; i < n; ++i) {
        if (attr[i] == '\n')
            result.emplace_back();
        else
            result.back() += attr[i];
    }
    result.resize(std::max<std::size_t>(lines.size(), 1));
    return result;
}

// --- Lines ------------------------------------------------------------------------

void TfrSyntaxText::SetLines(const std::vector<std::string>& lines) {
    // There is always at least one line: every other method indexes lines_[y_ - 1] and relies on
    // LineCount() being at least 1. Setting moved_ makes the first edit afterwards take a
    // snapshot.
    lines_ = lines.empty() ? std::vector<std::string>{std::string()} : lines;
    undo_.clear();
    bookmarks_.fill(-1);
    ClearSelection();
    SetCaretRaw(1, 1);
    moved_ = true;
    Message.clear();
}

std::vector<std::string> TfrSyntaxText::Lines() const {
    std::vector<std::string> trimmed = lines_;
    // An all-space line gives npos, and npos + 1 wraps to 0, so the whole line is erased.
    for (std::string& l : trimmed) l.erase(l.find_last_not_of(' ') + 1);
    return trimmed;
}

// Joined with CRLF; this is the form Snapshot stores and Undo splits back with SplitText.
std::string TfrSyntaxText::Text() const {
    std::string t;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) t += "\r\n";
        t += lines_[i];
    }
    return t;
}

// The 1-based column of the first non-space, or 0 for an empty or all-space line; "  x" gives 3.
int TfrSyntaxText::Indentation(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? 0 : static_cast<int>(first) + 1;
}

// --- Caret and selection ----------------------------------------------------------------

int TfrSyntaxText::Snap(int x, int y, bool forward) const {
    // Walks whole characters; if column x lands on a trail byte, it returns the column after the
    // character (forward) or its lead (backward). With a double-byte character in bytes 0 and 1
    // and x = 2, forward gives 3 and backward gives 1. Columns past the end are returned
    // unchanged.
    const std::string& line = lines_[y - 1];
    for (std::size_t pos = 0; pos < line.size() && static_cast<int>(pos) < x - 1;) {
        const std::size_t len = text::CharLength(line, pos);
        if (len == 2 && static_cast<int>(pos) + 1 == x - 1)
            return forward ? static_cast<int>(pos) + 3 : static_cast<int>(pos) + 1;
        pos += len;
    }
    return x;
}

void TfrSyntaxText::SetCaretRaw(int x, int y) {
    // Places the caret without touching the selection, the message or moved_, so moves made inside
    // an edit never start a new undo step.
    y_ = std::clamp(y, 1, LineCount());
    x_ = std::min(Snap(std::clamp(x, 1, kMaxLineLength), y_, true), kMaxLineLength);
}

// The caret move for commands: forward chooses which side of a double-byte character to snap to,
// and a forward snap that passes kMaxLineLength snaps back instead. When extending, a selection
// with X 0 counts as none, and the anchor becomes the caret's place before the move.
void TfrSyntaxText::MoveCaret(int x, int y, bool extend, bool forward) {
    const TfrTextPoint before{x_, y_};
    y = std::clamp(y, 1, LineCount());
    x = Snap(std::clamp(x, 1, kMaxLineLength), y, forward);
    if (x > kMaxLineLength) x = Snap(kMaxLineLength, y, false);
    x_ = x;
    y_ = y;
    if (extend) {
        if (selStart_.X == 0) selStart_ = before;
        selEnd_ = {x_, y_};
    } else {
        ClearSelection();
    }
    Message.clear();
    moved_ = true;
}

// selStart_ is the anchor and selEnd_ follows the caret; comparing Order() returns them in text
// order whichever way the selection was made.
TfrTextPoint TfrSyntaxText::SelectionStart() const {
    return selStart_.Order() <= selEnd_.Order() ? selStart_ : selEnd_;
}

TfrTextPoint TfrSyntaxText::SelectionEnd() const {
    return selStart_.Order() <= selEnd_.Order() ? selEnd_ : selStart_;
}

void TfrSyntaxText::SetSelection(TfrTextPoint from, TfrTextPoint to) {
    selStart_ = from;
    selEnd_ = to;
}

// Columns in the space past a line's end are clamped to its length, so that space adds nothing;
// lines are joined with CRLF.
std::string TfrSyntaxText::SelectedText() const {
    if (!HasSelection()) return {};
    const TfrTextPoint a = SelectionStart(), b = SelectionEnd();
    std::string t;
    for (int y = a.Y; y <= b.Y; ++y) {
        const std::string& line = lines_[y - 1];
        const std::size_t from = y == a.Y ? std::min<std::size_t>(a.X - 1, line.size()) : 0;
        const std::size_t to = y == b.Y ? std::min<std::size_t>(b.X - 1, line.size()) : line.size();
        if (y > a.Y) t += "\r\n";
        if (to > from) t += line.substr(from, to - from);
    }
    return t;
}

void TfrSyntaxText::SelectAll() {
    selStart_ = {1, 1};
    selEnd_ = {static_cast<int>(lines_.back().size()) + 1, LineCount()};
    SetCaretRaw(selEnd_.X, selEnd_.Y);
}

// Grows from the caret in both directions over word bytes; with no word byte next to the caret,
// nothing is selected. The caret ends after the word.
void TfrSyntaxText::SelectWord() {
    const std::string& line = lines_[y_ - 1];
    int from = std::min<int>(x_ - 1, static_cast<int>(line.size()));
    int to = from;
    while (from > 0 && IsWordChar(static_cast<unsigned char>(line[from - 1]))) --from;
    while (to < static_cast<int>(line.size()) && IsWordChar(static_cast<unsigned char>(line[to])))
        ++to;
    if (to == from) return;
    selStart_ = {from + 1, y_};
    selEnd_ = {to + 1, y_};
    SetCaretRaw(to + 1, y_);
}

// --- Editing ------------------------------------------------------------------------

void TfrSyntaxText::Snapshot() {
    // Only the first edit after a caret move records. The head holds the caret column and line,
    // each right-aligned in five characters, and is followed by Text(); Undo reads those first ten
    // characters back. The oldest entries are dropped beyond kMaxUndo.
    if (!moved_) return;
    char head[16];
    std::snprintf(head, sizeof head, "%5d%5d", x_, y_);
    undo_.push_back(head + Text());
    while (static_cast<int>(undo_.size()) > kMaxUndo) undo_.pop_front();
    moved_ = false;
}

void TfrSyntaxText::Changed() {
    Message.clear();
    // An edit can pair a lone lead byte with the byte after it: the caret
    // steps out of the character it now stands in.
    SetCaretRaw(x_, y_);
}

// Pads with spaces up to just before column x, so "ab" padded for column 5 becomes "ab  ".
void TfrSyntaxText::PadTo(int y, int x) {
    std::string& line = lines_[y - 1];
    if (static_cast<int>(line.size()) < x - 1) line.append(x - 1 - line.size(), ' ');
}

// Bookmarks on or after fromLine (0-based) move by delta, clamped to stay at or after fromLine and
// within the text. Removing line index 3, which holds a bookmark, gives 2, clamped back to 3: the
// bookmark moves to the line that followed.
void TfrSyntaxText::ShiftBookmarks(int fromLine, int delta) {
    if (delta == 0) return;
    for (int& b : bookmarks_)
        if (b >= fromLine) b = std::clamp(b + delta, fromLine, LineCount() - 1);
}

// Splices head, the inserted lines and tail in place of the selection, or inserts at the caret. On
// "abcd" with the caret at column 3, inserting "X\r\nY" gives "abX" and "Ycd", and the caret goes
// to column 2 of the second line.
void TfrSyntaxText::InsertText(std::string_view t) {
    if (ReadOnly) return;
    Snapshot();
    TfrTextPoint a{x_, y_}, b{x_, y_};
    if (HasSelection()) {
        a = SelectionStart();
        b = SelectionEnd();
    }
    // Padding first lets head hold all a.X - 1 bytes when the caret stands past the line's end.
    PadTo(a.Y, a.X);
    const std::string head = lines_[a.Y - 1].substr(0, a.X - 1);
    const std::string& last = lines_[b.Y - 1];
    // The end can lie past the line's end, so the cut is clamped.
    const std::string tail = last.substr(std::min<std::size_t>(b.X - 1, last.size()));
    std::vector<std::string> parts = SplitText(t);
    const int caretX =
        static_cast<int>((parts.size() == 1 ? head.size() : 0) + parts.back().size()) + 1;
    parts.front().insert(0, head);
    parts.back() += tail;
    const int removed = b.Y - a.Y + 1;
    const int added = static_cast<int>(parts.size());
    lines_.erase(lines_.begin() + (a.Y - 1), lines_.begin() + b.Y);
    lines_.insert(lines_.begin() + (a.Y - 1), parts.begin(), parts.end());
    ShiftBookmarks(a.Y - 1, added - removed);
    ClearSelection();
    SetCaretRaw(caretX, a.Y + added - 1);
    Changed();
}

void TfrSyntaxText::DeleteSelection() {
    if (HasSelection()) InsertText({});
}

// The new line starts at the current line's indentation, or at the caret column when the line is
// blank; on "    x" it begins with four spaces and the caret goes to column 5.
void TfrSyntaxText::Enter() {
    if (ReadOnly) return;
    const std::string& line = lines_[y_ - 1];
    const int indent = Indentation(line);
    const int column = indent > 0 ? indent : x_;
    InsertText("\r\n" + std::string(column - 1, ' '));
}

void TfrSyntaxText::Backspace() {
    if (ReadOnly) return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    std::string& line = lines_[y_ - 1];
    const int len = static_cast<int>(line.size());
    if (x_ > 1) {
        const int indent = Indentation(line);
        // On a blank line, or with the caret at the first non-space, Backspace outdents instead of
        // deleting one character. Below "  if", a caret at column 5 of "    x" gets target 3 and
        // two spaces are erased.
        if (indent == 0 || indent == x_) {
            // Back to the indentation of the nearest line above indented less.
            int target = 1;
            for (int k = y_ - 2; k >= 0; --k) {
                const int i = Indentation(lines_[k]);
                if (i > 0 && i < x_) {
                    target = i;
                    break;
                }
            }
            Snapshot();
            const int to = std::min(x_ - 1, len);
            // With the caret past the end of a blank line, nothing is erased and only the caret
            // moves to target.
            if (to > target - 1) line.erase(target - 1, to - (target - 1));
            SetCaretRaw(target, y_);
            Changed();
            return;
        }
        // In the space past the line's end, Backspace only steps left.
        if (x_ - 1 > len) {
            MoveCaret(x_ - 1, y_, false, false);
            return;
        }
        // The character before the caret, both bytes of a double-byte one.
        std::size_t start = 0;
        // Finds where the last character before the caret starts, so one or both bytes are erased.
        for (std::size_t pos = 0; pos < static_cast<std::size_t>(x_ - 1);) {
            start = pos;
            pos = text::NextChar(line, pos);
        }
        Snapshot();
        line.erase(start, (x_ - 1) - start);
        SetCaretRaw(static_cast<int>(start) + 1, y_);
        Changed();
        return;
    }
    // At column 1 the line joins the previous one, with the caret at the join, and later bookmarks
    // move up one line.
    if (y_ == 1) return;
    Snapshot();
    std::string& previous = lines_[y_ - 2];
    const int joinX = static_cast<int>(previous.size()) + 1;
    previous += line;
    lines_.erase(lines_.begin() + (y_ - 1));
    ShiftBookmarks(y_ - 1, -1);
    SetCaretRaw(joinX, y_ - 1);
    Changed();
}

void TfrSyntaxText::Delete() {
    if (ReadOnly) return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    std::string& line = lines_[y_ - 1];
    // At or past the end, the next line is joined on, and padding keeps any gap up to the caret as
    // spaces; otherwise the character at the caret is removed, both bytes if it is double-byte.
    if (x_ - 1 >= static_cast<int>(line.size())) {
        if (y_ >= LineCount()) return;
        Snapshot();
        PadTo(y_, x_);
        lines_[y_ - 1] += lines_[y_];
        lines_.erase(lines_.begin() + y_);
        ShiftBookmarks(y_, -1);
    } else {
        Snapshot();
        line.erase(x_ - 1, text::CharLength(line, x_ - 1));
    }
    Changed();
}

// Looks upward for the nearest line that reaches the caret column, then skips the rest of a word
// and the spaces after it to the next word's start. Above "begin  x := 1", a caret at column 1
// gets target 8 and 7 spaces are inserted; without a target past the caret, 2 spaces are inserted.
void TfrSyntaxText::SmartTab() {
    if (ReadOnly) return;
    int target = 0;
    for (int k = y_ - 2; k >= 0 && target == 0; --k) {
        const std::string& above = lines_[k];
        if (static_cast<int>(above.size()) < x_) continue;
        std::size_t pos = x_ - 1;
        if (above[pos] != ' ')
            while (pos < above.size() && above[pos] != ' ') ++pos;
        while (pos < above.size() && above[pos] == ' ') ++pos;
        target = static_cast<int>(pos) + 1;
    }
    const int gap = target > x_ ? target - x_ : 2;
    InsertText(std::string(gap, ' '));
}

void TfrSyntaxText::IndentSelection(bool indent) {
    if (ReadOnly || !HasSelection()) return;
    const TfrTextPoint a = SelectionStart(), b = SelectionEnd();
    // A selection ending at column 1 of a later line leaves that line out.
    const int last = b.X == 1 && b.Y > a.Y ? b.Y - 1 : b.Y;
    int remove = 2;
    // Outdenting removes at most two spaces, and no more than the smallest indentation among the
    // non-blank lines, so their relative layout is kept; blank lines are left alone.
    if (!indent)
        for (int y = a.Y; y <= last; ++y)
            if (const int i = Indentation(lines_[y - 1]); i > 0) remove = std::min(remove, i - 1);
    if (!indent && remove == 0) return;
    Snapshot();
    for (int y = a.Y; y <= last; ++y) {
        std::string& line = lines_[y - 1];
        if (indent)
            line.insert(0, "  ");
        else if (Indentation(line) > 0)
            line.erase(0, remove);
    }
    Changed();
}

void TfrSyntaxText::DeleteLine() {
    if (ReadOnly) return;
    Snapshot();
    ClearSelection();
    // The last line is emptied rather than removed, so one line always remains; otherwise the
    // caret keeps its column on the line that moved up.
    if (y_ == LineCount()) {
        lines_[y_ - 1].clear();
        SetCaretRaw(1, y_);
    } else {
        lines_.erase(lines_.begin() + (y_ - 1));
        ShiftBookmarks(y_ - 1, -1);
        SetCaretRaw(x_, y_);
    }
    Changed();
}

// Restores the latest snapshot's lines and caret; bookmarks are not restored. Setting moved_ makes
// the next edit record a fresh snapshot. Returns false when the list is empty.
bool TfrSyntaxText::Undo() {
    if (undo_.empty()) return false;
    const std::string snapshot = std::move(undo_.back());
    undo_.pop_back();
    const int x = std::atoi(snapshot.substr(0, 5).c_str());
    const int y = std::atoi(snapshot.substr(5, 5).c_str());
    lines_ = SplitText(std::string_view(snapshot).substr(10));
    ClearSelection();
    SetCaretRaw(x, y);
    moved_ = true;
    Message.clear();
    return true;
}

// --- Navigation -----------------------------------------------------------------------

void TfrSyntaxText::WordLeft(bool extend) {
    // Skips non-word bytes backward, then the word, landing at its start; it never leaves the
    // line.
    const std::string& line = lines_[y_ - 1];
    int pos = std::min<int>(x_ - 1, static_cast<int>(line.size()));
    while (pos > 0 && !IsWordChar(static_cast<unsigned char>(line[pos - 1]))) --pos;
    while (pos > 0 && IsWordChar(static_cast<unsigned char>(line[pos - 1]))) --pos;
    MoveCaret(pos + 1, y_, extend, false);
}

// At or past the end it goes to the start of the next line; otherwise it skips the rest of the
// word and the non-word bytes after it.
void TfrSyntaxText::WordRight(bool extend) {
    const std::string& line = lines_[y_ - 1];
    if (x_ - 1 >= static_cast<int>(line.size())) {
        if (y_ < LineCount()) MoveCaret(1, y_ + 1, extend);
        return;
    }
    std::size_t pos = x_ - 1;
    while (pos < line.size() && IsWordChar(static_cast<unsigned char>(line[pos]))) ++pos;
    while (pos < line.size() && !IsWordChar(static_cast<unsigned char>(line[pos]))) ++pos;
    MoveCaret(static_cast<int>(pos) + 1, y_, extend);
}

void TfrSyntaxText::End(bool extend) {
    const std::string& line = lines_[y_ - 1];
    // After the last non-space; an empty or all-space line gives npos + 1 = 0, so the caret goes
    // to column 1.
    MoveCaret(static_cast<int>(line.find_last_not_of(' ') + 1) + 1, y_, extend);
}

// --- Bookmarks and search --------------------------------------------------------------------

void TfrSyntaxText::ToggleBookmark(int n) {
    if (n < 0 || n > 9) return;
    // Each number marks one line; toggling on the line it already marks clears it.
    bookmarks_[n] = bookmarks_[n] == y_ - 1 ? -1 : y_ - 1;
}

void TfrSyntaxText::GotoBookmark(int n) {
    if (n < 0 || n > 9 || bookmarks_[n] < 0) return;
    MoveCaret(1, bookmarks_[n] + 1);
}

bool TfrSyntaxText::Search(const std::string& what) {
    // LastSearch is kept even when empty; matching is case-insensitive because both sides are
    // uppercased.
    LastSearch = what;
    if (what.empty()) return false;
    const std::string wanted = rtl::UpperCase(what);
    // From the character after the caret: a later match on the caret line
    // counts, and so does one in a one-line text.
    for (int y = y_; y <= LineCount(); ++y) {
        const std::string line = rtl::UpperCase(lines_[y - 1]);
        std::size_t pos = 0;
        if (y == y_) {
            // The byte after the caret, snapped forward. With the caret at column 1 of "abab",
            // searching "ab" skips the match at byte 0 and finds the one at byte 2, moving the
            // caret to column 3.
            pos = std::min<std::size_t>(x_, line.size());
            pos = Snap(static_cast<int>(pos) + 1, y, true) - 1;
        }
        for (; pos < line.size(); pos = text::NextChar(line, pos)) {
            if (line.compare(pos, wanted.size(), wanted) == 0) {
                MoveCaret(static_cast<int>(pos) + 1, y);
                return true;
            }
        }
    }
    // The search never wraps back to the top; when nothing is found, the caret stays where it was
    // and the footer shows this message.
    Message = "Text \"" + what + "\" not found.";
    return false;
}
