// The memo editor as the operator uses it from the designer: the panes each
// kind of object gets, typing and OK, the script check and where it puts the
// caret, the empty script, read-only scripts, and both script panes.

#include "designer_test_support.h"

#include "platform/db/ado_connection.h"
#include "platform/db/ado_query.h"
#include "platform/db/db_test_util.h"
#include "report/engine/component_registry.h"
#include "report/engine/db_dataset.h"
#include "report/engine/expression_evaluator.h"
#include "report/engine/prepared_pages.h"

#include "report/designer/inspector_form.h"
#include "report/designer/memo_editor.h"
#include "report/designer/syntax_memo.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>

namespace {

class MemoEditorTest : public DesignerTest {
protected:
    // Runs `operate` on the editor once it is up (modal), then returns
    // what opening it returned.
    template <class Form> void WhenEditorOpens(std::function<void(Form&)> operate) {
        // A zero-delay timer fires only when an event loop runs, here the modal editor's own loop,
        // so the callback sees the dialog while it is up. It therefore has to be armed before the
        // call that opens the editor.
        QTimer::singleShot(0, form.get(), [operate] {
            auto* editor = qobject_cast<Form*>(QApplication::activeModalWidget());
            // With the wrong window or no modal window up, the failure is recorded and whatever
            // modal is up is closed, so the opening call returns instead of hanging the test.
            if (!editor) {
                ADD_FAILURE() << "no memo editor";
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                return;
            }
            operate(*editor);
            // If the operation neither accepted nor cancelled, the editor is rejected here so the
            // blocked opening call can return.
            if (editor->isVisible()) editor->reject();
        });
    }
    static void TypeScript(TfrEditorForm& e, const std::vector<std::string>& lines) {
        // The lines are set in the script pane directly rather than typed.
        e.M2->SetLines(lines);
    }
};

TEST_F(MemoEditorTest, TextObjectEditedFromTheCanvasAndTheInspector) {
    TfrMemoView& memo = AddMemo("Memo1", 20, 20);
    memo.Memo.SetText("old");
    Open();
    bool checked = false;
    WhenEditorOpens<TfrEditorForm>([&](TfrEditorForm& e) {
        EXPECT_TRUE(e.MemoPanel->isVisible());
        EXPECT_TRUE(e.ScriptPanel->isVisible());
        EXPECT_EQ(e.M1->toPlainText(), Q("old"));
        // An empty script is offered as begin/end.
        EXPECT_EQ(e.M2->Lines(), (std::vector<std::string>{"begin", "", "end"}));
        // Selecting everything first makes the typed text replace "old" instead of adding to it.
        e.M1->selectAll();
        QTest::keyClicks(e.M1, QStringLiteral("[Price] "));
        // The non-ASCII character comes in as an input-method commit, the way an IME delivers it,
        // rather than as key presses.
        QInputMethodEvent commit;
        commit.setCommitString(Q("元"));
        QApplication::sendEvent(e.M1, &commit);
        // Ctrl+Return acts as OK; the checks after the editor closes show that the text was
        // stored.
        QTest::keyClick(e.M1, Qt::Key_Return, Qt::ControlModifier);
        checked = true;
    });
    DoubleClick(form->PageView, QPoint(memo.Left + 10, memo.Top + 10));
    // The flag shows that the callback ran, and so that the double click opened the editor at all.
    ASSERT_TRUE(checked);
    TfrView* edited = Page().FindObject("Memo1");
    ASSERT_EQ(edited->Memo.Count(), 1);
    EXPECT_EQ(edited->Memo[0], G("[Price] 元"));
    // Accepting the untouched begin/blank/end script leaves the object without a script.
    EXPECT_TRUE(edited->BeforePrintScript.Empty());
    EXPECT_TRUE(report.Modified);
    // A single undo brings back "old", so the whole edit counts as one undo step.
    form->UndoBClick();
    EXPECT_EQ(Page().FindObject("Memo1")->Memo[0], "old");

    // The Memo row's "..." opens the same editor; Cancel keeps the text.
    Select({Page().FindObject("Memo1")});
    // The y of the click is the row's index times the row height plus 3, inside the Memo row; for
    // example row 2 at height 16 gives y = 35. Selecting the row shows its "..." button.
    QTest::mouseClick(form->Insp->PaintBox1, Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, form->Insp->RowIndex("Memo") * form->Insp->RowHeight() + 3));
    ASSERT_TRUE(form->Insp->EditBtn->isVisible());
    checked = false;
    WhenEditorOpens<TfrEditorForm>([&](TfrEditorForm& e) {
        EXPECT_EQ(e.M1->toPlainText(), Q("old"));
        e.M1->setPlainText(Q("thrown away"));
        QTest::keyClick(e.M1, Qt::Key_Escape);
        checked = true;
    });
    QTest::mouseClick(form->Insp->EditBtn, Qt::LeftButton);
    ASSERT_TRUE(checked);
    EXPECT_EQ(Page().FindObject("Memo1")->Memo[0], "old");
}

