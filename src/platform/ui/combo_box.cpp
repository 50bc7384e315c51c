/*
 * An editable QComboBox whose frame, arrow and list items are painted here rather than by the
 * style. PlaceEdit keeps the embedded line edit in EditRect. It runs on resize, on style change,
 * on a change of image offset, and through the event filter whenever the edit itself moves or
 * resizes. hover_, droppedDown_ and focus feed Highlighted, which decides whether paintEvent draws
 * the sunken frame and the raised or pressed arrow area. The event handlers only set those flags
 * and repaint. The row height comes from the font and sizes both the delegate's rows and the popup
 * in showPopup.
 */
#include "platform/ui/combo_box.h"

#include "platform/ui/bevel.h"

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <cmath>

namespace ui {

namespace {

constexpr int kCreatedWidth = 100;

// Items of the box's own height, painted by the box.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the box, so Qt deletes it with the box. The reference therefore
    // never outlives its target.
    explicit ComboItemDelegate(TfrCustomComboBox& box) : QStyledItemDelegate(&box), box_(box) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The style's width is kept, but every row is ItemHeight tall, which matches the list
        // height that showPopup computes.
        return {QStyledItemDelegate::sizeHint(option, index).width(), box_.ItemHeight()};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // save/restore keeps DrawItem's pen and fill changes from reaching the next row.
        painter->save();
        box_.DrawItem(*painter, option, index.row());
        painter->restore();
    }

private:
    TfrCustomComboBox& box_;
};

// nearbyint rounds in the current rounding mode, by default to the nearest even value: 5.5 becomes
// 6 and 8.5 becomes 8.
int RoundHalfEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

TfrCustomComboBox::TfrCustomComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    lineEdit()->setFrame(false);
    // The filter is how PlaceEdit learns that the combo box has moved its edit.
    lineEdit()->installEventFilter(this);
    setItemDelegate(new ComboItemDelegate(*this));
    setAttribute(Qt::WA_Hover);
    resize(kCreatedWidth, sizeHint().height());
    UpdateItemHeight();
}

void TfrCustomComboBox::SetImageOffset(int offset) {
    // A negative offset is treated as 0.
    imageOffset_ = std::max(0, offset);
    PlaceEdit();
    update();
}

bool TfrCustomComboBox::Highlighted() const {
    return hover_ || droppedDown_ || hasFocus() || (lineEdit() && lineEdit()->hasFocus());
}

QRect TfrCustomComboBox::EditRect() const {
    // Example: width 100, offset 0 and height 21 give x 3, width 100 - 11 - 0 - 7 = 82 and height
    // 15. Both sizes are clamped so they never go negative.
    return {imageOffset_ + 3, 3, std::max(0, width() - ButtonAreaWidth - imageOffset_ - 7),
            std::max(0, height() - 6)};
}

void TfrCustomComboBox::PlaceEdit() {
    // setGeometry raises Move and Resize, which the filter answers by calling PlaceEdit again. The
    // equality check ends that round.
    if (QLineEdit* edit = lineEdit(); edit && edit->geometry() != EditRect())
        edit->setGeometry(EditRect());
}

int TfrCustomComboBox::ComputeItemHeight() const {
    return fontMetrics().height();
}

void TfrCustomComboBox::UpdateItemHeight() {
    // The height is at least 1, so a font with no height still gives rows of nonzero height.
    itemHeight_ = std::max(1, ComputeItemHeight());
    if (view()) view()->doItemsLayout();
}

void TfrCustomComboBox::DrawImage(QPainter&, const QRect&) const {}

