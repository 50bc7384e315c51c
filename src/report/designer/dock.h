#pragma once
// A dock along one edge of a window, holding toolbars in rows. An empty dock
// is 1 pixel thick, so a floating toolbar can still be dropped onto that
// edge. The window places its docks (a layout or fixed geometry); a dock
// sets only its own thickness, keeping its outer edge on the window's edge.

#include "report/designer/dock_geometry.h"

#include <QWidget>
#include <vector>

class QGridLayout;
class TfrToolBar;

class TfrDock : public QWidget {
    Q_OBJECT
public:
    TfrDock(QWidget* parent, docking::TfrDockAlign align);

    docking::TfrDockAlign Align() const { return align_; }
    bool IsHorizontal() const { return docking::IsHorizontal(align_); }
    int RowSize() const { return rowSize_; }
    void SetRowSize(int rowSize);

    // The toolbars it holds, in order.
    std::vector<TfrToolBar*> ToolBars() const;
    int IndexOf(const TfrToolBar* bar) const;

    // Removes empty rows, takes in toolbars beyond its edges, sets its
    // thickness.
    void ArrangeRows();

    // Itself and its toolbars as rectangles (in its parent's coordinates),
    // and back.
    docking::DockState State() const;
    void Apply(const docking::DockState& state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    docking::TfrDockAlign align_;
    int rowSize_ = docking::kDefaultRowSize;
};

// Every dock of a window, in the order of its children.
std::vector<TfrDock*> DocksOf(const QWidget& form);

// Lays a window out with a dock on each edge around `centre`; further rows
// (a status bar) can be added below them to the grid it gives.
QGridLayout* LayOutDocks(QWidget& form, TfrDock& top, TfrDock& left, TfrDock& bottom,
                         TfrDock& right, QWidget& centre);
