// The data dictionary editor as the operator uses it: the variable tree and
// its list editor, values picked or typed, the field aliases and band data
// sources, and what OK leaves in the report's dictionary and its file.

#include "dictionary_test_support.h"

#include "platform/rtl/sysutils.h"

#include "report/designer/dict_form.h"
#include "report/designer/vared_form.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/ui/combo_edit.h"

namespace {

// Searches every level for an exact match and returns the first hit in the tree's search order, or
// nullptr when none matches.
QTreeWidgetItem* FindNode(QTreeWidget& tree, const QString& text) {
    const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Texts in row order, so comparisons check both content and order.
QStringList Rows(const QListWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.count(); ++i) rows << list.item(i)->text();
    return rows;
}

class DictFormTest : public DictionaryTest {
protected:
    // Shown without a modal loop, so the test can go on working its widgets; an earlier editor is
    // replaced.
    TfrDictForm& OpenEditor() {
        editor = std::make_unique<TfrDictForm>(report);
        editor->show();
        QApplication::setActiveWindow(editor.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        return *editor;
    }
    // The dictionary's list is emptied, then entries are appended in the given order; a leading
    // blank marks a category, as the tree shows it without one.
    void SetVariables(std::initializer_list<std::pair<const char*, const char*>> entries) {
        Dict().Variables.Clear();
        for (const auto& [name, value] : entries)
            Dict().Variables.Insert(Dict().Variables.Count(), G(name), rtl::TVariant(G(value)));
    }
    void SelectNode(QTreeWidget& tree, const char* text) {
        QTreeWidgetItem* node = FindNode(tree, Q(text));
        // In a void helper an ASSERT returns only from the helper, so the caller carries on and
        // its own checks then fail.
        ASSERT_NE(node, nullptr) << text;
        // Focus first, so key events sent afterwards reach the tree.
        tree.setFocus();
        tree.setCurrentItem(node);
    }
    // Renames the node in place: the edit is started as Enter starts it and
    // ends with the text the box would hand to the tree.
    void Rename(const char* from, const QString& to) {
        SelectNode(*editor->VarTree, from);
        QTreeWidgetItem* node = editor->VarTree->currentItem();
        ASSERT_NE(node, nullptr);
        // Starts the edit as Enter would; setting the text then stands for what the edit box
        // commits.
        editor->EditBtnClick();
        node->setText(0, to);
    }
    void TearDown() override {
        // The editor must go before the base teardown destroys the owner of the data sets it
        // shows.
        editor.reset();
        DictionaryTest::TearDown();
    }
    std::unique_ptr<TfrDictForm> editor;
};

// The cases trace the line rules: a line with one leading blank becomes a variable without that
// blank, and any other line becomes a category stored with one blank. A variable before any
// category gets a new category numbered after the existing ones, so Category1 yields Category2.
TEST(VariableListEditor, LinesBecomeCategoriesAndVariables) {
    struct Case {
        const char* what;
        const char* lines;
        std::vector<std::string> names;
    } cases[] = {
        {"two leading blanks make a category",
         "Cat\n v1\n  Sub\n v2",
         {" Cat", "v1", " Sub", "v2"}},
        {"a line of blanks is dropped", "Cat\n   \n\n v1", {" Cat", "v1"}},
        {"trailing blanks are part of the name", "Cat \n v1  ", {" Cat ", "v1  "}},
        {"a name given twice keeps its first place",
         "Cat\n v1\n V1\nOther\n v1",
         {" Cat", "v1", " Other"}},
        {"leading variables get a category of their own",
         " v1\nCategory1\n v2",
         {" Category2", "v1", " Category1", "v2"}},
    };
    // Each case starts from an empty list, so no case depends on the ones before it.
    for (const Case& c : cases) {
        TfrVariables list;
        rtl::TStringList lines;
        lines.SetText(c.lines);
        frApplyVariableLines(list, lines);
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) names.push_back(list.Name(i));
        EXPECT_EQ(names, c.names) << c.what;
    }
    // Values follow their names, letter case ignored.
    TfrVariables list;
    list.SetVariable(" Cat", rtl::TVariant(std::string()));
    list.SetVariable("Price", rtl::TVariant(std::string("[A] * 2")));
    rtl::TStringList lines;
    lines.SetText("Cat\n PRICE\n New");
    // "PRICE" takes the value stored under "Price", because names match without case, while "New"
    // starts with an empty value.
    frApplyVariableLines(list, lines);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Name(1), "PRICE");
    EXPECT_EQ(list.Value(1).AsString(), "[A] * 2");
    EXPECT_EQ(list.Value(2).AsString(), "");
}

