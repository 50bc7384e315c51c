/*
 * Keeps a process-wide table of registered view kinds and makes views from a kind code.
 * RegisterObject adds a kind once per class name. CreateObject builds a built-in kind directly or
 * a registered kind by its class name, stamping each view it makes with the next value of the
 * shared object-id counter. A registered class name that is not found is appended to the engine
 * state's load error text before EClassNotFound is thrown.
 */
#include "report/model/object_registry.h"

#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/model/band_view.h"
#include "report/model/line_view.h"
#include "report/model/memo_view.h"
#include "report/model/picture_view.h"
#include "report/model/sub_report_view.h"

namespace {

std::vector<TfrAddInObjectInfo>& AddIns() {
    // Function-local static, so the table exists on first use whatever the order of registrations.
    static std::vector<TfrAddInObjectInfo> table;
    return table;
}

} // namespace

const std::vector<TfrAddInObjectInfo>& frAddIns() {
    return AddIns();
}

void frClearAddIns() {
    AddIns().clear();
}

int32_t frNextObjectId() {
    return frObjectIdCounter();
}

void RegisterObject(const TfrViewClass& cls, const QImage& buttonBmp, const std::string& hint) {
    // A repeat registration of a class name is ignored and keeps the first button and hint; this
    // check runs before the others, so a duplicate never throws.
    for (const TfrAddInObjectInfo& info : AddIns())
        if (info.ClassRef.ClassName == cls.ClassName) return;
    if (!cls.Create) throw std::invalid_argument("No constructor for " + cls.ClassName);
    // With 64 kinds registered, the 65th distinct class throws.
    if (static_cast<int>(AddIns().size()) >= frMaxAddIns)
        throw std::length_error("Too many object kinds registered: " + cls.ClassName);
    // Buttons are small: keep them in the compact 8-bit form.
    QImage bmp =
        buttonBmp.isNull() ? buttonBmp : buttonBmp.convertToFormat(QImage::Format_Indexed8);
    AddIns().push_back(TfrAddInObjectInfo{cls, std::move(bmp), hint, 0});
}

std::unique_ptr<TfrView> CreateObject(int typ, const std::string& className) {
    std::unique_ptr<TfrView> view;
    switch (typ) {
    case gtMemo:
        view = std::make_unique<TfrMemoView>();
        break;
    case gtPicture:
        view = std::make_unique<TfrPictureView>();
        break;
    case gtBand:
        view = std::make_unique<TfrBandView>();
        break;
    case gtSubReport:
        view = std::make_unique<TfrSubReportView>();
        break;
    case gtLine:
        view = std::make_unique<TfrLineView>();
        break;
    case gtAddIn: {
        for (const TfrAddInObjectInfo& info : AddIns()) {
            // Exact, case-sensitive name match; the first registered match is used.
            if (info.ClassRef.ClassName == className) {
                view = info.ClassRef.Create();
                // Forcing gtAddIn makes saving write the class name ahead of the record.
                view->TypeCode = gtAddIn;
                break;
            }
        }
        if (!view) {
            TfrEngineState& st = frEngine();
            st.LoadError = true;
            // Names accumulate across failures, each followed by a CR, and the exception carries
            // the whole text so far.
            st.LoadErrorMessage += className + "\r";
            throw EClassNotFound(st.LoadErrorMessage);
        }
        break;
    }
    default:
        // Unknown codes make nothing and take no id.
        return nullptr;
    }
    // Post-increment of the shared counter, so frNextObjectId reports the id the next view will
    // get.
    view->ObjectId = frObjectIdCounter()++;
    return view;
}

std::string NonPluggedComponentsMessage(const std::string& names) {
    // A CR separates the head from the names; the tail follows the names directly.
    return LoadResourceString(frsNonPluggedHead) + "\r" + names +
           LoadResourceString(frsNonPluggedTail);
}
