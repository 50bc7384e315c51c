/*
 * Keeps a process-wide list of top-level containers of named components and resolves names, paths
 * and owners over it. A container with a parent adds itself to that parent as a frame component,
 * while one without goes on the open list. Destruction undoes either, after removing every
 * component the container still lists. Each removal walks all open containers and their frames and
 * hands the removed object to every report data set found there. Lookups ignore letter case and
 * return the first match in listing order.
 */
#include "report/engine/component_registry.h"

#include "platform/rtl/sysutils.h"
#include "report/model/report.h"

#include <algorithm>

namespace {

// A function-local static is built on first use, so containers created during static
// initialisation elsewhere can already register.
std::vector<TfrComponentContainer*>& Containers() {
    static std::vector<TfrComponentContainer*> containers;
    return containers;
}

// Splits at every dot and keeps empty parts: "a..b" gives "a", "", "b", "a." ends with "", and an
// empty path gives one empty part. The views point into `path`.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t dot = path.find('.', from);
        parts.push_back(path.substr(from, dot == std::string_view::npos ? dot : dot - from));
        if (dot == std::string_view::npos) return parts;
        from = dot + 1;
    }
}

TfrComponentContainer* AsContainer(const TfrComponent* c) {
    if (!c) return nullptr;
    const auto* frame = std::get_if<TfrComponentContainer*>(&c->Object);
    return frame ? *frame : nullptr;
}

// Every data set in the container and its frames hears of the removal.
void NotifyRemoval(const TfrComponentContainer& container, const TfrComponentObject& removed) {
    for (const TfrComponent& c : container.Components()) {
        if (const auto* ds = std::get_if<TfrDataset*>(&c.Object))
            frNotifyDataSet(**ds, removed);
        else if (const TfrComponentContainer* frame = AsContainer(&c))
            NotifyRemoval(*frame, removed);
    }
}

// Checks components in listing order, descending into each frame as it is met, and returns the
// innermost container that lists the object; for a frame's own pointer that is the container
// holding it.
TfrComponentContainer* OwnerIn(TfrComponentContainer& container, const TfrComponentObject& object) {
    for (const TfrComponent& c : container.Components()) {
        if (c.Object == object) return &container;
        if (TfrComponentContainer* frame = AsContainer(&c))
            if (TfrComponentContainer* found = OwnerIn(*frame, object)) return found;
    }
    return nullptr;
}

} // namespace

TfrComponentContainer::TfrComponentContainer(std::string name, TfrContainerKind kind,
                                             TfrComponentContainer* parent)
    : name_(std::move(name)), kind_(kind), parent_(parent) {
    if (parent_)
        parent_->AddComponent(name_, this);
    else
        Containers().push_back(this);
}

TfrComponentContainer::~TfrComponentContainer() {
    // Frames still placed here outlive the listing as containers of their own.
    for (const TfrComponent& c : components_)
        if (TfrComponentContainer* frame = AsContainer(&c)) frame->parent_ = nullptr;
    while (!components_.empty()) RemoveComponent(components_.back().Object);
    if (parent_) {
        parent_->RemoveComponent(this);
    } else {
        auto& all = Containers();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
}

void TfrComponentContainer::AddComponent(std::string name, TfrComponentObject object) {
    components_.push_back(TfrComponent{std::move(name), object});
}

// Only the first entry equal to the object goes; an object not listed here changes nothing and
// notifies no one.
void TfrComponentContainer::RemoveComponent(const TfrComponentObject& object) {
    const auto at = std::find_if(components_.begin(), components_.end(),
                                 [&](const TfrComponent& c) { return c.Object == object; });
    if (at == components_.end()) return;
    components_.erase(at);
    for (TfrComponentContainer* c : Containers()) NotifyRemoval(*c, object);
}

const TfrComponent* TfrComponentContainer::FindComponent(std::string_view name) const {
    for (const TfrComponent& c : components_)
        if (rtl::SameText(c.Name, name)) return &c;
    return nullptr;
}

const std::vector<TfrComponentContainer*>& frOpenContainers() {
    return Containers();
}

TfrComponentContainer* FindContainer(std::string_view name) {
    for (TfrComponentContainer* c : Containers())
        if (rtl::SameText(c->Name(), name)) return c;
    return nullptr;
}

// Only open containers and their frames are searched; a frame whose parent was destroyed is on
// neither list and is never found.
TfrComponentContainer* OwnerOf(const TfrComponentObject& object) {
    for (TfrComponentContainer* c : Containers())
        if (TfrComponentContainer* found = OwnerIn(*c, object)) return found;
    return nullptr;
}

TfrComponentContainer* ReportOwner() {
    TfrReport* report = CurReport();
    return report ? OwnerOf(report) : nullptr;
}

void frForgetComponent(const TfrComponentObject& object) {
    if (TfrComponentContainer* owner = OwnerOf(object)) owner->RemoveComponent(object);
}

// Example: "frmPrint.frDBDataSet1" looks for a frame frmPrint in `owner`, else the open container
// frmPrint, then frDBDataSet1 in it; "Form.Frame.Ds" also passes through Frame. A bare name is
// looked up in `owner` only.
const TfrComponent* FindComponentByPath(const TfrComponentContainer* owner, std::string_view path) {
    const std::vector<std::string_view> parts = SplitPath(path);
    for (std::string_view part : parts)
        if (part.empty()) return nullptr;
    if (parts.size() == 1) return owner ? owner->FindComponent(parts[0]) : nullptr;
    // The first part is a frame of the owner, or else an open container.
    const TfrComponentContainer* container =
        owner ? AsContainer(owner->FindComponent(parts[0])) : nullptr;
    if (!container) container = FindContainer(parts[0]);
    // Each middle part must name a frame; one naming anything else ends the walk with null.
    for (std::size_t k = 1; container && k + 1 < parts.size(); ++k)
        container = AsContainer(container->FindComponent(parts[k]));
    return container ? container->FindComponent(parts.back()) : nullptr;
}

bool IsOfClass(const TfrComponent& component, TfrComponentClass cls) {
    switch (cls) {
    case TfrComponentClass::TDataSet:
        return std::holds_alternative<db::TADOQuery*>(component.Object);
    case TfrComponentClass::TfrDataset:
        return std::holds_alternative<TfrDataset*>(component.Object);
    case TfrComponentClass::TDataSource:
        return std::holds_alternative<TDataSource*>(component.Object);
    case TfrComponentClass::TfrReport:
        return std::holds_alternative<TfrReport*>(component.Object);
    }
    return false;
}

void* ComponentPointer(const TfrComponentObject& object) {
    return std::visit([](auto* p) -> void* { return static_cast<void*>(p); }, object);
}

// The kind loop is outermost, so entries group by kind and then follow the open order; Frame
// containers never match. Example: ds1 in the report's owner frmMain is listed as "ds1", query qry
// in data module dm as "dm.qry".
void EnumerateComponents(TfrComponentClass cls, rtl::TStringList& list, const void* except) {
    list.Clear();
    const TfrComponentContainer* owner = ReportOwner();
    for (TfrContainerKind kind :
         {TfrContainerKind::Form, TfrContainerKind::DataModule, TfrContainerKind::DataModuleForm}) {
        for (const TfrComponentContainer* container : Containers()) {
            if (container->Kind() != kind) continue;
            for (const TfrComponent& c : container->Components()) {
                void* object = ComponentPointer(c.Object);
                if (!IsOfClass(c, cls) || object == except) continue;
                list.AddObject(container == owner ? c.Name : container->Name() + "." + c.Name,
                               object);
            }
        }
    }
}
