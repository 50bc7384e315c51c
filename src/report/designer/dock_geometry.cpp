/*
 * Rectangle arithmetic for docks and toolbars, done on DockState and BarState values rather than
 * on widgets. ArrangeRows packs a dock's visible bars into rows of RowSize and sets its thickness;
 * ArrangeControls, AlignItems and FitToControls turn a bar between horizontal and vertical and
 * stack its items by their alignment. MoveInDock decides whether a dragged bar moves, floats or is
 * refused, DockAtPoint and DockAtEdge find where a bar would land, and DockTo and FloatAt move a
 * bar between docks, always taking it out of its old dock and re-arranging that dock first.
 */
#include "report/designer/dock_geometry.h"

#include <algorithm>
#include <climits>

namespace docking {

namespace {

// One dock's axes: "across" crosses the rows (y in top and bottom docks),
// "along" runs with them.
struct Axes {
    bool Horizontal;
    bool FromStart; // rows counted from coordinate 0 (top and left docks)

    explicit Axes(TfrDockAlign align)
        : Horizontal(IsHorizontal(align)),
          FromStart(align == TfrDockAlign::Top || align == TfrDockAlign::Left) {}

    // Near, Thick and Far measure across the rows, Start, Length and End along them; in a left
    // dock a bar at (4,30) sized 20x100 has Near 4, Far 24, Start 30 and End 130.
    int Near(const QRect& r) const { return Horizontal ? r.y() : r.x(); }
    int Thick(const QRect& r) const { return Horizontal ? r.height() : r.width(); }
    int Far(const QRect& r) const { return Near(r) + Thick(r); }
    int Start(const QRect& r) const { return Horizontal ? r.x() : r.y(); }
    int Length(const QRect& r) const { return Horizontal ? r.width() : r.height(); }
    int End(const QRect& r) const { return Start(r) + Length(r); }
    // The edge that lies towards the window's edge.
    int Outer(const QRect& r) const { return FromStart ? Near(r) : Far(r); }
    void ShiftAcross(QRect& r, int by) const {
        if (Horizontal) {
            r.translate(0, by);
        } else {
            r.translate(by, 0);
        }
    }
    // Builds a rectangle from the two dock-relative coordinates, so callers need not care which of
    // x and y runs along the rows.
    QRect Place(int along, int across, QSize size) const {
        return Horizontal ? QRect(QPoint(along, across), size) : QRect(QPoint(across, along), size);
    }
};

// Top and left docks keep their near edge; bottom and right keep their far edge, so a bottom dock
// at y 400 and 30 high, set to 56, moves to y 374.
void SetThickness(DockState& dock, int thickness) {
    QRect& r = dock.Bounds;
    switch (dock.Align) {
    case TfrDockAlign::Top:
        r.setHeight(thickness);
        break;
    case TfrDockAlign::Left:
        r.setWidth(thickness);
        break;
    case TfrDockAlign::Bottom: { // the outer edge stays on the window's edge
        const int bottom = r.y() + r.height();
        r.setRect(r.x(), bottom - thickness, r.width(), thickness);
        break;
    }
    case TfrDockAlign::Right: {
        const int right = r.x() + r.width();
        r.setRect(right - thickness, r.y(), thickness, r.height());
        break;
    }
    }
}

QSize Transposed(QSize s) {
    return {s.height(), s.width()};
}

// The size a bar takes once ArrangeControls has turned it for a dock.
QSize TurnedFor(TfrDockAlign align, QSize size) {
    // A bar goes wide in top and bottom docks and tall in left and right ones; a 22x100 bar in a
    // top dock counts as 100x22.
    if (IsHorizontal(align)) return size.width() < size.height() ? Transposed(size) : size;
    return size.height() < size.width() ? Transposed(size) : size;
}

// Items aligned along the bar's length (Left or Right in a horizontal bar) are already laid out
// the right way and are not turned.
bool IsAlongAligned(TfrItemAlign align, bool horizontal) {
    return horizontal ? align == TfrItemAlign::Left || align == TfrItemAlign::Right
                      : align == TfrItemAlign::Top || align == TfrItemAlign::Bottom;
}

} // namespace

bool Accepts(TfrOrientation orientation, TfrDockAlign align) {
    switch (orientation) {
    case TfrOrientation::toAny:
        return true;
    case TfrOrientation::toVertOnly:
        return !IsHorizontal(align);
    case TfrOrientation::toHorzOnly:
        return IsHorizontal(align);
    }
    // Reached only for a value outside the enumerators.
    return true;
}

void ArrangeRows(DockState& dock) {
    // With no bars at all the dock drops to 1 pixel, a bottom or right dock keeping its outer
    // edge.
    if (dock.Children.empty()) {
        SetThickness(dock, 1);
        return;
    }
    const Axes axes(dock.Align);
    const int rowSize = std::max(1, dock.RowSize);
    const int thickness = dock.Thickness();
    // Rows are whole multiples of the row size: thickness 53 with rowSize 26 gives 2 rows and
    // extent 2*26+1 = 53.
    int rows = thickness / rowSize;
    int extent = rowSize * rows + 1;
    // Rows are scanned from the outer edge: top and left docks from 0 upwards, bottom and right
    // docks from the thickness downwards.
    const int step = axes.FromStart ? rowSize : -rowSize;
    int position = axes.FromStart ? 0 : thickness;

    // Empty rows go: the rows beyond them close up.
    for (int j = 0; j < rows; ++j, position += step) {
        bool occupied = false;
        for (const DockChild& c : dock.Children) {
            if (!c.Visible) continue;
            const int near = axes.Near(c.Bounds);
            // A row is occupied when a visible bar's outer edge sits on its position or the bar
            // straddles it; in a top dock with rowSize 26, a bar at y 26 occupies position 26.
            if (axes.Outer(c.Bounds) == position ||
                (near < position && position < axes.Far(c.Bounds))) {
                occupied = true;
                break;
            }
        }
        if (occupied) continue;
        // Bars whose outer edge lies past the empty row move back one row, and the row count and
        // extent lose one row.
        for (DockChild& c : dock.Children)
            if (c.Visible && axes.Outer(c.Bounds) > position) axes.ShiftAcross(c.Bounds, -rowSize);
        --rows;
        --j;
        extent -= rowSize;
        // In a top dock an empty row at 0 sets position to -26, so the loop's step brings it back
        // to 0 for the bars that just moved there; bottom and right docks are not rewound.
        if (axes.FromStart) position -= step; // look at the same place again
    }

    // Toolbars beyond the inner edge are taken in: the dock grows to hold
    // the farthest one (a new row on the inner side).
    if (axes.FromStart) {
        int farthest = INT_MIN;
        for (const DockChild& c : dock.Children)
            if (c.Visible) farthest = std::max(farthest, axes.Far(c.Bounds));
        // A bar placed past the last row widens the dock: an empty top dock (extent 1) given a bar
        // 22 high at y 0 gets Far 22 and thickness 23.
        if (farthest > extent) extent = farthest + 1;
    } else {
        int nearest = INT_MAX;
        for (const DockChild& c : dock.Children)
            if (c.Visible) nearest = std::min(nearest, axes.Near(c.Bounds));
        // Bars above a bottom dock's top (negative Near) are pushed in so the nearest starts at 1,
        // and the dock grows by the same amount; a bar at y -21 shifts by 22.
        if (nearest < 0) {
            const int shift = 1 - nearest;
            extent += shift;
            for (DockChild& c : dock.Children)
                if (c.Visible) axes.ShiftAcross(c.Bounds, shift);
        }
        for (const DockChild& c : dock.Children)
            if (c.Visible) extent = std::max(extent, axes.Far(c.Bounds));
    }
    // Never thinner than 1 pixel, so an emptied dock still takes drops.
    SetThickness(dock, std::max(1, extent));
}

void AlignItems(BarState& bar) {
    // The client area is the bar inset by 1 pixel on each side, empty for bars under 2 pixels.
    QRect client(1, 1, std::max(0, bar.Size.width() - 2), std::max(0, bar.Size.height() - 2));
    auto& items = bar.Items;
    // Top items stack downwards in list order at full client width, then Bottom, Left and Right
    // items take from what is left, so Left and Right items get only the height between them.
    for (BarItem& item : items) {
        if (!item.Visible || item.Align != TfrItemAlign::Top) continue;
        item.Bounds = QRect(client.x(), client.y(), client.width(), item.Bounds.height());
        client.setTop(client.top() + item.Bounds.height());
    }
    // Walking backwards puts the list's last Bottom item against the bottom edge and earlier ones
    // above it; the Right pass below does the same from the right edge.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->Visible || it->Align != TfrItemAlign::Bottom) continue;
        const int h = it->Bounds.height();
        it->Bounds = QRect(client.x(), client.y() + client.height() - h, client.width(), h);
        client.setHeight(client.height() - h);
    }
    for (BarItem& item : items) {
        if (!item.Visible || item.Align != TfrItemAlign::Left) continue;
        item.Bounds = QRect(client.x(), client.y(), item.Bounds.width(), client.height());
        client.setLeft(client.left() + item.Bounds.width());
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->Visible || it->Align != TfrItemAlign::Right) continue;
        const int w = it->Bounds.width();
        it->Bounds = QRect(client.x() + client.width() - w, client.y(), w, client.height());
        client.setWidth(client.width() - w);
    }
}

