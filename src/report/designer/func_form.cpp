/*
 * The function picker and the argument form. The category tree holds a root node with the global
 * function descriptions' categories under it. Selecting a node fills the function list, and
 * selecting a function shows its description split at the first "/" into a syntax line and a text.
 * TfrFuncArgForm offers up to three argument boxes, enabled by the number of commas in the syntax,
 * each with a button that runs the expression builder. Its accept() turns CallText into
 * "name(args)".
 */
#include "report/designer/func_form.h"

#include "platform/text/cp936.h"
#include "platform/ui/combo_edit.h"
#include "platform/ui/placement.h"
#include "report/core/process_state.h"
#include "report/core/string_ids.h"
#include "report/designer/expr_form.h"
#include "report/designer/picker_lists.h"
#include "report/engine/globals.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

TfrFuncForm::TfrFuncForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrFuncForm"));
    setWindowTitle(frResText(frsFuncPickerCaption));
    resize(420, 320);
    Tree1 = ui::Place(new QTreeWidget(this), "Tree1", 8, 8, 150, 220);
    Tree1->setHeaderHidden(true);
    FuncLB = ui::Place(new QListWidget(this), "FuncLB", 164, 8, 248, 220);
    FuncLabel = ui::Place(new QLabel(this), "FuncLabel", 8, 234, 404, 16);
    DescrLabel = ui::Place(new QLabel(this), "DescrLabel", 8, 252, 404, 32);
    DescrLabel->setWordWrap(true);
    frAddOkCancel(*this, 256, 290, true, Button1, Button2);
    connect(FuncLB, &QListWidget::currentRowChanged, this, [this] { ShowFunction(); });
    connect(FuncLB, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(Tree1, &QTreeWidget::currentItemChanged, this, [this] { Tree1Change(); });

    // The root's caption is passed to GetFunctionsOfCategory the same way as any category's.
    auto* root = new QTreeWidgetItem(QStringList{frResText(frsAllFunctions)});
    Tree1->addTopLevelItem(root);
    rtl::TStringList categories;
    frGlobals().FunctionDescriptions.GetCategories(categories);
    for (int i = 0; i < categories.Count(); ++i)
        new QTreeWidgetItem(root, QStringList{text::Cp936ToQString(categories[i])});
    Tree1->expandAll();
    Tree1->setCurrentItem(root);
    // Called directly so that the list and labels are filled when the dialog opens.
    Tree1Change();
}

void TfrFuncForm::Tree1Change() {
    const QTreeWidgetItem* node = Tree1->currentItem();
    rtl::TStringList functions;
    // With no current node the function list is emptied.
    if (node)
        frGlobals().FunctionDescriptions.GetFunctionsOfCategory(text::QStringToCp936(node->text(0)),
                                                                functions);
    frFillListWidget(*FuncLB, functions);
    // Selecting the first row shows its syntax at once; with an empty list ShowFunction clears
    // both labels.
    if (FuncLB->count() > 0) FuncLB->setCurrentRow(0);
    ShowFunction();
}

std::string TfrFuncForm::ChosenFunction() const {
    return frCurrentRowText(*FuncLB);
}

std::string TfrFuncForm::SyntaxText() const {
    return text::QStringToCp936(FuncLabel->text());
}

std::string TfrFuncForm::DescriptionText() const {
    return text::QStringToCp936(DescrLabel->text());
}

// For example, "ROUND(x, n)/Rounds x" shows "ROUND(x, n)" as the syntax and "Rounds x" as the
// text. Without a "/" the syntax is empty and the whole text is the description, so
// InsFuncBtnClick inserts the bare name.
void TfrFuncForm::ShowFunction() {
    const std::string name = ChosenFunction();
    const std::string description =
        name.empty() ? std::string() : frGlobals().FunctionDescriptions.GetDescription(name);
    const std::size_t slash = description.find('/');
    FuncLabel->setText(text::Cp936ToQString(
        slash == std::string::npos ? std::string() : description.substr(0, slash)));
    DescrLabel->setText(text::Cp936ToQString(
        slash == std::string::npos ? description : description.substr(slash + 1)));
}

TfrFuncArgForm::TfrFuncArgForm(const std::string& syntax, const std::string& description,
                               QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfrFuncArgForm"));
    setWindowTitle(frResText(frsFuncArgCaption));
    setFixedSize(400, 220);
    FuncLabel =
        ui::Place(new QLabel(text::Cp936ToQString(syntax), this), "FuncLabel", 8, 8, 384, 16);
    DescrLabel = ui::Place(new QLabel(text::Cp936ToQString(description), this), "DescrLabel", 8, 26,
                           384, 32);
    DescrLabel->setWordWrap(true);
    const QString argument = frResText(frsFuncArgLabel);
    QLabel** labels[] = {&Label1, &Label2, &Label3};
    ui::TfrComboEdit** edits[] = {&ArgEdit1, &ArgEdit2, &ArgEdit3};
    // Labels sit at y 70, 102 and 134, each 4 pixels below its box. The "&" gives each label a
    // mnemonic that focuses its buddy box.
    for (int i = 0; i < 3; ++i) {
        const std::string labelName = "Label" + std::to_string(i + 1);
        const std::string editName = "ArgEdit" + std::to_string(i + 1);
        *labels[i] = ui::PlaceLabel(this, labelName.c_str(),
                                    argument + QStringLiteral(" &") + QString::number(i + 1), 8,
                                    70 + i * 32);
        ui::TfrComboEdit* edit =
            ui::Place(new ui::TfrComboEdit(this), editName.c_str(), 80, 66 + i * 32, 312, 21);
        edit->SetButtonHint(frResText(frsInsertExpressionHint));
        (*labels[i])->setBuddy(edit);
        // The builder starts from an empty expression; on OK its result replaces the box's text,
        // and on Cancel the text is kept.
        connect(edit, &ui::TfrComboEdit::ButtonClick, this, [this, edit] {
            std::string expression;
            if (frRunExpressionBuilder(this, expression))
                edit->setText(text::Cp936ToQString(expression));
        });
        *edits[i] = edit;
    }
    // Each comma of the syntax opens one more argument box.
    const auto commas = std::count(syntax.begin(), syntax.end(), ',');
    // For example, "F(a, b)" has one comma and enables boxes 1 and 2. Three or more commas still
    // give three boxes.
    Label2->setEnabled(commas >= 1);
    ArgEdit2->setEnabled(commas >= 1);
    Label3->setEnabled(commas >= 2);
    ArgEdit3->setEnabled(commas >= 2);
    frAddOkCancel(*this, 236, 188, true, Button1, Button2);
    ArgEdit1->setFocus();
}

// For example, CallText "ROUND" with boxes "x", "" and "2" gives "ROUND(x, 2)". Empty boxes 2 and
// 3 are skipped, but box 1 always goes in, so an empty box 1 gives "ROUND()".
void TfrFuncArgForm::accept() {
    std::string call = CallText + "(" + text::QStringToCp936(ArgEdit1->text());
    for (const ui::TfrComboEdit* edit : {ArgEdit2, ArgEdit3})
        if (!edit->text().isEmpty()) call += ", " + text::QStringToCp936(edit->text());
    CallText = call + ")";
    QDialog::accept();
}
