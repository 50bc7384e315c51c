#include "report/designer/toolbar_position.h"

#include "platform/settings/settings_store.h"
#include "platform/ui/form_position.h"
#include "report/designer/dock.h"
#include "report/designer/float_window.h"
#include "report/designer/toolbar.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

const QString kIsFloat = QStringLiteral("isFloat");
const QString kIsVisible = QStringLiteral("isVisible");
const QString kXPosition = QStringLiteral("XPosition");
const QString kYPosition = QStringLiteral("YPosition");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kDockName = QStringLiteral("DockName");

QString Section(const TfrToolBar& bar) {
    return QStringLiteral("ToolBar\\") + bar.objectName();
}

int ToolBarCount(const QWidget* form) {
    return form ? std::max<int>(1, static_cast<int>(form->findChildren<TfrToolBar*>().size())) : 1;
}

int ScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 0;
}

// A size from the file is used when the toolbar fits in it and it is no
// thicker than a row: shorter than its items, or 0 wide, it would hide them.
QSize UsableSize(const TfrToolBar& bar, QSize stored, bool floating) {
    const QSize current = bar.size();
    const bool horizontal = stored.width() >= stored.height();
    const int length = std::max(stored.width(), stored.height());
    const int thickness = std::min(stored.width(), stored.height());
    const int currentThickness = std::min(current.width(), current.height());
    const int needed = docking::FittedLength(bar.State(), horizontal, !floating);
    const int longest = std::max({needed, current.width(), current.height(), 2 * ScreenWidth()});
    const bool usable = length >= needed && length <= longest && thickness >= currentThickness &&
                        thickness <= std::max(currentThickness, docking::kDefaultRowSize);
    return usable ? stored : current;
}

// A docked place from the file, kept where the dock can take it in: along
// the dock from its start, across no farther than a row per toolbar of
// the window (and never before the window's edge of a top or left dock).
QPoint UsableDockedPlace(const TfrToolBar& bar, const TfrDock& dock, QPoint stored) {
    const int rowSize = dock.RowSize();
    const int rows = ToolBarCount(bar.OwnerForm());
    const bool fromStart =
        dock.Align() == docking::TfrDockAlign::Top || dock.Align() == docking::TfrDockAlign::Left;
    const int lowest = fromStart ? 0 : -rows * rowSize;
    const int highest = rows * rowSize;
    const int dockLength = dock.IsHorizontal() ? dock.width() : dock.height();
    const int barLength = std::max(bar.width(), bar.height());
    const int farthest = std::max(0, std::max(dockLength, ScreenWidth()) - barLength);
    int along = dock.IsHorizontal() ? stored.x() : stored.y();
    int across = dock.IsHorizontal() ? stored.y() : stored.x();
    along = std::clamp(along, 0, farthest);
    across = std::clamp(across, lowest, highest);
    return dock.IsHorizontal() ? QPoint(along, across) : QPoint(across, along);
}

} // namespace

void SaveToolBarPosition(settings::TRegIniFile& store, const TfrToolBar& bar) {
    const QString section = Section(bar);
    store.WriteBool(section, kIsFloat, bar.Floating());
    store.WriteBool(section, kIsVisible, bar.IsShown());
    const TfrFloatWindow* window = bar.Floating() ? bar.FloatingWindow() : nullptr;
    const QPoint place = window ? window->pos() : bar.pos();
    store.WriteInteger(section, kXPosition, place.x());
    store.WriteInteger(section, kYPosition, place.y());
    store.WriteInteger(section, kWidth, bar.width());
    store.WriteInteger(section, kHeight, bar.height());
    if (const TfrDock* dock = bar.Dock()) store.WriteString(section, kDockName, dock->objectName());
}

void RestoreToolBarPosition(const settings::TRegIniFile& store, TfrToolBar& bar) {
    const QString section = Section(bar);
    bar.SetShown(false);
    const TfrFloatWindow* window = bar.Floating() ? bar.FloatingWindow() : nullptr;
    const QPoint current = window ? window->pos() : bar.pos();
    const QPoint place(store.ReadInteger(section, kXPosition, current.x()),
                       store.ReadInteger(section, kYPosition, current.y()));
    // A toolbar that may not float stays docked whatever the file says.
    const bool floating = store.ReadBool(section, kIsFloat, false) && bar.CanFloat();
    const QSize stored(store.ReadInteger(section, kWidth, bar.width()),
                       store.ReadInteger(section, kHeight, bar.height()));
    bar.resize(UsableSize(bar, stored, floating));

    if (floating) {
        bar.FloatAt(place.x(), place.y());
        // Kept on a screen, as windows are.
        if (TfrFloatWindow* floatWindow = bar.FloatingWindow())
            floatWindow->move(
                ui::KeepOnScreen(QRect(place, floatWindow->size()), floatWindow->size()).topLeft());
    } else {
        TfrDock* target = bar.Dock();
        const QString name =
            store.ReadString(section, kDockName, target ? target->objectName() : QString());
        // Only a dock of the toolbar's own window that takes its orientation
        // is a place for it; any other name leaves it where it is.
        if (QWidget* form = bar.OwnerForm(); form && !name.isEmpty()) {
            if (auto* dock = form->findChild<TfrDock*>(name);
                dock && docking::Accepts(bar.Orientation(), dock->Align()))
                target = dock;
        }
        if (target) {
            const QPoint at = UsableDockedPlace(bar, *target, place);
            if (target != bar.Dock()) {
                bar.DockTo(target, at.x(), at.y());
            } else {
                bar.move(at);
            }
            bar.FitToControls();
        }
    }
    bar.SetShown(store.ReadBool(section, kIsVisible, true));
}

void SaveToolBarPosition(const TfrToolBar& bar) {
    settings::TRegIniFile store;
    SaveToolBarPosition(store, bar);
}

void RestoreToolBarPosition(TfrToolBar& bar) {
    const settings::TRegIniFile store;
    RestoreToolBarPosition(store, bar);
}

void SaveToolBarPositions(settings::TRegIniFile& store, const QWidget& form) {
    for (const TfrToolBar* bar : form.findChildren<TfrToolBar*>())
        if (!bar->objectName().isEmpty()) SaveToolBarPosition(store, *bar);
}

void RestoreToolBarPositions(const settings::TRegIniFile& store, QWidget& form) {
    for (TfrToolBar* bar : form.findChildren<TfrToolBar*>())
        if (!bar->objectName().isEmpty()) RestoreToolBarPosition(store, *bar);
    // A toolbar restored beyond the last row is taken in with the rows
    // between still empty; arranging again closes them.
    for (TfrDock* dock : DocksOf(form)) {
        for (int pass = 0; pass < 3; ++pass) {
            const int thickness = dock->IsHorizontal() ? dock->height() : dock->width();
            dock->ArrangeRows();
            if (thickness == (dock->IsHorizontal() ? dock->height() : dock->width())) break;
        }
    }
}
