#pragma once
// The data dictionary editor: variables in categories, display aliases of
// data sets and fields, and aliases of band data sources. It works on copies
// of the report's three lists; OK replaces the report's lists with them.

#include <QDialog>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrDataDictionary;
class TfrReport;
class TfrVariables;
namespace ui {
class TfrComboEdit;
}

// What a node of the editor's trees stands for.
enum class TfrDictNode {
    Placeholder,   // "[无]": the empty variable tree, or fields not yet read
    Category,      // a variable category
    Variable,      // a variable of the category above it
    Root,          // the root of the alias and data-source trees
    DataSet,       // a data set listed in the field aliases
    Field,         // a field of such a data set, listed normally
    ExcludedField, // a field kept out of the field lists
    DataSource,    // a band data source listed in the band aliases
};

// The name part of a node text "Name {alias}": before the first "{", trimmed.
std::string frNodeBaseName(const std::string& nodeText);
// The alias part for editing: between the first "{" and "}", else the text.
std::string frNodeAlias(const std::string& nodeText);

class TfrDictForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrDictForm(TfrReport& report, QWidget* parent = nullptr);
    ~TfrDictForm() override;

    TfrReport* EditedReport;
    // The working copies of the dictionary's lists.
    std::unique_ptr<TfrVariables> Variables, FieldAliases, BandDatasources;
    // The node whose value or alias is being typed.
    QTreeWidgetItem* EditedNode = nullptr;
    // Set while the editor changes its own controls.
    bool UpdatingControls = false;

    QTabWidget* PageControl1;
    // Variables.
    QLabel *Label3, *Label4;
    QTreeWidget* VarTree;
    QComboBox* ValCombo;
    QListWidget* ValList;
    QCheckBox* ExprCB;
    ui::TfrComboEdit* ExprEdit;
    QToolButton *NewCategoryBtn, *NewVarBtn, *EditBtn, *DelBtn, *EditListBtn;
    // Field aliases.
    QLabel *Label1, *Label2;
    QTreeWidget* FieldAliasesTree;
    QListWidget* AllTablesLB;
    QGroupBox* GroupBox1;
    QLineEdit* Edit1;
    QCheckBox* CB1;
    QToolButton *frSpeedButton1, *frSpeedButton2, *frSpeedButton3, *frSpeedButton4;
    // Band data sources.
    QLabel *Label5, *Label6;
    QTreeWidget* BandDSTree;
    QListWidget* AllBandsLB;
    QGroupBox* GroupBox2;
    QLineEdit* Edit2;
    QToolButton *frSpeedButton5, *frSpeedButton6, *frSpeedButton7, *frSpeedButton8;
    QPushButton *Button1, *Button2; // OK, Cancel

    static TfrDictNode KindOf(const QTreeWidgetItem* node);

    // Variables tab.
    void BuildVarTree();
    void NewCategoryBtnClick();
    void NewVarBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void EditListBtnClick();
    void VarTreeChange();
    void ValComboClick();
    void ValListClick();
    // ExprEdit's text stored under the node it was typed for.
    void StoreExpression();

    // Field-alias tab.
    void BuildFieldAliases();
    void ExpandDataSetNode(QTreeWidgetItem* node);
    void FieldAliasesTreeClick();
    void Edit1Exit();
    void CB1Click();
    void AddDataSets(bool all); // ">" and ">>"
    void RemoveDataSet();       // "<"
    void RemoveAllDataSets();   // "<<"

    // Band data-source tab.
    void BuildBandSources();
    void BandDSTreeClick();
    void Edit2Exit();
    void AddBandSources(bool all); // ">" and ">>"
    void RemoveBandSource();       // "<"
    void RemoveAllBandSources();   // "<<"

    // OK: what is still being typed is kept, then the lists are replaced.
    void Button1Click();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfrDataDictionary& Dictionary() const;
    QTreeWidgetItem* AddVarNode(QTreeWidgetItem* parent, TfrDictNode kind, const std::string& text,
                                int at = -1);
    void EnterEmptyState();
    void LeaveEmptyState();
    bool InEmptyState() const;
    void StartRename(QTreeWidgetItem* node);
    void VarTreeEdited(QTreeWidgetItem* node);
    void ShowValue(const std::string& value);
    void FillValList();
    void SetExprChecked(bool checked);
    void ExprCBClick(bool checked);
    bool SystemVariablesChosen() const;
    void SelectValRow(int row);
    std::string FieldEntryKey(const QTreeWidgetItem* fieldNode) const;
    void ShowAliasNode(QTreeWidgetItem* node, const std::string& alias);

    QTreeWidgetItem* dataSetsRoot_ = nullptr;
    QTreeWidgetItem* bandsRoot_ = nullptr;
    QTreeWidgetItem* bandNode_ = nullptr; // the data-source node Edit2 shows
    QTreeWidgetItem* renaming_ = nullptr;
    std::string renameFrom_;
    bool settingValRow_ = false;
    bool shownOnce_ = false;
};

// The dictionary editor on the report, modal; mrOk when OK changed it.
int frEditDictionary(TfrReport& report, QWidget* parent = nullptr);
