/*
 * A scrollable code editor that draws CP936 text with syntax colours. Every edit goes to the
 * TfrSyntaxText model in Text. Afterwards Changed rebuilds the per-byte attribute strings with
 * frSyntaxAttributes, resets the scroll range and calls CaretMoved, which brings the caret into
 * view and repaints. paintEvent draws each character cell from the raw lines, the attributes, the
 * selection and the scroll offsets, then draws the caret, the bookmark gutter and the footer.
 * Keys, mouse, input method and context menu each become model calls followed by Changed or
 * CaretMoved. TSynMemoSearch is the plain search box that Find uses when AskSearch is unset.
 */
#include "report/designer/syntax_memo.h"

#include "platform/gdi/colors.h"
#include "platform/text/char_class.h"
#include "platform/text/cp936.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace {

// Short converter used for drawing and clipboard text, because the model holds CP936 bytes.
QString Q(std::string_view cp936) {
    return text::Cp936ToQString(cp936);
}

} // namespace

TfrSyntaxMemo::TfrSyntaxMemo(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("M2"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Enabled on both the widget and its viewport so that composed input-method text can reach
    // inputMethodEvent.
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // There is no horizontal bar: sideways scrolling is done through leftColumn_, which only
    // SetLines and CaretMoved change.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(pal);
    BlockColor = gdi::ToQColor(gdi::clHighlight);
    BlockFontColor = gdi::ToQColor(gdi::clHighlightText);
    const QColor text = gdi::ToQColor(gdi::clWindowText);
    CommentAttr.Color = gdi::ToQColor(gdi::clNavy);
    CommentAttr.Font.setItalic(true);
    KeywordAttr.Color = text;
    KeywordAttr.Font.setBold(true);
    StringAttr.Color = gdi::ToQColor(gdi::clNavy);
    TextAttr.Color = text;
    QFont font(QStringLiteral("Courier New"), 10);
    // Sets charWidth_ and charHeight_ before resize and Changed use them for scrolling.
    SetMemoFont(font);
    resize(200, 200);
    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("Cut"), this, [this] { CutToClipboard(); });
    menu_->addAction(QStringLiteral("Copy"), this, [this] { CopyToClipboard(); });
    menu_->addAction(QStringLiteral("Paste"), this, [this] { PasteFromClipboard(); });
    // Builds attributes_ for the initial text, because paintEvent indexes it by line.
    Changed();
}

void TfrSyntaxMemo::SetMemoFont(const QFont& font) {
    setFont(font);
    // The four attributes keep their own bold or italic style but take the family and size; a
    // pixel-sized font, whose pointSizeF is -1, falls back to 10 points.
    for (TfrSyntaxAttr* a : {&KeywordAttr, &StringAttr, &TextAttr, &CommentAttr}) {
        a->Font.setFamily(font.family());
        a->Font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() : 10);
    }
    // Cells are measured on the bold face using the wide letter 'W', so bold keywords fit their
    // cells. Both sizes are at least 1, which keeps the divisions in VisibleLines, VisibleColumns
    // and PointAt from dividing by zero.
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics m(bold);
    charWidth_ = std::max(1, m.horizontalAdvance(QLatin1Char('W')));
    charHeight_ = std::max(1, m.height());
    mono_ = font.family().toUpper().contains(QStringLiteral("COURIER NEW"));
    UpdateScrollBar();
    viewport()->update();
}

void TfrSyntaxMemo::SetSyntaxType(TSyntaxType type) {
    syntax_ = type;
    Changed();
}

void TfrSyntaxMemo::SetLines(const std::vector<std::string>& lines) {
    Text.SetLines(lines);
    // New text starts at the top-left; Changed then resets the range and scrolls to the caret.
    leftColumn_ = 0;
    verticalScrollBar()->setValue(0);
    Changed();
}

int TfrSyntaxMemo::VisibleLines() const {
    // For example, a 220-pixel viewport with a 20-pixel footer and 16-pixel lines gives (220 - 20)
    // / 16 = 12 lines; the result is never below 1.
    return std::max(1, (viewport()->height() - FooterHeight()) / charHeight_);
}

int TfrSyntaxMemo::VisibleColumns() const {
    return std::max(1, (viewport()->width() - GutterWidth()) / charWidth_);
}

int TfrSyntaxMemo::TopLine() const {
    // The scroll bar value is the zero-based index of the first line shown.
    return verticalScrollBar()->value();
}

