#pragma once
// The function picker (functions by category, with their syntax and
// description) and the argument dialog that writes the call.

#include <QDialog>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
namespace ui {
class TfrComboEdit;
}

class TfrFuncForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrFuncForm(QWidget* parent = nullptr);

    QTreeWidget* Tree1;
    QListWidget* FuncLB;
    QLabel *FuncLabel, *DescrLabel;
    QPushButton *Button1, *Button2; // OK, Cancel

    // The selected function's name; "" when none is.
    std::string ChosenFunction() const;
    // Its description split at the first "/": the call syntax and the rest.
    std::string SyntaxText() const;
    std::string DescriptionText() const;

private:
    void Tree1Change();
    void ShowFunction();
};

class TfrFuncArgForm : public QDialog {
    Q_OBJECT
public:
    TfrFuncArgForm(const std::string& syntax, const std::string& description,
                   QWidget* parent = nullptr);

    QLabel *FuncLabel, *DescrLabel;
    QLabel *Label1, *Label2, *Label3;
    ui::TfrComboEdit *ArgEdit1, *ArgEdit2, *ArgEdit3;
    QPushButton *Button1, *Button2; // OK, Cancel
    // The function's name on entry; on OK the whole call.
    std::string CallText;

    void accept() override;
};
