#pragma once
// The script editor's control: CP936 lines painted in cells of one width
// (a double-byte character fills two, as mono CJK faces draw it) with the
// syntax colours, a gutter with bookmarks and a footer with the caret's
// place or a message. Editing is TfrSyntaxText's; this control turns keys,
// input-method commits, the mouse and the clipboard into its commands.

#include "report/designer/syntax_text.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;

struct TfrSyntaxAttr {
    QFont Font;
    QColor Color;
};

class TfrSyntaxMemo : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TfrSyntaxMemo(QWidget* parent = nullptr);

    // The lines, trailing spaces trimmed; setting them clears the undo list.
    std::vector<std::string> Lines() const { return Text.Lines(); }
    void SetLines(const std::vector<std::string>& lines);
    bool ReadOnly() const { return Text.ReadOnly; }
    void SetReadOnly(bool value) { Text.ReadOnly = value; }
    TSyntaxType SyntaxType() const { return syntax_; }
    void SetSyntaxType(TSyntaxType type);
    bool ShowGutter = true;
    bool ShowFooter = true;
    TfrSyntaxAttr KeywordAttr, StringAttr, TextAttr, CommentAttr;
    QColor BlockColor, BlockFontColor;
    // Copies the font's name and size into the four attribute fonts.
    void SetMemoFont(const QFont& font);

    // The footer's message, until the caret moves.
    void SetMessage(const std::string& message);
    void SetCaretPos(int column, int line);
    void InsertText(const std::string& cp936);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    // Ctrl+F: the search box; OK searches.
    void Find();
    // F3.
    void FindNext();

    // The syntax attributes of each line, after the last change.
    const std::vector<std::string>& Attributes() const { return attributes_; }
    int CharWidth() const { return charWidth_; }
    int CharHeight() const { return charHeight_; }
    int GutterWidth() const { return ShowGutter ? 20 : 0; }
    int FooterHeight() const { return ShowFooter ? 20 : 0; }
    int VisibleLines() const;
    int VisibleColumns() const;
    int TopLine() const; // first visible line - 1
    int LeftColumn() const { return leftColumn_; }
    std::string FooterText() const;

    TfrSyntaxText Text;
    // Asks for the text to search; unset, the search box. Tests answer here.
    std::function<std::optional<std::string>(const std::string& last)> AskSearch;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void Changed();
    void CaretMoved();
    void UpdateScrollBar();
    TfrTextPoint PointAt(QPoint at) const;

    TSyntaxType syntax_ = TSyntaxType::stPascal;
    std::vector<std::string> attributes_;
    int charWidth_ = 8;
    int charHeight_ = 16;
    int leftColumn_ = 0;
    bool mono_ = true;
    QMenu* menu_ = nullptr;
};

// The search box: an edit box and a button; Enter confirms.
class TSynMemoSearch : public QDialog {
    Q_OBJECT
public:
    explicit TSynMemoSearch(QWidget* parent);
    QLineEdit* Edit1;
};
