// Fields onto the page: the DB-fields window that fields are dragged from,
// and the insert-fields tool that lays chosen fields out as memos and bands.
// What the tool makes is built by the engine on the sample database.

#include "dictionary_test_support.h"

#include "platform/rtl/sysutils.h"

#include "report/designer/designer_page.h"
#include "report/designer/field_drag.h"
#include "report/designer/ins_fields_form.h"
#include "report/designer/insert_fields_form.h"
#include "report/engine/prepared_pages.h"
#include "report/model/band_view.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFrame>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Covers placing data fields on a page. frInsertFields and the Insert Fields dialog lay a data
// set's chosen fields out as data memos, with optional bold header memos and bands. A drag from
// the DB-fields window, dropped on the canvas, becomes a memo. The fixture adds ADOQuery3 over a
// scratch table with text columns declared 60, 80 and 1 wide, next to the base fixture's
// ADOQuery1. Tests open the designer on a chosen grid, insert, and read the page's memos and bands
// back in object order. The last test checks the stacking rule for the fields window and the
// inspector.
class InsertFieldsTest : public DictionaryTest {
protected:
    // The base fixture is set up first. The table file is then made in the scratch directory,
    // which must be valid, and the query over it is added to owner.
    void SetUp() override {
        DictionaryTest::SetUp();
        // Fields of known widths: text sizes as the table declares them.
        ASSERT_TRUE(scratch.isValid());
        const std::string path = scratch.path().toStdString() + "/wide.db";
        dbtest::MakeSqlite(path, R"sql(
            CREATE TABLE Wide (Name VARCHAR(60), Address VARCHAR(80), Flag VARCHAR(1));
            INSERT INTO Wide VALUES ('a', 'b', 'c');
        )sql");
        wideConn.SetConnectionString(dbtest::JetConnectionString(path));
        wide.SetSQL("select * from Wide");
        owner->AddComponent("ADOQuery3", &wide);
    }
    // The grid size is the step the tests measure in: memo widths come out as multiples of it, and
    // neighbouring memos sit one step apart.
    TfrDesignerForm& OpenWithGrid(int grid) {
        Open();
        form->Settings.GridSize = grid;
        form->Settings.EditAfterInsert = false;
        return *form;
    }
    // Picked out of Page().Objects by dynamic type, in object order, which the header/data pairing
    // in the tests relies on.
    std::vector<TfrMemoView*> Memos() {
        std::vector<TfrMemoView*> memos;
        for (const auto& v : Page().Objects)
            if (auto* m = dynamic_cast<TfrMemoView*>(v.get())) memos.push_back(m);
        return memos;
    }
    std::vector<TfrBandView*> Bands() {
        std::vector<TfrBandView*> bands;
        for (const auto& v : Page().Objects)
            if (auto* b = dynamic_cast<TfrBandView*>(v.get())) bands.push_back(b);
        return bands;
    }
    // Horizontal, Headers and Bands keep the values the struct is built with, and the tests switch
    // them off where needed.
    TfrFieldInsertion Fields(db::TADOQuery& q, const char* row, std::vector<std::string> fields) {
        TfrFieldInsertion what;
        what.DataSet = &q;
        what.DataSetRow = row;
        what.Fields = std::move(fields);
        return what;
    }
    // The field window's drag, dropped on the canvas at `at`.
    void DropOnCanvas(QMimeData& data, QPoint at) {
        QWidget* canvas = form->PageView;
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &drop);
    }

    QTemporaryDir scratch;
    db::TADOConnection wideConn;
    // Declared after wideConn so that, in reverse destruction order, the query goes before its
    // connection.
    db::TADOQuery wide{&wideConn};
};

