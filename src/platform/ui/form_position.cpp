/*
 * Saves a window's normal geometry and maximized flag under a section named after its class.
 * Restoring reads them back, falls back to the current geometry for missing values, and passes the
 * result through KeepOnScreen. KeepOnScreen picks the screen that shares the most area with the
 * rectangle, then shrinks and shifts the rectangle onto that screen's available area.
 */
#include "platform/ui/form_position.h"

#include "platform/settings/settings_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ui {

namespace {

QString Section(const QString& className) {
    return QStringLiteral("Form\\") + className;
}

// The screen area a window at `r` should stay on: the screen holding most of
// it, or the primary screen when it touches none.
QRect AvailableAreaFor(const QRect& r) {
    QRect best;
    // Only a strictly larger area wins, so ties go to the earlier screen; qint64 keeps the
    // width-times-height product from overflowing int.
    qint64 bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(r);
        const qint64 area = static_cast<qint64>(shared.width()) * shared.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen->availableGeometry();
        }
    }
    if (bestArea > 0) return best;
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect();
}

} // namespace

QRect KeepOnScreen(QRect r, QSize minimum) {
    // An empty or invalid rectangle is judged by a 1x1 rectangle at its top-left corner.
    const QRect area = AvailableAreaFor(r.isValid() ? r : QRect(r.topLeft(), QSize(1, 1)));
    if (!area.isValid()) return r;
    minimum = minimum.expandedTo(QSize(1, 1));
    // Width and height are held within the area but never below the minimum, which wins when it is
    // larger than the screen.
    r.setWidth(std::clamp(r.width(), minimum.width(), std::max(minimum.width(), area.width())));
    r.setHeight(
        std::clamp(r.height(), minimum.height(), std::max(minimum.height(), area.height())));
    if (!area.intersects(r)) r.moveCenter(area.center());
    // Left is clamped so the right edge stays inside: with area 0..1919 and width 400, lefts run
    // from 0 to 1520, so x 1800 becomes 1520.
    r.moveLeft(
        std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - r.width() + 1)));
    r.moveTop(
        std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height() + 1)));
    return r;
}

void SaveFormPosition(settings::TRegIniFile& store, const QWidget& window,
                      const QString& className) {
    const QString section = Section(className);
    // A maximized window saves its normal geometry, so a restore does not bring back the
    // full-screen size as its ordinary size.
    const QRect r = window.isMaximized() ? window.normalGeometry() : window.geometry();
    store.WriteInteger(section, QStringLiteral("XPosition"), r.x());
    store.WriteInteger(section, QStringLiteral("YPosition"), r.y());
    store.WriteInteger(section, QStringLiteral("Width"), r.width());
    store.WriteInteger(section, QStringLiteral("Height"), r.height());
    store.WriteBool(section, QStringLiteral("Maximized"), window.isMaximized());
}

void RestoreFormPosition(const settings::TRegIniFile& store, QWidget& window,
                         const QString& className) {
    const QString section = Section(className);
    // A missing Maximized value leaves the state alone; only a stored false clears maximization,
    // and a stored true does not maximize.
    if (!store.ReadBool(section, QStringLiteral("Maximized"), true))
        window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
    const QRect current = window.geometry();
    // Each missing value falls back to the window's current geometry.
    QRect r(store.ReadInteger(section, QStringLiteral("XPosition"), current.x()),
            store.ReadInteger(section, QStringLiteral("YPosition"), current.y()),
            store.ReadInteger(section, QStringLiteral("Width"), current.width()),
            store.ReadInteger(section, QStringLiteral("Height"), current.height()));
    // A size from the file is kept within the screen and above the
    // window's own minimum; a window on no screen comes back centred.
    window.setGeometry(KeepOnScreen(r, window.minimumSize()));
}

} // namespace ui
