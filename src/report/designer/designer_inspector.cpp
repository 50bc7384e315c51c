// The designer's side of the object inspector: the rows of the selection or
// the page, a committed row applied with undo, units and restrictions, the
// inspector window's place in the designer, and the memo editor its "..."
// buttons and the canvas open.

#include "report/designer/designer_form.h"

#include "platform/rtl/float_format.h"
#include "platform/rtl/sysutils.h"
#include "platform/settings/settings_store.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_position.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/designer/designer_page.h"
#include "report/designer/inspector_form.h"
#include "report/designer/memo_editor.h"
#include "report/model/band_view.h"
#include "report/model/page.h"

#include <QAction>

#include <algorithm>
#include <memory>

namespace {

// These are resource identifiers for the confirmation text and caption shown before changing the
// type of a page that holds objects.
constexpr int frsPageTypeWarning = 55436;
constexpr int frsPageTypeCaption = 55437;

// Resource strings are loaded as CP936 bytes and converted to QString for display.
QString Res(int identifier) {
    return text::Cp936ToQString(LoadResourceString(identifier));
}

// The entry listed for `object` under `name`: what its row stands for.
const TfrPropertyEntry* ListedEntry(const TfrObject& object, const std::string& name) {
    for (const TfrPropertyEntry& e : object.Properties().Entries())
        if (e.Type != 0 && e.Name == name && e.IsListed(object)) return &e;
    return nullptr;
}

// Keeps only the first appearance of each listed name, in table order.
std::vector<std::string> ListedNames(const TfrObject& object) {
    std::vector<std::string> names;
    for (const TfrPropertyEntry& e : object.Properties().Entries())
        if (e.Type != 0 && e.IsListed(object) &&
            std::find(names.begin(), names.end(), e.Name) == names.end())
            names.push_back(e.Name);
    return names;
}

// Splits at every semicolon and keeps empty pieces: "a;b" gives {"a", "b"} and "a;" gives {"a",
// ""}. An empty string gives no choices at all, not one empty choice. The last piece passes npos -
// start as its length, which substr clamps to the rest of the string.
std::vector<std::string> SplitChoices(const std::string& names) {
    std::vector<std::string> list;
    if (names.empty()) return list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = names.find(';', start);
        list.push_back(names.substr(start, semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return list;
}

bool IsSizeName(const std::string& name, const char* a, const char* b) {
    return name == a || name == b;
}

} // namespace

// --- Units ----------------------------------------------------------------------

double TfrDesignerForm::PixelsToUnits(double pixels) const {
    // Only report pages shown in non-pixel units convert. The scale is 18 pixels to 5 mm (3.6 per
    // mm), so 72 pixels gives 20 mm, or 20 / 25.4 ≈ 0.787 in.
    if (PageType != ptReport || Settings.Units == fruPixels) return pixels;
    const double mm = pixels / 18.0 * 5.0;
    return Settings.Units == fruInches ? mm / 25.4 : mm;
}

// Inverts PixelsToUnits under the same rule, so 20 mm, or 0.787 in, gives back 72 pixels.
double TfrDesignerForm::UnitsToPixels(double value) const {
    if (PageType != ptReport || Settings.Units == fruPixels) return value;
    const double mm = Settings.Units == fruInches ? value * 25.4 : value;
    return mm * 18.0 / 5.0;
}

// --- Rows -----------------------------------------------------------------------

void TfrDesignerForm::FillInspector() {
    // FillInspector returns at once while holdInspector_ is set, which ApplyPageProperty uses to
    // stop SetCurrentPage from refilling. With nothing selected, the page's own rows are shown.
    if (!Insp || holdInspector_ || !CurrentPage) return;
    const std::vector<TfrView*> selected = SelectedObjects();
    std::vector<TfrObject*> objects;
    if (selected.empty())
        objects.push_back(CurrentPage);
    else
        objects.assign(selected.begin(), selected.end());

    // The names every contributing object lists; one-object rows only for one.
    std::vector<std::string> names = ListedNames(*objects.front());
    for (std::size_t i = 1; i < objects.size(); ++i) {
        const std::vector<std::string> own = ListedNames(*objects[i]);
        std::erase_if(names, [&own](const std::string& n) {
            return std::find(own.begin(), own.end(), n) == own.end();
        });
    }
    if (objects.size() >= 2)
        std::erase_if(names, [&objects](const std::string& n) {
            return std::any_of(objects.begin(), objects.end(), [&n](TfrObject* o) {
                const TfrPropertyEntry* e = ListedEntry(*o, n);
                return e && (e->Type & frdtOneObject);
            });
        });
    // Rows are sorted by property name, ignoring case.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return rtl::CompareText(a, b) < 0;
    });

