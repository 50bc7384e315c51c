// Placement of toolbars in their docks, on rectangles alone: rows closing up
// and growing, moves along a dock, docking at a point, turning a bar.

#include "report/designer/dock_geometry.h"

#include <gtest/gtest.h>

#include <string>

using namespace docking;

namespace {

// Exercises the rectangle arithmetic behind docked toolbars with no widgets involved. DockState
// holds a dock's bounds and its children, and BarState holds a toolbar's items and size.
// ArrangeRows packs a dock's visible children into 26-pixel rows and makes the dock rows × 26 + 1
// thick, keeping its window-side edge in place. MoveInDock, DockAtPoint, DockAtEdge, DockTo and
// FloatAt are checked against that layout. The Dock and Bar helpers build the starting state for
// each case.
constexpr int kRow = kDefaultRowSize;

// Children are appended visible and in the order given, and that index is the one MoveInDock,
// DockTo and the expectations use.
DockState Dock(TfrDockAlign align, QRect bounds, std::vector<QRect> children = {}) {
    DockState dock;
    dock.Align = align;
    dock.Bounds = bounds;
    for (const QRect& r : children) dock.Children.push_back({r, true});
    return dock;
}

// A bar of a grip and the given item lengths, laid out along.
BarState Bar(std::vector<int> lengths) {
    // Item 0 is the square grip and ids 1 and up follow the lengths, each 22 high.
    // FitToControls(bar, true) lays them out horizontally and sets bar.Size: lengths {22, 8, 22,
    // 60} give kGripSize + 112 + 4 by 26.
    BarState bar;
    bar.Items.push_back({0, QRect(0, 0, kGripSize, kGripSize), TfrItemAlign::Left, true, true});
    int id = 1;
    for (int length : lengths) {
        bar.Items.push_back({id, QRect(0, 0, length, 22), TfrItemAlign::Left, true, false});
        ++id;
    }
    FitToControls(bar, true);
    return bar;
}

// Item ids in their current order, to tell whether laying out or turning reordered them.
std::vector<int> Order(const BarState& bar) {
    std::vector<int> ids;
    for (const BarItem& item : bar.Items) ids.push_back(item.Id);
    return ids;
}

} // namespace