TEST_F(DictFormTest, TheListEditorsLeadingVariableSurvivesSavingAndLoading) {
    SetVariables({{" Cat", ""}, {"Price", "[A] * 2"}});
    TfrDictForm& e = OpenEditor();
    // Queued before the click that opens the modal window; the timer then fires inside that
    // window's loop.
    WhenModal<TfrVaredForm>([](TfrVaredForm& vared) {
        // In the list editor, categories show without their blank and variables with one.
        EXPECT_EQ(vared.Memo1->toPlainText(), QStringLiteral("Cat\n Price"));
        // " First" comes before any category, so it gets a category of its own, numbered as in the
        // line rules above.
        vared.Memo1->setPlainText(QStringLiteral(" First\nCat\n Price"));
        QTest::mouseClick(vared.Button1, Qt::LeftButton);
    });
    QTest::mouseClick(e.EditListBtn, Qt::LeftButton);
    // The new category shows with its variable; the tree is built again.
    ASSERT_EQ(e.VarTree->topLevelItemCount(), 2);
    EXPECT_EQ(e.VarTree->topLevelItem(0)->text(0), QStringLiteral("Category1"));
    EXPECT_EQ(e.VarTree->topLevelItem(0)->child(0)->text(0), QStringLiteral("First"));
    QTest::mouseClick(e.Button1, Qt::LeftButton);
    // The new category keeps its place ahead of "Cat", and the values follow their names.
    const std::vector<std::string> saved = Entries(Dict().Variables);
    EXPECT_EQ(saved, (std::vector<std::string>{" Category1=", "First=", " Cat=", "Price=[A] * 2"}));

    const QString file = home.filePath(QStringLiteral("vars.frf"));
    report.SaveTemplateFile(text::QStringToCp936(file));
    TfrReport loaded;
    // A loaded template must give back exactly the entries saved, leading blanks and order
    // included.
    ASSERT_TRUE(loaded.LoadTemplateFile(text::QStringToCp936(file)));
    SetCurReport(&report);
    EXPECT_EQ(Entries(loaded.Dictionary->Variables), saved);
}

// A refused rename leaves the list unchanged. The cases show what is refused: another entry's name
// of the same kind, with case ignored; an empty name; and a leading blank that would turn a
// variable into a category. A variable's own name in other case, or a category taking a variable's
// name, is accepted.
TEST_F(DictFormTest, RenamingInPlaceRefusesOnlyAnotherEntrysNameAndNamesThatChangeTheEntry) {
    struct Case {
        const char* what;
        const char* node;
        QString typed;
        std::vector<std::string> after;
    } cases[] = {
        {"another variable's name in other case",
         "Alpha",
         QStringLiteral("BETA"),
         {" Cat=", "Alpha=1", "Beta=2", " Other="}},
        {"its own name in other case",
         "Alpha",
         QStringLiteral("ALPHA"),
         {" Cat=", "ALPHA=1", "Beta=2", " Other="}},
        {"a category named as a variable",
         "Cat",
         QStringLiteral("Beta"),
         {" Beta=", "Alpha=1", "Beta=2", " Other="}},
        {"another category's name",
         "Cat",
         QStringLiteral("OTHER"),
         {" Cat=", "Alpha=1", "Beta=2", " Other="}},
        {"an empty name", "Alpha", QString(), {" Cat=", "Alpha=1", "Beta=2", " Other="}},
        {"a variable with a leading blank",
         "Alpha",
         QStringLiteral(" X"),
         {" Cat=", "Alpha=1", "Beta=2", " Other="}},
        {"a new name", "Beta", QStringLiteral("Gamma"), {" Cat=", "Alpha=1", "Gamma=2", " Other="}},
    };
    for (const Case& c : cases) {
        // Every case starts from the same four entries and a fresh editor.
        SetVariables({{" Cat", ""}, {"Alpha", "1"}, {"Beta", "2"}, {" Other", ""}});
        OpenEditor();
        Rename(c.node, c.typed);
        EXPECT_EQ(Entries(*editor->Variables), c.after) << c.what;
        // The tree shows what the list holds.
        const std::string renamed = c.after[c.node[0] == 'C' ? 0 : c.node[0] == 'A' ? 1 : 2];
        const std::string name = renamed.substr(0, renamed.find('='));
        // Trim removes a category's leading blank, because tree nodes show names without it: "
        // Beta" is searched for as "Beta".
        EXPECT_NE(FindNode(*editor->VarTree, text::Cp936ToQString(rtl::Trim(name))), nullptr)
            << c.what;
        editor.reset();
    }
}

