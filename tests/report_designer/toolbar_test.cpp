// Toolbars dragged as an operator drags them: along the dock by the grip,
// out of it into a floating window, and by the window's caption into
// another dock (or not, where the toolbar refuses that side).

#include "dock_window.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class Toolbars : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }

    void Press(QWidget* on, QPoint local = QPoint(5, 5)) {
        QTest::mousePress(on, Qt::LeftButton, {}, local);
    }
    // Moves and the release go to whatever widget the system hands them
    // to; the form stands in for it.
    void MoveTo(QPoint global) { QTest::mouseMove(&w.form, w.form.mapFromGlobal(global)); }
    void ReleaseAt(QPoint global) {
        QTest::mouseRelease(&w.form, Qt::LeftButton, {}, w.form.mapFromGlobal(global));
    }
    static QWidget* DragFrame() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("DragFrame")) return top;
        return nullptr;
    }
    // Drags a docked toolbar by its grip far enough left to float it, and
    // drops its window at `drop`.
    void FloatOut(TfrToolBar* bar, QPoint drop) {
        Press(bar->Grip());
        const QPoint start = bar->Grip()->mapToGlobal(QPoint(5, 5));
        MoveTo(start - QPoint(bar->x() + 30, 0));
        ASSERT_TRUE(bar->Floating());
        MoveTo(drop);
        ReleaseAt(drop);
        ASSERT_TRUE(bar->FloatingWindow());
        ASSERT_TRUE(bar->FloatingWindow()->isVisible());
    }
    // Drags a floating toolbar's window by its caption to `global`.
    void DragWindowTo(TfrToolBar* bar, QPoint global) {
        Press(bar->FloatingWindow()->CaptionStrip(), QPoint(20, 5));
        MoveTo(global);
    }

    DockWindow w;
};

} // namespace

TEST_F(Toolbars, DraggedAlongItsDockAndOutIntoAFloatingWindow) {
    TfrToolBar* a = w.AddBar(w.top, "Panel2", 3, {0, 0});
    TfrToolBar* b = w.AddBar(w.top, "Panel3", 2, {300, 0});
    ASSERT_EQ(a->Dock(), w.top);
    EXPECT_EQ(w.top->height(), 27);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 11 + 3 * 22 + 8 + 40 + 4, 26));

    Press(a->Grip());
    const QPoint start = a->Grip()->mapToGlobal(QPoint(5, 5));
    EXPECT_TRUE(a->DragActive());
    MoveTo(start + QPoint(30, 0));
    EXPECT_EQ(a->pos(), QPoint(30, 0));
    MoveTo(start + QPoint(30, 10)); // less than a row down: stays in its row
    EXPECT_EQ(a->pos(), QPoint(30, 0));
    MoveTo(start + QPoint(330, 10)); // onto the neighbour: placed after it
    EXPECT_EQ(a->pos(), QPoint(b->x() + b->width(), 0));

    // 21 pixels before the dock's start: it floats, its window follows as a frame.
    MoveTo(start + QPoint(330 - a->x() - 20, 10));
    EXPECT_EQ(a->pos(), QPoint(0, 0));
    EXPECT_FALSE(a->Floating());
    MoveTo(a->DragOrigin() - QPoint(21, 0));
    EXPECT_TRUE(a->Floating());
    ASSERT_TRUE(a->FloatingWindow());
    EXPECT_FALSE(a->FloatingWindow()->isVisible());
    ASSERT_TRUE(DragFrame());
    EXPECT_TRUE(DragFrame()->isVisible());
    EXPECT_FALSE(a->Grip()->isVisible());
    EXPECT_EQ(w.top->ToolBars(), std::vector<TfrToolBar*>{b});

    const QPoint drop(150, 400);
    MoveTo(drop);
    EXPECT_EQ(DragFrame()->geometry().topLeft(), drop);
    ReleaseAt(drop);
    EXPECT_FALSE(DragFrame()->isVisible());
    TfrFloatWindow* window = a->FloatingWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), drop);
    EXPECT_EQ(window->OwnerBar(), a);
    EXPECT_EQ(window->parentWidget(), &w.form);
    EXPECT_EQ(window->Client()->size(), QSize(a->width() - 11, 26));
    EXPECT_EQ(window->findChild<QLabel*>()->text(), QStringLiteral("Panel2"));
    EXPECT_EQ(a->OwnerForm(), &w.form);
}

TEST_F(Toolbars, WithoutCanFloatItStopsAtTheDocksStart) {
    TfrToolBar* a = w.AddBar(w.top, "Panel2", 3, {100, 0});
    a->SetCanFloat(false);
    Press(a->Grip());
    const QPoint start = a->Grip()->mapToGlobal(QPoint(5, 5));
    MoveTo(start - QPoint(150, 0));
    ReleaseAt(start - QPoint(150, 0));
    EXPECT_FALSE(a->Floating());
    EXPECT_EQ(a->pos(), QPoint(0, 0));
    EXPECT_FALSE(a->DragActive());
}

