// The script editor's control: syntax attributes, the editing keys, undo,
// search and input-method text, on the lines as data and on the real
// control driven by keys.

#include "designer_test_support.h"

#include "report/corpus_replay.h"
#include "report/designer/syntax_memo.h"
#include "report/designer/syntax_text.h"
#include "syntax_text_fuzz_case.h"

namespace {

// The attributes of one line.
std::string Attr(const std::string& line, TSyntaxType type) {
    return frSyntaxAttributes({line}, type).at(0);
}

TEST(SyntaxAttributes, CommentsStringsAndKeywordsByLanguage) {
    struct Case {
        TSyntaxType type;
        const char* line;
        const char* attr;
    } cases[] = {
        // Pascal: after "*)" plain text again; brace comments; quoted text.
        {TSyntaxType::stPascal, "(* a *)x := 1", "ccccccctttttt"},
        {TSyntaxType::stPascal, "x{ b }y", "tccccct"},
        {TSyntaxType::stPascal, "s := 'it' + 1", "tttttsssstttt"},
        {TSyntaxType::stPascal, "begin end; // c", "kkkkktkkkttcccc"},
        {TSyntaxType::stPascal, "Begin_x 'open", "ttttttttsssss"},
        // SQL: two hyphens comment, single quotes plain, double quotes strings.
        {TSyntaxType::stSQL, "select 'a' -- c", "kkkkkktttttcccc"},
        {TSyntaxType::stSQL, "x \"y\" /* z */", "ttssstccccccc"},
        {TSyntaxType::stCpp, "if (a) // c", "kktttttcccc"},
        {TSyntaxType::stText, "begin 'x' {y}", "ttttttttttttt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Attr(c.line, c.type), c.attr);
    }
    // A block comment runs across lines and to the end of an unclosed text.
    const auto lines = frSyntaxAttributes({"a { b", "c } d", "(* e"}, TSyntaxType::stPascal);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ttccc");
    EXPECT_EQ(lines[1], "ccctt");
    EXPECT_EQ(lines[2], "cccc");
    // A double-byte character is text even when its trail byte looks like a
    // brace or a letter: it opens no comment and no keyword.
    EXPECT_EQ(Attr("\x81{ x", TSyntaxType::stPascal), "tttt");
    EXPECT_EQ(Attr(G("中文") + "'s'", TSyntaxType::stPascal), "ttttsss");
}

class SyntaxMemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        memo = std::make_unique<TfrSyntaxMemo>();
        memo->resize(400, 300);
        memo->show();
        memo->setFocus();
    }
    void Lines(std::vector<std::string> lines) { memo->SetLines(lines); }
    std::vector<std::string> Raw() { return memo->Text.RawLines(); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(memo.get(), static_cast<Qt::Key>(key), mods);
    }
    void Caret(int x, int y) { memo->SetCaretPos(x, y); }
    std::pair<int, int> At() { return {memo->Text.X(), memo->Text.Y()}; }

    std::unique_ptr<TfrSyntaxMemo> memo;
};

TEST_F(SyntaxMemoTest, EditingKeys) {
    // Enter keeps the line's indentation (the caret's column on a blank line).
    Lines({"begin", "    x := 1;"});
    Caret(12, 2);
    Key(Qt::Key_Return);
    EXPECT_EQ(Raw(), (std::vector<std::string>{"begin", "    x := 1;", "    "}));
    EXPECT_EQ(At(), std::make_pair(5, 3));
    // Backspace at the indentation goes back to the nearest line indented less.
    Lines({"a", "  b", "      c"});
    Caret(7, 3);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Raw()[2], "  c");
    EXPECT_EQ(At(), std::make_pair(3, 3));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Raw()[2], "c");
    Key(Qt::Key_Backspace); // at column 1: joins the line above
    EXPECT_EQ(Raw(), (std::vector<std::string>{"a", "  bc"}));
    EXPECT_EQ(At(), std::make_pair(4, 2));
    // Ctrl+Y deletes the caret line; on the last line it empties it.
    Lines({"one", "two", "three"});
    Caret(3, 2);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Raw(), (std::vector<std::string>{"one", "three"}));
    Caret(4, 2);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Raw(), (std::vector<std::string>{"one", ""}));
    EXPECT_EQ(At(), std::make_pair(1, 2));
    // Typing past the end pads with spaces; reading the lines trims them.
    Lines({"short"});
    Caret(20, 1);
    QTest::keyClicks(memo.get(), QStringLiteral("x "));
    EXPECT_EQ(Raw()[0], "short" + std::string(14, ' ') + "x ");
    EXPECT_EQ(memo->Lines()[0], "short" + std::string(14, ' ') + "x");
    // Tab lines up under the next word of the line above.
    Lines({"if a then", ""});
    Caret(1, 2);
    Key(Qt::Key_Tab);
    EXPECT_EQ(At(), std::make_pair(4, 2));
    Key(Qt::Key_Tab);
    EXPECT_EQ(At(), std::make_pair(6, 2));
    // Ctrl+I and Ctrl+U indent and unindent the selected lines.
    Lines({"a", " b", "c"});
    memo->Text.SetSelection({1, 1}, {1, 3});
    Key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(Raw(), (std::vector<std::string>{"  a", "   b", "c"}));
    Key(Qt::Key_U, Qt::ControlModifier);
    Key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(Raw(), (std::vector<std::string>{"a", " b", "c"}));
    // Read-only: keys change nothing.
    memo->SetReadOnly(true);
    QTest::keyClicks(memo.get(), QStringLiteral("zz"));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Raw(), (std::vector<std::string>{"a", " b", "c"}));
}