TEST_F(MemoEditorTest, BandsAndPageScriptsGetTheScriptPaneOnly) {
    TfrBandView& band = AddBand(btMasterData, 100, 40);
    Open();
    Select({&band});
    bool checked = false;
    WhenEditorOpens<TfrEditorForm>([&](TfrEditorForm& e) {
        EXPECT_FALSE(e.MemoPanel->isVisible());
        EXPECT_TRUE(e.ScriptPanel->isVisible());
        // The script button starts checked, and clicking it must not hide the only pane a band
        // has; focus stays in the script.
        EXPECT_TRUE(e.ScriptBtn->isChecked());
        QTest::mouseClick(e.ScriptBtn, Qt::LeftButton);
        EXPECT_TRUE(e.ScriptPanel->isVisible());
        EXPECT_EQ(e.focusWidget(), e.M2);
        TypeScript(e, {"begin", "  Visible := False", "end"});
        e.OkBtnClick();
        checked = true;
    });
    form->OpenMemoEditor(band);
    ASSERT_TRUE(checked);
    // Whatever lines were put, the stored text joins them with CRLF and ends with one.
    EXPECT_EQ(band.BeforePrintScript.Text(), "begin\r\n  Visible := False\r\nend\r\n");

    // A page's script comes as a control: script pane only, saved to the page.
    ClickEmpty();
    checked = false;
    WhenEditorOpens<TfrEditorForm>([&](TfrEditorForm& e) {
        EXPECT_FALSE(e.MemoPanel->isVisible());
        TypeScript(e, {"begin", "  x := 1", "end"});
        e.OkBtnClick();
        checked = true;
    });
    QTest::mouseClick(
        form->Insp->PaintBox1, Qt::LeftButton, Qt::NoModifier,
        QPoint(10, form->Insp->RowIndex("OnBeforePrint") * form->Insp->RowHeight() + 3));
    QTest::mouseClick(form->Insp->EditBtn, Qt::LeftButton);
    ASSERT_TRUE(checked);
    EXPECT_EQ(Page().PageScript.Text(), "begin\r\n  x := 1\r\nend\r\n");
}