    // Sizes appear as decimals only in units. In pixels, or on non-report pages, they stay
    // integers, which is why frdtSize rows are retyped below.
    const bool inUnits = PageType == ptReport && Settings.Units != fruPixels;
    // The row's type, choices and editor come from the last object's entry.
    // InspectorPropertyChanged later probes this same object when converting a committed value.
    TfrObject& last = *objects.back();
    // An editor runs on the one object, or the page; with several, on the first.
    TfrObject* editorTarget = objects.front();
    Insp->ClearProperties();
    for (const std::string& name : names) {
        const TfrPropertyEntry* entry = ListedEntry(last, name);
        if (!entry) continue;
        TProp row;
        row.Name = name;
        row.Type = entry->Type;
        if (row.Type == frdtSize) row.Type = inUnits ? frdtFloat : frdtInteger;
        std::string choiceNames;
        entry->Choices(last, choiceNames, row.Values);
        row.Choices = SplitChoices(choiceNames);
        if (entry->Edit) row.Editor = [entry, editorTarget] { entry->Edit(*editorTarget); };

        // "-" means no object has contributed text yet, and the first object's text replaces it.
        // If a later object's text differs, the row text becomes empty, and it stays empty for the
        // rest of the loop because it no longer equals "-". Objects whose own entry is missing are
        // skipped.
        row.Text = "-";
        for (TfrObject* o : objects) {
            const TfrPropertyEntry* own = ListedEntry(*o, name);
            if (!own) continue;
            std::string text;
            // Non-string rows that have an editor show the property name in parentheses instead of
            // a value.
            if ((own->Type & frdtHasEditor) && !(own->Type & frdtString)) {
                text = "(" + name + ")";
            } else {
                rtl::TVariant value;
                // A failed read leaves the variant at its default, and the row shows whatever
                // frInspValueText makes of that; the fill carries on.
                try {
                    value = own->Read(*o);
                } catch (const std::exception&) {
                }
                // Size values are converted to the page's units and formatted with 4 significant
                // digits and 2 decimals, fixed when in units. For example, 72 pixels in
                // millimetres shows as 20.00 before normalising for the row.
                if ((own->Type & frdtSize) && !value.IsNull() && !value.IsUnassigned()) {
                    double pixels = 0;
                    try {
                        pixels = value.AsDouble();
                    } catch (const std::exception&) {
                    }
                    text = rtl::FloatToStrF(
                        PixelsToUnits(pixels),
                        inUnits ? rtl::TFloatFormat::ffFixed : rtl::TFloatFormat::ffGeneral, 4, 2);
                    text = frInspNormalise(text, row);
                } else {
                    text = frInspValueText(value, row);
                }
            }
            if (row.Text != "-" && row.Text != text)
                row.Text.clear();
            else
                row.Text = text;
        }
        Insp->AddProperty(std::move(row));
    }
    if (selected.size() == 1) {
        Insp->ObjectName = selected.front()->Name;
        Insp->ObjectClass = selected.front()->ClassName();
    } else if (selected.empty()) {
        // Page names are 1-based, matching the PageN names OnListObjects offers.
        Insp->ObjectName = "Page" + std::to_string(CurPage + 1);
        Insp->ObjectClass = CurrentPage->ClassName();
    } else {
        Insp->ObjectName.clear();
        Insp->ObjectClass.clear();
    }
    Insp->ItemsChanged();
}

// --- A committed row --------------------------------------------------------------