std::string TfrSyntaxMemo::FooterText() const {
    // A message replaces the position readout; otherwise the readout is line then column, for
    // example "3 : 7    ".
    if (!Text.Message.empty()) return Text.Message;
    return std::to_string(Text.Y()) + " : " + std::to_string(Text.X()) + "    ";
}

void TfrSyntaxMemo::SetMessage(const std::string& message) {
    Text.Message = message;
    viewport()->update();
}

void TfrSyntaxMemo::SetCaretPos(int column, int line) {
    Text.MoveCaret(column, line);
    CaretMoved();
}

void TfrSyntaxMemo::InsertText(const std::string& cp936) {
    Text.InsertText(cp936);
    Changed();
}

void TfrSyntaxMemo::CopyToClipboard() {
    // Without a selection nothing is copied, so the clipboard keeps its earlier contents.
    if (Text.HasSelection()) QApplication::clipboard()->setText(Q(Text.SelectedText()));
}

void TfrSyntaxMemo::CutToClipboard() {
    // Read-only text still allows Copy, but not Cut.
    if (Text.ReadOnly || !Text.HasSelection()) return;
    CopyToClipboard();
    Text.DeleteSelection();
    Changed();
}

void TfrSyntaxMemo::PasteFromClipboard() {
    if (Text.ReadOnly) return;
    const QString pasted = QApplication::clipboard()->text();
    // An empty clipboard inserts nothing and so avoids a needless Changed.
    if (!pasted.isEmpty()) InsertText(text::QStringToCp936(pasted));
}

void TfrSyntaxMemo::Undo() {
    if (Text.Undo()) Changed();
}

void TfrSyntaxMemo::Find() {
    std::optional<std::string> wanted;
    // When AskSearch is set it replaces the built-in box; returning no value cancels the search.
    if (AskSearch) {
        wanted = AskSearch(Text.LastSearch);
    } else {
        TSynMemoSearch box(this);
        box.Edit1->setText(Q(Text.LastSearch));
        box.Edit1->selectAll();
        const bool ok = box.exec() == QDialog::Accepted;
        // Stored even when the box is cancelled, so the next Find and F3 use whatever was typed.
        Text.LastSearch = text::QStringToCp936(box.Edit1->text());
        if (ok) wanted = Text.LastSearch;
    }
    if (!wanted) return;
    // Search works on the model, and CaretMoved then brings the caret into view.
    Text.Search(*wanted);
    CaretMoved();
}

void TfrSyntaxMemo::FindNext() {
    // If nothing has been searched yet, F3 does nothing.
    if (Text.LastSearch.empty()) return;
    Text.Search(Text.LastSearch);
    CaretMoved();
}

void TfrSyntaxMemo::Changed() {
    // Recomputed over the whole text on every call, so attributes_ follows RawLines after each
    // edit that goes through Changed.
    attributes_ = frSyntaxAttributes(Text.RawLines(), syntax_);
    UpdateScrollBar();
    CaretMoved();
}

void TfrSyntaxMemo::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleLines();
    // For example, 50 lines with 12 visible give a range of 0 to 38, so the last line can reach
    // the bottom but no further; text shorter than the view gives a range of 0.
    bar->setRange(0, std::max(0, Text.LineCount() - visible));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
}

void TfrSyntaxMemo::CaretMoved() {
    // The caret stays in view.
    const int y = Text.Y() - 1;
    const int visible = VisibleLines();
    QScrollBar* bar = verticalScrollBar();
    // A caret above the view becomes the top line and one below it becomes the bottom line; for
    // example, y = 20 with 12 visible lines and top 0 sets the top to 20 - 12 + 1 = 9.
    if (y < bar->value())
        bar->setValue(y);
    else if (y >= bar->value() + visible)
        bar->setValue(y - visible + 1);
    const int x = Text.X() - 1;
    const int columns = VisibleColumns();
    // The same rule applies horizontally to leftColumn_, measured in byte columns.
    if (x < leftColumn_)
        leftColumn_ = x;
    else if (x >= leftColumn_ + columns)
        leftColumn_ = x - columns + 1;
    viewport()->update();
}

TfrTextPoint TfrSyntaxMemo::PointAt(QPoint at) const {
    // Converts a pixel position to a one-based text point, clamping points left of the text area
    // or above it to the edge. For example, x = gutter + 25 with 8-pixel cells and leftColumn_ 0
    // gives column 25 / 8 + 0 + 1 = 4.
    const int column = std::max(0, at.x() - GutterWidth()) / charWidth_ + leftColumn_ + 1;
    const int line = std::max(0, at.y()) / charHeight_ + TopLine() + 1;
    return {column, line};
}

