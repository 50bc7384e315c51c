/*
 * The floating toolbar window and the drag outline. The caption strip uses the highlight colours.
 * A left press on the strip or on its label is passed to the toolbar's StartWindowDrag rather than
 * moving the window. SetClientSize places the caption and the client area inside a 1-pixel border.
 * The destructor clears the toolbar's pointer back to this window. TfrDragFrame is a tool-tip
 * window that takes no focus or input and is masked down to a 4-pixel ring.
 */
#include "report/designer/float_window.h"

#include "platform/ui/bevel.h"
#include "report/designer/toolbar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QToolButton>

TfrFloatWindow::TfrFloatWindow(QWidget* ownerForm, TfrToolBar* bar)
    : QWidget(ownerForm, Qt::Tool | Qt::FramelessWindowHint), ownerBar_(bar) {
    setObjectName(bar->objectName() + QStringLiteral("Window"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAutoFillBackground(true);

    caption_ = new QWidget(this);
    caption_->setObjectName(QStringLiteral("Caption"));
    caption_->setAutoFillBackground(true);
    QPalette captionColours = caption_->palette();
    captionColours.setColor(QPalette::Window, captionColours.color(QPalette::Highlight));
    captionColours.setColor(QPalette::WindowText, captionColours.color(QPalette::HighlightedText));
    caption_->setPalette(captionColours);
    auto* row = new QHBoxLayout(caption_);
    row->setContentsMargins(3, 0, 1, 0);
    row->setSpacing(2);
    captionText_ = new QLabel(caption_);
    QFont small = captionText_->font();
    // 11-pixel text for the 15-pixel caption.
    small.setPixelSize(kCaptionHeight - 4);
    captionText_->setFont(small);
    row->addWidget(captionText_, 1);
    closeBox_ = new QToolButton(caption_);
    closeBox_->setObjectName(QStringLiteral("CloseBox"));
    closeBox_->setText(QStringLiteral("×"));
    closeBox_->setFont(small);
    closeBox_->setAutoRaise(true);
    closeBox_->setFocusPolicy(Qt::NoFocus);
    closeBox_->setFixedSize(kCaptionHeight - 2, kCaptionHeight - 2);
    row->addWidget(closeBox_);
    // The close box only hides the window, so the window and its toolbar are kept.
    connect(closeBox_, &QToolButton::clicked, this, &QWidget::hide);
    // The label covers most of the strip and would get the press itself, so both widgets are
    // filtered.
    caption_->installEventFilter(this);
    captionText_->installEventFilter(this);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Client"));
    SetCaption(bar->Caption());
}

TfrFloatWindow::~TfrFloatWindow() {
    // Going with its owner form: the toolbar inside goes with it, and must
    // not free this window again.
    if (ownerBar_ && ownerBar_->floatingWindow_ == this) ownerBar_->floatingWindow_ = nullptr;
}

// For example, a client size of 100x26 gives a caption at (1,1) of 100x15, a client at (1,16), and
// a window of 102x43.
void TfrFloatWindow::SetClientSize(QSize size) {
    caption_->setGeometry(kBorder, kBorder, size.width(), kCaptionHeight);
    client_->setGeometry(kBorder, kBorder + kCaptionHeight, size.width(), size.height());
    resize(size.width() + 2 * kBorder, size.height() + kCaptionHeight + 2 * kBorder);
}

void TfrFloatWindow::SetCaption(const QString& caption) {
    captionText_->setText(caption);
    setWindowTitle(caption);
}

void TfrFloatWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::ButtonFace(palette()));
    // The raised bevel is the 1-pixel border that SetClientSize leaves around the caption and the
    // client.
    ui::DrawRaised(p, rect(), palette());
}

void TfrFloatWindow::closeEvent(QCloseEvent* event) {
    // A close from the system, such as Alt+F4, also only hides the window.
    event->ignore();
    hide();
}

// A press on the caption starts our own drag of the window.
bool TfrFloatWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == caption_ || watched == captionText_) &&
        event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Other buttons, and presses made when there is no owner bar, pass on unhandled.
        if (press->button() == Qt::LeftButton && ownerBar_) {
            ownerBar_->StartWindowDrag(press->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The window takes no input, so mouse events during the drag reach whatever is underneath.
TfrDragFrame::TfrDragFrame()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint) {
    setObjectName(QStringLiteral("DragFrame"));
    setAttribute(Qt::WA_ShowWithoutActivating);
}

// For example, a frame of 100x30 gives an inner rectangle of 92x22 at (4,4), so only the 4-pixel
// ring is masked in. A frame narrower or shorter than 9 pixels has no valid inner rectangle, so
// the whole frame shows.
void TfrDragFrame::ShowAt(const QRect& frame) {
    setGeometry(frame);
    // Only the outline is there: what lies inside stays visible.
    const QRect inner = rect().adjusted(kThickness, kThickness, -kThickness, -kThickness);
    setMask(inner.isValid() ? QRegion(rect()).subtracted(QRegion(inner)) : QRegion(rect()));
    show();
    // Raised on each move, so it stays above the floating window being dragged.
    raise();
    update();
}

void TfrDragFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    // The rings are drawn black, white, black, white from the outside in. The -1 adjustment is
    // there because a 1-pixel pen's drawRect covers one pixel beyond the width and height.
    for (int i = 0; i < kThickness; ++i) {
        p.setPen(QPen(i % 2 ? Qt::white : Qt::black, 1));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
}
