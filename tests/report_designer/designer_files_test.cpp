// The designer's pages and files: adding, deleting and reordering pages
// with their sub-reports, new, open, save and save as, the question before
// changes are dropped, the settings kept between sessions, and the window
// opened modally by the design command, whose saved template the engine builds.

#include "designer_test_support.h"

#include "report/barcode/barcode_view.h"
#include "report/designer/designer_component.h"
#include "report/designer/designer_settings.h"
#include "report/designer/page_form.h"
#include "report/engine/prepared_pages.h"
#include "report/model/sub_report_view.h"
#include "report/output/dialog_page_form.h"

#include <QDir>
#include <QProcess>
#include <QTabBar>
#include <QTimer>

namespace {

// Places a sub-report at the given height and returns the reference AddObject hands back, so
// callers change the object the designer shows; SubPage is the zero-based index of the page it
// shows, which names that page's tab and is renumbered when pages move or go.
TfrSubReportView& AddSubReport(TfrPage& page, const std::string& name, int shows, int y) {
    auto& sub = static_cast<TfrSubReportView&>(page.AddObject(CreateObject(gtSubReport, {})));
    sub.Name = name;
    sub.SubPage = shows;
    sub.SetBounds(20, y, 100, 20);
    return sub;
}

// The centre of a tab, in the tab bar's own coordinates, where the drag test presses, moves and
// releases the mouse.
QPoint TabCenter(QTabBar* tabs, int index) {
    return tabs->tabRect(index).center();
}

TEST_F(DesignerTest, AddingAPageAsksForItsOptions) {
    // Counts calls to the page-options dialog and lets the test choose its result; mrCancel comes
    // first, so the first click must leave the report as it was.
    int asked = 0;
    int answer = mrCancel;
    DesignerDialogs().PageOptions = [&](TfrPage&) {
        ++asked;
        return answer;
    };
    Open();
    // PgB1 adds a page only after the options dialog returns mrOk: when cancelled, the report
    // keeps its single page, the tab bar keeps its single tab, and nothing counts as a change.
    QTest::mouseClick(form->PgB1, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(report.Pages->Count(), 1);
    EXPECT_EQ(form->CurPage, 0);
    EXPECT_EQ(form->Tab1->count(), 1);
    EXPECT_FALSE(form->IsModified());
    answer = mrOk;
    QTest::mouseClick(form->PgB1, Qt::LeftButton);
    EXPECT_EQ(report.Pages->Count(), 2);
    EXPECT_EQ(form->CurPage, 1);
    EXPECT_EQ(form->Tab1->tabText(1), Q("页2"));
    EXPECT_TRUE(form->IsModified());

    // A dialog form is a page of its own kind, designed in its own window.
    QTest::mouseClick(form->PgB4, Qt::LeftButton);
    ASSERT_EQ(report.Pages->Count(), 3);
    EXPECT_EQ(Page(2).PageType, ptDialog);
    ASSERT_NE(form->PageForm, nullptr);
    // While a dialog page is current, the page view lives in the separate PageForm window instead
    // of the designer.
    EXPECT_EQ(form->PageView->window(), form->PageForm);
    EXPECT_FALSE(form->OB2->isVisibleTo(form.get())); // report tools give way
    form->PageForm->setGeometry(QRect(QPoint(300, 200), form->PageForm->size()));
    // The page follows its window through Qt's move and resize events, which arrive after
    // setGeometry returns, so the test waits for Left to reach 300 instead of reading it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Page(2).Left == 300; }));
    // Choosing a report page again destroys PageForm and hands the page view back to the designer
    // window itself.
    emit form->Tab1->tabBarClicked(0);
    EXPECT_EQ(form->PageForm, nullptr);
    EXPECT_EQ(form->PageView->window(), form.get());
}

// A dialog page's numbers are the inside of its window, in the designer and
// when the report runs: moved and resized in the designer, it runs where it
// was left and opens there again, whatever frame the desktop adds.
TEST_F(DesignerTest, ADialogPageRunsWhereItWasDesigned) {
    TfrPage& dialog = report.Pages->Items(report.Pages->Add());
    dialog.PageType = ptDialog;
    dialog.Position = frpoDesigned;
    dialog.Left = 120;
    dialog.Top = 90;
    dialog.Width = 320;
    dialog.Height = 240;
    // Reads the page's four stored numbers as one rectangle, for comparison with the window's
    // geometry.
    const auto stored = [&] { return QRect(dialog.Left, dialog.Top, dialog.Width, dialog.Height); };
    Open();
    form->SetCurrentPage(1);
    ASSERT_NE(form->PageForm, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->PageForm));
    // QWidget::geometry excludes the window frame, so a match here shows the stored numbers are
    // taken as the inside of the window; opening the window does not count as a change.
    EXPECT_EQ(form->PageForm->geometry(), QRect(120, 90, 320, 240));
    EXPECT_EQ(stored(), QRect(120, 90, 320, 240));
    EXPECT_FALSE(form->IsModified());

    // Dragged by its frame, its corner pulled.
    form->PageForm->move(300, 200);
    // move places the frame's outer corner while geometry reports the inside, so the inside
    // position depends on the desktop's frame; the expected rectangle is therefore read back from
    // the window and not written as 300, 200, 400, 260.
    form->PageForm->resize(400, 260);
    const QRect designed = form->PageForm->geometry();
    // The numbers are written back through the window's events; on failure the stored numbers are
    // printed beside the message.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == designed; }))
        << dialog.Left << "," << dialog.Top << " " << dialog.Width << "x" << dialog.Height;
    EXPECT_TRUE(form->IsModified());
    {
        // A run-time form built from the same page, in its own scope so it is gone before the
        // designer switches pages; with frpoDesigned it must open on exactly the designed inside
        // rectangle.
        TfrDialogPageForm running(dialog);
        running.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&running));
        EXPECT_EQ(running.geometry(), designed);
    }
    // Leaving the dialog page and coming back rebuilds PageForm from the stored numbers, so the
    // geometry must come from them and not from the old window.
    form->SetCurrentPage(0);
    form->SetCurrentPage(1);
    ASSERT_NE(form->PageForm, nullptr);
    EXPECT_EQ(form->PageForm->geometry(), designed);
    EXPECT_EQ(stored(), designed);
}

