/*
 * Runs the object inspector: a tool window with an object combo and a roll button above a scroll
 * area, which holds a panel that paints one row per property, with the name left of SplitPos and
 * the value right of it. One line editor and two small buttons are moved onto the current row by
 * LayoutRow, and the panel leaves that row's value unpainted so the editor covers it. The owner
 * fills rows with ClearProperties and AddProperty, then calls ItemsChanged; typed text goes back
 * through CommitText and OnPropertyChanged. A quick second press on the value is treated as a
 * double-click. Rolling up leaves only the button row at a fixed height.
 */
#include "report/designer/inspector_form.h"

#include "platform/gdi/colors.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/popup_list_box.h"
#include "report/core/resource_strings.h"
#include "report/model/object.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

constexpr int frsInspectorCaption = 53059;
constexpr int kButtonSize = 14;
// Resource ids of the localised property names: "name=alias".
constexpr int kFirstAliasId = 58001;

QString Q(const std::string& cp936) {
    return text::Cp936ToQString(cp936);
}

} // namespace

// --- The object box ------------------------------------------------------------

void TfrObjectBox::showPopup() {
    // The list is filled just before it drops down, so it reflects the objects present at that
    // moment.
    if (OnDropDown) OnDropDown();
    QComboBox::showPopup();
}

// The closed box paints ClosedText rather than the current item, so it can show the object's class
// beside its name.
void TfrObjectBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = ClosedText;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// --- The rows --------------------------------------------------------------------

TInspPanel::TInspPanel(TfrInspForm& form) : QWidget(nullptr), form_(form) {
    setObjectName(QStringLiteral("PaintBox1"));
    setMouseTracking(true);
}

void TInspPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), gdi::ToQColor(gdi::clBtnFace));
    // With properties hidden, the panel is only background.
    if (form_.PropertiesHidden) return;
    const int h = form_.rowHeight_;
    const int split = form_.SplitPos;
    const QColor shadow = gdi::ToQColor(gdi::clBtnShadow);
    const QColor light = gdi::ToQColor(gdi::clBtnHighlight);
    for (int i = 0; i < form_.RowCount(); ++i) {
        const TProp& row = form_.rows_[i];
        const int y = i * h;
        if (i == form_.cur_) {
            // Sunken: the editor covers the value.
            p.setPen(shadow);
            p.drawLine(0, y, width() - 1, y);
            p.setPen(light);
            p.drawLine(0, y + h - 1, width() - 1, y + h - 1);
        } else {
            p.setPen(shadow);
            p.drawLine(0, y + h - 1, width() - 1, y + h - 1);
        }
        p.setPen(Qt::black);
        p.save();
        // Names are clipped to their column, five pixels from the left to two short of the
        // divider, so a long name never runs into the value.
        p.setClipRect(QRect(5, y, std::max(0, split - 7), h));
        p.drawText(QRect(5, y, split - 7, h - 1), Qt::AlignVCenter | Qt::AlignLeft,
                   form_.ShownName(row.Name));
        p.restore();
        // The current row's value is skipped because the editor sits over it.
        if (i != form_.cur_) {
            p.setPen(gdi::ToQColor(gdi::clNavy));
            p.drawText(QRect(split + 2, y, width() - split - 2, h - 1),
                       Qt::AlignVCenter | Qt::AlignLeft, Q(row.Text));
        }
    }
    p.setPen(shadow);
    p.drawLine(split - 1, 0, split - 1, height());
    p.setPen(light);
    p.drawLine(split, 0, split, height());
}

void TInspPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || form_.PropertiesHidden) return;
    const QPoint at = event->position().toPoint();
    // A press within two pixels of the divider starts moving it instead of choosing a row.
    if (std::abs(at.x() - form_.SplitPos) <= 2) {
        splitting_ = true;
        return;
    }
    const int row = at.y() / form_.rowHeight_;
    // A press below the last row does nothing.
    if (row >= form_.RowCount()) return;
    // A second press on the value counts as a double-click.
    if (at.x() > form_.SplitPos && form_.PressIsDoubleClick(row)) {
        form_.ValueDoubleClick();
        return;
    }
    form_.RowPressed(row);
}

