// Editing on the page canvas as the operator does it: mouse gestures sent to
// the real canvas (moving, resizing one object or a group, the splitter,
// rubber band, inserting with the tools, lines, dropped fields), the keys,
// the clipboard, and taking every step back.

#include "designer_test_support.h"

#include "report/designer/band_types_form.h"
#include "report/designer/designer_page.h"
#include "report/designer/field_drag.h"
#include "report/model/line_view.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

QRect Box(const TfrView& v) {
    // Puts an object's bounds into a QRect so that expected boxes can be compared in one check.
    return QRect(v.Left, v.Top, v.Width, v.Height);
}

// A kind of which a page may hold one object only.
class TOneOnlyView : public TfrView {
public:
    TOneOnlyView() {
        BaseName = "OneOnly";
        Flags |= flOnePerPage;
    }
    std::string ClassName() const override { return "TOneOnlyView"; }
    void Paint(gdi::Canvas&) override {}
};

class PageEditingTest : public DesignerTest {
protected:
    TfrDesignerPage& Canvas() { return *form->PageView; }

    // The designer opened with the grid given and no editor after inserting.
    void OpenWithGrid(int grid, bool align = true) {
        Open();
        form->Settings.GridSize = grid;
        form->Settings.GridAlign = align;
        form->Settings.EditAfterInsert = false;
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods) {
        // The event carries the local point and its global mapping and goes straight to the
        // canvas, with no real pointer involved.
        QMouseEvent e(type, QPointF(at), Canvas().mapToGlobal(QPointF(at)), button, buttons, mods);
        QApplication::sendEvent(&Canvas(), &e);
    }
    // The pointer comes to `from`, presses, moves through `via` to `to` and
    // lets go, with `mods` held throughout.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier,
              std::vector<QPoint> via = {}) {
        // A move with no button comes before the press, so the canvas sees the pointer arrive at
        // `from` as a real mouse would.
        Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, mods);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
        // `to` is added to the path, so the last move reaches it before the release.
        via.push_back(to);
        for (const QPoint& p : via) Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    }
    // A click is a drag with no travel: a press and a release on the same point.
    void ClickAt(QPoint at) { Drag(at, at); }
    void Undo() { QTest::mouseClick(form->UndoB, Qt::LeftButton); }
    void Redo() { QTest::mouseClick(form->RedoB, Qt::LeftButton); }
};

TEST_F(PageEditingTest, MovingSnapsToTheGridUnlessAltOrMetaIsHeld) {
    TfrMemoView& memo = AddMemo("M", 40, 40, 100, 20);
    OpenWithGrid(8);
    struct Case {
        const char* what;
        int travel;
        Qt::KeyboardModifiers mods;
        int left;
    } cases[] = {
        {"5 px is below one step", 5, Qt::NoModifier, 40},
        {"13 px moves one step", 13, Qt::NoModifier, 48},
        {"Alt moves with the mouse", 13, Qt::AltModifier, 53},
        {"Meta as Alt", 13, Qt::MetaModifier, 53},
    };
    // On grid 8, moves go by whole grid steps counted down: 5 px is 5/8, no step, and stays at 40;
    // 13 px is one step, giving 48. With Alt or Meta the 13 px land exactly at 53.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo.SetBounds(40, 40, 100, 20);
        Drag({90, 50}, {90 + c.travel, 50}, c.mods);
        EXPECT_EQ(memo.Left, c.left);
        EXPECT_EQ(memo.Top, 40);
    }
    // A drag is one step, taken back and forth.
    memo.SetBounds(40, 40, 100, 20);
    // The path from (90,50) ends 40 right and 16 down, so the box goes from (40,40) to (80,56).
    // One undo and one redo cover the whole drag.
    Drag({90, 50}, {130, 66}, Qt::NoModifier, {{98, 50}, {114, 58}});
    EXPECT_EQ(Box(memo), QRect(80, 56, 100, 20));
    Undo();
    EXPECT_EQ(Box(*Page().FindObject("M")), QRect(40, 40, 100, 20));
    Redo();
    EXPECT_EQ(Box(*Page().FindObject("M")), QRect(80, 56, 100, 20));
}

