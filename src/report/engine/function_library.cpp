/*
 * Implements name dispatch in function libraries and the table of function descriptions.
 * CallFunction looks a name up in the library's list and passes its position to the subclass's
 * DoFunction. DescribeFunction records descriptions in order, for registration to install.
 * TfrInstalledFunctions keeps at most one description per function name, with letter case ignored.
 * It answers the designer's queries for categories and functions, and drops a library's entries by
 * class name.
 */
#include "report/engine/function_library.h"

#include "platform/rtl/sysutils.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"

#include <algorithm>

bool TfrFunctionLibrary::CallFunction(const std::string& name, const rtl::TVariant& p1,
                                      const rtl::TVariant& p2, const rtl::TVariant& p3,
                                      rtl::TVariant& value) {
    const int index = list_.IndexOf(name);
    // An unknown name returns false without calling DoFunction, so the dispatcher can try the next
    // library.
    if (index < 0) return false;
    DoFunction(index, p1, p2, p3, value);
    return true;
}

void TfrFunctionLibrary::DescribeFunction(const std::string& name, const std::string& category,
                                          const std::string& description) {
    descriptions_.push_back({name, category, description});
}

void TfrInstalledFunctions::AddDescription(const TfrFunctionLibrary& library,
                                           const std::string& name, const std::string& category,
                                           const std::string& description) {
    // A description with no category is never installed, so that function does not appear in the
    // picker.
    if (category.empty()) return;
    // The first description of a name wins. A later library describing the same name does not
    // replace it.
    const bool known = std::any_of(items_.begin(), items_.end(), [&](const TfrFunctionDesc& d) {
        return rtl::SameText(d.FunctionName, name);
    });
    if (known) return;
    // The library's class name is stored so that RemoveLibraryDescriptions can later drop exactly
    // its entries.
    items_.push_back({library.ClassName(), name, category, description});
}

std::string TfrInstalledFunctions::GetDescription(const std::string& name) const {
    for (const TfrFunctionDesc& d : items_)
        if (rtl::SameText(d.FunctionName, name)) return d.Description;
    return {};
}

void TfrInstalledFunctions::GetCategories(rtl::TStringList& list) const {
    list.Clear();
    list.SetSorted(true);
    // Sorting together with dupIgnore makes each category appear once, in order.
    list.SetDuplicates(rtl::TDuplicates::dupIgnore);
    for (const TfrFunctionDesc& d : items_) list.Add(d.Category);
}

void TfrInstalledFunctions::GetFunctionsOfCategory(const std::string& category,
                                                   rtl::TStringList& list) const {
    list.Clear();
    list.SetSorted(true);
    list.SetDuplicates(rtl::TDuplicates::dupIgnore);
    // An empty category, or the resource text frsAllFunctions, lists the functions of every
    // category.
    const bool all = category.empty() || category == LoadResourceString(frsAllFunctions);
    for (const TfrFunctionDesc& d : items_)
        if (all || d.Category == category) list.Add(d.FunctionName);
}

void TfrInstalledFunctions::RemoveLibraryDescriptions(const std::string& libraryClass) {
    // Class names are matched exactly here, while function names elsewhere are matched with letter
    // case ignored.
    std::erase_if(items_, [&](const TfrFunctionDesc& d) { return d.LibraryClass == libraryClass; });
}
