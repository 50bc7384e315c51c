/*
 * The expression builder: a memo holding the expression, thirteen operator buttons that insert
 * their caption, and three buttons that open the field, variable and function pickers and insert
 * what was chosen at the caret. Names from the pickers go through BracketIfNeeded. A function that
 * takes arguments goes through TfrFuncArgForm, which writes the whole call. Text enters and leaves
 * as CP936 and is converted only at the memo. frRunExpressionBuilder fills the memo first and
 * writes the memo back only on OK.
 */
#include "report/designer/expr_form.h"

#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "platform/ui/placement.h"
#include "report/core/process_state.h"
#include "report/core/string_ids.h"
#include "report/designer/fields_form.h"
#include "report/designer/func_form.h"
#include "report/designer/picker_lists.h"
#include "report/designer/var_form.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <string_view>

namespace {

// Laid out in two rows of seven in this order; for example "<", at index 7, lands in column 0 of
// row 1.
constexpr std::array<const char*, 13> kOperators = {"+", "-",  "*",  "/",   "=",  "<>", ">",
                                                    "<", ">=", "<=", "And", "Or", "Not"};

// Words the expression parser reads as operators, not names.
constexpr std::array<std::string_view, 8> kWordOperators = {"INT", "FRAC", "ROUND", "OR",
                                                            "AND", "NOT",  "STR",   "MOD"};

} // namespace

// The checks run on an upper-cased copy, but the name is returned as given. For example, "Sum"
// stays plain; "1st" becomes "[1st]"; "mod" becomes "[mod]"; "a b" becomes "[a b]". An empty name
// becomes "[]".
std::string BracketIfNeeded(const std::string& name) {
    const std::string upper = rtl::AnsiUpperCase(name);
    // Starts false for an empty name or a leading digit, and the loops below can only turn it
    // false.
    bool plain = !upper.empty() && !(upper[0] >= '0' && upper[0] <= '9');
    for (const char c : upper)
        plain = plain && (c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'));
    // Only a whole-name match brackets, so "MODE" stays plain.
    for (const std::string_view word : kWordOperators) plain = plain && upper != word;
    return plain ? name : "[" + name + "]";
}

TfrExprForm::TfrExprForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrExprForm"));
    setWindowTitle(frResText(frsExprCaption));
    setFixedSize(420, 290);
    GroupBox1 =
        ui::Place(new QGroupBox(frResText(frsExprGroup), this), "GroupBox1", 8, 4, 404, 130);
    ExprMemo = ui::Place(new QPlainTextEdit(GroupBox1), "ExprMemo", 8, 18, 388, 104);
    GroupBox2 = ui::Place(new QGroupBox(frResText(frsExprInsertGroup), this), "GroupBox2", 8, 138,
                          404, 110);
    // Buttons sit 48 pixels apart across and 28 down, so the seven columns span x 8 to 340.
    for (std::size_t i = 0; i < kOperators.size(); ++i) {
        const int col = static_cast<int>(i % 7), row = static_cast<int>(i / 7);
        const std::string name = "OperatorBtn" + std::to_string(i + 1);
        QPushButton* b = ui::Place(new QPushButton(QString::fromLatin1(kOperators[i]), GroupBox2),
                                   name.c_str(), 8 + col * 48, 18 + row * 28, 44, 24);
        b->setAutoDefault(false);
        OperatorButtons[i] = b;
        // The trailing space keeps the next inserted token apart. Each lambda keeps its own copy
        // of the string.
        const std::string inserted = std::string(kOperators[i]) + " ";
        connect(b, &QPushButton::clicked, this, [this, inserted] { InsertText(inserted); });
    }
    InsDBBtn = ui::Place(new QPushButton(frResText(frsExprFieldButton), GroupBox2), "InsDBBtn", 8,
                         78, 120, 24);
    InsVarBtn = ui::Place(new QPushButton(frResText(frsExprVariableButton), GroupBox2), "InsVarBtn",
                          140, 78, 120, 24);
    InsFuncBtn = ui::Place(new QPushButton(frResText(frsExprFunctionButton), GroupBox2),
                           "InsFuncBtn", 272, 78, 120, 24);
    frAddOkCancel(*this, 256, 256, false, Button1, Button2);
    // Enter in the memo starts a new line: no button is the default.
    for (QPushButton* b : {InsDBBtn, InsVarBtn, InsFuncBtn, Button1, Button2})
        b->setAutoDefault(false);
    connect(InsDBBtn, &QPushButton::clicked, this, [this] { InsDBBtnClick(); });
    connect(InsVarBtn, &QPushButton::clicked, this, [this] { InsVarBtnClick(); });
    connect(InsFuncBtn, &QPushButton::clicked, this, [this] { InsFuncBtnClick(); });
    // Typing starts in the memo without a click.
    ExprMemo->setFocus();
}

std::string TfrExprForm::Expression() const {
    return text::QStringToCp936(ExprMemo->toPlainText());
}

void TfrExprForm::SetExpression(const std::string& expression) {
    ExprMemo->setPlainText(text::Cp936ToQString(expression));
    // The caret goes to the end so that inserted text is added after the existing expression
    // rather than before it.
    ExprMemo->moveCursor(QTextCursor::End);
}

void TfrExprForm::InsertText(const std::string& text) {
    // Clicking a button took the focus, so it goes back to the memo and typing continues there.
    ExprMemo->insertPlainText(text::Cp936ToQString(text));
    ExprMemo->setFocus();
}

void TfrExprForm::InsDBBtnClick() {
    TfrFieldsForm picker(this);
    // ChosenField is set by the picker's done(); an empty choice inserts nothing.
    if (picker.exec() == QDialog::Accepted && !picker.ChosenField.empty())
        InsertText(BracketIfNeeded(picker.ChosenField));
}

void TfrExprForm::InsVarBtnClick() {
    TfrVarForm picker(this);
    if (picker.exec() == QDialog::Accepted && !picker.ChosenName.empty())
        InsertText(BracketIfNeeded(picker.ChosenName));
}

// A syntax line without "(" means the function takes no arguments, so only its bracketed name is
// inserted. Otherwise CallText starts as the bare name, the argument form's accept() appends the
// argument list, and the result is inserted unbracketed. Cancelling either dialog inserts nothing.
void TfrExprForm::InsFuncBtnClick() {
    TfrFuncForm picker(this);
    if (picker.exec() != QDialog::Accepted) return;
    const std::string name = picker.ChosenFunction();
    if (name.empty()) return;
    const std::string syntax = picker.SyntaxText();
    if (syntax.find('(') == std::string::npos) {
        InsertText(BracketIfNeeded(name));
        return;
    }
    TfrFuncArgForm arguments(syntax, picker.DescriptionText(), this);
    arguments.CallText = name;
    if (arguments.exec() == QDialog::Accepted) InsertText(arguments.CallText);
}

// On Cancel `expression` is left untouched.
bool frRunExpressionBuilder(QWidget* parent, std::string& expression) {
    TfrExprForm form(parent);
    form.SetExpression(expression);
    if (form.exec() != QDialog::Accepted) return false;
    expression = form.Expression();
    return true;
}