TEST_F(DictFormTest, NewCategoriesAndVariablesTakeTheFirstFreeNumberInTheirPlace) {
    SetVariables({{" Cat", ""}, {"Variable1", ""}, {" Category1", ""}});
    TfrDictForm& e = OpenEditor();
    SelectNode(*e.VarTree, "Cat");
    // Variable1 is taken, so the new variable is named Variable2 and placed in "Cat" after its
    // last variable.
    e.NewVarBtn->click();
    // Category1 is taken, so the new category is named Category2 and goes at the end of the list.
    e.NewCategoryBtn->click();
    EXPECT_EQ(Entries(*e.Variables), (std::vector<std::string>{" Cat=", "Variable1=", "Variable2=",
                                                               " Category1=", " Category2="}));
    // Deleting a category takes its variables; the last one leaves the empty state.
    SelectNode(*e.VarTree, "Cat");
    // Deleting a category also removes the variables under it.
    QTest::mouseClick(e.DelBtn, Qt::LeftButton);
    SelectNode(*e.VarTree, "Category1");
    // The Delete key on the tree does what the delete button does.
    QTest::keyClick(e.VarTree, Qt::Key_Delete);
    SelectNode(*e.VarTree, "Category2");
    QTest::keyClick(e.VarTree, Qt::Key_Delete);
    EXPECT_TRUE(e.Variables->Empty());
    ASSERT_EQ(e.VarTree->topLevelItemCount(), 1);
    // An empty list leaves one placeholder node, with the expression box disabled.
    EXPECT_EQ(e.VarTree->topLevelItem(0)->text(0), Q("[无]"));
    EXPECT_FALSE(e.ExprCB->isEnabled());
}

// A value that names a listed data set's field shows under the data set's alias and the field's
// alias. A system variable shows under its display name. Anything else, including a field of a
// data set not in the owner, shows as an expression with the placeholder row.
TEST_F(DictFormTest, AVariablesValueShowsAsAFieldASystemVariableOrAnExpression) {
    Dict().FieldAliases.SetVariable("ADOQuery1", rtl::TVariant(G("商品表")));
    Dict().FieldAliases.SetVariable("ADOQuery1.Title", rtl::TVariant(G("名称")));
    SetVariables({{" Cat", ""},
                  {"Name", "ADOQuery1.\"Title\""},
                  {"Page", "page#"},
                  {"Total", "TOTALPAGES"},
                  {"Calc", "[A] * 1.5"},
                  {"Elsewhere", "Other.\"Title\""},
                  {"Empty", ""}});
    TfrDictForm& e = OpenEditor();
    struct Case {
        const char* node;
        const char* combo; // "" when the value is no field or system variable
        const char* row;
        const char* expression;
    } cases[] = {
        {"Name", "商品表", "名称", ""},
        {"Page", "系统变量", "页#", ""},
        {"Total", "系统变量", "总页数", ""},
        {"Calc", "", "[无]", "[A] * 1.5"},
        {"Elsewhere", "", "[无]", "Other.\"Title\""},
        {"Empty", "", "[无]", ""},
    };
    for (const Case& c : cases) {
        SelectNode(*e.VarTree, c.node);
        // Only cases that name a combo entry check it.
        if (*c.combo) {
            EXPECT_EQ(e.ValCombo->currentText(), Q(c.combo)) << c.node;
        }
        ASSERT_NE(e.ValList->currentItem(), nullptr) << c.node;
        EXPECT_EQ(e.ValList->currentItem()->text(), Q(c.row)) << c.node;
        EXPECT_EQ(e.ExprCB->isChecked(), *c.expression != 0) << c.node;
        EXPECT_EQ(e.ExprEdit->isEnabled(), *c.expression != 0) << c.node;
        EXPECT_EQ(e.ExprEdit->text(), Q(c.expression)) << c.node;
    }
    // The field rows are the data set's fields under their aliases.
    SelectNode(*e.VarTree, "Name");
    // Fields without an alias show by their own names, after the placeholder row.
    EXPECT_EQ(Rows(*e.ValList), (QStringList{Q("[无]"), QStringLiteral("NUM"), Q("名称")}));
}

