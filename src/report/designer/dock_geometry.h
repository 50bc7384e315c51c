#pragma once
// Where toolbars go inside their docks, worked out on rectangles alone: the
// docking widgets take a snapshot of themselves, run these functions and put
// the result back, so every placement rule can be checked without a display.
//
// Dock coordinates: rows of a top dock start at y = 0, RowSize, ...; of a
// bottom dock they end at y = height, height - RowSize, ...; left and right
// docks likewise in x. Row 0 is always the row at the window's edge.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace docking {

enum class TfrDockAlign { Top, Bottom, Left, Right };
// toVertOnly refuses top and bottom docks, toHorzOnly left and right ones.
enum class TfrOrientation { toAny, toVertOnly, toHorzOnly };
// How an item sits in its toolbar: packed from the left, top, right or bottom.
enum class TfrItemAlign { Left, Top, Right, Bottom };

constexpr int kDefaultRowSize = 26;
constexpr int kToolBarHeight = 26;
constexpr int kGripSize = 11;
// A docked toolbar dragged this far before its dock's start floats.
constexpr int kFloatDistance = 20;

inline bool IsHorizontal(TfrDockAlign align) {
    return align == TfrDockAlign::Top || align == TfrDockAlign::Bottom;
}
bool Accepts(TfrOrientation orientation, TfrDockAlign align);

struct DockChild {
    QRect Bounds; // in the dock's coordinates
    bool Visible = true;
};

struct DockState {
    TfrDockAlign Align = TfrDockAlign::Top;
    QRect Bounds; // in the window's client coordinates
    int RowSize = kDefaultRowSize;
    std::vector<DockChild> Children;

    int Thickness() const { return IsHorizontal(Align) ? Bounds.height() : Bounds.width(); }
    int Length() const { return IsHorizontal(Align) ? Bounds.width() : Bounds.height(); }
};

// Removes empty rows, takes in toolbars placed beyond the edges and sets the
// dock's thickness (an empty dock is 1 pixel thick). Bottom and right docks
// keep their outer edge on the window's edge, so they grow inwards.
void ArrangeRows(DockState& dock);

struct BarItem {
    int Id = 0; // the caller's own index, to follow the new order
    QRect Bounds;
    TfrItemAlign Align = TfrItemAlign::Left;
    bool Visible = true;
    bool Grip = false;
};

struct BarState {
    QSize Size{100, kToolBarHeight};
    std::vector<BarItem> Items; // in order; the grip comes first
};

// Puts the items in the order they show along the bar, turns their
// alignment to the bar's orientation (the order survives the turn), turns
// the bar itself when it lies across, puts the grip back and lays out.
void ArrangeControls(BarState& bar, bool horizontal, bool docked = true);
// ArrangeControls, then the bar's length fits the visible items.
void FitToControls(BarState& bar, bool horizontal, bool docked = true);
// The bar's length FitToControls would give.
int FittedLength(const BarState& bar, bool horizontal, bool docked = true);
// Puts the grip back at the bar's start: 11 x 11, packed from the left in a
// horizontal docked bar, from the top otherwise.
void PlaceGrip(BarState& bar, bool horizontal, bool docked);
// Lays the items out in the client area (inset by 1 pixel): packed by their
// alignment in list order, stretched across the bar.
void AlignItems(BarState& bar);

enum class MoveVerdict { Refused, Moved, Float };

// Moves child `self` of the dock towards (x, y), avoiding the other
// toolbars. Moved: the dock is arranged with it in its new place. Float: it
// is to float at the cursor (the dock is unchanged; FloatAt arranges it).
// Refused: nothing changed.
MoveVerdict MoveInDock(DockState& dock, int self, QPoint to, bool canFloat);

struct DockTarget {
    int Dock = -1; // index into the docks given
    QPoint At;     // where the toolbar goes, in that dock's coordinates
};

// The dock of a window under `point` (window client coordinates; the first
// one in the list whose rectangle holds it, edges included) and where a
// toolbar of `size` enters it: always as a new row on its inner side.
// Nothing when no dock is there or the toolbar refuses that side.
std::optional<DockTarget> DockAtPoint(const std::vector<DockState>& docks, QPoint point, QSize size,
                                      TfrOrientation orientation);

// Where DockAtEdge puts a toolbar of `size`: a new row on the inner edge.
QPoint DockAtEdge(const DockState& dock, QSize size);

// Takes child `index` out of `from` (when docked) and puts the bar into `to`
// at `at`, turned to that dock's orientation; both docks are arranged. `from`
// may be `to`. Gives the bar's index in `to`.
int DockTo(DockState* from, int index, DockState& to, BarState& bar, QPoint at);

// Takes child `index` out of `from` (when docked) and turns the bar to lie
// along a floating window; gives that window's client size (the grip hides).
QSize FloatAt(DockState* from, int index, BarState& bar);

} // namespace docking
