#pragma once
// A window built as the designer builds its own: a dock on each edge
// (frDock1 top, frDock2 left, frDock3 bottom, frDock4 right) around a
// central area, shown offscreen, with toolbars of flat buttons.

#include "report/designer/dock.h"
#include "report/designer/float_window.h"
#include "report/designer/toolbar.h"
#include "report/designer/toolbar_items.h"
#include "report_ui/ui_app.h"

#include <QLayout>
#include <QTest>
#include <QWidget>

struct DockWindow {
    QWidget form;
    TfrDock* top;
    TfrDock* left;
    TfrDock* bottom;
    TfrDock* right;
    QWidget* central;

    DockWindow() {
        form.setObjectName(QStringLiteral("TestDesignerForm"));
        top = MakeDock("frDock1", docking::TfrDockAlign::Top);
        left = MakeDock("frDock2", docking::TfrDockAlign::Left);
        bottom = MakeDock("frDock3", docking::TfrDockAlign::Bottom);
        right = MakeDock("frDock4", docking::TfrDockAlign::Right);
        central = new QWidget(&form);
        central->setObjectName(QStringLiteral("ScrollBox1"));
        LayOutDocks(form, *top, *left, *bottom, *right, *central);
        form.setGeometry(100, 80, 640, 480);
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
    }

    TfrDock* MakeDock(const char* name, docking::TfrDockAlign align) {
        auto* dock = new TfrDock(&form, align);
        dock->setObjectName(QString::fromLatin1(name));
        return dock;
    }

    // A toolbar of `buttons` buttons, a separator and a panel, docked at `at`.
    TfrToolBar* AddBar(TfrDock* dock, const char* name, int buttons, QPoint at) {
        auto* bar = new TfrToolBar(dock);
        bar->setObjectName(QString::fromLatin1(name));
        bar->SetCaption(QString::fromLatin1(name));
        for (int i = 0; i < buttons; ++i) {
            auto* button = new TfrTBButton(bar);
            button->setObjectName(QStringLiteral("%1Btn%2").arg(QString::fromLatin1(name)).arg(i));
        }
        new TfrTBSeparator(bar);
        auto* panel = new TfrTBPanel(bar);
        panel->resize(40, 22);
        bar->FitToControls();
        bar->DockTo(dock, at.x(), at.y());
        Settle();
        return bar;
    }

    // Lets the window's layout place the docks after they changed.
    void Settle() {
        form.layout()->activate();
        QCoreApplication::processEvents();
    }

    // A toolbar's rectangle in the window.
    QRect InForm(const QWidget& w) const { return QRect(w.mapTo(&form, QPoint(0, 0)), w.size()); }
};
