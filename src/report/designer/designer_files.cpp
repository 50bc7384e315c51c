// The designer's files: new, open (templates and dictionaries), save, save
// as (templates, XML, gallery templates, dictionaries), the question before
// unsaved changes are dropped, the preview, and the dialogs of the report.
//
// Only writing the template itself (".frf") saves the document: the other
// forms are exports, which leave the document name and its modified flag
// as they were, so closing still asks while the template is unsaved.

#include "report/designer/designer_form.h"

#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/designer/designer_component.h"
#include "report/designer/inspector_form.h"
#include "report/designer/xml_export.h"
#include "report/model/template_gallery.h"

#include <QDir>
#include <QFileInfo>

#include <unordered_map>

namespace {

// Resource strings pass through Cp936ToQString, so they are handled as code page 936 text and
// become Qt strings that can be joined with dialog text.
QString Res(int identifier) {
    return text::Cp936ToQString(LoadResourceString(identifier));
}

// File names and error texts of the report model are CP936 byte strings; this converts them for
// Qt, and text::QStringToCp936 converts back before any model call.
QString Q(const std::string& cp936) {
    return text::Cp936ToQString(cp936);
}

// The file name with its extension replaced (or added).
QString WithExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A dot at index 0 is not taken as an extension: "a.b.txt" gives base "a.b" and "a.b.frf", but
    // ".frf" keeps the whole name and becomes ".frf.frf".
    const int dot = static_cast<int>(name.lastIndexOf(QLatin1Char('.')));
    const QString base = dot > 0 ? name.left(dot) : name;
    return QDir(info.path()).filePath(base + extension);
}

// The values are the 1-based positions of the filter pairs in N20Click's save dialog, so their
// order must match the filter string built there.
enum SaveFilter { sfTemplate = 1, sfXml = 2, sfGallery = 3, sfDictionary = 4 };

// Puts the designer's drawing on hold and takes it up again, also when what
// runs in between fails.
class DrawingSuspended {
public:
    explicit DrawingSuspended(TfrDesignerPage& page) : page_(page) {
        page_.DrawingSuspended = true;
    }
    // This runs on every way out of the scope, including FileBtn2Click's early returns and
    // exceptions from a build or load, so the page is never left frozen; the flag is cleared
    // before update() so the repaint can draw.
    ~DrawingSuspended() {
        page_.DrawingSuspended = false;
        page_.update();
    }
    DrawingSuspended(const DrawingSuspended&) = delete;
    DrawingSuspended& operator=(const DrawingSuspended&) = delete;

private:
    TfrDesignerPage& page_;
};

} // namespace

// Only the file part of the document name is shown: "C:/reports/sales.frf" gives CaptionBase
// followed by " - sales.frf".
void TfrDesignerForm::UpdateCaption() {
    setWindowTitle(CaptionBase + QStringLiteral(" - ") + QFileInfo(Q(DocumentName)).fileName());
}

// Used for load, save and preview errors alike; it shows only the exception's text in an error
// box.
void TfrDesignerForm::ReportSaveError(const std::exception& error) {
    ui::ShowMessage(this, ui::MsgKind::Error, Q(error.what()), Res(frsErrorBoxCaption));
}

ui::Answer TfrDesignerForm::AskSaveChanges() {
    const QString name = QFileInfo(Q(DocumentName)).fileName();
    return ui::Ask(this,
                   Res(frsSaveChanges) + QLatin1Char(' ') + Res(frsSaveChangesTo) +
                       QLatin1Char(' ') + name + QLatin1Char('?'),
                   Res(frsConfirmCaption), true);
}

// True means the caller may drop the current document: it is unmodified, the user answered No, or
// the user answered Yes and the save succeeded. Cancel, or a save that fails or is abandoned,
// returns false.
bool TfrDesignerForm::CheckModified() {
    if (!IsModified()) return true;
    switch (AskSaveChanges()) {
    case ui::Answer::Yes:
        return FileBtn3Click();
    case ui::Answer::No:
        return true;
    case ui::Answer::Cancel:
        break;
    }
    return false;
}

// Returns whether the window may close. The question is skipped when nothing changed, for a
// designer that is not the main one, when saving is restricted, or when the component's CloseQuery
// option is off. No ends the dialog as Rejected; Yes closes only if the save succeeds.
bool TfrDesignerForm::FormCloseQuery(int& result) {
    if (!IsModified() || !IsMainDesigner || (DesignRestrictions() & frdrDontSaveReport) ||
        !CloseQueryOption())
        return true;
    switch (AskSaveChanges()) {
    case ui::Answer::Yes:
        return FileBtn3Click();
    case ui::Answer::No:
        result = QDialog::Rejected;
        return true;
    case ui::Answer::Cancel:
        break;
    }
    return false;
}