void TfrCustomComboBox::DrawItem(QPainter& p, const QStyleOptionViewItem& option, int index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    p.fillRect(option.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
    p.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    p.drawText(option.rect.adjusted(2, 0, 0, 0),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
}

void TfrCustomComboBox::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view() ? view()->window() : nullptr;
    if (!popup || popup == window()) return;
    // An empty list, or a maximum of zero or less, still sizes one row. Example: 8 items, a
    // maximum of 10 and a row height of 13 give 13 * 8 + 4 = 108 pixels.
    const int shown =
        count() == 0 || maxVisibleItems() <= 0 ? 1 : std::min(maxVisibleItems(), count());
    const int listHeight = itemHeight_ * shown + 4;
    const QPoint below = mapToGlobal(QPoint(0, height()));
    const QScreen* where = screen();
    const QRect area = where ? where->availableGeometry() : QRect();
    // The list goes up when it would pass the bottom of the screen's available area. It is then
    // placed listHeight + 2 pixels above the top of the box.
    droppedUpward_ = area.isValid() && below.y() + listHeight > area.y() + area.height();
    const QPoint at = droppedUpward_ ? mapToGlobal(QPoint(0, -listHeight - 2)) : below;
    popup->setGeometry(QRect(at, QSize(std::max(1, width() - 1), listHeight)));
    droppedDown_ = true;
    update();
}

void TfrCustomComboBox::hidePopup() {
    QComboBox::hidePopup();
    droppedDown_ = false;
    update();
}

void TfrCustomComboBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor face = ButtonFace(pal);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), face);
    // The arrow area is ButtonAreaWidth wide, inset 2 pixels from the right, top and bottom.
    const QRect arrowArea(w - ButtonAreaWidth - 2, 2, ButtonAreaWidth, h - 4);
    const bool enabled = isEnabled();
    const bool lit = enabled && Highlighted();
    if (enabled) {
        // The field runs from the left inset to the arrow area. A disabled box shows only the face
        // colour.
        p.fillRect(QRect(2, 2, arrowArea.x() - 2, h - 4), pal.color(QPalette::Base));
        if (imageOffset_ > 0) {
            const QRect image(3, 3, imageOffset_, h - 6);
            p.fillRect(image, pal.color(QPalette::Base));
            DrawImage(p, image);
        }
        p.fillRect(arrowArea, face);
        if (lit) {
            DrawSunken(p, rect(), pal);
            if (droppedDown_) {
                DrawSunken(p, arrowArea, pal);
            } else {
                DrawRaised(p, arrowArea, pal);
            }
        }
    }
    // Three black lines of 5, 3 and 1 pixels stacked downwards.
    int x = RoundHalfEven(ButtonAreaWidth / 2.0) + w - ButtonAreaWidth - 4;
    int y = RoundHalfEven((h - 4) / 2.0) + 1;
    // While the list is down, the arrow shifts one pixel right and down, which looks pressed
    // inside the sunken arrow area.
    if (lit && droppedDown_) {
        ++x;
        ++y;
    }
    for (int line = 0; line < 3; ++line)
        p.fillRect(QRect(x + line, y + line, 5 - 2 * line, 1), enabled ? Qt::black : Qt::gray);
}

void TfrCustomComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    PlaceEdit();
}

void TfrCustomComboBox::enterEvent(QEnterEvent* event) {
    QComboBox::enterEvent(event);
    hover_ = true;
    update();
}

void TfrCustomComboBox::leaveEvent(QEvent* event) {
    QComboBox::leaveEvent(event);
    hover_ = false;
    update();
}

// Focus feeds Highlighted, so a focus change needs a repaint.
void TfrCustomComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    update();
}

void TfrCustomComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    update();
}

void TfrCustomComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    // A font change alters the row height, and a style change may move the edit.
    switch (event->type()) {
    case QEvent::FontChange:
        UpdateItemHeight();
        break;
    case QEvent::StyleChange:
        PlaceEdit();
        break;
    default:
        break;
    }
    update();
}

// The combo box puts its edit where the style wants it; ours goes back to
// its own place.
bool TfrCustomComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            PlaceEdit();
            break;
        // The edit's own focus counts toward Highlighted, so its focus changes repaint the box.
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        default:
            break;
        }
    }
    // The event is always passed on and never consumed here.
    return QComboBox::eventFilter(watched, event);
}

TfrComboBox::TfrComboBox(QWidget* parent) : TfrCustomComboBox(parent) {}

void TfrComboBox::SetReadOnly(bool readOnly) {
    // readOnly_ is stored even when there is no line edit to pass it to.
    readOnly_ = readOnly;
    if (lineEdit()) lineEdit()->setReadOnly(readOnly);
}

} // namespace ui
