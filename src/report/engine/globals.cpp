/*
 * Holds the expression language's shared state and the library table. The constructor fills sorted
 * engine constants from the colour and constant tables, plus CRLF and Null. It also loads four
 * date, time and boolean format patterns from resources. Reset returns to that state, but with no
 * script variables, no libraries and no descriptions. AddLibrary and RemoveLibrary keep the
 * library list and the installed descriptions in step. The free Register and Unregister functions
 * go through frGlobals, so they also trigger its one-time wiring.
 */
#include "report/engine/globals.h"

#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Constant {
    const char* name;
    int32_t value;
};

// Colours are window-system colour values (red in the low byte); system
// colours carry 0xFF in the high byte and their index in the low one.
constexpr int32_t SystemColor(int index) {
    // Index 5 gives 0xFF000005, which as an int32_t is negative.
    return static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(index));
}

const TfrNamedColor kColors[] = {
    {"clWhite", 0xFFFFFF},
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clTransparent", 0x1FFFFFFF},
    {"clScrollBar", SystemColor(0)},
    {"clBackground", SystemColor(1)},
    {"clActiveCaption", SystemColor(2)},
    {"clInactiveCaption", SystemColor(3)},
    {"clMenu", SystemColor(4)},
    {"clWindow", SystemColor(5)},
    {"clWindowFrame", SystemColor(6)},
    {"clMenuText", SystemColor(7)},
    {"clWindowText", SystemColor(8)},
    {"clCaptionText", SystemColor(9)},
    {"clActiveBorder", SystemColor(10)},
    {"clInactiveBorder", SystemColor(11)},
    {"clAppWorkSpace", SystemColor(12)},
    {"clHighlight", SystemColor(13)},
    {"clHighlightText", SystemColor(14)},
    {"clBtnFace", SystemColor(15)},
    {"clBtnShadow", SystemColor(16)},
    {"clGrayText", SystemColor(17)},
    {"clBtnText", SystemColor(18)},
    {"clInactiveCaptionText", SystemColor(19)},
    {"clBtnHighlight", SystemColor(20)},
    {"cl3DDkShadow", SystemColor(21)},
    {"cl3DLight", SystemColor(22)},
    {"clInfoText", SystemColor(23)},
    {"clInfoBk", SystemColor(24)},
};

const Constant kConstants[] = {
    {"mrNone", 0},
    {"mrOk", 1},
    {"mrCancel", 2},
    {"mrYes", 6},
    {"mrNo", 7},
    {"fsBold", 2},
    {"fsItalic", 1},
    {"fsUnderline", 4},
    {"fsStrikeOut", 8},
    {"frftNone", 0},
    {"frftRight", 1},
    {"frftBottom", 2},
    {"frftLeft", 4},
    {"frftTop", 8},
    {"frtaLeft", 0},
    {"frtaRight", 1},
    {"frtaCenter", 2},
    {"frtaVertical", 4},
    {"frtaMiddle", 8},
    {"frtaDown", 16},
    {"baNone", 0},
    {"baLeft", 1},
    {"baRight", 2},
    {"baCenter", 3},
    {"baWidth", 4},
    {"baBottom", 5},
    {"baTop", 6},
    {"baRest", 7},
    {"psSolid", 0},
    {"psDash", 1},
    {"psDot", 2},
    {"psDashDot", 3},
    {"psDashDotDot", 4},
    {"psDouble", 5},
    {"mb_Ok", 0},
    {"mb_OkCancel", 1},
    {"mb_YesNo", 4},
    {"mb_YesNoCancel", 3},
    {"mb_IconError", 16},
    {"mb_IconQuestion", 32},
    {"mb_IconInformation", 64},
    {"mb_IconWarning", 48},
};

} // namespace

std::span<const TfrNamedColor> frColorNames() {
    // The span covers the static table, so it stays valid for the life of the process.
    return kColors;
}

TfrGlobals::TfrGlobals() {
    // Both lists are made sorted before anything is added to them.
    ScriptVariables.SetSorted(true);
    EngineConstants.SetSorted(true);
    MakeConstants();
    LoadFormatPatterns();
}

TfrGlobals::~TfrGlobals() = default;

void TfrGlobals::MakeConstants() {
    // Clearing first lets Reset drop constants that were added later through the DefineConstant
    // hook, before the tables are loaded again.
    EngineConstants.Clear();
    for (const TfrNamedColor& c : kColors)
        EngineConstants.SetVariable(c.Name, rtl::TVariant(c.Value));
    for (const Constant& c : kConstants)
        EngineConstants.SetVariable(c.name, rtl::TVariant(c.value));
    EngineConstants.SetVariable("CRLF", rtl::TVariant("\r\n"));
    EngineConstants.SetVariable("Null", rtl::TVariant::Null());
}

void TfrGlobals::LoadFormatPatterns() {
    // Resource ids are consecutive from each base: i from 0 to 3 reads frsDateFormats+0 to
    // frsDateFormats+3, and the same for time and boolean.
    for (int i = 0; i < 4; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        DateFormats[slot] = LoadResourceString(frsDateFormats + i);
        TimeFormats[slot] = LoadResourceString(frsTimeFormats + i);
        BooleanFormats[slot] = LoadResourceString(frsBooleanFormats + i);
    }
}

void TfrGlobals::Reset() {
    ScriptVariables.Clear();
    // Reset also puts the interpreter's step limit back to its default.
    Interpreter.SetStepLimit(TfrInterpretator::kDefaultStepLimit);
    MakeConstants();
    LoadFormatPatterns();
    // After this, the table is empty until libraries are registered again; frGlobals' reset does
    // that for the standard ones.
    Libraries.clear();
    FunctionDescriptions.Clear();
}

bool TfrGlobals::AddLibrary(const TfrFunctionLibraryClass& libraryClass) {
    for (const auto& library : Libraries)
        if (library->ClassName() == libraryClass.ClassName) return true;
    // At kMaxFunctionLibraries, or when the factory yields null, no library is added and the call
    // returns false.
    if (static_cast<int>(Libraries.size()) >= kMaxFunctionLibraries) return false;
    std::unique_ptr<TfrFunctionLibrary> library = libraryClass.Create();
    if (!library) return false;
    // Descriptions are installed before the library joins the table, and names that are already
    // described keep their earlier text.
    for (const auto& d : library->Descriptions())
        FunctionDescriptions.AddDescription(*library, d.Name, d.Category, d.Text);
    Libraries.push_back(std::move(library));
    return true;
}

void TfrGlobals::RemoveLibrary(const std::string& className) {
    auto it = std::find_if(Libraries.begin(), Libraries.end(),
                           [&](const auto& library) { return library->ClassName() == className; });
    if (it == Libraries.end()) return;
    // The library's descriptions are removed before the library itself is erased.
    FunctionDescriptions.RemoveLibraryDescriptions(className);
    Libraries.erase(it);
}

bool RegisterFunctionLibrary(const TfrFunctionLibraryClass& libraryClass) {
    return frGlobals().AddLibrary(libraryClass);
}

void UnregisterFunctionLibrary(const std::string& className) {
    frGlobals().RemoveLibrary(className);
}
