/*
 * Fills the report library's hook tables with the designer's window and dialogs, each a lambda
 * that opens its form only when called.
 */
#include "report/designer/designer.h"

#include "report/core/process_state.h"
#include "report/designer/designer_form.h"
#include "report/designer/dict_form.h"
#include "report/designer/expr_form.h"
#include "report/designer/fields_form.h"
#include "report/designer/insert_fields_form.h"
#include "report/designer/xml_export.h"

#include <QApplication>

void InstallDesigner() {
    TfrDesignerEditorHooks& hooks = DesignerEditorHooks();
    hooks.WriteXmlTemplate = WriteXmlTemplate;
    hooks.ShowDesigner = [](TfrReport& report) { return ShowDesignerForm(report, true); };
    // Editing a built page opens the form with false and a flag the form sets, and returns that
    // flag.
    hooks.EditPreparedPage = [](TfrReport& report) {
        bool changed = false;
        ShowDesignerForm(report, false, &changed);
        return changed;
    };
    TfrDesignerDialogHooks& dialogs = DesignerDialogs();
    dialogs.DataDictionary = [](TfrReport& report) {
        return frEditDictionary(report, QApplication::activeWindow());
    };
    dialogs.ChooseDBField = []() -> std::optional<std::string> {
        TfrFieldsForm picker(QApplication::activeWindow());
        // Cancelling and accepting with no field chosen both give no value.
        if (picker.exec() != QDialog::Accepted || picker.ChosenField.empty()) return std::nullopt;
        return picker.ChosenField;
    };
    dialogs.ChooseExpression = []() -> std::optional<std::string> {
        std::string expression;
        if (!frRunExpressionBuilder(QApplication::activeWindow(), expression)) return std::nullopt;
        return expression;
    };
    // Does nothing unless the active designer is a TfrDesignerForm.
    dialogs.InsertFields = [] {
        if (auto* designer = dynamic_cast<TfrDesignerForm*>(ActiveDesigner()))
            frInsertFieldsTool(*designer);
    };
}
