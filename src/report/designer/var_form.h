#pragma once
// The variable picker: the dictionary's categories and the system variables.

#include <QDialog>
#include <string>

class QListWidget;
class QPushButton;

class TfrVarForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrVarForm(QWidget* parent = nullptr);

    QListWidget* CategoryLB;
    QListWidget* VarLB;
    QPushButton *Button1, *Button2; // OK, Cancel
    // A variable's name or a system variable's name; "" when none is chosen.
    std::string ChosenName;

    void done(int result) override;

private:
    bool SystemChosen() const;
    void FillVariables();
};
