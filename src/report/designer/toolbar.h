#pragma once
// A toolbar: a panel of buttons, separators and panels that lives in a dock
// or floats in a small window of its own. Dragged by its grip (or its
// background) it moves along its dock, into another row, out of the dock
// into a floating window, and from there into any dock of its window.

#include "report/designer/dock_geometry.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class TfrDock;
class TfrDragFrame;
class TfrFloatWindow;
class TfrToolBar;

// The grip at the toolbar's start: two raised bars across it.
class TfrDragBox : public QWidget {
    Q_OBJECT
public:
    explicit TfrDragBox(TfrToolBar* bar);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TfrToolBar* bar_;
};

class TfrToolBar : public QWidget {
    Q_OBJECT
public:
    // Created 26 pixels high; put it into a dock with DockTo (or create it
    // in the dock and arrange the dock).
    explicit TfrToolBar(QWidget* parent = nullptr);
    ~TfrToolBar() override;

    bool CanFloat() const { return canFloat_; }
    void SetCanFloat(bool canFloat) { canFloat_ = canFloat; }
    docking::TfrOrientation Orientation() const { return orientation_; }
    void SetOrientation(docking::TfrOrientation orientation) { orientation_ = orientation; }
    bool Floating() const { return floating_; }
    TfrFloatWindow* FloatingWindow() const { return floatingWindow_; }
    TfrDragBox* Grip() const { return grip_; }
    bool DragActive() const { return drag_ == DragMode::Docked; }
    QPoint DragOrigin() const { return dragOrigin_; }
    // The floating window's caption.
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption);

    // The dock that holds it, none while floating.
    TfrDock* Dock() const;
    // The window it belongs to, also while floating.
    QWidget* OwnerForm() const;
    // Lies along x: in a top or bottom dock, or floating.
    bool IsHorizontal() const;

    // Items in order, the grip first, and how each is packed.
    std::vector<QWidget*> Items() const;
    docking::TfrItemAlign ItemAlign(const QWidget* item) const;

    void ArrangeControls();
    void FitToControls();
    void DockTo(TfrDock* dock, int x, int y);
    void DockAtEdge(TfrDock* dock);
    // Floats in its window at (x, y) on the screen; the window shows at the
    // end of a drag or through SetShown.
    void FloatAt(int x, int y);
    // Floats at the cursor and goes on dragging its window.
    void FloatAtCursor();
    bool MoveInDock(int x, int y);
    // Docks into the dock of `form` under `point` (form coordinates).
    bool DockAtPoint(QWidget* form, QPoint point);
    bool IsShown() const;
    void SetShown(bool shown);

    docking::BarState State() const;
    void Apply(const docking::BarState& state);

    // Dragging, started by a press on the grip, the background or the
    // floating window's caption; the moves and the release are followed
    // wherever they go until the button is released.
    void StartDockedDrag(QPoint globalPos);
    void StartWindowDrag(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class DragMode { None, Docked, Window };
    struct Item {
        QWidget* Widget;
        docking::TfrItemAlign Align;
    };

    void BeginDrag(DragMode mode, QPoint globalPos);
    void DragMove(QPoint globalPos);
    void EndDrag(QPoint globalPos);
    void RealignItems();
    QPoint CursorPos() const;
    void ReleaseFloatingWindow();

    bool canFloat_ = true;
    docking::TfrOrientation orientation_ = docking::TfrOrientation::toAny;
    bool floating_ = false;
    TfrFloatWindow* floatingWindow_ = nullptr;
    TfrDragBox* grip_ = nullptr;
    std::vector<Item> items_;
    bool realigning_ = false;

    DragMode drag_ = DragMode::None;
    QPoint dragOrigin_;
    QPoint lastCursor_;
    QPoint grabOffset_; // cursor to the floating window's top-left
    QRect dragFrame_;
    std::unique_ptr<TfrDragFrame> frame_;
    QPointer<QWidget> grabber_;

    friend class TfrFloatWindow;
};