void TfrDesignerForm::InspectorPropertyChanged(int row) {
    if (!Insp || row < 0 || row >= Insp->RowCount() || !CurrentPage) return;
    const std::string name = Insp->Row(row).Name;
    const uint16_t type = Insp->Row(row).Type;
    // The text is converted once, before anything changes: a text that is
    // no value leaves every object as it was.
    rtl::TVariant value;
    try {
        value = Insp->RowValue(row);
        // Unit conversion uses the entry of the last selected object, or of the page, which is the
        // same object that typed the row in FillInspector. Only rows shown as numbers on report
        // pages are converted, and UnitsToPixels leaves pixel units unchanged.
        const TfrObject* probe = SelectedObjects().empty() ? static_cast<TfrObject*>(CurrentPage)
                                                           : SelectedObjects().back();
        const TfrPropertyEntry* entry = ListedEntry(*probe, name);
        if (entry && (entry->Type & frdtSize) && PageType == ptReport &&
            (type & (frdtFloat | frdtInteger)))
            value = rtl::TVariant(UnitsToPixels(value.AsDouble()));
    } catch (const std::exception& e) {
        ui::ShowMessage(Insp, ui::MsgKind::Error, text::Cp936ToQString(e.what()),
                        Res(frsErrorBoxCaption));
        // Rebuilding the rows after a rejected text makes the edited cell show the current value
        // again.
        FillInspector();
        return;
    }
    // Apply errors are reported, but the refreshes below still run, since some selected objects
    // may already have been written before the throw.
    try {
        if (SelectedObjects().empty())
            ApplyPageProperty(name, value);
        else
            ApplyObjectProperty(name, value);
    } catch (const std::exception& e) {
        ui::ShowMessage(Insp, ui::MsgKind::Error, text::Cp936ToQString(e.what()),
                        Res(frsErrorBoxCaption));
    }
    FillInspector();
    PageView->update();
    SetPageTitles();
    ShowSelectionState();
    UpdateStatus();
    ShowPosition();
}

void TfrDesignerForm::ApplyPageProperty(const std::string& name, const rtl::TVariant& value) {
    // The page-edit restriction rejects the change silently, and a name the page does not list is
    // ignored.
    if (DesignRestrictions() & frdrDontEditPage) return;
    TfrPage& page = *CurrentPage;
    const TfrPropertyEntry* entry = ListedEntry(page, name);
    if (!entry) return;
    // Choosing the type the page already has does nothing, not even marking the report modified.
    // On a non-empty page, a change needs a Yes. The selection and the view's object references
    // are then dropped before the objects are removed.
    if (name == "Type") {
        if (value.AsInteger() == page.PageType) return;
        if (page.ObjectCount() > 0) {
            if (ui::Ask(this, Res(frsPageTypeWarning), Res(frsPageTypeCaption), false) !=
                ui::Answer::Yes)
                return;
            PageView->DeselectAll();
            PageView->ForgetObjects();
            page.Objects.clear();
            // The steps name objects that are gone.
            ClearUndoBuffer();
            ClearRedoBuffer();
        }
    }
    // ChangePaper reruns with the page's current paper values, after the write.
    entry->Write(page, value);
    MarkModified(true);
    page.ChangePaper(page.PaperSize, page.PaperWidth, page.PaperHeight, page.PaperBin,
                     page.Orientation);
    // While holdInspector_ is set, FillInspector returns at once, so SetCurrentPage refills the
    // rows only for a Type change. InspectorPropertyChanged refills afterwards in every case.
    holdInspector_ = name != "Type";
    SetCurrentPage(CurPage);
    holdInspector_ = false;
}

