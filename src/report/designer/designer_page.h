#pragma once
// The page canvas of the designer: a surface the size of the page inside
// the designer's scroll box (or filling a dialog page's window) that draws
// the current page with its grid, margins, column guides, objects and the
// selection handles, and keeps what is selected. Coordinates are designer
// pixels of the page, which are report units.
//
// The operations the designer's commands need live here: laying out,
// painting, selecting, the selection rectangle, band ordering, deleting and
// the object clipboard. The gestures (selecting, moving, resizing, the
// splitter, rubber band, inserting with the object tools, drawing lines,
// dropping fields, the keyboard's moves) live in page_editing.cpp.

#include "platform/gdi/geometry.h"

#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QMimeData;
class TfrDesignerForm;
class TfrPage;
class TfrView;

// What is selected, shared by the canvas and the designer window.
struct TfrSelectionState {
    // Selected objects of the current page.
    int SelNum = 0;
    // The object clicked while the selection had one element, while it stays
    // selected: the reference of the alignment commands.
    TfrView* FirstSelected = nullptr;
    // The group's rectangle (two or more selected) and its state when a drag
    // started; a new object's or rubber band's rectangle while one is drawn.
    gdi::TRect SelRect{0, 0, 0, 0};
    gdi::TRect OldRect{0, 0, 0, 0};
    bool SelRectValid = false;
    // Set at each press; the first move step records its undo step.
    bool UndoPending = false;
    // Shift was held when an insertion tool was pressed: it stays pressed.
    bool KeepTool = false;
    // The status bar shows the rectangle being drawn.
    bool DrawingNewObject = false;
    // The area of the selected objects before a change.
    QRegion RepaintRegion;
};

// A band's base name: its type's name with the spaces taken out and the
// letter after each one upper-cased ("Master data" -> "MasterData").
std::string frBandBaseName(int type);

class TfrDesignerPage : public QWidget {
    Q_OBJECT
public:
    TfrDesignerPage(TfrDesignerForm& designer, QWidget* parent);

    // Places the canvas for the current page: in the scroll box at the
    // page's pixel size (three heights with UnlimitedHeight), or filling the
    // dialog page's window.
    void SetPage();

    void DeselectAll();
    void SelectAll();
    // Recounts the selected objects; for two or more, saves each one's
    // rectangle and works out the group's origin, corner object and
    // rectangle.
    void GetMultipleSelected();
    // Bands first in their order, the first overlay band at the very front,
    // cross bands at the end of the band block.
    void SortBandsFirst();
    // Removes the selected objects that may be deleted (one undo step);
    // bands that named a deleted child band lose the name.
    void DeleteSelection();
    // Puts the selected objects on the object clipboard, in list order.
    void CopyToClipboard();
    void CutToClipboard();
    // Adds the clipboard's objects to the page (one undo step), selected.
    void PasteFromClipboard();

    // Handles are drawn after every paint unless hidden (a button is held,
    // or a command works on the selection).
    void DrawHandles();
    void EraseHandles();
    bool HandlesShown() const { return handlesShown_; }

    // Forgets every reference to an object (the page is about to be made
    // anew) and the mouse state.
    void ForgetObjects();
    // The topmost object under a point: thin objects count within 3 pixels.
    TfrView* ObjectAt(const QPoint& point) const;
    // Selecting `view` alone (or toggling it with `toggle`), as a click does.
    void ClickObject(TfrView* view, bool toggle);

    // --- Editing (page_editing.cpp) ----------------------------------------
    // What the pointer shows, and so what a press starts.
    enum class Pointer : uint8_t {
        Default, // select tool: select and move
        Cross,   // an insertion tool
        Line,    // the line tool
        SizeNWSE,
        SizeNESW,
        SizeV,
        SizeH,
        Split, // the shared edge of two objects side by side
    };
    Pointer PointerKind() const { return pointer_; }
    // The size a new text object gets (the insertion preview's too).
    QSize DefaultTextSize() const;
    // Ctrl/Shift+arrow: moves or resizes the selection by one pixel.
    void MoveOrResizeSelection(int key, bool resize);
    // Plain arrow: selects the nearest object that way; Alt+arrow puts the
    // one selected object flush against it.
    void SelectNext(int key, bool flush);
    // Inserts an object of the tool `tag` (0 text, 1 picture, 2 band, 3
    // sub-report, 10+ registered kinds) into `rect`, as releasing the mouse
    // with an insertion tool does. Null when nothing was inserted.
    TfrView* InsertObject(int tag, QRect rect, bool fromDrop = false);
    // The insertion preview is taken away (Esc, another tool).
    void HideInsertPreview();

    TfrDesignerForm& Designer;

    // Canvas state. The gestures of the canvas (moving, resizing, drawing
    // new objects, the splitter, dropping fields) use the fields below.
    bool MouseDown = false;
    bool Moved = false;
    bool RubberBand = false;
    int Mode = 1;        // 0 an insertion tool is pressed, 1 the select or line tool
    int CornerState = 0; // the handle a single-object resize drags, 0..8
    QPoint LastPoint;
    struct {
        QRect Line;
        int EdgeX = 0;
        TfrView* LeftObject = nullptr;
        TfrView* RightObject = nullptr;
    } SplitInfo;
    int GroupCornerIndex = -1;
    QPoint GroupOrigin;
    bool FirstBandMove = false;
    bool CtrlAtPress = false;
    bool DraggingFromList = false;
    // Painting is skipped (while a file loads, while the report is previewed).
    bool DrawingSuspended = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TfrPage* Page() const;
    void PaintBackground(class QPainter& painter, const QRegion& area) const;
    void PaintHandles(QPainter& painter) const;
    // XOR outlines, rectangles and lines of the gesture in progress.
    void PaintGesture(QPainter& painter) const;
    std::vector<TfrView*> Selected() const;

    // Gesture steps (page_editing.cpp).
    void Hover(const QPoint& at);
    void MoveStep(const QPoint& at, Qt::KeyboardModifiers modifiers);
    void ResizeOne(TfrView& view, int sx, int sy);
    void ResizeGroup(int sx, int sy);
    void Release(const QPoint& at);
    void InsertLine();
    void SelectInRubberBand();
    void AutoScroll(const QPoint& at);
    bool AcceptsFieldDrag(const QMimeData* mime) const;
    QPoint SnapDown(const QPoint& at) const;
    void SetPointer(Pointer kind);
    QPoint SnapLinePoint(const QPoint& at) const;
    void ShowRectInStatus(const QRect& rect);

    bool handlesShown_ = true;
    // The left button pressed the gesture in progress.
    bool leftDown_ = false;
    // A rubber band's or new object's corners: where it started, the pointer.
    QPoint rubberStart_, rubberEnd_;
    Pointer pointer_ = Pointer::Default;
    // The insertion tool's preview rectangle following the pointer.
    QRect insertPreview_;
    bool previewShown_ = false;
    // The line being drawn: its start and its end.
    QPoint lineStart_, lineEnd_;
    bool drawingLine_ = false;
    // The edge of the splitter at the press.
    int splitStartX_ = 0;
    // Which edges a single-object resize moves; a drag past the opposite
    // edge swaps them on that axis only.
    int resizeX_ = 0, resizeY_ = 0; // -1 left/top, +1 right/bottom, 0 none
};
