// CSV and TSV files as tables: encodings, quoting, header names, faults
// named with their line, and the same statements as on any database.

#include "db_test_util.h"
#include "delimited_text_fuzz_case.h"

#include "platform/db/delimited_text.h"
#include "report/corpus_replay.h"

using namespace db;
using namespace dbtest;

namespace {

// Every row of a table as "a|b|c", null fields as "<null>".
std::vector<std::string> RowsOf(const TDelimitedTable& t) {
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < t.RowCount(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < t.Names.size(); ++c) {
            const TDelimitedTable::Cell& cell = t.Cells[r * t.Names.size() + c];
            if (c) line += '|';
            line += cell.Null ? "<null>" : std::string(t.CellText(cell));
        }
        rows.push_back(line);
    }
    return rows;
}

std::string Utf16Le(const std::u16string& s, bool bigEndian = false) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : s) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

std::string Fault(std::string_view bytes) {
    return MessageOf([&] { ReadDelimitedText(bytes, "t.csv"); });
}

} // namespace

TEST(DelimitedText, EveryEncodingReadsAsTheSameCp936Table) {
    const std::vector<std::string> rows = {G("6901234567892|可口可乐 330ml"),
                                           G("6909876543210|矿泉水")};
    const std::string utf8 = "条码,名称\n6901234567892,可口可乐 330ml\n6909876543210,矿泉水\n";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
        {"GBK", G(utf8)},
        {"UTF-16 with its mark, tab-delimited",
         Utf16Le(u"条码\t名称\r\n6901234567892\t可口可乐 330ml\r\n6909876543210\t矿泉水\r\n")},
        {"UTF-16 big-endian", Utf16Le(u"条码,名称\r\n6901234567892,可口可乐 330ml\r\n"
                                      u"6909876543210,矿泉水",
                                      true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TDelimitedTable t = ReadDelimitedText(c.bytes, "t.csv");
        EXPECT_EQ(t.Names, (std::vector<std::string>{G("条码"), G("名称")}));
        EXPECT_EQ(RowsOf(t), rows);
    }
    // A character GBK lacks becomes '?', as everywhere at the edge.
    EXPECT_EQ(RowsOf(ReadDelimitedText("a\n\xF0\x9F\x98\x80 ok\n", "t.csv")),
              std::vector<std::string>{"? ok"});
}

TEST(DelimitedText, QuotedFieldsHoldDelimitersLineBreaksAndQuotes) {
    const std::string csv = "code,name,note\r\n"
                            "1,\"Cola, 330ml\",\"two\r\nlines\"\r\n"
                            "2,\"say \"\"hi\"\"\" ,\n"
                            "\n"
                            "3,\"\",plain \"inch\" mark\n"
                            "4,, \n";
    const TDelimitedTable t = ReadDelimitedText(csv, "t.csv");
    EXPECT_EQ(RowsOf(t), (std::vector<std::string>{
                             "1|Cola, 330ml|two\r\nlines",
                             "2|say \"hi\"|<null>",
                             "3||plain \"inch\" mark", // "" is empty, an empty field is null
                             "4|<null>| ",
                         }));
}

TEST(DelimitedText, HeaderNamesAndDelimiters) {
    // Blanks around names go; an empty name or a repeated one (letter case
    // aside) gets its column's number.
    EXPECT_EQ(ReadDelimitedText(" a ,,A,b,\n1,2,3,4,5\n", "t.csv").Names,
              (std::vector<std::string>{"a", "Field2", "A_3", "b", "Field5"}));
    struct Case {
        std::string bytes;
        char delimiter;
        std::vector<std::string> names;
    } cases[] = {
        {"a\tb,c\tz\n", 0, {"a", "b,c", "z"}}, // more tabs than commas
        {"a;b;c,d\n", 0, {"a", "b", "c,d"}},   // semicolons (spreadsheets in some locales)
        {"\"x;y\",z\n", 0, {"x;y", "z"}},      // quoted delimiters do not count
        {"a,b\tc\n", 0, {"a", "b\tc"}},        // a tie goes to the comma
        {"a,b\tc\n", '\t', {"a,b", "c"}},      // a .tsv file is tab-delimited
        {"\xEF\xBB\xBFonly\n", 0, {"only"}},   // one column
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadDelimitedText(c.bytes, "t.csv", c.delimiter).Names, c.names) << c.bytes;
    EXPECT_EQ(DelimiterForName("标签.TSV"), '\t');
    EXPECT_EQ(DelimiterForName("a.tab"), '\t');
    EXPECT_EQ(DelimiterForName("a.csv"), 0);
    EXPECT_TRUE(IsDelimitedTextName("/x/Labels.CSV"));
    EXPECT_FALSE(IsDelimitedTextName("/x/labels.csv.mdb"));
}

TEST(DelimitedText, FaultsAreRefusedWithTheirLine) {
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"", "'t.csv' has no header line naming its fields"},
        {"\r\n\n", "'t.csv' has no header line naming its fields"},
        {"a,b\n1,2\n3\n", "'t.csv' line 3: 1 field where the header line has 2"},
        // Lines are counted in the file, line breaks inside quotes too.
        {"a,b\n1,\"x\ny\r\nz\"\n\n4,5,6\n", "'t.csv' line 6: 3 fields where the header line has 2"},
        {"a,b\n1,2\n3,\"never closed\n4,5\n",
         "'t.csv' line 3: the quote that opens field 2 is never closed"},
        {"a,b\n1,\"x\"y\n", "'t.csv' line 2: text after the closing quote of field 2"},
        {std::string("a,b\n1,\0\n", 8), "'t.csv' line 2: a NUL byte: this is not a text file"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fault(c.bytes), c.message) << c.bytes;
}

