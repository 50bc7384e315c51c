// The expression builder and its pickers as the operator uses them: what
// each inserts, that the text built evaluates in the engine on the sample
// database, and the designer's field and expression commands.

#include "dictionary_test_support.h"

#include "platform/ui/combo_edit.h"
#include "platform/ui/speed_button.h"
#include "report/designer/expr_form.h"
#include "report/designer/fields_form.h"
#include "report/designer/func_form.h"
#include "report/designer/var_form.h"
#include "report/model/memo_view.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Finds the row whose text matches exactly and clicks the centre of its rectangle in the viewport,
// so the list selects it through its own mouse handling. If no row matches, the assertion ends
// only this helper and reports the missing text.
void ChooseRow(QListWidget& list, const QString& text) {
    const auto found = list.findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                      list.visualItemRect(found.front()).center());
}

class PickersTest : public DictionaryTest {
protected:
    // Entries whose names start with a space act as categories, and the entries after them are
    // their variables, as the pickers show. So "Mark" is the first variable under "Marks" and "名称"
    // is under "其它". Each value is expression text, so "'!'" evaluates to "!".
    void SetUp() override {
        DictionaryTest::SetUp();
        Dict().Variables.Insert(0, " Marks", rtl::TVariant(std::string()));
        Dict().Variables.Insert(1, "Mark", rtl::TVariant(std::string("'!'")));
        Dict().Variables.Insert(2, " " + G("其它"), rtl::TVariant(std::string()));
        Dict().Variables.Insert(3, G("名称"), rtl::TVariant(std::string("'x'")));
    }
};

// "Rounded" is left bare while "Round" is bracketed, which shows that only whole words count and a
// word that merely starts like one does not.
TEST(BracketIfNeeded, BracketsWhatWouldNotReadAsAName) {
    struct Case {
        const char* name;
        const char* written;
    } cases[] = {
        {"A_1.b", "A_1.b"},
        {"Total", "Total"},
        {"PAGE#", "[PAGE#]"},
        {"x y", "[x y]"},
        {"名称", "[名称]"},
        {"DS.\"F\"", "[DS.\"F\"]"},
        // A number, and the words the parser takes for operators.
        {"2024", "[2024]"},
        {"1st", "[1st]"},
        {"Round", "[Round]"},
        {"mod", "[mod]"},
        {"Str", "[Str]"},
        {"Rounded", "Rounded"},
    };
    for (const Case& c : cases) EXPECT_EQ(BracketIfNeeded(G(c.name)), G(c.written)) << c.name;
}

