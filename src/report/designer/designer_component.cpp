/*
 * Keeps one designer component registered in DesignerComponent(): constructing a second throws
 * EfrError, and the destructor unregisters only the instance that is registered.
 */
#include "report/designer/designer_component.h"

#include "platform/rtl/errors.h"
#include "report/core/process_state.h"

const char* const frsDuplicateDesigner = "You already have one TfrDesigner component";

TfrDesigner::TfrDesigner() {
    if (DesignerComponent()) throw EfrError(frsDuplicateDesigner);
    DesignerComponent() = this;
}

TfrDesigner::~TfrDesigner() {
    if (DesignerComponent() == this) DesignerComponent() = nullptr;
}