// On grid 4 with both ADOQuery1 fields, a header row sits at the top limit and a data row 72
// lower, on a master-data band at that height, alongside a page header band. All six objects end
// up selected, and one undo removes them all. The report is then built without the designer, and
// its first page must show the header texts and record values.
TEST_F(InsertFieldsTest, TheToolsDialogInsertsHeadersDataAndBandsThatBuildEachRecord) {
    OpenWithGrid(4);
    // Runs once the dialog is modal: it checks the defaults, selects every field and clicks
    // Button1.
    WhenModal<TfrInsertFieldsForm>([](TfrInsertFieldsForm& dialog) {
        EXPECT_EQ(dialog.DatasetCB->currentText(), QStringLiteral("ADOQuery1"));
        ASSERT_EQ(dialog.FieldsL->count(), 2);
        dialog.FieldsL->selectAll();
        EXPECT_TRUE(dialog.HorzRB->isChecked());
        EXPECT_TRUE(dialog.HeaderCB->isChecked());
        EXPECT_TRUE(dialog.BandCB->isChecked());
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    form->InsertFieldsBtn->click();
    const int left = Page().LeftLimit(), top = Page().TopLimit();
    const std::vector<TfrMemoView*> memos = Memos();
    ASSERT_EQ(memos.size(), 4u);
    EXPECT_EQ(memos[0]->Memo.Text(), "NUM\r\n");
    EXPECT_TRUE(memos[0]->Font.Bold);
    EXPECT_EQ(memos[1]->Memo.Text(), "[ADOQuery1.\"NUM\"]\r\n");
    EXPECT_FALSE(memos[1]->Font.Bold);
    EXPECT_EQ(QPoint(memos[0]->Left, memos[0]->Top), QPoint(left, top));
    EXPECT_EQ(QPoint(memos[1]->Left, memos[1]->Top), QPoint(left, top + 72));
    // The next column starts one grid step, 4, past the first column's width.
    EXPECT_EQ(memos[2]->Left, left + 4 + memos[1]->Width);
    for (const TfrMemoView* m : memos) EXPECT_EQ(m->Width % 4, 0) << m->Name;
    const std::vector<TfrBandView*> bands = Bands();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0]->BandType(), btPageHeader);
    EXPECT_EQ(bands[1]->BandType(), btMasterData);
    EXPECT_EQ(bands[1]->Top, top + 72);
    EXPECT_EQ(bands[1]->FormatText, "frDBDataSet1");
    EXPECT_EQ(form->Sel.SelNum, 6);
    EXPECT_TRUE(report.Modified);
    // One step takes it all back.
    QTest::mouseClick(form->UndoB, Qt::LeftButton);
    EXPECT_EQ(Page().ObjectCount(), 0);
    QTest::mouseClick(form->RedoB, Qt::LeftButton);
    ASSERT_EQ(Page().ObjectCount(), 6);

    form.reset();
    ASSERT_TRUE(report.BuildPreparedReport());
    TfrEMFPages& pages = *report.PreparedPages;
    ASSERT_GE(pages.Count(), 1);
    // A prepared page is materialised before its objects are read.
    pages.MaterializePage(0);
    std::vector<std::string> texts;
    for (const auto& v : pages.PageAt(0).Page->Objects)
        if (auto* m = dynamic_cast<TfrMemoView*>(v.get()))
            texts.push_back(rtl::Trim(m->Memo.Text()));
    auto has = [&](const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    EXPECT_TRUE(has("NUM"));
    EXPECT_TRUE(has("Title"));
    EXPECT_TRUE(has("6949428595757"));
    EXPECT_TRUE(has(G("农夫山泉 天然饮用水")));
    EXPECT_TRUE(has(G("康师傅 红烧牛肉面")));
}

// The existing page header is reused, so only a master-data band is added, at top + 72. Laid out
// vertically on grid 8, each data memo stands 16 past its header's right edge. The second row
// starts one step below the first. One master-data band spans from the top limit to the bottom of
// the last row, and no page header is made.
TEST_F(InsertFieldsTest, APageHeaderIsNotMadeTwiceAndVerticalRowsGetOneMasterBand) {
    AddBand(btPageHeader, 0, 30);
    OpenWithGrid(8);
    const int top = Page().TopLimit();
    frInsertFields(*form, Fields(query, "ADOQuery1", {"NUM", "Title"}));
    std::vector<TfrBandView*> bands = Bands();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[1]->BandType(), btMasterData);
    EXPECT_EQ(bands[1]->Top, top + 72);

    Page().ClearObjects();
    form->PageView->ForgetObjects();
    TfrFieldInsertion vertical = Fields(query, "ADOQuery1", {"NUM", "Title"});
    vertical.Horizontal = false;
    frInsertFields(*form, vertical);
    const std::vector<TfrMemoView*> memos = Memos();
    ASSERT_EQ(memos.size(), 4u);
    // Each data memo beside its header, the rows one grid step apart.
    EXPECT_EQ(memos[1]->Left, Page().LeftLimit() + 16 + memos[0]->Width);
    EXPECT_EQ(memos[2]->Top, top + 8 + memos[1]->Height);
    bands = Bands();
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0]->BandType(), btMasterData);
    EXPECT_EQ(bands[0]->Top, top);
    EXPECT_EQ(bands[0]->Height, memos[2]->Top + memos[2]->Height - top);
}

