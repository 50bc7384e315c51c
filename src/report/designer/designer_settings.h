#pragma once
// The designer's options, kept in the settings store under
// "Form\TfrDesignerForm" (and the inspector's and DB-fields window's
// sections): read when the designer is shown, written when it closes.

#include <QString>

namespace settings {
class TRegIniFile;
}

// Display units of positions and sizes.
enum TfrDesignerUnits : int { fruPixels = 0, fruMM = 1, fruInches = 2 };
// Where the page sits across the canvas.
constexpr int frppLeft = 3;
constexpr int frppRight = 4;
constexpr int frppCenter = 5;

struct TfrDesignerSettings {
    int GridSize = 4; // 4, 8 or 18 pixels
    bool GridShow = true;
    bool GridAlign = true;
    int Units = fruPixels;
    bool GrayButtons = false;
    bool EditAfterInsert = true;
    int Selection = 1; // 1: contents redrawn while moving, 0: outlines only
    int PagePosition = frppCenter;
    bool BandTitles = true;
    bool LocalizedPropNames = false;
    bool UnlimitedHeight = false;
    bool DisableUndo = false;
    bool SyntaxHighlight = true;
    // The inspector and the DB-fields window.
    bool InspectorVisible = true;
    int InspectorSplitPos = 75;
    bool FieldsVisible = true;

    // Missing or damaged values give the defaults; a grid size other than
    // 4, 8 or 18 gives 4 (the grid is drawn in steps of it), units outside
    // 0..2 give pixels.
    void Load(const settings::TRegIniFile& store);
    void Save(settings::TRegIniFile& store) const;
};

// Settings store sections.
extern const QString kDesignerSection;  // "Form\TfrDesignerForm"
extern const QString kInspectorSection; // "Form\TfrInspForm"
extern const QString kFieldsSection;    // "Form\TfrInsFieldsForm"