void TInspPanel::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (splitting_) {
        // The divider is kept right of x 5 so the name column cannot close entirely.
        if (x > 5) {
            form_.SplitPos = x;
            form_.LayoutRow();
            update();
        }
        return;
    }
    // Mouse tracking is on, so this runs without a button held and shows the split cursor over the
    // divider.
    setCursor(std::abs(x - form_.SplitPos) <= 2 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TInspPanel::mouseReleaseEvent(QMouseEvent*) {
    splitting_ = false;
}

void TInspPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || form_.PropertiesHidden) return;
    // The press before it counted as the second click already.
    if (std::exchange(form_.swallowDoubleClick_, false)) return;
    const int row = static_cast<int>(event->position().y()) / form_.rowHeight_;
    // Double-clicks on the divider or below the rows are ignored.
    if (row >= form_.RowCount() || std::abs(event->position().x() - form_.SplitPos) <= 2) return;
    if (row != form_.cur_) form_.SetItemIndex(row);
    form_.ValueDoubleClick();
}

// --- The window ----------------------------------------------------------------

TfrInspForm::TfrInspForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("TfrInspForm"));
    setWindowTitle(Q(LoadResourceString(frsInspectorCaption)));
    CB1 = new TfrObjectBox(this);
    CB1->setObjectName(QStringLiteral("CB1"));
    // The list is filled lazily: the box fills itself only when it drops down.
    CB1->OnDropDown = [this] { FillObjectBox(); };
    // The caption belongs to the window manager: rolling up is this button.
    RollBtn = new QToolButton(this);
    RollBtn->setObjectName(QStringLiteral("RollBtn"));
    RollBtn->setText(QStringLiteral("\u25b4"));
    RollBtn->setAutoRaise(true);
    Box = new QScrollArea(this);
    Box->setObjectName(QStringLiteral("Box"));
    Box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: the panel is sized by hand to the viewport's width and the rows' total
    // height.
    Box->setWidgetResizable(false);
    PaintBox1 = new TInspPanel(*this);
    Box->setWidget(PaintBox1);
    // The editor and buttons are children of the panel, so they scroll together with the rows.
    Edit1 = new QLineEdit(PaintBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFrame(false);
    // Keys and clicks in the editor are routed through eventFilter.
    Edit1->installEventFilter(this);
    EditBtn = new QToolButton(PaintBox1);
    EditBtn->setObjectName(QStringLiteral("EditBtn"));
    EditBtn->setText(QStringLiteral("..."));
    EditBtn->setFixedSize(kButtonSize, kButtonSize);
    ComboBtn = new QToolButton(PaintBox1);
    ComboBtn->setObjectName(QStringLiteral("ComboBtn"));
    ComboBtn->setArrowType(Qt::DownArrow);
    ComboBtn->setFixedSize(kButtonSize, kButtonSize);
    LB1 = new ui::TfrPopupListBox(this);
    LB1->setObjectName(QStringLiteral("LB1"));
    // A row is the height of "Wg" plus three, so one scroll step moves by one row.
    rowHeight_ = fontMetrics().boundingRect(QStringLiteral("Wg")).height() + 3;
    Box->verticalScrollBar()->setSingleStep(rowHeight_);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(1);
    top->addWidget(CB1, 1);
    top->addWidget(RollBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addWidget(Box, 1);

    connect(EditBtn, &QToolButton::clicked, this, [this] { EditBtnClick(); });
    connect(ComboBtn, &QToolButton::clicked, this, [this] { ComboBtnClick(); });
    connect(LB1, &ui::TfrPopupListBox::Picked, this, [this](int i) { LB1Click(i); });
    connect(RollBtn, &QToolButton::clicked, this, [this] { RollUp(!rolledUp_); });
    connect(CB1, &QComboBox::activated, this, [this](int index) {
        const std::string name = text::QStringToCp936(CB1->itemText(index));
        if (OnObjectChosen) OnObjectChosen(name);
        Edit1->setFocus();
    });

    // Reads consecutive resource strings until the first empty one. An entry with no "=" or
    // nothing after it is skipped, and a later entry for the same name overwrites an earlier one.
    for (int id = kFirstAliasId;; ++id) {
        const std::string alias = LoadResourceString(id);
        if (alias.empty()) break;
        const std::size_t eq = alias.find('=');
        if (eq == std::string::npos || eq + 1 >= alias.size()) continue;
        aliases_[alias.substr(0, eq)] = alias.substr(eq + 1);
    }
    resize(140, 235);
    // Seeded to match the size above, so unrolling before any resize returns to 235.
    defaultHeight_ = 235;
    EditBtn->hide();
    ComboBtn->hide();
}

TfrInspForm::~TfrInspForm() = default;

QString TfrInspForm::ShownName(const std::string& name) const {
    if (LocalizedNames) {
        const auto it = aliases_.find(name);
        // An alias is shown only with LocalizedNames set; any name without an alias shows as it
        // is.
        if (it != aliases_.end()) return Q(it->second);
    }
    return Q(name);
}

void TfrInspForm::ClearProperties() {
    rows_.clear();
    // Only resets the state; the editor is not touched until ItemsChanged runs.
    cur_ = -1;
}

void TfrInspForm::AddProperty(TProp row) {
    rows_.push_back(std::move(row));
}

int TfrInspForm::RowIndex(const std::string& name) const {
    for (int i = 0; i < RowCount(); ++i)
        if (rows_[i].Name == name) return i;
    return -1;
}

void TfrInspForm::ItemsChanged() {
    // Cleared first so SetItemIndex does not commit the old editor text into the new rows.
    cur_ = -1;
    // The panel is at least one row tall, even with no rows.
    PaintBox1->resize(Box->viewport()->width(), std::max(1, RowCount()) * rowHeight_);
    const int last = RowIndex(lastProperty_);
    // The property last shown is picked again by name, so switching objects keeps the same row;
    // otherwise row 0 is chosen.
    SetItemIndex(last >= 0 ? last : 0);
    if (!PropertiesHidden) {
        const QString name = Q(ObjectName);
        // The combo is refilled only when it does not already show this object.
        if (CB1->currentText() != name) FillObjectBox();
        CB1->setCurrentIndex(CB1->findText(name));
        CB1->ClosedText = ObjectClass.empty() ? name : name + QStringLiteral(": ") + Q(ObjectClass);
        CB1->update();
    }
    PaintBox1->update();
}

void TfrInspForm::FillObjectBox() {
    std::vector<std::string> names;
    if (OnListObjects) OnListObjects(names);
    const QString keep = CB1->currentText();
    // Rebuilding the combo sends no change signals. A vanished object leaves no current item,
    // since findText gives -1.
    const QSignalBlocker quiet(CB1);
    CB1->clear();
    for (const std::string& n : names) CB1->addItem(Q(n));
    CB1->setCurrentIndex(CB1->findText(keep));
}

void TfrInspForm::SetItemIndex(int index) {
    // Runs as a no-op during a commit, because the owner's handler may rebuild the rows and
    // CommitText picks the row itself afterwards.
    if (committing_) return;
    if (RowCount() == 0) {
        cur_ = -1;
        Edit1->hide();
        EditBtn->hide();
        ComboBtn->hide();
        PaintBox1->update();
        return;
    }
    index = std::clamp(index, 0, RowCount() - 1);
    if (cur_ >= 0 && cur_ != index && Edit1->isModified()) {
        // A text typed into the row being left is kept.
        CommitText();
        // The commit ran the owner's handler, which may have changed the rows, so the index is
        // bounded again.
        index = std::clamp(index, 0, RowCount() - 1);
        if (RowCount() == 0) return;
    }
    cur_ = index;
    LB1->hide();
    const TProp& row = rows_[cur_];
    // Rows with an editor are read-only here; their value changes only through the editor.
    Edit1->setReadOnly(row.IsEditorRow());
    Edit1->setText(Q(row.Text));
    Edit1->selectAll();
    // Cleared so only the user's typing marks the text as modified, which is what later commits
    // test.
    Edit1->setModified(false);
    LayoutRow();
    // Scrolls just enough to keep the whole current row in view.
    Box->ensureVisible(0, cur_ * rowHeight_ + rowHeight_ / 2, 0, rowHeight_);
    lastProperty_ = row.Name;
    PaintBox1->update();
}

void TfrInspForm::LayoutRow() {
    if (cur_ < 0 || PropertiesHidden) {
        Edit1->hide();
        EditBtn->hide();
        ComboBtn->hide();
        return;
    }
    const TProp& row = rows_[cur_];
    const int y = cur_ * rowHeight_;
    const int right = PaintBox1->width();
    const bool editBtn = static_cast<bool>(row.Editor);
    const bool comboBtn = row.HasDropDown();
    const int buttons = (editBtn ? 1 : 0) + (comboBtn ? 1 : 0);
    // The editor runs from just past the divider to the buttons, with 15 pixels per button and
    // never under 10 wide. Example: width 200, split 70 and two buttons give 200-72-30=98.
    Edit1->setGeometry(SplitPos + 2, y + 1, std::max(10, right - SplitPos - 2 - 15 * buttons),
                       rowHeight_ - 2);
    Edit1->show();
    int x = right - 15;
    // The drop-down button takes the right edge and the edit button sits left of it; both are
    // centred in the row.
    if (comboBtn) {
        ComboBtn->move(x, y + (rowHeight_ - kButtonSize) / 2);
        x -= 15;
    }
    if (editBtn) EditBtn->move(x, y + (rowHeight_ - kButtonSize) / 2);
    ComboBtn->setVisible(comboBtn);
    EditBtn->setVisible(editBtn);
}

void TfrInspForm::RowPressed(int row) {
    SetItemIndex(row);
    Edit1->setFocus();
    // The time and the row of this press are recorded for PressIsDoubleClick.
    pressTime_.start();
    pressedRow_ = cur_;
}

bool TfrInspForm::PressIsDoubleClick(int row) {
    // Only another press on the same current row, within the system double-click interval, counts.
    if (row != cur_ || pressedRow_ != row || !pressTime_.isValid() ||
        pressTime_.elapsed() > QApplication::doubleClickInterval())
        return false;
    // The press record is used up so a third quick press starts over, and the flag makes the event
    // handlers drop Qt's own double-click that follows.
    pressTime_.invalidate();
    pressedRow_ = -1;
    swallowDoubleClick_ = true;
    return true;
}

void TfrInspForm::CommitText() {
    if (PropertiesHidden || committing_ || cur_ < 0 || cur_ >= RowCount()) return;
    const int row = cur_;
    const std::string typed = text::QStringToCp936(Edit1->text());
    // A property cannot lose its name.
    if (!(rows_[row].Name == "Name" && typed.empty())) rows_[row].Text = typed;
    Edit1->setModified(false);
    // Guards against re-entry while the owner applies the change; its exceptions are shown as an
    // error rather than passed on.
    committing_ = true;
    try {
        if (OnPropertyChanged) OnPropertyChanged(row);
    } catch (const std::exception& e) {
        ui::ShowMessage(this, ui::MsgKind::Error, Q(e.what()));
    }
    committing_ = false;
    // Picks the same row again, or row 0 when the rows shrank below it.
    SetItemIndex(row < RowCount() ? row : 0);
}

void TfrInspForm::ValueDoubleClick() {
    if (cur_ < 0 || PropertiesHidden) return;
    const TProp& row = rows_[cur_];
    // A row with an editor opens it instead of changing the value here.
    if (row.Editor) {
        EditBtnClick();
        return;
    }
    if (row.Type & frdtColor) {
        int32_t color = 0;
        try {
            // A value that cannot be read as an integer starts the dialog from 0.
            color = frInspValue(row).AsInteger();
        } catch (const std::exception&) {
        }
        const std::optional<QColor> chosen =
            ui::ChooseColor(this, gdi::ToQColor(static_cast<gdi::TColor>(color)));
        // Cancelling the colour dialog changes nothing.
        if (!chosen) return;
        Edit1->setText(Q(frColorText(static_cast<int32_t>(gdi::FromQColor(*chosen)))));
    } else if (row.Type & (frdtBoolean | frdtEnum)) {
        // Booleans and enums step to their next value on each double-click; other types ignore it.
        Edit1->setText(Q(frInspNextValue(row)));
    } else {
        return;
    }
    CommitText();
    Edit1->selectAll();
}

void TfrInspForm::EditBtnClick() {
    if (cur_ < 0) return;
    // The editor may rebuild the rows: it runs from a copy.
    const std::function<void()> editor = rows_[cur_].Editor;
    if (!editor) return;
    try {
        editor();
    } catch (const std::exception& e) {
        ui::ShowMessage(this, ui::MsgKind::Error, Q(e.what()));
    }
    Edit1->selectAll();
}

void TfrInspForm::ComboBtnClick() {
    if (cur_ < 0) return;
    // The button toggles: a second press closes the open list.
    if (LB1->isVisible()) {
        LB1->hide();
        return;
    }
    const TProp& row = rows_[cur_];
    const std::vector<std::string> items = frInspDropDownItems(row);
    if (items.empty()) return;
    QListWidget* list = LB1->ListBox();
    list->clear();
    int widest = 0;
    for (const std::string& item : items) {
        list->addItem(Q(item));
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(Q(item)));
        // The entry equal to the current value is preselected.
        if (item == row.Text) list->setCurrentRow(list->count() - 1);
    }
    const int visible = std::min<int>(8, static_cast<int>(items.size()));
    // At most 8 rows show; a longer list adds 16 pixels for its scroll bar. Example: the widest
    // item at 90 px over 12 items gives 114.
    const int width = widest + 8 + (items.size() > 8 ? 16 : 0);
    const QPoint below =
        PaintBox1->mapToGlobal(QPoint(SplitPos + 1, Edit1->geometry().bottom() + 2));
    const int rowsRight = PaintBox1->mapToGlobal(QPoint(PaintBox1->width(), 0)).x();
    // The list opens under the value, moved left if it would run past the panel's right edge, and
    // never left of the screen.
    int x = below.x() + width <= rowsRight ? below.x() : rowsRight - width;
    if (const QScreen* screen = this->screen()) x = std::max(x, screen->geometry().left());
    LB1->Popup(QPoint(x, below.y()), width, visible);
}

