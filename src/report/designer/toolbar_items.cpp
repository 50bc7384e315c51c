/*
 * Defines the small widgets a toolbar holds: a flat 22-pixel speed button, and a separator and a
 * blank panel that both start 8 pixels square, painted in the button face colour. The separator
 * asks its parent toolbar how it is packed to choose the direction of its line.
 */
#include "report/designer/toolbar_items.h"

#include "platform/ui/bevel.h"
#include "report/designer/toolbar.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kButtonSize = 22;
constexpr int kSmallItemSize = 8;

} // namespace

TfrTBButton::TfrTBButton(QWidget* parent) : ui::TfrSpeedButton(parent) {
    resize(kButtonSize, kButtonSize);
    SetFlat(true);
}

void SetButtonGlyph(QToolButton* button, const QImage& glyph) {
    // The glyph is kept on the own button type as well, while any QToolButton gets it as its icon;
    // a null image clears the icon.
    if (auto* own = qobject_cast<TfrTBButton*>(button)) own->SetGlyph(glyph);
    button->setIcon(glyph.isNull() ? QIcon() : QIcon(QPixmap::fromImage(glyph)));
}

TfrTBSeparator::TfrTBSeparator(QWidget* parent) : QWidget(parent) {
    resize(kSmallItemSize, kSmallItemSize);
}

void TfrTBSeparator::SetDrawBevel(bool drawBevel) {
    drawBevel_ = drawBevel;
    update();
}

void TfrTBSeparator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), ui::ButtonFace(pal));
    if (!drawBevel_) return;
    // Packed from the left or right it parts items side by side: a line
    // down its middle; packed from the top or bottom, a line across.
    bool sideBySide = width() <= height();
    if (const auto* bar = qobject_cast<const TfrToolBar*>(parentWidget())) {
        const auto align = bar->ItemAlign(this);
        sideBySide = align == docking::TfrItemAlign::Left || align == docking::TfrItemAlign::Right;
    }
    if (sideBySide) {
        // For a width of 8 the shadow line is at x 3 and the highlight at x 4, both stopping 2
        // pixels short of each end.
        const int x = width() / 2 - 1;
        p.fillRect(QRect(x, 2, 1, height() - 4), ui::ButtonShadow(pal));
        p.fillRect(QRect(x + 1, 2, 1, height() - 4), ui::ButtonHighlight(pal));
    } else {
        const int y = height() / 2 - 1;
        p.fillRect(QRect(2, y, width() - 4, 1), ui::ButtonShadow(pal));
        p.fillRect(QRect(2, y + 1, width() - 4, 1), ui::ButtonHighlight(pal));
    }
}

TfrTBPanel::TfrTBPanel(QWidget* parent) : QWidget(parent) {
    resize(kSmallItemSize, kSmallItemSize);
}

void TfrTBPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::ButtonFace(palette()));
}