TEST_F(DictFormTest, PickingUncheckingAndTypingStoreTheValueAndEnterOnOkKeepsTheTyping) {
    SetVariables({{" Cat", ""}, {"Calc", "[A] * 1.5"}, {"Name", ""}});
    TfrDictForm& e = OpenEditor();
    // A picked field is stored by its real names.
    SelectNode(*e.VarTree, "Name");
    e.ValCombo->setCurrentIndex(e.ValCombo->findText(QStringLiteral("ADOQuery1")));
    // setCurrentIndex does not emit activated, which Qt sends only for user picks, so it is sent
    // here as a pick would send it.
    emit e.ValCombo->activated(e.ValCombo->currentIndex());
    QListWidgetItem* title =
        e.ValList->findItems(QStringLiteral("Title"), Qt::MatchExactly).front();
    // Clicks the row's centre in viewport coordinates, as a mouse would.
    QTest::mouseClick(e.ValList->viewport(), Qt::LeftButton, Qt::NoModifier,
                      e.ValList->visualItemRect(title).center());
    // Stored as the data set and quoted field name, not as the aliases shown.
    EXPECT_EQ(e.Variables->GetVariable("Name").AsString(), "ADOQuery1.\"Title\"");
    // Unchecking the expression box empties the value.
    SelectNode(*e.VarTree, "Calc");
    ASSERT_TRUE(e.ExprCB->isChecked());
    e.ExprCB->click();
    // Unchecking clears the stored value, not just the box.
    EXPECT_EQ(e.Variables->GetVariable("Calc").AsString(), "");
    // Typed, then Enter: OK is pressed while the box still has the focus.
    e.ExprCB->click();
    ASSERT_TRUE(e.ExprEdit->isEnabled());
    e.ExprEdit->setFocus();
    QTest::keyClicks(e.ExprEdit, QStringLiteral("[Name] + 'x'"));
    // Enter while the expression box has focus closes the dialog as OK, and the typed text is
    // still taken.
    QTest::keyClick(e.ExprEdit, Qt::Key_Return);
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(Dict().Variables.GetVariable("Calc").AsString(), "[Name] + 'x'");
    EXPECT_EQ(Dict().Variables.GetVariable("Name").AsString(), "ADOQuery1.\"Title\"");
    // The stored variable evaluates in the engine to the record's name.
    ASSERT_NO_THROW(query.Open());
    // [Calc] evaluates [Name], which is the Title field, so the expected text is the current
    // record's Title with x appended.
    EXPECT_EQ(frCalculate("[Calc]").AsString(), G("农夫山泉 天然饮用水x"));
}