TEST_F(SyntaxMemoTest, DoubleByteCharactersFillTwoColumnsAndKeepTheCaretOut) {
    Lines({G("中文x")});
    Key(Qt::Key_Right);
    EXPECT_EQ(At(), std::make_pair(3, 1));
    Caret(4, 1); // inside the second character: stepped over it
    EXPECT_EQ(At(), std::make_pair(5, 1));
    Key(Qt::Key_Left);
    EXPECT_EQ(At(), std::make_pair(3, 1));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Raw()[0], G("文x"));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Raw()[0], "x");
    // An input method's commit is CP936, "?" for what it lacks, one undo step.
    Lines({"ab"});
    Caret(2, 1);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("中文\xF0\x9F\x98\x80"));
    QApplication::sendEvent(memo.get(), &commit);
    EXPECT_EQ(Raw()[0], "a" + G("中文") + "?b");
    EXPECT_EQ(At(), std::make_pair(7, 1));
    EXPECT_EQ(memo->Text.UndoCount(), 1);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Raw()[0], "ab");
    EXPECT_EQ(At(), std::make_pair(2, 1));
}

TEST_F(SyntaxMemoTest, UndoKeepsTheLast32Steps) {
    Lines({""});
    // Each step: the caret moved, then a character typed.
    for (int i = 0; i < 33; ++i) {
        Caret(i + 1, 1);
        QTest::keyClick(memo.get(), static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(memo->Text.UndoCount(), 32);
    // Consecutive typing is one step.
    QTest::keyClicks(memo.get(), QStringLiteral("xyz"));
    EXPECT_EQ(memo->Text.UndoCount(), 32);
    int undone = 0;
    while (memo->Text.Undo()) ++undone;
    EXPECT_EQ(undone, 32);
    // The first change is all that is left of the oldest snapshot.
    EXPECT_EQ(Raw()[0], "a");
}

TEST_F(SyntaxMemoTest, SearchFromTheCaretAndF3) {
    // Later on the caret line, and in a one-line text, a match is found.
    Lines({"x := a + b; a := 2"});
    memo->AskSearch = [](const std::string&) { return std::optional<std::string>("A :="); };
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(At(), std::make_pair(13, 1));
    EXPECT_EQ(memo->Text.Message, "");
    Lines({"begin", "  x := 1;", "  y := x;", "end"});
    Caret(4, 2);
    memo->Text.LastSearch = "X";
    Key(Qt::Key_F3);
    EXPECT_EQ(At(), std::make_pair(8, 3));
    Key(Qt::Key_F3);
    EXPECT_EQ(memo->Text.Message, "Text \"X\" not found.");
    EXPECT_EQ(memo->FooterText(), "Text \"X\" not found.");
    // F3 on the last line, past every match: the message.
    Caret(1, 4);
    memo->Text.LastSearch = "begin";
    Key(Qt::Key_F3);
    EXPECT_EQ(At(), std::make_pair(1, 4));
    EXPECT_EQ(memo->Text.Message, "Text \"begin\" not found.");
    // Moving the caret clears the message; the footer shows the place.
    Key(Qt::Key_Up);
    EXPECT_EQ(memo->FooterText(), "3 : 1    ");
}

TEST_F(SyntaxMemoTest, BookmarksFollowTheirLines) {
    Lines({"a", "b", "c"});
    Caret(1, 3);
    Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo->Text.Bookmark(3), 2);
    Caret(1, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(memo->Text.Bookmark(3), 3);
    Key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(At(), std::make_pair(1, 4));
    Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo->Text.Bookmark(3), -1);
}

// The scripts the interpreter's fuzzer found, opened and typed over.
TEST(SyntaxTextCorpus, ScriptsEditedByTheirOwnBytes) {
    EXPECT_GT(ReplayCorpus("script_corpus", fuzzcase::EditScriptInput), 100);
}

} // namespace