TEST_F(PageEditingTest, TheTextToolInsertsTheDefaultSizeAtTheSnappedClick) {
    struct Case {
        int grid, fontSize;
        QRect expected;
    } cases[] = {
        {8, 10, QRect(48, 56, 96, 20)},
        {18, 10, QRect(36, 54, 108, 18)},
        {4, 14, QRect(52, 60, 96, 24)},
    };
    // Corner and size follow the grid. On grid 8 the click (53,61) gives (48,56). On grid 18 it
    // gives (36,54) and the default size becomes 108 by 18. On grid 4 with font 14 the box is 96
    // by 24.
    for (const Case& c : cases) {
        // The trace number is grid×100 + font size, e.g. 810 for grid 8, font 10.
        SCOPED_TRACE(c.grid * 100 + c.fontSize);
        // The page is emptied and the designer reopened for each case, so each insert is named
        // Memo1 and counted alone.
        Page().Objects.clear();
        OpenWithGrid(c.grid);
        InsertDefaults().Font.Size = c.fontSize;
        QTest::mouseClick(form->OB2, Qt::LeftButton);
        ClickAt({53, 61});
        ASSERT_EQ(Page().ObjectCount(), 1);
        auto& memo = dynamic_cast<TfrMemoView&>(*Page().ObjectAt(0));
        EXPECT_EQ(Box(memo), c.expected);
        EXPECT_EQ(memo.Name, "Memo1");
        EXPECT_EQ(memo.Font.Size, c.fontSize);
        EXPECT_TRUE(memo.Selected);
        // The select tool is back; Undo takes the object away.
        EXPECT_TRUE(form->OB1->isChecked());
        Undo();
        EXPECT_EQ(Page().ObjectCount(), 0);
        form.reset();
    }
    // Drawn as a rectangle it takes the rectangle; a tool pressed with Shift stays.
    OpenWithGrid(4);
    // A Shift-click on the tool keeps it active after an insert, so both drags insert.
    QTest::mouseClick(form->OB2, Qt::LeftButton, Qt::ShiftModifier);
    // The drag ends at (181,151), which snaps to (180,148) on grid 4, giving a box of 80 by 48.
    Drag({100, 100}, {181, 151});
    Drag({300, 100}, {340, 140});
    ASSERT_EQ(Page().ObjectCount(), 2);
    EXPECT_EQ(Box(*Page().ObjectAt(0)), QRect(100, 100, 80, 48));
    EXPECT_EQ(Box(*Page().ObjectAt(1)), QRect(300, 100, 40, 40));
    EXPECT_TRUE(form->OB2->isChecked());
}

TEST_F(PageEditingTest, EditAfterInsertOpensTheEditorAndADoubleClickToo) {
    std::vector<TfrView*> edited;
    OpenWithGrid(4);
    form->Settings.EditAfterInsert = true;
    // The hook takes the place of the modal editor, so each call to open it is only recorded.
    DesignerEditorHooks().EditMemoHook = [&](TfrView& v) { edited.push_back(&v); };
    QTest::mouseClick(form->OB2, Qt::LeftButton);
    ClickAt({40, 40});
    ASSERT_EQ(Page().ObjectCount(), 1);
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0], Page().ObjectAt(0));
    // (60,50) lies inside the object just inserted at (40,40), so the double click edits it and
    // adds nothing.
    DoubleClick(form->PageView, {60, 50});
    EXPECT_EQ(edited.size(), 2u);
    EXPECT_EQ(Page().ObjectCount(), 1);
}