TEST_F(DictFormTest, FieldAliasesAClearedAliasKeepsTheFieldAndOnlyTheBoxExcludesIt) {
    Dict().FieldAliases.SetVariable("ADOQuery1", rtl::TVariant(std::string()));
    Dict().FieldAliases.SetVariable("ADOQuery1.Title", rtl::TVariant(G("名称")));
    TfrDictForm& e = OpenEditor();
    // ADOQuery1 has entries, so it is not offered as available even though its own alias is empty;
    // only ADOQuery2 is.
    EXPECT_EQ(Rows(*e.AllTablesLB), QStringList{QStringLiteral("ADOQuery2")});
    QTreeWidgetItem* dataSetNode = FindNode(*e.FieldAliasesTree, QStringLiteral("ADOQuery1"));
    ASSERT_NE(dataSetNode, nullptr);
    dataSetNode->setExpanded(true);
    ASSERT_EQ(dataSetNode->childCount(), 2);
    EXPECT_EQ(dataSetNode->child(0)->text(0), QStringLiteral("NUM"));
    EXPECT_EQ(dataSetNode->child(1)->text(0), Q("Title {名称}"));

    SelectNode(*e.FieldAliasesTree, "Title {名称}");
    EXPECT_EQ(e.Edit1->text(), Q("名称"));
    // Enter on the tree moves focus to the alias box.
    QTest::keyClick(e.FieldAliasesTree, Qt::Key_Return);
    ASSERT_TRUE(e.Edit1->hasFocus());
    e.Edit1->selectAll();
    QTest::keyClick(e.Edit1, Qt::Key_Delete);
    // Space on the tree switches the exclusion of the field selected.
    SelectNode(*e.FieldAliasesTree, "NUM");
    // Once the selection moves, the cleared alias drops from the node's text.
    EXPECT_EQ(dataSetNode->child(1)->text(0), QStringLiteral("Title"));
    // Space switches NUM's exclusion, and the check box follows.
    QTest::keyClick(e.FieldAliasesTree, Qt::Key_Space);
    EXPECT_TRUE(e.CB1->isChecked());
    QTest::mouseClick(e.Button1, Qt::LeftButton);

    rtl::TStringList fields;
    // The excluded NUM is no longer listed; only Title remains.
    Dict().GetFieldList("ADOQuery1", fields);
    ASSERT_EQ(fields.Count(), 1);
    EXPECT_EQ(fields[0], "Title");
    // The cleared alias leaves no entry for Title, while the exclusion is kept as NUM's entry with
    // an empty value.
    EXPECT_EQ(Entries(Dict().FieldAliases),
              (std::vector<std::string>{"ADOQuery1=", "ADOQuery1.NUM="}));
}

TEST_F(DictFormTest, MovingDataSetsAddsAndDropsTheirEntriesEvenWhenTheirFieldsCannotBeRead) {
    Dict().FieldAliases.SetVariable("ADOQuery1", rtl::TVariant(G("商品表")));
    Dict().FieldAliases.SetVariable("ADOQuery1.NUM", rtl::TVariant(std::string()));
    Dict().FieldAliases.SetVariable("ADOQuery2", rtl::TVariant(std::string()));
    // The lower-case and quoted spellings, and the longer name ADOQuery22, test how entries are
    // matched to a data set.
    Dict().FieldAliases.SetVariable("adoquery2.Code", rtl::TVariant(G("编码")));
    Dict().FieldAliases.SetVariable("ADOQuery2.\"Gone\"", rtl::TVariant(std::string()));
    Dict().FieldAliases.SetVariable("ADOQuery22", rtl::TVariant(std::string()));
    TfrDictForm& e = OpenEditor();
    EXPECT_TRUE(Rows(*e.AllTablesLB).isEmpty());
    // "<" on the data set whose fields cannot be read.
    SelectNode(*e.FieldAliasesTree, "ADOQuery2");
    // Every ADOQuery2 entry goes, whatever its case or quoting, while ADOQuery22 stays because
    // only whole names match.
    QTest::mouseClick(e.frSpeedButton2, Qt::LeftButton);
    EXPECT_EQ(Rows(*e.AllTablesLB), QStringList{QStringLiteral("ADOQuery2")});
    EXPECT_EQ(Entries(*e.FieldAliases),
              (std::vector<std::string>{G("ADOQuery1=商品表"), "ADOQuery1.NUM=", "ADOQuery22="}));
    // "<<" drops every alias and exclusion, ">" lists a data set again.
    QTest::mouseClick(e.frSpeedButton4, Qt::LeftButton);
    EXPECT_EQ(Rows(*e.AllTablesLB),
              (QStringList{QStringLiteral("ADOQuery1"), QStringLiteral("ADOQuery2")}));
    EXPECT_TRUE(e.FieldAliases->Empty());
    e.AllTablesLB->setCurrentRow(0);
    // Moving the data set back adds only its own empty entry, with no exclusions.
    QTest::mouseClick(e.frSpeedButton1, Qt::LeftButton);
    EXPECT_EQ(Rows(*e.AllTablesLB), QStringList{QStringLiteral("ADOQuery2")});
    QTest::mouseClick(e.Button1, Qt::LeftButton);
    EXPECT_EQ(Entries(Dict().FieldAliases), std::vector<std::string>{"ADOQuery1="});
    rtl::TStringList fields;
    Dict().GetFieldList("ADOQuery1", fields);
    // With no exclusion left, both fields are listed.
    EXPECT_EQ(fields.Count(), 2);
}

