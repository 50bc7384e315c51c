/*
 * Lays out, paints and edits the designer's page canvas. paintEvent draws objects from the top of
 * the z-order down, each clipped to what the ones above left uncovered, then fills the rest with
 * the background and adds the XOR handles and the gesture. The selection lives in the designer's
 * shared TfrSelectionState; every change to it ends in GetMultipleSelected, which recounts the
 * selection and, for a group, works out its origin, corner object and rectangle. Delete, cut and
 * paste record undo steps with the designer, and paste also restores band order afterwards.
 */
#include "report/designer/designer_page.h"

#include "platform/gdi/qpainter_canvas.h"
#include "platform/rtl/stream.h"
#include "platform/rtl/sysutils.h"
#include "report/core/process_state.h"
#include "report/designer/designer_form.h"
#include "report/designer/designer_glyphs.h"
#include "report/model/band_view.h"
#include "report/model/memo_view.h"
#include "report/model/object_registry.h"
#include "report/model/page.h"
#include "report/model/stream_versions.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace {

// Objects are drawn as on a 96-dpi screen: a designer pixel is a report unit.
constexpr int kScreenDpi = 96;
// Thin objects are hit this far around their rectangle.
constexpr int kThinHitMargin = 3;
// A handle is centred on its point: for a corner at (10, 20) it fills x 8..12 and y 18..22.
constexpr int kHandleHalf = 2; // handles are 5 pixels wide
const QColor kGroupCornerColor(0, 128, 128);
const QColor kMarginColor(128, 128, 128);

bool IsBand(const TfrView& v) {
    return v.TypeCode == gtBand;
}

int BandType(const TfrView& v) {
    return v.FrameTyp;
}

// Band types that may occur more than once on a page.
bool RepeatableBandType(int type) {
    // Any type from master header through sub-detail footer in the enumeration counts, plus group
    // headers and footers. PasteFromClipboard skips a pasted band of any other type when the page
    // already has one of that type.
    return (type >= btMasterHeader && type <= btSubDetailFooter) || type == btGroupHeader ||
           type == btGroupFooter;
}

QRect ViewRect(const TfrView& v) {
    return QRect(v.Left, v.Top, v.Width, v.Height);
}

// The 8 x 8 tile the background is filled with when the grid is shown.
QImage GridTile(int gridSize) {
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(Qt::white);
    // An 8 grid blackens only the top-left pixel of the tile. A 4 grid adds three more, so once
    // the brush repeats the tile there is a dot every 4 pixels.
    tile.setPixel(0, 0, qRgb(0, 0, 0));
    if (gridSize == 4) {
        tile.setPixel(4, 0, qRgb(0, 0, 0));
        tile.setPixel(0, 4, qRgb(0, 0, 0));
        tile.setPixel(4, 4, qRgb(0, 0, 0));
    }
    return tile;
}

} // namespace

TfrDesignerPage::TfrDesignerPage(TfrDesignerForm& designer, QWidget* parent)
    : QWidget(parent), Designer(designer) {
    setObjectName(QStringLiteral("PageView"));
    // Painting covers every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // The pointer shows the handle under it while no button is held.
    setMouseTracking(true);
    setAcceptDrops(true);
}

TfrPage* TfrDesignerPage::Page() const {
    return Designer.CurrentPage;
}

std::vector<TfrView*> TfrDesignerPage::Selected() const {
    return Designer.SelectedObjects();
}

