// The designer's commands as the operator uses them: availability by what is
// selected, formatting from the toolbars and keys, alignment, z-order, the
// grid, the clipboard, undo and redo, the status bar and the canvas.

#include "designer_test_support.h"

#include "report/designer/designer_component.h"
#include "report/designer/designer_page.h"
#include "report/designer/toolbar.h"
#include "report/designer/toolbar_items.h"
#include "report/model/line_view.h"
#include "report/model/picture_view.h"

#include <QScrollArea>

namespace {

TEST_F(DesignerTest, CommandsFollowWhatIsSelectedAndTheClipboard) {
    TfrBandView& band = AddBand(btMasterData, 100, 100);
    TfrMemoView& memo = AddMemo("Memo1", 20, 20);
    TfrView& picture = Add(Page(), gtPicture, "Picture1", 200, 20, 50, 50);
    TfrMemoView& memo2 = AddMemo("Memo2", 20, 300);
    struct Case {
        const char* what;
        std::vector<const TfrView*> selected;
        bool clipboard;
        bool frame, text, any, paste, edit;
    };
    const Case cases[] = {
        {"nothing", {}, false, false, false, false, false, false},
        {"nothing, clipboard", {}, true, false, false, false, true, false},
        {"band", {&band}, false, false, false, true, false, true},
        {"text", {&memo}, false, true, true, true, false, true},
        {"picture", {&picture}, true, true, false, true, true, true},
        {"two texts", {&memo, &memo2}, false, true, true, true, false, false},
    };
    for (const bool hide : {true, false}) {
        TfrDesigner component;
        component.HideDisabledButtons = hide;
        Open();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (hide ? " (hidden)" : " (disabled)"));
            if (c.clipboard)
                ObjectClipboard() = {"entry"};
            else
                ObjectClipboard().clear();
            ClickEmpty();
            bool first = true;
            for (const TfrView* v : c.selected) {
                Click(*v, !first);
                first = false;
            }
            // A button of an unavailable command is hidden or greyed; its menu
            // item is always greyed, never hidden.
            const auto shows = [&](QWidget* control) {
                return hide ? control->isVisibleTo(form.get()) && control->isEnabled()
                            : control->isEnabled() && control->isVisibleTo(form.get());
            };
            EXPECT_EQ(shows(form->FrB1), c.frame);
            EXPECT_EQ(shows(form->C4), c.frame);
            EXPECT_EQ(shows(form->C3), c.text);
            EXPECT_EQ(shows(form->AlB3), c.text);
            EXPECT_EQ(shows(form->ZB1), c.any);
            EXPECT_EQ(shows(form->CutB), c.any);
            EXPECT_EQ(form->Item("CutB")->isEnabled(), c.any);
            EXPECT_EQ(form->Item("N5")->isEnabled(), c.any);
            EXPECT_EQ(shows(form->PstB), c.paste);
            EXPECT_EQ(form->Item("PstB")->isEnabled(), c.paste);
            EXPECT_EQ(form->Item("N6")->isEnabled(), c.edit);
            if (!hide) {
                EXPECT_TRUE(form->FrB1->isVisibleTo(form.get()));
            }
        }
        form.reset();
    }
}

TEST_F(DesignerTest, TheDesignerOfABuiltPageCannotChangeTheReportsFiles) {
    TfrDesigner component;
    Open(false);
    for (QToolButton* b : {form->FileBtn1, form->FileBtn2, form->FileBtn4, form->PgB1, form->PgB2,
                           form->OB3, form->OB5})
        EXPECT_FALSE(b->isVisibleTo(form.get())) << b->objectName().toStdString();
    EXPECT_TRUE(form->Item("N20")->isEnabled()); // save as stays
    // A second designer component is refused.
    try {
        TfrDesigner second;
        ADD_FAILURE() << "a second component was made";
    } catch (const EfrError& e) {
        EXPECT_STREQ(e.what(), "You already have one TfrDesigner component");
    }
}

