/*
 * Keeps bounded stacks of undo records and plays them back on one page. Make records the chosen
 * objects by number and list position, with copies for deletions and edits. frTakeBackStep pops
 * the last record of one buffer, builds its reverse from the page as it is now, pushes that
 * reverse onto the other buffer and only then applies the record. So the same call serves undo and
 * redo with the two buffers swapped. Reverse must run before Apply: it reads the state Apply is
 * about to change, and for a z-order record it fills the Moved pointers that Apply uses.
 */
#include "report/designer/undo_buffer.h"

#include "platform/rtl/sysutils.h"
#include "report/model/band_view.h"
#include "report/model/object_registry.h"

#include <algorithm>

// CreateObject by type code and class name gives a fresh object of the same kind. The number is
// set after Assign, so the copy always ends with the original's number.
std::unique_ptr<TfrView> frCopyView(TfrView& view) {
    std::unique_ptr<TfrView> copy = CreateObject(view.TypeCode, view.ClassName());
    copy->Assign(view);
    copy->ObjectId = view.ObjectId;
    return copy;
}

namespace {

// The bands of `page` that name `view` as their child band.
std::vector<int32_t> LinkingBands(const TfrPage& page, const TfrView& view) {
    std::vector<int32_t> ids;
    // Only a child band can be linked, so any other view, or the view itself, adds nothing. Band
    // names are compared with SameText.
    if (view.TypeCode != gtBand || view.FrameTyp != btChild) return ids;
    for (const auto& other : page.Objects)
        if (const auto* band = dynamic_cast<const TfrBandView*>(other.get());
            band && band != &view && rtl::SameText(band->ChildBand, view.Name))
            ids.push_back(band->ObjectId);
    return ids;
}

// Each band is looked up by number, so a band gone from the page since the record was made is
// skipped. Passing an empty name clears the link.
void SetChildBand(TfrPage& page, const std::vector<int32_t>& bands, const std::string& name) {
    for (const int32_t id : bands)
        if (const int index = page.FindObjectById(id); index >= 0)
            if (auto* band = dynamic_cast<TfrBandView*>(page.ObjectAt(index)))
                band->ChildBand = name;
}

} // namespace

void TfrUndoBuffer::Add(TfrUndoRecord record) {
    // At kCapacity (100) records, adding a 101st drops the oldest, so the buffer never holds more
    // than 100.
    if (Count() >= kCapacity) records_.pop_front();
    records_.push_back(std::move(record));
}

TfrUndoRecord TfrUndoBuffer::TakeLast() {
    // The buffer must not be empty; frTakeBackStep checks Empty first.
    TfrUndoRecord record = std::move(records_.back());
    records_.pop_back();
    return record;
}

TfrUndoRecord TfrUndoBuffer::Make(TfrUndoAction action, int pageIndex, const TfrPage& page,
                                  const std::vector<TfrView*>& objects) {
    TfrUndoRecord record;
    record.Action = action;
    record.Page = pageIndex;
    // The page's list is walked rather than `objects`, so entries come in page order whatever the
    // selection order, and objects not on the page are dropped. For example, objects {C, A} on a
    // page A, B, C give A at index 0, then C at index 2.
    for (int i = 0; i < page.ObjectCount(); ++i) {
        TfrView* v = page.ObjectAt(i);
        if (std::find(objects.begin(), objects.end(), v) == objects.end()) continue;
        TfrUndoEntry entry;
        entry.ObjectId = v->ObjectId;
        entry.Index = i;
        // An inserted object needs only its number, since taking it back deletes it; a z-order
        // entry needs only its position.
        if (action == uaDelete || action == uaEdit) entry.Copy = frCopyView(*v);
        if (action == uaDelete) entry.LinkedBy = LinkingBands(page, *v);
        record.Entries.push_back(std::move(entry));
    }
    return record;
}

void TfrUndoBuffer::RemapIds(const std::unordered_map<int32_t, int32_t>& newIds) {
    // Numbers missing from the map stay as they are.
    const auto remap = [&newIds](int32_t& id) {
        if (const auto it = newIds.find(id); it != newIds.end()) id = it->second;
    };
    for (TfrUndoRecord& record : records_)
        for (TfrUndoEntry& entry : record.Entries) {
            remap(entry.ObjectId);
            // The copy is renumbered too, so an undone deletion puts the object back under its new
            // number.
            if (entry.Copy) remap(entry.Copy->ObjectId);
        }
}