// 60 plus 80 characters do not fit, so the row is scaled. It starts at the left limit, ends within
// 2 pixels of the right limit, and keeps the 80:60 ratio to within 2. With half the page as the
// left margin, the NUM/Title row passes RightLimit - LeftLimit but not RightLimit, so it is not
// scaled.
TEST_F(InsertFieldsTest, ARowIsScaledOnlyWhenItPassesTheRightLimit) {
    OpenWithGrid(4);
    // Too wide: scaled so that it ends within the right limit.
    TfrFieldInsertion row = Fields(wide, "ADOQuery3", {"Name", "Address"});
    row.Headers = false;
    row.Bands = false;
    frInsertFields(*form, row);
    std::vector<TfrMemoView*> memos = Memos();
    ASSERT_EQ(memos.size(), 2u);
    EXPECT_LE(memos[1]->Left + memos[1]->Width, Page().RightLimit());
    EXPECT_GE(memos[1]->Left + memos[1]->Width, Page().RightLimit() - 2);
    EXPECT_EQ(memos[0]->Left, Page().LeftLimit());
    EXPECT_NEAR(memos[0]->Width * 80.0 / 60.0, memos[1]->Width, 2.0);

    // Fits, though its right edge is further out than the printable width.
    Page().ClearObjects();
    form->PageView->ForgetObjects();
    Page().Margins = gdi::TRect{Page().PageWidth() / 2, 0, 20, 0};
    TfrFieldInsertion narrow = Fields(query, "ADOQuery1", {"NUM", "Title"});
    narrow.Headers = false;
    narrow.Bands = false;
    frInsertFields(*form, narrow);
    memos = Memos();
    ASSERT_EQ(memos.size(), 2u);
    const int equalsWidth = memos[0]->Width;
    ASSERT_GT(memos[1]->Left + memos[1]->Width, Page().RightLimit() - Page().LeftLimit());
    EXPECT_EQ(memos[1]->Width, equalsWidth);
    EXPECT_EQ(memos[1]->Left, Page().LeftLimit() + 4 + equalsWidth);
}

// On grid 18, a one-character field takes exactly one step. A field the data set lacks still gets
// a header and a data memo, wider than one step and a whole number of steps.
TEST_F(InsertFieldsTest, ANarrowFieldOnTheLargeGridKeepsOneGridStep) {
    OpenWithGrid(18);
    TfrFieldInsertion flag = Fields(wide, "ADOQuery3", {"Flag"});
    flag.Bands = false;
    flag.Headers = false;
    frInsertFields(*form, flag);
    const std::vector<TfrMemoView*> memos = Memos();
    ASSERT_EQ(memos.size(), 1u);
    EXPECT_EQ(memos[0]->Width, 18);
    // A field the data set lacks: its listed name and six characters.
    Page().ClearObjects();
    form->PageView->ForgetObjects();
    frInsertFields(*form, Fields(wide, "ADOQuery3", {"Missing"}));
    ASSERT_EQ(Memos().size(), 2u);
    EXPECT_EQ(Memos()[0]->Memo.Text(), "Missing\r\n");
    EXPECT_EQ(Memos()[1]->Memo.Text(), "[ADOQuery3.\"Missing\"]\r\n");
    EXPECT_GT(Memos()[1]->Width, 18);
    EXPECT_EQ(Memos()[1]->Width % 18, 0);
}

// The window opens with the designer. Once closed and deleted, Insert makes a new one listing
// three data sets. With Title current, StartFieldDrag's data dropped at (100, 100) makes one memo
// holding the field expression. After ADOQuery1 gets an alias and the window is refreshed, one
// data set is listed and the drag carries the alias instead of the query's name.
TEST_F(InsertFieldsTest, AFieldDraggedFromTheFieldsWindowBecomesATextObject) {
    OpenWithGrid(8);
    // Open with the designer (its setting says so) and shown again by Insert.
    ASSERT_NE(form->FieldsForm, nullptr);
    form->FieldsForm->close();
    // The closed window is deleted later, so pending deferred deletes are run before the pointer
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(form->FieldsForm, nullptr);
    Key(Qt::Key_Insert);
    ASSERT_NE(form->FieldsForm, nullptr);
    TfrInsFieldsForm& window = *form->FieldsForm;
    EXPECT_EQ(window.DatasetsLB->count(), 3);
    window.DatasetsLB->setCurrentRow(0);
    const auto title = window.FieldsLB->findItems(QStringLiteral("Title"), Qt::MatchExactly);
    ASSERT_EQ(title.size(), 1);
    window.FieldsLB->setCurrentItem(title.front());
    std::unique_ptr<QMimeData> data = window.StartFieldDrag();
    ASSERT_NE(data, nullptr);
    DropOnCanvas(*data, QPoint(100, 100));
    ASSERT_EQ(Page().ObjectCount(), 1);
    EXPECT_EQ(Page().ObjectAt(0)->Memo.Text(), "[ADOQuery1.\"Title\"]\r\n");

    // An alias is what the window lists and what the drop writes; the
    // dictionary editor's OK refreshes the window.
    Dict().FieldAliases.SetVariable("ADOQuery1", rtl::TVariant(G("商品表")));
    form->RefreshFieldsWindow();
    ASSERT_EQ(window.DatasetsLB->count(), 1);
    window.FieldsLB->setCurrentRow(1);
    data = window.StartFieldDrag();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(*frDraggedField(*data), G("商品表.\"Title\""));
}

