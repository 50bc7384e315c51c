#include "report/designer/designer.h"

#include "report/core/process_state.h"
#include "report/designer/designer_form.h"
#include "report/designer/xml_export.h"

void InstallDesigner() {
    TfrDesignerEditorHooks& hooks = DesignerEditorHooks();
    hooks.WriteXmlTemplate = WriteXmlTemplate;
    hooks.ShowDesigner = [](TfrReport& report) { return ShowDesignerForm(report, true); };
    hooks.EditPreparedPage = [](TfrReport& report) {
        bool changed = false;
        ShowDesignerForm(report, false, &changed);
        return changed;
    };
}
