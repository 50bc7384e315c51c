/*
 * A modal dialog that edits three tables of a report's data dictionary on working copies:
 * variables grouped under categories, data-set and field aliases, and band data-source aliases.
 * The constructor copies each table and builds one tree per tab from it; every user action changes
 * only these copies and the widgets that show them. On OK, accept runs Button1Click, which first
 * flushes any text still pending in the expression box and the two alias boxes and then assigns
 * all three copies back to the dictionary. In the variables copy, a category is an entry whose
 * name starts with a blank; it owns the variables that follow it, up to the next category, and the
 * tree mirrors that order. EditedNode and bandNode_ record which node a box's text belongs to,
 * while the UpdatingControls and settingValRow_ flags keep handlers from reacting while the code
 * itself changes widgets.
 */
#include "report/designer/dict_form.h"

#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "platform/ui/combo_edit.h"
#include "platform/ui/placement.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/designer/expr_form.h"
#include "report/designer/picker_lists.h"
#include "report/designer/vared_form.h"
#include "report/engine/component_registry.h"
#include "report/model/data_dictionary.h"
#include "report/model/report.h"
#include "report/model/variables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

namespace {

// Each tree node stores its TfrDictNode kind in column 0 under this role; KindOf reads it back to
// decide what a handler may do with the node.
constexpr int kKindRole = Qt::UserRole;
// Upper bound on the "VariableN" names that NewVarBtnClick tries when it looks for an unused one.
constexpr int kMaxCandidates = 1000;

// Text crosses between Qt strings and the model's std::string in CP936 encoding, in both
// directions, through these two helpers.
QString Q(const std::string& cp936) {
    return text::Cp936ToQString(cp936);
}

std::string S(const QString& s) {
    return text::QStringToCp936(s);
}

// A null node gives an empty string, so callers can pass currentItem() without checking it first.
std::string NodeText(const QTreeWidgetItem* node) {
    return node ? S(node->text(0)) : std::string();
}

// A leading blank marks a category in the variables list: " Totals" is the category shown as
// Totals.
bool IsCategoryName(const std::string& name) {
    return !name.empty() && name[0] == ' ';
}

// Sets a flag for the life of the scope.
class Raise {
public:
    // The previous value is restored rather than cleared, so nested Raise objects on the same flag
    // keep it true until the outermost one ends.
    explicit Raise(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Raise() { flag_ = was_; }
    Raise(const Raise&) = delete;
    Raise& operator=(const Raise&) = delete;

private:
    bool& flag_;
    bool was_;
};

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                        int w = 24, int h = 22) {
    auto* b = ui::Place(new QToolButton(parent), name, x, y, w, h);
    b->setText(caption);
    return b;
}

QListWidget* MakeSourceList(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* list = ui::Place(new QListWidget(parent), name, x, y, w, h);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// Puts a name into a list kept in the string table's order.
void AddSorted(QListWidget& list, const std::string& name) {
    // Rebuilds the whole list: it reads the current rows, adds the name only if it is absent (a
    // duplicate is not added twice), sorts, and refills the widget.
    rtl::TStringList names;
    for (int i = 0; i < list.count(); ++i) names.Add(S(list.item(i)->text()));
    if (names.IndexOf(name) < 0) names.Add(name);
    names.Sort();
    frFillListWidget(list, names);
}

// The field names of a data set as the component gives them, sorted; none
// when it cannot be found or read.
rtl::TStringList DataSetFields(const std::string& dataSet) {
    // An empty hook, a false return and a thrown std::exception all produce the same result: an
    // empty list.
    rtl::TStringList names;
    const auto& read = frDictionaryHooks().GetFieldNames;
    try {
        if (!read || !read(dataSet, names)) names.Clear();
    } catch (const std::exception&) {
        names.Clear();
    }
    names.Sort();
    return names;
}

// A field's entry, written with or without quotes around the field.
int FieldEntryIndex(const TfrVariables& list, const std::string& key) {
    // Tries the key exactly as written first, e.g. Orders.Amount; if that is absent and the key
    // splits into data set and field, it tries Orders."Amount". Returns -1 when neither is found.
    const int plain = list.IndexOf(key);
    if (plain >= 0) return plain;
    std::string dataSet, field;
    if (!TfrDataDictionary::SplitFieldName(key, dataSet, field)) return -1;
    return list.IndexOf(dataSet + ".\"" + field + "\"");
}

QTreeWidgetItem* NewNode(QTreeWidgetItem* parent, const QString& text, TfrDictNode kind) {
    auto* node = new QTreeWidgetItem(parent, QStringList{text});
    node->setData(0, kKindRole, static_cast<int>(kind));
    return node;
}

// A listed data set: its fields are read when it is first expanded.
QTreeWidgetItem* NewDataSetNode(QTreeWidgetItem* root, const std::string& name) {
    // The placeholder child makes the node expandable without reading any fields;
    // ExpandDataSetNode replaces it with the real fields on the first expansion.
    QTreeWidgetItem* node = NewNode(root, Q(name), TfrDictNode::DataSet);
    NewNode(node, frResText(frsNoneRow), TfrDictNode::Placeholder);
    return node;
}

// Every node under the root goes back to the list by its name.
void ReturnAllNodes(QTreeWidgetItem& root, QListWidget& list) {
    // Always takes child 0, because deleting a node removes it from the root. The base name drops
    // any alias, so "Orders {Sales}" goes back to the list as "Orders".
    while (root.childCount() > 0) {
        QTreeWidgetItem* node = root.child(0);
        AddSorted(list, frNodeBaseName(NodeText(node)));
        delete node;
    }
}

// Moves the selected rows of a source list, in list order, to `add`; the
// row at the former focus index (or the one before) is selected after.
void MoveSelectedRows(QListWidget& list, bool all,
                      const std::function<void(const std::string&)>& add) {
    // The focus row is read before any removal. The index advances only past rows that are kept.
    // Example: with 5 rows, focus on 4 and rows 3 and 4 moved, 3 rows remain and the selected row
    // becomes min(4, 2) = 2; with no focus (-1) row 0 is selected.
    const int focus = list.currentRow();
    for (int i = 0; i < list.count();) {
        QListWidgetItem* item = list.item(i);
        if (all || item->isSelected()) {
            add(S(item->text()));
            delete list.takeItem(i);
        } else {
            ++i;
        }
    }
    list.clearSelection();
    if (list.count() == 0) return;
    const int at = std::min(std::max(focus, 0), list.count() - 1);
    list.setCurrentRow(at);
}

} // namespace

// Text before the first '{', trimmed: "Orders {Sales}" gives "Orders". Text without a brace is
// returned whole and untrimmed.
std::string frNodeBaseName(const std::string& nodeText) {
    const std::size_t brace = nodeText.find('{');
    return brace == std::string::npos ? nodeText : rtl::Trim(nodeText.substr(0, brace));
}

// Text between the first '{' and the first '}': "Orders {Sales}" gives "Sales". Without '{' the
// whole text comes back, so a node with no alias yields its plain name. Without a '}' after the
// '{', everything after the '{' is returned, so "a}b{c" gives "c".
std::string frNodeAlias(const std::string& nodeText) {
    const std::size_t open = nodeText.find('{');
    if (open == std::string::npos) return nodeText;
    const std::size_t close = nodeText.find('}');
    if (close == std::string::npos || close < open) return nodeText.substr(open + 1);
    return nodeText.substr(open + 1, close - open - 1);
}

// --- Creation -----------------------------------------------------------------

TfrDictForm::TfrDictForm(TfrReport& report, QWidget* parent)
    : QDialog(parent), EditedReport(&report), Variables(std::make_unique<TfrVariables>()),
      FieldAliases(std::make_unique<TfrVariables>()),
      BandDatasources(std::make_unique<TfrVariables>()) {
    setObjectName(QStringLiteral("TfrDictForm"));
    setWindowTitle(frResText(frsDictCaption));
    setSizeGripEnabled(true);
    resize(420, 340);

    // Tab index 0 is the variables page; showEvent selects it by that index.
    PageControl1 = ui::Place(new QTabWidget(this), "PageControl1", 4, 4, 412, 294);
    auto* tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("TabSheet1"));
    auto* tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("TabSheet2"));
    auto* tab3 = new QWidget;
    tab3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(tab1, frResText(frsDictVariablesTab));
    PageControl1->addTab(tab2, frResText(frsDictAliasesTab));
    PageControl1->addTab(tab3, frResText(frsDictBandSourcesTab));

    // Variables.
    Label3 = ui::PlaceLabel(tab1, "Label3", frResText(frsDictVariablesLabel), 4, 4);
    VarTree = ui::Place(new QTreeWidget(tab1), "VarTree", 4, 20, 190, 212);
    VarTree->setHeaderHidden(true);
    VarTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Label3->setBuddy(VarTree);
    NewCategoryBtn = MakeButton(tab1, "NewCategoryBtn", QStringLiteral("+C"), 4, 236);
    NewVarBtn = MakeButton(tab1, "NewVarBtn", QStringLiteral("+V"), 30, 236);
    EditBtn = MakeButton(tab1, "EditBtn", QStringLiteral("Ab"), 56, 236);
    DelBtn = MakeButton(tab1, "DelBtn", QStringLiteral("X"), 82, 236);
    EditListBtn = MakeButton(tab1, "EditListBtn", QStringLiteral("..."), 108, 236);
    const std::pair<QToolButton*, int> hints[] = {{NewCategoryBtn, frsDictNewCategoryHint},
                                                  {NewVarBtn, frsDictNewVariableHint},
                                                  {EditBtn, frsDictEditHint},
                                                  {DelBtn, frsDictDeleteHint},
                                                  {EditListBtn, frsDictEditListHint}};
    // Each button's tooltip text comes from the resource string table, paired with its button in
    // the array above.
    for (const auto& [button, hint] : hints) button->setToolTip(frResText(hint));
    Label4 = ui::PlaceLabel(tab1, "Label4", frResText(frsDictValueLabel), 200, 4);
    ValCombo = ui::Place(new QComboBox(tab1), "ValCombo", 200, 20, 200, 22);
    ValList = ui::Place(new QListWidget(tab1), "ValList", 200, 46, 200, 140);
    Label4->setBuddy(ValCombo);
    ExprCB = ui::Place(new QCheckBox(frResText(frsDictExpressionCheck), tab1), "ExprCB", 200, 192,
                       200, 17);
    ExprEdit = ui::Place(new ui::TfrComboEdit(tab1), "ExprEdit", 200, 212, 200, 21);
    ExprEdit->SetButtonHint(frResText(frsInsertExpressionHint));
    // The expression box starts disabled and is enabled only while ExprCB is checked;
    // SetExprChecked and ExprCBClick keep the two in step.
    ExprEdit->setEnabled(false);

    // Field aliases.
    Label1 = ui::PlaceLabel(tab2, "Label1", frResText(frsDictAllDataSets), 4, 4);
    AllTablesLB = MakeSourceList(tab2, "AllTablesLB", 4, 20, 150, 244);
    frSpeedButton1 = MakeButton(tab2, "frSpeedButton1", QStringLiteral(">"), 160, 40);
    frSpeedButton2 = MakeButton(tab2, "frSpeedButton2", QStringLiteral("<"), 160, 66);
    frSpeedButton3 = MakeButton(tab2, "frSpeedButton3", QStringLiteral(">>"), 160, 100);
    frSpeedButton4 = MakeButton(tab2, "frSpeedButton4", QStringLiteral("<<"), 160, 126);
    FieldAliasesTree = ui::Place(new QTreeWidget(tab2), "FieldAliasesTree", 190, 20, 210, 160);
    FieldAliasesTree->setHeaderHidden(true);
    FieldAliasesTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GroupBox1 = ui::Place(new QGroupBox(frResText(frsDictAppearance), tab2), "GroupBox1", 190, 184,
                          210, 80);
    Label2 = ui::PlaceLabel(GroupBox1, "Label2", frResText(frsDictAliasLabel), 8, 20);
    Edit1 = ui::Place(new QLineEdit(GroupBox1), "Edit1", 60, 16, 140, 21);
    Label2->setBuddy(Edit1);
    CB1 = ui::Place(new QCheckBox(frResText(frsDictExclude), GroupBox1), "CB1", 8, 48, 196, 17);

    // Band data sources.
    Label6 = ui::PlaceLabel(tab3, "Label6", frResText(frsDictAllDataSources), 4, 4);
    AllBandsLB = MakeSourceList(tab3, "AllBandsLB", 4, 20, 150, 244);
    frSpeedButton5 = MakeButton(tab3, "frSpeedButton5", QStringLiteral(">"), 160, 40);
    frSpeedButton6 = MakeButton(tab3, "frSpeedButton6", QStringLiteral("<"), 160, 66);
    frSpeedButton7 = MakeButton(tab3, "frSpeedButton7", QStringLiteral(">>"), 160, 100);
    frSpeedButton8 = MakeButton(tab3, "frSpeedButton8", QStringLiteral("<<"), 160, 126);
    BandDSTree = ui::Place(new QTreeWidget(tab3), "BandDSTree", 190, 20, 210, 180);
    BandDSTree->setHeaderHidden(true);
    BandDSTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GroupBox2 = ui::Place(new QGroupBox(frResText(frsDictAppearance), tab3), "GroupBox2", 190, 204,
                          210, 60);
    Label5 = ui::PlaceLabel(GroupBox2, "Label5", frResText(frsDictAliasLabel), 8, 24);
    Edit2 = ui::Place(new QLineEdit(GroupBox2), "Edit2", 60, 20, 140, 21);
    Label5->setBuddy(Edit2);

    frAddOkCancel(*this, 256, 306, true, Button1, Button2);

    // These widgets' key presses and focus changes are handled in eventFilter: Enter and Delete on
    // the trees, and storing the typed text when a box loses focus.
    for (QObject* watched : {static_cast<QObject*>(VarTree), static_cast<QObject*>(ExprEdit),
                             static_cast<QObject*>(FieldAliasesTree), static_cast<QObject*>(Edit1),
                             static_cast<QObject*>(BandDSTree), static_cast<QObject*>(Edit2)})
        watched->installEventFilter(this);

    connect(NewCategoryBtn, &QToolButton::clicked, this, [this] { NewCategoryBtnClick(); });
    connect(NewVarBtn, &QToolButton::clicked, this, [this] { NewVarBtnClick(); });
    connect(EditBtn, &QToolButton::clicked, this, [this] { EditBtnClick(); });
    connect(DelBtn, &QToolButton::clicked, this, [this] { DelBtnClick(); });
    connect(EditListBtn, &QToolButton::clicked, this, [this] { EditListBtnClick(); });
    connect(VarTree, &QTreeWidget::currentItemChanged, this, [this] { VarTreeChange(); });
    // itemChanged also fires when a node's data or text is set from code, which is why
    // VarTreeEdited acts only on the node recorded in renaming_ and AddVarNode blocks the tree's
    // signals.
    connect(VarTree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* node) { VarTreeEdited(node); });
    connect(ValCombo, qOverload<int>(&QComboBox::activated), this, [this] { ValComboClick(); });
    connect(ValList, &QListWidget::itemClicked, this, [this] { ValListClick(); });
    // currentRowChanged also fires when rows are set from code. FillValList and SelectValRow raise
    // settingValRow_ so that their changes do not write a value into the variable. itemClicked
    // covers a click on the row that is already current.
    connect(ValList, &QListWidget::currentRowChanged, this, [this] {
        if (!settingValRow_) ValListClick();
    });
    connect(ExprCB, &QCheckBox::toggled, this, [this](bool checked) { ExprCBClick(checked); });
    // The builder works on a copy of the text, and the box is changed only when the builder
    // returns true.
    connect(ExprEdit, &ui::TfrComboEdit::ButtonClick, this, [this] {
        std::string expression = S(ExprEdit->text());
        if (frRunExpressionBuilder(this, expression)) {
            ExprEdit->setText(Q(expression));
            ExprEdit->setFocus();
        }
    });

    // A data set's fields are read only when its node is first expanded.
    connect(FieldAliasesTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* node) { ExpandDataSetNode(node); });
    connect(FieldAliasesTree, &QTreeWidget::currentItemChanged, this,
            [this] { FieldAliasesTreeClick(); });
    connect(CB1, &QCheckBox::toggled, this, [this] {
        // CB1 is also set from code under UpdatingControls; only a user toggle should add or
        // remove an exclusion entry.
        if (!UpdatingControls) CB1Click();
    });
    connect(frSpeedButton1, &QToolButton::clicked, this, [this] { AddDataSets(false); });
    connect(AllTablesLB, &QListWidget::itemDoubleClicked, this, [this] { AddDataSets(false); });
    connect(frSpeedButton2, &QToolButton::clicked, this, [this] { RemoveDataSet(); });
    connect(frSpeedButton3, &QToolButton::clicked, this, [this] { AddDataSets(true); });
    connect(frSpeedButton4, &QToolButton::clicked, this, [this] { RemoveAllDataSets(); });

    connect(BandDSTree, &QTreeWidget::currentItemChanged, this, [this] { BandDSTreeClick(); });
    connect(frSpeedButton5, &QToolButton::clicked, this, [this] { AddBandSources(false); });
    connect(AllBandsLB, &QListWidget::itemDoubleClicked, this, [this] { AddBandSources(false); });
    connect(frSpeedButton6, &QToolButton::clicked, this, [this] { RemoveBandSource(); });
    connect(frSpeedButton7, &QToolButton::clicked, this, [this] { AddBandSources(true); });
    connect(frSpeedButton8, &QToolButton::clicked, this, [this] { RemoveAllBandSources(); });

    // Names are dragged between each tab's list and tree: the tree takes
    // drops from the list only, the list from the tree only.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(AllTablesLB),
                                    static_cast<QAbstractItemView*>(FieldAliasesTree),
                                    static_cast<QAbstractItemView*>(AllBandsLB),
                                    static_cast<QAbstractItemView*>(BandDSTree)}) {
        // Each view can start drags and accept drops on its viewport. eventFilter decides which
        // source may drop on which target and what the drop does.
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }

    // The working copies and what shows them.
    Variables->Assign(Dictionary().Variables);
    // Variables is copied from the dictionary here; FieldAliases and BandDatasources are copied
    // inside their own Build functions.
    BuildVarTree();
    BuildFieldAliases();
    BuildBandSources();
    rtl::TStringList dataSets;
    Dictionary().GetDataSetList(dataSets);
    for (int i = 0; i < dataSets.Count(); ++i) ValCombo->addItem(Q(dataSets[i]));
    // The system-variables entry is always last, after the data sets. SystemVariablesChosen,
    // ShowValue and the data-set loop in ShowValue rely on that position.
    ValCombo->addItem(frResText(frsSystemVariables));
    ValCombo->setCurrentIndex(0);
    FillValList();
    SetExprChecked(false);
    // Shows the value of the first node that BuildVarTree selected, while its signals were
    // blocked.
    VarTreeChange();
}

