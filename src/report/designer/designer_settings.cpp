/*
 * Reads and writes every TfrDesignerSettings field as one key in the settings store. Designer
 * options go under the designer section, the inspector's visibility and split position under the
 * inspector section, and the DB-fields window's visibility under the fields section. Load takes
 * each fallback from a default-constructed instance, so a missing key keeps the struct's own
 * initializer. It then replaces an out-of-range grid size or unit with its default and raises a
 * small split position to a minimum. Save writes each field back as it stands, under the same
 * section and key that Load reads it from.
 */
#include "report/designer/designer_settings.h"

#include "platform/settings/settings_store.h"

#include <algorithm>

// The header declares these three names extern, so they keep external linkage even though a
// namespace-scope const would otherwise be local to this translation unit.
const QString kDesignerSection = QStringLiteral("Form\\TfrDesignerForm");
const QString kInspectorSection = QStringLiteral("Form\\TfrInspForm");
const QString kFieldsSection = QStringLiteral("Form\\TfrInsFieldsForm");

namespace {

// Lower bound applied to the inspector split position on load: a stored 5 becomes 20, while 75
// stays 75.
constexpr int kMinSplitPos = 20;

// Only these grid steps survive a load; a stored 10 or 0 fails here and is replaced by the
// default.
bool ValidGridSize(int size) {
    return size == 4 || size == 8 || size == 18;
}

} // namespace

void TfrDesignerSettings::Load(const settings::TRegIniFile& store) {
    // The fallback for every key comes from this default-constructed instance, so the defaults are
    // written only once, in the struct's member initializers.
    const TfrDesignerSettings d;
    const QString& s = kDesignerSection;
    GridShow = store.ReadBool(s, QStringLiteral("GridShow"), d.GridShow);
    GridAlign = store.ReadBool(s, QStringLiteral("GridAlign"), d.GridAlign);
    GridSize = store.ReadInteger(s, QStringLiteral("GridSize"), d.GridSize);
    // The check runs after the read because the store's fallback only covers a missing key, not a
    // key that holds an unusable number.
    if (!ValidGridSize(GridSize)) GridSize = d.GridSize;
    Units = store.ReadInteger(s, QStringLiteral("Units"), d.Units);
    // Accepts only the range fruPixels..fruInches: a stored 3 or -1 reverts to the default,
    // pixels.
    if (Units < fruPixels || Units > fruInches) Units = d.Units;
    GrayButtons = store.ReadBool(s, QStringLiteral("GrayButtons"), d.GrayButtons);
    EditAfterInsert = store.ReadBool(s, QStringLiteral("EditAfterInsert"), d.EditAfterInsert);
    Selection = store.ReadInteger(s, QStringLiteral("Selection"), d.Selection);
    PagePosition = store.ReadInteger(s, QStringLiteral("PagePosition"), d.PagePosition);
    BandTitles = store.ReadBool(s, QStringLiteral("BandTitles"), d.BandTitles);
    LocalizedPropNames =
        store.ReadBool(s, QStringLiteral("LocalizedPropNames"), d.LocalizedPropNames);
    UnlimitedHeight = store.ReadBool(s, QStringLiteral("UnlimitedHeight"), d.UnlimitedHeight);
    DisableUndo = store.ReadBool(s, QStringLiteral("DisableUndo"), d.DisableUndo);
    SyntaxHighlight = store.ReadBool(s, QStringLiteral("SyntaxHighlight"), d.SyntaxHighlight);
    InspectorVisible = store.ReadBool(kInspectorSection, QStringLiteral("isVisible"), true);
    // std::max clamps from below only, so any large stored value passes through unchanged.
    InspectorSplitPos = std::max(
        store.ReadInteger(kInspectorSection, QStringLiteral("SplitPos"), d.InspectorSplitPos),
        kMinSplitPos);
    FieldsVisible = store.ReadBool(kFieldsSection, QStringLiteral("isVisible"), true);
}

// Values are written without checks; a bad value stored here is corrected by the checks in Load
// the next time it runs.
void TfrDesignerSettings::Save(settings::TRegIniFile& store) const {
    const QString& s = kDesignerSection;
    store.WriteBool(s, QStringLiteral("GridShow"), GridShow);
    store.WriteBool(s, QStringLiteral("GridAlign"), GridAlign);
    store.WriteInteger(s, QStringLiteral("GridSize"), GridSize);
    store.WriteInteger(s, QStringLiteral("Units"), Units);
    store.WriteBool(s, QStringLiteral("GrayButtons"), GrayButtons);
    store.WriteBool(s, QStringLiteral("EditAfterInsert"), EditAfterInsert);
    store.WriteInteger(s, QStringLiteral("Selection"), Selection);
    store.WriteInteger(s, QStringLiteral("PagePosition"), PagePosition);
    store.WriteBool(s, QStringLiteral("BandTitles"), BandTitles);
    store.WriteBool(s, QStringLiteral("LocalizedPropNames"), LocalizedPropNames);
    store.WriteBool(s, QStringLiteral("UnlimitedHeight"), UnlimitedHeight);
    store.WriteBool(s, QStringLiteral("DisableUndo"), DisableUndo);
    store.WriteBool(s, QStringLiteral("SyntaxHighlight"), SyntaxHighlight);
    store.WriteBool(kInspectorSection, QStringLiteral("isVisible"), InspectorVisible);
    store.WriteInteger(kInspectorSection, QStringLiteral("SplitPos"), InspectorSplitPos);
    store.WriteBool(kFieldsSection, QStringLiteral("isVisible"), FieldsVisible);
}
