#pragma once
// The designer's part of the program, installed once at start-up.

// Installs what the designer gives the report library: the XML form of
// templates (DesignerEditorHooks().WriteXmlTemplate).
void InstallDesigner();