TfrDictForm::~TfrDictForm() = default;

// EditedReport is set from a reference in the constructor, so it is never null here.
TfrDataDictionary& TfrDictForm::Dictionary() const {
    return *EditedReport->Dictionary;
}

// A null node counts as a Placeholder, so handlers treat "nothing selected" the same as the
// empty-state row.
TfrDictNode TfrDictForm::KindOf(const QTreeWidgetItem* node) {
    return node ? static_cast<TfrDictNode>(node->data(0, kKindRole).toInt())
                : TfrDictNode::Placeholder;
}

void TfrDictForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Later shows keep whichever tab and focus the user left.
    if (shownOnce_) return;
    shownOnce_ = true;
    PageControl1->setCurrentIndex(0);
    VarTree->setFocus();
}

bool TfrDictForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
        event->type() == QEvent::Drop) {
        // Which view may drop on which, and what the drop does.
        struct Route {
            QWidget* target;
            QObject* source;
            std::function<void()> drop;
        };
        const Route routes[] = {
            {FieldAliasesTree->viewport(), AllTablesLB, [this] { AddDataSets(false); }},
            {AllTablesLB->viewport(), FieldAliasesTree, [this] { RemoveDataSet(); }},
            {BandDSTree->viewport(), AllBandsLB, [this] { AddBandSources(false); }},
            {AllBandsLB->viewport(), BandDSTree, [this] { RemoveBandSource(); }},
        };
        // Only the four viewports listed in routes are handled. A drag from any other source is
        // ignored and swallowed. DragEnter and DragMove are accepted so the cursor shows that a
        // drop is allowed, and only Drop runs the action. The action uses the source's current
        // selection, not the drag's data.
        for (const Route& route : routes) {
            if (watched != route.target) continue;
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->source() != route.source) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop) route.drop();
            return true;
        }
    }
    // Focusing the expression box binds it to the current variable; on focus loss StoreExpression
    // writes the text to that variable and unbinds it.
    if (event->type() == QEvent::FocusIn && watched == ExprEdit) {
        EditedNode = VarTree->currentItem();
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == ExprEdit) StoreExpression();
        if (watched == Edit1) Edit1Exit();
        if (watched == Edit2) Edit2Exit();
    } else if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<QKeyEvent&>(*event);
        const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
        // While a name is typed in place the keys go to its box, not here.
        if (watched == VarTree) {
            // The comma operator runs the handler and then returns true, so the tree never sees
            // the key.
            if (enter) return EditBtnClick(), true;
            if (key.key() == Qt::Key_Delete) return DelBtnClick(), true;
            if (key.key() == Qt::Key_Insert) {
                // Ctrl+Insert, no selection, or the empty state creates a category, because a
                // variable needs a category to go into; otherwise Insert adds a variable.
                if ((key.modifiers() & Qt::ControlModifier) || !VarTree->currentItem() ||
                    InEmptyState())
                    NewCategoryBtnClick();
                else
                    NewVarBtnClick();
                return true;
            }
        }
        // Enter moves focus between each tree and its alias box. The box's FocusOut then stores
        // the typed alias through Edit1Exit or Edit2Exit.
        if (watched == FieldAliasesTree && enter) return Edit1->setFocus(), true;
        if (watched == FieldAliasesTree && key.key() == Qt::Key_Space) {
            // Space toggles exclusion only on field nodes, because CB1 is enabled only for those.
            if (CB1->isEnabled()) CB1->toggle();
            return true;
        }
        if (watched == Edit1 && enter) return FieldAliasesTree->setFocus(), true;
        if (watched == BandDSTree && enter) return Edit2->setFocus(), true;
        if (watched == Edit2 && enter) return BandDSTree->setFocus(), true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- Variables ------------------------------------------------------------------

