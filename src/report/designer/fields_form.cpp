/*
 * The field picker: it lists the current report's data sets and refills the field list each time
 * another data set is selected. On closing, whether by OK or Cancel, it stores the selected data
 * set in the shared picker memory for the next opening and keeps the chosen field.
 */
#include "report/designer/fields_form.h"

#include "platform/ui/placement.h"
#include "report/core/process_state.h"
#include "report/core/string_ids.h"
#include "report/designer/picker_lists.h"
#include "report/model/data_dictionary.h"
#include "report/model/report.h"

#include <QListWidget>
#include <QPushButton>

const TfrDataDictionary& frCurrentDictionary() {
    // A static empty dictionary, so the returned reference stays valid when no report is current.
    static const TfrDataDictionary empty;
    const TfrReport* report = CurReport();
    return report ? *report->Dictionary : empty;
}

TfrFieldsForm::TfrFieldsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrFieldsForm"));
    setWindowTitle(frResText(frsFieldPickerCaption));
    resize(300, 330);
    DatasetsLB = ui::Place(new QListWidget(this), "DatasetsLB", 8, 8, 284, 110);
    FieldsLB = ui::Place(new QListWidget(this), "FieldsLB", 8, 124, 284, 166);
    frAddOkCancel(*this, 136, 298, true, Button1, Button2);
    connect(DatasetsLB, &QListWidget::currentRowChanged, this,
            [this] { frFillFieldList(Dictionary(), *DatasetsLB, *FieldsLB); });
    connect(FieldsLB, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    frFillDataSetLists(Dictionary(), *DatasetsLB, *FieldsLB, frPickerMemory().FieldsDataSet);
    FieldsLB->setFocus();
}

const TfrDataDictionary& TfrFieldsForm::Dictionary() const {
    return frCurrentDictionary();
}

// Runs on every close, Cancel included, so ChosenField may be filled on Cancel too; callers check
// for Accepted first.
void TfrFieldsForm::done(int result) {
    // The guard keeps an empty list from wiping out the remembered data set.
    if (DatasetsLB->count() > 0) frPickerMemory().FieldsDataSet = frCurrentRowText(*DatasetsLB);
    const std::string field = frChosenField(*DatasetsLB, *FieldsLB);
    if (!field.empty()) ChosenField = field;
    QDialog::done(result);
}
