#include "report/designer/page_form.h"

#include "platform/gdi/colors.h"
#include "platform/text/cp936.h"
#include "report/model/page.h"

#include <QCloseEvent>

TfrPageForm::TfrPageForm(TfrPage& page, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), page_(page) {
    setObjectName(QStringLiteral("TfrPageForm"));
    setAutoFillBackground(true);
    if (owner) setWindowIcon(owner->windowIcon());
}

void TfrPageForm::ShowPage() {
    showing_ = true;
    setWindowTitle(text::Cp936ToQString(page_.Caption));
    QPalette colors = palette();
    colors.setColor(QPalette::Window, gdi::ToQColor(gdi::ColorToRGB(page_.Color)));
    setPalette(colors);
    move(page_.Left, page_.Top);
    resize(std::max(page_.Width, 1), std::max(page_.Height, 1));
    showing_ = false;
}

void TfrPageForm::WriteBounds() {
    if (showing_) return;
    // As ShowPage places it: the frame's corner, the inside's size.
    const QRect frame(pos(), size());
    if (page_.Left == frame.left() && page_.Top == frame.top() && page_.Width == frame.width() &&
        page_.Height == frame.height())
        return;
    page_.Left = frame.left();
    page_.Top = frame.top();
    page_.Width = frame.width();
    page_.Height = frame.height();
    if (OnBoundsChanged) OnBoundsChanged();
}

void TfrPageForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    WriteBounds();
}

void TfrPageForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    WriteBounds();
}

void TfrPageForm::closeEvent(QCloseEvent* event) {
    event->ignore();
}
