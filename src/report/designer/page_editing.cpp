// What the operator does on the page canvas with the mouse and the keys:
// hovering shows the handle under the pointer, a press selects or starts a
// gesture (moving, resizing one object or a group, the splitter between two
// objects, a rubber band, a new object's rectangle, a line), each move step
// applies the pointer's travel (snapped to the grid), the release finishes
// it; the arrow keys move, resize and walk the selection; DB fields dropped
// on the page become text objects.

#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/designer/band_types_form.h"
#include "report/designer/designer_form.h"
#include "report/designer/designer_page.h"
#include "report/designer/field_drag.h"
#include "report/model/band_view.h"
#include "report/model/memo_view.h"
#include "report/model/object_registry.h"
#include "report/model/page.h"
#include "report/model/sub_report_view.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Negative like kLineTool, so InsertObject's `tag < 0` test turns both non-inserting tools away.
constexpr int kSelectTool = -1;
constexpr int kLineTool = -2;
// Handle tests: the pointer is near a handle within these half-sizes.
constexpr int kHoverNear = 2;
// Used by ResizeOne to tell which handle the press hit. Near accepts from half before to half + 1
// after, so this allows hx - 3 to hx + 4, one pixel more each way than the hover test's hx - 2 to
// hx + 3.
constexpr int kResizeNear = 3;
// The pointer counts as on the splitter when its x lies from a right object's Left to Left + 2.
constexpr int kSplitWidth = 2;
// Navigation distances at or above this mean "no object that way".
constexpr int kNoTarget = 10000;
// A new object drawn as a point (on a dialog page, or with no preview).
constexpr int kNewObjectSize = 36;
// A cross band wider than the page is made this narrow.
constexpr int kCrossBandWidth = 40;
// A dropped field's preview hangs this far up and left of the pointer.
constexpr int kDropOffset = 4;
// Pen color of every gesture outline. PaintGesture draws it in XOR composition, so it shows up
// against whatever lies under it.
const QColor kOutlineColor(192, 192, 192);

bool IsBand(const TfrView& v) {
    return v.TypeCode == gtBand;
}

// Moving needs both the designer-wide restriction and the object's own flag to be clear.
bool MayMove(const TfrView& v) {
    return !(DesignRestrictions() & frdrDontMoveObj) && !(v.Restrictions & frrfDontMove);
}

// Resizing needs both the designer-wide restriction and the object's own flag to be clear.
bool MayResize(const TfrView& v) {
    return !(DesignRestrictions() & frdrDontSizeObj) && !(v.Restrictions & frrfDontSize);
}

// Creation depends only on the designer-wide restriction. Release, InsertObject and
// AcceptsFieldDrag each check it.
bool MayCreate() {
    return !(DesignRestrictions() & frdrDontCreateObj);
}

// The accepted box is lopsided: from half before the handle to half + 1 after it. With hx 100 and
// half 2, x from 98 to 103 passes.
bool Near(const QPoint& p, int hx, int hy, int half) {
    return p.x() >= hx - half && p.x() <= hx + half + 1 && p.y() >= hy - half &&
           p.y() <= hy + half + 1;
}

// Down to the grid node at or before `v` (also left of and above the page).
int FloorToGrid(int v, int grid) {
    // Rounds toward minus infinity on both sides of zero. With grid 8, 13 gives 8 and -5 gives
    // -((5 + 7) / 8) * 8 = -8, not 0.
    return v >= 0 ? v / grid * grid : -((-v + grid - 1) / grid) * grid;
}

// nearbyint follows the current rounding mode. By default that is nearest with ties to even, so
// 2.5 gives 2 and 3.5 gives 4.
int Round(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// Normalizes two corners given in any order. The size is the plain difference, so two equal points
// give a 0 by 0 rect, which Release reads as a click.
QRect Between(const QPoint& a, const QPoint& b) {
    return QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                 std::abs(b.y() - a.y()));
}

// Loads a resource string and converts it with Cp936ToQString so it can be shown in Qt widgets.
QString Res(int id) {
    return text::Cp936ToQString(LoadResourceString(id));
}

// The tool pressed on the objects toolbar: the view type it inserts (0
// text, 1 picture, 2 band, 3 sub-report, 10 + n a registered kind), or
// the select or line tool.
int PressedTool(const TfrDesignerForm& d) {
    // The checks run in this order, so the first checked button wins. Add-in tools return gtAddIn
    // plus their index in AddInButtons, and InsertObject subtracts gtAddIn to find the add-in
    // again.
    if (d.OB2->isChecked()) return gtMemo;
    if (d.OB3->isChecked()) return gtBand;
    if (d.OB4->isChecked()) return gtPicture;
    if (d.OB5->isChecked()) return gtSubReport;
    if (d.OB6->isChecked()) return kLineTool;
    for (std::size_t i = 0; i < d.AddInButtons.size(); ++i)
        if (d.AddInButtons[i]->isChecked()) return static_cast<int>(gtAddIn + i);
    return kSelectTool;
}

// One rectangle's edges, with L and R along the direction of travel and T and B across it.
struct Edges {
    int L, T, R, B;
};

// How far `o` lies from `s` in the direction of `key` (smaller is nearer;
// kNoTarget and above: not that way). Up and Down are Left and Right with
// x and y exchanged.
int Distance(const TfrView& s, const TfrView& o, int key) {
    // Example, key Right: s has Left 0, Width 50, Top 0, Height 20, and o has Left 80, Top 5,
    // Height 10. The across gap g falls to the last case, 5 - 0 = 5. Since 80 >= 50, the result is
    // 5 + 80 - 50 = 35.
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    const int h = key == Qt::Key_Right || key == Qt::Key_Down ? 1 : -1;
    const auto edges = [vertical](const TfrView& v) {
        return vertical ? Edges{v.Top, v.Left, v.Top + v.Height, v.Left + v.Width}
                        : Edges{v.Left, v.Top, v.Left + v.Width, v.Top + v.Height};
    };
    const Edges a = edges(s), b = edges(o);
    // g is the offset across the travel direction. It is the gap when o lies wholly beside s, 0
    // when o spans s, and otherwise the difference of their near edges.
    int g;
    if (b.B < a.T)
        g = a.T - b.B;
    else if (b.T > a.B)
        g = b.T - a.B;
    else if (b.T <= a.T && b.B >= a.B)
        g = 0;
    else
        g = b.T - a.T;
    // An object whose near edge is not beyond s's own edge in the travel direction gets the
    // kNoTarget gap instead.
    if ((h == 1 && b.L <= a.L) || (h == -1 && b.R >= a.R)) g = kNoTarget;
    // Along the travel: if o starts past s's far edge, the gap between them; otherwise the offset
    // between their left edges.
    if (h == 1) return b.L >= a.R ? g + b.L - a.R : g + b.L - a.L;
    // The same for Left and Up, measured from s's left edge backwards.
    return b.R <= a.L ? g + a.L - b.R : g + a.R - b.R;
}