TEST_F(PageEditingTest, ResizingOneObjectByItsHandles) {
    TfrMemoView& memo = AddMemo("M", 100, 100, 60, 20);
    OpenWithGrid(4);
    Click(memo);
    struct Case {
        const char* what;
        QPoint from;
        std::vector<QPoint> via;
        QPoint to;
        QRect expected;
    } cases[] = {
        {"bottom-right corner", {160, 120}, {}, {200, 140}, QRect(100, 100, 100, 40)},
        {"top-left corner", {100, 100}, {}, {80, 92}, QRect(80, 92, 80, 28)},
        {"bottom edge", {130, 120}, {}, {130, 128}, QRect(100, 100, 60, 28)},
        // The left edge past the right one: turned right way out, and the
        // drag goes on with the right edge.
        {"left edge past the right", {100, 110}, {{180, 110}}, {200, 110}, QRect(160, 100, 40, 20)},
        {"top-right corner past the bottom",
         {160, 100},
         {{168, 140}},
         {176, 148},
         QRect(100, 120, 76, 28)},
    };
    // A drag that pulls an edge past the opposite one flips the box. The moving edge then becomes
    // the other side: the left edge dragged from 100 through 180 to 200 ends as the right edge,
    // leaving 160 to 200.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo.SetBounds(100, 100, 60, 20);
        Drag(c.from, c.to, Qt::NoModifier, c.via);
        EXPECT_EQ(Box(memo), c.expected);
        // After the release no handle may stay active.
        EXPECT_EQ(Canvas().CornerState, 0);
    }
    // A protected object keeps its size.
    memo.SetBounds(100, 100, 60, 20);
    memo.Restrictions = frrfDontSize;
    Drag({160, 120}, {200, 140});
    EXPECT_EQ(Box(memo), QRect(100, 100, 60, 20));
}

TEST_F(PageEditingTest, GroupResizeScalesFromTheGroupsCorner) {
    TfrMemoView& a = AddMemo("A", 40, 40, 40, 20);
    TfrMemoView& fixed = AddMemo("Fixed", 100, 40, 20, 20);
    TfrMemoView& c = AddMemo("C", 40, 80, 80, 20);
    fixed.Restrictions = frrfDontSize;
    OpenWithGrid(4);
    Select({&a, &fixed, &c});
    ASSERT_EQ(form->Sel.SelNum, 3);
    // The group's corner is C's bottom-right (the larger bottom of the two rightmost).
    Drag({120, 100}, {200, 100});
    EXPECT_EQ(Box(a), QRect(40, 40, 80, 20));
    EXPECT_EQ(Box(c), QRect(40, 80, 160, 20));
    EXPECT_EQ(Box(fixed), QRect(100, 40, 20, 20));
    Undo();
    EXPECT_EQ(Box(*Page().FindObject("A")), QRect(40, 40, 40, 20));
    EXPECT_EQ(Box(*Page().FindObject("C")), QRect(40, 80, 80, 20));
}

TEST_F(PageEditingTest, GroupOfNoWidthResizesWithoutBreakingPositions) {
    TfrView& l1 = Add(Page(), gtLine, "L1", 50, 40, 0, 60);
    TfrView& l2 = Add(Page(), gtLine, "L2", 50, 120, 0, 60);
    OpenWithGrid(4);
    Select({&l1, &l2});
    ASSERT_EQ(form->Sel.SelNum, 2);
    // Two vertical lines in one column: the group is 0 wide.
    Drag({50, 180}, {58, 320});
    for (const TfrView* l : {&l1, &l2}) {
        EXPECT_EQ(l->Left, 50);
        EXPECT_EQ(l->Width, 0);
    }
    EXPECT_EQ(l1.Top, 40);
    EXPECT_EQ(l1.Height, 120);
    EXPECT_EQ(l2.Top, 200);
    EXPECT_EQ(l2.Height, 120);
}

TEST_F(PageEditingTest, TheSplitterMovesTheSharedEdge) {
    TfrMemoView& a = AddMemo("A", 40, 40, 60, 20);
    TfrMemoView& b = AddMemo("B", 100, 40, 60, 20);
    OpenWithGrid(4);
    Select({&a, &b});
    // A's right edge and B's left edge meet at 100. Dragging that seam 16 px moves it to 116,
    // widening A to 76 and narrowing B to 44.
    Drag({101, 50}, {117, 50});
    EXPECT_EQ(Box(a), QRect(40, 40, 76, 20));
    EXPECT_EQ(Box(b), QRect(116, 40, 44, 20));
    // Never past the other object's far edge.
    Drag({117, 50}, {181, 50});
    EXPECT_EQ(Box(a), QRect(40, 40, 76, 20));
    EXPECT_EQ(Box(b), QRect(116, 40, 44, 20));
}