// Shared tail of new and open: the undo and redo records describe the previous report's objects
// and are dropped, and the document starts unmodified on its first page.
void TfrDesignerForm::OpenedReport(const std::string& name) {
    ClearUndoBuffer();
    ClearRedoBuffer();
    DocumentName = name;
    UpdateCaption();
    MarkModified(false);
    SetCurrentPage(0);
    RefreshFieldsWindow();
}

// CheckModified runs before anything is cleared, so a Cancel or a failed save leaves the current
// report untouched.
void TfrDesignerForm::FileBtn1Click() {
    if (!IsMainDesigner || (DesignRestrictions() & frdrDontCreateReport) || !CheckModified())
        return;
    ClearUndoBuffer();
    ClearRedoBuffer();
    PageView->ForgetObjects();
    ShowPageForm(false);
    CurrentPage = nullptr;
    Report.ClearTemplate();
    Report.Pages->Add();
    loadedWithMissingClasses_ = false;
    // With the untitled name, the next plain save goes through Save As (FileBtn3Click).
    OpenedReport(LoadResourceString(frsUntitled));
}

void TfrDesignerForm::N23Click() {
    const auto& dialog = DesignerDialogs().NewReport;
    if (!dialog || !IsMainDesigner || (DesignRestrictions() & frdrDontCreateReport)) return;
    const TfrDesigner* component = DesignerComponent();
    const std::optional<std::string> chosen =
        dialog(component ? text::QStringToCp936(component->TemplateDir) : std::string());
    if (!chosen) return;
    PageView->ForgetObjects();
    ShowPageForm(false);
    CurrentPage = nullptr;
    Report.ClearTemplate();
    loadedWithMissingClasses_ = false;
    // An empty choice means a blank report: the template stays cleared and gets its one page
    // below.
    if (!chosen->empty()) {
        const TfrLoadResult result = frLoadTemplateGalleryFile(Report, *chosen);
        // When classes are missing, a plain save is routed through Save As until the report is
        // saved under a name.
        loadedWithMissingClasses_ = result == TfrLoadResult::MissingComponents;
    }
    if (Report.Pages->Count() == 0) Report.Pages->Add();
    OpenedReport(LoadResourceString(frsUntitled));
}

void TfrDesignerForm::FileBtn2Click() {
    if (!IsMainDesigner || (DesignRestrictions() & frdrDontLoadReport) || !CheckModified()) return;
    bool opened = false;
    std::string name;
    {
        // The scope ends before OpenedReport, so drawing resumes on every path, including the
        // returns inside it.
        DrawingSuspended suspended(*PageView);
        const TfrDesigner* component = DesignerComponent();
        if (component && component->OnLoadReport) {
            // The handler starts with opened set to true, so a handler that leaves it alone counts
            // as having opened a report; the name it returns becomes the document name.
            opened = true;
            component->OnLoadReport(Report, name, opened);
        } else {
            const QString filter = Res(frsTemplateFiles) + QStringLiteral(" (*.frf)|*.frf|") +
                                   Res(frsDictionaryFiles) + QStringLiteral(" (*.frd)|*.frd");
            const std::optional<QString> file = ui::GetOpenFileName(
                this, filter, QStringLiteral("frf"), component ? component->OpenDir : QString());
            if (!file) return;
            const std::string fileName = text::QStringToCp936(*file);
            // A dictionary replaces only Report.Dictionary and leaves the document name as it was;
            // a load error is shown and the report is not marked modified.
            if (file->endsWith(QLatin1String(".frd"), Qt::CaseInsensitive)) {
                // Only the dictionary changes, but it is part of the
                // template: the report now has something to save.
                try {
                    Report.Dictionary->LoadFromFile(fileName);
                    MarkModified(true);
                    RefreshFieldsWindow();
                } catch (const EfrError& e) {
                    ReportSaveError(e);
                }
                return;
            }
            PageView->ForgetObjects();
            ShowPageForm(false);
            CurrentPage = nullptr;
            // The page view was cleared above, so a failed load still passes through the
            // page-count check and the view restore below.
            opened = Report.LoadTemplateFile(fileName);
            name = Report.FileName;
            if (opened) loadedWithMissingClasses_ = frEngine().LoadError;
            if (Report.Pages->Count() == 0) Report.Pages->Add();
        }
    }
    if (!opened) {
        // Clamps the remembered page to the pages that exist: CurPage 3 with only 2 pages shows
        // page 1.
        SetCurrentPage(std::min(CurPage, Report.Pages->Count() - 1));
        return;
    }
    OpenedReport(name);
}