// Tells whether a sub-report view on any page, this page included, has pageIndex as its SubPage.
// InsertObject passes the answer to TfrBandTypesForm.
bool ShownBySubReport(const TfrReport& report, int pageIndex) {
    for (int p = 0; p < report.Pages->Count(); ++p)
        for (const auto& v : report.Pages->Items(p).Objects)
            if (const auto* sub = dynamic_cast<const TfrSubReportView*>(v.get());
                sub && sub->SubPage == pageIndex)
                return true;
    return false;
}

} // namespace

// Drops spaces and uppercases an a to z letter that follows one, so "page header" becomes
// "pageHeader". The first letter and any non-ASCII byte are left as they are.
std::string frBandBaseName(int type) {
    const std::string name = frBandName(type);
    std::string base;
    bool upper = false;
    for (const char c : name) {
        if (c == ' ') {
            upper = true;
            continue;
        }
        base += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return base;
}

// --- Helpers ------------------------------------------------------------------

QSize TfrDesignerPage::DefaultTextSize() const {
    // Width 108 on an 18 grid, otherwise 96. Height starts at 18 or 20 by grid, becomes 20 for
    // font sizes 12 and 13, and 24 for sizes 14 to 16. For example, grid 18 with font 14 gives 108
    // by 24.
    const bool grid18 = Designer.Settings.GridSize == 18;
    int height = grid18 ? 18 : 20;
    const int fontSize = InsertDefaults().Font.Size;
    if (fontSize == 12 || fontSize == 13) height = 20;
    if (fontSize >= 14 && fontSize <= 16) height = 24;
    return QSize(grid18 ? 108 : 96, height);
}

// Floors both coordinates to the grid, and only when GridAlign is on. With grid 8, (13, -5)
// becomes (8, -8).
QPoint TfrDesignerPage::SnapDown(const QPoint& at) const {
    if (!Designer.Settings.GridAlign) return at;
    const int grid = Designer.Settings.GridSize;
    return QPoint(FloorToGrid(at.x(), grid), FloorToGrid(at.y(), grid));
}

// Corner snapping works even with GridAlign off. The test is strictly less than one grid step, and
// the nearest corner among all objects, bands included, wins.
QPoint TfrDesignerPage::SnapLinePoint(const QPoint& at) const {
    const int grid = Designer.Settings.GridSize;
    // A corner of an object nearer than one grid step wins, so lines meet frames.
    double best = grid;
    std::optional<QPoint> corner;
    for (const auto& v : Page()->Objects) {
        for (const QPoint c : {QPoint(v->Left, v->Top), QPoint(v->Left + v->Width, v->Top),
                               QPoint(v->Left, v->Top + v->Height),
                               QPoint(v->Left + v->Width, v->Top + v->Height)}) {
            const double d = std::hypot(c.x() - at.x(), c.y() - at.y());
            if (d < best) {
                best = d;
                corner = c;
            }
        }
    }
    // Without a close corner, the point rounds to the nearest grid node rather than flooring as
    // SnapDown does. With grid 8, x 13 gives 13 / 8 = 1.625, which rounds to 2, so 16.
    if (corner) return *corner;
    if (!Designer.Settings.GridAlign) return at;
    return QPoint(Round(static_cast<double>(at.x()) / grid) * grid,
                  Round(static_cast<double>(at.y()) / grid) * grid);
}

// Records the kind in pointer_ as well as setting the cursor. Press, move step and release all
// choose the gesture from pointer_.
void TfrDesignerPage::SetPointer(Pointer kind) {
    pointer_ = kind;
    switch (kind) {
    case Pointer::Default:
        unsetCursor();
        break;
    case Pointer::Cross:
        setCursor(Qt::CrossCursor);
        break;
    case Pointer::Line:
        setCursor(Qt::UpArrowCursor);
        break;
    case Pointer::SizeNWSE:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case Pointer::SizeNESW:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case Pointer::SizeV:
        setCursor(Qt::SizeVerCursor);
        break;
    case Pointer::SizeH:
        setCursor(Qt::SizeHorCursor);
        break;
    case Pointer::Split:
        setCursor(Qt::SplitHCursor);
        break;
    }
}

// The two values are joined with ";" in pixel units and with "; " otherwise. The box is cleared
// first, so no earlier text stays.
void TfrDesignerPage::ShowRectInStatus(const QRect& rect) {
    TfrPositionBox& box = *Designer.PBox1;
    const QString sep =
        Designer.Settings.Units == fruPixels ? QStringLiteral(";") : QStringLiteral("; ");
    box.Clear();
    box.Position = Designer.UnitsText(rect.x()) + sep + Designer.UnitsText(rect.y());
    box.Size = Designer.UnitsText(rect.width()) + sep + Designer.UnitsText(rect.height());
    box.update();
}

// Repaints only when a preview was actually shown.
void TfrDesignerPage::HideInsertPreview() {
    if (!previewShown_) return;
    previewShown_ = false;
    update();
}

// --- Painting the gesture ---------------------------------------------------------

void TfrDesignerPage::PaintGesture(QPainter& painter) const {
    // save and restore keep the XOR mode and pen from reaching later painting on the same painter.
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kOutlineColor, 0));
    // A rectangle one pixel wide or high is a line.
    const auto outline = [&painter](const QRect& r) {
        // drawRect's stroke comes out one pen width larger than the rect. The rect is shrunk by
        // one so the outline covers exactly width by height pixels.
        if (r.width() <= 1 || r.height() <= 1)
            painter.drawLine(r.left(), r.top(), r.left() + std::max(r.width() - 1, 0),
                             r.top() + std::max(r.height() - 1, 0));
        else
            painter.drawRect(r.adjusted(0, 0, -1, -1));
    };
    // During a left drag that has moved, each selected object's outline follows it, in selection
    // style 0 only. Rubber bands, lines and the splitter have their own drawing below.
    if (MouseDown && leftDown_ && Moved && Designer.Settings.Selection == 0 && !RubberBand &&
        !drawingLine_ && pointer_ != Pointer::Split) {
        for (const auto& v : Page()->Objects)
            if (v->Selected) outline(QRect(v->Left, v->Top, v->Width + 2, v->Height + 2));
    }
    if (RubberBand) outline(Between(rubberStart_, rubberEnd_));
    // The insert preview is drawn on report pages only.
    if (previewShown_ && Page()->PageType == ptReport) outline(insertPreview_);
    // The splitter line sits at SplitInfo.Line's x, which MoveStep shifts. The objects themselves
    // change only at Release.
    if (MouseDown && pointer_ == Pointer::Split)
        painter.drawLine(SplitInfo.Line.topLeft(), SplitInfo.Line.bottomLeft());
    if (drawingLine_) {
        // The line goes the longer way, as the line object will.
        const int w = std::max(1, static_cast<int>(InsertDefaults().LineWidth));
        painter.setPen(QPen(kOutlineColor, w));
        const QPoint d = lineEnd_ - lineStart_;
        // The longer axis is kept and the other collapses onto the start, with ties going
        // vertical. A drag from (0,0) to (30,100) previews a line to (0,100).
        const QPoint end = std::abs(d.y()) >= std::abs(d.x())
                               ? QPoint(lineStart_.x(), lineEnd_.y())
                               : QPoint(lineEnd_.x(), lineStart_.y());
        painter.drawLine(lineStart_, end);
    }
    painter.restore();
}