TEST_F(DesignerTest, DeletingAPageTakesItsSubReports) {
    // With the fixture's page these two make three; the sub-reports on page 0 show pages 1 and 2.
    report.Pages->Add();
    report.Pages->Add();
    AddSubReport(Page(0), "ShowsTwo", 1, 100);
    AddSubReport(Page(0), "ShowsThree", 2, 140);
    Open();
    // A page shown by a sub-report carries that sub-report's name on its tab.
    EXPECT_EQ(form->Tab1->tabText(1), Q("ShowsTwo"));
    // Clicking tab 1 makes page 1 current, and that is the page PgB2 deletes.
    emit form->Tab1->tabBarClicked(1);
    // The question hook returns the answers in turn; No must keep all three pages.
    answers = {ui::Answer::No};
    QTest::mouseClick(form->PgB2, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, Q("删除该页吗?"));
    EXPECT_EQ(questions[0].caption, Q("确认"));
    // Only Yes and No are offered here, unlike the save question asked on closing.
    EXPECT_FALSE(questions[0].withCancel);
    EXPECT_EQ(report.Pages->Count(), 3);
    answers = {ui::Answer::Yes};
    QTest::mouseClick(form->PgB2, Qt::LeftButton);
    // Worked through: deleting page 1 removes ShowsTwo, which showed it, and ShowsThree's SubPage
    // drops from 2 to 1 because its page moved down one place; the current page falls back to 0.
    ASSERT_EQ(report.Pages->Count(), 2);
    EXPECT_EQ(form->CurPage, 0);
    EXPECT_EQ(Page(0).FindObject("ShowsTwo"), nullptr);
    auto* three = dynamic_cast<TfrSubReportView*>(Page(0).FindObject("ShowsThree"));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->SubPage, 1);
    EXPECT_EQ(form->Tab1->count(), 2);
    EXPECT_TRUE(form->IsModified());

    // The only page is never deleted, nor asked about.
    report.Pages->Delete(1);
    form->SetCurrentPage(0);
    questions.clear();
    QTest::mouseClick(form->PgB2, Qt::LeftButton);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(report.Pages->Count(), 1);
}