bool TfrDesignerForm::SaveTemplateTo(const std::string& fileName) {
    QString target = Q(fileName);
    // The host may redirect the write, for example to its own copy of an installed template. The
    // redirected path becomes DocumentName, so later saves go to that copy.
    if (const TfrDesigner* component = DesignerComponent(); component && component->SavePathFor)
        target = component->SavePathFor(target);
    const std::string written = text::QStringToCp936(target);
    try {
        Report.SaveTemplateFile(written);
    } catch (const EfrError& e) {
        // On failure the document name, the missing-classes flag and the modified state stay as
        // they were, so closing still asks.
        ReportSaveError(e);
        return false;
    }
    DocumentName = written;
    // The file now holds exactly what is in memory, so plain saves may overwrite it again.
    loadedWithMissingClasses_ = false;
    UpdateCaption();
    MarkModified(false);
    return true;
}

bool TfrDesignerForm::FileBtn3Click() {
    // Returns true only when the report was saved; CheckModified and FormCloseQuery rely on this.
    if (DesignRestrictions() & frdrDontSaveReport) return false;
    // A report read without some of its objects (classes this program does
    // not know) is not written over the file that still holds them.
    if (DocumentName == LoadResourceString(frsUntitled) || loadedWithMissingClasses_)
        return N20Click();
    if (const TfrDesigner* component = DesignerComponent(); component && component->OnSaveReport) {
        std::string name = DocumentName;
        bool saved = true;
        // A plain save keeps DocumentName even if the handler changes name; only the modified flag
        // follows the handler's saved result.
        component->OnSaveReport(Report, name, false, saved);
        if (saved) MarkModified(false);
        return saved;
    }
    return SaveTemplateTo(DocumentName);
}

bool TfrDesignerForm::N20Click() {
    if (DesignRestrictions() & frdrDontSaveReport) return false;
    const TfrDesigner* component = DesignerComponent();
    if (component && component->OnSaveReport) {
        std::string name = DocumentName;
        bool saved = true;
        // Unlike a plain save, Save As takes the handler's name as the new document name when it
        // reports saved.
        component->OnSaveReport(Report, name, true, saved);
        if (saved) {
            DocumentName = name;
            loadedWithMissingClasses_ = false;
            UpdateCaption();
            MarkModified(false);
        }
        return saved;
    }
    const QString filter = Res(frsTemplateFiles) + QStringLiteral(" (*.frf)|*.frf|") +
                           Res(frsXmlTemplateFiles) + QStringLiteral(" (*.fr3)|*.fr3|") +
                           Res(frsGalleryFiles) + QStringLiteral(" (*.frt)|*.frt|") +
                           Res(frsDictionaryFiles) + QStringLiteral(" (*.frd)|*.frd");
    QString initial = Q(DocumentName);
    if (component && !component->SaveDir.isEmpty())
        initial = QDir(component->SaveDir).filePath(QFileInfo(initial).fileName());
    // This is passed in and out: it preselects the template filter and returns the filter the user
    // picked.
    int filterIndex = sfTemplate;
    const std::optional<QString> file =
        ui::GetSaveFileName(this, filter, QStringLiteral("frf"), initial, &filterIndex);
    if (!file) return false;
    switch (filterIndex) {
    case sfXml: {
        // An export: the document stays the template, as modified as it was.
        const std::string error = ExportXmlTemplate(Report, text::QStringToCp936(*file));
        if (!error.empty())
            ui::ShowMessage(this, ui::MsgKind::Error, Q(error), Res(frsErrorBoxCaption));
        // False even on success, because the document has not been saved as a template.
        return false;
    }
    case sfGallery: {
        // The gallery file always gets ".frt" and goes to TemplateDir when set: "x/sales.frf" is
        // written as "<TemplateDir>/sales.frt".
        QString target = WithExtension(*file, QStringLiteral(".frt"));
        if (component && !component->TemplateDir.isEmpty())
            target = QDir(component->TemplateDir).filePath(QFileInfo(target).fileName());
        rtl::TStringList description;
        std::string picture;
        // The dialog fills in the description and picture; answering false cancels without
        // writing. With no dialog, the template is written with both left empty.
        if (const auto& dialog = DesignerDialogs().NewTemplate;
            dialog && !dialog(description, picture))
            return false;
        try {
            frSaveTemplateGalleryFile(Report, text::QStringToCp936(target), description, picture);
        } catch (const EfrError& e) {
            ReportSaveError(e);
        }
        return false;
    }
    case sfDictionary:
        try {
            Report.Dictionary->SaveToFile(
                text::QStringToCp936(WithExtension(*file, QStringLiteral(".frd"))));
        } catch (const EfrError& e) {
            ReportSaveError(e);
        }
        return false;
    // Covers sfTemplate and any other index. The extension is forced, so "a.txt" is saved as
    // "a.frf".
    default:
        return SaveTemplateTo(text::QStringToCp936(WithExtension(*file, QStringLiteral(".frf"))));
    }
}