// --- Hover --------------------------------------------------------------------------

void TfrDesignerPage::Hover(const QPoint& at) {
    // Mode becomes 1 for the line and select tools and 0 for the other insert tools.
    const int tool = PressedTool(Designer);
    if (tool == kLineTool) {
        Mode = 1;
        HideInsertPreview();
        SetPointer(Pointer::Line);
        return;
    }
    if (tool != kSelectTool) {
        Mode = 0;
        SetPointer(Pointer::Cross);
        if (Page()->PageType == ptReport) {
            QSize size = DefaultTextSize();
            // A band's preview spans the whole canvas width from x 0. Other objects start at the
            // snapped corner.
            if (tool == gtBand) size.setWidth(width());
            const QPoint corner = SnapDown(at);
            insertPreview_ =
                QRect(tool == gtBand ? 0 : corner.x(), corner.y(), size.width(), size.height());
            previewShown_ = true;
            update();
            ShowRectInStatus(insertPreview_);
        }
        return;
    }
    Mode = 1;
    HideInsertPreview();
    const std::vector<TfrView*> selected = Selected();
    // With nothing selected, the status box shows the pointer position and an empty size.
    if (selected.empty()) {
        ShowRectInStatus(QRect(at, QSize(0, 0)));
        Designer.PBox1->Size.clear();
    }
    // Corners are tested before edge midpoints. On an object only a few pixels high, the midpoint
    // boxes overlap the corner boxes, and the diagonal cursor wins.
    if (selected.size() == 1) {
        const TfrView& v = *selected.front();
        const int x = v.Left, y = v.Top, dx = v.Width, dy = v.Height;
        const auto near = [&at](int hx, int hy) { return Near(at, hx, hy, kHoverNear); };
        if (near(x, y) || near(x + dx, y + dy))
            SetPointer(Pointer::SizeNWSE);
        else if (near(x + dx, y) || near(x, y + dy))
            SetPointer(Pointer::SizeNESW);
        else if (near(x + dx / 2, y) || near(x + dx / 2, y + dy))
            SetPointer(Pointer::SizeV);
        else if (near(x, y + dy / 2) || near(x + dx, y + dy / 2))
            SetPointer(Pointer::SizeH);
        else
            SetPointer(Pointer::Default);
        return;
    }
    // GroupCornerIndex is range-checked before ObjectAt is used. The bottom-right corner of the
    // object it indexes acts as the group's resize handle.
    if (selected.size() > 1 && GroupCornerIndex >= 0 && GroupCornerIndex < Page()->ObjectCount()) {
        const TfrView& corner = *Page()->ObjectAt(GroupCornerIndex);
        if (Near(at, corner.Left + corner.Width, corner.Top + corner.Height, kHoverNear)) {
            SetPointer(Pointer::SizeNWSE);
            return;
        }
        // The splitter needs the pointer within kSplitWidth of a selected object's left edge, and
        // another selected non-band object ending exactly at that edge. The first such pair found
        // is stored in SplitInfo for the move and release.
        for (TfrView* right : selected) {
            if (IsBand(*right) || right->TypeCode == gtLine) continue;
            if (at.x() < right->Left || at.x() > right->Left + kSplitWidth || at.y() < right->Top ||
                at.y() > right->Top + right->Height)
                continue;
            for (TfrView* left : selected) {
                if (left == right || IsBand(*left) || left->Left + left->Width != right->Left)
                    continue;
                SplitInfo.EdgeX = right->Left;
                SplitInfo.LeftObject = left;
                SplitInfo.RightObject = right;
                SplitInfo.Line = QRect(QPoint(right->Left, right->Top),
                                       QPoint(right->Left, right->Top + right->Height));
                SetPointer(Pointer::Split);
                return;
            }
        }
    }
    SetPointer(Pointer::Default);
}

// The preview stays while a button is held or a field is being dragged in from the list.
void TfrDesignerPage::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!MouseDown && !DraggingFromList) HideInsertPreview();
}

// --- Press ----------------------------------------------------------------------------

