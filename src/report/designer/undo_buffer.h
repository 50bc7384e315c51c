#pragma once
// The designer's undo and redo buffers: each step records what one command
// did to the objects of one page (inserted, deleted, edited, or the order of
// all objects changed), with private copies of the objects as they were, so
// the step can be taken back and forth. Objects are named by their number
// (ObjectId) and their place in the page's list, never by address, so the
// records stay good when the page's objects are made anew with the same
// numbers (an undone deletion) or with new ones (RemapIds after a reload).

#include "report/model/page.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

enum TfrUndoAction : uint8_t { uaInsert = 0, uaDelete = 1, uaEdit = 2, uaZOrder = 3 };

struct TfrUndoEntry {
    int32_t ObjectId = 0;
    // The object as it was (delete, edit): same class, same number.
    std::unique_ptr<TfrView> Copy;
    int Index = -1;
    // z-order: the object to put back at Index (found while taking the step).
    TfrView* Moved = nullptr;
    // A child band going or coming back: the bands that name it as their
    // child band, so the links go and come back with it.
    std::vector<int32_t> LinkedBy;
};

struct TfrUndoRecord {
    TfrUndoAction Action = uaEdit;
    int Page = 0;
    std::vector<TfrUndoEntry> Entries;
};

// A private copy of `view`: the same class, assigned from it, the same number.
std::unique_ptr<TfrView> frCopyView(TfrView& view);

class TfrUndoBuffer {
public:
    static constexpr int kCapacity = 100;

    int Count() const { return static_cast<int>(records_.size()); }
    bool Empty() const { return records_.empty(); }
    const TfrUndoRecord& Last() const { return records_.back(); }
    void Clear() { records_.clear(); }
    // Appends; when full, the oldest record goes.
    void Add(TfrUndoRecord record);
    TfrUndoRecord TakeLast();

    // A record of `action` for `objects` of page `pageIndex` (in their list
    // order); copies are made for deletions and edits.
    static TfrUndoRecord Make(TfrUndoAction action, int pageIndex, const TfrPage& page,
                              const std::vector<TfrView*>& objects);

    // Gives every entry naming an object number in `newIds` its new number.
    void RemapIds(const std::unordered_map<int32_t, int32_t>& newIds);

private:
    std::deque<TfrUndoRecord> records_;
};

// Takes back the last step of `from` on `pages`, recording its reverse in
// `to`. Nothing happens, and false is returned, when `from` is empty or its
// last step belongs to a page other than `currentPage`.
bool frTakeBackStep(TfrUndoBuffer& from, TfrUndoBuffer& to, TfrPages& pages, int currentPage);