TEST_F(DesignerTest, DraggingPageThreeOntoPageOneRenumbersTheSubReports) {
    // Three added to the fixture's page make four; the sub-reports sit on the last one, index 3,
    // so they never move with the pages being reordered.
    for (int i = 0; i < 3; ++i) report.Pages->Add();
    AddSubReport(Page(3), "ShowsOne", 0, 20);
    AddSubReport(Page(3), "ShowsTwo", 1, 60);
    AddSubReport(Page(3), "ShowsThree", 2, 100);
    // A memo on page index 2 shows where that page ends up.
    TfrMemoView& marker = AddMemo("OnThree", 20, 20, 100, 20, 2);
    Open();
    // One undo entry, so the test can see that reordering empties the undo buffer.
    form->UndoBuffer.Add(TfrUndoBuffer::Make(uaEdit, 0, Page(0), {}));
    QTabBar* tabs = form->Tab1;
    // Press on tab 2, pass over tab 1 and release on tab 0, the steps of a drag the tab bar
    // follows.
    QTest::mousePress(tabs, Qt::LeftButton, Qt::NoModifier, TabCenter(tabs, 2));
    QTest::mouseMove(tabs, TabCenter(tabs, 1));
    QTest::mouseMove(tabs, TabCenter(tabs, 0));
    QTest::mouseRelease(tabs, Qt::LeftButton, Qt::NoModifier, TabCenter(tabs, 0));
    EXPECT_EQ(Page(0).FindObject("OnThree"), &marker);
    const auto shows = [&](const char* name) {
        return dynamic_cast<TfrSubReportView*>(Page(3).FindObject(name))->SubPage;
    };
    // Order 0,1,2 becomes 2,0,1: the page ShowsThree showed is now index 0, and the pages ShowsOne
    // and ShowsTwo showed each move down by one place, to 1 and 2.
    EXPECT_EQ(shows("ShowsThree"), 0);
    EXPECT_EQ(shows("ShowsOne"), 1);
    EXPECT_EQ(shows("ShowsTwo"), 2);
    EXPECT_EQ(tabs->tabText(0), Q("ShowsThree"));
    EXPECT_EQ(tabs->tabText(1), Q("ShowsOne"));
    EXPECT_EQ(form->CurrentPage, &Page(0)); // the moved page is still shown
    EXPECT_TRUE(form->UndoBuffer.Empty());
    EXPECT_TRUE(form->IsModified());
}

// Each test starts from a template saved on disk with one memo and set as the report's file, so
// the designer works on a titled document; hash is taken at that point, and a different hash later
// means something wrote the file.
class DesignerFiles : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("Print.frf"));
        AddMemo("Memo1", 20, 20);
        // Paths reach the report API as narrow strings made by text::QStringToCp936.
        report.SaveTemplateFile(text::QStringToCp936(path));
        report.FileName = text::QStringToCp936(path);
        hash = FileHash(path);
    }
    // Something the operator changed.
    void Change() {
        // Selecting Memo1 and pressing Ctrl+F sets its frame to frftAll, as the file read back in
        // the save test shows.
        Click(*Page().FindObject("Memo1"));
        Key(Qt::Key_F, Qt::ControlModifier);
    }
    QTemporaryDir folder;
    QString path;
    QByteArray hash;
};