// Docks 0, 1, 2 and 3 rows deep come out 1, 27, 53 and 79 thick. Bottom and right docks keep their
// outer edge: {0, 400, 640, 27} ends at 427, and so does the emptied {0, 426, 640, 1}. Their first
// row sits at 1, on the inner side, and the window-edge row lies further out.
TEST(DockRows, ArrangeRowsClosesGapsAndTakesBarsIn) {
    struct Case {
        std::string name;
        DockState before;
        QRect bounds;                // the dock after arranging
        std::vector<QRect> children; // and its toolbars
    };
    // Bars keep their place in the window. In the last case a bar at x -25 in the dock at 639 sits
    // at 614, and in the arranged dock {587, 27, 53, 400} it is at 587 + 27 = 614.
    const std::vector<Case> cases = {
        {"only bar of a top dock removed",
         Dock(TfrDockAlign::Top, {0, 0, 640, 27}),
         {0, 0, 640, 1},
         {}},
        {"only bar of a bottom dock removed: the edge stays",
         Dock(TfrDockAlign::Bottom, {0, 400, 640, 27}),
         {0, 426, 640, 1},
         {}},
        {"only bar of a right dock removed",
         Dock(TfrDockAlign::Right, {600, 27, 27, 300}),
         {626, 27, 1, 300},
         {}},
        {"middle row of a top dock removed",
         Dock(TfrDockAlign::Top, {0, 0, 640, 79}, {{0, 0, 200, 26}, {10, 52, 150, 26}}),
         {0, 0, 640, 53},
         {{0, 0, 200, 26}, {10, 26, 150, 26}}},
        {"middle row of a bottom dock removed: the outer rows keep their place",
         Dock(TfrDockAlign::Bottom, {0, 321, 640, 79}, {{0, 53, 200, 26}, {10, 1, 150, 26}}),
         {0, 347, 640, 53},
         {{0, 27, 200, 26}, {10, 1, 150, 26}}},
        {"middle row of a left dock removed",
         Dock(TfrDockAlign::Left, {0, 27, 79, 400}, {{0, 0, 26, 200}, {52, 5, 26, 100}}),
         {0, 27, 53, 400},
         {{0, 0, 26, 200}, {26, 5, 26, 100}}},
        {"edge row of a right dock removed",
         Dock(TfrDockAlign::Right, {561, 27, 79, 400}, {{27, 0, 26, 200}, {1, 5, 26, 100}}),
         {587, 27, 53, 400},
         {{27, 0, 26, 200}, {1, 5, 26, 100}}},
        {"a bottom dock grows upwards for a new inner row",
         Dock(TfrDockAlign::Bottom, {0, 373, 640, 27}, {{0, 1, 200, 26}, {300, -25, 150, 26}}),
         {0, 347, 640, 53},
         {{0, 27, 200, 26}, {300, 1, 150, 26}}},
        {"a top dock takes in a bar beyond its inner edge",
         Dock(TfrDockAlign::Top, {0, 0, 640, 27}, {{0, 0, 200, 26}, {0, 26, 100, 26}}),
         {0, 0, 640, 53},
         {{0, 0, 200, 26}, {0, 26, 100, 26}}},
        {"an empty left dock takes in its first bar",
         Dock(TfrDockAlign::Left, {0, 27, 1, 400}, {{0, 0, 26, 120}}),
         {0, 27, 27, 400},
         {{0, 0, 26, 120}}},
        {"a right dock takes in two bars beyond its inner edge",
         Dock(TfrDockAlign::Right, {639, 27, 1, 400}, {{-25, 0, 26, 100}, {-51, 200, 26, 100}}),
         {587, 27, 53, 400},
         {{27, 0, 26, 100}, {1, 200, 26, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockState dock = c.before;
        ArrangeRows(dock);
        EXPECT_EQ(dock.Bounds, c.bounds);
        // Asserted so that a lost or extra child ends the case instead of indexing past the end.
        ASSERT_EQ(dock.Children.size(), c.children.size());
        for (size_t i = 0; i < c.children.size(); ++i)
            EXPECT_EQ(dock.Children[i].Bounds, c.children[i]) << "toolbar " << i;
    }
}

// The hidden bar counts for no row, so the dock shrinks from 53 to 27 and the visible bar closes
// up to 0.
TEST(DockRows, HiddenBarsHoldNoRow) {
    DockState dock = Dock(TfrDockAlign::Top, {0, 0, 640, 53}, {{0, 0, 200, 26}, {0, 26, 90, 26}});
    dock.Children[0].Visible = false;
    ArrangeRows(dock);
    EXPECT_EQ(dock.Bounds.height(), 27);
    EXPECT_EQ(dock.Children[1].Bounds.y(), 0);
}

// Each case arranges an empty 640-wide top dock around its children, then moves child 0's top-left
// to `to`. Along the dock the bar is clamped: -20 lands at 0, -21 floats when allowed, and 700
// lands at 640 - 60 = 580. Overlapping a same-row neighbour at 200..300 puts the bar after it (230
// gives 300), or before it when only its start is reached (180 gives 200 - 60 = 140).
TEST(DockMoves, MoveInDockAlongAndAcrossRows) {
    struct Case {
        std::string name;
        std::vector<QRect> children; // child 0 moves
        QPoint to;
        bool canFloat;
        MoveVerdict verdict;
        QRect placed;      // child 0 afterwards (unchanged when refused or floating)
        int thickness = 0; // the dock's afterwards, 0: as before
    };
    const QRect a(100, 0, 60, 26);
    // In the refused case, 70 covers the bar at 60..110, and 110 covers the one at 120..170, so
    // the bar stays at 0. Crossing y 26 opens a second row only while another bar holds the first
    // row, and the dock then grows to 53.
    const std::vector<Case> cases = {
        {"21 px before the start floats", {a}, {-21, 0}, true, MoveVerdict::Float, a},
        {"without CanFloat it stops at 0",
         {a},
         {-21, 0},
         false,
         MoveVerdict::Moved,
         {0, 0, 60, 26}},
        {"20 px before the start stops at 0",
         {a},
         {-20, 0},
         true,
         MoveVerdict::Moved,
         {0, 0, 60, 26}},
        {"past the end stops at the end",
         {a},
         {700, 0},
         true,
         MoveVerdict::Moved,
         {580, 0, 60, 26}},
        {"into a neighbour: placed after it",
         {a, {200, 0, 100, 26}},
         {230, 0},
         true,
         MoveVerdict::Moved,
         {300, 0, 60, 26}},
        {"onto a neighbour's start: placed before it",
         {a, {200, 0, 100, 26}},
         {180, 0},
         true,
         MoveVerdict::Moved,
         {140, 0, 60, 26}},
        {"a neighbour in another row is no obstacle",
         {{100, 26, 60, 26}, {0, 0, 300, 26}, {0, 26, 50, 26}},
         {120, 26},
         true,
         MoveVerdict::Moved,
         {120, 26, 60, 26}},
        {"corrected in the first two passes: refused",
         {{0, 0, 50, 26}, {60, 0, 50, 26}, {120, 0, 50, 26}},
         {70, 0},
         true,
         MoveVerdict::Refused,
         {0, 0, 50, 26}},
        {"down past the inner edge: a new row",
         {a, {300, 0, 60, 26}},
         {100, 26},
         true,
         MoveVerdict::Moved,
         {100, 26, 60, 26},
         53},
        {"the only bar pulled down floats (nothing to make a row of)",
         {a},
         {100, 26},
         true,
         MoveVerdict::Float,
         a},
        {"pulled up past the window's edge floats",
         {a, {0, 26, 60, 26}},
         {100, -26},
         true,
         MoveVerdict::Float,
         a},
        {"pulled up past the window's edge without CanFloat: refused",
         {a, {0, 26, 60, 26}},
         {100, -26},
         false,
         MoveVerdict::Refused,
         a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockState dock = Dock(TfrDockAlign::Top, {0, 0, 640, 1}, c.children);
        ArrangeRows(dock);
        // Read after ArrangeRows, so a case thickness of 0 means the arranged dock, not the
        // 1-pixel start.
        const int thickness = dock.Thickness();
        const MoveVerdict verdict = MoveInDock(dock, 0, c.to, c.canFloat);
        EXPECT_EQ(verdict, c.verdict);
        EXPECT_EQ(dock.Children[0].Bounds, c.placed);
        EXPECT_EQ(dock.Thickness(), c.thickness ? c.thickness : thickness);
    }
}

// A left dock measures along y within its own 400 length: 500 is clamped to 400 - 100 = 300, and
// -21 floats as on a top dock.
TEST(DockMoves, VerticalDocksMoveAlongY) {
    DockState dock = Dock(TfrDockAlign::Left, {0, 27, 27, 400}, {{0, 50, 26, 100}});
    EXPECT_EQ(MoveInDock(dock, 0, {0, 500}, true), MoveVerdict::Moved);
    EXPECT_EQ(dock.Children[0].Bounds, QRect(0, 300, 26, 100));
    EXPECT_EQ(MoveInDock(dock, 0, {0, -21}, true), MoveVerdict::Float);
}

// A hit gives the dock's index and the bar's top-left in that dock's coordinates, placed in a new
// inner row: 26 below the top dock's row, and -25 above the bottom dock's row. Along the dock the
// bar is kept inside, so 600 becomes 640 - 120 = 520. Left and right docks turn the bar and count
// from their own top, so y 100 becomes 73.
TEST(DockEntry, NewBarsEnterAsAnInnerRow) {
    const std::vector<DockState> docks = {
        Dock(TfrDockAlign::Top, {0, 0, 640, 27}),
        Dock(TfrDockAlign::Left, {0, 27, 27, 400}),
        Dock(TfrDockAlign::Bottom, {0, 427, 640, 27}),
        Dock(TfrDockAlign::Right, {639, 27, 1, 400}),
    };
    const QSize floating(120, 26);
    struct Case {
        std::string name;
        QPoint point;
        TfrOrientation orientation;
        std::optional<int> dock;
        QPoint at;
    };
    // An orientation the dock under the point cannot take, or a point under no dock, gives
    // nullopt.
    const std::vector<Case> cases = {
        {"top dock, below its row", {50, 10}, TfrOrientation::toAny, 0, {50, 26}},
        {"top dock near its end: kept inside", {600, 10}, TfrOrientation::toAny, 0, {520, 26}},
        {"edges count", {640, 27}, TfrOrientation::toAny, 0, {520, 26}},
        {"left dock, turned", {5, 100}, TfrOrientation::toAny, 1, {26, 73}},
        {"toHorzOnly refused by a left dock",
         {5, 100},
         TfrOrientation::toHorzOnly,
         std::nullopt,
         {}},
        {"toVertOnly refused by a top dock",
         {50, 10},
         TfrOrientation::toVertOnly,
         std::nullopt,
         {}},
        {"bottom dock, above its row", {30, 440}, TfrOrientation::toAny, 2, {30, -25}},
        {"right dock, turned", {639, 100}, TfrOrientation::toVertOnly, 3, {-25, 73}},
        {"the middle of the window", {300, 200}, TfrOrientation::toAny, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = DockAtPoint(docks, c.point, floating, c.orientation);
        ASSERT_EQ(target.has_value(), c.dock.has_value());
        if (!target) continue;
        EXPECT_EQ(target->Dock, *c.dock);
        EXPECT_EQ(target->At, c.at);
    }
}

// The point (300, 380) lies in the bottom dock, which holds one row at y 1. DockTo with no source
// dock and index -1 adds the bar and returns its child index. The dock grows to 53 with its bottom
// still at 400, the old row moves out to 27, and the new bar takes row 1.
TEST(DockEntry, BottomDockTakesANewInnerRowAndGrowsUpwards) {
    std::vector<DockState> docks = {
        Dock(TfrDockAlign::Bottom, {0, 373, 640, 27}, {{0, 1, 200, 26}})};
    BarState bar = Bar({22, 22, 8, 22});
    const auto target = DockAtPoint(docks, {300, 380}, bar.Size, TfrOrientation::toAny);
    ASSERT_TRUE(target);
    DockState& dock = docks[0];
    const int index = DockTo(nullptr, -1, dock, bar, target->At);
    EXPECT_EQ(dock.Bounds, QRect(0, 347, 640, 53));            // grown upwards, bottom kept
    EXPECT_EQ(dock.Children[0].Bounds, QRect(0, 27, 200, 26)); // still at the window's edge
    EXPECT_EQ(dock.Children[static_cast<size_t>(index)].Bounds,
              QRect(300, 1, bar.Size.width(), 26));
}

// Top and left give thickness - 1 (27 gives 26). Bottom at 27 thick and right at 1 thick both give
// -25, one row above their first row.
TEST(DockEntry, EachSideTakesANewInnerRow) {
    const QSize size(120, 26);
    EXPECT_EQ(DockAtEdge(Dock(TfrDockAlign::Top, {0, 0, 640, 27}), size), QPoint(0, 26));
    EXPECT_EQ(DockAtEdge(Dock(TfrDockAlign::Bottom, {0, 0, 640, 27}), size), QPoint(0, -25));
    EXPECT_EQ(DockAtEdge(Dock(TfrDockAlign::Left, {0, 0, 27, 400}), size), QPoint(26, 0));
    EXPECT_EQ(DockAtEdge(Dock(TfrDockAlign::Right, {0, 0, 1, 400}), size), QPoint(-25, 0));
}

// Turning keeps the item order and swaps the two extents. The length is the item lengths plus 4,
// the depth is 26, and items are 24 deep, starting 1 pixel in.
TEST(ToolBarItems, OrderSurvivesTurningAndFitsTheLength) {
    BarState bar = Bar({22, 8, 22, 60});
    EXPECT_EQ(bar.Size, QSize(kGripSize + 22 + 8 + 22 + 60 + 4, 26));
    const std::vector<int> order = Order(bar);
    // Horizontal: the grip and the items side by side in the client area.
    EXPECT_EQ(bar.Items[0].Bounds, QRect(1, 1, kGripSize, 24));
    EXPECT_EQ(bar.Items[2].Bounds, QRect(1 + kGripSize + 22, 1, 8, 24));

    FitToControls(bar, false);
    EXPECT_EQ(Order(bar), order);
    EXPECT_EQ(bar.Size, QSize(26, kGripSize + 22 + 8 + 22 + 60 + 4));
    int top = 0;
    for (const BarItem& item : bar.Items) {
        EXPECT_EQ(item.Align, TfrItemAlign::Top);
        EXPECT_GT(item.Bounds.y(), top);
        EXPECT_EQ(item.Bounds.width(), 24);
        top = item.Bounds.y();
    }
    EXPECT_EQ(bar.Items[2].Bounds.height(), 8); // a separator stays thin along the bar

    FitToControls(bar, true);
    EXPECT_EQ(Order(bar), order);
    EXPECT_EQ(bar.Size, QSize(kGripSize + 22 + 8 + 22 + 60 + 4, 26));
    EXPECT_EQ(bar.Items[2].Bounds, QRect(1 + kGripSize + 22, 1, 8, 24));
}

// Sorting by position puts item 3 before item 1, which was dragged to 200, while hidden item 2
// keeps index 2. It takes no room, so item 3 starts right after the grip and item 1 starts 22
// further on.
TEST(ToolBarItems, ItemsMovedAlongTheBarAreSortedAndHiddenOnesKeepTheirPlace) {
    BarState bar = Bar({22, 22, 22});
    bar.Items[1].Bounds.moveLeft(200); // dragged to the end
    bar.Items[2].Visible = false;
    ArrangeControls(bar, true);
    EXPECT_EQ(Order(bar), (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(bar.Items[1].Bounds.x(), 1 + kGripSize);
    EXPECT_EQ(bar.Items[3].Bounds.x(), 1 + kGripSize + 22);
}

// Docking to the empty left dock turns the bar to 26 × width and thickens the dock from 1 to 27.
// DockTo from there to the top removes the bar from the left dock, which returns to 1, and turns
// it back. FloatAt takes it off the top dock, hides the grip and returns the size without the
// grip.
TEST(ToolBarItems, DockToAndFloatAtTurnTheBar) {
    DockState left = Dock(TfrDockAlign::Left, {0, 27, 1, 400});
    DockState top = Dock(TfrDockAlign::Top, {0, 0, 640, 1});
    BarState bar = Bar({22, 22});
    const int width = bar.Size.width();

    int index = DockTo(nullptr, -1, left, bar, DockAtEdge(left, bar.Size));
    EXPECT_EQ(bar.Size, QSize(26, width));
    EXPECT_EQ(left.Bounds.width(), 27);
    EXPECT_EQ(left.Children[static_cast<size_t>(index)].Bounds, QRect(0, 0, 26, width));

    index = DockTo(&left, index, top, bar, DockAtEdge(top, bar.Size));
    EXPECT_TRUE(left.Children.empty());
    EXPECT_EQ(left.Bounds.width(), 1);
    EXPECT_EQ(bar.Size, QSize(width, 26));
    EXPECT_EQ(top.Children[static_cast<size_t>(index)].Bounds, QRect(0, 0, width, 26));
    EXPECT_EQ(top.Bounds.height(), 27);

    const QSize client = FloatAt(&top, index, bar);
    EXPECT_EQ(client, QSize(width - kGripSize, 26));
    EXPECT_TRUE(top.Children.empty());
    EXPECT_EQ(top.Bounds.height(), 1);
    EXPECT_FALSE(bar.Items[0].Visible); // the grip hides while floating
    EXPECT_EQ(bar.Items[1].Bounds.x(), 1);
}