void TfrDesignerPage::SetPage() {
    TfrPage* page = Page();
    if (!page) return;
    if (Designer.PageType == ptDialog && Designer.PageForm) {
        setGeometry(parentWidget() ? parentWidget()->rect() : rect());
        return;
    }
    QScrollArea* box = Designer.ScrollBox1;
    const int w = page->PageWidth();
    // With UnlimitedHeight the canvas is three page heights tall, e.g. a 1123-pixel page gives
    // 3369.
    const int h = page->PageHeight() * (Designer.Settings.UnlimitedHeight ? 3 : 1);
    const int clientWidth = box->viewport()->width();
    int x;
    // The page sits 10 pixels from the left when the viewport is narrower than the page plus 11,
    // or when left placement is chosen. Centred placement splits the spare width: a viewport of
    // 1000 and a page of 794 give x = 103. Right placement leaves 11 pixels, giving 195.
    if (clientWidth - 11 < w || Designer.Settings.PagePosition == frppLeft)
        x = 10;
    else if (Designer.Settings.PagePosition == frppCenter)
        x = (clientWidth - w) / 2;
    else
        x = clientWidth - w - 11;
    constexpr int kTop = 10;
    if (QWidget* content = box->widget()) {
        // The scroll content is at least as wide as the viewport and leaves a 10-pixel border
        // right and below, so the scroll bars appear only when the page does not fit.
        content->resize(std::max(x + w + 10, clientWidth), kTop + h + 10);
        box->horizontalScrollBar()->setValue(0);
        box->verticalScrollBar()->setValue(0);
    }
    setGeometry(x, kTop, w, h);
    update();
}

// --- Painting ---------------------------------------------------------------

void TfrDesignerPage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    TfrPage* page = Page();
    if (!page || DrawingSuspended) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    const QRegion area = event->region();
    gdi::QPainterCanvas canvas(&painter, kScreenDpi, kScreenDpi);
    QRegion uncovered(rect());
    // From the top of the z-order down, each object clipped to what the
    // ones above it left uncovered.
    for (int i = page->ObjectCount() - 1; i >= 0; --i) {
        TfrView& v = *page->ObjectAt(i);
        const QRegion outline = v.CreateClipRegion(false);
        // Selected objects are always repainted, and others only when their outline meets the
        // exposed area. Either way the outline is subtracted below, so an object that is skipped
        // still hides what lies under it.
        if (v.Selected || outline.intersects(area)) {
            canvas.SelectClipRegion(uncovered.intersected(area));
            // The canvas is shared by all objects, so character spacing is reset before each one
            // to keep spacing set by an earlier object from carrying over.
            canvas.SetTextCharacterExtra(0);
            v.Paint(canvas);
            if (!v.BeforePrintScript.Empty())
                canvas.Draw(v.Left + 1, v.Top + 1, DesignerMarker(TfrMarker::Script));
            if (const auto* memo = dynamic_cast<const TfrMemoView*>(&v);
                memo && !memo->HighlightCondition.empty())
                canvas.Draw(v.Left + 1, v.Top + 10, DesignerMarker(TfrMarker::Highlight));
        }
        uncovered -= outline;
    }
    canvas.RemoveClipRegion();
    // The background goes only into the exposed pixels that no object covered.
    PaintBackground(painter, uncovered.intersected(area));
    if (handlesShown_ && !MouseDown) PaintHandles(painter);
    PaintGesture(painter);
}

