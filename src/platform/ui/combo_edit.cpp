/*
 * Builds a line edit with a square picker button at its right end, which PlaceButton re-places on
 * construction and on every resize. A click on the button gives the field the focus and then emits
 * ButtonClick. Return, Enter and Esc reach the top-level window first as a copied event, so the
 * dialog's default and cancel buttons still act, and then the field handles them.
 */
#include "platform/ui/combo_edit.h"

#include "platform/ui/speed_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace ui {

namespace {

// Starting height in pixels: with it, PlaceButton gives a 17-pixel square button and a 21-pixel
// right text margin.
constexpr int kEditHeight = 21;

} // namespace

QImage EllipsisGlyph() {
    // Eight by eight and transparent, with three black dots, each two pixels wide, at columns 0-1,
    // 3-4 and 6-7 on rows 5 and 6.
    QImage glyph(8, 8, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    for (int dot = 0; dot < 3; ++dot)
        for (int y = 5; y < 7; ++y)
            for (int x = dot * 3; x < dot * 3 + 2 && x < 8; ++x)
                glyph.setPixel(x, y, qRgb(0, 0, 0));
    return glyph;
}

TfrComboEdit::TfrComboEdit(QWidget* parent) : QLineEdit(parent) {
    resize(width(), kEditHeight);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("ButtonPanel"));
    panel_->setCursor(Qt::ArrowCursor);
    button_ = new TfrSpeedButton(panel_);
    button_->setObjectName(QStringLiteral("Button"));
    button_->SetGlyph(EllipsisGlyph());
    connect(button_, &TfrSpeedButton::clicked, this, [this] {
        setFocus(Qt::OtherFocusReason);
        emit ButtonClick();
    });
    PlaceButton();
}

const QImage& TfrComboEdit::Glyph() const {
    return button_->Glyph();
}

void TfrComboEdit::SetGlyph(const QImage& glyph) {
    button_->SetGlyph(glyph);
}

bool TfrComboEdit::ButtonEnabled() const {
    return button_->isEnabled();
}

void TfrComboEdit::SetButtonEnabled(bool enabled) {
    button_->setEnabled(enabled);
}

QString TfrComboEdit::ButtonHint() const {
    return button_->toolTip();
}

void TfrComboEdit::SetButtonHint(const QString& hint) {
    button_->setToolTip(hint);
}

// The button fills a small square panel at the right end; the text stops
// before it.
void TfrComboEdit::PlaceButton() {
    const int h = height();
    // h - 4 leaves a 2-pixel border above and below the button; the floor of 1 keeps the geometry
    // non-empty in fields under 5 pixels tall.
    const int side = std::max(1, h - 4);
    panel_->setGeometry(width() - h + 2, 2, side, side);
    button_->setGeometry(0, 0, side, side);
    // The right margin is the full height, so the text stops before the panel, which starts at
    // width - h + 2.
    setTextMargins(0, 0, h, 0);
}

void TfrComboEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TfrComboEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // The window acts on it first, as on a dialog key (default or
        // cancel button), then the field handles it as usual.
        QWidget* holder = window();
        if (holder && holder != this) {
            QPointer<TfrComboEdit> self(this);
            QKeyEvent dialogKey(event->type(), key, event->modifiers(), event->text());
            QApplication::sendEvent(holder, &dialogKey);
            if (!self) return; // the window closed and took the field with it
        }
        QLineEdit::keyPressEvent(event);
        // The event is accepted after the field's own handling so it does not travel on to parent
        // widgets once the window has already seen its copy.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TfrComboEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // The button follows the field, so re-enabling the field also re-enables a button that
    // SetButtonEnabled turned off.
    if (event->type() == QEvent::EnabledChange) button_->setEnabled(isEnabled());
}

} // namespace ui