// Every toolbar holds the same self-painting buttons; their menu items show
// the same glyphs, and they latch as their commands work: the tools and the
// alignments one of a set, the grid and the styles each on its own.
TEST_F(DesignerTest, ToolbarButtonsAreSpeedButtonsThatLatchAsTheirCommandsSay) {
    TfrMemoView& memo = AddMemo("Memo1", 20, 20);
    Open();
    int buttons = 0;
    for (TfrToolBar* bar : form->findChildren<TfrToolBar*>()) {
        for (QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            SCOPED_TRACE(b->objectName().toStdString());
            ++buttons;
            auto* own = qobject_cast<TfrTBButton*>(b);
            ASSERT_NE(own, nullptr);
            EXPECT_TRUE(own->Flat());
            EXPECT_EQ(own->height(), 22);
            EXPECT_TRUE(!own->Glyph().isNull() || !own->Caption().isEmpty());
        }
    }
    EXPECT_GE(buttons, 60);
    for (const char* command : {"FileBtn3", "CutB", "UndoB", "ZB1"}) {
        SCOPED_TRACE(command);
        ASSERT_NE(form->Item(QString::fromLatin1(command)), nullptr);
        EXPECT_FALSE(form->Item(QString::fromLatin1(command))->icon().isNull());
    }

    const auto down = [](QToolButton* b) { return qobject_cast<TfrTBButton*>(b)->Down(); };
    EXPECT_TRUE(down(form->OB1));
    QTest::mouseClick(form->OB2, Qt::LeftButton);
    EXPECT_TRUE(down(form->OB2));
    EXPECT_FALSE(down(form->OB1));
    QTest::mouseClick(form->OB2, Qt::LeftButton); // stays the tool
    EXPECT_TRUE(down(form->OB2));
    QTest::mouseClick(form->OB1, Qt::LeftButton);

    const bool grid = form->Settings.GridShow;
    QTest::mouseClick(form->GB1, Qt::LeftButton);
    EXPECT_EQ(down(form->GB1), !grid);
    EXPECT_EQ(form->Settings.GridShow, !grid);
    QTest::mouseClick(form->GB1, Qt::LeftButton);
    EXPECT_EQ(down(form->GB1), grid);

    Click(memo);
    QTest::mouseClick(form->AlB3, Qt::LeftButton);
    EXPECT_TRUE(down(form->AlB3));
    EXPECT_FALSE(down(form->AlB1));
    QTest::mouseClick(form->AlB3, Qt::LeftButton); // still centred
    EXPECT_TRUE(down(form->AlB3));
    EXPECT_EQ(memo.Alignment & 3, frtaCenter);
    QTest::mouseClick(form->FnB1, Qt::LeftButton);
    EXPECT_TRUE(memo.Font.Bold);
    EXPECT_TRUE(down(form->FnB1));
    QTest::mouseClick(form->FnB1, Qt::LeftButton);
    EXPECT_FALSE(memo.Font.Bold);
    EXPECT_FALSE(down(form->FnB1));
    // The latched look: the face checkered in white while the mouse is elsewhere.
    QTest::mouseClick(form->FnB2, Qt::LeftButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form->FnB2, &leave);
    const QImage latched = form->FnB2->grab().toImage();
    const QImage up = form->FnB3->grab().toImage();
    EXPECT_EQ(latched.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_NE(up.pixelColor(2, 2), QColor(Qt::white));
}

TEST_F(DesignerTest, FontSizeTypedForSeveralGoesToTheTextObjectsAndTheNextInsert) {
    TfrMemoView& a = AddMemo("Memo1", 20, 20);
    TfrMemoView& b = AddMemo("Memo2", 20, 60);
    TfrView& line = Add(Page(), gtLine, "Line1", 20, 100, 100, 0);
    a.Font.Size = 8;
    b.Font.Size = 9;
    Open();
    Select({&a, &b, &line});
    EXPECT_EQ(form->C3->currentText(), QString()); // several: the box is empty
    EXPECT_EQ(form->C2->currentText(), QString());
    Type(form->C3, QStringLiteral("12"));
    EXPECT_EQ(a.Font.Size, 12);
    EXPECT_EQ(b.Font.Size, 12);
    EXPECT_EQ(InsertDefaults().Font.Size, 12);
    EXPECT_EQ(form->UndoBuffer.Count(), 1);
    EXPECT_TRUE(form->IsModified());

    // No number: the message, nothing changed, no undo step.
    Type(form->C3, QStringLiteral("abc"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("'abc' is not a valid integer value"));
    EXPECT_EQ(a.Font.Size, 12);
    EXPECT_EQ(form->UndoBuffer.Count(), 1);

    // The frame width takes "," or "." and reaches the line too, whose
    // width becomes the next line's.
    Select({&a, &line});
    Type(form->C4, QStringLiteral("1,5"));
    EXPECT_DOUBLE_EQ(a.FrameWidth, 1.5);
    EXPECT_DOUBLE_EQ(line.FrameWidth, 1.5);
    EXPECT_DOUBLE_EQ(InsertDefaults().LineWidth, 1.5);
    EXPECT_DOUBLE_EQ(InsertDefaults().FrameWidth, 1.5);
    ClickEmpty(); // a click on one of several keeps the group
    Click(a);
    EXPECT_EQ(form->C4->currentText(), QStringLiteral("1.5"));
    EXPECT_EQ(form->C3->currentText(), QStringLiteral("12"));

    // What a Chinese input method types: full-width digits, comma and point.
    Type(form->C3, QStringLiteral("１４"));
    EXPECT_EQ(a.Font.Size, 14);
    Type(form->C4, QStringLiteral("２，５"));
    EXPECT_DOUBLE_EQ(a.FrameWidth, 2.5);
    Type(form->C4, QStringLiteral("０．５"));
    EXPECT_DOUBLE_EQ(a.FrameWidth, 0.5);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(DesignerTest, FormattingButtonsAndKeysChangeTheSelection) {
    TfrMemoView& a = AddMemo("Memo1", 20, 20);
    TfrMemoView& b = AddMemo("Memo2", 20, 60);
    TfrBandView& band = AddBand(btReportTitle, 200, 60);
    a.Restrictions = frrfDontModify; // formatting passes it by
    Open();
    Select({&a, &b, &band});
    QTest::mouseClick(form->FrB5, Qt::LeftButton);
    EXPECT_EQ(b.FrameTyp, frftAll);
    EXPECT_EQ(a.FrameTyp, 0);
    EXPECT_EQ(band.FrameTyp, btReportTitle);
    EXPECT_EQ(InsertDefaults().FrameTyp, frftAll);
    ClickEmpty(); // a click on one of several keeps the group
    Click(b);
    EXPECT_TRUE(form->FrB1->isChecked());
    QTest::mouseClick(form->FrB1, Qt::LeftButton); // the top line off
    EXPECT_EQ(b.FrameTyp, frftAll & ~frftTop);
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(b.FrameTyp, 0);
    Key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(b.FrameWidth, 3);
    EXPECT_EQ(form->C4->currentText(), QStringLiteral("3"));
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(b.Font.Bold);
    EXPECT_TRUE(form->FnB1->isChecked());
    QTest::mouseClick(form->AlB3, Qt::LeftButton);
    QTest::mouseClick(form->AlB7, Qt::LeftButton);
    QTest::mouseClick(form->AlB4, Qt::LeftButton);
    EXPECT_EQ(b.Alignment, frtaCenter | frtaDown | frtaVertical);
    EXPECT_EQ(InsertDefaults().Alignment, frtaCenter | frtaDown | frtaVertical);
    form->ColorChosen(tagFillColor, gdi::clYellow);
    EXPECT_EQ(b.FillColor, gdi::clYellow);
    QTest::mouseClick(form->StB1, Qt::LeftButton);
    ASSERT_TRUE(form->LinePanel->isVisible());
    QTest::mouseClick(form->frSpeedButton[2], Qt::LeftButton);
    EXPECT_EQ(b.FrameStyle, 2);
    EXPECT_FALSE(form->LinePanel->isVisible());
    // Another object shows its own state.
    Click(a);
    EXPECT_FALSE(form->FnB1->isChecked());
    EXPECT_TRUE(form->AlB1->isChecked());
    EXPECT_TRUE(form->AlB6->isChecked());
}

TEST_F(DesignerTest, AlignmentPalette) {
    struct Case {
        int button;
        std::vector<int> lefts, tops, widths; // three objects, the first clicked first
        std::vector<int> wantLefts, wantTops;
    };
    // Reference: the first object clicked. Page width of the canvas: W.
    const Case cases[] = {
        {1, {40, 10, 100}, {20, 60, 100}, {50, 30, 20}, {40, 40, 40}, {20, 60, 100}},
        {5, {40, 10, 100}, {20, 60, 100}, {50, 30, 20}, {40, 60, 70}, {20, 60, 100}},
        {2, {40, 10, 100}, {20, 60, 100}, {50, 30, 20}, {40, 50, 55}, {20, 60, 100}},
        {6, {40, 10, 100}, {20, 60, 100}, {50, 30, 20}, {40, 10, 100}, {20, 20, 20}},
        {10, {40, 10, 100}, {20, 60, 100}, {50, 30, 20}, {40, 10, 100}, {20, 20, 20}},
        {4, {0, 100, 10}, {20, 60, 100}, {50, 30, 20}, {0, 100, 50}, {20, 60, 100}},
        {9, {0, 100, 200}, {20, 100, 10}, {50, 30, 20}, {0, 100, 200}, {55, 100, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Align" + std::to_string(c.button));
        report.Pages->Items(0).ClearObjects();
        std::vector<TfrMemoView*> memos;
        for (int i = 0; i < 3; ++i)
            memos.push_back(
                &AddMemo("M" + std::to_string(i), c.lefts[i], c.tops[i], c.widths[i], 20));
        Open();
        Select({memos[0], memos[1], memos[2]});
        QTest::mouseClick(form->Align[c.button - 1], Qt::LeftButton);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(memos[i]->Left, c.wantLefts[i]) << i;
            EXPECT_EQ(memos[i]->Top, c.wantTops[i]) << i;
        }
        form.reset();
    }

    // Spreading needs three: with two nothing happens, not even an undo step.
    report.Pages->Items(0).ClearObjects();
    TfrMemoView& a = AddMemo("A", 0, 20);
    TfrMemoView& b = AddMemo("B", 100, 60);
    Open();
    Select({&a, &b});
    QTest::mouseClick(form->Align[3], Qt::LeftButton);
    EXPECT_EQ(b.Left, 100);
    EXPECT_EQ(form->UndoBuffer.Count(), 0);
    EXPECT_FALSE(form->IsModified());
    // Centred on the page across.
    QTest::mouseClick(form->Align[2], Qt::LeftButton);
    const int width = form->PageView->width();
    EXPECT_EQ(a.Left, (width - 200) / 2);
    EXPECT_EQ(b.Left, (width - 200) / 2 + 100);
}

TEST_F(DesignerTest, PackingABandIsUndoneForEveryObjectItMoved) {
    TfrBandView& band = AddBand(btMasterData, 100, 100);
    TfrMemoView& a = AddMemo("A", 300, 110, 60);
    TfrMemoView& b = AddMemo("B", 50, 130, 80); // in the band, not selected
    TfrMemoView& outside = AddMemo("C", 10, 300);
    Open();
    Select({&band, &a});
    QTest::mouseClick(form->Align[0], Qt::LeftButton);
    const int left = Page().LeftLimit();
    EXPECT_EQ(b.Left, left);
    EXPECT_EQ(a.Left, left + 80);
    EXPECT_EQ(b.Top, 110); // the y of the leftmost selected object
    EXPECT_EQ(outside.Left, 10);
    QTest::mouseClick(form->UndoB, Qt::LeftButton);
    EXPECT_EQ(a.Left, 300);
    EXPECT_EQ(b.Left, 50);
    EXPECT_EQ(b.Top, 130);
    // Packing right, from the right limit leftwards.
    Select({&band, &a});
    QTest::mouseClick(form->Align[4], Qt::LeftButton);
    const int right = Page().RightLimit();
    EXPECT_EQ(a.Left, right - 60);
    EXPECT_EQ(b.Left, right - 60 - 80);
}

TEST_F(DesignerTest, ZOrderAndFitToGridAreUndone) {
    AddBand(btReportTitle, 200, 60);
    TfrMemoView& a = AddMemo("A", 13, 7, 30, 21);
    TfrMemoView& b = AddMemo("B", 100, 20, 3, 50);
    Open();
    form->Settings.GridSize = 8;
    Click(a);
    QTest::mouseClick(form->ZB1, Qt::LeftButton);
    ASSERT_EQ(Page().ObjectCount(), 3);
    EXPECT_EQ(Page().ObjectAt(2), &a);
    QTest::mouseClick(form->ZB2, Qt::LeftButton);
    EXPECT_EQ(Page().ObjectAt(1), &a); // after the band: bands come first
    QTest::mouseClick(form->UndoB, Qt::LeftButton);
    EXPECT_EQ(Page().ObjectAt(2), &a);
    QTest::mouseClick(form->UndoB, Qt::LeftButton);
    EXPECT_EQ(Page().ObjectAt(1), &a);

    Select({&a, &b});
    QTest::mouseClick(form->GB3, Qt::LeftButton);
    EXPECT_EQ((std::vector<int>{a.Left, a.Top, a.Width, a.Height}),
              (std::vector<int>{16, 8, 32, 24}));
    EXPECT_EQ(b.Width, 8); // a width that rounds to 0 is one step
    QTest::mouseClick(form->UndoB, Qt::LeftButton);
    EXPECT_EQ((std::vector<int>{a.Left, a.Top, a.Width, a.Height}),
              (std::vector<int>{13, 7, 30, 21}));
    QTest::mouseClick(form->RedoB, Qt::LeftButton);
    EXPECT_EQ(a.Left, 16);
}

TEST_F(DesignerTest, AHundredAndOneEditsLeaveAHundredSteps) {
    TfrMemoView& a = AddMemo("A", 20, 20);
    Open();
    Click(a);
    for (int i = 0; i < 101; ++i) Key(i % 2 == 0 ? Qt::Key_F : Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(a.FrameTyp, frftAll);
    EXPECT_EQ(form->UndoBuffer.Count(), TfrUndoBuffer::kCapacity);
    for (int i = 0; i < 100; ++i) QTest::mouseClick(form->UndoB, Qt::LeftButton);
    EXPECT_FALSE(form->UndoB->isEnabled());
    // The first edit's step went when the 101st came: its result stays.
    EXPECT_EQ(form->Report.Pages->Items(0).ObjectAt(0)->FrameTyp, frftAll);
    EXPECT_EQ(form->RedoBuffer.Count(), 100);
}

TEST_F(DesignerTest, UndoWaitsForItsPageAndOutlivesThePreview) {
    report.Pages->Add();
    TfrBandView& title = AddBand(btReportTitle, 20, 60);
    TfrMemoView& a = AddMemo("A", 20, 30);
    (void)title;
    int previews = 0;
    frGuiHooks().ShowPreparedReport = [&](TfrReport&) { ++previews; };
    Open();
    Click(a);
    QTest::mouseClick(form->CopyB, Qt::LeftButton);
    QTest::mouseClick(form->PstB, Qt::LeftButton);
    ASSERT_EQ(Page().ObjectCount(), 3);
    EXPECT_EQ(Page().ObjectAt(2)->Name, "Memo1"); // a name of its own

    // On another page the step waits.
    form->Tab1->setCurrentIndex(1);
    emit form->Tab1->tabBarClicked(1);
    ASSERT_EQ(form->CurPage, 1);
    QTest::mouseClick(form->UndoB, Qt::LeftButton);
    EXPECT_EQ(form->UndoBuffer.Count(), 1);
    EXPECT_EQ(Page(0).ObjectCount(), 3);
    emit form->Tab1->tabBarClicked(0);

    // The preview makes the page's objects anew: the step still finds the
    // pasted one.
    QTest::mouseClick(form->FileBtn4, Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(form->CurrentPage, &Page(0));
    QTest::mouseClick(form->UndoB, Qt::LeftButton);
    ASSERT_EQ(Page(0).ObjectCount(), 2);
    EXPECT_EQ(Page(0).ObjectAt(1)->Name, "A");
    QTest::mouseClick(form->RedoB, Qt::LeftButton);
    EXPECT_EQ(Page(0).ObjectCount(), 3);
}

TEST_F(DesignerTest, ClipboardCutCopyPasteAndDelete) {
    TfrBandView& band = AddBand(btReportTitle, 200, 60);
    TfrMemoView& a = AddMemo("A", 40, 30);
    TfrMemoView& kept = AddMemo("Kept", 40, 80);
    kept.Restrictions = frrfDontDelete;
    Open();
    Click(a);
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Page().ObjectCount(), 5);
    // Both copies at the same place: the page's top-left, as the page is not scrolled.
    EXPECT_EQ(Page().ObjectAt(3)->Left, 0);
    EXPECT_EQ(Page().ObjectAt(4)->Left, 0);
    EXPECT_EQ(Page().ObjectAt(4)->Top, 0);
    EXPECT_NE(Page().ObjectAt(3)->Name, Page().ObjectAt(4)->Name);
    // With a band selected the copies go on its top line.
    Click(band);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Page().ObjectAt(5)->Top, 200);
    EXPECT_EQ(form->Sel.SelNum, 1);

    // Delete takes what may go; the step brings back only that.
    Select({&a, &kept});
    Key(Qt::Key_Delete);
    EXPECT_EQ(Page().ObjectCount(), 5);
    EXPECT_NE(Page().FindObject("Kept"), nullptr);
    QTest::mouseClick(form->UndoB, Qt::LeftButton);
    EXPECT_EQ(Page().ObjectCount(), 6);
    // Delete in a box of the toolbar edits the box; Shift+Del there cuts.
    Click(*Page().FindObject("A"));
    form->C3->lineEdit()->setFocus();
    QTest::keyClick(form->C3->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(Page().ObjectCount(), 6);
    QTest::keyClick(form->C3->lineEdit(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Page().ObjectCount(), 5);
    EXPECT_EQ(ObjectClipboard().size(), 1u);
    Click(kept);
    ASSERT_EQ(form->Sel.SelNum, 1);
    Key(Qt::Key_Escape);
    EXPECT_EQ(form->Sel.SelNum, 0);
}

TEST_F(DesignerTest, StatusBarShowsUnitsAndTheSelectedObject) {
    TfrMemoView& a = AddMemo("Memo1", 18, 36, 36, 20);
    a.Memo.SetText("first line\r\nsecond");
    TfrBandView& band = AddBand(btPageHeader, 200, 40);
    band.Name = "PageHeader1";
    auto& picture =
        static_cast<TfrPictureView&>(Add(Page(), gtPicture, "Picture1", 300, 20, 50, 50));
    picture.Picture.LoadFromBytes(TfrPictureKind::Bitmap, "not a bitmap");
    Open();
    Click(a);
    EXPECT_EQ(form->StatusBar1->Panels[0], Q("象素"));
    EXPECT_EQ(form->PBox1->Position, QStringLiteral("18;36"));
    EXPECT_EQ(form->PBox1->Size, QStringLiteral("36;20"));
    EXPECT_EQ(form->StatusBar1->Panels[2], QStringLiteral("Memo1: first line"));
    DoubleClick(form->StatusBar1, QPoint(10, 10));
    EXPECT_EQ(form->StatusBar1->Panels[0], Q("MM"));
    EXPECT_EQ(form->PBox1->Position, QStringLiteral("5.00; 10.00"));
    EXPECT_EQ(form->PBox1->Size, QStringLiteral("10.00; 5.56"));
    DoubleClick(form->StatusBar1, QPoint(10, 10));
    EXPECT_EQ(form->StatusBar1->Panels[0], Q("英寸"));
    EXPECT_EQ(form->PBox1->Size, QStringLiteral("0.39; 0.22"));
    Click(band);
    EXPECT_EQ(form->StatusBar1->Panels[2], Q("PageHeader1: 页头"));
    // A picture whose bytes do not decode has no size: no percentage.
    Click(picture);
    EXPECT_EQ(form->PBox1->Percent, QString());
}

TEST_F(DesignerTest, CanvasDrawsGridMarginsObjectsAndHandles) {
    TfrMemoView& a = AddMemo("A", 200, 200, 100, 40);
    a.FillColor = gdi::clWhite;
    Open();
    struct Case {
        int grid;
        QPoint dot, blank;
    };
    const Case cases[] = {
        {4, {404, 604}, {405, 604}}, {8, {400, 600}, {404, 600}}, {18, {396, 594}, {400, 600}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        form->Settings.GridSize = c.grid;
        ClickEmpty();
        const QImage canvas = form->PageView->grab().toImage();
        EXPECT_EQ(canvas.pixelColor(c.dot), QColor(Qt::black));
        EXPECT_EQ(canvas.pixelColor(c.blank), QColor(Qt::white));
    }
    // Selected: 5-pixel handles, XOR on what is under them.
    Click(a);
    const QImage selected = form->PageView->grab().toImage();
    EXPECT_EQ(selected.pixelColor(202, 202), QColor(Qt::black)); // on the object's white
    EXPECT_EQ(selected.pixelColor(250, 202), QColor(Qt::black)); // the middle of the top
    EXPECT_EQ(selected.pixelColor(203, 203), QColor(Qt::white)); // beside the handle
    EXPECT_EQ(selected.pixelColor(Page().LeftLimit(), 300), QColor(128, 128, 128)); // margin
}

} // namespace