void ArrangeControls(BarState& bar, bool horizontal, bool docked) {
    auto& items = bar.Items;
    // Bubble the visible items into the order they show in; hidden ones
    // keep their places in the list.
    std::vector<size_t> shown;
    // Only visible items take part in sorting; hidden ones keep their slots.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Visible) shown.push_back(i);
    // One pass per visible item is enough for a bubble sort to finish; whole items are swapped, so
    // their positions in the list follow their positions on screen.
    for (size_t pass = 0; pass < shown.size(); ++pass) {
        for (size_t k = 0; k + 1 < shown.size(); ++k) {
            BarItem& a = items[shown[k]];
            BarItem& b = items[shown[k + 1]];
            // In a vertical bar only two Top or Bottom items are compared, so Left and Right items
            // keep their order.
            const bool swap = horizontal ? a.Bounds.x() > b.Bounds.x()
                                         : IsAlongAligned(a.Align, false) &&
                                               IsAlongAligned(b.Align, false) &&
                                               b.Bounds.y() < a.Bounds.y();
            if (swap) std::swap(a, b);
        }
    }

    // Turn the bar and its items. An item keeps its place in the order: its
    // coordinate along the old axis becomes the one along the new.
    if (horizontal ? bar.Size.width() < bar.Size.height() : bar.Size.height() < bar.Size.width())
        bar.Size.transpose();
    for (BarItem& item : items) {
        // The grip is placed by PlaceGrip instead.
        if (item.Grip) continue;
        if (IsAlongAligned(item.Align, horizontal)) continue;
        QRect& r = item.Bounds;
        if (horizontal) {
            if (item.Align == TfrItemAlign::Bottom) {
                item.Align = TfrItemAlign::Right;
            } else {
                // Going horizontal, a Top item's old top becomes its left and it is aligned Left;
                // a Bottom item just becomes Right and keeps its place at the far end.
                r.moveLeft(r.y());
                item.Align = TfrItemAlign::Left;
            }
        } else {
            if (item.Align == TfrItemAlign::Right) {
                item.Align = TfrItemAlign::Bottom;
            } else {
                r.moveTop(r.x());
                item.Align = TfrItemAlign::Top;
            }
        }
        // Stretched across the old bar, it keeps its own size along the new.
        r.setSize(Transposed(r.size()));
    }
    // The grip is placed before AlignItems so it is stacked first, at the start of the bar.
    PlaceGrip(bar, horizontal, docked);
    AlignItems(bar);
}