void TfrDesignerForm::ApplyObjectProperty(const std::string& name, const rtl::TVariant& value) {
    const uint32_t restrictions = DesignRestrictions();
    // The designer-wide modify restriction rejects the change before any undo step is recorded.
    if (restrictions & frdrDontModifyObj) return;
    const std::vector<TfrView*> selected = SelectedObjects();
    const bool rename = name == "Name";
    const std::string newName = rename ? value.AsString() : std::string();
    // Collects the bands whose ChildBand names `of`, compared without regard to case. An empty
    // name matches no band.
    const auto linking = [this](const std::string& of) {
        std::vector<TfrBandView*> bands;
        for (const auto& o : CurrentPage->Objects)
            if (auto* band = dynamic_cast<TfrBandView*>(o.get());
                band && !of.empty() && rtl::SameText(band->ChildBand, of))
                bands.push_back(band);
        return bands;
    };
    // A renamed band's links change with it: the bands naming it go into
    // the step too, so Undo brings the links back with the name.
    std::vector<TfrView*> recorded;
    // The step holds every selected object and, on a rename, every band that links to a selected
    // one. It is added before any write, even when every write below is then skipped.
    for (const auto& o : CurrentPage->Objects) {
        bool record = o->Selected;
        if (rename)
            for (TfrView* v : selected)
                for (TfrBandView* band : linking(v->Name)) record = record || band == o.get();
        if (record) recorded.push_back(o.get());
    }
    AddUndoAction(uaEdit, recorded);

    for (TfrView* v : selected) {
        const TfrPropertyEntry* entry = ListedEntry(*v, name);
        // Each object writes through its own entry, and objects that do not list the name are left
        // as they are.
        if (!entry) continue;
        if (rename) {
            // Empty names and unchanged names are skipped.
            if (newName.empty() || newName == v->Name) continue;
            // Names are found without regard to case: "b" beside "B" would
            // make one of them unreachable.
            const TfrView* other = Report.FindObject(newName);
            if (other && other != v) continue;
            const auto& controlExists = DesignerEditorHooks().DialogControlExists;
            // A dialog control may not take a name another control already holds. A change that
            // only alters the case of its own name skips this check.
            if (dynamic_cast<TfrControl*>(v) && controlExists && !rtl::SameText(newName, v->Name) &&
                controlExists(newName))
                continue;
            if (v->Restrictions & frrfDontModify) continue;
            // Linked bands are repointed before the write, while v->Name still holds the old name
            // that linking searches for.
            for (TfrBandView* band : linking(v->Name)) band->ChildBand = newName;
        } else if (IsSizeName(name, "Left", "Top")) {
            // Left and Top obey move restrictions, and Width and Height obey size restrictions,
            // both designer-wide and per object.
            if ((restrictions & frdrDontMoveObj) || (v->Restrictions & frrfDontMove)) continue;
        } else if (IsSizeName(name, "Width", "Height")) {
            if ((restrictions & frdrDontSizeObj) || (v->Restrictions & frrfDontSize)) continue;
        }
        entry->Write(*v, value);
    }
}

// --- The window --------------------------------------------------------------------

void TfrDesignerForm::CreateInspector() {
    Insp = new TfrInspForm(this);
    Insp->SplitPos = Settings.InspectorSplitPos;
    Insp->LocalizedNames = Settings.LocalizedPropNames;
    Insp->OnPropertyChanged = [this](int row) { InspectorPropertyChanged(row); };
    Insp->OnObjectChosen = [this](const std::string& name) { FocusObjectByName(name); };
    // Offers the current page's objects for choosing, then Page1 to PageN for every page of the
    // report.
    Insp->OnListObjects = [this](std::vector<std::string>& names) {
        if (!CurrentPage) return;
        for (const auto& v : CurrentPage->Objects) names.push_back(v->Name);
        for (int i = 1; i <= Report.Pages->Count(); ++i)
            names.push_back("Page" + std::to_string(i));
    };
    const settings::TRegIniFile store;
    // The inspector's position is restored from the store under the window's object name.
    ui::RestoreFormPosition(store, *Insp, Insp->objectName());
    if (Settings.InspectorVisible) Insp->show();
}

void TfrDesignerForm::SaveInspectorSettings(settings::TRegIniFile& store) {
    if (!Insp) return;
    // The visibility flag is updated only while the designer window is visible; otherwise the
    // stored flag is kept.
    if (isVisible()) Settings.InspectorVisible = Insp->isVisible();
    Settings.InspectorSplitPos = Insp->SplitPos;
    // The position is saved only when the inspector is visible and not rolled up, so otherwise the
    // last saved place stays.
    if (Insp->isVisible() && !Insp->RolledUp())
        ui::SaveFormPosition(store, *Insp, Insp->objectName());
}

int TfrDesignerForm::OpenMemoEditor(TfrView& view) {
    std::unique_ptr<TfrEditorFormBase> editor;
    // The SyntaxHighlight setting chooses which editor class opens, and both are driven through
    // TfrEditorFormBase.
    if (Settings.SyntaxHighlight)
        editor = std::make_unique<TfrEditorForm>(this);
    else
        editor = std::make_unique<TfrEditorForm1>(this);
    const int result = editor->ShowEditor(view);
    // Only an accepted edit refreshes the selection. The dialog result is mapped to mrOk or
    // mrCancel for callers.
    if (result == QDialog::Accepted) RefreshSelection();
    return result == QDialog::Accepted ? mrOk : mrCancel;
}

void TfrDesignerForm::ShowInspector() {
    if (!Insp) return;
    Insp->ShowInspector();
    // The rows are rebuilt after showing, so the window reflects the current selection.
    FillInspector();
}