QTreeWidgetItem* TfrDictForm::AddVarNode(QTreeWidgetItem* parent, TfrDictNode kind,
                                         const std::string& text, int at) {
    // Only categories and variables can be renamed in place; a placeholder is never editable.
    // Signals are blocked so that inserting the node triggers neither VarTreeEdited nor
    // VarTreeChange. A negative at appends the node.
    auto* node = new QTreeWidgetItem(QStringList{Q(text)});
    node->setData(0, kKindRole, static_cast<int>(kind));
    if (kind == TfrDictNode::Category || kind == TfrDictNode::Variable)
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    QSignalBlocker quiet(VarTree);
    if (parent)
        parent->insertChild(at < 0 ? parent->childCount() : at, node);
    else
        VarTree->insertTopLevelItem(at < 0 ? VarTree->topLevelItemCount() : at, node);
    return node;
}

bool TfrDictForm::InEmptyState() const {
    // The empty state is exactly one top-level placeholder row, with no categories.
    return VarTree->topLevelItemCount() == 1 &&
           KindOf(VarTree->topLevelItem(0)) == TfrDictNode::Placeholder;
}

void TfrDictForm::EnterEmptyState() {
    {
        // The blocker is scoped to the clear only. The later setCurrentItem still signals, and
        // VarTreeChange then sees the placeholder.
        QSignalBlocker quiet(VarTree);
        VarTree->clear();
    }
    EditedNode = nullptr;
    AddVarNode(nullptr, TfrDictNode::Placeholder, LoadResourceString(frsNoneRow));
    VarTree->setRootIsDecorated(false);
    ExprCB->setEnabled(false);
    VarTree->setCurrentItem(VarTree->topLevelItem(0));
}