void TfrDesignerPage::mousePressEvent(QMouseEvent* event) {
    if (!Page()) return;
    const bool left = event->button() == Qt::LeftButton;
    const bool right = event->button() == Qt::RightButton;
    if (!left && !right) return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    QPoint at = event->position().toPoint();
    // The press decides by the pointer the hover left, so hover first
    // (a press can come without a move before it).
    if (!MouseDown) Hover(at);
    // A right press cancels a rubber band that is under way.
    if (right && RubberBand) {
        RubberBand = false;
        update();
    }
    CtrlAtPress = mods & Qt::ControlModifier;
    MouseDown = true;
    leftDown_ = left;
    TfrSelectionState& sel = Designer.Sel;

    // A Ctrl+left press, or any left press with an insert tool, starts a rubber band, and
    // DrawingNewObject tells the two apart. For an insert, the press snaps down and OldRect keeps
    // the preview, which Release uses if the press turns out to be a click.
    if (left && (CtrlAtPress || pointer_ == Pointer::Cross)) {
        sel.DrawingNewObject = pointer_ == Pointer::Cross;
        if (pointer_ == Pointer::Cross) {
            previewShown_ = false;
            at = SnapDown(at);
            sel.OldRect = gdi::TRect{insertPreview_.left(), insertPreview_.top(),
                                     insertPreview_.left() + insertPreview_.width(),
                                     insertPreview_.top() + insertPreview_.height()};
        }
        RubberBand = true;
        rubberStart_ = rubberEnd_ = at;
        sel.SelRect = gdi::TRect{at.x(), at.y(), at.x(), at.y()};
        // Ctrl selection does not add to the old selection: the old one is dropped first.
        DeselectAll();
        sel.FirstSelected = nullptr;
        Designer.SelectionChanged();
        return;
    }
    // The line starts at SnapLinePoint's result, so it can begin on an object's corner.
    if (left && pointer_ == Pointer::Line) {
        at = SnapLinePoint(at);
        lineStart_ = lineEnd_ = at;
        drawingLine_ = true;
        DeselectAll();
        LastPoint = at;
        Designer.SelectionChanged();
        return;
    }
    // A left press on empty space starts a selecting rubber band. A right press there goes on to
    // ClickObject with no object, and then to the canvas menu.
    if (pointer_ == Pointer::Default) {
        TfrView* hit = ObjectAt(at);
        if (!hit) {
            DeselectAll();
            if (left) {
                RubberBand = true;
                sel.DrawingNewObject = false;
                rubberStart_ = rubberEnd_ = at;
                Designer.SelectionChanged();
                return;
            }
        }
        ClickObject(hit, mods & Qt::ShiftModifier);
    }
    // Per-gesture state read by MoveStep. LastPoint is where travel is measured from. UndoPending
    // lets the first real step record undo. FirstBandMove lets a band pull its contents once.
    // CornerState 0 makes ResizeOne pick edges again. splitStartX_ keeps the edge for Release's
    // delta.
    LastPoint = at;
    Moved = false;
    sel.UndoPending = true;
    FirstBandMove = true;
    CornerState = 0;
    resizeX_ = resizeY_ = 0;
    splitStartX_ = SplitInfo.EdgeX;
    // A right press ends the gesture at once, draws the handles, and opens the menu at the screen
    // position.
    if (right) {
        MouseDown = false;
        leftDown_ = false;
        DrawHandles();
        Designer.SelectionChanged();
        Designer.ShowCanvasMenu(event->globalPosition().toPoint());
        return;
    }
    Designer.SelectionChanged();
    update();
}

// --- Move steps -------------------------------------------------------------------------

void TfrDesignerPage::mouseMoveEvent(QMouseEvent* event) {
    if (!Page()) return;
    const QPoint at = event->position().toPoint();
    // Only left drags make steps, and only a move with no button held updates the hover. Moves
    // with the right button held do neither.
    if (MouseDown && leftDown_)
        MoveStep(at, event->modifiers());
    else if (!MouseDown)
        Hover(at);
}

void TfrDesignerPage::MoveStep(const QPoint& at, Qt::KeyboardModifiers modifiers) {
    TfrSelectionState& sel = Designer.Sel;
    if (RubberBand) {
        // When inserting, the far corner snaps down like the start, and the status box shows the
        // rect. Selecting follows the pointer unsnapped.
        rubberEnd_ = sel.DrawingNewObject ? SnapDown(at) : at;
        const QRect r = Between(rubberStart_, rubberEnd_);
        sel.SelRect = gdi::TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        if (sel.DrawingNewObject) ShowRectInStatus(r);
        update();
        AutoScroll(at);
        return;
    }
    // LastPoint advances only by the travel actually applied, so the remainder under a grid step
    // carries over. With grid 8 and LastPoint x 100, a pointer at 111 moves 8 and LastPoint
    // becomes 108. A pointer then at 115 gives 7 and, if dy is under 8 too, nothing.
    int dx = at.x() - LastPoint.x();
    int dy = at.y() - LastPoint.y();
    const int grid = Designer.Settings.GridSize;
    // Window managers often take Alt+drag for themselves: Meta does the same.
    const bool inverted = modifiers & (Qt::AltModifier | Qt::MetaModifier);
    // Grid steps apply when GridAlign and the modifier differ. With the grid on, Alt or Meta moves
    // freely; with the grid off, they make it step.
    if (Designer.Settings.GridAlign != inverted) {
        // Division truncates toward zero: -11 becomes -8. An axis under one step becomes 0 when
        // the other axis reaches a step.
        if (std::abs(dx) < grid && std::abs(dy) < grid) return;
        dx = dx / grid * grid;
        dy = dy / grid * grid;
    }
    if (dx == 0 && dy == 0) return;
    // The line's end moves by the stepped travel, not to the pointer itself.
    if (drawingLine_) {
        lineEnd_ += QPoint(dx, dy);
        LastPoint += QPoint(dx, dy);
        Moved = true;
        update();
        AutoScroll(at);
        return;
    }
    std::vector<TfrView*> selected = Selected();
    if (selected.empty()) return;
    // A band dragged alone takes the objects lying on it along; they join
    // the selection before the undo step is taken, so Undo puts them back too.
    if (pointer_ == Pointer::Default && FirstBandMove && selected.size() == 1 &&
        IsBand(*selected.front()) && !(modifiers & Qt::AltModifier) && MayMove(*selected.front())) {
        const TfrView& band = *selected.front();
        for (const auto& v : Page()->Objects)
            if (!IsBand(*v) && v->Left >= band.Left && v->Top >= band.Top &&
                v->Left + v->Width <= band.Left + band.Width &&
                v->Top + v->Height <= band.Top + band.Height)
                v->Selected = true;
        // Selected() is read again so the pulled-in objects move with the band. Alt alone, or a
        // band that may not move, leaves them behind.
        GetMultipleSelected();
        selected = Selected();
    }
    FirstBandMove = false;
    // Undo is recorded at the first step that applies travel, not at the press, so a click without
    // movement adds no undo entry. RepaintRegion collects the objects' clip regions before they
    // change.
    if (sel.UndoPending) {
        sel.RepaintRegion = QRegion();
        for (TfrView* v : selected) sel.RepaintRegion += v->CreateClipRegion(true);
        Designer.AddUndoAction(uaEdit);
        sel.UndoPending = false;
    }
    switch (pointer_) {
    case Pointer::Split:
        // The splitter moves only horizontally, and only while SelRectValid holds.
        if (sel.SelRectValid) {
            dy = 0;
            SplitInfo.Line.translate(dx, 0);
            SplitInfo.EdgeX += dx;
        }
        break;
    case Pointer::SizeNWSE:
    case Pointer::SizeNESW:
    case Pointer::SizeV:
    case Pointer::SizeH:
        // Several selected objects scale as a group, with ResizeGroup checking each object. A
        // single object is resized only if it may be.
        if (selected.size() > 1)
            ResizeGroup(dx, dy);
        else if (MayResize(*selected.front()))
            ResizeOne(*selected.front(), dx, dy);
        break;
    // Each object that may move shifts, and the others stay where they are.
    case Pointer::Default:
        for (TfrView* v : selected)
            if (MayMove(*v)) {
                v->Left += dx;
                v->Top += dy;
            }
        break;
    default:
        break;
    }
    LastPoint += QPoint(dx, dy);
    Moved = true;
    update();
    Designer.ShowPosition();
    AutoScroll(at);
}

