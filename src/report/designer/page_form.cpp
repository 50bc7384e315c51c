/*
 * Keeps a design window and its dialog page in step: ShowPage copies the page's caption, colour
 * and bounds into the window, and each move or resize writes the window geometry back into the
 * page and raises OnBoundsChanged. The showing_ flag is set while ShowPage applies the page's own
 * bounds, so that WriteBounds does not treat that geometry as a user change.
 */
#include "report/designer/page_form.h"

#include "platform/gdi/colors.h"
#include "platform/text/cp936.h"
#include "report/model/page.h"
#include "report/output/dialog_page_form.h"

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
    setGeometry(PageDialogBounds(page_));
    showing_ = false;
}

void TfrPageForm::WriteBounds() {
    // Skipped while ShowPage calls setGeometry, so the page's own bounds are neither rewritten nor
    // reported as a change.
    if (showing_) return;
    // The inside of the window, as the dialog shows it when the report runs:
    // the frame around it differs from one desktop to the next.
    const QRect inside = geometry();
    // Unchanged bounds return here, so OnBoundsChanged fires only when at least one of the four
    // values really differs.
    if (page_.Left == inside.left() && page_.Top == inside.top() && page_.Width == inside.width() &&
        page_.Height == inside.height())
        return;
    page_.Left = inside.left();
    page_.Top = inside.top();
    page_.Width = inside.width();
    page_.Height = inside.height();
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
    // Ignoring every close request keeps the window open whatever the user does.
    event->ignore();
}