TEST_F(DictFormTest, BandDataSourcesTakeAnAliasAndCancelChangesNothing) {
    TfrDictForm& e = OpenEditor();
    e.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(Rows(*e.AllBandsLB), QStringList{QStringLiteral("frDBDataSet1")});
    e.AllBandsLB->setCurrentRow(0);
    QTest::mouseClick(e.frSpeedButton5, Qt::LeftButton);
    SelectNode(*e.BandDSTree, "frDBDataSet1");
    // Enter on the node starts editing its alias in Edit2.
    QTest::keyClick(e.BandDSTree, Qt::Key_Return);
    // The box offers the name itself until an alias is typed over it.
    EXPECT_EQ(e.Edit2->text(), QStringLiteral("frDBDataSet1"));
    e.Edit2->selectAll();
    QTest::keyClicks(e.Edit2, QStringLiteral("Goods"));
    // Enter commits the alias, which then shows in braces after the name.
    QTest::keyClick(e.Edit2, Qt::Key_Return);
    EXPECT_EQ(FindNode(*e.BandDSTree, QStringLiteral("frDBDataSet1 {Goods}")) != nullptr, true);
    // Cancel leaves the dictionary as it was, even with an alias committed in the tree.
    QTest::mouseClick(e.Button2, Qt::LeftButton);
    EXPECT_TRUE(Dict().BandDatasources.Empty());

    OpenEditor();
    editor->AllBandsLB->setCurrentRow(0);
    QTest::mouseClick(editor->frSpeedButton5, Qt::LeftButton);
    SelectNode(*editor->BandDSTree, "frDBDataSet1");
    editor->Edit2->setFocus();
    editor->Edit2->selectAll();
    QTest::keyClicks(editor->Edit2, QStringLiteral("Goods"));
    // The alias is typed without Enter, and pressing OK still stores it.
    QTest::mouseClick(editor->Button1, Qt::LeftButton);
    EXPECT_EQ(Entries(Dict().BandDatasources), std::vector<std::string>{"frDBDataSet1=Goods"});
    rtl::TStringList sources;
    // The list names each source by its alias.
    Dict().GetBandDataSourceList(sources);
    ASSERT_EQ(sources.Count(), 1);
    EXPECT_EQ(sources[0], "Goods");
}

TEST_F(DictFormTest, TheDesignersDictionaryCommandOpensTheEditorAndOkMarksTheReportModified) {
    Open();
    ASSERT_FALSE(report.Modified);
    // Queued before the action is triggered, so it answers the editor the action opens.
    WhenModal<TfrDictForm>([](TfrDictForm& dict) {
        dict.NewCategoryBtn->click();
        dict.Button1->click();
    });
    form->Item(QStringLiteral("N42"))->trigger();
    // OK in the editor marks the report as changed.
    EXPECT_TRUE(report.Modified);
    EXPECT_EQ(Entries(Dict().Variables), std::vector<std::string>{" Category1="});
}

} // namespace