TEST_F(DesignerFiles, ClosingAsksOnlyWhenChangedAndKeepsWhatItSays) {
    // change says whether the memo is altered first; answer is what the save question gets, with
    // none meaning it must not be asked; closed and result are the window's state and QDialog
    // result afterwards; written says whether the file's hash moves.
    struct Case {
        bool change;
        std::optional<ui::Answer> answer;
        bool closed;
        int result;
        bool written;
    };
    const Case cases[] = {
        {false, std::nullopt, true, QDialog::Accepted, false},
        {true, ui::Answer::No, true, QDialog::Rejected, false},
        {true, ui::Answer::Yes, true, QDialog::Accepted, true},
        {true, ui::Answer::Cancel, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change ? (c.answer == ui::Answer::Yes  ? "yes"
                                 : c.answer == ui::Answer::No ? "no"
                                                              : "cancel")
                              : "unchanged");
        // Each case re-saves the unchanged template and takes a fresh hash, so a write in one case
        // cannot spill into the next.
        report.SaveTemplateFile(text::QStringToCp936(path));
        report.FileName = text::QStringToCp936(path);
        hash = FileHash(path);
        questions.clear();
        Open();
        if (c.change) Change();
        if (c.answer) answers = {*c.answer};
        // ExitB closes the window; when the document is changed, it first asks whether to save,
        // with Cancel offered.
        QTest::mouseClick(form->ExitB, Qt::LeftButton);
        ASSERT_EQ(questions.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(questions[0].text, Q("保存变动 到 Print.frf?"));
            EXPECT_EQ(questions[0].caption, Q("确认"));
            EXPECT_TRUE(questions[0].withCancel);
        }
        // Cancel keeps the window open, so the result is checked only for the cases that close.
        EXPECT_EQ(!form->isVisible(), c.closed);
        if (c.closed) {
            EXPECT_EQ(form->result(), c.result);
        }
        EXPECT_EQ(FileHash(path) != hash, c.written);
        // Destroying the form lets the next case's Open build a new one; resetting FrameTyp undoes
        // Change in the model, so the next saved template is the unchanged one.
        form.reset();
        report.Pages->Items(0).ObjectAt(0)->FrameTyp = 0;
    }
}

TEST_F(DesignerFiles, SaveWritesTheTemplateWholeOrNotAtAll) {
    Open();
    Change();
    // More pages with objects than the format can number: the old file stays,
    // the report stays unsaved, the operator is told.
    for (int i = 0; i < 256; ++i)
        AddMemo("Extra" + std::to_string(i), 20, 20, 10, 10, report.Pages->Add());
    // Ctrl+S must show exactly one message, leave the file's hash as it was, keep the document
    // modified and leave no other file, not even a partial one, in the folder.
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, Q("错误"));
    EXPECT_EQ(FileHash(path), hash);
    EXPECT_TRUE(form->IsModified());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Print.frf")});

    while (report.Pages->Count() > 1) report.Pages->Delete(report.Pages->Count() - 1);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_NE(FileHash(path), hash);
    EXPECT_FALSE(form->IsModified());
    EXPECT_FALSE(form->FileBtn3->isEnabled());
    // A fresh report reading the file back shows that Change's frame reached the disk.
    TfrReport back;
    back.LoadTemplateFile(text::QStringToCp936(path));
    EXPECT_EQ(back.Pages->Items(0).ObjectAt(0)->FrameTyp, frftAll);
}

