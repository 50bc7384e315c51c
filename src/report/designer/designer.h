#pragma once
// The designer's part of the program, installed once at start-up.

// Installs what the designer gives the report library: the designer window
// that OpenDesigner shows (DesignerEditorHooks().ShowDesigner), the one the
// preview edits a built page in (EditPreparedPage), the XML form of
// templates (WriteXmlTemplate), and the dialogs its commands open: the data
// dictionary editor, the field picker and the expression builder.
void InstallDesigner();