// On the first step (CornerState 0), the handle nearest the press point, LastPoint, picks a sign
// per axis. -1 moves the left or top edge, +1 the right or bottom edge, and 0 fixes the axis. For
// example, a SizeNESW press at the top-right gives x +1 and y -1, so a step of (8, -8) adds 8 to
// Width, moves Top up 8 and adds 8 to Height.
void TfrDesignerPage::ResizeOne(TfrView& v, int sx, int sy) {
    if (CornerState == 0) {
        // The handle pressed decides which edges follow the pointer.
        const auto near = [this](int hx, int hy) { return Near(LastPoint, hx, hy, kResizeNear); };
        switch (pointer_) {
        case Pointer::SizeNWSE:
            // The top-left handle moves both near edges. Otherwise it is the bottom-right, which
            // moves both far edges.
            resizeX_ = resizeY_ = near(v.Left, v.Top) ? -1 : 1;
            break;
        case Pointer::SizeNESW:
            resizeX_ = near(v.Left + v.Width, v.Top) ? 1 : -1;
            resizeY_ = -resizeX_;
            break;
        case Pointer::SizeH:
            resizeX_ = near(v.Left, v.Top + v.Height / 2) ? -1 : 1;
            resizeY_ = 0;
            break;
        // Also covers SizeV: the top midpoint gives -1, and anything else is the bottom one.
        default:
            resizeX_ = 0;
            resizeY_ = near(v.Left + v.Width / 2, v.Top) ? -1 : 1;
            break;
        }
    }
    if (resizeX_ < 0) {
        v.Left += sx;
        v.Width -= sx;
    } else if (resizeX_ > 0) {
        v.Width += sx;
    }
    if (resizeY_ < 0) {
        v.Top += sy;
        v.Height -= sy;
    } else if (resizeY_ > 0) {
        v.Height += sy;
    }
    // Dragged past the opposite edge: the object is turned the right way
    // out and the drag goes on with the handle on that side. Each axis
    // flips on its own, so a corner keeps following the pointer.
    if (v.Width < 0) {
        // Example: Left 100, Width 10, resizeX_ +1 and a step of -16 gives Width -6. It becomes
        // Left 94 and Width 6, and the next steps move the left edge.
        v.Left += v.Width;
        v.Width = -v.Width;
        resizeX_ = -resizeX_;
    }
    if (v.Height < 0) {
        v.Top += v.Height;
        v.Height = -v.Height;
        resizeY_ = -resizeY_;
    }
    // Maps the signs to CornerState, so (-1,-1) gives states[0][0] = 1. Only the centre (0,0)
    // gives 0, which would make the next call choose edges again.
    static const int states[3][3] = {{1, 5, 4}, {7, 0, 8}, {3, 6, 2}}; // [x + 1][y + 1]
    CornerState = states[resizeX_ + 1][resizeY_ + 1];
    // After a flip on a corner, the cursor turns to the other diagonal. Edge cursors stay as they
    // are.
    if (resizeX_ != 0 && resizeY_ != 0)
        SetPointer(resizeX_ == resizeY_ ? Pointer::SizeNWSE : Pointer::SizeNESW);
}

// SelRect's right and bottom follow the travel but never pass its left and top. Each resizable
// object is rebuilt from OldX, OldY, OldDX and OldDY, scaled about GroupOrigin. Both ends are
// rounded, so objects sharing an edge keep sharing it. Example: OldRect width 100 now 150 gives kx
// 1.5. An object at OldX = x0 + 20 with OldDX 30 gets Left x0 + 30 and Width round(75) - 30 = 45.
void TfrDesignerPage::ResizeGroup(int sx, int sy) {
    TfrSelectionState& sel = Designer.Sel;
    gdi::TRect& r = sel.SelRect;
    if (r.Right + sx >= r.Left) r.Right += sx;
    if (r.Bottom + sy >= r.Top) r.Bottom += sy;
    const int oldWidth = sel.OldRect.Right - sel.OldRect.Left;
    const int oldHeight = sel.OldRect.Bottom - sel.OldRect.Top;
    // A group of no width (lines in one column) or no height keeps that size.
    const double kx = oldWidth == 0 ? 1.0 : static_cast<double>(r.Right - r.Left) / oldWidth;
    const double ky = oldHeight == 0 ? 1.0 : static_cast<double>(r.Bottom - r.Top) / oldHeight;
    const int x0 = GroupOrigin.x(), y0 = GroupOrigin.y();
    for (TfrView* v : Selected()) {
        if (!MayResize(*v)) continue;
        const double fx = (v->OldX - x0) * kx;
        const double fy = (v->OldY - y0) * ky;
        v->Left = x0 + Round(fx);
        v->Width = Round(fx + v->OldDX * kx) - Round(fx);
        v->Top = y0 + Round(fy);
        v->Height = Round(fy + v->OldDY * ky) - Round(fy);
    }
}