void TfrSyntaxMemo::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int w = viewport()->width();
    const int h = viewport()->height();
    const int gutter = GutterWidth();
    const int footer = FooterHeight();
    p.fillRect(QRect(0, 0, w, h), Qt::white);
    const QColor face = gdi::ToQColor(gdi::clBtnFace);
    // The gutter face stops 2 pixels short, leaving a white strip before the text.
    if (gutter) p.fillRect(QRect(0, 0, gutter - 2, h), face);
    const int top = TopLine();
    const int lines = VisibleLines();
    const bool selection = Text.HasSelection();
    const TfrTextPoint s = Text.SelectionStart(), e = Text.SelectionEnd();
    // The selection is half-open: its start is included and its end excluded, compared through
    // Order().
    const auto selected = [&](int x, int y) {
        const TfrTextPoint pt{x, y};
        return selection && pt.Order() >= s.Order() && pt.Order() < e.Order();
    };
    // The clip keeps text out of the gutter and the footer.
    p.setClipRect(QRect(gutter, 0, w - gutter, h - footer));
    // i runs up to lines inclusive so that a partly visible last line is still drawn.
    for (int i = 0; i <= lines && top + i < Text.LineCount(); ++i) {
        const int y = top + i + 1;
        const std::string& line = Text.RawLines()[y - 1];
        const std::string& attr = attributes_[y - 1];
        const int py = i * charHeight_;
        // Steps one character of CharLength bytes at a time; since columns count bytes, a
        // multi-byte character gets one cell per byte.
        for (std::size_t pos = 0; pos < line.size();) {
            const std::size_t len = text::CharLength(line, pos);
            const int column = static_cast<int>(pos) + 1;
            const int px = (column - 1 - leftColumn_) * charWidth_ + gutter;
            // Cells wholly left of the text area or right of the viewport are not drawn, but pos
            // still advances past them.
            if (px + static_cast<int>(len) * charWidth_ >= gutter && px < w) {
                // Bytes beyond the line's attribute string are drawn as plain text.
                const char a = pos < attr.size() ? attr[pos] : saText;
                const TfrSyntaxAttr& at = a == saKeyword   ? KeywordAttr
                                          : a == saString  ? StringAttr
                                          : a == saComment ? CommentAttr
                                                           : TextAttr;
                const QRect cell(px, py, static_cast<int>(len) * charWidth_, charHeight_);
                const bool sel = selected(column, y);
                if (sel) p.fillRect(cell, BlockColor);
                p.setFont(at.Font);
                p.setPen(sel ? BlockFontColor : at.Color);
                p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, Q(line.substr(pos, len)));
            }
            pos += len;
        }
        // A line whose first column is selected is selected to the right edge.
        if (selected(1, y) || (selection && y > s.Y && y < e.Y)) {
            // Fills from just after the line's last byte to the right edge, never into the gutter.
            const int from = (static_cast<int>(line.size()) - leftColumn_) * charWidth_ + gutter;
            p.fillRect(QRect(std::max(from, gutter), py, w, charHeight_), BlockColor);
        }
    }
    // The caret is a 2-pixel bar drawn only while focused, which is why focus changes trigger a
    // repaint.
    if (hasFocus()) {
        const int cx = (Text.X() - leftColumn_ - 1) * charWidth_ + gutter;
        const int cy = (Text.Y() - top - 1) * charHeight_;
        p.fillRect(QRect(cx, cy, 2, charHeight_), Qt::black);
    }
    p.setClipping(false);
    // Bookmarks in the gutter.
    if (gutter) {
        QFont mark(QStringLiteral("Tahoma"), 7);
        mark.setBold(true);
        p.setFont(mark);
        // Ten bookmark slots, 0 to 9, matching the Ctrl+digit keys; a bookmark whose line is
        // outside the shown range is skipped.
        for (int n = 0; n < 10; ++n) {
            const int line = Text.Bookmark(n);
            if (line < top || line > top + lines) continue;
            // An 11-pixel box centred vertically in the row, with a black shadow one pixel down
            // and to the right.
            const QRect box(3, (line - top) * charHeight_ + (charHeight_ - 11) / 2, 11, 11);
            p.fillRect(box.translated(1, 1), Qt::black);
            p.fillRect(box, QColor(0, 128, 0));
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, QString::number(n));
        }
        p.setPen(gdi::ToQColor(gdi::clBtnHighlight));
        p.drawLine(gutter - 4, 0, gutter - 4, h - footer);
    }
    if (footer) {
        const QRect bar(0, h - footer, w, footer);
        QFont tahoma(QStringLiteral("Tahoma"), 8);
        // A message turns the footer maroon and replaces the position readout.
        if (Text.Message.empty()) {
            p.fillRect(bar, face);
            p.setPen(gdi::ToQColor(gdi::clBtnHighlight));
            p.drawLine(gutter - 4, bar.top(), w, bar.top());
            p.setFont(tahoma);
            p.setPen(Qt::black);
            p.drawText(bar.adjusted(gutter + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       Q(FooterText()));
        } else {
            p.fillRect(bar, gdi::ToQColor(gdi::clMaroon));
            tahoma.setBold(true);
            p.setFont(tahoma);
            p.setPen(Qt::white);
            p.drawText(bar.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Q(Text.Message));
        }
    }
}