void TfrDictForm::LeaveEmptyState() {
    // Does nothing unless the placeholder is showing, so callers may call it before every
    // insertion of a category.
    if (!InEmptyState()) return;
    {
        QSignalBlocker quiet(VarTree);
        VarTree->clear();
    }
    VarTree->setRootIsDecorated(true);
    ExprCB->setEnabled(true);
}

void TfrDictForm::BuildVarTree() {
    {
        QSignalBlocker quiet(VarTree);
        VarTree->clear();
    }
    EditedNode = nullptr;
    // The previous nodes have just been deleted, so any pending rename pointer would dangle.
    renaming_ = nullptr;
    QTreeWidgetItem* category = nullptr;
    for (int i = 0; i < Variables->Count(); ++i) {
        const std::string& name = Variables->Name(i);
        // Variables that come before the first category stay in the copy but get no node, because
        // category is still null.
        if (IsCategoryName(name))
            category = AddVarNode(nullptr, TfrDictNode::Category, name.substr(1));
        else if (category)
            AddVarNode(category, TfrDictNode::Variable, name);
    }
    if (VarTree->topLevelItemCount() == 0) {
        EnterEmptyState();
        return;
    }
    VarTree->setRootIsDecorated(true);
    VarTree->expandAll();
    VarTree->setCurrentItem(VarTree->topLevelItem(0));
}

void TfrDictForm::StartRename(QTreeWidgetItem* node) {
    renaming_ = node;
    // renameFrom_ holds the shown name (without the category blank), both to find the entry in
    // VarTreeEdited and to restore the text if the new name is refused.
    renameFrom_ = NodeText(node);
    VarTree->editItem(node);
}