// Dragging past the visible part of the page scrolls it along, so an
// object can be taken anywhere on a page larger than the window.
TEST_F(PageEditingTest, DraggingPastTheVisibleEdgeScrollsThePage) {
    TfrMemoView& memo = AddMemo("M", 100, 100, 60, 20);
    OpenWithGrid(4);
    QScrollArea& box = *form->ScrollBox1;
    QScrollBar& down = *box.verticalScrollBar();
    ASSERT_EQ(down.value(), 0);
    // The target is 200 px beyond the visible height, rounded down to grid 4; for a 500 px
    // viewport it is 700.
    const int below = (box.viewport()->height() + 200) / 4 * 4; // out of sight, on the grid
    ASSERT_LT(below + 40, Canvas().height());
    Click(memo);
    // The memo is grabbed 10 px below its top, so ending at below + 10 puts its top at `below`,
    // and the view has to scroll to follow.
    Drag({130, 110}, {130, below + 10});
    EXPECT_GT(down.value(), 0);
    EXPECT_EQ(memo.Top, below);
    // Back up again: the view follows upwards.
    const int scrolled = down.value();
    Drag({130, below + 10}, {130, 10});
    EXPECT_LT(down.value(), scrolled);
    EXPECT_EQ(memo.Top, 0);
}

TEST_F(PageEditingTest, RubberBandTakesTouchingObjectsElseBands) {
    TfrBandView& band = AddBand(btMasterData, 200, 60);
    TfrMemoView& memo = AddMemo("M", 40, 40, 40, 20);
    TfrMemoView& far = AddMemo("Far", 400, 400, 40, 20);
    OpenWithGrid(4);
    // The band is drawn right to left and up to down, and only clips the memo's corner; touching
    // is enough.
    Drag({200, 10}, {60, 45});
    EXPECT_TRUE(memo.Selected);
    EXPECT_FALSE(far.Selected);
    EXPECT_FALSE(band.Selected);
    EXPECT_EQ(form->Sel.SelNum, 1);
    // This rectangle touches no object, only the band area, so the band is selected.
    Drag({300, 190}, {310, 210});
    EXPECT_TRUE(band.Selected);
    EXPECT_FALSE(memo.Selected);
    // Ctrl starts a rubber band on an object too.
    Drag({50, 50}, {450, 450}, Qt::ControlModifier);
    EXPECT_TRUE(memo.Selected);
    EXPECT_TRUE(far.Selected);
    EXPECT_FALSE(band.Selected);
}

TEST_F(PageEditingTest, ArrowKeysWalkMoveAndResize) {
    TfrMemoView& s = AddMemo("S", 300, 100, 40, 20);
    TfrMemoView& leftmost = AddMemo("Leftmost", 20, 200, 40, 20);
    TfrMemoView& near = AddMemo("Near", 150, 100, 40, 20);
    OpenWithGrid(4);
    // Nothing to the right: the leftmost object of the page.
    Click(s);
    // With nothing to the right of S, the walk goes round to the page's leftmost object.
    Key(Qt::Key_Right);
    EXPECT_TRUE(leftmost.Selected);
    EXPECT_FALSE(s.Selected);
    Click(s);
    Key(Qt::Key_Left);
    EXPECT_TRUE(near.Selected);
    // Alt+arrow: flush against the next one, a step of its own.
    Click(s);
    // With Alt, S moves from 300 to 190, against Near's right edge, as one undoable step.
    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(s.Left, 190);
    Undo();
    EXPECT_EQ(Page().FindObject("S")->Left, 300);

    TfrView& one = *Page().FindObject("S");
    // A width of 1 lets the Shift+Left presses show that the width stops at 0.
    one.SetBounds(300, 100, 1, 20);
    Click(one);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(one.Left, 301);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(one.Width, 0);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(one.Height, 21);
    // A size that may not change: Shift+arrow moves instead.
    one.Restrictions = frrfDontSize;
    // With the size locked, Shift+Down moves the object one pixel instead.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(one.Height, 21);
    EXPECT_EQ(one.Top, 101);
}