void TfrSyntaxMemo::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The keypad flag is masked off so that keypad keys act like their main-block counterparts.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    TfrSyntaxText& t = Text;
    // Stays true for the editing keys so they end in Changed; navigation keys return after
    // CaretMoved, and the default case resets it.
    bool edited = true;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Enter and Ctrl+Enter are ignored, so they pass to the parent widget.
        if (shift || ctrl) {
            event->ignore();
            return;
        }
        t.Enter();
        break;
    case Qt::Key_Backspace:
        t.Backspace();
        break;
    case Qt::Key_Delete:
        if (shift)
            CutToClipboard();
        else
            t.Delete();
        break;
    // Ctrl+Insert copies and Shift+Insert pastes; the case returns directly because pasting
    // already calls Changed through InsertText.
    case Qt::Key_Insert:
        if (ctrl)
            CopyToClipboard();
        else if (shift)
            PasteFromClipboard();
        else
            event->ignore();
        return;
    case Qt::Key_Tab:
        t.SmartTab();
        break;
    case Qt::Key_F3:
        FindNext();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Paging moves one line less than a screen, keeping one line of context.
        const int page = VisibleLines() - 1;
        if (key == Qt::Key_Left) {
            if (ctrl)
                t.WordLeft(shift);
            else
                t.MoveCaret(t.X() - 1, t.Y(), shift, false);
        } else if (key == Qt::Key_Right) {
            if (ctrl)
                t.WordRight(shift);
            else
                t.MoveCaret(t.X() + 1, t.Y(), shift, true);
        } else if (key == Qt::Key_Up) {
            t.MoveCaret(t.X(), t.Y() - 1, shift);
        } else if (key == Qt::Key_Down) {
            t.MoveCaret(t.X(), t.Y() + 1, shift);
        } else if (key == Qt::Key_Home) {
            if (ctrl)
                t.MoveCaret(1, 1, shift);
            else
                t.Home(shift);
        } else if (key == Qt::Key_End) {
            if (ctrl)
                t.MoveCaret(static_cast<int>(t.RawLines().back().size()) + 1, t.LineCount(), shift);
            else
                t.End(shift);
        } else {
            const int delta = key == Qt::Key_PageUp ? -page : page;
            t.MoveCaret(t.X(), t.Y() + delta, shift);
            QScrollBar* bar = verticalScrollBar();
            // The view scrolls by the same amount, and CaretMoved then corrects it if the caret
            // has left the view.
            bar->setValue(bar->value() + delta);
        }
        CaretMoved();
        return;
    }
    default:
        edited = false;
        break;
    }
    if (edited) {
        Changed();
        return;
    }
    // Ctrl+Shift+digit toggles bookmark n, and Ctrl+digit jumps to it.
    if (ctrl && key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (shift)
            t.ToggleBookmark(key - Qt::Key_0);
        else
            t.GotoBookmark(key - Qt::Key_0);
        CaretMoved();
        return;
    }
    // Ctrl+Shift+digit arrives as the shifted character on most layouts.
    if (ctrl && shift) {
        // The position in this string is the digit, so ')' is 0 and '!' is 1, following the
        // shifted digit row of a US layout.
        static const QString shiftedDigits = QStringLiteral(")!@#$%^&*(");
        const auto n = static_cast<int>(shiftedDigits.indexOf(QChar(key)));
        if (n >= 0) {
            t.ToggleBookmark(n);
            CaretMoved();
            return;
        }
    }
    if (ctrl && !shift) {
        switch (key) {
        case Qt::Key_X:
            CutToClipboard();
            return;
        case Qt::Key_C:
            CopyToClipboard();
            return;
        case Qt::Key_V:
            PasteFromClipboard();
            return;
        case Qt::Key_Z:
            Undo();
            return;
        case Qt::Key_I:
        case Qt::Key_U:
            t.IndentSelection(key == Qt::Key_I);
            Changed();
            return;
        case Qt::Key_A:
            t.SelectAll();
            CaretMoved();
            return;
        case Qt::Key_Y:
            t.DeleteLine();
            Changed();
            return;
        case Qt::Key_F:
            Find();
            return;
        default:
            break;
        }
    }
    const QString typed = event->text();
    // Only printable text typed without Ctrl is inserted; control characters and DEL fall through
    // to ignore.
    if (!ctrl && !typed.isEmpty() && typed.at(0).unicode() >= 32 && typed.at(0) != QChar(127)) {
        InsertText(text::QStringToCp936(typed));
        return;
    }
    event->ignore();
}

