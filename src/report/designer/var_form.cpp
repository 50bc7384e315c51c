/*
 * Offers the dictionary's categories, with a final entry for the system variables. Picking a
 * category refills the variable list, and a double click accepts. Accepting stores the chosen name
 * in ChosenName. Closing either way remembers the category in the picker memory, and the
 * constructor reopens it there.
 */
#include "report/designer/var_form.h"

#include "platform/ui/placement.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/designer/fields_form.h"
#include "report/designer/picker_lists.h"
#include "report/model/data_dictionary.h"

#include <QListWidget>
#include <QPushButton>

TfrVarForm::TfrVarForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrVarForm"));
    setWindowTitle(frResText(frsVarPickerCaption));
    resize(300, 330);
    CategoryLB = ui::Place(new QListWidget(this), "CategoryLB", 8, 8, 284, 110);
    VarLB = ui::Place(new QListWidget(this), "VarLB", 8, 124, 284, 166);
    frAddOkCancel(*this, 136, 298, true, Button1, Button2);
    connect(CategoryLB, &QListWidget::currentRowChanged, this, [this] { FillVariables(); });
    connect(VarLB, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    rtl::TStringList categories;
    frCurrentDictionary().GetCategoryList(categories);
    // The system variables entry is added last, which is what SystemChosen tests: the last row.
    categories.Add(LoadResourceString(frsSystemVariables));
    frFillListWidget(*CategoryLB, categories);
    const int remembered = categories.IndexOf(frPickerMemory().VarCategory);
    // When the remembered category is no longer listed, the first row is used.
    CategoryLB->setCurrentRow(remembered >= 0 ? remembered : 0);
    FillVariables();
    VarLB->setFocus();
}

bool TfrVarForm::SystemChosen() const {
    return CategoryLB->currentRow() == CategoryLB->count() - 1;
}

void TfrVarForm::FillVariables() {
    rtl::TStringList names;
    if (SystemChosen()) {
        // Only the first kListedSystemVariables captions are listed, and done maps the row back to
        // a name with frListedSystemVariableName.
        for (int row = 0; row < kListedSystemVariables; ++row)
            names.Add(frSystemVariableCaption(row));
    } else {
        frCurrentDictionary().GetVariablesOfCategory(frCurrentRowText(*CategoryLB), names);
    }
    frFillListWidget(*VarLB, names);
}

void TfrVarForm::done(int result) {
    if (result == QDialog::Accepted) {
        if (SystemChosen()) {
            // With no variable selected among the system variables, the first one is taken.
            const int row = VarLB->currentItem() ? VarLB->currentRow() : 0;
            ChosenName = frListedSystemVariableName(row);
        } else {
            ChosenName = frCurrentRowText(*VarLB);
        }
    }
    // done runs on accept and on cancel alike, so the category is remembered either way.
    frPickerMemory().VarCategory = frCurrentRowText(*CategoryLB);
    QDialog::done(result);
}