void TfrDictForm::NewCategoryBtnClick() {
    StoreExpression();
    LeaveEmptyState();
    const std::string name = frNewCategoryName(*Variables);
    // The category is appended as the last entry, so it owns no variables until some are added.
    Variables->Insert(Variables->Count(), " " + name, rtl::TVariant(std::string()));
    QTreeWidgetItem* node = AddVarNode(nullptr, TfrDictNode::Category, name);
    VarTree->setCurrentItem(node);
    StartRename(node);
}

void TfrDictForm::NewVarBtnClick() {
    QTreeWidgetItem* selected = VarTree->currentItem();
    if (!selected || InEmptyState()) return;
    StoreExpression();
    // A variable's category is its parent node; a selected category is used as is.
    QTreeWidgetItem* category =
        KindOf(selected) == TfrDictNode::Variable ? selected->parent() : selected;
    std::string name;
    // Takes the first unused name, starting at Variable1; if every candidate is taken, the loop
    // ends on Variable1000.
    for (int n = 1; n <= kMaxCandidates; ++n) {
        name = "Variable" + std::to_string(n);
        if (!Variables->Contains(name)) break;
    }
    // The new variable is inserted before the next category's entry, i.e. at the end of its own
    // block. Example: in [" A", "x", " B"], adding to A gives next = 2 and [" A", "x",
    // "Variable1", " B"]. If the category's entry is not found, the variable is appended.
    const int own = Variables->IndexOf(" " + NodeText(category));
    int next = -1;
    for (int i = own + 1; own >= 0 && i < Variables->Count(); ++i)
        if (IsCategoryName(Variables->Name(i))) {
            next = i;
            break;
        }
    Variables->Insert(next >= 0 ? next : Variables->Count(), name, rtl::TVariant(std::string()));
    QTreeWidgetItem* node = AddVarNode(category, TfrDictNode::Variable, name);
    category->setExpanded(true);
    VarTree->setCurrentItem(node);
    StartRename(node);
}

void TfrDictForm::EditBtnClick() {
    QTreeWidgetItem* node = VarTree->currentItem();
    if (!node || InEmptyState()) return;
    StartRename(node);
}

void TfrDictForm::VarTreeEdited(QTreeWidgetItem* node) {
    // Any other itemChanged, such as a text set from code, is not a rename and is skipped.
    if (node != renaming_) return;
    renaming_ = nullptr;
    const bool variable = KindOf(node) == TfrDictNode::Variable;
    const std::string typed = NodeText(node);
    const std::string oldName = variable ? renameFrom_ : " " + renameFrom_;
    const std::string newName = variable ? typed : " " + typed;
    const int own = Variables->IndexOf(oldName);
    // An empty name, or one with a leading blank (read back as a category,
    // or as a variable from the list editor), would change what the entry is.
    bool refused = own < 0 || rtl::Trim(typed).empty() || typed[0] == ' ';
    // The duplicate check is case-insensitive and skips the entry being renamed, so "x" can be
    // renamed to "X".
    for (int i = 0; !refused && i < Variables->Count(); ++i)
        refused = i != own && rtl::SameText(Variables->Name(i), newName);
    if (refused) {
        // The old text is restored with signals blocked so the restore does not re-enter this
        // handler.
        QSignalBlocker quiet(VarTree);
        node->setText(0, Q(renameFrom_));
        return;
    }
    Variables->SetName(own, newName);
}

void TfrDictForm::DelBtnClick() {
    QTreeWidgetItem* node = VarTree->currentItem();
    if (!node || InEmptyState()) return;
    // EditedNode is cleared if it is this node or a child of it, because the delete below frees
    // those nodes.
    if (EditedNode == node || (EditedNode && EditedNode->parent() == node)) EditedNode = nullptr;
    renaming_ = nullptr;
    if (KindOf(node) == TfrDictNode::Category) {
        // Deleting a category removes its entry and then every following entry up to the next
        // category, i.e. the variables it owns.
        const int at = Variables->IndexOf(" " + NodeText(node));
        if (at >= 0) {
            Variables->Delete(at);
            while (at < Variables->Count() && !IsCategoryName(Variables->Name(at)))
                Variables->Delete(at);
        }
    } else {
        const int at = Variables->IndexOf(NodeText(node));
        if (at >= 0) Variables->Delete(at);
    }
    delete node;
    if (VarTree->topLevelItemCount() == 0) EnterEmptyState();
    // Qt moves the current item after the delete, and the value controls are refreshed for the new
    // one.
    VarTreeChange();
}

void TfrDictForm::EditListBtnClick() {
    StoreExpression();
    TfrVaredForm editor(*Variables, this);
    // The tree is rebuilt from the copy only when the list editor is accepted.
    if (editor.exec() == QDialog::Accepted) BuildVarTree();
    if (VarTree->topLevelItemCount() > 0) VarTree->setCurrentItem(VarTree->topLevelItem(0));
    VarTreeChange();
}

bool TfrDictForm::SystemVariablesChosen() const {
    // The last combo entry is always system variables, as added in the constructor.
    return ValCombo->currentIndex() == ValCombo->count() - 1;
}

void TfrDictForm::FillValList() {
    // Raising settingValRow_ keeps the refill's row changes from being taken as a user choice.
    Raise busy(settingValRow_);
    ValList->clear();
    // Row 0 is always the none row, so data row r of the combo's list shows at row r + 1.
    ValList->addItem(frResText(frsNoneRow));
    rtl::TStringList rows;
    if (SystemVariablesChosen()) {
        for (int row = 0; row < kListedSystemVariables; ++row)
            rows.Add(frSystemVariableCaption(row));
    } else if (ValCombo->currentIndex() >= 0) {
        try {
            // A field list that throws leaves only the none row.
            Dictionary().GetFieldList(S(ValCombo->currentText()), rows);
        } catch (const std::exception&) {
            rows.Clear();
        }
    }
    for (int i = 0; i < rows.Count(); ++i) ValList->addItem(Q(rows[i]));
}

void TfrDictForm::SelectValRow(int row) {
    Raise busy(settingValRow_);
    ValList->setCurrentRow(row);
}

void TfrDictForm::ValComboClick() {
    FillValList();
}

void TfrDictForm::SetExprChecked(bool checked) {
    // UpdatingControls makes ExprCBClick, which runs on toggled, skip its user path and leave the
    // stored value alone.
    Raise updating(UpdatingControls);
    ExprCB->setChecked(checked);
    ExprEdit->setEnabled(checked);
    if (!checked) ExprEdit->clear();
}