void TfrDesignerPage::PaintBackground(QPainter& painter, const QRegion& area) const {
    const TfrPage& page = *Page();
    const TfrDesignerSettings& s = Designer.Settings;
    painter.save();
    painter.setClipRegion(area);
    const bool dialog = page.PageType == ptDialog;
    const QColor paper = dialog ? gdi::ToQColor(page.Color) : QColor(Qt::white);
    // A 4 or 8 grid uses the tiled brush. An 18 grid draws its dots one by one on plain paper. Any
    // other size, or a dialog page, gets plain paper only, in the page's own colour for a dialog.
    if (s.GridShow && !dialog && (s.GridSize == 4 || s.GridSize == 8)) {
        painter.fillRect(rect(), QBrush(GridTile(s.GridSize)));
    } else {
        painter.fillRect(rect(), paper);
        if (s.GridShow && !dialog && s.GridSize == 18) {
            const QRect box = area.boundingRect();
            painter.setPen(Qt::black);
            // Start values round down to a multiple of 18, e.g. an exposed box starting at x = 40
            // starts the dots at 36. Points outside the region itself are skipped.
            for (int y = box.top() / 18 * 18; y <= box.bottom(); y += 18)
                for (int x = box.left() / 18 * 18; x <= box.right(); x += 18)
                    if (area.contains(QPoint(x, y))) painter.drawPoint(x, y);
        }
    }
    if (!dialog) {
        painter.setPen(QPen(kMarginColor, 0));
        painter.setBrush(Qt::NoBrush);
        const int left = page.LeftLimit();
        const int right = page.RightLimit();
        // drawRect with a cosmetic pen covers width plus one pixels, so the -1 ends the outline on
        // the last pixel before RightLimit and BottomLimit.
        if (page.UseMargins)
            painter.drawRect(left, page.TopLimit(), right - left - 1,
                             page.BottomLimit() - page.TopLimit() - 1);
        if (page.Columns >= 2) {
            // Example: left 40, right 754, 2 columns, gap 20 give a width of (714 - 20) / 2 = 347,
            // with columns starting at x = 40 and x = 407.
            const int columnWidth =
                (right - left - (page.Columns - 1) * page.ColumnGap) / page.Columns;
            painter.setPen(QPen(kMarginColor, 0, Qt::DotLine));
            for (int c = 0; c < page.Columns; ++c) {
                const int x = left + c * (columnWidth + page.ColumnGap);
                painter.drawRect(x, -1, columnWidth - 1, page.PageHeight() + 1);
            }
        }
    }
    painter.restore();
}

void TfrDesignerPage::PaintHandles(QPainter& painter) const {
    TfrPage* page = Page();
    if (!page) return;
    painter.save();
    // Under XOR a white handle inverts the pixels beneath it, so it shows on any background.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const auto dot = [&painter](int x, int y, const QColor& color) {
        painter.fillRect(
            QRect(x - kHandleHalf, y - kHandleHalf, 2 * kHandleHalf + 1, 2 * kHandleHalf + 1),
            color);
    };
    for (int i = 0; i < page->ObjectCount(); ++i) {
        const TfrView& v = *page->ObjectAt(i);
        if (!v.Selected) continue;
        const int x = v.Left, y = v.Top, dx = v.Width, dy = v.Height;
        dot(x, y, Qt::white);
        // A zero-width or zero-height object, such as a line, gets only its two end dots. Its
        // other corners would land on the same points, and XOR would cancel a dot drawn twice.
        if (dx != 0 && dy != 0) {
            dot(x + dx, y, Qt::white);
            dot(x, y + dy, Qt::white);
        }
        // The group's corner object marks its bottom-right handle in the group corner colour.
        dot(x + dx, y + dy, i == GroupCornerIndex ? kGroupCornerColor : QColor(Qt::white));
        // Midpoint handles appear only when exactly one object is selected.
        if (Designer.Sel.SelNum == 1 && dx != 0 && dy != 0) {
            dot(x + dx / 2, y, Qt::white);
            dot(x + dx / 2, y + dy, Qt::white);
            dot(x, y + dy / 2, Qt::white);
            dot(x + dx, y + dy / 2, Qt::white);
        }
    }
    painter.restore();
}

void TfrDesignerPage::DrawHandles() {
    // Only the flag changes; the repaint requested here draws the handles or leaves them out.
    handlesShown_ = true;
    update();
}

void TfrDesignerPage::EraseHandles() {
    handlesShown_ = false;
    update();
}

// --- Selection --------------------------------------------------------------

void TfrDesignerPage::DeselectAll() {
    if (TfrPage* page = Page())
        for (const auto& v : page->Objects) v->Selected = false;
    Designer.Sel.SelNum = 0;
    Designer.Sel.FirstSelected = nullptr;
    Designer.Sel.SelRectValid = false;
    GroupCornerIndex = -1;
    update();
}

