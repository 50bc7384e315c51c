#pragma once
// The object inspector: a tool window of the designer listing the
// properties of the selected objects (or of the page) as name/value rows.
// A value is typed in place (Edit1), picked from a drop-down list, toggled
// or cycled by a double-click, or changed in the property's editor ("...").
// The window only shows and collects texts: the designer fills the rows and
// applies a committed row (OnPropertyChanged).

#include "report/designer/inspector_values.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QScrollArea;
class QToolButton;
class TfrInspForm;
namespace ui {
class TfrPopupListBox;
}

// The object box: the closed box shows "name: class" of the current object.
class TfrObjectBox : public QComboBox {
    Q_OBJECT
public:
    explicit TfrObjectBox(QWidget* parent) : QComboBox(parent) {}
    QString ClosedText;
    std::function<void()> OnDropDown;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The rows, painted; Edit1 and the buttons lie over the current row.
class TInspPanel : public QWidget {
    Q_OBJECT
public:
    explicit TInspPanel(TfrInspForm& form);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TfrInspForm& form_;
    bool splitting_ = false;
};

class TfrInspForm : public QWidget {
    Q_OBJECT
public:
    explicit TfrInspForm(QWidget* owner);
    ~TfrInspForm() override;

    // --- Used by the designer -----------------------------------------------
    void ClearProperties();
    void AddProperty(TProp row);
    // Lays out the rows again and reselects the last property's row.
    void ItemsChanged();
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const TProp& Row(int index) const { return rows_.at(index); }
    int RowIndex(const std::string& name) const;
    // The value a row's text stands for (raises rtl::EConvertError).
    rtl::TVariant RowValue(int index) const { return frInspValue(rows_.at(index)); }
    // Shows the window (F11), unrolled when it was rolled up.
    void ShowInspector();
    bool RolledUp() const { return rolledUp_; }
    void RollUp(bool up);

    std::string ObjectName;
    std::string ObjectClass;
    bool PropertiesHidden = false;
    bool LocalizedNames = false;
    int SplitPos = 75;

    std::function<void(int row)> OnPropertyChanged;
    std::function<void()> OnHeightChanged;
    std::function<void(const std::string& name)> OnObjectChosen;
    std::function<void(std::vector<std::string>& names)> OnListObjects;

    // --- State and controls ---------------------------------------------------
    int ItemIndex() const { return cur_; }
    void SetItemIndex(int index);
    int RowHeight() const { return rowHeight_; }
    // Commits Edit1's text as the current row's value.
    void CommitText();
    // A double-click on the current row's value: a colour's dialog, a
    // Boolean negated, the next choice, or the editor.
    void ValueDoubleClick();
    void EditBtnClick();
    void ComboBtnClick();

    TfrObjectBox* CB1 = nullptr;
    QToolButton* RollBtn = nullptr;
    QScrollArea* Box = nullptr;
    TInspPanel* PaintBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* EditBtn = nullptr;
    QToolButton* ComboBtn = nullptr;
    ui::TfrPopupListBox* LB1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TInspPanel;
    void LayoutRow();
    void RowPressed(int row);
    bool PressIsDoubleClick(int row);
    void FillObjectBox();
    void LB1Click(int index);
    QString ShownName(const std::string& name) const;

    std::vector<TProp> rows_;
    int cur_ = -1;
    int rowHeight_ = 16;
    int defaultHeight_ = 235;
    bool rolledUp_ = false;
    bool committing_ = false;
    std::string lastProperty_;
    // The double-click test of a second press after a row was pressed.
    QElapsedTimer pressTime_;
    int pressedRow_ = -1;
    bool swallowDoubleClick_ = false;
    // Localised property names by name.
    std::map<std::string, std::string> aliases_;
};
