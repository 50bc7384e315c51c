#pragma once
// The expression builder and the name bracketing of what it inserts.

#include <QDialog>
#include <string>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

// A name as an expression must write it: bracketed when it holds anything
// but A-Z, 0-9, "." and "_" (letter case ignored), when it starts with a
// digit (it would read as a number) or when it is one of the word operators
// (INT FRAC ROUND OR AND NOT STR MOD).
std::string BracketIfNeeded(const std::string& name);

class TfrExprForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrExprForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QPlainTextEdit* ExprMemo;
    QGroupBox* GroupBox2;
    // The thirteen operator buttons, in caption order: + - * / = <> > < >= <= And Or Not.
    QPushButton* OperatorButtons[13];
    QPushButton *InsDBBtn, *InsVarBtn, *InsFuncBtn;
    QPushButton *Button1, *Button2; // OK, Cancel

    // Replaces the selection at the caret.
    void InsertText(const std::string& text);
    void InsDBBtnClick();
    void InsVarBtnClick();
    void InsFuncBtnClick();
    // The expression (CP936).
    std::string Expression() const;
    void SetExpression(const std::string& expression);
};

// The builder on `expression`; true on OK, with the text typed.
bool frRunExpressionBuilder(QWidget* parent, std::string& expression);