TEST_F(DesignerFiles, SaveAsByFilterAndOnlyATemplateSavesTheDocument) {
    // kUntitledFileName makes the document untitled, so Save opens the Save as dialog.
    report.FileName = kUntitledFileName;
    Open();
    EXPECT_EQ(form->windowTitle(), Q("设计器 - Untitled"));
    Change();
    // filter is the one-based index the dialog returns; chosen is the name typed; written is the
    // file that must appear; savesDocument says whether that save renames the document and clears
    // its changed state.
    struct Case {
        int filter;
        const char* chosen;
        const char* written;
        bool savesDocument;
    };
    // In these cases the written name carries the chosen filter's extension, kept when it matches,
    // added when missing and replaced when different. Only filter 1 saves the document, so it
    // comes last; the three before it leave the document untitled and changed, and each click
    // still goes through Save as.
    const Case cases[] = {
        {2, "labels.fr3", "labels.fr3", false},
        {3, "gallery", "gallery.frt", false},
        {4, "words.txt", "words.frd", false},
        {1, "labels.txt", "labels.frf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        saveFilterIndex = c.filter;
        nextSaveFile = folder.filePath(QString::fromLatin1(c.chosen));
        saveFilters.clear();
        // Untitled: Save runs Save as.
        QTest::mouseClick(form->FileBtn3, Qt::LeftButton);
        // One dialog per click, each showing the same four filters in the same order.
        ASSERT_EQ(saveFilters.size(), 1u);
        EXPECT_EQ(saveFilters[0], Q("Quorbel 表单 (*.frf)|*.frf|Quorbel3 表单 (*.fr3)|*.fr3|"
                                    "Quorbel 模版 (*.frt)|*.frt|Quorbel 字典 (*.frd)|*.frd"));
        const QString written = folder.filePath(QString::fromLatin1(c.written));
        EXPECT_TRUE(QFile::exists(written));
        EXPECT_EQ(form->IsModified(), !c.savesDocument);
        EXPECT_EQ(form->DocumentName == text::QStringToCp936(written), c.savesDocument);
        if (c.filter == 2) { // the XML form, as a strict parser reads it
            // Runs xmllint, which must be on the path, with --noout: a zero exit means the file
            // parses as XML, and its error output is shown on failure.
            QProcess lint;
            lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), written});
            ASSERT_TRUE(lint.waitForFinished(60000));
            EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
            QFile xml(written);
            ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
            EXPECT_TRUE(xml.readAll().contains("Memo1"));
        }
    }
    // After the last case the title carries the name the form was saved under.
    EXPECT_EQ(form->windowTitle(), Q("设计器 - labels.frf"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DesignerFiles, OpeningADictionaryChangesTheReport) {
    // A dictionary file holding one variable, written before the designer opens.
    const QString words = folder.filePath(QStringLiteral("words.frd"));
    {
        TfrDataDictionary dictionary;
        dictionary.Variables.Set(" Total", rtl::TVariant(std::string("[NUM]")));
        dictionary.SaveToFile(text::QStringToCp936(words));
    }
    Open();
    nextOpenFile = words;
    // FileBtn2 opens the chosen file; a dictionary is loaded into the report's dictionary and
    // counts as a change, while the document keeps its name.
    QTest::mouseClick(form->FileBtn2, Qt::LeftButton);
    EXPECT_TRUE(form->IsModified());
    EXPECT_EQ(form->DocumentName, text::QStringToCp936(path));
    EXPECT_EQ(report.Dictionary->Variables.Count(), 1);

    // A template opens as the document; the question comes first.
    const QString other = folder.filePath(QStringLiteral("Other.frf"));
    {
        TfrReport made;
        made.Pages->Add();
        made.Pages->Add();
        made.SaveTemplateFile(text::QStringToCp936(other));
    }
    nextOpenFile = other;
    // The dictionary changed the document, so opening a template first asks whether to save; No
    // drops the changes and leaves Print.frf as it was.
    answers = {ui::Answer::No};
    QTest::mouseClick(form->FileBtn2, Qt::LeftButton);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(form->DocumentName, text::QStringToCp936(other));
    // Two tabs, one for each page of Other.frf.
    EXPECT_EQ(form->Tab1->count(), 2);
    EXPECT_FALSE(form->IsModified());
    EXPECT_EQ(FileHash(path), hash);

    // New: one empty page, untitled, nothing asked while unchanged.
    QTest::mouseClick(form->FileBtn1, Qt::LeftButton);
    // Just opened and unchanged, so New asks nothing and the count of questions stays at one.
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(report.Pages->Count(), 1);
    EXPECT_EQ(form->DocumentName, "Untitled");
}

TEST_F(DesignerFiles, AReportReadWithoutSomeObjectsIsSavedUnderANewName) {
    // Registers the bar-code view so the file can be written with one; frClearAddIns removes it
    // again, so loading meets a class it cannot create.
    frRegisterBarCodeView();
    {
        TfrReport made;
        made.Pages->Add();
        made.Pages->Items(0).AddObject(CreateObject(gtAddIn, "TfrBarCodeView")).Name = "B";
        made.SaveTemplateFile(text::QStringToCp936(path));
    }
    hash = FileHash(path);
    frClearAddIns();
    // A one-page report with Memo1 for the designer to open on.
    report.ClearTemplate();
    report.Pages->Add();
    AddMemo("Memo1", 20, 20);
    Open();
    nextOpenFile = path;
    // Opening the file reports the missing class by name and still takes the file as the document.
    QTest::mouseClick(form->FileBtn2, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u); // the missing class, named
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("TfrBarCodeView")));
    EXPECT_EQ(form->DocumentName, text::QStringToCp936(path));
    // The loaded page lacks Memo1, which Change clicks, so one is added and the view refreshed
    // through SetCurrentPage(0).
    AddMemo("Memo1", 20, 20);
    form->SetCurrentPage(0);
    Change();
    // nextSaveFile is cleared, so the test supplies no name; Ctrl+S must open the dialog, and the
    // file stays untouched.
    nextSaveFile.reset();
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saveFilters.size(), 1u); // Save as, not over the file
    EXPECT_EQ(FileHash(path), hash);
}

