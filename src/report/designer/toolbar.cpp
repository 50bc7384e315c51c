/*
 * Keeps a toolbar's items, hosts the bar in a dock or a floating window and runs its drags. The
 * bar's layout travels as a snapshot: State() records its size and each item's geometry and
 * packing, a docking:: function changes the snapshot, and Apply() writes it back. The docks go
 * through their own State and Apply in the same way. A press on the grip, the background or the
 * floating window starts a drag. The drag installs an application-wide event filter, is driven by
 * DragMove and ends in EndDrag on the left button's release. Within one press, a docked drag can
 * turn into a window drag (FloatAtCursor) and back again (DockAtPoint).
 */
#include "report/designer/toolbar.h"

#include "platform/ui/bevel.h"
#include "report/designer/dock.h"
#include "report/designer/float_window.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <optional>

using docking::BarState;
using docking::DockState;

TfrDragBox::TfrDragBox(TfrToolBar* bar) : QWidget(bar), bar_(bar) {
    setObjectName(QStringLiteral("Grip"));
    resize(docking::kGripSize, docking::kGripSize);
}

void TfrDragBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::ButtonFace(palette()));
    // Two raised bars along the toolbar's thickness.
    const bool across = bar_->IsHorizontal() && !bar_->Floating();
    // Docked in a horizontal dock the bars stand upright, 3 pixels wide at x 2 and 5; floating or
    // in a vertical dock they lie flat at y 2 and 5.
    for (int start : {2, 5}) {
        const QRect bar = across ? QRect(start, 0, 3, height()) : QRect(0, start, width(), 3);
        ui::DrawRaised(p, bar, palette());
    }
}

void TfrDragBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // StartDockedDrag does nothing while the bar floats or sits outside a dock, yet the press
        // is still accepted.
        bar_->StartDockedDrag(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

TfrToolBar::TfrToolBar(QWidget* parent) : QWidget(parent) {
    resize(100, docking::kToolBarHeight);
    // The grip is created in the body, so through childEvent it is the first child and the first
    // entry of items_.
    grip_ = new TfrDragBox(this);
}

TfrToolBar::~TfrToolBar() {
    // A drag in progress still has the application-wide filter installed and may hold the mouse
    // grab, so both are dropped here.
    if (drag_ != DragMode::None) qApp->removeEventFilter(this);
    if (grabber_) grabber_->releaseMouse();
    if (floatingWindow_) {
        // Out of the window first, or freeing the window would free us.
        TfrFloatWindow* window = floatingWindow_;
        // Both links between bar and window are cut, and setParent(nullptr) takes the bar out of
        // the window's client before the window is deleted.
        floatingWindow_ = nullptr;
        window->ownerBar_ = nullptr;
        setParent(nullptr);
        window->hide();
        delete window;
    }
}

void TfrToolBar::SetCaption(const QString& caption) {
    setWindowTitle(caption);
    if (floatingWindow_) floatingWindow_->SetCaption(caption);
}

TfrDock* TfrToolBar::Dock() const {
    // While floating no dock is reported, although the parent is then the window's client; when
    // docked, a parent that is not a TfrDock also gives null.
    return floating_ ? nullptr : qobject_cast<TfrDock*>(parentWidget());
}

QWidget* TfrToolBar::OwnerForm() const {
    // While floating, the form is the parent the window was created with, which FloatAt takes from
    // the docked bar's window.
    if (floatingWindow_) return floatingWindow_->parentWidget();
    return parentWidget() ? window() : nullptr;
}

bool TfrToolBar::IsHorizontal() const {
    // Floating bars always lie along x and a dock decides for its bars; otherwise the shape does,
    // so 100 by 26 or a square counts as horizontal.
    if (floating_) return true;
    if (const TfrDock* dock = Dock()) return dock->IsHorizontal();
    return width() >= height();
}

std::vector<QWidget*> TfrToolBar::Items() const {
    std::vector<QWidget*> widgets;
    for (const Item& item : items_)
        if (!item.Widget->isWindow()) widgets.push_back(item.Widget);
    return widgets;
}

docking::TfrItemAlign TfrToolBar::ItemAlign(const QWidget* item) const {
    for (const Item& entry : items_)
        if (entry.Widget == item) return entry.Align;
    // A widget that is not an item gets the default packing of the bar's current direction.
    return IsHorizontal() ? docking::TfrItemAlign::Left : docking::TfrItemAlign::Top;
}

BarState TfrToolBar::State() const {
    BarState state;
    state.Size = size();
    // Each entry's Id is its index in items_, which Apply uses to find the item again; top-level
    // widgets are skipped but keep their index, so Ids may have gaps.
    for (size_t i = 0; i < items_.size(); ++i) {
        const QWidget* w = items_[i].Widget;
        if (w->isWindow()) continue;
        state.Items.push_back(
            {static_cast<int>(i), w->geometry(), items_[i].Align, !w->isHidden(), w == grip_});
    }
    return state;
}

void TfrToolBar::Apply(const BarState& state) {
    const bool wasRealigning = realigning_;
    // realigning_ blocks RealignItems while the snapshot is written, since the resize below would
    // otherwise realign again; the old value is restored, so nested calls stay blocked.
    realigning_ = true;
    std::vector<Item> ordered;
    std::vector<bool> taken(items_.size(), false);
    // Items named in the state come first, in the state's order, with its alignment and bounds;
    // out-of-range Ids are ignored and the rest follow in their old order. Example: [grip, A, B]
    // with Ids 2, 0 listed gives [B, grip, A].
    for (const docking::BarItem& placed : state.Items) {
        if (placed.Id < 0 || static_cast<size_t>(placed.Id) >= items_.size()) continue;
        Item item = items_[static_cast<size_t>(placed.Id)];
        item.Align = placed.Align;
        item.Widget->setGeometry(placed.Bounds);
        ordered.push_back(item);
        taken[static_cast<size_t>(placed.Id)] = true;
    }
    for (size_t i = 0; i < items_.size(); ++i)
        if (!taken[i]) ordered.push_back(items_[i]);
    items_ = std::move(ordered);
    resize(state.Size);
    realigning_ = wasRealigning;
}

void TfrToolBar::RealignItems() {
    if (realigning_) return;
    BarState state = State();
    docking::PlaceGrip(state, IsHorizontal(), !floating_);
    docking::AlignItems(state);
    Apply(state);
}

void TfrToolBar::ArrangeControls() {
    // The same snapshot, change and write-back path as RealignItems, but without the realigning_
    // guard.
    BarState state = State();
    docking::ArrangeControls(state, IsHorizontal(), !floating_);
    Apply(state);
}

void TfrToolBar::FitToControls() {
    BarState state = State();
    docking::FitToControls(state, IsHorizontal(), !floating_);
    Apply(state);
}

void TfrToolBar::ReleaseFloatingWindow() {
    if (!floatingWindow_) return;
    // The bar is still a child of the window's client here; the window is only scheduled for
    // deletion, and DockTo moves the bar into the dock right after this call.
    TfrFloatWindow* window = floatingWindow_;
    floatingWindow_ = nullptr;
    window->ownerBar_ = nullptr;
    window->hide();
    window->deleteLater(); // once the events under way are handled
}

void TfrToolBar::DockTo(TfrDock* dock, int x, int y) {
    if (!dock) return;
    // The bar stays hidden until the bar, the old dock and the new dock all hold their new
    // geometry.
    hide();
    TfrDock* former = Dock();
    const bool sameDock = former == dock;
    std::optional<DockState> from;
    int index = -1;
    if (former && !sameDock) {
        from = former->State();
        index = former->IndexOf(this);
    }
    // Read before the bar is reparented, so a bar new to this dock is not yet among its children;
    // within one dock this state also serves as the old one, with the bar's own index.
    DockState to = dock->State();
    const int indexInTo = sameDock ? dock->IndexOf(this) : -1;
    ReleaseFloatingWindow();
    BarState bar = State();
    if (parentWidget() != dock) setParent(dock);
    raise(); // the dock's last toolbar, as the placement below expects
    floating_ = false;
    // The returned value indexes to.Children at the bar's entry, whose bounds become the bar's
    // geometry below.
    const int placed = sameDock ? docking::DockTo(&to, indexInTo, to, bar, {x, y})
                                : docking::DockTo(from ? &*from : nullptr, index, to, bar, {x, y});
    // The old dock is written back first, then the bar's state with its grip shown, then the
    // target dock, and last the bar's place in it.
    if (from) former->Apply(*from);
    grip_->show();
    Apply(bar);
    dock->Apply(to);
    setGeometry(to.Children[static_cast<size_t>(placed)].Bounds);
    show();
}

void TfrToolBar::DockAtEdge(TfrDock* dock) {
    if (!dock) return;
    const QPoint at = docking::DockAtEdge(dock->State(), size());
    DockTo(dock, at.x(), at.y());
}

void TfrToolBar::FloatAt(int x, int y) {
    // Set first, so Dock() reports no dock from here on; an already floating bar only moves its
    // window.
    floating_ = true;
    if (floatingWindow_) {
        floatingWindow_->move(x, y);
        return;
    }
    // The dock is taken from the parent directly, because Dock() gives null once floating_ is set.
    TfrDock* former = qobject_cast<TfrDock*>(parentWidget());
    // Read before reparenting: with no window yet, this is the window of the current parent.
    QWidget* form = OwnerForm();
    std::optional<DockState> from;
    int index = -1;
    if (former) {
        from = former->State();
        index = former->IndexOf(this);
    }
    hide();
    // The grip stays hidden for as long as the bar floats.
    grip_->hide();
    BarState bar = State();
    const QSize client = docking::FloatAt(from ? &*from : nullptr, index, bar);
    auto* window = new TfrFloatWindow(form, this);
    window->move(x, y);
    floatingWindow_ = window;
    setParent(window->Client());
    if (from) former->Apply(*from);
    Apply(bar);
    window->SetClientSize(client);
    // Placed at the client's origin; only the bar is shown, and the window stays hidden until a
    // drag ends or SetShown.
    move(0, 0);
    show();
}

QPoint TfrToolBar::CursorPos() const {
    // During a drag, the position from the last mouse event is used.
    return drag_ != DragMode::None ? lastCursor_ : QCursor::pos();
}

void TfrToolBar::FloatAtCursor() {
    const QPoint cursor = CursorPos();
    floating_ = true;
    FloatAt(cursor.x(), cursor.y());
    // A zero offset pins the window's top-left to the cursor. When a docked drag calls this, the
    // filter is already installed and BeginDrag only switches the mode.
    grabOffset_ = QPoint(0, 0);
    BeginDrag(DragMode::Window, cursor);
}

bool TfrToolBar::MoveInDock(int x, int y) {
    if (floating_) return true;
    TfrDock* dock = Dock();
    if (!dock) return false;
    DockState state = dock->State();
    switch (docking::MoveInDock(state, dock->IndexOf(this), {x, y}, canFloat_)) {
    case docking::MoveVerdict::Refused:
        return false;
    case docking::MoveVerdict::Float:
        FloatAtCursor();
        return true;
    case docking::MoveVerdict::Moved:
        // Only a Moved verdict writes the changed state back; after Float the drag goes on as a
        // window drag.
        dock->Apply(state);
        return true;
    }
    return false;
}

bool TfrToolBar::DockAtPoint(QWidget* form, QPoint point) {
    if (!form) return false;
    const std::vector<TfrDock*> docks = DocksOf(*form);
    std::vector<DockState> states;
    for (const TfrDock* dock : docks) {
        DockState state = dock->State();
        // Each dock's bounds are put into form coordinates, the space `point` is given in.
        state.Bounds = QRect(dock->mapTo(form, QPoint(0, 0)), dock->size());
        states.push_back(state);
    }
    const auto target = docking::DockAtPoint(states, point, size(), orientation_);
    if (!target) return false;
    // target->Dock indexes docks, which has the same order as states.
    DockTo(docks[static_cast<size_t>(target->Dock)], target->At.x(), target->At.y());
    if (drag_ != DragMode::None) {
        // The same press now drags it inside the dock, from where the cursor is.
        if (frame_) frame_->hide();
        // With the origin at the last cursor, the next move counts from here rather than from
        // where the window drag began.
        drag_ = DragMode::Docked;
        dragOrigin_ = lastCursor_;
        if (isVisible()) {
            // The grab sends the remaining moves to this bar; EndDrag or the destructor releases
            // it through grabber_, which a QPointer nulls if the widget goes.
            grabMouse();
            grabber_ = this;
        }
    }
    return true;
}

bool TfrToolBar::IsShown() const {
    // While floating in its window, the window's visibility counts; otherwise the bar's.
    return floating_ && floatingWindow_ ? !floatingWindow_->isHidden() : !isHidden();
}

void TfrToolBar::SetShown(bool shown) {
    if (floating_ && floatingWindow_) {
        floatingWindow_->setVisible(shown);
    } else {
        setVisible(shown);
    }
}

void TfrToolBar::StartDockedDrag(QPoint globalPos) {
    if (floating_ || !Dock()) return;
    BeginDrag(DragMode::Docked, globalPos);
}

void TfrToolBar::StartWindowDrag(QPoint globalPos) {
    if (!floating_ || !floatingWindow_) return;
    // E.g. window at (100, 50), press at (130, 60): offset (30, 10), so the outline keeps the
    // cursor at the same spot.
    grabOffset_ = globalPos - floatingWindow_->pos();
    BeginDrag(DragMode::Window, globalPos);
}

void TfrToolBar::BeginDrag(DragMode mode, QPoint globalPos) {
    // Every move and the release come here, whichever widget they reach:
    // the toolbar changes windows on the way.
    if (drag_ == DragMode::None) qApp->installEventFilter(this);
    // The filter is installed only when no drag runs, so a switch of mode inside one drag does not
    // add it twice.
    drag_ = mode;
    lastCursor_ = globalPos;
    if (mode == DragMode::Docked) {
        dragOrigin_ = globalPos;
        return;
    }
    if (!floatingWindow_) return;
    // A window drag moves only an outline: dragFrame_ starts at the window's place and size, and
    // the window follows it in EndDrag.
    dragFrame_ = QRect(globalPos - grabOffset_, floatingWindow_->size());
    if (!frame_) frame_ = std::make_unique<TfrDragFrame>();
    frame_->ShowAt(dragFrame_);
    floatingWindow_->frameDragging_ = true;
}

void TfrToolBar::DragMove(QPoint globalPos) {
    lastCursor_ = globalPos;
    if (drag_ == DragMode::Docked) {
        TfrDock* dock = Dock();
        if (!dock) return;
        // Along a row pixel by pixel, across rows a row at a time.
        const int stepX = dock->IsHorizontal() ? 1 : dock->RowSize();
        const int stepY = dock->IsHorizontal() ? dock->RowSize() : 1;
        // Integer division drops a partial step: with RowSize 26 in a horizontal dock, a vertical
        // drag of 30 gives dy 26 and one of 20 gives 0.
        const int dx = stepX * ((globalPos.x() - dragOrigin_.x()) / stepX);
        const int dy = stepY * ((globalPos.y() - dragOrigin_.y()) / stepY);
        // drag_ is checked again because MoveInDock may have floated the bar and started a window
        // drag.
        if ((dx != 0 || dy != 0) && MoveInDock(x() + dx, y() + dy) && drag_ == DragMode::Docked) {
            // The origin jumps to the cursor, not by the step, so after the 30-pixel drag above
            // the remaining 4 pixels are lost.
            if (dx != 0) dragOrigin_.setX(globalPos.x());
            if (dy != 0) dragOrigin_.setY(globalPos.y());
        }
        return;
    }
    if (drag_ == DragMode::Window) {
        dragFrame_.moveTopLeft(globalPos - grabOffset_);
        QWidget* form = OwnerForm();
        // Over a dock of its form the bar docks at once and the drag turns docked, so the outline
        // is not shown again.
        if (form && DockAtPoint(form, form->mapFromGlobal(globalPos))) return;
        if (frame_) frame_->ShowAt(dragFrame_);
    }
}

void TfrToolBar::EndDrag(QPoint globalPos) {
    lastCursor_ = globalPos;
    const DragMode mode = drag_;
    drag_ = DragMode::None;
    qApp->removeEventFilter(this);
    if (grabber_) {
        grabber_->releaseMouse();
        grabber_ = nullptr;
    }
    if (frame_) frame_->hide();
    if (mode == DragMode::Window && floatingWindow_) {
        // The window moves only now to where the outline ended, and showing it also reveals a
        // window that FloatAt left hidden.
        floatingWindow_->move(dragFrame_.topLeft());
        floatingWindow_->show();
        floatingWindow_->raise();
        floatingWindow_->frameDragging_ = false;
    }
}

void TfrToolBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::ButtonFace(palette()));
    // Docked bars get a raised border; floating bars stay flat.
    if (!floating_) ui::DrawRaised(p, rect(), palette());
}

void TfrToolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RealignItems();
}

void TfrToolBar::mousePressEvent(QMouseEvent* event) {
    // Only a docked bar starts a drag from its background; a floating bar passes the press on.
    if (event->button() == Qt::LeftButton && !floating_) {
        StartDockedDrag(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TfrToolBar::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    QObject* child = event->child();
    if (event->type() == QEvent::ChildAdded && child->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(child);
        // An item packs along the bar: from the top in a left or right
        // dock, from the left elsewhere.
        const TfrDock* dock = Dock();
        const auto align = dock && !dock->IsHorizontal() ? docking::TfrItemAlign::Top
                                                         : docking::TfrItemAlign::Left;
        // Each widget child is appended in the order children arrive, and watching it lets
        // eventFilter repack when it is shown or hidden.
        items_.push_back({widget, align});
        widget->installEventFilter(this);
    } else if (event->type() == QEvent::ChildRemoved) {
        std::erase_if(items_, [child](const Item& item) { return item.Widget == child; });
    }
}

bool TfrToolBar::eventFilter(QObject* watched, QEvent* event) {
    // During a drag the filter sits on the whole application, so moves and releases are caught on
    // any widget; events for objects that are not widgets pass.
    if (drag_ != DragMode::None && watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            DragMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            // Only the left button's release ends the drag; other releases, presses and double
            // clicks are swallowed so nothing else reacts while dragging.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                EndDrag(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                return true;
            }
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            break;
        }
    }
    // A direct child shown or hidden changes which items take space, so the bar repacks.
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == this)
        RealignItems();
    return QWidget::eventFilter(watched, event);
}
