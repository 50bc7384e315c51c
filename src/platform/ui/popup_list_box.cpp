/*
 * A frameless Qt popup wraps one QListWidget and reports the chosen row through the Picked signal.
 * Popup sizes every item to ItemHeight and the window to fit the visible rows, then gives the list
 * focus. Item clicks and Enter, caught by the event filter, both go through Pick, which hides the
 * popup before emitting. Esc only hides it.
 */
#include "platform/ui/popup_list_box.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace ui {

TfrPopupListBox::TfrPopupListBox(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frPopupListBox"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ListBox1"));
    list_->setFrameShape(QFrame::Box);
    list_->setLineWidth(1);
    list_->setUniformItemSizes(true);
    // The filter lets eventFilter see the list's key presses before the list handles them, so
    // Enter and Esc are taken here and never reach the list.
    list_->installEventFilter(this);
    layout->addWidget(list_);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Pick(list_->row(item)); });
}

// The list keeps its items 11 pixels high unless the font needs more.
int TfrPopupListBox::ItemHeight() const {
    return std::max(kItemHeight, list_->fontMetrics().height());
}

void TfrPopupListBox::Popup(QPoint globalPos, int width, int visibleItems) {
    // At least one row is sized in, even for an empty list: 20 items with visibleItems 8 give 8
    // rows, 3 items give 3, and 0 items give 1.
    const int rows = std::max(1, std::min(visibleItems, list_->count()));
    for (int i = 0; i < list_->count(); ++i) list_->item(i)->setSizeHint(QSize(0, ItemHeight()));
    const int frame = 2 * list_->frameWidth();
    setGeometry(QRect(globalPos, QSize(width, ItemHeight() * rows + frame)));
    show();
    list_->setFocus(Qt::PopupFocusReason);
    if (list_->currentRow() >= 0) list_->scrollToItem(list_->currentItem());
}

void TfrPopupListBox::Pick(int index) {
    hide();
    // Enter with no current row passes -1, which closes the popup without emitting Picked.
    if (index >= 0) emit Picked(index);
}

bool TfrPopupListBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Pick(list_->currentRow());
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