TEST_F(PickersTest, TheBuildersPicksMakeAnExpressionTheEngineEvaluates) {
    TfrExprForm builder;
    builder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&builder));

    // The handler for each modal picker is set up before the click that opens that picker.
    WhenModal<TfrFieldsForm>([](TfrFieldsForm& picker) {
        // The test dictionary offers two data sets.
        EXPECT_EQ(picker.DatasetsLB->count(), 2);
        ChooseRow(*picker.DatasetsLB, QStringLiteral("ADOQuery1"));
        ChooseRow(*picker.FieldsLB, QStringLiteral("Title"));
        QTest::mouseClick(picker.Button1, Qt::LeftButton);
    });
    // The picked field comes in bracketed, with the field name in double quotes.
    // OperatorButtons[0] then adds "+" followed by a space.
    QTest::mouseClick(builder.InsDBBtn, Qt::LeftButton);
    QTest::mouseClick(builder.OperatorButtons[0], Qt::LeftButton);

    WhenModal<TfrFuncForm>([](TfrFuncForm& picker) {
        QTreeWidgetItem* strings =
            picker.Tree1->findItems(Q("字符串"), Qt::MatchExactly | Qt::MatchRecursive).front();
        picker.Tree1->setCurrentItem(strings);
        ChooseRow(*picker.FuncLB, QStringLiteral("UPPERCASE"));
        EXPECT_EQ(picker.FuncLabel->text(), QStringLiteral("UPPERCASE(<String>)"));
        // Pressing OK in the function picker opens this argument dialog. UPPERCASE has one
        // placeholder, so the second box is disabled.
        WhenModal<TfrFuncArgForm>([](TfrFuncArgForm& arguments) {
            EXPECT_FALSE(arguments.ArgEdit2->isEnabled());
            QTest::keyClicks(arguments.ArgEdit1, QStringLiteral("'ab'"));
            QTest::mouseClick(arguments.Button1, Qt::LeftButton);
        });
        QTest::mouseClick(picker.Button1, Qt::LeftButton);
    });
    QTest::mouseClick(builder.InsFuncBtn, Qt::LeftButton);
    QTest::mouseClick(builder.OperatorButtons[0], Qt::LeftButton);

    // A double-click on a variable inserts it without pressing OK.
    WhenModal<TfrVarForm>([](TfrVarForm& picker) {
        ChooseRow(*picker.CategoryLB, QStringLiteral("Marks"));
        DoubleClick(picker.VarLB->viewport(),
                    picker.VarLB->visualItemRect(picker.VarLB->item(0)).center());
    });
    QTest::mouseClick(builder.InsVarBtn, Qt::LeftButton);

    const std::string expression = builder.Expression();
    EXPECT_EQ(expression, "[ADOQuery1.\"Title\"]+ UPPERCASE('ab')+ Mark");
    // The data set is opened before evaluating, because the field's value is read from the query.
    query.Open();
    // Field text "农夫山泉 天然饮用水", plus UPPERCASE('ab') = "AB", plus Mark, which evaluates '!' to "!",
    // gives the expected string.
    EXPECT_EQ(frCalculate(expression).AsString(), G("农夫山泉 天然饮用水AB!"));
    // The pickers remember where they were left.
    EXPECT_EQ(frPickerMemory().FieldsDataSet, "ADOQuery1");
    EXPECT_EQ(frPickerMemory().VarCategory, "Marks");
}

TEST_F(PickersTest, SystemVariablesAndNamesThatNeedBracketsInsertAsTheyEvaluate) {
    TfrExprForm builder;
    builder.show();
    // A Chinese variable name, then a system variable.
    WhenModal<TfrVarForm>([](TfrVarForm& picker) {
        ChooseRow(*picker.CategoryLB, Q("其它"));
        ChooseRow(*picker.VarLB, Q("名称"));
        QTest::mouseClick(picker.Button1, Qt::LeftButton);
    });
    QTest::mouseClick(builder.InsVarBtn, Qt::LeftButton);
    // OperatorButtons[4] inserts "=" followed by a space.
    QTest::mouseClick(builder.OperatorButtons[4], Qt::LeftButton);
    WhenModal<TfrVarForm>([](TfrVarForm& picker) {
        // Opens on the category chosen last.
        EXPECT_EQ(picker.CategoryLB->currentItem()->text(), Q("其它"));
        ChooseRow(*picker.CategoryLB, Q("系统变量"));
        // The system category lists eight variables.
        EXPECT_EQ(picker.VarLB->count(), 8);
        ChooseRow(*picker.VarLB, Q("总页数"));
        QTest::mouseClick(picker.Button1, Qt::LeftButton);
    });
    QTest::mouseClick(builder.InsVarBtn, Qt::LeftButton);
    // The Chinese name is bracketed, while the system variable goes in as a bare identifier.
    EXPECT_EQ(builder.Expression(), G("[名称]= TOTALPAGES"));
    // The bracketed name evaluates to its variable's value: 'x' gives "x".
    EXPECT_EQ(frCalculate(G("[名称]")).AsString(), "x");
    // Esc in the memo cancels; Enter in it starts a new line.
    QTest::keyClick(builder.ExprMemo, Qt::Key_Return);
    EXPECT_TRUE(builder.isVisible());
    EXPECT_EQ(builder.Expression(), G("[名称]= TOTALPAGES\n"));
    QTest::keyClick(builder.ExprMemo, Qt::Key_Escape);
    EXPECT_EQ(builder.result(), QDialog::Rejected);
}

