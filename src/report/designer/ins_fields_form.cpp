/*
 * Runs the DB-fields tool window: a caption strip with a roll-up button above two lists, data sets
 * over fields, divided by a thin frame the user drags. The constructor restores placement and the
 * split from the settings, then LayOut places every child from splitterPos_ and the current
 * height; it runs again on each resize. RollUp and Unroll switch between the strip alone and
 * RestoredHeight, and each raises OnHeightChanged. A drag from the field list asks StartFieldDrag
 * for its data and records ChosenField. Hiding the window saves its placement, the split and the
 * chosen data set.
 */
#include "report/designer/ins_fields_form.h"

#include "platform/settings/settings_store.h"
#include "platform/ui/form_position.h"
#include "report/core/process_state.h"
#include "report/designer/designer_settings.h"
#include "report/designer/field_drag.h"
#include "report/designer/fields_form.h"
#include "report/designer/picker_lists.h"

#include <QDrag>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

namespace {

// The height the window unrolls to when the saved height was a rolled-up one.
constexpr int kDefaultSplitterPos = 120;
constexpr int kDefaultHeight = 300;
// At or below this height the window counts as rolled up.
constexpr int kRolledUpHeight = 30;
// Below this the lists are not shown at all.
constexpr int kMinListsHeight = 20;
// The smallest height the data-set list is given, both when read from the settings and while
// dragging.
constexpr int kMinSplitterPos = 20;

// The field list starts a drag of the chosen field.
class TfrFieldsListBox : public QListWidget {
public:
    // Only drags out. The list never accepts a drop, and every drag is a copy whatever actions Qt
    // offers.
    TfrFieldsListBox(QWidget* parent, std::function<std::unique_ptr<QMimeData>()> dragData)
        : QListWidget(parent), data_(std::move(dragData)) {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    void startDrag(Qt::DropActions) override {
        // A null result means no field is chosen, so no drag starts at all.
        std::unique_ptr<QMimeData> mime = data_();
        if (!mime) return;
        auto* drag = new QDrag(this);
        // The mime data is released to the QDrag, which owns it from here. exec blocks until the
        // drop ends.
        drag->setMimeData(mime.release());
        drag->exec(Qt::CopyAction);
    }

private:
    std::function<std::unique_ptr<QMimeData>()> data_;
};

} // namespace

// Stacks the two windows vertically at the top of the area. Example: fields 0..179 and inspector
// 200..339 wide do not overlap, so the result is nothing.
std::optional<TfrToolStack> frStackToolWindows(const QRect& area, const QRect& fields,
                                               const QRect& inspector, bool inspectorRolledUp) {
    if (fields.right() < inspector.left() || inspector.right() < fields.left()) return std::nullopt;
    TfrToolStack stack{fields, inspector};
    // Fields on top (also on a tie). Example: area top 50, height 600, fields height 300: fields
    // at 50, inspector at 350 with height 300.
    if (fields.top() <= inspector.top()) {
        stack.Fields.moveTop(area.top());
        stack.Inspector.moveTop(area.top() + fields.height());
        if (!inspectorRolledUp)
            stack.Inspector.setHeight(std::max(0, area.height() - fields.height()));
    } else {
        // Inspector on top. A rolled-up inspector keeps its own height, so the fields window sits
        // right under whatever height it has.
        stack.Inspector.moveTop(area.top());
        if (!inspectorRolledUp)
            stack.Inspector.setHeight(std::max(0, area.height() - fields.height()));
        stack.Fields.moveTop(stack.Inspector.bottom() + 1);
    }
    return stack;
}

TfrInsFieldsForm::TfrInsFieldsForm(QWidget* designer) : QWidget(designer, Qt::Tool) {
    setObjectName(QStringLiteral("TfrInsFieldsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(frResText(frsFieldPickerCaption));
    resize(180, kDefaultHeight);
    Caption = new QLabel(frResText(frsFieldPickerCaption), this);
    Caption->setObjectName(QStringLiteral("Caption"));
    RollUpBtn = new QToolButton(this);
    RollUpBtn->setObjectName(QStringLiteral("RollUpBtn"));
    RollUpBtn->setText(QStringLiteral("^"));
    RollUpBtn->setAutoRaise(true);
    DatasetsLB = new QListWidget(this);
    DatasetsLB->setObjectName(QStringLiteral("DatasetsLB"));
    Splitter = new QFrame(this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setCursor(Qt::SplitVCursor);
    // The frame has no drag logic of its own; eventFilter below does the dragging.
    Splitter->installEventFilter(this);
    // The list asks this window for its drag data, so ChosenField is set as each drag starts.
    FieldsLB = new TfrFieldsListBox(this, [this] { return StartFieldDrag(); });
    FieldsLB->setObjectName(QStringLiteral("FieldsLB"));
    connect(RollUpBtn, &QToolButton::clicked, this, [this] { RollUp(); });
    connect(DatasetsLB, &QListWidget::currentRowChanged, this,
            [this] { frFillFieldList(frCurrentDictionary(), *DatasetsLB, *FieldsLB); });

    const settings::TRegIniFile store;
    ui::RestoreFormPosition(store, *this, QStringLiteral("TfrInsFieldsForm"));
    // A stored split below the minimum is raised to it.
    splitterPos_ =
        std::max(kMinSplitterPos, store.ReadInteger(kFieldsSection, QStringLiteral("SplitterPos"),
                                                    kDefaultSplitterPos));
    // A saved height under kRolledUpHeight means the window was left rolled up, so unrolling goes
    // to the default 300 instead.
    RestoredHeight = height() < kRolledUpHeight ? kDefaultHeight : height();
    // Layout comes first, so the lists have their places before Fill loads them.
    LayOut();
    Fill();
}

TfrInsFieldsForm::~TfrInsFieldsForm() = default;

void TfrInsFieldsForm::Fill() {
    frFillDataSetLists(frCurrentDictionary(), *DatasetsLB, *FieldsLB,
                       frPickerMemory().InsFieldsDataSet);
}

void TfrInsFieldsForm::Refresh() {
    // The shown data set is stored first so Fill picks it again. An empty list leaves the stored
    // name as it was.
    if (DatasetsLB->count() > 0) frPickerMemory().InsFieldsDataSet = frCurrentRowText(*DatasetsLB);
    Fill();
}

bool TfrInsFieldsForm::RolledUp() const {
    // With an 18-pixel strip the lists need 20 more, so any height below 38 counts as rolled up.
    return height() - kStripHeight < kMinListsHeight;
}

void TfrInsFieldsForm::LayOut() {
    const int w = width();
    // The caption fills the strip except for the square roll-up button at the right edge.
    Caption->setGeometry(4, 0, std::max(0, w - kStripHeight - 6), kStripHeight);
    RollUpBtn->setGeometry(w - kStripHeight - 1, 1, kStripHeight - 2, kStripHeight - 2);
    const bool lists = !RolledUp();
    DatasetsLB->setVisible(lists);
    Splitter->setVisible(lists);
    FieldsLB->setVisible(lists);
    if (!lists) return;
    const int room = height() - kStripHeight;
    // The data-set list is capped so the field list keeps at least kMinListsHeight. Example: at
    // height 300 the room is 282 and the cap is 260, so a split of 120 stands, giving data sets
    // 18..137, splitter 138..139 and fields from 140 with height 160.
    const int top = std::min(splitterPos_, std::max(0, room - kSplitterHeight - kMinListsHeight));
    DatasetsLB->setGeometry(0, kStripHeight, w, top);
    Splitter->setGeometry(0, kStripHeight + top, w, kSplitterHeight);
    const int fieldsTop = kStripHeight + top + kSplitterHeight;
    FieldsLB->setGeometry(0, fieldsTop, w, std::max(0, height() - fieldsTop));
}

void TfrInsFieldsForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void TfrInsFieldsForm::RollUp() {
    // This one button toggles: a window already at strip height unrolls instead.
    if (height() <= kRolledUpHeight) {
        Unroll();
        return;
    }
    RestoredHeight = height();
    resize(width(), kStripHeight);
    LayOut();
    if (OnHeightChanged) OnHeightChanged();
}

void TfrInsFieldsForm::Unroll() {
    // At least 31, so the next press rolls up again rather than counting as rolled up and
    // unrolling.
    resize(width(), std::max(RestoredHeight, kRolledUpHeight + 1));
    LayOut();
    if (OnHeightChanged) OnHeightChanged();
}

bool TfrInsFieldsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Splitter) {
        // Only mouse events are one: the splitter gets others too (polish, paint).
        const auto mouseY = [event] {
            // Global coordinates are used because the splitter itself moves with each layout, so
            // its local y would shift under the mouse.
            return static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y();
        };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            dragY_ = mouseY();
            return true;
        case QEvent::MouseMove:
            // A move without a press on the splitter falls through to the default handling.
            if (dragY_ < 0) break;
            {
                const int y = mouseY();
                const int room = height() - kStripHeight - kSplitterHeight - kMinListsHeight;
                // Adds the mouse's travel since the last event. Example: a split of 120 dragged 30
                // down at height 300 (room 260) becomes 150. The max keeps the upper bound at or
                // above the lower one when the window is very short.
                splitterPos_ = std::clamp(splitterPos_ + y - dragY_, kMinSplitterPos,
                                          std::max(kMinSplitterPos, room));
                dragY_ = y;
                LayOut();
            }
            return true;
        case QEvent::MouseButtonRelease:
            dragY_ = -1;
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::unique_ptr<QMimeData> TfrInsFieldsForm::StartFieldDrag() {
    const std::string field = frChosenField(*DatasetsLB, *FieldsLB);
    // No field chosen: ChosenField keeps its last value and no drag starts.
    if (field.empty()) return nullptr;
    ChosenField = field;
    return frFieldDragData(field);
}

void TfrInsFieldsForm::SaveState() {
    settings::TRegIniFile store;
    ui::SaveFormPosition(store, *this, QStringLiteral("TfrInsFieldsForm"));
    store.WriteInteger(kFieldsSection, QStringLiteral("SplitterPos"), splitterPos_);
    // The data set is remembered for this window alone, so the next Fill reselects it.
    if (DatasetsLB->count() > 0) frPickerMemory().InsFieldsDataSet = frCurrentRowText(*DatasetsLB);
    const std::string field = frChosenField(*DatasetsLB, *FieldsLB);
    if (!field.empty()) ChosenField = field;
}

void TfrInsFieldsForm::hideEvent(QHideEvent* event) {
    // Closing also hides the widget before WA_DeleteOnClose deletes it, so state is saved on both
    // paths.
    SaveState();
    QWidget::hideEvent(event);
}