// Handles a user toggle. Checking it focuses the box and selects the none row. Unchecking it
// clears the box, selects none, and sets the current variable's value to empty.
void TfrDictForm::ExprCBClick(bool checked) {
    ExprEdit->setEnabled(checked);
    if (checked) {
        if (UpdatingControls) return;
        if (!VarTree->hasFocus()) ExprEdit->setFocus();
        SelectValRow(0);
        return;
    }
    ExprEdit->clear();
    if (UpdatingControls) return;
    SelectValRow(0);
    QTreeWidgetItem* node = VarTree->currentItem();
    if (KindOf(node) == TfrDictNode::Variable)
        Variables->SetVariable(NodeText(node), rtl::TVariant(std::string()));
    if (EditedNode == node) EditedNode = nullptr;
}

void TfrDictForm::StoreExpression() {
    // Writes only when a node is bound and the box is enabled, and unbinds the node afterwards.
    // Callers run it before anything can change the selection or the node.
    if (!EditedNode || !ExprEdit->isEnabled()) return;
    if (KindOf(EditedNode) == TfrDictNode::Variable)
        Variables->SetVariable(NodeText(EditedNode), rtl::TVariant(S(ExprEdit->text())));
    EditedNode = nullptr;
}

void TfrDictForm::VarTreeChange() {
    if (UpdatingControls) return;
    StoreExpression();
    QTreeWidgetItem* node = VarTree->currentItem();
    const TfrDictNode kind = KindOf(node);
    // Only a variable can hold an expression. A category also unchecks the box; the placeholder
    // leaves it as it was.
    ExprCB->setEnabled(kind == TfrDictNode::Variable);
    if (kind != TfrDictNode::Variable) {
        if (kind == TfrDictNode::Category) SetExprChecked(false);
        return;
    }
    // Typing into the box from here on is for this variable.
    if (ExprEdit->hasFocus()) EditedNode = node;
    // The stored value chooses which of the three ways the value is shown.
    ShowValue(Variables->GetVariable(NodeText(node)).AsString());
}

// A value with a dot is split at the last dot and its data set is matched, case-insensitively,
// against the real names of the combo's data-set entries. If none matches, the value is tested as
// a listed system variable, then shown as an expression if it is not blank. A blank value selects
// the none row.
void TfrDictForm::ShowValue(const std::string& value) {
    const TfrDataDictionary& dictionary = Dictionary();
    const std::size_t dot = value.rfind('.');
    if (dot != std::string::npos) {
        const std::string dataSet = value.substr(0, dot);
        std::string field = value.substr(dot + 1);
        for (int row = 0; row + 1 < ValCombo->count(); ++row) {
            if (!rtl::SameText(dictionary.RealDataSetName(S(ValCombo->itemText(row))), dataSet))
                continue;
            ValCombo->setCurrentIndex(row);
            FillValList();
            if (!field.empty() && field[0] == '"')
                field = field.size() >= 2 ? field.substr(1, field.size() - 2) : std::string();
            int found = 0;
            // found stays 0, the none row, when no field matches.
            for (int r = 1; r < ValList->count() && !found; ++r)
                if (rtl::SameText(dictionary.RealFieldName(S(ValList->item(r)->text())), field))
                    found = r;
            SelectValRow(found);
            SetExprChecked(false);
            return;
        }
    }
    if (!rtl::Trim(value).empty()) {
        const int row = frListedSystemVariableRow(value);
        if (row >= 0) {
            ValCombo->setCurrentIndex(ValCombo->count() - 1);
            FillValList();
            // System variable rows are shifted by one because of the none row.
            SelectValRow(row + 1);
            SetExprChecked(false);
            return;
        }
        SetExprChecked(true);
        ExprEdit->setText(Q(value));
        SelectValRow(0);
        return;
    }
    SelectValRow(0);
    SetExprChecked(false);
}

void TfrDictForm::ValListClick() {
    QTreeWidgetItem* node = VarTree->currentItem();
    if (KindOf(node) != TfrDictNode::Variable) return;
    // Picking a row replaces any expression: the box is unchecked and unbound before the new value
    // is written.
    SetExprChecked(false);
    if (EditedNode == node) EditedNode = nullptr;
    const int row = ValList->currentRow();
    std::string value;
    // Row 0 stores an empty value. A system row stores that variable's name. A field row stores a
    // reference built from the real data-set and field names.
    if (row > 0 && SystemVariablesChosen()) {
        value = frListedSystemVariableName(row - 1);
    } else if (row > 0) {
        const TfrDataDictionary& dictionary = Dictionary();
        value = frFieldReference(dictionary.RealDataSetName(S(ValCombo->currentText())),
                                 dictionary.RealFieldName(S(ValList->item(row)->text())));
    }
    Variables->SetVariable(NodeText(node), rtl::TVariant(value));
}

// --- Field aliases --------------------------------------------------------------

void TfrDictForm::ShowAliasNode(QTreeWidgetItem* node, const std::string& alias) {
    // The text is rebuilt from the base name, so repeated calls do not stack braces: "Orders {A}"
    // given alias B becomes "Orders {B}".
    const std::string base = frNodeBaseName(NodeText(node));
    node->setText(0, Q(alias.empty() ? base : base + " {" + alias + "}"));
}

void TfrDictForm::BuildFieldAliases() {
    // Only data sets with an entry in the aliases copy go into the tree; the rest go to
    // AllTablesLB. A name whose component cannot be found, or whose data set is disabled, is shown
    // in neither.
    FieldAliases->Assign(Dictionary().FieldAliases);
    {
        QSignalBlocker quiet(FieldAliasesTree);
        FieldAliasesTree->clear();
    }
    AllTablesLB->clear();
    dataSetsRoot_ = NewNode(nullptr, frResText(frsDictDataSetsRoot), TfrDictNode::Root);
    FieldAliasesTree->addTopLevelItem(dataSetsRoot_);
    rtl::TStringList names;
    // An empty hook leaves no names, so both the tree and the list stay empty.
    if (const auto& enumerate = frDictionaryHooks().EnumerateDataSets) enumerate(false, names);
    names.Sort();
    rtl::TStringList unlisted;
    for (int i = 0; i < names.Count(); ++i) {
        const std::string& name = names[i];
        if (!FindComponentByPath(ReportOwner(), name) || !Dictionary().IsDataSetEnabled(name))
            continue;
        const int at = FieldAliases->IndexOf(name);
        if (at < 0) {
            unlisted.Add(name);
            continue;
        }
        ShowAliasNode(NewDataSetNode(dataSetsRoot_, name), FieldAliases->Value(at).AsString());
    }
    frFillListWidget(*AllTablesLB, unlisted);
    dataSetsRoot_->setExpanded(true);
    FieldAliasesTree->setCurrentItem(dataSetsRoot_);
}

