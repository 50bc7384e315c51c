/*
 * Keeps a dock widget and its toolbars in step with docking::DockState. State snapshots the dock's
 * and its bars' rectangles, the functions in dock_geometry rework that copy, and Apply writes it
 * back; ArrangeRows is exactly that round trip. DockState children are matched to ToolBars() by
 * index, so both follow the order of the dock's direct children. LayOutDocks places four docks
 * around a centre widget in a grid.
 */
#include "report/designer/dock.h"

#include "platform/ui/bevel.h"
#include "report/designer/toolbar.h"

#include <QGridLayout>
#include <QPainter>

TfrDock::TfrDock(QWidget* parent, docking::TfrDockAlign align) : QWidget(parent), align_(align) {
    // Fixed at 1 across its edge while stretching along it; Apply later fixes the thickness from a
    // state.
    if (IsHorizontal()) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void TfrDock::SetRowSize(int rowSize) {
    // Kept at least 1 because docking::ArrangeRows divides the thickness by it.
    rowSize_ = std::max(1, rowSize);
}

std::vector<TfrToolBar*> TfrDock::ToolBars() const {
    std::vector<TfrToolBar*> bars;
    // Only direct children count, in children() order, which is the index order State and Apply
    // rely on.
    for (QObject* child : children())
        if (auto* bar = qobject_cast<TfrToolBar*>(child)) bars.push_back(bar);
    return bars;
}

int TfrDock::IndexOf(const TfrToolBar* bar) const {
    const auto bars = ToolBars();
    for (size_t i = 0; i < bars.size(); ++i)
        if (bars[i] == bar) return static_cast<int>(i);
    return -1;
}

docking::DockState TfrDock::State() const {
    docking::DockState state;
    state.Align = align_;
    state.Bounds = geometry();
    state.RowSize = rowSize_;
    for (const TfrToolBar* bar : ToolBars())
        state.Children.push_back({bar->geometry(), !bar->isHidden()});
    return state;
}

void TfrDock::Apply(const docking::DockState& state) {
    const auto bars = ToolBars();
    // Pairs by index and stops at the shorter list; unmatched bars or entries are left as they
    // are.
    for (size_t i = 0; i < bars.size() && i < state.Children.size(); ++i)
        bars[i]->setGeometry(state.Children[i].Bounds);
    if (IsHorizontal()) {
        setFixedHeight(state.Bounds.height());
    } else {
        setFixedWidth(state.Bounds.width());
    }
    // Where a layout places the dock, it follows on its next pass; placed
    // by hand, the dock moves itself (bottom and right docks grow inwards).
    setGeometry(state.Bounds);
}

void TfrDock::ArrangeRows() {
    docking::DockState state = State();
    docking::ArrangeRows(state);
    Apply(state);
}

void TfrDock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::ButtonFace(palette()));
}

std::vector<TfrDock*> DocksOf(const QWidget& form) {
    std::vector<TfrDock*> docks;
    // findChildren searches recursively by default, so docks inside child widgets are included
    // too.
    for (TfrDock* dock : form.findChildren<TfrDock*>()) docks.push_back(dock);
    return docks;
}

QGridLayout* LayOutDocks(QWidget& form, TfrDock& top, TfrDock& left, TfrDock& bottom,
                         TfrDock& right, QWidget& centre) {
    auto* grid = new QGridLayout(&form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Top and bottom span all three columns and so take the corners; row 1 and column 1 take all
    // spare space.
    grid->addWidget(&top, 0, 0, 1, 3);
    grid->addWidget(&left, 1, 0);
    grid->addWidget(&centre, 1, 1);
    grid->addWidget(&right, 1, 2);
    grid->addWidget(&bottom, 2, 0, 1, 3);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}
