#pragma once
// The dictionary editor's plain-text variable list: one line per entry, a
// category as its name, a variable as a blank and its name.

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TfrVariables;
namespace rtl {
class TStringList;
}

// The lines the editor shows for the list.
void frVariableLines(const TfrVariables& list, rtl::TStringList& lines);
// Rewrites the list from edited lines: blank lines dropped, a line with a
// leading blank a variable (a category with a second blank), any other a
// category; values kept by name, a name given twice kept at its first place.
// Variables before the first category get a new category of their own, since
// a stored list that starts with a variable is read back inverted.
void frApplyVariableLines(TfrVariables& list, const rtl::TStringList& lines);

class TfrVaredForm : public QDialog {
    Q_OBJECT
public:
    TfrVaredForm(TfrVariables& variables, QWidget* parent = nullptr);

    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QPushButton* Button1; // OK
    QPushButton* Button2; // Cancel

    void accept() override;

private:
    TfrVariables& variables_;
};

// "Category" + the smallest n from 1 whose category the list lacks (letter
// case ignored); after 1000 tries the last one.
std::string frNewCategoryName(const TfrVariables& list);