void TfrDesignerForm::FileBtn4Click() {
    if (!IsMainDesigner || (DesignRestrictions() & frdrDontPreviewReport)) return;
    // The preview is forced modal and without an embedded panel for this build; Restore puts both
    // settings back even if the build throws.
    const bool modalPreview = Report.ModalPreview;
    TfrPreview* const panel = Report.Preview;
    Report.ModalPreview = true;
    Report.Preview = nullptr;
    PageView->DeselectAll();
    // The build makes every object anew from the template, with new numbers:
    // the undo records follow them by page and place.
    std::vector<std::vector<int32_t>> numbers;
    for (int p = 0; p < Report.Pages->Count(); ++p) {
        numbers.emplace_back();
        for (const auto& v : Report.Pages->Items(p).Objects) numbers.back().push_back(v->ObjectId);
    }
    PageView->ForgetObjects();
    ShowPageForm(false);
    CurrentPage = nullptr;
    // The build makes the objects the rows point at anew: no rows meanwhile.
    if (Insp) {
        Insp->PropertiesHidden = true;
        Insp->ClearProperties();
        Insp->ItemsChanged();
    }
    {
        DrawingSuspended suspended(*PageView);
        struct Restore {
            TfrReport& report;
            bool modal;
            TfrPreview* panel;
            ~Restore() {
                report.ModalPreview = modal;
                report.Preview = panel;
            }
        } restore{Report, modalPreview, panel};
        try {
            Report.BuildAndPreview();
        } catch (const EfrError& e) {
            ReportSaveError(e);
        }
    }
    // Maps old to new ids by page index and position: if object 2 on page 0 had id 17 and has id
    // 40 after the build, undo and redo records for 17 now use 40. Pages or objects beyond those
    // recorded get no entry.
    std::unordered_map<int32_t, int32_t> renumbered;
    for (int p = 0; p < Report.Pages->Count() && p < static_cast<int>(numbers.size()); ++p) {
        const auto& objects = Report.Pages->Items(p).Objects;
        for (std::size_t i = 0; i < objects.size() && i < numbers[p].size(); ++i)
            renumbered[numbers[p][i]] = objects[i]->ObjectId;
    }
    UndoBuffer.RemapIds(renumbered);
    RedoBuffer.RemapIds(renumbered);
    // The page-count check and clamping keep SetCurrentPage in range even if the build left no
    // pages.
    if (Report.Pages->Count() == 0) Report.Pages->Add();
    if (Insp) Insp->PropertiesHidden = false;
    SetCurrentPage(std::min(CurPage, Report.Pages->Count() - 1));
    InstallEditorHooks();
    // Tells the host the window is back from its preview, the second case OnShow covers.
    if (const TfrDesigner* component = DesignerComponent(); component && component->OnShow)
        component->OnShow(this);
}

void TfrDesignerForm::ExitBClick() {
    done(QDialog::Accepted);
}

void TfrDesignerForm::N42Click() {
    const auto& dialog = DesignerDialogs().DataDictionary;
    if (!dialog || !IsMainDesigner || (DesignRestrictions() & frdrDontEditVariables)) return;
    // Only an OK result marks the report modified and refreshes the fields window.
    if (dialog(Report) != mrOk) return;
    RefreshFieldsWindow();
    MarkModified(true);
}

void TfrDesignerForm::N8Click() {
    const auto& dialog = DesignerDialogs().ReportOptions;
    if (!dialog || !IsMainDesigner || (DesignRestrictions() & frdrDontChangeReportOptions)) return;
    // Only an OK result marks the report modified.
    if (dialog(Report) == mrOk) MarkModified(true);
}

void TfrDesignerForm::N14Click() {
    const auto& dialog = DesignerDialogs().DesignerOptions;
    // These options change the designer's Settings, not the report, so the document is not marked
    // modified. The current page is shown again with the applied settings.
    if (!dialog || dialog(Settings) != mrOk) return;
    ApplySettings();
    SetCurrentPage(CurPage);
}

void TfrDesignerForm::N34Click() {
    if (const auto& about = DesignerDialogs().About) about();
}