TEST_F(Toolbars, FloatingWindowDraggedOverADockDocksThere) {
    TfrToolBar* a = w.AddBar(w.top, "Panel2", 3, {0, 0});
    w.AddBar(w.top, "Panel3", 2, {200, 0});
    FloatOut(a, QPoint(300, 400));
    QPointer<TfrFloatWindow> window = a->FloatingWindow();
    const int length = a->width();

    // Over the left dock (1 pixel at the window's left edge): docked, turned.
    DragWindowTo(a, w.form.mapToGlobal(QPoint(0, 150)));
    EXPECT_FALSE(a->Floating());
    EXPECT_EQ(a->Dock(), w.left);
    EXPECT_EQ(a->size(), QSize(26, length));
    EXPECT_TRUE(a->DragActive()); // the same press goes on dragging it in the dock
    EXPECT_FALSE(DragFrame()->isVisible());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()); // released once docked
    w.Settle();
    EXPECT_EQ(w.left->width(), 27);
    EXPECT_EQ(a->pos(), QPoint(0, 150 - w.left->y()));
    for (QWidget* item : a->Items()) EXPECT_EQ(a->ItemAlign(item), docking::TfrItemAlign::Top);
    EXPECT_TRUE(a->Grip()->isVisible());
    // Items stack downwards in their order.
    int lastTop = -1;
    for (QWidget* item : a->Items()) {
        EXPECT_GT(item->y(), lastTop);
        lastTop = item->y();
    }

    // Dragged on, it moves down the dock in single pixels.
    const QPoint cursor = w.form.mapToGlobal(QPoint(0, 150));
    MoveTo(cursor + QPoint(0, 20));
    EXPECT_EQ(a->pos(), QPoint(0, 150 - w.left->y() + 20));
    ReleaseAt(cursor + QPoint(0, 20));
    EXPECT_FALSE(a->DragActive());
}

TEST_F(Toolbars, HorizontalOnlyToolbarPassesSideDocksBy) {
    TfrToolBar* a = w.AddBar(w.top, "Panel2", 3, {0, 0});
    w.AddBar(w.top, "Panel3", 2, {200, 0});
    a->SetOrientation(docking::TfrOrientation::toHorzOnly);
    FloatOut(a, QPoint(300, 400));
    const QPoint overLeft = w.form.mapToGlobal(QPoint(0, 150));
    DragWindowTo(a, overLeft);
    EXPECT_TRUE(a->Floating());
    EXPECT_TRUE(DragFrame()->isVisible());
    ReleaseAt(overLeft);
    EXPECT_TRUE(a->Floating());
    EXPECT_EQ(w.left->ToolBars().size(), 0u);
    EXPECT_EQ(w.left->width(), 1);
    // The window lands where its frame was, the caption where it was held.
    EXPECT_EQ(a->FloatingWindow()->pos(), overLeft - QPoint(20 + 1, 5 + 1));
}

TEST_F(Toolbars, DroppedOnTheBottomDockItEntersAsAnInnerRow) {
    TfrToolBar* a = w.AddBar(w.top, "Panel2", 3, {0, 0});
    w.AddBar(w.top, "Panel3", 2, {200, 0});
    TfrToolBar* c = w.AddBar(w.bottom, "Panel6", 2, {0, 1 - 26});
    EXPECT_EQ(w.bottom->height(), 27);
    EXPECT_EQ(w.InForm(*c).bottom(), 479); // at the window's edge
    FloatOut(a, QPoint(300, 300));

    const QPoint overBottom = w.form.mapToGlobal(QPoint(250, 470));
    DragWindowTo(a, overBottom);
    ReleaseAt(overBottom);
    w.Settle();
    EXPECT_EQ(a->Dock(), w.bottom);
    EXPECT_EQ(w.bottom->height(), 53); // grown upwards by a row
    EXPECT_EQ(w.InForm(*c).bottom(), 479);
    EXPECT_EQ(w.InForm(*a).bottom(), 479 - 26);
    EXPECT_EQ(a->x(), 250);
}

TEST_F(Toolbars, CloseBoxHidesTheWindowAndDestroyingTheToolbarFreesIt) {
    TfrToolBar* a = w.AddBar(w.top, "Panel2", 3, {0, 0});
    FloatOut(a, QPoint(300, 300));
    QPointer<TfrFloatWindow> window = a->FloatingWindow();
    QTest::mouseClick(window->CloseBox(), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(a->IsShown());
    EXPECT_TRUE(a->Floating()); // hidden, not docked
    a->SetShown(true);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(a->IsShown());

    // Shown again from the designer's menu, a hidden docked toolbar comes
    // back on the dock's inner edge.
    a->DockAtEdge(w.top);
    EXPECT_EQ(a->Dock(), w.top);
    EXPECT_EQ(a->pos(), QPoint(0, 0));

    FloatOut(a, QPoint(300, 300));
    window = a->FloatingWindow();
    delete a;
    EXPECT_TRUE(window.isNull());
    // The window closing with a toolbar floating frees both once (the
    // sanitizer run would see a second free).
    TfrToolBar* b = w.AddBar(w.top, "Panel3", 2, {0, 0});
    FloatOut(b, QPoint(300, 300));
}