// Both script panes: the script check, the empty script, read-only scripts.
class BothPanesTest : public MemoEditorTest, public ::testing::WithParamInterface<bool> {
protected:
    // Opens the designer's editor on `v`; `operate` gets the window, the
    // script lines to put in its pane (`put`), the OK click and the caret.
    struct Pane {
        TfrEditorFormBase* form;
        std::function<void(const std::vector<std::string>&)> put;
        // The caret as line and byte column of the stored line.
        std::function<std::pair<int, int>()> caret;
        std::function<QString()> error;
    };
    void Edit(TfrView& v, const std::function<void(Pane&)>& operate) {
        // The setting picks the editor class: TfrEditorForm with highlighting, TfrEditorForm1
        // without, as the checks below expect.
        form->Settings.SyntaxHighlight = GetParam();
        bool opened = false;
        // Capturing by reference works because OpenMemoEditor below does not return until the
        // dialog has closed.
        QTimer::singleShot(0, form.get(), [&] {
            QWidget* modal = QApplication::activeModalWidget();
            Pane pane{qobject_cast<TfrEditorFormBase*>(modal), {}, {}, {}};
            if (!pane.form) {
                ADD_FAILURE() << "no memo editor";
                if (modal) modal->close();
                return;
            }
            if (auto* e = qobject_cast<TfrEditorForm*>(modal)) {
                EXPECT_TRUE(GetParam());
                pane.put = [e](const std::vector<std::string>& l) { e->M2->SetLines(l); };
                // In the highlighting editor the caret is read from the pane's own Y and X.
                pane.caret = [e] { return std::make_pair(e->M2->Text.Y(), e->M2->Text.X()); };
                pane.error = [e] { return text::Cp936ToQString(e->M2->Text.Message); };
            } else {
                auto* e1 = qobject_cast<TfrEditorForm1*>(modal);
                EXPECT_FALSE(GetParam());
                // The plain editor takes one QString, so each stored CP936 line is converted and
                // the lines are joined with newlines.
                pane.put = [e1](const std::vector<std::string>& l) {
                    QStringList list;
                    for (const auto& s : l) list << text::Cp936ToQString(s);
                    e1->M2->setPlainText(list.join('\n'));
                };
                // The block number counts from 0, hence +1. The column is the CP936 byte length of
                // the text before the caret plus 1. For "  s := '中文'" that is 8 ASCII bytes + 4
                // for the two Chinese characters + 1 = 13 bytes, giving column 14, where a count
                // in characters would give 12.
                pane.caret = [e1] {
                    const QTextCursor c = e1->M2->textCursor();
                    const QString before = c.block().text().left(c.positionInBlock());
                    return std::make_pair(c.blockNumber() + 1,
                                          static_cast<int>(text::QStringToCp936(before).size()) +
                                              1);
                };
                pane.error = [e1] { return e1->ErrorPanel->text(); };
            }
            opened = true;
            operate(pane);
            if (pane.form->isVisible()) pane.form->reject();
        });
        // The editor is modal, so this call blocks while the timer callback above drives it.
        form->OpenMemoEditor(v);
        EXPECT_TRUE(opened);
    }
};

TEST_P(BothPanesTest, TheScriptIsCheckedAndAnEmptyOneIsNone) {
    TfrMemoView& memo = AddMemo("Memo1", 20, 20);
    memo.BeforePrintScript.SetText("begin\r\nend");
    Open();
    Select({&memo});
    // begin, blank, end: no script at all.
    Edit(memo, [](Pane& p) {
        // A middle line of spaces only still counts as empty, so OK stores no script.
        p.put({"begin", "  ", "end"});
        p.form->OkBtnClick();
        EXPECT_EQ(p.form->result(), QDialog::Accepted);
    });
    EXPECT_TRUE(memo.BeforePrintScript.Empty());

    // An error keeps the window open with the caret where it was found,
    // counted in bytes past the Chinese text before it.
    const std::vector<std::string> bad = {"begin", G("  s := '中文' + ;"), "end"};
    // OK with a faulty script must leave the window open, and the caret must match the place named
    // in the error text.
    Edit(memo, [&](Pane& p) {
        p.put(bad);
        p.form->OkBtnClick();
        EXPECT_TRUE(p.form->isVisible());
        const QString error = p.error().trimmed();
        int line = 0, column = 0;
        // The message is converted back to CP936 so that frScriptErrorPlace can read the line and
        // byte column out of it.
        ASSERT_TRUE(frScriptErrorPlace(text::QStringToCp936(error), line, column))
            << error.toStdString();
        EXPECT_EQ(line, 2);
        EXPECT_GT(column, 12); // past "  s := '中文'"
        EXPECT_EQ(p.caret(), std::make_pair(line, column));
    });
    // The editor was closed by reject, so the script stays as empty as the first edit left it.
    EXPECT_TRUE(memo.BeforePrintScript.Empty());
}

