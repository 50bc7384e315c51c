#pragma once
// The insert-fields tool: a dialog picks a data set, some of its fields and
// how to lay them out; the tool turns them into text objects (a header and
// a data memo each) and, when asked, the bands that print them.

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TfrDesignerForm;
namespace db {
class TADOQuery;
}

class TfrInsertFieldsForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrInsertFieldsForm(QWidget* parent = nullptr);

    QLabel* Label1;
    QComboBox* DatasetCB;
    QListWidget* FieldsL;
    QGroupBox* GroupBox1;
    QRadioButton *HorzRB, *VertRB;
    QCheckBox *HeaderCB, *BandCB;
    QPushButton *Button1, *Button2; // OK, Cancel
    // The data set of the row chosen; null when no component has its name.
    db::TADOQuery* ChosenDataSet = nullptr;

    // The selected field rows, in list order (CP936).
    std::vector<std::string> SelectedFields() const;

private:
    void DatasetCBChange();
};

// What the tool inserts.
struct TfrFieldInsertion {
    db::TADOQuery* DataSet = nullptr;
    std::string DataSetRow;          // as listed (an alias where there is one)
    std::vector<std::string> Fields; // as listed
    bool Horizontal = true;
    bool Headers = true;
    bool Bands = true;
};

// Places the fields on the designer's current page as one undo step.
void frInsertFields(TfrDesignerForm& designer, const TfrFieldInsertion& what);
// The tool: the dialog, then the insertion on OK (nothing on a dialog page).
void frInsertFieldsTool(TfrDesignerForm& designer);