// A host that writes the report itself says whether it did: only when it
// did is the report saved, renamed or let go.
TEST_F(DesignerFiles, AHostThatSaysNotSavedLeavesTheReportUnsaved) {
    struct Case {
        const char* how;
        bool saved;
    };
    // Each of the three ways of saving, first with the host saying it did not save, then with it
    // saying it did.
    const Case cases[] = {{"save", false}, {"save as", false}, {"close", false},
                          {"save", true},  {"save as", true},  {"close", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.saved ? " saved" : " not saved"));
        report.FileName = text::QStringToCp936(path);
        // The handler records whether each call is a Save as, offers another name and sets saved
        // from the case.
        TfrDesigner component;
        std::vector<bool> saveAs;
        component.OnSaveReport = [&](TfrReport&, std::string& name, bool isSaveAs, bool& saved) {
            saveAs.push_back(isSaveAs);
            name = "Elsewhere.frf";
            saved = c.saved;
        };
        Open();
        Change();
        const std::string how = c.how;
        if (how == "save") {
            Key(Qt::Key_S, Qt::ControlModifier);
        } else if (how == "save as") {
            // The action named N20 takes the Save as path, as the recorded flag shows.
            form->Item(QStringLiteral("N20"))->trigger();
        } else {
            // Closing a changed report asks first; Yes passes the save to the host.
            answers = {ui::Answer::Yes};
            QTest::mouseClick(form->ExitB, Qt::LeftButton);
        }
        ASSERT_EQ(saveAs.size(), 1u);
        EXPECT_EQ(saveAs[0], how == "save as");
        // Only saved set to true clears the changed state and disables Save; a close then hides
        // the window, and the host's name is taken only on Save as.
        EXPECT_EQ(form->IsModified(), !c.saved);
        EXPECT_EQ(form->FileBtn3->isEnabled(), !c.saved);
        EXPECT_EQ(form->isVisible(), how != "close" || !c.saved);
        EXPECT_EQ(form->DocumentName,
                  how == "save as" && c.saved ? "Elsewhere.frf" : text::QStringToCp936(path));
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(FileHash(path), hash); // the host writes, not the designer
        form.reset();
        report.Pages->Items(0).ObjectAt(0)->FrameTyp = 0;
    }
}

TEST_F(DesignerTest, SettingsComeBackAndDamagedOnesGiveDefaults) {
    {
        settings::TRegIniFile store;
        store.WriteInteger(kDesignerSection, QStringLiteral("GridSize"), -3);
        store.WriteInteger(kDesignerSection, QStringLiteral("Units"), 7);
        store.WriteBool(kDesignerSection, QStringLiteral("GridShow"), false);
        store.WriteInteger(kInspectorSection, QStringLiteral("SplitPos"), 5);
    }
    Open();
    // The negative grid size, unknown unit and split position of 5 are each replaced by a default
    // (4, pixels, 20), while the valid GridShow false is kept and leaves GB1 unchecked.
    EXPECT_EQ(form->Settings.GridSize, 4);
    EXPECT_EQ(form->Settings.Units, fruPixels);
    EXPECT_FALSE(form->Settings.GridShow);
    EXPECT_FALSE(form->GB1->isChecked());
    EXPECT_EQ(form->Settings.InspectorSplitPos, 20);
    form->PageView->grab(); // the grid is drawn in whole steps
    // Ctrl+G turns the grid back on; destroying the form writes the settings, which a new store
    // then reads back.
    Key(Qt::Key_G, Qt::ControlModifier);
    form->Settings.GridSize = 18;
    form->Settings.Units = fruInches;
    form.reset();
    const settings::TRegIniFile store;
    EXPECT_EQ(store.ReadInteger(kDesignerSection, QStringLiteral("GridSize"), 0), 18);
    EXPECT_EQ(store.ReadInteger(kDesignerSection, QStringLiteral("Units"), 0), fruInches);
    EXPECT_TRUE(store.ReadBool(kDesignerSection, QStringLiteral("GridShow"), false));
}