// Scrolls only once the point leaves the viewport's visible part of the content. ensureVisible
// with zero margins scrolls just enough to bring the point in, and the page must lie inside the
// scroll area's content.
void TfrDesignerPage::AutoScroll(const QPoint& at) {
    // Only while the left button alone is held.
    if (QApplication::mouseButtons() & (Qt::RightButton | Qt::MiddleButton)) return;
    QScrollArea* box = Designer.ScrollBox1;
    if (!box || !box->widget() || !box->widget()->isAncestorOf(this)) return;
    const QPoint inContent = mapTo(box->widget(), at);
    const QRect visible(-box->widget()->pos(), box->viewport()->size());
    if (visible.contains(inContent)) return;
    box->ensureVisible(inContent.x(), inContent.y(), 0, 0);
    update();
}

// --- Release -------------------------------------------------------------------------------

void TfrDesignerPage::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release ends a gesture. After a right press or a double-click, MouseDown is
    // already false, so nothing happens.
    if (event->button() != Qt::LeftButton || !MouseDown || !Page()) return;
    Release(event->position().toPoint());
}

void TfrDesignerPage::Release(const QPoint&) {
    TfrSelectionState& sel = Designer.Sel;
    MouseDown = false;
    leftDown_ = false;
    // Finishing an insert. Mode returns to 1, and the tool is read again from the toolbar.
    if (RubberBand && pointer_ == Pointer::Cross) {
        Mode = 1;
        RubberBand = false;
        sel.DrawingNewObject = false;
        QRect r = Between(rubberStart_, rubberEnd_);
        // A click inserts an object of the default size where the preview was.
        if (Page()->PageType == ptReport && r.width() == 0 && r.height() == 0)
            r = QRect(sel.OldRect.Left, sel.OldRect.Top, sel.OldRect.Right - sel.OldRect.Left,
                      sel.OldRect.Bottom - sel.OldRect.Top);
        update();
        // Creation is checked only after the band is cleared, so the gesture ends even when
        // inserting is not allowed.
        if (!MayCreate()) return;
        InsertObject(PressedTool(Designer), r);
        return;
    }
    if (drawingLine_) {
        drawingLine_ = false;
        // A line whose snapped ends coincide inserts nothing.
        if (lineStart_ != lineEnd_ && MayCreate()) InsertLine();
        update();
        return;
    }
    if (RubberBand) {
        RubberBand = false;
        SelectInRubberBand();
        return;
    }
    // The total edge travel is applied at once. With the edge moved from 200 to 216, the left
    // object gains 16 in width, and the right object moves 16 and loses 16, which needs its width
    // over 16. Both designer flags and every object flag must allow it.
    if (pointer_ == Pointer::Split && Moved) {
        const int delta = SplitInfo.EdgeX - splitStartX_;
        TfrView* l = SplitInfo.LeftObject;
        TfrView* r = SplitInfo.RightObject;
        if (!(DesignRestrictions() & (frdrDontSizeObj | frdrDontMoveObj)) && l && r &&
            MayResize(*l) && MayResize(*r) && MayMove(*r) && l->Width + delta > 0 &&
            r->Width - delta > 0) {
            l->Width += delta;
            r->Left += delta;
            r->Width -= delta;
        }
        // The edge is reset to the right object's Left, so a refused split springs back.
        if (r) SplitInfo.EdgeX = r->Left;
        GetMultipleSelected();
    }
    // A click without movement only refreshes the selection and its handles.
    if (!Moved) {
        Designer.SelectionChanged();
        DrawHandles();
    } else if (sel.SelNum == 1) {
        for (TfrView* v : Selected()) {
            if (v->Width < 0) {
                v->Left += v->Width;
                v->Width = -v->Width;
            }
            if (v->Height < 0) {
                v->Top += v->Height;
                v->Height = -v->Height;
            }
        }
        Designer.SelectionChanged();
    } else {
        GetMultipleSelected();
        Designer.ShowPosition();
    }
    // Cleared so the next press starts clean. ResizeOne needs CornerState 0 to choose edges again.
    Moved = false;
    CornerState = 0;
    resizeX_ = resizeY_ = 0;
    update();
}

void TfrDesignerPage::SelectInRubberBand() {
    const QRect r = Between(rubberStart_, rubberEnd_);
    const int left = r.left(), top = r.top(), right = r.left() + r.width(),
              bottom = r.top() + r.height();
    // The test includes edges, so an object that only touches the band counts.
    const auto touches = [&](const TfrView& v) {
        return v.Left <= right && v.Left + v.Width >= left && v.Top <= bottom &&
               v.Top + v.Height >= top;
    };
    // Objects other than bands take priority. Bands are added only when nothing else was touched.
    bool any = false;
    for (const auto& v : Page()->Objects)
        if (!IsBand(*v) && touches(*v)) v->Selected = any = true;
    // Only bands under the band: they are what the operator meant.
    if (!any)
        for (const auto& v : Page()->Objects)
            if (touches(*v)) v->Selected = true;
    GetMultipleSelected();
    const std::vector<TfrView*> selected = Selected();
    // FirstSelected is set only when the result is one object.
    Designer.Sel.FirstSelected = selected.size() == 1 ? selected.front() : nullptr;
    Designer.SelectionChanged();
    DrawHandles();
}

// --- Inserting --------------------------------------------------------------------------------