TEST_P(BothPanesTest, AReadOnlyScriptThatFailsTheCheckStillLetsTheTextBeSaved) {
    TfrMemoView& memo = AddMemo("Memo1", 20, 20);
    // Scripts are locked against editing for this object; its stored script already fails the
    // check.
    memo.Restrictions = frrfDontEditScript;
    memo.BeforePrintScript.SetText("begin\r\n  x := ;\r\nend");
    Open();
    Select({&memo});
    Edit(memo, [](Pane& p) {
        p.form->M1->setPlainText(Q("kept"));
        // OK is accepted even though the locked script would fail the check, so the text can still
        // be saved.
        p.form->OkBtnClick();
        EXPECT_EQ(p.form->result(), QDialog::Accepted);
    });
    ASSERT_EQ(memo.Memo.Count(), 1);
    EXPECT_EQ(memo.Memo[0], "kept");
    // The locked script comes back unchanged, only normalised to CRLF line ends.
    EXPECT_EQ(memo.BeforePrintScript.Text(), "begin\r\n  x := ;\r\nend\r\n");
}

// The operator's text, typed here into an object of a data band, is what
// the built labels show: each record of the sample its own name.
TEST_F(MemoEditorTest, TextTypedHereShowsEachSampleRecordWhenBuilt) {
    db::TADOConnection connection;
    connection.SetConnectionString(dbtest::JetConnectionString(dbtest::G(SAMPLE_DB_PATH)));
    db::TADOQuery query(&connection);
    query.SetSQL(G("select * from [商品]"));
    TfrDBDataSet dataSet("frDBDataSet1");
    dataSet.SetDataSet(&query);
    report.Dataset = &dataSet;
    // The query, dataset and report are registered by name under one container.
    TfrComponentContainer owner("frmPrint", TfrContainerKind::Form);
    owner.AddComponent("ADOQuery1", &query);
    owner.AddComponent("frDBDataSet1", &dataSet);
    owner.AddComponent("frReport1", &report);
    InstallExpressionEvaluator();
    TfrBandView& band = AddBand(btMasterData, 40, 30);
    band.FormatText = "frDBDataSet1";
    band.Flags = flBandOnFirstPage | flBandOnLastPage;
    TfrMemoView& memo = AddMemo("Memo1", 20, 45, 300, 20);
    Open();
    bool typed = false;
    WhenEditorOpens<TfrEditorForm>([&](TfrEditorForm& e) {
        QInputMethodEvent commit;
        // The text refers to a field of the dataset by name, in brackets.
        commit.setCommitString(Q("名称: [frDBDataSet1.\"名称\"]"));
        QApplication::sendEvent(e.M1, &commit);
        QTest::keyClick(e.M1, Qt::Key_Return, Qt::ControlModifier);
        typed = true;
    });
    DoubleClick(form->PageView, QPoint(memo.Left + 10, memo.Top + 10));
    ASSERT_TRUE(typed);
    // The designer is closed before the report is built.
    form.reset();

    std::vector<std::string> expected;
    // The expected lines come from walking the same query, one per record in query order.
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        expected.push_back(G("名称: ") + query.FieldByName(G("名称")).AsString());
    // With at least two records the comparison shows that each record prints its own value, not
    // one repeated.
    ASSERT_GE(expected.size(), 2u);
    ASSERT_TRUE(report.BuildPreparedReport());
    std::vector<std::string> shown;
    TfrEMFPages& built = *report.PreparedPages;
    for (int i = 0; i < built.Count(); ++i) {
        // Each built page is materialised, read and then released before the next one.
        built.MaterializePage(i);
        for (const auto& v : built.PageAt(i).Page->Objects)
            if (v->Name == "Memo1" && v->Memo.Count() > 0) {
                std::string line = v->Memo[0];
                // The built line carries paragraph markers, which are removed before comparing
                // with the plain expected text.
                std::erase(line, frParagraphMarker);
                shown.push_back(line);
            }
        built.PageAt(i).Page.reset();
    }
    EXPECT_EQ(shown, expected);
    SetCurReport(nullptr);
}

// The test names end in Highlighting or Plain according to the editor under test.
INSTANTIATE_TEST_SUITE_P(Panes, BothPanesTest, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Highlighting" : "Plain"; });

} // namespace