// Boxes are enabled one per comma-separated placeholder, up to three. A four-argument syntax still
// enables only three boxes.
TEST_F(PickersTest, TheArgumentDialogOpensABoxPerCommaAndSkipsEmptyBoxes) {
    struct Case {
        const char* syntax;
        bool second, third;
    } cases[] = {{"TRIM(<String>)", false, false},
                 {"POS(<Sub>, <S>)", true, false},
                 {"COPY(<S>, <Index>, <Count>)", true, true},
                 {"F(<A>, <B>, <C>, <D>)", true, true}};
    for (const Case& c : cases) {
        TfrFuncArgForm arguments(c.syntax, "");
        EXPECT_EQ(arguments.ArgEdit2->isEnabled(), c.second) << c.syntax;
        EXPECT_EQ(arguments.Label2->isEnabled(), c.second) << c.syntax;
        EXPECT_EQ(arguments.ArgEdit3->isEnabled(), c.third) << c.syntax;
    }
    TfrFuncArgForm arguments("COPY(<S>, <Index>, <Count>)", "");
    // CallText starts as the bare function name. On OK it is replaced by the call built from the
    // boxes.
    arguments.CallText = "COPY";
    arguments.show();
    QTest::keyClicks(arguments.ArgEdit1, QStringLiteral("'abcdef'"));
    // Box 3 through its builder.
    WhenModal<TfrExprForm>([](TfrExprForm& builder) {
        QTest::keyClicks(builder.ExprMemo, QStringLiteral("1 + 1"));
        QTest::mouseClick(builder.Button1, Qt::LeftButton);
    });
    // The button on box 3 opens an expression builder, and the builder's text is copied into that
    // box.
    QTest::mouseClick(arguments.ArgEdit3->Button(), Qt::LeftButton);
    EXPECT_EQ(arguments.ArgEdit3->text(), QStringLiteral("1 + 1"));
    QTest::mouseClick(arguments.Button1, Qt::LeftButton);
    // Box 2 was left empty, so it is dropped rather than left as an empty argument. The call
    // therefore has two arguments, not three.
    EXPECT_EQ(arguments.CallText, "COPY('abcdef', 1 + 1)");
}

TEST_F(PickersTest, TheDesignersFieldAndExpressionCommandsBracketWhatWasPicked) {
    TfrMemoView& memo = AddMemo("M", 40, 40);
    // The designer is opened and the memo selected before its commands are used.
    Open();
    Click(memo);
    // The picker on an empty report's dictionary lists what the form offers.
    WhenModal<TfrFieldsForm>([](TfrFieldsForm& picker) {
        ChooseRow(*picker.FieldsLB, QStringLiteral("NUM"));
        QTest::keyClick(picker.FieldsLB, Qt::Key_Return);
    });
    // The designer returns the field in the same bracketed, quoted form the builder uses.
    EXPECT_EQ(form->ChooseDBField(), "[ADOQuery1.\"NUM\"]");
    WhenModal<TfrFieldsForm>([](TfrFieldsForm& picker) {
        // Opens on the data set chosen last; Cancel chooses nothing.
        EXPECT_EQ(picker.DatasetsLB->currentItem()->text(), QStringLiteral("ADOQuery1"));
        QTest::mouseClick(picker.Button2, Qt::LeftButton);
    });
    // Cancel yields an empty string rather than the previous choice.
    EXPECT_EQ(form->ChooseDBField(), "");

    // The barcode editor's builder goes through the designer's.
    WhenModal<TfrExprForm>([](TfrExprForm& builder) {
        QTest::keyClicks(builder.ExprMemo, QStringLiteral("1 + 2"));
        QTest::mouseClick(builder.Button1, Qt::LeftButton);
    });
    // The whole expression typed in the builder comes back wrapped in one pair of brackets: "1 +
    // 2" becomes "[1 + 2]".
    EXPECT_EQ(DesignerEditorHooks().ChooseExpression(), "[1 + 2]");
}

} // namespace