void TfrSyntaxMemo::inputMethodEvent(QInputMethodEvent* event) {
    // A commit is one insertion: one undo step, "?" for what CP936 lacks.
    if (!event->commitString().isEmpty()) InsertText(text::QStringToCp936(event->commitString()));
    event->accept();
}

QVariant TfrSyntaxMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Places the input-method candidate window at the caret cell, using the same formula as the
    // caret in paintEvent.
    if (query == Qt::ImCursorRectangle)
        return QRect((Text.X() - leftColumn_ - 1) * charWidth_ + GutterWidth(),
                     (Text.Y() - TopLine() - 1) * charHeight_, 2, charHeight_);
    if (query == Qt::ImEnabled) return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

void TfrSyntaxMemo::mousePressEvent(QMouseEvent* event) {
    // A click takes focus so the caret gets drawn; only the left button moves the caret.
    setFocus(Qt::MouseFocusReason);
    const TfrTextPoint at = PointAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        Text.MoveCaret(at.X, at.Y);
        CaretMoved();
    }
}

void TfrSyntaxMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const TfrTextPoint at = PointAt(event->position().toPoint());
    // Dragging with the left button held extends the selection from the point where it was
    // pressed.
    Text.MoveCaret(at.X, at.Y, true);
    CaretMoved();
}

void TfrSyntaxMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // SelectWord works at the caret that the preceding press event placed.
    Text.SelectWord();
    viewport()->update();
}

void TfrSyntaxMemo::wheelEvent(QWheelEvent* event) {
    // One notch of 120 units scrolls one line, and the scroll bar clamps the value to its range.
    const int notches = event->angleDelta().y() / 120;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() - notches);
    event->accept();
}

void TfrSyntaxMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new size changes VisibleLines, so the scroll range and page step are redone.
    UpdateScrollBar();
}

void TfrSyntaxMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TfrSyntaxMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TfrSyntaxMemo::scrollContentsBy(int, int) {
    // Painting reads the scroll bar value directly, so scrolling needs only a repaint.
    viewport()->update();
}

void TfrSyntaxMemo::contextMenuEvent(QContextMenuEvent* event) {
    // The built-in menu appears only under the default context-menu policy.
    if (contextMenuPolicy() != Qt::DefaultContextMenu) return;
    // Actions are addressed by the order they were added in the constructor: Cut, Copy, Paste.
    menu_->actions().at(0)->setEnabled(!Text.ReadOnly && Text.HasSelection());
    menu_->actions().at(1)->setEnabled(Text.HasSelection());
    menu_->actions().at(2)->setEnabled(!Text.ReadOnly);
    menu_->popup(event->globalPos());
}

// --- The search box ------------------------------------------------------------------

TSynMemoSearch::TSynMemoSearch(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSynMemoSearch"));
    setWindowTitle(QStringLiteral("Search"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto* button = new QPushButton(QStringLiteral("Search"), this);
    button->setObjectName(QStringLiteral("Button1"));
    button->setDefault(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Edit1, 1);
    layout->addWidget(button);
    // The button and Return both accept; closing the box rejects it, which Find treats as a
    // cancel.
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    connect(Edit1, &QLineEdit::returnPressed, this, &QDialog::accept);
}