void TfrDesignerPage::SelectAll() {
    TfrPage* page = Page();
    if (!page) return;
    for (const auto& v : page->Objects) v->Selected = true;
    GetMultipleSelected();
    // FirstSelected survives only when selecting everything leaves exactly one object selected.
    if (Designer.Sel.SelNum != 1) Designer.Sel.FirstSelected = nullptr;
    update();
}

void TfrDesignerPage::GetMultipleSelected() {
    TfrSelectionState& sel = Designer.Sel;
    TfrPage* page = Page();
    sel.SelNum = 0;
    GroupCornerIndex = -1;
    sel.SelRectValid = false;
    if (!page) return;
    int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max();
    int cornerRight = 0, cornerBottom = 0;
    for (int i = 0; i < page->ObjectCount(); ++i) {
        TfrView& v = *page->ObjectAt(i);
        if (!v.Selected) continue;
        ++sel.SelNum;
        // Each selected object's rectangle is saved as it stands before a change, even when fewer
        // than two are selected.
        v.OldX = v.Left;
        v.OldY = v.Top;
        v.OldDX = v.Width;
        v.OldDY = v.Height;
        left = std::min(left, v.Left);
        top = std::min(top, v.Top);
        const int right = v.Left + v.Width, bottom = v.Top + v.Height;
        // The corner object has the largest right edge, with ties going to the larger bottom and
        // then to the earlier object. Example: A (right 200, bottom 50) and B (right 200, bottom
        // 80) make B the corner.
        if (GroupCornerIndex < 0 || right > cornerRight ||
            (right == cornerRight && bottom > cornerBottom)) {
            GroupCornerIndex = i;
            cornerRight = right;
            cornerBottom = bottom;
        }
    }
    // FirstSelected is dropped as soon as it is no longer selected.
    if (sel.FirstSelected && !sel.FirstSelected->Selected) sel.FirstSelected = nullptr;
    if (sel.SelNum < 2) {
        GroupCornerIndex = -1;
        return;
    }
    GroupOrigin = QPoint(left, top);
    // The group rectangle runs from the smallest Left and Top to the corner object's right and
    // bottom edges.
    sel.SelRect = gdi::TRect{left, top, cornerRight, cornerBottom};
    sel.OldRect = sel.SelRect;
    sel.SelRectValid = true;
}

TfrView* TfrDesignerPage::ObjectAt(const QPoint& point) const {
    TfrPage* page = Page();
    if (!page) return nullptr;
    // Objects are scanned from the end of the list, so the topmost one wins.
    for (int i = page->ObjectCount() - 1; i >= 0; --i) {
        TfrView& v = *page->ObjectAt(i);
        // An object narrower or lower than 3 pixels is hit within a rectangle grown by 3 on each
        // side. A horizontal line at Top 100 with height 0 is hit for y from 97 through 102.
        const bool thin = v.Width < kThinHitMargin || v.Height < kThinHitMargin;
        const bool hit =
            thin ? ViewRect(v)
                       .adjusted(-kThinHitMargin, -kThinHitMargin, kThinHitMargin, kThinHitMargin)
                       .contains(point)
                 : v.CreateClipRegion(false).contains(point);
        if (hit) return &v;
    }
    return nullptr;
}

void TfrDesignerPage::ClickObject(TfrView* view, bool toggle) {
    TfrSelectionState& sel = Designer.Sel;
    // A null view clears the selection. A toggle flips only this object. Clicking an unselected
    // object replaces the selection, while clicking one already selected leaves the whole
    // selection as it is.
    if (!view) {
        DeselectAll();
    } else if (toggle) {
        view->Selected = !view->Selected;
    } else if (!view->Selected) {
        DeselectAll();
        view->Selected = true;
    }
    GetMultipleSelected();
    // FirstSelected is set only when the click leaves this very object as the sole selection.
    if (sel.SelNum == 1 && view && view->Selected)
        sel.FirstSelected = view;
    else if (sel.SelNum == 0)
        sel.FirstSelected = nullptr;
    update();
}

