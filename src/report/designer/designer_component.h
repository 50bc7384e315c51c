#pragma once
// The designer component a host window keeps: the options and events the
// designer window looks up while it is open. At most one exists per
// process; it registers itself (DesignerComponent()) for the window to find.

#include "report/model/report.h"

#include <QString>
#include <functional>
#include <string>

class QWidget;

class TfrDesigner {
public:
    // EfrError "You already have one TfrDesigner component" while another lives.
    TfrDesigner();
    ~TfrDesigner();
    TfrDesigner(const TfrDesigner&) = delete;
    TfrDesigner& operator=(const TfrDesigner&) = delete;

    // Ask whether to save when the designer closes with unsaved changes.
    bool CloseQuery = true;
    // Toolbar buttons of unavailable commands are hidden rather than
    // disabled (menu items are always only disabled).
    bool HideDisabledButtons = true;
    // Initial folders of the open and save dialogs, and the folder of
    // report templates (".frt") for new reports and saved templates.
    QString OpenDir;
    QString SaveDir;
    QString TemplateDir;

    // Replaces the open dialog: the name of the report opened, and whether one was.
    std::function<void(TfrReport& Report, std::string& ReportName, bool& Opened)> OnLoadReport;
    // Replaces writing the file: the name saved under, and whether it was.
    std::function<void(TfrReport& Report, std::string& ReportName, bool SaveAs, bool& Saved)>
        OnSaveReport;
    // The designer window has been shown, or is back from its preview.
    std::function<void(QWidget* Sender)> OnShow;

    // Where a template is written when it is saved under a name (the
    // designer's document name); unset, that name itself. The host maps
    // templates it may not change (an installed one) to a copy of its own;
    // the document is that copy from then on.
    std::function<QString(const QString& path)> SavePathFor;
};

// "You already have one TfrDesigner component"
extern const char* const frsDuplicateDesigner;
