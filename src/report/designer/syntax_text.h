#pragma once
// The text of the script editor's control as data: CP936 lines with a caret
// and selection in byte columns, the syntax attributes of every character,
// the editing commands, undo snapshots, bookmarks and search. The control
// (TfrSyntaxMemo) paints this and feeds it keys; everything here runs
// without a window.
//
// Columns and lines are counted from 1. A double-byte character fills two
// columns and the caret never stops between its bytes. The caret may stand
// past the end of its line; typing there pads the line with spaces, which
// reading the lines trims again.

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

enum class TSyntaxType { stPascal, stCpp, stSQL, stText };

// The attribute of one character.
constexpr char saText = 't';
constexpr char saKeyword = 'k';
constexpr char saString = 's';
constexpr char saComment = 'c';

// One attribute string per line, one attribute per byte of the line.
std::vector<std::string> frSyntaxAttributes(const std::vector<std::string>& lines,
                                            TSyntaxType type);

struct TfrTextPoint {
    int X = 0; // 0: no point
    int Y = 0;
    long Order() const { return static_cast<long>(Y) * 1024 + X; }
};

class TfrSyntaxText {
public:
    static constexpr int kMaxLineLength = 1024;
    static constexpr int kMaxUndo = 32;

    TfrSyntaxText() = default;

    // --- Lines --------------------------------------------------------------
    // Replaces the text: the undo list is cleared, the caret goes to (1,1).
    void SetLines(const std::vector<std::string>& lines);
    // The lines with their trailing spaces trimmed.
    std::vector<std::string> Lines() const;
    // The raw lines, as painted.
    const std::vector<std::string>& RawLines() const { return lines_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    // The lines joined with CR LF.
    std::string Text() const;

    // --- Caret and selection ---------------------------------------------------
    int X() const { return x_; }
    int Y() const { return y_; }
    // Moves the caret (clamped to 1..1024 and the lines, never inside a
    // double-byte character: `forward` says which way it steps out) and
    // clears the message. With `extend` the selection runs from where the
    // caret was; otherwise it is removed.
    void MoveCaret(int x, int y, bool extend = false, bool forward = true);
    bool HasSelection() const { return selStart_.X > 0 && selStart_.Order() != selEnd_.Order(); }
    // Ordered start and end of the selection.
    TfrTextPoint SelectionStart() const;
    TfrTextPoint SelectionEnd() const;
    void SetSelection(TfrTextPoint from, TfrTextPoint to);
    void ClearSelection() { selStart_ = selEnd_ = {}; }
    std::string SelectedText() const;
    void SelectAll();
    void SelectWord();

    // --- Editing (nothing happens when read-only) -----------------------------------
    bool ReadOnly = false;
    // Inserts `text` (lines separated by CR LF or LF) in place of the
    // selection or at the caret; the caret goes to its end.
    void InsertText(std::string_view text);
    void DeleteSelection();
    void Enter();
    void Backspace();
    void Delete();
    void SmartTab();
    // Ctrl+I / Ctrl+U on the selected lines.
    void IndentSelection(bool indent);
    // Ctrl+Y: the caret line goes (the last line is emptied instead).
    void DeleteLine();
    // Takes back the last change; false when there is none.
    bool Undo();
    int UndoCount() const { return static_cast<int>(undo_.size()); }

    // --- Navigation ---------------------------------------------------------------
    void WordLeft(bool extend);
    void WordRight(bool extend);
    void Home(bool extend) { MoveCaret(1, y_, extend, false); }
    void End(bool extend);

    // --- Bookmarks, search, message ------------------------------------------------
    int Bookmark(int n) const { return bookmarks_.at(n); }
    // On a line without bookmark n: set it there; on its line: remove it.
    void ToggleBookmark(int n);
    void GotoBookmark(int n);
    // Case-insensitive, from the character after the caret to the end of
    // the text. A hit puts the caret at its start; a miss sets the message.
    bool Search(const std::string& text);
    std::string LastSearch;
    std::string Message;

    // The first non-space column of a line (0 for a blank line).
    static int Indentation(const std::string& line);

private:
    void Snapshot();
    void Changed();
    void PadTo(int y, int x);
    void ShiftBookmarks(int fromLine, int delta);
    void SetCaretRaw(int x, int y);
    int Snap(int x, int y, bool forward) const;

    std::vector<std::string> lines_{std::string()};
    int x_ = 1, y_ = 1;
    TfrTextPoint selStart_, selEnd_;
    std::deque<std::string> undo_;
    bool moved_ = true;
    std::array<int, 10> bookmarks_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
