#pragma once
// What report objects, their editors and the preview reach of the open
// designer (ActiveDesigner()): the page being edited, the modified flag, the
// undo step and refresh around a change of the selected objects, and the
// field and expression pickers.

#include <QDialog>
#include <string>

class TfrPage;

class TfrReportDesigner : public QDialog {
    Q_OBJECT
public:
    // `isMainDesigner`: the designer of a whole report (not of one built
    // page from the preview): it may add and delete pages, open and save files.
    TfrReportDesigner(bool isMainDesigner, QWidget* parent);
    ~TfrReportDesigner() override;

    virtual bool IsModified() const = 0;
    virtual void MarkModified(bool value) = 0;
    // An edit undo step for the selected objects, before they change.
    virtual void RecordEditUndo() = 0;
    // Redraws the selected objects and refreshes the inspector after a change.
    virtual void RefreshSelection() = 0;
    virtual void RepaintPage() = 0;
    // Selects the object of that name on the current page, or, for a name
    // "PageN", shows page N.
    virtual void FocusObjectByName(const std::string& name) = 0;
    // "[field]" from the field picker, or "" when nothing was chosen.
    virtual std::string ChooseDBField() = 0;
    // A bracketed expression from the expression builder, or "".
    virtual std::string ChooseExpression() = 0;

    TfrPage* CurrentPage = nullptr; // not owned
    const bool IsMainDesigner;
};