TfrView* TfrDesignerPage::InsertObject(int tag, QRect rect, bool fromDrop) {
    TfrPage* page = Page();
    // Nothing is inserted without a page, when creation is barred, or for the negative select and
    // line tools.
    if (!page || !MayCreate() || tag < 0) return nullptr;
    const bool dialog = page->PageType == ptDialog;
    std::unique_ptr<TfrView> view;
    bool control = false;
    if (tag == gtBand) {
        TfrBandTypesForm form(*page, ShownBySubReport(Designer.Report, Designer.CurPage),
                              &Designer);
        // Cancelling the band type form, or choosing no type, inserts nothing.
        if (form.exec() != QDialog::Accepted || form.ChosenBandType < 0) return nullptr;
        view = CreateObject(gtBand, {});
        view->FrameTyp = static_cast<uint16_t>(form.ChosenBandType);
        view->BaseName = frBandBaseName(form.ChosenBandType);
    } else if (tag >= gtAddIn) {
        const auto& addIns = frAddIns();
        const std::size_t index = static_cast<std::size_t>(tag - gtAddIn);
        // The tag is range-checked against the registered add-ins before use.
        if (index >= addIns.size()) return nullptr;
        view = addIns[index].ClassRef.Create();
        control = addIns[index].IsControl != 0;
        const std::string className = view->ClassName();
        // Refuses a second object of a class flagged flOnePerPage and shows the resource message
        // with %s replaced by the class name.
        if (std::any_of(page->Objects.begin(), page->Objects.end(), [&](const auto& o) {
                return o->ClassName() == className && (o->Flags & flOnePerPage);
            })) {
            QString message = Res(frsOnePerPage);
            message.replace(QStringLiteral("%s"), text::Cp936ToQString(className));
            ui::ShowMessage(&Designer, ui::MsgKind::Error, message, Res(frsErrorBoxCaption));
            return nullptr;
        }
    } else {
        view = CreateObject(tag, {});
    }
    if (!view) return nullptr;
    // The sub-report gets a new page appended at the end. With 2 pages, SubPage becomes 2, then
    // Add makes 3 pages.
    if (tag == gtSubReport) {
        auto& sub = static_cast<TfrSubReportView&>(*view);
        sub.SubPage = Designer.Report.Pages->Count();
        Designer.Report.Pages->Add();
    }
    view->CreateUniqueName();
    const bool memo = dynamic_cast<TfrMemoView*>(view.get()) != nullptr;
    // An empty rect gets a size: the default text size for memos, a dialog object's own nonzero
    // size, or 36 by 36.
    if (rect.width() == 0 || rect.height() == 0) {
        const QSize size = memo ? DefaultTextSize()
                           : dialog && view->Width && view->Height
                               ? QSize(view->Width, view->Height)
                               : QSize(kNewObjectSize, kNewObjectSize);
        rect.setSize(size);
    }
    DeselectAll();
    view->Left = rect.left();
    view->Top = rect.top();
    // A view created with its own size keeps it. Only when either dimension is 0 are both taken
    // from rect.
    if (view->Width == 0 || view->Height == 0) {
        view->Width = rect.width();
        view->Height = rect.height();
    }
    // A cross band wider than the canvas width less 10 is narrowed to kCrossBandWidth.
    if (IsBand(*view) && frIsCrossBand(view->FrameTyp) && view->Width > width() - 10)
        view->Width = kCrossBandWidth;
    const TfrInsertDefaults& d = InsertDefaults();
    // Add-ins keep their own frame width but still take the default colors.
    if (tag < gtAddIn) view->FrameWidth = d.FrameWidth;
    view->FrameColor = d.FrameColor;
    view->FillColor = d.FillColor;
    if (auto* m = dynamic_cast<TfrMemoView*>(view.get())) {
        m->FrameTyp = d.FrameTyp;
        m->Font.Name = d.Font.Name;
        m->Font.Size = d.Font.Size;
        m->Font.Color = d.Font.Color;
        m->Font.Bold = d.Font.Bold;
        m->Font.Italic = d.Font.Italic;
        m->Font.Underline = d.Font.Underline;
        m->Font.StrikeOut = d.Font.StrikeOut;
        m->Font.CharSet = d.Font.CharSet;
        m->Alignment = d.Alignment;
    }
    // AddObject takes ownership, and added refers to the object now held by the page. Bands are
    // sorted first after a band is added.
    TfrView& added = page->AddObject(std::move(view));
    added.Selected = true;
    if (IsBand(added)) SortBandsFirst();
    GetMultipleSelected();
    Designer.Sel.FirstSelected = &added;
    if (tag == gtSubReport) Designer.SetPageTitles();
    Designer.AddUndoAction(uaInsert);
    Designer.SelectionChanged();
    update();
    // The editor opens only if the setting is on, and never after a drop or for a control.
    if (Designer.Settings.EditAfterInsert && !fromDrop && !control) Designer.ShowObjectEditor();
    // Unless KeepTool is set, the toolbar returns to the select tool (OB1).
    if (!Designer.Sel.KeepTool) {
        Designer.OB1->setChecked(true);
        SetPointer(Pointer::Default);
        Mode = 1;
    }
    return &added;
}

// Example: start (100,50) and end (40,60). dx is -60, so it becomes 60, and since 10 < 60, x takes
// the end's 40. dy is 10 and stays. SetBounds gets (40, 50, 60, 10).
void TfrDesignerPage::InsertLine() {
    std::unique_ptr<TfrView> line = CreateObject(gtLine, {});
    line->CreateUniqueName();
    int x = lineStart_.x(), y = lineStart_.y();
    int dx = lineEnd_.x() - lineStart_.x(), dy = lineEnd_.y() - lineStart_.y();
    // The line starts at its left or top end.
    if (dx < 0) {
        dx = -dx;
        if (std::abs(dy) < dx) x = lineEnd_.x();
    }
    if (dy < 0) {
        dy = -dy;
        if (dx < dy) y = lineEnd_.y();
    }
    line->SetBounds(x, y, dx, dy);
    // Width comes from the defaults, without the preview's minimum of 1.
    line->FrameWidth = InsertDefaults().LineWidth;
    line->FrameColor = InsertDefaults().FrameColor;
    DeselectAll();
    TfrView& added = Page()->AddObject(std::move(line));
    added.Selected = true;
    GetMultipleSelected();
    Designer.Sel.FirstSelected = &added;
    Designer.AddUndoAction(uaInsert);
    Designer.SelectionChanged();
}

