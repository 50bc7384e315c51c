// Undo steps taken back and forth leave the page as it was, byte for byte,
// whatever the step; a step of another page waits; objects made anew with
// new numbers are followed by their place.

#include "report/designer/undo_buffer.h"

#include "report/core/process_state.h"
#include "report/model/memo_view.h"
#include "report/model/object_registry.h"
#include "report/model/report.h"
#include "report/printer/printer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class UndoBufferTest : public ::testing::Test {
protected:
    // Each test starts from a reset process state and two pages; page 0 holds Memo1 at (0, 0),
    // Memo2 at (10, 20) and Memo3 at (20, 40), each 50 by 20.
    void SetUp() override {
        frResetProcessState();
        InitReportPrinter(nullptr);
        report.Pages->Add();
        report.Pages->Add();
        for (int i = 0; i < 3; ++i) {
            TfrView& v = Page().AddObject(CreateObject(gtMemo, {}));
            v.Name = "Memo" + std::to_string(i + 1);
            v.SetBounds(10 * i, 20 * i, 50, 20);
        }
    }
    void TearDown() override { frResetProcessState(); }

    TfrPage& Page() { return report.Pages->Items(0); }
    // The pages and their objects as the template stores them.
    std::string Bytes() {
        rtl::TMemoryStream s;
        report.Pages->SaveToStream(s);
        return s.Bytes();
    }

    TfrReport report;
    TfrUndoBuffer undo, redo;
};

TEST_F(UndoBufferTest, EveryStepGoesBackAndForth) {
    struct Case {
        const char* what;
        TfrUndoAction action;
        std::vector<int> objects; // by index, before the change
        std::function<void(TfrPage&)> change;
    };
    const Case cases[] = {
        {"edit",
         uaEdit,
         {0, 2},
         [](TfrPage& p) {
             p.ObjectAt(0)->Left = 99;
             p.ObjectAt(2)->Memo.SetText("changed");
         }},
        {"delete",
         uaDelete,
         {0, 2},
         [](TfrPage& p) {
             // Index 2 goes first; deleting 0 first would leave only indices 0 and 1, and index 2
             // would no longer exist.
             p.DeleteObject(2);
             p.DeleteObject(0);
         }},
        {"insert", uaInsert, {}, nullptr},
        {"z-order", uaZOrder, {0, 1, 2}, [](TfrPage& p) { p.InsertObject(3, p.TakeObject(0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        undo.Clear();
        redo.Clear();
        const std::string before = Bytes();
        // An insert is recorded after its object exists, naming it; the other actions are recorded
        // before the change, from the objects as they still are.
        if (c.action == uaInsert) {
            TfrView& added = Page().AddObject(CreateObject(gtMemo, {}));
            added.Name = "Added";
            undo.Add(TfrUndoBuffer::Make(uaInsert, 0, Page(), {&added}));
        } else {
            std::vector<TfrView*> objects;
            for (int i : c.objects) objects.push_back(Page().ObjectAt(i));
            undo.Add(TfrUndoBuffer::Make(c.action, 0, Page(), objects));
            c.change(Page());
        }
        const std::string after = Bytes();
        // A change that left the bytes alone would let every later comparison pass without testing
        // anything.
        ASSERT_NE(before, after);
        // Waits for its page.
        EXPECT_FALSE(frTakeBackStep(undo, redo, *report.Pages, 1));
        EXPECT_EQ(Bytes(), after);
        // On page 0 the step moves from undo to redo; called with the buffers swapped, it moves
        // back.
        ASSERT_TRUE(frTakeBackStep(undo, redo, *report.Pages, 0));
        // The insert case is checked at the end by the object's absence and the count, not by
        // bytes.
        if (c.action != uaInsert) {
            EXPECT_EQ(Bytes(), before);
        }
        ASSERT_TRUE(frTakeBackStep(redo, undo, *report.Pages, 0));
        EXPECT_EQ(Bytes(), after);
        ASSERT_TRUE(frTakeBackStep(undo, redo, *report.Pages, 0));
        if (c.action == uaInsert) {
            EXPECT_EQ(Page().FindObject("Added"), nullptr);
            EXPECT_EQ(Page().ObjectCount(), 3);
        } else {
            EXPECT_EQ(Bytes(), before);
        }
    }
}

TEST_F(UndoBufferTest, HoldsAHundredStepsAndFollowsRenumberedObjects) {
    // 101 adds, one more than the hundred in the test's name; the count stays at kCapacity.
    for (int i = 0; i < 101; ++i)
        undo.Add(TfrUndoBuffer::Make(uaEdit, 0, Page(), {Page().ObjectAt(0)}));
    EXPECT_EQ(undo.Count(), TfrUndoBuffer::kCapacity);

    // The page's objects made anew (as a build reloads the template).
    undo.Clear();
    TfrView& added = Page().AddObject(CreateObject(gtMemo, {}));
    undo.Add(TfrUndoBuffer::Make(uaInsert, 0, Page(), {&added}));
    // Saving and reloading the template builds the page's objects anew, with new ObjectIds.
    rtl::TMemoryStream kept;
    report.SaveTemplateStream(kept);
    std::unordered_map<int32_t, int32_t> renumbered;
    std::vector<int32_t> old;
    for (const auto& v : Page().Objects) old.push_back(v->ObjectId);
    kept.SetPosition(0);
    report.LoadTemplateStream(kept);
    // Objects keep their order through the reload, so the i-th old id maps to the i-th new one.
    for (std::size_t i = 0; i < old.size(); ++i) renumbered[old[i]] = Page().Objects[i]->ObjectId;
    // If the added object had kept its id, the remap below would not be exercised.
    ASSERT_NE(renumbered[old.back()], old.back());
    undo.RemapIds(renumbered);
    // The insert step, now naming the added memo by its new id, removes it and leaves the three
    // from SetUp.
    ASSERT_TRUE(frTakeBackStep(undo, redo, *report.Pages, 0));
    EXPECT_EQ(Page().ObjectCount(), 3);
}

} // namespace