void PlaceGrip(BarState& bar, bool horizontal, bool docked) {
    for (BarItem& item : bar.Items) {
        if (!item.Grip) continue;
        // A kGripSize square, on the left of a horizontal docked bar and at the top otherwise.
        item.Bounds = QRect(0, 0, kGripSize, kGripSize);
        item.Align = horizontal && docked ? TfrItemAlign::Left : TfrItemAlign::Top;
    }
}

int FittedLength(const BarState& bar, bool horizontal, bool docked) {
    // Arranged on a copy, so the bar itself is unchanged.
    BarState copy = bar;
    ArrangeControls(copy, horizontal, docked);
    int sum = 0;
    for (const BarItem& item : copy.Items)
        if (item.Visible) sum += horizontal ? item.Bounds.width() : item.Bounds.height();
    // The visible items' lengths along the bar plus 4; items of 8, 23 and 23 give 58.
    return sum + 4;
}

void FitToControls(BarState& bar, bool horizontal, bool docked) {
    // The length is measured on a copy before the bar is arranged, then AlignItems runs again
    // because the new length moves Right and Bottom items.
    const int length = FittedLength(bar, horizontal, docked);
    ArrangeControls(bar, horizontal, docked);
    if (horizontal) {
        bar.Size.setWidth(length);
    } else {
        bar.Size.setHeight(length);
    }
    AlignItems(bar);
}

