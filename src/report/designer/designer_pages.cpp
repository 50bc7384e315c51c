// The designer's pages: switching, the tabs and their captions, adding,
// deleting and reordering pages, and the window a dialog page is designed in.

#include "report/designer/designer_form.h"

#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/designer/page_form.h"
#include "report/model/object_registry.h"
#include "report/model/page.h"
#include "report/model/sub_report_view.h"

#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

namespace {

// Resource strings are converted from code page 936.
QString Res(int identifier) {
    return text::Cp936ToQString(LoadResourceString(identifier));
}

// Every sub-report object of the report, on any page.
template <class F> void ForEachSubReport(TfrPages& pages, F&& visit) {
    // Pages are visited in order, and the objects on each page in list order.
    for (int p = 0; p < pages.Count(); ++p)
        for (const auto& v : pages.Items(p).Objects)
            if (auto* sub = dynamic_cast<TfrSubReportView*>(v.get())) visit(*sub);
}

} // namespace

void TfrDesignerForm::SetCurrentPage(int n) {
    TfrPages& pages = *Report.Pages;
    // An out-of-range index leaves everything as it is.
    if (n < 0 || n >= pages.Count()) return;
    // DeselectAll works on CurrentPage, so it has to run while the old page is still current.
    if (CurrentPage) PageView->DeselectAll();
    PageView->ForgetObjects();
    CurPage = n;
    CurrentPage = &pages.Items(n);
    PageType = CurrentPage->PageType;
    ShowPageForm(PageType == ptDialog);
    // Registered dialog controls take the place of the report tools on a
    // dialog page.
    const bool dialog = PageType == ptDialog;
    for (QToolButton* b : {OB2, OB3, OB4, OB5, OB6}) b->setVisible(!dialog);
    // The text and band tools hidden just above stay hidden in a designer that is not the main
    // one.
    OB3->setVisible(!dialog && IsMainDesigner);
    OB5->setVisible(!dialog && IsMainDesigner);
    const auto& addIns = frAddIns();
    // Add-in buttons pair with registered add-ins by index: controls show on dialog pages, and the
    // other add-ins show on report pages.
    for (std::size_t i = 0; i < AddInButtons.size() && i < addIns.size(); ++i)
        AddInButtons[i]->setVisible(dialog == (addIns[i].IsControl != 0));
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    // SetPage runs after ShowPageForm because it chooses between the dialog window and the scroll
    // box from PageForm.
    PageView->SetPage();
    SetPageTitles();
    Tab1->setCurrentIndex(n);
    // This second call clears the selection flags on the new page's objects.
    PageView->DeselectAll();
    PageView->SortBandsFirst();
    SelectionChanged();
    PageView->update();
}

std::string TfrDesignerForm::PageTitle(int index) const {
    std::string title;
    ForEachSubReport(*Report.Pages, [&](TfrSubReportView& sub) {
        // The first sub-report, in page and object order, that shows this page lends the title its
        // name. Otherwise the title is the page string plus the number counted from 1, so index 2
        // gets "3".
        if (title.empty() && sub.SubPage == index) title = sub.Name;
    });
    return title.empty() ? LoadResourceString(frsPage) + std::to_string(index + 1) : title;
}

void TfrDesignerForm::SetPageTitles() {
    const int count = Report.Pages->Count();
    if (Tab1->count() != count) {
        // A change in page count rebuilds every tab with the tab bar's signals blocked, and the
        // current index is clamped to the new count.
        const QSignalBlocker quiet(Tab1);
        while (Tab1->count() > 0) Tab1->removeTab(0);
        for (int i = 0; i < count; ++i) Tab1->addTab(text::Cp936ToQString(PageTitle(i)));
        Tab1->setCurrentIndex(std::min(CurPage, count - 1));
        return;
    }
    // Otherwise only the captions that changed are rewritten.
    for (int i = 0; i < count; ++i) {
        const QString title = text::Cp936ToQString(PageTitle(i));
        if (Tab1->tabText(i) != title) Tab1->setTabText(i, title);
    }
}

void TfrDesignerForm::ShowPageForm(bool show) {
    // A window belongs to one page: another dialog page gets its own.
    if (PageForm) {
        // Deleting a widget deletes its children, so the canvas goes back into the scroll content
        // before the old window is deleted.
        PageView->setParent(ScrollBox1->widget());
        PageView->show();
        delete PageForm;
        PageForm = nullptr;
    }
    if (!show || !CurrentPage) return;
    PageForm = new TfrPageForm(*CurrentPage, this);
    PageView->setParent(PageForm);
    PageForm->ShowPage();
    PageView->setGeometry(PageForm->rect());
    PageView->show();
    PageForm->show();
    // Moving or resizing the window refits the canvas and marks the report modified.
    PageForm->OnBoundsChanged = [this] {
        PageView->setGeometry(PageForm->rect());
        MarkModified(true);
    };
}