// --- Double-click --------------------------------------------------------------------------------

void TfrDesignerPage::mouseDoubleClickEvent(QMouseEvent* event) {
    // The release that follows is no gesture.
    MouseDown = false;
    leftDown_ = false;
    if (event->button() != Qt::LeftButton || !Page()) return;
    const std::vector<TfrView*> selected = Selected();
    if (selected.size() == 1) {
        // Ctrl+double-click runs the memo edit hook, if one is set, on the single selected object.
        // Otherwise the object editor opens.
        if (event->modifiers() & Qt::ControlModifier) {
            if (const TfrEditorHook& memo = DesignerEditorHooks().EditMemoHook)
                memo(*selected.front());
            update();
        } else {
            Designer.ShowObjectEditor();
        }
    } else if (selected.empty() && Page()->PageType == ptReport) {
        // An empty selection on a report page calls PgB3Click.
        Designer.PgB3Click();
    }
}

// --- Keys ----------------------------------------------------------------------------------------

void TfrDesignerPage::MoveOrResizeSelection(int key, bool resize) {
    // Moves or sizes by one pixel per key, ignoring the grid. Undo is recorded first, even if
    // nothing can change. When resizing, Right and Down grow the size and Left and Up shrink it.
    // An object that may not be resized is moved instead, if it may move.
    const std::vector<TfrView*> selected = Selected();
    if (selected.empty()) return;
    const int sx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const int sy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    Designer.AddUndoAction(uaEdit);
    for (TfrView* v : selected) {
        if (resize && MayResize(*v)) {
            // A size never goes below 0, as the mouse leaves it.
            v->Width = std::max(0, v->Width + sx);
            v->Height = std::max(0, v->Height + sy);
        } else if (MayMove(*v)) {
            v->Left += sx;
            v->Top += sy;
        }
    }
    GetMultipleSelected();
    Designer.SelectionChanged();
    update();
}

// Works only with exactly one object selected. The nearest unselected object other than a band, by
// Distance, is the target. best starts at kNoTarget, so only smaller distances qualify.
void TfrDesignerPage::SelectNext(int key, bool flush) {
    const std::vector<TfrView*> selected = Selected();
    if (selected.size() != 1) return;
    TfrView& s = *selected.front();
    TfrView* target = nullptr;
    int best = kNoTarget;
    for (const auto& o : Page()->Objects) {
        if (o->Selected || IsBand(*o)) continue;
        const int d = Distance(s, *o, key);
        if (d < best) {
            best = d;
            target = o.get();
        }
    }
    // Without flush, the selection jumps to the target.
    if (target && !flush) {
        s.Selected = false;
        target->Selected = true;
        GetMultipleSelected();
        Designer.Sel.FirstSelected = target;
    } else if (target && MayMove(s)) {
        // Recorded, so the move can be taken back like any other.
        Designer.AddUndoAction(uaEdit);
        // With flush, s slides up to the target only across a gap. Example: s at Left 0, Width 50,
        // and a target at 80 with Right gives s.Left 30.
        const TfrView& t = *target;
        if (key == Qt::Key_Right && s.Left + s.Width <= t.Left)
            s.Left = t.Left - s.Width;
        else if (key == Qt::Key_Down && s.Top + s.Height < t.Top)
            s.Top = t.Top - s.Height;
        else if (key == Qt::Key_Left && t.Left + t.Width <= s.Left)
            s.Left = t.Left + t.Width;
        else if (key == Qt::Key_Up && t.Top + t.Height <= s.Top)
            s.Top = t.Top + t.Height;
    }
    Designer.SelectionChanged();
    update();
}

// --- Dropping DB fields -------------------------------------------------------------------------

bool TfrDesignerPage::AcceptsFieldDrag(const QMimeData* mime) const {
    // A field drag is accepted only on report pages, with creation allowed, and when
    // frDraggedField finds a field in the data.
    return mime && Page() && MayCreate() && Page()->PageType == ptReport &&
           frDraggedField(*mime).has_value();
}

void TfrDesignerPage::dragEnterEvent(QDragEnterEvent* event) {
    if (!AcceptsFieldDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // DraggingFromList keeps leaveEvent from hiding the preview during the drag.
    DraggingFromList = true;
    const QPoint at = event->position().toPoint();
    // On entry, the preview's top-left hangs kDropOffset up and left of the pointer. Later moves
    // put it at the snapped pointer with no offset.
    insertPreview_ = QRect(at - QPoint(kDropOffset, kDropOffset), DefaultTextSize());
    previewShown_ = true;
    update();
    event->acceptProposedAction();
}

void TfrDesignerPage::dragMoveEvent(QDragMoveEvent* event) {
    if (!AcceptsFieldDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Only the position changes. The size stays as dragEnterEvent set it.
    insertPreview_.moveTopLeft(SnapDown(event->position().toPoint()));
    previewShown_ = true;
    update();
    event->acceptProposedAction();
}

void TfrDesignerPage::dragLeaveEvent(QDragLeaveEvent* event) {
    DraggingFromList = false;
    HideInsertPreview();
    event->accept();
}

// The data is checked again, since a drop can carry other data.
void TfrDesignerPage::dropEvent(QDropEvent* event) {
    const std::optional<std::string> field =
        event->mimeData() && AcceptsFieldDrag(event->mimeData())
            ? frDraggedField(*event->mimeData())
            : std::nullopt;
    DraggingFromList = false;
    previewShown_ = false;
    if (!field) {
        event->ignore();
        update();
        return;
    }
    event->acceptProposedAction();
    // The tool is forced to text, and KeepTool is cleared so a successful insert returns to the
    // select tool. OB1 is checked below again for when the insert fails.
    Designer.Sel.KeepTool = false;
    Designer.OB2->setChecked(true);
    // fromDrop keeps the editor from opening. The preview rect becomes the new object's bounds.
    if (TfrView* memo = InsertObject(gtMemo, insertPreview_, true)) {
        // The text becomes one line with the field in brackets, so a field Name gives "[Name]".
        memo->Memo.Clear();
        memo->Memo.Add("[" + *field + "]");
        Designer.UpdateStatus();
    }
    Designer.OB1->setChecked(true);
    SetPointer(Pointer::Default);
    update();
}