// Pressing the splitter at (10, 1) and releasing 30 lower makes the data-set list 150 high.
// Rolling up and down raises OnHeightChanged once each and restores the 320 height. After
// reopening, the size, the list height and the chosen ADOQuery3 come back.
TEST_F(InsertFieldsTest, TheFieldsWindowKeepsItsPlaceSplitDataSetAndRollsUp) {
    OpenWithGrid(8);
    TfrInsFieldsForm* window = form->FieldsForm;
    ASSERT_NE(window, nullptr);
    window->setGeometry(30, 40, 200, 320);
    window->DatasetsLB->setCurrentRow(2);
    // The splitter dragged 30 pixels down.
    const QPoint grip(10, 1);
    QTest::mousePress(window->Splitter, Qt::LeftButton, Qt::NoModifier, grip);
    // Built by hand so that the move carries the held left button.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(0, 30)),
                     window->Splitter->mapToGlobal(QPointF(grip + QPoint(0, 30))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->Splitter, &move);
    QTest::mouseRelease(window->Splitter, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 30));
    EXPECT_EQ(window->DatasetsLB->height(), 150);

    // Rolled up to its strip and down again.
    int raised = 0;
    window->OnHeightChanged = [&] { ++raised; };
    QTest::mouseClick(window->RollUpBtn, Qt::LeftButton);
    EXPECT_TRUE(window->RolledUp());
    EXPECT_FALSE(window->FieldsLB->isVisible());
    QTest::mouseClick(window->RollUpBtn, Qt::LeftButton);
    EXPECT_EQ(window->height(), 320);
    EXPECT_TRUE(window->FieldsLB->isVisible());
    EXPECT_EQ(raised, 2);

    const QRect placed = window->geometry();
    form.reset();
    Open();
    window = form->FieldsForm;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry().size(), placed.size());
    EXPECT_EQ(window->DatasetsLB->height(), 150);
    EXPECT_EQ(window->DatasetsLB->currentItem()->text(), QStringLiteral("ADOQuery3"));

    // Hidden from the menu, it stays closed the next time.
    form->Item(QStringLiteral("miFieldsWindow"))->trigger();
    EXPECT_EQ(form->FieldsForm, nullptr);
    form.reset();
    Open();
    EXPECT_EQ(form->FieldsForm, nullptr);
}

// When the x ranges overlap, the higher window goes to the canvas area's top at 100. If the fields
// window is higher, it moves from 150 to 100. If the inspector is higher, it moves from 120 to 100
// and stretches to 300, down to the fields window's top at 400. A rolled-up inspector keeps its
// 18, and the fields window goes just below it at 118. Windows side by side give nullopt.
TEST(ToolWindowStacking, TheHigherWindowGoesOnTopAndTheInspectorTakesTheRest) {
    const QRect area(0, 100, 800, 500); // the canvas area: y 100..599
    struct Case {
        const char* what;
        QRect fields, inspector;
        bool rolledUp;
        std::optional<std::pair<QRect, QRect>> stacked;
    } cases[] = {
        {"fields above", QRect(600, 150, 180, 200), QRect(620, 300, 170, 300), false,
         std::pair{QRect(600, 100, 180, 200), QRect(620, 300, 170, 300)}},
        {"inspector above", QRect(600, 400, 180, 200), QRect(590, 120, 170, 100), false,
         std::pair{QRect(600, 400, 180, 200), QRect(590, 100, 170, 300)}},
        {"a rolled-up inspector keeps its height", QRect(600, 400, 180, 200),
         QRect(590, 120, 170, 18), true,
         std::pair{QRect(600, 118, 180, 200), QRect(590, 100, 170, 18)}},
        {"side by side", QRect(100, 150, 180, 200), QRect(620, 300, 170, 300), false, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<TfrToolStack> stack =
            frStackToolWindows(area, c.fields, c.inspector, c.rolledUp);
        ASSERT_EQ(stack.has_value(), c.stacked.has_value()) << c.what;
        if (!stack) continue;
        EXPECT_EQ(stack->Fields, c.stacked->first) << c.what;
        EXPECT_EQ(stack->Inspector, c.stacked->second) << c.what;
    }
}

} // namespace