void TfrDictForm::ExpandDataSetNode(QTreeWidgetItem* node) {
    // Only a data set whose sole child is the placeholder is filled, so expanding it again does
    // nothing.
    if (KindOf(node) != TfrDictNode::DataSet || node->childCount() != 1 ||
        KindOf(node->child(0)) != TfrDictNode::Placeholder)
        return;
    delete node->takeChild(0);
    const std::string base = frNodeBaseName(NodeText(node));
    const rtl::TStringList fields = DataSetFields(base);
    for (int i = 0; i < fields.Count(); ++i) {
        const int at = FieldEntryIndex(*FieldAliases, base + "." + fields[i]);
        const std::string alias = at >= 0 ? FieldAliases->Value(at).AsString() : std::string();
        // A field with an entry but an empty alias is shown as excluded; a field without an entry,
        // or with a non-empty alias, is a normal field.
        ShowAliasNode(
            NewNode(node, Q(fields[i]),
                    at >= 0 && alias.empty() ? TfrDictNode::ExcludedField : TfrDictNode::Field),
            alias);
    }
}

std::string TfrDictForm::FieldEntryKey(const QTreeWidgetItem* fieldNode) const {
    // The key is "DataSet.Field" built from the base names, without the aliases shown in the tree.
    return frNodeBaseName(NodeText(fieldNode->parent())) + "." +
           frNodeBaseName(NodeText(fieldNode));
}

void TfrDictForm::FieldAliasesTreeClick() {
    // Any pending alias is stored first, while EditedNode still points to the node it was typed
    // for.
    if (Edit1->isModified()) Edit1Exit();
    QTreeWidgetItem* node = FieldAliasesTree->currentItem();
    const TfrDictNode kind = KindOf(node);
    {
        Raise updating(UpdatingControls);
        const bool field = kind == TfrDictNode::Field || kind == TfrDictNode::ExcludedField;
        CB1->setEnabled(field);
        CB1->setChecked(kind == TfrDictNode::ExcludedField);
    }
    // For a node without an alias, frNodeAlias returns the plain name, so the box shows that name.
    // Marking the box unmodified keeps that name from being saved as an alias.
    Edit1->setText(kind == TfrDictNode::Root || !node ? QString() : Q(frNodeAlias(NodeText(node))));
    Edit1->setModified(false);
    EditedNode = node;
}

void TfrDictForm::Edit1Exit() {
    QTreeWidgetItem* node = EditedNode;
    const TfrDictNode kind = KindOf(node);
    // Acts only when the box was edited and the bound node is a data set or field in this tree;
    // the root and the placeholder carry no alias.
    if (!Edit1->isModified() || !node || node->treeWidget() != FieldAliasesTree ||
        kind == TfrDictNode::Root || kind == TfrDictNode::Placeholder)
        return;
    Edit1->setModified(false);
    const std::string alias = S(Edit1->text());
    if (kind == TfrDictNode::DataSet) {
        // A data set's entry stays even when the alias is empty, because that entry is what keeps
        // the data set in the tree.
        FieldAliases->SetVariable(frNodeBaseName(NodeText(node)), rtl::TVariant(alias));
        ShowAliasNode(node, alias);
        return;
    }
    const std::string key = FieldEntryKey(node);
    const int at = FieldEntryIndex(*FieldAliases, key);
    if (alias.empty()) {
        // A field shown normally keeps being listed: its alias entry goes.
        // Only the exclusion box keeps a field out of the lists.
        if (kind == TfrDictNode::Field && at >= 0) FieldAliases->Delete(at);
        // An excluded field with an empty alias keeps its empty entry, so it stays excluded.
        ShowAliasNode(node, alias);
        return;
    }
    if (at >= 0)
        FieldAliases->SetValue(at, rtl::TVariant(alias));
    else
        FieldAliases->SetVariable(key, rtl::TVariant(alias));
    // An alias lists the field again.
    node->setData(0, kKindRole, static_cast<int>(TfrDictNode::Field));
    // The new alias is shown at once; the exclusion box is unchecked only if this node is still
    // the current one.
    ShowAliasNode(node, alias);
    if (FieldAliasesTree->currentItem() == node) {
        Raise updating(UpdatingControls);
        CB1->setChecked(false);
    }
}

void TfrDictForm::CB1Click() {
    QTreeWidgetItem* node = FieldAliasesTree->currentItem();
    const TfrDictNode kind = KindOf(node);
    // Only field nodes can be excluded.
    if (kind != TfrDictNode::Field && kind != TfrDictNode::ExcludedField) return;
    const std::string key = FieldEntryKey(node);
    const int at = FieldEntryIndex(*FieldAliases, key);
    // Toggling exclusion on an excluded field deletes its entry. On a normal field it writes an
    // empty value, replacing any alias. Either way the alias shown is dropped.
    if (kind == TfrDictNode::ExcludedField) {
        if (at >= 0) FieldAliases->Delete(at);
        node->setData(0, kKindRole, static_cast<int>(TfrDictNode::Field));
    } else {
        if (at >= 0)
            FieldAliases->SetValue(at, rtl::TVariant(std::string()));
        else
            FieldAliases->SetVariable(key, rtl::TVariant(std::string()));
        node->setData(0, kKindRole, static_cast<int>(TfrDictNode::ExcludedField));
    }
    ShowAliasNode(node, {});
    // After the toggle the box shows the plain name, unmodified, so it is not stored as an alias.
    Edit1->setText(Q(NodeText(node)));
    Edit1->setModified(false);
}

void TfrDictForm::AddDataSets(bool all) {
    // A pending alias is stored before the nodes change.
    if (Edit1->isModified()) Edit1Exit();
    MoveSelectedRows(*AllTablesLB, all, [this](const std::string& name) {
        NewDataSetNode(dataSetsRoot_, name);
        // Each moved name gets an empty-alias entry, which keeps it in the tree the next time the
        // tree is built.
        FieldAliases->SetVariable(name, rtl::TVariant(std::string()));
    });
    dataSetsRoot_->setExpanded(true);
    FieldAliasesTree->setCurrentItem(dataSetsRoot_);
}