MoveVerdict MoveInDock(DockState& dock, int self, QPoint to, bool canFloat) {
    // An index outside the dock refuses the move and leaves the dock unchanged.
    if (self < 0 || self >= static_cast<int>(dock.Children.size())) return MoveVerdict::Refused;
    const Axes axes(dock.Align);
    const QRect bar = dock.Children[static_cast<size_t>(self)].Bounds;
    const int length = axes.Length(bar);
    const int thick = axes.Thick(bar);
    const int dockLength = dock.Length();
    int along = axes.Horizontal ? to.x() : to.y();
    const int across = axes.Horizontal ? to.y() : to.x();

    bool floating = false;
    int correctedPasses = 0; // passes in a row that had to correct, from the first
    // Up to four passes each clamp the bar into the dock and push it past bars in the same rows; a
    // pass that changes nothing ends the loop.
    for (int pass = 1; pass <= 4; ++pass) {
        int corrections = 0;
        // Dragging more than kFloatDistance before the dock's start marks it floating; collisions
        // are then skipped and the loop ends after this pass.
        if (along < -kFloatDistance) floating = true;
        // The end first, then the start: a bar longer than its dock stays
        // at its start instead of being corrected back and forth.
        if (along + length > dockLength) {
            along = dockLength - length;
            ++corrections;
        }
        if (along < 0) {
            along = 0;
            ++corrections;
        }
        if (!floating) {
            for (int i = 0; i < static_cast<int>(dock.Children.size()); ++i) {
                const DockChild& other = dock.Children[static_cast<size_t>(i)];
                if (i == self || !other.Visible) continue;
                const int near = axes.Near(other.Bounds);
                // Two bars share rows when their spans across the dock overlap, either one
                // starting inside the other.
                const bool sameRows = (near <= across && across < axes.Far(other.Bounds)) ||
                                      (across <= near && near < across + thick);
                if (!sameRows) continue;
                const int start = axes.Start(other.Bounds);
                const int end = axes.End(other.Bounds);
                // Starting inside another bar moves it to that bar's end; a bar starting inside
                // this one moves it to end just before that bar.
                if (start <= along && along < end) {
                    along = end;
                    ++corrections;
                }
                if (along < start && start < along + length) {
                    along = start - length;
                    ++corrections;
                }
            }
        }
        // Counts only an unbroken run of correcting passes from pass 1: corrections in passes 1
        // and 2 give 2 and refuse the move, while a clean pass 2 leaves 1 and allows it.
        if (corrections > 0 && correctedPasses == pass - 1) ++correctedPasses;
        if (corrections == 0 || floating) break;
    }
    if (!canFloat) floating = false;
    if (floating) return MoveVerdict::Float;
    if (correctedPasses >= 2) return MoveVerdict::Refused;

    // Judged from the requested position against the dock's thickness before ArrangeRows can grow
    // it.
    const bool sticksOut = across < 0 || across + thick > dock.Thickness();
    const int thicknessBefore = dock.Thickness();
    const DockState before = dock;
    // The bar keeps its own size; only its position changes before the rows are rearranged.
    dock.Children[static_cast<size_t>(self)].Bounds = axes.Place(along, across, bar.size());
    ArrangeRows(dock);
    if (sticksOut) {
        // Pulled out of its dock: it floats unless the dock took it in as a
        // new row. One that ended up outside the dock altogether (pulled
        // past the window's edge) never stays there.
        const QRect& placed = dock.Children[static_cast<size_t>(self)].Bounds;
        const bool inside = axes.Near(placed) >= 0 && axes.Far(placed) <= dock.Thickness();
        // Without a new row the thickness is unchanged, so the bar is floated; the dock is
        // restored first so FloatAt removes it from the dock as it was.
        if (canFloat && (dock.Thickness() == thicknessBefore || !inside)) {
            dock = before; // FloatAt takes it out of the dock as it was
            return MoveVerdict::Float;
        }
        if (!inside) {
            dock = before;
            return MoveVerdict::Refused;
        }
    }
    return MoveVerdict::Moved;
}