namespace {

bool ValidIndex(const TfrPage& page, int index) {
    return index >= 0 && index < page.ObjectCount();
}

// The record that takes `record` back again, made from the page as it is
// now (before `record` is applied).
TfrUndoRecord Reverse(TfrUndoRecord& record, TfrPage& page) {
    TfrUndoRecord reverse;
    reverse.Page = record.Page;
    switch (record.Action) {
    case uaInsert:
        reverse.Action = uaDelete;
        for (const TfrUndoEntry& e : record.Entries) {
            // Undoing an insertion deletes the objects, so copies are taken here, before Apply
            // removes them. Objects no longer on the page are skipped.
            const int index = page.FindObjectById(e.ObjectId);
            if (index < 0) continue;
            TfrView& going = *page.ObjectAt(index);
            // A child band put back by an undone deletion still knows its
            // bands, though their links were cleared when it was redone.
            reverse.Entries.push_back(
                TfrUndoEntry{e.ObjectId, frCopyView(going), index, nullptr,
                             e.LinkedBy.empty() ? LinkingBands(page, going) : e.LinkedBy});
        }
        break;
    case uaDelete:
        // Putting deleted objects back is reversed by an insertion record naming each copy's
        // number and index. LinkedBy travels with it, so the links are cleared again when that
        // record is applied.
        reverse.Action = uaInsert;
        for (const TfrUndoEntry& e : record.Entries)
            if (e.Copy)
                reverse.Entries.push_back(
                    TfrUndoEntry{e.Copy->ObjectId, {}, e.Index, nullptr, e.LinkedBy});
        break;
    case uaEdit:
        reverse.Action = uaEdit;
        for (const TfrUndoEntry& e : record.Entries) {
            // The object at the recorded index is copied now, before Apply overwrites it with the
            // old copy.
            if (!ValidIndex(page, e.Index)) continue;
            TfrView& now = *page.ObjectAt(e.Index);
            reverse.Entries.push_back(
                TfrUndoEntry{now.ObjectId, frCopyView(now), e.Index, nullptr, {}});
        }
        break;
    case uaZOrder:
        reverse.Action = uaZOrder;
        for (TfrUndoEntry& e : record.Entries) {
            const int index = page.FindObjectById(e.ObjectId);
            // The record is filled in here as well: Moved points at the live object, found by
            // number, for Apply to use.
            e.Moved = index >= 0 ? page.ObjectAt(index) : nullptr;
            if (index >= 0)
                reverse.Entries.push_back(TfrUndoEntry{e.ObjectId, {}, index, nullptr, {}});
        }
        break;
    }
    return reverse;
}

void Apply(TfrUndoRecord& record, TfrPage& page) {
    switch (record.Action) {
    case uaInsert:
        for (const TfrUndoEntry& e : record.Entries) {
            // The links are cleared before the band is deleted. An undone deletion later restores
            // them from LinkedBy.
            SetChildBand(page, e.LinkedBy, {});
            page.DeleteObject(page.FindObjectById(e.ObjectId));
        }
        break;
    case uaDelete:
        for (TfrUndoEntry& e : record.Entries) {
            if (!e.Copy) continue;
            // The index is clamped, so on a shorter list the object is appended; for example,
            // Index 7 on a page of 5 objects inserts at 5. Because entries are in page order,
            // inserting each at its old index rebuilds the old order.
            const int index = std::clamp(e.Index, 0, page.ObjectCount());
            // The name is read before the move, since e.Copy is empty afterwards.
            const std::string name = e.Copy->Name;
            page.InsertObject(index, std::move(e.Copy));
            SetChildBand(page, e.LinkedBy, name);
        }
        break;
    case uaEdit:
        for (TfrUndoEntry& e : record.Entries)
            if (e.Copy && ValidIndex(page, e.Index)) page.ObjectAt(e.Index)->Assign(*e.Copy);
        break;
    case uaZOrder:
        // Entries run in list order, so putting each in its place in turn
        // leaves the earlier ones where they were put.
        for (const TfrUndoEntry& e : record.Entries) {
            if (!e.Moved) continue;
            const int from = page.FindObjectById(e.Moved->ObjectId);
            if (from < 0) continue;
            // The object is taken out before inserting, so the clamp bound is the count without
            // it.
            std::unique_ptr<TfrView> moved = page.TakeObject(from);
            page.InsertObject(std::clamp(e.Index, 0, page.ObjectCount()), std::move(moved));
        }
        break;
    }
}

} // namespace

bool frTakeBackStep(TfrUndoBuffer& from, TfrUndoBuffer& to, TfrPages& pages, int currentPage) {
    // The record must belong to the page being shown, and that page must exist; otherwise nothing
    // changes.
    if (from.Empty() || from.Last().Page != currentPage || currentPage < 0 ||
        currentPage >= pages.Count())
        return false;
    TfrUndoRecord record = from.TakeLast();
    TfrPage& page = pages.Items(currentPage);
    // The reverse is built from the page before Apply changes it.
    to.Add(Reverse(record, page));
    Apply(record, page);
    return true;
}
