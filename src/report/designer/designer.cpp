#include "report/designer/designer.h"

#include "report/core/process_state.h"
#include "report/designer/xml_export.h"

void InstallDesigner() {
    DesignerEditorHooks().WriteXmlTemplate = WriteXmlTemplate;
}