std::optional<DockTarget> DockAtPoint(const std::vector<DockState>& docks, QPoint point, QSize size,
                                      TfrOrientation orientation) {
    for (int i = 0; i < static_cast<int>(docks.size()); ++i) {
        const DockState& dock = docks[static_cast<size_t>(i)];
        const QRect& r = dock.Bounds;
        // The point may lie on the dock's edges; the first dock containing it decides, and one
        // that refuses the orientation ends the search with no target.
        if (point.x() < r.x() || point.x() > r.x() + r.width() || point.y() < r.y() ||
            point.y() > r.y() + r.height())
            continue;
        if (!Accepts(orientation, dock.Align)) return std::nullopt;
        const QSize turned = TurnedFor(dock.Align, size);
        QPoint at;
        if (IsHorizontal(dock.Align)) {
            // Along the dock the bar starts at the point, pulled back so it fits and never before
            // 0.
            at.setX(std::max(0, std::min(point.x() - r.x(), r.width() - size.width())));
            // Across, the bar overlaps the dock's inner edge by 1 pixel so ArrangeRows adds it as
            // a new row: an empty bottom dock gets y 1-22 = -21 for a bar 22 high, then is pushed
            // to y 1 and grows to 23.
            at.setY(dock.Align == TfrDockAlign::Bottom ? 1 - turned.height() : r.height() - 1);
        } else {
            at.setY(std::max(0, std::min(point.y() - r.y(), r.height() - size.height())));
            at.setX(dock.Align == TfrDockAlign::Right ? 1 - turned.width() : r.width() - 1);
        }
        return DockTarget{i, at};
    }
    return std::nullopt;
}

// The same landing place as DockAtPoint, at the start of the dock.
QPoint DockAtEdge(const DockState& dock, QSize size) {
    const QSize turned = TurnedFor(dock.Align, size);
    switch (dock.Align) {
    case TfrDockAlign::Top:
        return {0, dock.Bounds.height() - 1};
    case TfrDockAlign::Bottom:
        return {0, 1 - turned.height()};
    case TfrDockAlign::Left:
        return {dock.Bounds.width() - 1, 0};
    case TfrDockAlign::Right:
        return {1 - turned.width(), 0};
    }
    // Reached only for a value outside the enumerators.
    return {};
}

namespace {

void TakeOut(DockState* from, int index) {
    // A null dock or an index outside it is ignored; otherwise the dock closes up the gap the bar
    // leaves.
    if (!from || index < 0 || index >= static_cast<int>(from->Children.size())) return;
    from->Children.erase(from->Children.begin() + index);
    ArrangeRows(*from);
}

void ShowGrip(BarState& bar, bool shown) {
    for (BarItem& item : bar.Items)
        if (item.Grip) item.Visible = shown;
}

} // namespace

int DockTo(DockState* from, int index, DockState& to, BarState& bar, QPoint at) {
    // The source is emptied first, so it may be the target too; the returned index is the bar's
    // new last place in the target.
    TakeOut(from, index);
    ShowGrip(bar, true);
    // The bar is turned for the target's direction before its size becomes its rectangle there.
    ArrangeControls(bar, IsHorizontal(to.Align), true);
    to.Children.push_back({QRect(at, bar.Size), true});
    ArrangeRows(to);
    return static_cast<int>(to.Children.size()) - 1;
}

QSize FloatAt(DockState* from, int index, BarState& bar) {
    TakeOut(from, index);
    ShowGrip(bar, false);
    ArrangeControls(bar, true, false);
    // A floating bar is laid out horizontally without its grip, and the size returned is the bar
    // less kGripSize in width, at least 1.
    return {std::max(1, bar.Size.width() - kGripSize), bar.Size.height()};
}

} // namespace docking