void TfrDesignerForm::PgB1Click() {
    if (!IsMainDesigner || (DesignRestrictions() & frdrDontCreatePage)) return;
    PageView->DeselectAll();
    const int previous = CurPage;
    TfrPages& pages = *Report.Pages;
    const int added = pages.Add();
    TfrPage& page = pages.Items(added);
    // When a page options dialog exists and is not confirmed, the new page is removed and the
    // previous page is shown again. Without such a dialog the page is kept.
    if (const auto& options = DesignerDialogs().PageOptions; options && options(page) != mrOk) {
        pages.Delete(added);
        SetCurrentPage(previous);
        return;
    }
    MarkModified(true);
    SetCurrentPage(added);
}

void TfrDesignerForm::PgB4Click() {
    if (!IsMainDesigner || (DesignRestrictions() & frdrDontCreatePage)) return;
    PageView->DeselectAll();
    TfrPages& pages = *Report.Pages;
    const int added = pages.Add();
    pages.Items(added).PageType = ptDialog;
    MarkModified(true);
    SetCurrentPage(added);
}

void TfrDesignerForm::PgB2Click() {
    TfrPages& pages = *Report.Pages;
    // The last remaining page cannot be deleted.
    if (!IsMainDesigner || (DesignRestrictions() & frdrDontDeletePage) || pages.Count() < 2) return;
    if (ui::Ask(this, Res(frsDeletePageQuestion), Res(frsConfirmCaption), false) != ui::Answer::Yes)
        return;
    MarkModified(true);
    const int removed = CurPage;
    PageView->DeselectAll();
    // References to the page are cleared first: the canvas forgets its objects, the dialog window
    // closes, and CurrentPage is nulled so SetCurrentPage does not deselect on the removed page.
    PageView->ForgetObjects();
    ShowPageForm(false);
    CurrentPage = nullptr;
    pages.Delete(removed);
    // Sub-reports that showed the page go with it; those after it follow it down.
    for (int p = 0; p < pages.Count(); ++p) {
        auto& objects = pages.Items(p).Objects;
        for (auto it = objects.begin(); it != objects.end();) {
            auto* sub = dynamic_cast<TfrSubReportView*>(it->get());
            if (sub && sub->SubPage == removed) {
                it = objects.erase(it);
                continue;
            }
            if (sub && sub->SubPage > removed) --sub->SubPage;
            ++it;
        }
    }
    ClearUndoBuffer();
    ClearRedoBuffer();
    SetCurrentPage(0);
}

void TfrDesignerForm::PgB3Click() {
    const auto& options = DesignerDialogs().PageOptions;
    if (!options || !CurrentPage || !IsMainDesigner || (DesignRestrictions() & frdrDontEditPage))
        return;
    if (options(*CurrentPage) != mrOk) return;
    MarkModified(true);
    SetCurrentPage(CurPage);
}

void TfrDesignerForm::MovePage(int from, int to) {
    TfrPages& pages = *Report.Pages;
    if (from == to || from < 0 || to < 0 || from >= pages.Count() || to >= pages.Count()) return;
    // Sub-reports showing the moved page are marked -1 first, so the shift of the pages between
    // cannot mix them up. From 3 to 1: sub-reports showing 1 and 2 go to 2 and 3, and those
    // showing 3 go to 1.
    ForEachSubReport(pages, [from, to](TfrSubReportView& sub) {
        int& n = sub.SubPage;
        if (n == from)
            n = -1;
        else if (to < from && n >= to && n < from)
            ++n;
        else if (to > from && n > from && n <= to)
            --n;
    });
    ForEachSubReport(pages, [to](TfrSubReportView& sub) {
        if (sub.SubPage == -1) sub.SubPage = to;
    });
    pages.Move(from, to);
    {
        // The tab moves with its signals blocked.
        const QSignalBlocker quiet(Tab1);
        Tab1->moveTab(from, to);
    }
    // The page moved stays the one shown.
    CurPage = to;
    CurrentPage = &pages.Items(to);
    Tab1->setCurrentIndex(to);
    SetPageTitles();
    ClearUndoBuffer();
    ClearRedoBuffer();
    MarkModified(true);
    PageView->update();
}

bool TfrDesignerForm::TabMouseEvent(QMouseEvent& event) {
    const QPoint at = event.position().toPoint();
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        if (event.button() == Qt::RightButton) {
            Popup2->popup(event.globalPosition().toPoint());
            return true;
        }
        if (event.button() == Qt::LeftButton) {
            dragTab_ = Tab1->tabAt(at);
            tabDragged_ = false;
        }
        return false;
    case QEvent::MouseMove:
        // A press only counts as a drag once the pointer reaches another tab.
        if ((event.buttons() & Qt::LeftButton) && dragTab_ >= 0 && Tab1->tabAt(at) != dragTab_)
            tabDragged_ = true;
        return false;
    case QEvent::MouseButtonRelease: {
        const int from = dragTab_;
        const bool dragged = tabDragged_;
        // The drag state is reset before any return, so the next press starts fresh.
        dragTab_ = -1;
        tabDragged_ = false;
        if (event.button() != Qt::LeftButton || !dragged || from < 0) return false;
        const int to = Tab1->tabAt(at);
        // A finished drag consumes the release even when no page is moved.
        if (to >= 0 && to != from && IsMainDesigner) MovePage(from, to);
        return true;
    }
    default:
        return false;
    }
}