TEST(DelimitedText, AFileIsOneTableNamedAfterItForTheProgramsStatements) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/货品 清单.csv";
    WriteFile(path, "\xEF\xBB\xBF条码,名称,数量\n"
                    "6901234567892,可口可乐,3\n"
                    ",散装糖果,1\n"
                    "6909876543210,\"矿泉水, 550ml\",\n"
                    "ABC-001,可乐 零度,0\n");
    TADOConnection conn;
    conn.SetConnectionString(JetConnectionString(G(path)));
    conn.Open();
    EXPECT_EQ(conn.GetTableNames(), std::vector<std::string>{G("货品 清单")});
    TADOQuery q(&conn);
    q.SetSQL(G("select * from [货品 清单]"));
    q.Open();
    EXPECT_EQ(q.GetFieldNames(), (std::vector<std::string>{G("条码"), G("名称"), G("数量")}));
    EXPECT_EQ(q.Fields(0)->DataType(), ftString);
    EXPECT_EQ(q.Fields(1)->Size(), 10); // characters of the longest value
    q.Close();
    q.SetSQL(G(
        "select [条码] as [NUM],[名称] as [Title] from [货品 清单] where [名称] like \"%可乐%\""));
    q.Open();
    EXPECT_EQ(Rows(q),
              (std::vector<std::string>{G("6901234567892|可口可乐"), G("ABC-001|可乐 零度")}));
    // An empty field is null: the search of an empty text leaves it out.
    q.Close();
    q.SetSQL(
        G("select [条码] as [NUM],[名称] as [Title] from [货品 清单] where [条码] like \"%%\""));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);

    // A ragged file fails to open, naming the file and the line.
    const std::string ragged = dir.path().toStdString() + "/ragged.tsv";
    WriteFile(ragged, "a\tb\n1\t2\n3\t4\t5\n");
    conn.SetConnectionString(JetConnectionString(G(ragged)));
    EXPECT_EQ(MessageOf([&] { conn.Open(); }),
              "'" + G(ragged) + "' line 3: 3 fields where the header line has 2");
    EXPECT_FALSE(conn.Connected());
    // Other names are no text tables; Access and SQLite go by their content.
    const std::string notes = dir.path().toStdString() + "/notes.dat";
    WriteFile(notes, "a,b\n1,2\n");
    conn.SetConnectionString(JetConnectionString(G(notes)));
    EXPECT_NE(MessageOf([&] { conn.Open(); }).find("nor a text table (.csv, .tsv, .txt)"),
              std::string::npos);
    const std::string sqliteNamedCsv = dir.path().toStdString() + "/really.csv";
    MakeSqlite(sqliteNamedCsv, "CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x');");
    conn.SetConnectionString(JetConnectionString(G(sqliteNamedCsv)));
    conn.Open();
    EXPECT_EQ(conn.GetTableNames(), std::vector<std::string>{"t"});
}

TEST(DelimitedTextCorpus, EveryInputReadsToAnEnd) {
    const int inputs = ReplayCorpus("delimited_text_corpus", fuzzcase::ReadDelimitedTextInput);
    EXPECT_GT(inputs, 10);
}