void TfrDesignerPage::ForgetObjects() {
    Designer.Sel.FirstSelected = nullptr;
    Designer.Sel.SelNum = 0;
    Designer.Sel.SelRectValid = false;
    SplitInfo = {};
    // SplitInfo holds object pointers too, so it is cleared with the rest.
    GroupCornerIndex = -1;
    MouseDown = false;
    Moved = false;
    RubberBand = false;
}

void TfrDesignerPage::SortBandsFirst() {
    TfrPage* page = Page();
    if (!page) return;
    auto& objects = page->Objects;
    const auto isBand = [](const std::unique_ptr<TfrView>& v) { return IsBand(*v); };
    // stable_partition keeps the relative order in both parts. Example: [M1, B1, B2 overlay, M2]
    // gives the band block [B1, B2], which the rotation turns into [B2, B1].
    const auto bandsEnd = std::stable_partition(objects.begin(), objects.end(), isBand);
    const auto overlay = std::find_if(objects.begin(), bandsEnd,
                                      [](const auto& v) { return BandType(*v) == btOverlay; });
    // Only the first overlay band moves, and the rotation keeps the other bands in order.
    if (overlay != bandsEnd) std::rotate(objects.begin(), overlay, overlay + 1);
    // This pass covers only the band block, so cross bands go to its end and never past the other
    // objects.
    std::stable_partition(objects.begin(), bandsEnd,
                          [](const auto& v) { return !frIsCrossBand(BandType(*v)); });
}

// --- Deleting and the clipboard ------------------------------------------------

namespace {

bool MayDelete(const TfrView& v) {
    // Deleting needs both the designer-wide permission and the object's own.
    return !(DesignRestrictions() & frdrDontDeleteObj) && !(v.Restrictions & frrfDontDelete);
}

} // namespace

void TfrDesignerPage::DeleteSelection() {
    TfrPage* page = Page();
    if (!page) return;
    // Only what goes is recorded: taking the step back must not bring back
    // a second copy of an object that was never removed.
    std::vector<TfrView*> going;
    for (TfrView* v : Selected())
        if (MayDelete(*v)) going.push_back(v);
    // The undo step is recorded while the objects still exist.
    Designer.AddUndoAction(uaDelete, going);
    // The list is walked backwards so that DeleteObject does not shift the indices still to be
    // visited.
    for (int i = page->ObjectCount() - 1; i >= 0; --i) {
        TfrView& v = *page->ObjectAt(i);
        if (!v.Selected || !MayDelete(v)) continue;
        // Bands whose ChildBand names the deleted child band (compared without case) lose that
        // reference.
        if (IsBand(v) && BandType(v) == btChild) {
            for (const auto& other : page->Objects)
                if (auto* band = dynamic_cast<TfrBandView*>(other.get());
                    band && rtl::SameText(band->ChildBand, v.Name))
                    band->ChildBand.clear();
        }
        page->DeleteObject(i);
    }
    // Tab captions come from sub-report names, so they are refreshed after a deletion.
    Designer.SetPageTitles();
    DeselectAll();
    Designer.Sel.FirstSelected = nullptr;
    update();
}

void TfrDesignerPage::CopyToClipboard() {
    std::vector<std::string>& clipboard = ObjectClipboard();
    clipboard.clear();
    for (TfrView* v : Selected()) {
        rtl::TMemoryStream bytes;
        // Each entry holds the type byte, then the class name, then the object's own stream;
        // ReadClipboardEntry reads them back in that order.
        bytes.WriteByte(v->TypeCode);
        rtl::frWriteString(bytes, v->ClassName());
        v->WriteToStream(bytes);
        clipboard.push_back(bytes.Bytes());
    }
}

void TfrDesignerPage::CutToClipboard() {
    CopyToClipboard();
    // The objects are copied first, because DeleteSelection removes them from the page.
    DeleteSelection();
    Designer.Sel.FirstSelected = nullptr;
    Designer.SelectionChanged();
}