void TfrInspForm::LB1Click(int index) {
    QListWidget* list = LB1->ListBox();
    if (index < 0 || index >= list->count()) return;
    // The picked text is committed at once, as if typed and confirmed.
    Edit1->setText(list->item(index)->text());
    CommitText();
    Edit1->setFocus();
}

bool TfrInspForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Edit1) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            // Escape restores the stored value and clears the modified flag, so nothing is
            // committed.
            if (cur_ >= 0) Edit1->setText(Q(rows_[cur_].Text));
            Edit1->setModified(false);
            Edit1->selectAll();
            return true;
        case Qt::Key_Up:
            // Moving rows commits a modified text through SetItemIndex. The key is consumed even
            // at the first or last row.
            if (cur_ > 0) SetItemIndex(cur_ - 1);
            return true;
        case Qt::Key_Down:
            if (cur_ + 1 < RowCount()) SetItemIndex(cur_ + 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter opens the editor on editor rows and commits the text on the others.
            if (cur_ >= 0 && rows_[cur_].IsEditorRow())
                EditBtnClick();
            else
                CommitText();
            Edit1->selectAll();
            return true;
        default:
            break;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            PressIsDoubleClick(cur_)) {
            ValueDoubleClick();
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (std::exchange(swallowDoubleClick_, false)) return true;
        ValueDoubleClick();
        // Consumed in every case, so the line editor's own double-click handling never runs.
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrInspForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The panel follows the viewport's width, since the scroll area does not resize it.
    PaintBox1->resize(Box->viewport()->width(), std::max(1, RowCount()) * rowHeight_);
    LayoutRow();
    // Only unrolled heights of at least 31 are remembered as the height to unroll to.
    if (!rolledUp_ && height() >= 31) defaultHeight_ = height();
}

void TfrInspForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    // A tool window counts as active with its owner: only its own
    // activation puts the keys into the editor.
    if (QApplication::activeWindow() == this) {
        Edit1->setFocus();
        return;
    }
    // Activation moving to the drop-down list is not leaving, so the list stays open.
    if (QApplication::activePopupWidget() == LB1) return;
    LB1->hide();
    // Leaving keeps a typed text of a plain row.
    if (cur_ >= 0 && Edit1->isModified() && !rows_[cur_].HasDropDown() &&
        !rows_[cur_].IsEditorRow())
        CommitText();
}

void TfrInspForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Keeps the combo hidden when a rolled-up window is shown again.
    CB1->setVisible(!rolledUp_);
}

void TfrInspForm::RollUp(bool up) {
    if (up == rolledUp_) return;
    rolledUp_ = up;
    if (up) {
        defaultHeight_ = height();
        LB1->hide();
        CB1->hide();
        Box->hide();
        // The height is fixed to the button row plus the layout's margins, so it cannot be dragged
        // open.
        setFixedHeight(RollBtn->sizeHint().height() + 4);
    } else {
        // ItemsChanged resets the editor from the rows, so the typed text and its modified flag
        // are saved here and put back afterwards.
        const QString typed = Edit1->text();
        const bool modified = Edit1->isModified();
        // Lifts the fixed height set when rolling up.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        CB1->show();
        Box->show();
        resize(width(), defaultHeight_);
        ItemsChanged();
        Edit1->setText(typed);
        Edit1->setModified(modified);
    }
    RollBtn->setText(up ? QStringLiteral("\u25be") : QStringLiteral("\u25b4"));
    if (OnHeightChanged) OnHeightChanged();
}

void TfrInspForm::ShowInspector() {
    show();
    raise();
    // Showing always unrolls as well, so the properties are visible.
    RollUp(false);
}
