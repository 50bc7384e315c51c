/*
 * Shows a template's dialog page as a modal Qt window. The constructor copies the page's caption,
 * colour, border and bounds onto the window. paintEvent draws each visible object of the page at
 * 96 dpi with no zoom or shift. ShowDialogPage runs the page script first and builds the window
 * only when the script leaves no modal result. InstallDialogPageForm puts ShowDialogPage behind
 * frGuiHooks().ShowDialogPage.
 */
#include "report/output/dialog_page_form.h"

#include "platform/gdi/colors.h"
#include "platform/gdi/qpainter_canvas.h"
#include "platform/text/cp936.h"
#include "report/core/process_state.h"
#include "report/engine/run_band.h"
#include "report/model/page.h"
#include "report/model/view.h"
#include "report/output/progress_form.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TfrDialogPageForm::TfrDialogPageForm(TfrPage& page, QWidget* parent)
    : QDialog(parent), page_(page) {
    setWindowTitle(text::Cp936ToQString(page.Caption));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, gdi::ToQColor(page.Color));
    setPalette(palette);
    setAutoFillBackground(true);
    const QRect bounds = PageDialogBounds(page);
    // A sizeable border only sets the starting size, so the operator can resize; any other border
    // fixes the window at the page's size.
    if (page.BorderStyle == frbsSizeable)
        resize(bounds.size());
    else
        setFixedSize(bounds.size());
    if (page.Position == frpoScreenCenter) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    } else {
        // setGeometry places the window's inside, not its frame, at the page's Left and Top, so
        // the frame lies outside these bounds.
        setGeometry(bounds);
    }
}

QRect PageDialogBounds(const TfrPage& page) {
    // A page with zero or negative width or height still gives a 1-pixel window, never an empty
    // rectangle.
    return QRect(page.Left, page.Top, std::max(page.Width, 1), std::max(page.Height, 1));
}

void TfrDialogPageForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    gdi::QPainterCanvas canvas(&painter, 96, 96);
    for (const auto& object : page_.Objects) {
        TfrView& view = *object;
        if (!view.Visible) continue;
        // Zoom and shift are reset before each object paints, so objects draw at their own
        // coordinates whatever earlier drawing left in them.
        view.ZoomX = 1;
        view.ZoomY = 1;
        view.ShiftX = 0;
        view.ShiftY = 0;
        view.Paint(canvas);
    }
}

int ShowDialogPage(TfrPage& page) {
    // The form's activation step: the page script runs once, and a result it
    // set stands without showing the form.
    page.RunPageScript();
    if (const TfrRunPage* run = page.RunPage())
        if (const int result = run->ScriptModalResult()) return result;
    TfrProgressForm& progress = ProgressWindow();
    const bool progressShown = progress.isVisible();
    // The progress window is hidden so it does not cover the modal form, and it is shown again
    // only if it was visible before.
    if (progressShown) progress.hide();
    TfrDialogPageForm form(page);
    const int result = form.exec() == QDialog::Accepted ? mrOk : mrCancel;
    if (progressShown) progress.show();
    return result;
}

void InstallDialogPageForm() {
    frGuiHooks().ShowDialogPage = ShowDialogPage;
}