namespace {

// An object of the clipboard made anew from its bytes.
std::unique_ptr<TfrView> ReadClipboardEntry(const std::string& entry) {
    rtl::TMemoryStream bytes;
    bytes.WriteBytes(entry);
    bytes.SetPosition(0);
    const uint8_t type = bytes.ReadByte();
    // Entries are read with the current stream version, the one CopyToClipboard writes them in.
    const std::string className = rtl::frReadString(bytes, frStreamVersionCurrent);
    std::unique_ptr<TfrView> view = CreateObject(type, className);
    // A kind that CreateObject cannot make yields null, and that entry is skipped.
    if (!view) return nullptr;
    view->ReadRecord(bytes, frStreamVersionCurrent);
    return view;
}

} // namespace

void TfrDesignerPage::PasteFromClipboard() {
    TfrPage* page = Page();
    if (!page || (DesignRestrictions() & frdrDontCreateObj)) return;
    TfrView* targetBand = nullptr;
    for (const auto& v : page->Objects) {
        // The first selected band in list order becomes the target. Every existing object is
        // deselected, so only the pasted ones end up selected.
        if (IsBand(*v) && v->Selected && !targetBand) targetBand = v.get();
        v->Selected = false;
    }
    // Pasted objects keep their arrangement: the group's top-left corner
    // goes to the top-left of what is in view.
    std::vector<std::unique_ptr<TfrView>> entries;
    int minX = 32767, minY = 32767;
    for (const std::string& entry : ObjectClipboard()) {
        std::unique_ptr<TfrView> view;
        try {
            view = ReadClipboardEntry(entry);
        } catch (const EfrError&) {
            // A kind no longer registered, or damaged bytes: that entry is left out.
        }
        if (view) {
            minX = std::min(minX, view->Left);
            minY = std::min(minY, view->Top);
        }
        // Null entries are kept in the list as well and are skipped in the loop below.
        entries.push_back(std::move(view));
    }
    const int grid = Designer.Settings.GridSize;
    // When the canvas is scrolled, so that x() is negative, the group goes to the visible left
    // edge rounded down to the grid. For x() = -250, grid 8 and a group left of 100, the shift is
    // 248 - 100 = 148. Unscrolled, the group's left edge goes to 0.
    const int shiftX = x() < 0 ? grid * (-x() / grid) - minX : -minX;
    const int shiftY = y() < 0 ? grid * (-y() / grid) - minY : -minY;
    for (std::unique_ptr<TfrView>& view : entries) {
        if (!view) continue;
        // A kind flagged one-per-page that already has an object on the page is not pasted again.
        const bool onePerPage =
            std::any_of(page->Objects.begin(), page->Objects.end(), [&](const auto& o) {
                return o->TypeCode == view->TypeCode && o->ClassName() == view->ClassName() &&
                       (o->Flags & flOnePerPage);
            });
        if (onePerPage) continue;
        if (IsBand(*view) && !RepeatableBandType(BandType(*view)) &&
            std::any_of(page->Objects.begin(), page->Objects.end(), [&](const auto& o) {
                return IsBand(*o) && BandType(*o) == BandType(*view);
            }))
            continue;
        // The name is checked across the whole report before the object is added, and a taken name
        // is replaced with a unique one.
        const bool nameTaken = Designer.Report.FindObject(view->Name) != nullptr;
        TfrView& added = page->AddObject(std::move(view));
        if (nameTaken)
            added.CreateUniqueName();
        else
            added.WriteProperty("Name", rtl::TVariant(added.Name));
        added.Left += shiftX;
        added.Top += shiftY;
        // When pasting onto a selected band, every pasted object takes that band's Top.
        if (targetBand) added.Top = targetBand->Top;
        added.Selected = true;
    }
    Designer.Sel.FirstSelected = nullptr;
    // Pasted bands were appended at the end, so band order is restored before the selection is
    // recounted.
    SortBandsFirst();
    GetMultipleSelected();
    Designer.SelectionChanged();
    update();
    Designer.AddUndoAction(uaInsert);
}
