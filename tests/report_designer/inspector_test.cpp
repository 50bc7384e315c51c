// The object inspector as the operator uses it: rows of the selection or
// the page, values typed, picked and double-clicked, units, colour names,
// names, and what the designer does with each commit (undo, links, pages).

#include "designer_test_support.h"

#include "platform/rtl/sysutils.h"

#include "platform/ui/popup_list_box.h"
#include "report/designer/designer_page.h"
#include "report/designer/inspector_form.h"

#include <QListWidget>
#include <QScrollArea>

namespace {

// Drives the object inspector through its own widgets: clicks on the row panel, typing into its
// editor, double-clicks, the drop-down list, the object box and keys. Each test then checks the
// objects, the page and the undo buffer. The fixture finds rows by name, works out click points
// from the row height and split position, and reads the text a row shows. TypeInto clicks a row's
// name, replaces the editor text and presses Return to commit. Tests cover units and colours, bad
// input, rows shared by a multiple selection, page type changes, band renames, and the window's
// roll-up and visibility.
class InspectorTest : public DesignerTest {
protected:
    TfrInspForm& Insp() { return *form->Insp; }
    // A missing row fails the test but still returns -1, which Shown turns into an empty string.
    int RowOf(const char* name) {
        const int i = Insp().RowIndex(name);
        EXPECT_GE(i, 0) << name;
        return i;
    }
    QString Shown(const char* name) {
        const int i = RowOf(name);
        return i < 0 ? QString() : text::Cp936ToQString(Insp().Row(i).Text);
    }
    // Where a row's name and value are on the rows' panel.
    QPoint NameAt(const char* name) {
        // Row i's middle is i × RowHeight + RowHeight / 2. x 10 falls on the names, and SplitPos +
        // 20 on the values.
        return QPoint(10, RowOf(name) * Insp().RowHeight() + Insp().RowHeight() / 2);
    }
    QPoint ValueAt(const char* name) {
        return QPoint(Insp().SplitPos + 20,
                      RowOf(name) * Insp().RowHeight() + Insp().RowHeight() / 2);
    }
    // The row clicked by its name, the text typed over its value, Enter.
    void TypeInto(const char* name, const QString& typed) {
        QTest::mouseClick(Insp().PaintBox1, Qt::LeftButton, Qt::NoModifier, NameAt(name));
        // The click must make this the current row, or the text would go to another row's value.
        ASSERT_EQ(Insp().ItemIndex(), RowOf(name));
        QLineEdit* edit = Insp().Edit1;
        // With all selected, typing replaces the old value, and an empty value is a Backspace over
        // the selection.
        edit->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    std::vector<std::string> RowNames() {
        std::vector<std::string> names;
        for (int i = 0; i < Insp().RowCount(); ++i) names.push_back(Insp().Row(i).Name);
        return names;
    }
};

// The stored value is read through a pointer to the view's field. In millimetres, 12 is stored as
// 43 pixels and shown as 11.94. One inch is stored as 91. 10,5 is read with a comma as the decimal
// mark, stored as 38 and shown as 10.56. Left is still 91 from the inch case when the bad texts
// are typed.
TEST_F(InspectorTest, TypedValuesAreConvertedStoredAndShown) {
    TfrMemoView& memo = AddMemo("Memo1", 20, 20);
    AddMemo("B", 20, 100);
    Open();
    ASSERT_TRUE(form->Insp);
    EXPECT_TRUE(Insp().isVisible());
    EXPECT_EQ(Insp().windowFlags() & Qt::Tool, Qt::Tool);
    Select({&memo});
    EXPECT_EQ(Insp().CB1->ClosedText, Q("Memo1: TfrMemoView"));
    struct Case {
        int units;
        const char* property;
        const char* typed;
        int32_t TfrView::*field; // null: the name
        int32_t stored;
        const char* shown;
    };
    const Case cases[] = {
        {fruMM, "Left", "12", &TfrView::Left, 43, "11.94"},
        {fruInches, "Left", "1", &TfrView::Left, 91, "1.00"},
        {fruPixels, "Top", "33", &TfrView::Top, 33, "33"},
        {fruMM, "Width", "10,5", &TfrView::Width, 38, "10.56"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.typed);
        form->Settings.Units = c.units;
        // Refilled so the rows show the new unit before typing.
        form->FillInspector();
        TypeInto(c.property, Q(c.typed));
        EXPECT_EQ(memo.*(c.field), c.stored);
        EXPECT_EQ(Shown(c.property), Q(c.shown));
    }
    form->Settings.Units = fruPixels;
    form->FillInspector();
    const struct {
        const char* typed;
        uint32_t stored;
        const char* shown;
    } colors[] = {{"clRed", 255, "clRed"},
                  {"$00FF00", 65280, "clLime"},
                  {"cllime", 65280, "clLime"},
                  {"$123456", 0x123456, "$123456"}};
    // Colours with a name are shown by it whatever the spelling or hex used, so $00FF00 and cllime
    // both show clLime, while $123456 stays hex.
    for (const auto& c : colors) {
        SCOPED_TRACE(c.typed);
        TypeInto("FillColor", Q(c.typed));
        EXPECT_EQ(memo.FillColor, c.stored);
        EXPECT_EQ(Shown("FillColor"), Q(c.shown));
    }
    EXPECT_TRUE(messages.empty());

    // A name is never emptied, nor made to clash with another, whatever the case.
    for (const char* name : {"", "b", "B"}) {
        SCOPED_TRACE(name);
        TypeInto("Name", Q(name));
        EXPECT_EQ(memo.Name, "Memo1");
        EXPECT_EQ(Shown("Name"), Q("Memo1"));
    }
    TypeInto("Name", Q("Total"));
    EXPECT_EQ(memo.Name, "Total");
    EXPECT_EQ(Insp().CB1->ClosedText, Q("Total: TfrMemoView"));

    // A text that is no value: the message, and nothing changed or recorded.
    const int steps = form->UndoBuffer.Count();
    for (const char* bad : {"abc", "1x"}) {
        SCOPED_TRACE(bad);
        messages.clear();
        TypeInto("Left", Q(bad));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, ui::MsgKind::Error);
        EXPECT_EQ(memo.Left, 91);
        EXPECT_EQ(Shown("Left"), Q("91"));
        EXPECT_EQ(form->UndoBuffer.Count(), steps);
    }
    messages.clear();
    TypeInto("FillColor", Q("clNoSuchColour"));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(memo.FillColor, 0x123456u);
}

// FrameStyle 4 goes to 5, then wraps to 0 on a double-click on the editor now covering the row,
// which shows the new text unmodified. A boolean flips the same way. The colour double-click
// offers 255 as red and stores the blue the hook returns, and an empty answer keeps it.
TEST_F(InspectorTest, DoubleClickCyclesChoicesAndFlipsBooleans) {
    TfrMemoView& memo = AddMemo("Memo1", 20, 20);
    memo.FrameStyle = 4; // psDashDotDot
    Open();
    Select({&memo});
    // On the row's value, whether the editor lies over it yet or not.
    DoubleClick(Insp().PaintBox1, ValueAt("FrameStyle"));
    EXPECT_EQ(memo.FrameStyle, 5);
    EXPECT_EQ(Shown("FrameStyle"), Q("psDouble"));
    ASSERT_TRUE(Insp().Edit1->isVisible());
    QTest::mouseDClick(Insp().Edit1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(memo.FrameStyle, 0);
    EXPECT_EQ(Insp().Edit1->text(), Q("psSolid"));
    EXPECT_FALSE(Insp().Edit1->isModified());

    ASSERT_TRUE(memo.Visible);
    DoubleClick(Insp().PaintBox1, ValueAt("Visible"));
    EXPECT_FALSE(memo.Visible);
    EXPECT_EQ(Shown("Visible"), Q("False"));
    QTest::mouseDClick(Insp().Edit1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(memo.Visible);
    EXPECT_TRUE(messages.empty());

    // A colour's double-click opens the colour dialog on the value; OK commits.
    memo.FillColor = 255;
    form->FillInspector();
    std::optional<QColor> offered;
    ui::TestHooks().chooseColor = [&](const QColor& initial) {
        offered = initial;
        return std::optional<QColor>(QColor(0, 0, 255));
    };
    DoubleClick(Insp().PaintBox1, ValueAt("FillColor"));
    ASSERT_TRUE(offered);
    EXPECT_EQ(*offered, QColor(255, 0, 0));
    EXPECT_EQ(memo.FillColor, gdi::clBlue);
    EXPECT_EQ(Shown("FillColor"), Q("clBlue"));
    ui::TestHooks().chooseColor = [](const QColor&) { return std::optional<QColor>(); };
    DoubleClick(Insp().PaintBox1, ValueAt("FillColor"));
    EXPECT_EQ(memo.FillColor, gdi::clBlue);

    // The drop-down lists the choices with the value's own selected; a pick commits.
    QTest::mouseClick(Insp().PaintBox1, Qt::LeftButton, Qt::NoModifier, NameAt("BandAlign"));
    ASSERT_TRUE(Insp().ComboBtn->isVisible());
    QTest::mouseClick(Insp().ComboBtn, Qt::LeftButton);
    QListWidget* list = Insp().LB1->ListBox();
    ASSERT_TRUE(Insp().LB1->isVisible());
    ASSERT_EQ(list->count(), 8);
    EXPECT_EQ(list->currentItem()->text(), Q("baNone"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(3)).center());
    EXPECT_FALSE(Insp().LB1->isVisible());
    EXPECT_EQ(memo.BandAlign, 3);
    EXPECT_EQ(Shown("BandAlign"), Q("baCenter"));

    // Esc takes back what was typed; Up and Down walk the rows.
    QTest::mouseClick(Insp().PaintBox1, Qt::LeftButton, Qt::NoModifier, NameAt("Left"));
    QTest::keyClicks(Insp().Edit1, QStringLiteral("77"));
    QTest::keyClick(Insp().Edit1, Qt::Key_Escape);
    EXPECT_EQ(Insp().Edit1->text(), Q("20"));
    QTest::keyClick(Insp().Edit1, Qt::Key_Down);
    EXPECT_EQ(Insp().ItemIndex(), RowOf("Left") + 1);
    EXPECT_EQ(memo.Left, 20);
}

// With the line also selected, only shared rows are listed: Memo, Name and Tag drop out, and every
// row left is one the memo has. Left differs (20 and 50) and shows blank, while the shared width
// of 100 is shown. A typed Top goes to both, and one undo restores 20 and 80.
TEST_F(InspectorTest, SeveralSelectedShowTheRowsTheyShare) {
    TfrMemoView& memo = AddMemo("Memo1", 20, 20, 100, 20);
    TfrView& line = Add(Page(), gtLine, "Line1", 50, 80, 100, 1);
    Open();
    Select({&memo});
    const std::vector<std::string> memoRows = RowNames();
    EXPECT_NE(std::find(memoRows.begin(), memoRows.end(), "Memo"), memoRows.end());
    EXPECT_EQ(Shown("Memo"), Q("(Memo)"));
    // Rows are in case-insensitive name order.
    EXPECT_TRUE(std::is_sorted(memoRows.begin(), memoRows.end(),
                               [](auto& a, auto& b) { return rtl::CompareText(a, b) < 0; }));

    form->SelAllBClick();
    ASSERT_EQ(form->SelectedObjects().size(), 2u);
    const std::vector<std::string> shared = RowNames();
    for (const char* absent : {"Memo", "Name", "Tag"})
        EXPECT_EQ(std::find(shared.begin(), shared.end(), absent), shared.end()) << absent;
    for (const std::string& n : shared)
        EXPECT_NE(std::find(memoRows.begin(), memoRows.end(), n), memoRows.end()) << n;
    EXPECT_EQ(Shown("Left"), QString());
    EXPECT_EQ(Shown("Width"), Q("100"));
    EXPECT_TRUE(Insp().CB1->ClosedText.isEmpty());

    // A value typed goes to both.
    TypeInto("Top", Q("200"));
    EXPECT_EQ(memo.Top, 200);
    EXPECT_EQ(line.Top, 200);
    EXPECT_EQ(Shown("Top"), Q("200"));
    form->UndoBClick();
    EXPECT_EQ(memo.Top, 20);
    EXPECT_EQ(Page().FindObject("Line1")->Top, 80);
}

// With nothing selected the page is shown, and double-clicking Orientation turns it to 1. Changing
// the type asks first. No keeps the type and both objects. Yes removes them, along with the undo
// step recorded for Memo1, so undo then changes nothing.
TEST_F(InspectorTest, PageTypeAsksBeforeRemovingTheObjects) {
    AddMemo("Memo1", 20, 20);
    AddMemo("Memo2", 20, 60);
    Open();
    ClickEmpty();
    EXPECT_EQ(Insp().CB1->ClosedText, Q("Page1: TfrPage"));
    EXPECT_EQ(Shown("Type"), Q("ptReport"));
    DoubleClick(Insp().PaintBox1, ValueAt("Orientation"));
    EXPECT_EQ(Page().Orientation, 1);
    // An undo step to take back once the objects are gone.
    Select({Page().FindObject("Memo1")});
    TypeInto("Top", Q("40"));
    ClickEmpty();
    ASSERT_EQ(form->UndoBuffer.Count(), 1);

    answers = {ui::Answer::No};
    TypeInto("Type", Q("ptDialog"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, Q("这将删除该页所有对象."));
    EXPECT_EQ(questions[0].caption, Q("警告"));
    EXPECT_EQ(Page().PageType, ptReport);
    EXPECT_EQ(Page().ObjectCount(), 2);
    EXPECT_EQ(Shown("Type"), Q("ptReport"));

    answers = {ui::Answer::Yes};
    TypeInto("Type", Q("ptDialog"));
    EXPECT_EQ(Page().PageType, ptDialog);
    EXPECT_EQ(Page().ObjectCount(), 0);
    EXPECT_EQ(Shown("Type"), Q("ptDialog"));
    // Steps naming the removed objects went with them.
    EXPECT_TRUE(form->UndoBuffer.Empty());
    form->UndoBClick();
    EXPECT_EQ(Page().ObjectCount(), 0);
    EXPECT_EQ(Page().PageType, ptDialog);
}

// The master band links the child by name. Renaming the child rewrites that link, undo restores
// the old name and link, and redo applies them again.
TEST_F(InspectorTest, RenamingABandCarriesItsLinksAndUndoBringsThemBack) {
    TfrBandView& master = AddBand(btMasterData, 100, 40);
    TfrBandView& child = AddBand(btChild, 200, 40);
    master.ChildBand = child.Name;
    const std::string oldName = child.Name;
    Open();
    Select({&child});
    TypeInto("Name", Q("Details"));
    EXPECT_FALSE(Page().FindObject(oldName));
    auto* renamed = dynamic_cast<TfrBandView*>(Page().FindObject("Details"));
    ASSERT_TRUE(renamed);
    auto* linking = dynamic_cast<TfrBandView*>(Page().FindObject(master.Name));
    ASSERT_TRUE(linking);
    EXPECT_EQ(linking->ChildBand, "Details");

    form->UndoBClick();
    ASSERT_TRUE(Page().FindObject(oldName));
    EXPECT_FALSE(Page().FindObject("Details"));
    linking = dynamic_cast<TfrBandView*>(Page().FindObject("Band100"));
    ASSERT_TRUE(linking);
    EXPECT_EQ(linking->ChildBand, oldName);
    form->RedoBClick();
    linking = dynamic_cast<TfrBandView*>(Page().FindObject("Band100"));
    EXPECT_EQ(linking->ChildBand, "Details");
}

// The box lists the page's objects and then the pages, and activating entry 1 selects Memo2.
// Rolling up hides the box and leaves the window under 31 high, and F11 restores the former
// height. The menu item hides the window and F11 shows it. Hidden when the designer closes, it
// stays hidden after reopening.
TEST_F(InspectorTest, ObjectBoxRollUpF11AndTheMenuItem) {
    TfrMemoView& memo = AddMemo("Memo1", 20, 20);
    AddMemo("Memo2", 20, 60);
    Open();
    // Alone: beside the DB-fields window the inspector would stack with it.
    form->HideFieldsWindow();
    Select({&memo});
    // The box lists the page's objects, then the pages; a choice selects.
    Insp().CB1->showPopup();
    QStringList items;
    for (int i = 0; i < Insp().CB1->count(); ++i) items << Insp().CB1->itemText(i);
    Insp().CB1->hidePopup();
    EXPECT_EQ(items, QStringList({"Memo1", "Memo2", "Page1"}));
    // Emitted directly, as the box does when an entry is chosen.
    emit Insp().CB1->activated(1);
    ASSERT_EQ(form->SelectedObjects().size(), 1u);
    EXPECT_EQ(form->SelectedObjects().front()->Name, "Memo2");
    EXPECT_EQ(Shown("Name"), Q("Memo2"));

    const int height = Insp().height();
    QTest::mouseClick(Insp().RollBtn, Qt::LeftButton);
    EXPECT_TRUE(Insp().RolledUp());
    EXPECT_FALSE(Insp().CB1->isVisible());
    EXPECT_LT(Insp().height(), 31);
    Key(Qt::Key_F11);
    EXPECT_FALSE(Insp().RolledUp());
    EXPECT_TRUE(Insp().CB1->isVisible());
    EXPECT_EQ(Insp().height(), height);

    QAction* item = form->Item(QStringLiteral("miInspector"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_FALSE(Insp().isVisible());
    Key(Qt::Key_F11);
    EXPECT_TRUE(Insp().isVisible());
    item->trigger();
    // Hidden when the designer closes: hidden when it opens next.
    form->close();
    form.reset();
    Open();
    EXPECT_FALSE(Insp().isVisible());
}

} // namespace