void TfrDictForm::RemoveDataSet() {
    QTreeWidgetItem* node = FieldAliasesTree->currentItem();
    if (KindOf(node) != TfrDictNode::DataSet) return;
    if (Edit1->isModified()) Edit1Exit();
    EditedNode = nullptr;
    const std::string name = frNodeBaseName(NodeText(node));
    // Every entry of the data set goes, whether or not its fields can be
    // read now: entries left behind would come back with the data set.
    const std::string prefix = name + ".";
    // Runs backwards so each Delete leaves the unvisited indices in place. It matches the name
    // itself and entries that start with "name." in any case: "Orders" and "Orders.Amount" go,
    // "OrdersX.Amount" stays.
    for (int i = FieldAliases->Count() - 1; i >= 0; --i) {
        const std::string& entry = FieldAliases->Name(i);
        if (rtl::SameText(entry, name) ||
            (entry.size() > prefix.size() && rtl::SameText(entry.substr(0, prefix.size()), prefix)))
            FieldAliases->Delete(i);
    }
    AddSorted(*AllTablesLB, name);
    delete node;
    // Refreshes the box and the exclusion check for whichever node is current after the delete.
    FieldAliasesTreeClick();
}

void TfrDictForm::RemoveAllDataSets() {
    EditedNode = nullptr;
    // Pending alias text is discarded, not stored, since every entry is about to be cleared.
    Edit1->setModified(false);
    ReturnAllNodes(*dataSetsRoot_, *AllTablesLB);
    FieldAliases->Clear();
    FieldAliasesTree->setCurrentItem(dataSetsRoot_);
    FieldAliasesTreeClick();
}

// --- Band data sources -----------------------------------------------------------

void TfrDictForm::BuildBandSources() {
    BandDatasources->Assign(Dictionary().BandDatasources);
    {
        QSignalBlocker quiet(BandDSTree);
        BandDSTree->clear();
    }
    bandsRoot_ = NewNode(nullptr, frResText(frsDictDataSourcesRoot), TfrDictNode::Root);
    BandDSTree->addTopLevelItem(bandsRoot_);
    rtl::TStringList names;
    if (const auto& enumerate = frDictionaryHooks().EnumerateDataSets) enumerate(true, names);
    names.Sort();
    rtl::TStringList unlisted;
    for (int i = 0; i < names.Count(); ++i) {
        // Unlike data sets, band sources are not filtered by component or enabled state; any name
        // with an entry is listed.
        const int at = BandDatasources->IndexOf(names[i]);
        if (at < 0) {
            unlisted.Add(names[i]);
            continue;
        }
        ShowAliasNode(NewNode(bandsRoot_, Q(names[i]), TfrDictNode::DataSource),
                      BandDatasources->Value(at).AsString());
    }
    frFillListWidget(*AllBandsLB, unlisted);
    BandDSTree->expandAll();
    BandDSTree->setCurrentItem(bandsRoot_);
}

void TfrDictForm::BandDSTreeClick() {
    // Any pending alias is stored for the previous source before bandNode_ moves to the new node.
    if (Edit2->isModified()) Edit2Exit();
    QTreeWidgetItem* node = BandDSTree->currentItem();
    Edit2->setText(KindOf(node) == TfrDictNode::DataSource ? Q(frNodeAlias(NodeText(node)))
                                                           : QString());
    Edit2->setModified(false);
    // bandNode_ is the node that Edit2's text belongs to until the next selection.
    bandNode_ = node;
}

void TfrDictForm::Edit2Exit() {
    if (!Edit2->isModified() || KindOf(bandNode_) != TfrDictNode::DataSource) return;
    Edit2->setModified(false);
    const std::string alias = S(Edit2->text());
    // An empty alias is stored as an empty value, and the source stays listed.
    BandDatasources->SetVariable(frNodeBaseName(NodeText(bandNode_)), rtl::TVariant(alias));
    ShowAliasNode(bandNode_, alias);
}

void TfrDictForm::AddBandSources(bool all) {
    if (Edit2->isModified()) Edit2Exit();
    MoveSelectedRows(*AllBandsLB, all, [this](const std::string& name) {
        NewNode(bandsRoot_, Q(name), TfrDictNode::DataSource);
        // Each moved source gets an empty-alias entry, which keeps it listed on the next build.
        BandDatasources->SetVariable(name, rtl::TVariant(std::string()));
    });
    bandsRoot_->setExpanded(true);
    BandDSTree->setCurrentItem(bandsRoot_);
}

void TfrDictForm::RemoveBandSource() {
    QTreeWidgetItem* node = BandDSTree->currentItem();
    if (KindOf(node) != TfrDictNode::DataSource) return;
    if (Edit2->isModified()) Edit2Exit();
    // The node is deleted below, so it must not stay bound to the box.
    bandNode_ = nullptr;
    const std::string name = frNodeBaseName(NodeText(node));
    const int at = BandDatasources->IndexOf(name);
    if (at >= 0) BandDatasources->Delete(at);
    AddSorted(*AllBandsLB, name);
    delete node;
    BandDSTreeClick();
}

void TfrDictForm::RemoveAllBandSources() {
    bandNode_ = nullptr;
    // Pending text is discarded, since every entry is about to be cleared.
    Edit2->setModified(false);
    ReturnAllNodes(*bandsRoot_, *AllBandsLB);
    BandDatasources->Clear();
    BandDSTree->setCurrentItem(bandsRoot_);
    BandDSTreeClick();
}

// --- OK ---------------------------------------------------------------------------

void TfrDictForm::Button1Click() {
    // Enter presses OK without taking the focus from a box: what was typed
    // there is kept first.
    if (!EditedNode && ExprEdit->isEnabled()) EditedNode = VarTree->currentItem();
    // Edit1Exit and Edit2Exit do nothing unless their boxes were edited.
    StoreExpression();
    Edit1Exit();
    Edit2Exit();
    TfrDataDictionary& dictionary = Dictionary();
    // All three copies go back only here; closing the dialog any other way leaves the dictionary
    // as it was.
    dictionary.Variables.Assign(*Variables);
    dictionary.FieldAliases.Assign(*FieldAliases);
    dictionary.BandDatasources.Assign(*BandDatasources);
}

void TfrDictForm::accept() {
    // The copies are written back before the dialog closes with Accepted.
    Button1Click();
    QDialog::accept();
}

int frEditDictionary(TfrReport& report, QWidget* parent) {
    // The dialog lives on the stack for the length of the modal loop; mrOk is returned only for an
    // accepted close.
    TfrDictForm form(report, parent);
    return form.exec() == QDialog::Accepted ? mrOk : mrCancel;
}