// The design command's way: OpenDesigner shows the window modally; what it
// saves is what the engine then builds.
TEST_F(DesignerTest, TheDesignCommandsWindowSavesWhatTheEngineBuilds) {
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("Label.frf"));
    AddBand(btReportTitle, 20, 60);
    TfrMemoView& memo = AddMemo("Memo1", 20, 30);
    memo.Memo.SetText("label");
    // The component's OnShow counts how often the designer window is shown.
    TfrDesigner component;
    int shown = 0;
    component.OnShow = [&](QWidget*) { ++shown; };
    // The name the save dialog will return; saving must make it the report's file name.
    nextSaveFile = saved;
    bool ran = false;
    // OpenDesigner blocks in the modal window's own event loop, so the steps are queued to run
    // inside it once events are processed.
    QTimer::singleShot(0, [&] {
        auto* designer = qobject_cast<TfrDesignerForm*>(QApplication::activeModalWidget());
        if (!designer) return ADD_FAILURE() << "no modal designer";
        ran = true;
        EXPECT_EQ(ActiveDesigner(), designer);
        // Clicks on the memo placed at (20, 30) to select it, then types 14 into C3's line edit
        // and presses Return; the built memo's Font.Size shows the value reached the memo.
        QTest::mouseClick(designer->PageView, Qt::LeftButton, Qt::NoModifier, QPoint(70, 40));
        designer->C3->lineEdit()->setFocus();
        designer->C3->lineEdit()->clear();
        QTest::keyClicks(designer->C3->lineEdit(), QStringLiteral("14"));
        QTest::keyClick(designer->C3->lineEdit(), Qt::Key_Return);
        QTest::mouseClick(designer->FileBtn3, Qt::LeftButton);
        QTest::mouseClick(designer->ExitB, Qt::LeftButton);
    });
    EXPECT_EQ(report.OpenDesigner(), mrOk);
    EXPECT_TRUE(ran);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ActiveDesigner(), nullptr);
    EXPECT_EQ(report.FileName, text::QStringToCp936(saved));

    // A fresh report loads the saved file and builds it; the single prepared page is materialized
    // before its objects are read, and the first memo on it must carry the size typed in the
    // designer.
    TfrReport built;
    ASSERT_TRUE(built.LoadTemplateFile(text::QStringToCp936(saved)));
    ASSERT_TRUE(built.BuildPreparedReport());
    TfrEMFPages& pages = *built.PreparedPages;
    ASSERT_EQ(pages.Count(), 1);
    pages.MaterializePage(0);
    const auto& objects = pages.PageAt(0).Page->Objects;
    const auto it = std::find_if(objects.begin(), objects.end(),
                                 [](const auto& v) { return dynamic_cast<TfrMemoView*>(v.get()); });
    ASSERT_NE(it, objects.end());
    EXPECT_EQ(static_cast<TfrMemoView&>(**it).Font.Size, 14);
}

// The preview's page editor: the designer of one built page.
TEST_F(DesignerTest, ABuiltPageIsEditedInADesignerOfItsOwn) {
    TfrMemoView& memo = AddMemo("Memo1", 20, 30);
    // The file name must come through the page editor unchanged.
    report.FileName = "/labels/Print.frf";
    // Queued like the design command's steps, so they run inside the modal page designer.
    QTimer::singleShot(0, [&] {
        auto* designer = qobject_cast<TfrDesignerForm*>(QApplication::activeModalWidget());
        if (!designer) return ADD_FAILURE() << "no modal designer";
        // A page designer is not the main designer and hides the open button.
        EXPECT_FALSE(designer->IsMainDesigner);
        EXPECT_FALSE(designer->FileBtn2->isVisibleTo(designer));
        QTest::mouseClick(designer->PageView, Qt::LeftButton, Qt::NoModifier, QPoint(70, 40));
        QTest::keyClick(designer->PageView, Qt::Key_F, Qt::ControlModifier);
        QTest::mouseClick(designer->ExitB, Qt::LeftButton);
    });
    // EditPreparedPage returns true once the page designer closes, and the frame set there shows
    // on the report's own memo.
    EXPECT_TRUE(DesignerEditorHooks().EditPreparedPage(report));
    EXPECT_EQ(memo.FrameTyp, frftAll);
    EXPECT_EQ(report.FileName, "/labels/Print.frf");
}

} // namespace