TEST_F(PageEditingTest, LinesSnapToCornersAndTheGrid) {
    AddMemo("M", 40, 40, 100, 20);
    OpenWithGrid(4);
    QTest::mouseClick(form->OB6, Qt::LeftButton);
    Drag({142, 61}, {143, 143});
    ASSERT_EQ(Page().ObjectCount(), 2);
    const TfrView& line = *Page().ObjectAt(1);
    EXPECT_EQ(line.TypeCode, gtLine);
    EXPECT_EQ(Box(line), QRect(140, 60, 0, 80));
    EXPECT_DOUBLE_EQ(line.FrameWidth, InsertDefaults().LineWidth);
    // Drawn leftwards, it starts at its left end; the tool stays.
    Drag({301, 299}, {199, 299});
    EXPECT_EQ(Box(*Page().ObjectAt(2)), QRect(200, 300, 100, 0));
    EXPECT_TRUE(form->OB6->isChecked());
    // Undo removes only the line drawn last.
    Undo();
    EXPECT_EQ(Page().ObjectCount(), 2);
}

TEST_F(PageEditingTest, BandToolAsksForTheTypeOffersWhatThePageMayHold) {
    AddBand(btPageHeader, 0, 40);
    OpenWithGrid(4);
    bool pageHeaderOffered = true;
    QTest::mouseClick(form->OB3, Qt::LeftButton);
    // The band-type dialog is modal and opens during the click below, so the callback is armed
    // first.
    QTimer::singleShot(0, form.get(), [&] {
        auto* dialog = qobject_cast<TfrBandTypesForm*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no band type dialog";
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            return;
        }
        pageHeaderOffered = dialog->Types[btPageHeader]->isEnabled();
        QTest::mouseClick(dialog->Types[btMasterData], Qt::LeftButton);
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    // The click at y 101 snaps to 100 on grid 4; the band takes the full canvas width and a height
    // of 20.
    ClickAt({30, 101});
    EXPECT_FALSE(pageHeaderOffered);
    ASSERT_EQ(Page().ObjectCount(), 2);
    const TfrView& band = *Page().ObjectAt(1);
    EXPECT_EQ(band.FrameTyp, btMasterData);
    EXPECT_EQ(Box(band), QRect(0, 100, form->PageView->width(), 20));
    EXPECT_EQ(band.Name, G("主项数据1"));

    // A page shown by a sub-report offers no page-level bands.
    const TfrPage& page = Page();
    // Built for a page shown by a sub-report, the dialog offers none of the page-level band types.
    for (int type : {btReportTitle, btPageFooter, btColumnHeader, btGroupFooter})
        EXPECT_FALSE(TfrBandTypesForm(page, true).Types[type]->isEnabled()) << type;
    for (int type : {btMasterData, btOverlay, btCrossData, btChild})
        EXPECT_TRUE(TfrBandTypesForm(page, true).Types[type]->isEnabled()) << type;
    // The first type the page may take is checked.
    const TfrBandTypesForm plain(page, false);
    EXPECT_TRUE(plain.Types[btReportTitle]->isChecked());
    EXPECT_EQ(plain.ChosenBandType, btReportTitle);
}

TEST_F(PageEditingTest, RegisteredKindsInsertOncePerPageWhenTheyAskSo) {
    frClearAddIns();
    RegisterObject(TfrViewClass::Of<TOneOnlyView>(), QImage(), "One only");
    // The guard clears the registration on every exit, including an early return after a failed
    // assertion, so it does not reach other tests.
    struct Unregister {
        ~Unregister() { frClearAddIns(); }
    } unregister;
    OpenWithGrid(4);
    ASSERT_FALSE(form->AddInButtons.empty());
    QToolButton* tool = form->AddInButtons.back();
    QTest::mouseClick(tool, Qt::LeftButton);
    ClickAt({40, 40});
    ASSERT_EQ(Page().ObjectCount(), 1);
    EXPECT_EQ(Page().ObjectAt(0)->ClassName(), "TOneOnlyView");
    EXPECT_EQ(Box(*Page().ObjectAt(0)), QRect(40, 40, 96, 20));
    // The second insert is refused with a message, the object count stays at 1, and the tool stays
    // active.
    QTest::mouseClick(tool, Qt::LeftButton);
    ClickAt({200, 200});
    EXPECT_EQ(Page().ObjectCount(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("You can't place two or more TOneOnlyView objects on one page."));
    EXPECT_EQ(messages[0].caption, Q("错误"));
    EXPECT_TRUE(tool->isChecked());
}

TEST_F(PageEditingTest, ADroppedFieldBecomesATextObjectWithoutItsEditor) {
    int edited = 0;
    OpenWithGrid(8);
    form->Settings.EditAfterInsert = true;
    DesignerEditorHooks().EditMemoHook = [&](TfrView&) { ++edited; };
    // The drag data describe a dataset field, which the canvas accepts on entry.
    const std::unique_ptr<QMimeData> data = frFieldDragData("frDBDataSet1.\"Title\"");
    QDragEnterEvent enter(QPoint(60, 60), Qt::CopyAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&Canvas(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(QPoint(83, 91), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Canvas(), &move);
    // The drop at (83,91) snaps to (80,88) on grid 8. The field becomes bracketed memo text, and
    // no editor opens even though EditAfterInsert is on.
    QDropEvent drop(QPointF(83, 91), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Canvas(), &drop);
    ASSERT_EQ(Page().ObjectCount(), 1);
    const TfrView& memo = *Page().ObjectAt(0);
    ASSERT_EQ(memo.Memo.Count(), 1);
    EXPECT_EQ(memo.Memo[0], "[frDBDataSet1.\"Title\"]");
    EXPECT_EQ(Box(memo), QRect(80, 88, 96, 20));
    EXPECT_EQ(edited, 0);
    EXPECT_TRUE(form->OB1->isChecked());
    // Plain text is no field.
    QMimeData plain;
    plain.setText(QStringLiteral("Title"));
    QDragEnterEvent other(QPoint(60, 60), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Canvas(), &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(PageEditingTest, PasteKeepsWhatWasThereAndDropsASecondPageHeader) {
    TfrBandView& header = AddBand(btPageHeader, 0, 40);
    TfrMemoView& memo = AddMemo("M", 20, 10, 60, 20);
    TfrBandView& b1 = AddBand(btMasterData, 100, 40);
    TfrBandView& b2 = AddBand(btMasterData, 200, 40);
    OpenWithGrid(4);
    Select({&header, &memo});
    Key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(ObjectClipboard().size(), 2u);
    // Two bands selected: the objects go on the first one's top line, and
    // Undo takes away only what was pasted.
    Select({&b1, &b2});
    // The copy holds the page header and the memo, but the page already has a header, so only the
    // memo is added: 4 objects become 5. The memo goes to b1's top line at 100 and gets a new
    // name, since "M" is taken.
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Page().ObjectCount(), 5);
    int headers = 0;
    for (const auto& v : Page().Objects)
        headers += v->TypeCode == gtBand && v->FrameTyp == btPageHeader;
    EXPECT_EQ(headers, 1);
    const TfrView& pasted = *Page().ObjectAt(4);
    EXPECT_EQ(pasted.TypeCode, gtMemo);
    EXPECT_EQ(pasted.Top, 100);
    EXPECT_NE(pasted.Name, "M");
    EXPECT_FALSE(b1.Selected);
    EXPECT_FALSE(b2.Selected);
    Undo();
    EXPECT_EQ(Page().ObjectCount(), 4);
    // After undo the bands are the same objects, not copies put back.
    EXPECT_EQ(Page().FindObject(b1.Name), &b1);
    EXPECT_EQ(Page().FindObject(b2.Name), &b2);

    // Shift+Del deletes without the clipboard.
    ObjectClipboard().clear();
    Click(memo);
    Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Page().FindObject("M"), nullptr);
    EXPECT_TRUE(ObjectClipboard().empty());
}

TEST_F(PageEditingTest, UndoBringsBackLinksAndWhatABandCarried) {
    TfrBandView& master = AddBand(btMasterData, 100, 40);
    TfrBandView& child = AddBand(btChild, 200, 40);
    child.Name = "Child1";
    master.ChildBand = "Child1";
    TfrMemoView& onBand = AddMemo("OnBand", 20, 110, 60, 20);
    OpenWithGrid(4);
    // A deleted child band and its link go and come back together.
    Click(child);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Page().FindObject("Child1"), nullptr);
    EXPECT_EQ(master.ChildBand, "");
    Undo();
    EXPECT_NE(Page().FindObject("Child1"), nullptr);
    EXPECT_EQ(master.ChildBand, "Child1");
    Redo();
    EXPECT_EQ(master.ChildBand, "");
    Undo();
    EXPECT_EQ(master.ChildBand, "Child1");

    // A band dragged takes its objects along, and Undo puts them back too.
    Drag({400, 130}, {400, 170});
    EXPECT_EQ(master.Top, 140);
    EXPECT_EQ(onBand.Top, 150);
    Undo();
    EXPECT_EQ(master.Top, 100);
    EXPECT_EQ(onBand.Top, 110);
}

TEST_F(PageEditingTest, ClipboardKeysOnADialogPageAndDelInATextBox) {
    report.Pages->Add();
    Page(1).PageType = ptDialog;
    TfrMemoView& memo = AddMemo("M", 20, 20, 60, 20);
    TfrMemoView& onDialog = AddMemo("D", 20, 20, 60, 20, 1);
    OpenWithGrid(4);
    // Del typed in the frame width box edits the box.
    Click(memo);
    // With focus in the frame width box, Del removes the "1" of "12" and leaves the selected memo
    // alone.
    form->C4->lineEdit()->setFocus();
    form->C4->lineEdit()->setText(QStringLiteral("12"));
    QTest::keyClick(form->C4->lineEdit(), Qt::Key_Home);
    QTest::keyClick(form->C4->lineEdit(), Qt::Key_Delete);
    EXPECT_NE(Page().FindObject("M"), nullptr);
    EXPECT_EQ(form->C4->currentText(), QStringLiteral("2"));

    // Switching to the dialog page opens its form, on which Ctrl+X cuts the selected object to the
    // clipboard.
    form->SetCurrentPage(1);
    ASSERT_NE(form->PageForm, nullptr);
    ObjectClipboard().clear();
    Click(onDialog);
    ASSERT_EQ(form->Sel.SelNum, 1);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Page(1).FindObject("D"), nullptr);
    EXPECT_EQ(ObjectClipboard().size(), 1u);
}

TEST_F(PageEditingTest, RightButtonOffersTheObjectsOwnItems) {
    TfrMemoView& memo = AddMemo("M", 20, 20, 60, 20);
    OpenWithGrid(4);
    Mouse(QEvent::MouseButtonPress, {40, 30}, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    EXPECT_TRUE(memo.Selected);
    EXPECT_TRUE(form->Popup1->isVisible());
    TfrPopupMenu own;
    memo.AddPopupItems(own);
    // The menu holds seven items besides the ones the object adds itself.
    EXPECT_EQ(form->Popup1->actions().size(), 7 + static_cast<qsizetype>(own.size()));
    // The menu is hidden before the release, so the canvas receives it; afterwards the canvas must
    // not think the button is still down.
    form->Popup1->hide();
    Mouse(QEvent::MouseButtonRelease, {40, 30}, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(Canvas().MouseDown);
}

} // namespace
