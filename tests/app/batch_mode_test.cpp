// The batch mode end to end: the program itself run on real databases into
// PDF files, read back by a real scanner (zbarimg on pdftoppm's pages) and
// pdftotext, label by label in sheet order.
#include "app/batch_mode.h"
#include "app_test_support.h"
#include "platform/db/test_postgres.h"
#include "platform/gdi/units.h"
#include "platform/print/pdf_words.h"
#include "platform/print/test_cups.h"
#include "platform/text/cp936.h"
#include "report/barcode/barcode_view.h"
#include "report/barcode/code2d_view.h"
#include "report/model/page.h"
#include "report/model/report.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <sys/resource.h>
#include <vector>

namespace {

// Path of the sample database, fixed at build time by the SAMPLE_DB_PATH definition. Every sample
// test also reads its expected records from this file through SqliteRecords, so the PDF and the
// expectation come from one source.
const QString kSample = QStringLiteral(SAMPLE_DB_PATH);

// Fixture that gives each test a fresh temporary directory. The QTemporaryDir removes it, with
// every PDF and database written into it, when the test object is destroyed.
class BatchModeTest : public ::testing::Test {
protected:
    // Builds an output path inside the test's temporary directory from a UTF-8 name, so no run
    // writes beside the program or into the working directory.
    QString Pdf(const char* name) { return dir.filePath(QString::fromUtf8(name)); }
    // The four options the sample database needs: its path, its table, and the barcode and name
    // fields. Callers append an output (--pdf or --print) and any further options, because the
    // parser refuses a run without an output.
    static QStringList SampleArgs() {
        return {QStringLiteral("--db"),      kSample,
                QStringLiteral("--table"),   QStringLiteral("商品"),
                QStringLiteral("--barcode"), QStringLiteral("条码"),
                QStringLiteral("--name"),    QStringLiteral("名称")};
    }
    QTemporaryDir dir;
};

} // namespace

// Table-driven check of the argument parser alone, without running the program. Each case adds
// options to a complete base and expects either acceptance or one exact refusal message.
TEST(BatchArguments, ParsedOrRefusedWithTheReason) {
    // The required options with placeholder values. The parser checks neither the file nor the
    // table, so a.db need not exist.
    const QStringList base = {"--db", "a.db", "--table", "T", "--barcode", "B", "--name", "N"};
    struct Case {
        QStringList extra;
        const char* error; // empty: accepted
    } cases[] = {
        {{"--pdf", "o.pdf"}, ""},
        {{"--print", "q", "--copies", "3", "--pages", "1,3-", "--first", "5"}, ""},
        {{"--pdf=o.pdf", "--find-barcode", " 69 ", "--find-name", ""}, ""},
        {{}, "give one of --pdf FILE and --print QUEUE"},
        {{"--pdf", "o.pdf", "--print", "q"}, "give one of --pdf FILE and --print QUEUE"},
        {{"--pdf"}, "--pdf needs a value"},
        {{"--pdf", "o.pdf", "--colour"}, "unknown option --colour"},
        {{"--pdf", "o.pdf", "stray"}, "unexpected argument \"stray\""},
        {{"--pdf", "o.pdf", "--table", "U"}, "--table given twice"},
        {{"--pdf", "o.pdf", "--copies", "0"}, "--copies takes a number from 1 to 9999, not \"0\""},
        {{"--pdf", "o.pdf", "--first", "x"}, "--first takes a label position from 1 on, not \"x\""},
        {{"--pdf", "o.pdf", "--pages", "1,,2"},
         "--pages takes page numbers such as 1,3,5-12, not \"1,,2\""},
        {{"--pdf", "o.pdf", "--copies-field", "Q", "--max-copies", "20000"}, ""},
        {{"--pdf", "o.pdf", "--max-copies", "20000"}, "--max-copies goes with --copies-field"},
        {{"--pdf", "o.pdf", "--copies-field", "Q", "--max-copies", "0"},
         "--max-copies takes a number from 1 to 1000000, not \"0\""},
    };
    // For each case the error text must match exactly, and Options must be present exactly when no
    // error is expected. A case that gives both an error and options, or neither, fails one of the
    // two checks.
    for (const Case& c : cases) {
        const BatchParseResult r = ParseBatchArguments(base + c.extra);
        EXPECT_EQ(r.Error, QString::fromUtf8(c.error)) << c.extra.join(' ').toStdString();
        // `*c.error == 0` tests for the empty string, which marks an accepted case.
        EXPECT_EQ(r.Options.has_value(), *c.error == 0);
    }
    // Parses the accepted '=' and search-option case again to check the values themselves, not
    // only that they were accepted.
    const BatchParseResult r = ParseBatchArguments(
        base + QStringList{"--pdf=o.pdf", "--find-barcode", " 69 ", "--find-name", ""});
    ASSERT_TRUE(r.Options);
    EXPECT_EQ(r.Options->Pdf, "o.pdf");
    // The search value is given as " 69 " and comes back trimmed to "69".
    EXPECT_EQ(r.Options->FindBarcode, std::optional<QString>("69"));
    // An empty --find-name stays a present but empty value rather than becoming absent, so the two
    // can be told apart.
    EXPECT_EQ(r.Options->FindName, std::optional<QString>(""));
    // With only --table given, the refusal names --db, which shows that --db is the first required
    // option checked.
    EXPECT_EQ(ParseBatchArguments({"--table", "T"}).Error, "--db is required");
    // --help on its own is accepted even though every required option is missing.
    EXPECT_TRUE(ParseBatchArguments({"--help"}).Options->Help);
    // Full-width digits are numbers too.
    EXPECT_EQ(ParseBatchArguments(
                  base + QStringList{"--pdf", "o.pdf", "--copies", QString::fromUtf8("１２")})
                  .Options->Copies,
              12);
}

// Prints the whole sample table to PDF and reads every label back by scanner and by text. The
// result is compared with the rows SQLite returns, in the order it returns them.
TEST_F(BatchModeTest, SampleDatabaseEveryLabelScansToItsRecordInOrder) {
    const ProgramRun run = RunProgram(SampleArgs() << QStringLiteral("--pdf") << Pdf("sample.pdf"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Each Label pairs a code with a name. An empty Code marks a record printed without bars.
    const std::vector<Label> expected =
        SqliteRecords(kSample, QStringLiteral("select 条码, 名称 from 商品"));
    // A sheet holds 27 labels, so at least 28 records make the comparison cross a sheet break.
    ASSERT_GT(expected.size(), 27u); // more than one sheet
    EXPECT_EQ(ReadLabels(Pdf("sample.pdf")), expected);
    // The count 3 depends on the sample database's content; changing the sample changes this
    // expectation.
    EXPECT_TRUE(run.Err.contains(QStringLiteral("3 records print without their code:")))
        << run.Err.toStdString();
    // The records without a barcode are named; not a terminal, so no progress.
    for (const Label& l : expected) {
        // Each record with an empty code must appear in the notes by name, in the form "record N
        // (name): no barcode value".
        if (l.Code.isEmpty()) {
            EXPECT_TRUE(run.Err.contains(l.Name + QStringLiteral("): no barcode value")))
                << run.Err.toStdString();
        }
    }
    EXPECT_FALSE(run.Err.contains(QStringLiteral("records,"))) << run.Err.toStdString();
}

// Checks that the two search options combine as an AND of substring matches, the same as SQL like
// '%...%' on both fields. It also checks that --first leaves the earlier sheet positions empty.
TEST_F(BatchModeTest, SearchOptionsNarrowTheRecordsAndFirstSkipsUsedPositions) {
    const ProgramRun run =
        RunProgram(SampleArgs() << QStringLiteral("--find-barcode") << QStringLiteral("69")
                                << QStringLiteral("--find-name") << QStringLiteral("牛")
                                << QStringLiteral("--pdf") << Pdf("found.pdf"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const std::vector<Label> found = SqliteRecords(
        kSample,
        QStringLiteral("select 条码, 名称 from 商品 where 条码 like '%69%' and 名称 like '%牛%'"));
    // At least two matches make the order meaningful. Fewer than 25 keep them on one sheet, so
    // this first run does not cross a sheet break.
    ASSERT_GE(found.size(), 2u);
    ASSERT_LT(found.size(), 25u);
    EXPECT_EQ(ReadLabels(Pdf("found.pdf")), found);

    // Starting on position 25 of the sheet: 24 blank labels, then the records
    // across the rest of the sheet and onto the next one.
    const ProgramRun first =
        RunProgram(SampleArgs() << QStringLiteral("--find-name") << QStringLiteral("牛")
                                << QStringLiteral("--first") << QStringLiteral("25")
                                << QStringLiteral("--pdf") << Pdf("first.pdf"));
    ASSERT_EQ(first.ExitCode, 0) << first.Err.toStdString();
    // Twenty-four default Labels stand for positions 1 to 24, which --first 25 leaves blank. The
    // matched records follow from position 25.
    std::vector<Label> expected(24);
    for (const Label& l : SqliteRecords(
             kSample, QStringLiteral("select 条码, 名称 from 商品 where 名称 like '%牛%'")))
        expected.push_back(l);
    // With 24 blanks, more than 27 entries means at least 4 records. Positions 25, 26 and 27 take
    // the first three records, and the fourth becomes the first label of sheet 2.
    ASSERT_GT(expected.size(), 27u);
    EXPECT_EQ(ReadLabels(Pdf("first.pdf")), expected);
}

// Runs each Access fixture through the program with its own table, fields and optional password.
// The labels read back are compared with the rows listed in the case.
TEST_F(BatchModeTest, AccessFixturesPrintEveryRecord) {
    struct Case {
        const char* file;
        QStringList options;
        std::vector<Label> labels;
    } cases[] = {
        {"jet4-plain.mdb",
         {"--table", "Table1", "--barcode", "ID", "--name", "Data"},
         {{"1", "One"}, {"2", "Two"}, {"3", "Three"}}},
        {"jet4-password.mdb",
         {"--password", "password", "--table", "Table1", "--barcode", "ID", "--name", "Data"},
         {{"1", "One"}, {"2", "Two"}, {"3", "Three"}}},
        {"jet4-encoded.mdb",
         {"--table", "Table1", "--barcode", "ID", "--name", "col1"},
         {{"1", "hello"}, {"2", "world"}}},
        {"jet3-types.mdb",
         {"--table", "Table1", "--barcode", "A", "--name", "B"},
         {{"a", "b"}, {"abcdefg", "hijklmnop"}}},
        {"jet4-deleted-column.mdb",
         {"--table", "Table1", "--barcode", "id", "--name", "data"},
         {{"", "foo"}, {"3", "bar"}}}, // the engine prints no code for a value of 0
        {"jet4-unicode.mdb",
         {"--table", "Table", "--barcode", "ID", "--name", "Unicode", "--find-name", "only"},
         {{"1", "only ascii chars"}}},
        // A calculated column as the label name; Access 2010 files.
        {"calc-fields.accdb",
         {"--table", "Table1", "--barcode", "LastFirstLen", "--name", "LastFirst"},
         {{"12", "Wayne, Bruce"},
          {"13", "Simpson, Bart"},
          {"9", "Doe, John"},
          {"10", "User, Test"}}},
        {"ext-date.accdb",
         {"--table", "Table1", "--barcode", "ID", "--name", "DateExt", "--find-name", "2021"},
         {{"2", "2021-6-14"},
          {"3", "2021-6-14 12:45:00"},
          {"4", "2021-6-14 1:45:00"},
          {"6", "2021-6-14 22:45:12"}}},
        {"enc-agile.accdb",
         {"--password", "password", "--table", "Table1", "--barcode", "ID", "--name", "Data"},
         {{"1", "One"}, {"2", "Two"}, {"3", "Three"}}},
        {"enc-rc4.accdb",
         {"--password", "password", "--table", "Table1", "--barcode", "ID", "--name", "Data"},
         {{"1", "One"}, {"2", "Two"}, {"3", "Three"}}},
    };
    // Each fixture gets its own PDF named after it, so a failure leaves a distinct file to
    // inspect, and SCOPED_TRACE names the fixture in the failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString pdf = Pdf(c.file) + QStringLiteral(".pdf");
        const ProgramRun run = RunProgram(QStringList{"--db", Fixture(c.file)} + c.options +
                                          QStringList{"--pdf", pdf});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_EQ(ReadLabels(pdf), c.labels);
    }

    // Every record of a table whose texts the label font partly lacks: the
    // barcodes all scan, in order.
    const QString pdf = Pdf("unicode.pdf");
    const ProgramRun run = RunProgram({"--db", Fixture("jet4-unicode.mdb"), "--table", "Table",
                                       "--barcode", "ID", "--name", "Unicode", "--pdf", pdf});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // (its last text is longer than a label: its lines run on below it)
    QStringList codes;
    // Only the codes are compared, since the names include texts the label font partly lacks.
    for (const Label& l : ReadLabels(pdf)) codes << l.Code;
    // Only the first eight codes are kept. Anything read after them is not compared, because the
    // last text runs below its label.
    codes = codes.mid(0, 8);
    EXPECT_EQ(codes.join(' ').toStdString(), "1 2 3 4 5 6 7 8");

    // A long text prints what fits on the label, from its start.
    const ProgramRun longText =
        RunProgram({"--db", Fixture("ace-longtext.accdb"), "--table", "Table1", "--barcode", "ID",
                    "--name", "LongText", "--pdf", Pdf("long.pdf")});
    ASSERT_EQ(longText.ExitCode, 0) << longText.Err.toStdString();
    // (the text beyond the label is clipped, not cut, in the PDF: only the first label counts)
    const std::vector<Label> labels = ReadLabels(Pdf("long.pdf"));
    // Only the first label's code is checked here; the text is checked separately.
    ASSERT_GE(labels.size(), 1u);
    EXPECT_EQ(labels[0].Code, "1");
    // pdftotext with "-" writes the whole document's text to standard output, where the start of
    // the long text must appear.
    EXPECT_TRUE(Tool(QStringLiteral("pdftotext"), {Pdf("long.pdf"), QStringLiteral("-")})
                    .contains(QStringLiteral("Lorem ipsum dolor sit amet")));
}

// Uses one good EAN-13, a null, an empty string, a value with non-ASCII characters and an
// alphanumeric value. The test checks which of them print with bars and which are named in the
// notes.
TEST_F(BatchModeTest, BadBarcodeValuesArePrintedWithoutBarsAndNamed) {
    const QString db = dir.filePath(QStringLiteral("bad.db"));
    // sqlite3 creates the file and runs the statements given as its second argument.
    Tool(QStringLiteral("sqlite3"),
         {db, QStringLiteral("create table t (code text, name text);"
                             "insert into t values ('6949428595757', '第一'), (null, '第二'),"
                             "('', '第三'), ('条码', '第四'), ('A-12', '第五');")});
    const ProgramRun run = RunProgram({"--db", db, "--table", "t", "--barcode", "code", "--name",
                                       "name", "--pdf", Pdf("bad.pdf")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Records 2, 3 and 4 read back with no code. 'A-12' still prints bars and reads back as its
    // own value.
    const std::vector<Label> expected = {
        {"6949428595757", "第一"}, {"", "第二"}, {"", "第三"}, {"", "第四"}, {"A-12", "第五"}};
    EXPECT_EQ(ReadLabels(Pdf("bad.pdf")), expected);
    const QString err = run.Err;
    EXPECT_TRUE(err.contains("record 2 (第二): no barcode value")) << err.toStdString();
    EXPECT_TRUE(err.contains("record 3 (第三): empty barcode value")) << err.toStdString();
    EXPECT_TRUE(err.contains("record 4 (第四): barcode \"条码\" cannot be encoded"))
        << err.toStdString();
    // The trailing space stops "record 1 " from matching the start of another record's number,
    // such as "record 10".
    EXPECT_FALSE(err.contains("record 1 ")) << err.toStdString();
    EXPECT_FALSE(err.contains("record 5 ")) << err.toStdString();
}

namespace {

// The QR label template beside the program, as the build copies it.
QString QrTemplate() {
    // The template sits in a templates folder beside the binary that kProgram points to, so the
    // path follows wherever the build puts the program.
    return QFileInfo(kProgram).dir().filePath(QStringLiteral("templates/qr-50x30.frf"));
}

} // namespace

// Prints the sample records with the QR template, where each label carries both an EAN-13 and a QR
// code of the same value, and reads every page back.
TEST_F(BatchModeTest, QrTemplateEveryQrCodeScansToItsRecord) {
    const ProgramRun run = RunProgram(SampleArgs() << QStringLiteral("--template") << QrTemplate()
                                                   << QStringLiteral("--pdf") << Pdf("qr.pdf"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const std::vector<Label> records =
        SqliteRecords(kSample, QStringLiteral("select 条码, 名称 from 商品"));
    // One expected scanner result per page. It is empty for a record without a code; otherwise
    // both symbols carry the record's code, as in "EAN-13:6949428595757|QR-Code:6949428595757".
    std::vector<QString> expected;
    for (const Label& l : records)
        expected.push_back(l.Code.isEmpty() ? QString()
                                            : QStringLiteral("EAN-13:%1|QR-Code:%1").arg(l.Code));
    EXPECT_EQ(CodesPerPage(Pdf("qr.pdf"), false), expected);
    // Modules and bars are vector squares: the PDF holds no picture.
    EXPECT_EQ(Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), Pdf("qr.pdf")})
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                  .size(),
              2); // the heading lines only
    // A record without a barcode: no bars, no QR code, both named.
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Only records without a code are checked here. Each must be named twice: once for the
        // missing bars and once for the missing QR symbol.
        if (!records[i].Code.isEmpty()) continue;
        // The notes number records from 1, so index i is record i + 1.
        const QString record = QStringLiteral("record %1 (%2): ").arg(i + 1).arg(records[i].Name);
        EXPECT_TRUE(
            run.Err.contains(record + QStringLiteral("no barcode value, printed without bars")))
            << run.Err.toStdString();
        EXPECT_TRUE(
            run.Err.contains(record + QStringLiteral("QR has no value, printed without a symbol")))
            << run.Err.toStdString();
    }
}

// The check reads 2-D codes back as well, and names the record of one that
// cannot print.
TEST_F(BatchModeTest, VerifyReadsTwoDimensionalCodesBackToo) {
    // With --verify on the unchanged QR template, every label must read back and the PDF must be
    // written.
    ProgramRun run = RunProgram(SampleArgs() << QStringLiteral("--template") << QrTemplate()
                                             << QStringLiteral("--verify")
                                             << QStringLiteral("--pdf") << Pdf("qr.pdf"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains("do not read back")) << run.Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Pdf("qr.pdf")));

    // Modules of 0.05 mm are finer than a 203-dpi dot.
    const QString fine = dir.filePath(QStringLiteral("fine-qr.frf"));
    {
        // Loads the QR template, changes its QR object's module size and saves the copy. The block
        // scope ends the report before the program reads the copy.
        TfrReport report;
        // The template functions take file names in CP936, so each QString path is converted
        // first.
        ASSERT_TRUE(report.LoadTemplateFile(text::QStringToCp936(QrTemplate())));
        auto* code = dynamic_cast<TfrCode2DView*>(report.Pages->Items(0).FindObject("QR"));
        ASSERT_NE(code, nullptr);
        // One 203-dpi dot is 25.4 / 203 ≈ 0.125 mm, so a 0.05 mm module is less than half a dot.
        code->ModuleSize = 0.05;
        report.SaveTemplateFile(text::QStringToCp936(fine));
    }
    run = RunProgram(SampleArgs() << QStringLiteral("--template") << fine
                                  << QStringLiteral("--verify") << QStringLiteral("--pdf")
                                  << Pdf("fine-qr.pdf"));
    // Exit code 3 marks a failed check; the PDF must then be absent.
    EXPECT_EQ(run.ExitCode, 3) << run.Err.toStdString();
    const std::vector<Label> records =
        SqliteRecords(kSample, QStringLiteral("select 条码, 名称 from 商品"));
    // One line a record with a code, named by its number (names may start
    // with blanks the records' reader trims).
    const QStringList lines = run.Err.split(QLatin1Char('\n'));
    // Finds the note of record i + 1 by its prefix plus the `) "` that follows the name in a
    // failed-check line. This skips the same record's "no barcode value" notes, which carry "): "
    // instead.
    const auto lineOf = [&](std::size_t i) {
        const QString head = QStringLiteral("labelprint: record %1 (").arg(i + 1);
        for (const QString& l : lines)
            if (l.startsWith(head) && l.contains(QStringLiteral(") \""))) return l;
        return QString();
    };
    int named = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QString line = lineOf(i);
        // A record without a code has no QR symbol to check, so it must get no failed-check line.
        if (records[i].Code.isEmpty()) {
            EXPECT_TRUE(line.isEmpty()) << line.toStdString();
            continue;
        }
        // The line is matched by its end, which holds the record's code. This avoids depending on
        // how a name with leading blanks appears in the middle of the line.
        EXPECT_TRUE(line.contains(records[i].Name) &&
                    line.endsWith(QStringLiteral(") \"%1\": its modules are narrower than one "
                                                 "printer dot")
                                      .arg(records[i].Code)))
            << line.toStdString();
        ++named;
    }
    // At least one record must be named; otherwise the loop would pass even if no record had a
    // code.
    EXPECT_GT(named, 0);
    EXPECT_FALSE(QFileInfo::exists(Pdf("fine-qr.pdf")));
}

// Turns the QR object into a GS1 Data Matrix whose data is built from the record's code. It then
// checks that a value with a bad check digit, and a value that is not numeric, are each named with
// the encoder's reason.
TEST_F(BatchModeTest, Gs1ValuesThatCannotBeEncodedAreNamedPerRecord) {
    // The QR label with a GS1 Data Matrix of the GTIN instead.
    const QString gs1 = dir.filePath(QStringLiteral("gs1.frf"));
    {
        TfrReport report;
        ASSERT_TRUE(report.LoadTemplateFile(text::QStringToCp936(QrTemplate())));
        auto* code = dynamic_cast<TfrCode2DView*>(report.Pages->Items(0).FindObject("QR"));
        ASSERT_NE(code, nullptr);
        code->Symbology = c2dGS1DataMatrix;
        code->QuietZone = 2;
        // "(01)0" plus the 13-digit code makes the 14-digit GTIN of AI (01), and "(10)LOT7" adds a
        // fixed lot. For the first record this gives "(01)06949428595757(10)LOT7".
        code->Memo.SetText("(01)0[frDBDataSet1.\"NUM\"](10)LOT7");
        report.SaveTemplateFile(text::QStringToCp936(gs1));
    }
    const QString db = dir.filePath(QStringLiteral("gs1.db"));
    // The second code differs from the first only in its last digit, which breaks the GTIN check
    // digit. The third code is not digits at all.
    Tool(QStringLiteral("sqlite3"),
         {db, QStringLiteral("create table t (code text, name text);"
                             "insert into t values ('6949428595757', '第一'),"
                             "('6949428595758', '第二'), ('ABC', '第三');")});
    const ProgramRun run = RunProgram({"--db", db, "--table", "t", "--barcode", "code", "--name",
                                       "name", "--template", gs1, "--pdf", Pdf("gs1.pdf")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Page 1 reads both symbols, and the Data Matrix data comes back without the AI parentheses.
    // Pages 2 and 3 yield no reading at all.
    EXPECT_EQ(
        CodesPerPage(Pdf("gs1.pdf"), true),
        (std::vector<QString>{"DataMatrix:010694942859575710LOT7|EAN-13:6949428595757", "", ""}));
    const QString err = run.Err;
    EXPECT_FALSE(err.contains("record 1 ")) << err.toStdString();
    // The message includes the encoder's own error text, with the position of the bad digit 8 and
    // the expected check digit 7.
    EXPECT_TRUE(err.contains(QString::fromUtf8(
        "record 2 (第二): QR \"(01)06949428595758(10)LOT7\" cannot be encoded: 条码数据无法编码: "
        "Error 261: AI (01) position 14: Bad checksum '8', expected '7', printed without a "
        "symbol")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(
        QString::fromUtf8("record 3 (第三): QR \"(01)0ABC(10)LOT7\" cannot be encoded: ")))
        << err.toStdString();
}

// The notes speak the locale's language; a full-width copies count is read.
TEST_F(BatchModeTest, NotesAreChineseUnderAChineseLocaleAndEnglishOtherwise) {
    // Three records: one good, one with a null code and one with an empty code, so both kinds of
    // note appear in each language.
    const QString db = dir.filePath(QStringLiteral("notes.db"));
    Tool(QStringLiteral("sqlite3"),
         {db, QStringLiteral("create table t (code text, name text);"
                             "insert into t values ('6949428595757', '第一'), (null, '第二'),"
                             "('', '第三');")});
    const struct {
        const char* lang;
        const char* missing;
        const char* empty;
    } cases[] = {
        {"zh_CN.UTF-8", "记录 2（第二）：没有条码值，打印时没有条码",
         "记录 3（第三）：条码值为空，打印时没有条码"},
        {"C", "record 2 (第二): no barcode value, printed without bars",
         "record 3 (第三): empty barcode value, printed without bars"},
    };
    // Each case runs the program under the given locale. The third RunProgram argument sets the
    // locale, and the second, empty here, is standard input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // The copies count is given as a full-width "２" and must be read as 2.
        const ProgramRun run =
            RunProgram({"--db", db, "--table", "t", "--barcode", "code", "--name", "name",
                        "--copies", QString::fromUtf8("２"), "--pdf", Pdf("notes.pdf")},
                       {}, QString::fromLatin1(c.lang));
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.missing))) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.empty))) << run.Err.toStdString();
        // Two copies of the sheet of 27: the second starts with the first record again.
        const std::vector<Label> labels = ReadLabels(Pdf("notes.pdf"));
        // The three records plus 24 blanks fill the first sheet. The second copy starts a new
        // sheet at index 27, and only its 3 labels are read from that sheet, giving 30 in all.
        ASSERT_EQ(labels.size(), 27u + 3u);
        EXPECT_EQ(labels[27], (Label{"6949428595757", "第一"}));
    }
    // A refused option too.
    const ProgramRun refused = RunProgram({"--db", db}, {}, QStringLiteral("zh_CN.UTF-8"));
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(refused.Err.contains(QString::fromUtf8("缺少 --table")))
        << refused.Err.toStdString();
}

// Each failing case must exit with its class's code and name its reason. The codes are 1 for a
// refused command line, 2 for the data source or the template, and 3 for the output or the queue.
TEST_F(BatchModeTest, FailuresGiveTheirExitCodesAndWriteNothing) {
    const QString out = Pdf("never.pdf");
    struct Case {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{"--db", kSample, "--table", "商品"}, 1, "--barcode is required"},
        {SampleArgs() << "--pdf" << out << "--first"
                      << "0",
         1, "--first takes"},
        {{"--db", dir.filePath("missing.db"), "--table", "t", "--barcode", "b", "--name", "n",
          "--pdf", out},
         2,
         "请先选择数据库的所在路径"},
        {{"--db", Fixture("jet4-password.mdb"), "--password", "wrong", "--table", "Table1",
          "--barcode", "ID", "--name", "Data", "--pdf", out},
         2,
         "该数据库文件可能被以独占方式打开了，或是该数据库的密码有误"},
        {{"--db", Fixture("enc-agile.accdb"), "--password", "wrong", "--table", "Table1",
          "--barcode", "ID", "--name", "Data", "--pdf", out},
         2,
         "该数据库文件可能被以独占方式打开了，或是该数据库的密码有误"},
        {{"--db", Fixture("jet4-empty.mdb"), "--table", "Table1", "--barcode", "ID", "--name",
          "Data", "--pdf", out},
         2,
         "has no table \"Table1\""},
        {SampleArgs().mid(0, 5) << "价格"
                                << "--name"
                                << "名称"
                                << "--pdf" << out,
         2, "has no field \"价格\""},
        {SampleArgs() << "--find-name"
                      << "不存在的商品"
                      << "--pdf" << out,
         2, "no records"},
        {SampleArgs() << "--template" << dir.filePath("none.frf") << "--pdf" << out, 2,
         "找不到标签模板"},
        {SampleArgs() << "--template" << kSample << "--pdf" << out, 2, "could not be read"},
        {SampleArgs() << "--print"
                      << "no-such-queue",
         3, "no print queue named \"no-such-queue\""},
        {SampleArgs() << "--pdf" << dir.filePath("no/such/folder/o.pdf"), 3, "o.pdf"},
    };
    // In the cases, SampleArgs().mid(0, 5) keeps --db, its path, --table, the table and --barcode,
    // so the next value becomes a barcode field the table lacks. Giving the sample database as a
    // template fails on reading, not on finding the file. A PDF inside a missing folder fails as
    // an output and is named by its file name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.ExitCode, c.code);
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.message))) << run.Err.toStdString();
    }
    // All the cases shared one output path, so its absence shows that none of them wrote anything,
    // including those that fail late.
    EXPECT_FALSE(QFileInfo::exists(out));

    // --help alone succeeds, unlike the refused runs above.
    const ProgramRun help = RunProgram({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
}

TEST_F(BatchModeTest, CsvFilesAndStandardInputPrintEveryLabel) {
    // The same records in each way a CSV reaches us: quoted commas, a
    // doubled quote, a name over two lines, a record without a barcode.
    const QString csv = QStringLiteral("条码,名称\r\n"
                                       "6901234567892,\"可口可乐, 330ml\"\r\n"
                                       "6909876543210,\"矿泉水\n550ml\"\r\n"
                                       ",散装糖果\r\n"
                                       "6949428595757,\"农夫山泉 \"\"天然\"\"\"\r\n");
    // The newline inside the quoted second name, and the blank before the doubled quotes, do not
    // appear in the expected names.
    const std::vector<Label> expected = {{"6901234567892", "可口可乐, 330ml"},
                                         {"6909876543210", "矿泉水550ml"},
                                         {"", "散装糖果"},
                                         {"6949428595757", "农夫山泉\"天然\""}};
    const QString tsv = QStringLiteral("条码\t名称\n"
                                       "6901234567892\t\"可口可乐, 330ml\"\n"
                                       "6909876543210\t\"矿泉水\n550ml\"\n"
                                       "\t散装糖果\n"
                                       "6949428595757\t\"农夫山泉 \"\"天然\"\"\"\n");
    // The same records arrive four ways: UTF-8 with a byte-order mark (the three bytes prepended),
    // CP936 under an upper-case .CSV extension, tab-separated, and standard input.
    struct Case {
        const char* file; // "-": standard input
        QByteArray bytes;
        const char* table;
    } cases[] = {
        {"货品.csv", "\xEF\xBB\xBF" + csv.toUtf8(), "货品"},
        {"gbk.CSV", QByteArray::fromStdString(text::QStringToCp936(csv)), "gbk"},
        {"labels.tsv", tsv.toUtf8(), "labels"},
        {"-", csv.toUtf8(), "stdin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A file name is written into the temporary directory. "-" is left as it is, and the bytes
        // are fed through standard input instead.
        QString db = QString::fromUtf8(c.file);
        if (db != QLatin1String("-")) {
            db = dir.filePath(db);
            QFile f(db);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        // In the file cases, the table name matches the file name without its extension, and
        // "stdin" names standard input.
        const QString pdf = Pdf(c.table) + QStringLiteral(".pdf");
        const ProgramRun run = RunProgram({"--db", db, "--table", QString::fromUtf8(c.table),
                                           "--barcode", "条码", "--name", "名称", "--pdf", pdf},
                                          db == QLatin1String("-") ? c.bytes : QByteArray());
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_EQ(ReadLabels(pdf), expected);
        EXPECT_TRUE(run.Err.contains(QStringLiteral("record 3 (散装糖果): no barcode value")))
            << run.Err.toStdString();
    }

    // A ragged line is refused with its number; nothing is written.
    const QString out = Pdf("never.pdf");
    const ProgramRun ragged =
        RunProgram({"--db", "-", "--table", "stdin", "--barcode", "a", "--name", "b", "--pdf", out},
                   "a,b\n1,\"x\ny\"\n2\n");
    EXPECT_EQ(ragged.ExitCode, 2);
    EXPECT_TRUE(
        ragged.Err.contains(QStringLiteral("'stdin' line 4: 1 field where the header line has 2")))
        << ragged.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

// Each record's label as many times in a row as its quantity says: records
// of 0, empty, negative or no number get none and are named; copies are
// labels like any other for --first, for sheets and for --pages.
TEST_F(BatchModeTest, QuantityFieldPrintsEachRecordThatManyTimes) {
    // Six records with quantities 0, 1, 3, empty, negative, and a non-numeric character. Only the
    // second and third print.
    const QByteArray csv = QStringLiteral("条码,名称,数量\n"
                                          "6901234567892,零个,0\n"
                                          "6909876543210,一个,1\n"
                                          "6949428595757,三个,3\n"
                                          "6921168509256,没写,\n"
                                          "6920202888883,负数,-2\n"
                                          "6925303721039,乱写,三\n")
                               .toUtf8();
    const QStringList args = {"--db",    "-",      "--table", "stdin",          "--barcode",
                              "条码",    "--name", "名称",    "--copies-field", "数量",
                              "--first", "5",      "--pdf"};
    const ProgramRun run = RunProgram(args + QStringList{Pdf("qty.pdf")}, csv);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // --first 5 leaves four blank positions, then one label of record 2 and three of record 3:
    // eight entries in all.
    std::vector<Label> expected(4);
    expected.push_back({"6909876543210", "一个"});
    for (int i = 0; i < 3; ++i) expected.push_back({"6949428595757", "三个"});
    EXPECT_EQ(ReadLabels(Pdf("qty.pdf")), expected);
    for (const char* named : {"record 1 (零个): quantity 0, no label printed",
                              "record 4 (没写): no quantity, no label printed",
                              "record 5 (负数): quantity -2, no label printed",
                              "record 6 (乱写): quantity \"三\" is not a number, no label printed"})
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(named))) << named << run.Err.toStdString();

    // 2 blanks and 25 copies fill the first sheet; the next record's 3 are
    // the second sheet, which --pages picks alone.
    const QByteArray two = QStringLiteral("条码,名称,数量\n"
                                          "6901234567892,多个,25\n"
                                          "6909876543210,后面,3\n")
                               .toUtf8();
    // The same options with --first 3, made by replacing the value "5". This relies on "5"
    // appearing only once in args.
    QStringList paged = args;
    paged.replace(paged.indexOf("5"), "3");
    const ProgramRun sheets = RunProgram(paged + QStringList{Pdf("all.pdf")}, two);
    ASSERT_EQ(sheets.ExitCode, 0) << sheets.Err.toStdString();
    // Two blanks and 25 copies make exactly 27, one full sheet. The second record's 3 copies start
    // sheet 2.
    std::vector<Label> all(2);
    for (int i = 0; i < 25; ++i) all.push_back({"6901234567892", "多个"});
    for (int i = 0; i < 3; ++i) all.push_back({"6909876543210", "后面"});
    EXPECT_EQ(ReadLabels(Pdf("all.pdf")), all);
    const ProgramRun second =
        RunProgram(paged + QStringList{Pdf("second.pdf"), "--pages", "2"}, two);
    ASSERT_EQ(second.ExitCode, 0) << second.Err.toStdString();
    // Page 2 alone holds the labels from index 27 on, so --pages counts blank positions and copies
    // as sheet positions too.
    EXPECT_EQ(ReadLabels(Pdf("second.pdf")), std::vector<Label>(all.begin() + 27, all.end()));

    // Past the limit (10,000 unless --max-copies says more) the job is
    // refused as a usage error, naming the record; no quantity at all writes
    // nothing either.
    const QString out = Pdf("never.pdf");
    // 10001 is one over the default limit of 10000 and is refused with exit code 1. --max-copies 2
    // lowers the limit below a quantity of 3. Quantities of only 0 and empty leave nothing to
    // print, a data failure with exit code 2.
    struct Refusal {
        QByteArray csv;
        QStringList extra;
        int code;
        const char* message;
    } refusals[] = {
        {"b,n,q\n1,a,3\n2,b,10001\n",
         {},
         1,
         "record 2 (b): quantity 10001 is more than 10000 labels of one record"},
        {"b,n,q\n1,a,3\n", {"--max-copies", "2"}, 1, "quantity 3 is more than 2 labels"},
        {"b,n,q\n1,a,0\n2,b,\n", {}, 2, "no record has a quantity of 1 or more"},
        {"b,n,q\n1,a,1\n", {"--copies-field", "x"}, 2, "has no field \"x\""},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        QStringList a = {"--db", "-",      "--table", "stdin", "--barcode",
                         "b",    "--name", "n",       "--pdf", out};
        // Every case reads quantities from field q unless it names its own field.
        if (!r.extra.contains("--copies-field"))
            a << "--copies-field"
              << "q";
        const ProgramRun refused = RunProgram(a + r.extra, r.csv);
        EXPECT_EQ(refused.ExitCode, r.code);
        EXPECT_TRUE(refused.Err.contains(QString::fromUtf8(r.message)))
            << refused.Err.toStdString();
    }
    // Neither the refused runs nor the data failures wrote the shared output path.
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(BatchModeTest, PostgresTableOfAThousandRecordsPrintsEveryLabel) {
    // MakeProducts returns an empty string on success; otherwise its error text is shown by the
    // assertion.
    ASSERT_EQ(testpg::MakeProducts(QStringLiteral("商品_batch"), 1000), QString());
    const auto args = [](const QString& db, const QString& password, const QString& table,
                         const QString& pdf) {
        return QStringList{"--db",      db,     "--password", password, "--table", table,
                           "--barcode", "条码", "--name",     "名称",   "--pdf",   pdf};
    };
    // The address and password of the test PostgreSQL server, passed through --db and --password
    // just as a file path would be.
    const QString address = testpg::Address(), password = testpg::kPassword;
    const ProgramRun run = RunProgram(args(address, password, "商品_batch", Pdf("pg.pdf")));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    std::vector<Label> expected, found;
    for (int n = 1; n <= 1000; ++n) {
        // Product(n) gives the code and name that the server table holds for record n, so the
        // expectations are built without querying the server.
        const auto [code, name] = testpg::Product(n);
        expected.push_back({code, name});
        if (name.contains(QStringLiteral("苹果 第9"))) found.push_back({code, name});
    }
    EXPECT_EQ(ReadLabels(Pdf("pg.pdf")), expected);

    // The window's search runs on the server's records as on a file's.
    const ProgramRun search =
        RunProgram(args(address, password, "商品_batch", Pdf("found.pdf")) << "--find-name"
                                                                           << "苹果 第9");
    ASSERT_EQ(search.ExitCode, 0) << search.Err.toStdString();
    // The count follows from the names Product generates. It stops the search comparison from
    // passing on an empty match.
    ASSERT_EQ(found.size(), 11u);
    EXPECT_EQ(ReadLabels(Pdf("found.pdf")), found);

    const QString out = Pdf("never.pdf");
    // The failures are a wrong password, a table the server lacks, and an address whose socket
    // directory does not exist. Each is a data failure with exit code 2.
    struct Case {
        QStringList args;
        const char* message;
    } failures[] = {
        {args(address, "velkor-wrong", "商品_batch", out), "password authentication failed"},
        {args(address, password, "no_such_table", out), "has no table \"no_such_table\""},
        {args("postgresql://velkor@%2Fno%2Fsuch/labels", password, "商品_batch", out),
         "Cannot connect to"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.message);
        const ProgramRun failed = RunProgram(c.args);
        EXPECT_EQ(failed.ExitCode, 2);
        EXPECT_TRUE(failed.Err.contains(QString::fromUtf8(c.message))) << failed.Err.toStdString();
        // The wrong password must not be repeated anywhere in the error output.
        EXPECT_FALSE(failed.Err.contains(QStringLiteral("velkor-wrong")))
            << failed.Err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
}

// The operator enters what the calibration sheet showed; a PDF made for
// that queue's stock moves by it, one made without --calibrate-for does not.
TEST_F(BatchModeTest, CalibrationIsEnteredPerQueueAndMovesAPdfMadeForIt) {
    // The test needs the test print daemon; without it the test is skipped rather than failed.
    if (!testcups::TestPrintersReady()) GTEST_SKIP() << "no test CUPS daemon";
    // The program's settings in a folder of this test's own.
    QTemporaryDir home;
    // Points the program's settings at this test's own directory, so the stored calibration starts
    // empty and touches no other settings.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    // Its destructor unsets the variable when the test leaves its scope, including early returns
    // from a failed ASSERT.
    struct Restore {
        ~Restore() { qunsetenv("XDG_CONFIG_HOME"); }
    } restore;
    const QString queue = QString::fromLatin1(testcups::kLabelQueue);
    const struct {
        QStringList args;
        int code;
        const char* says;
    } refused[] = {
        {{"--set-calibration", queue, "x", "0"}, 1, "offsets are millimetres from -50 to 50"},
        {{"--set-calibration", queue, "1"}, 1, "--set-calibration takes QUEUE X Y [SX SY]"},
        {{"--set-calibration", queue, "1", "1", "120", "100"}, 1, "scales are percent"},
        {{"--set-calibration", "NoSuchQueue", "1", "1"}, 3, "no print queue named \"NoSuchQueue\""},
        {SampleArgs() << "--print" << queue << "--calibrate-for" << queue, 1,
         "--calibrate-for goes with --pdf"},
        {{"--calibration-sheet", "--pdf", Pdf("x.pdf")}, 1, "--calibration-sheet takes"},
        {{"--calibration-sheet", "--print", "NoSuchQueue"}, 3, "no print queue named"},
    };
    // Each refusal must give its exit code, 1 for usage or 3 for an unknown queue, and its
    // message.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        const ProgramRun run = RunProgram(r.args);
        EXPECT_EQ(run.ExitCode, r.code) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(r.says))) << run.Err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Pdf("x.pdf")));

    // This PDF is made before any calibration is stored, so --calibrate-for moves nothing here,
    // and it serves as the reference position.
    const ProgramRun plain =
        RunProgram(SampleArgs() << "--pdf" << Pdf("plain.pdf") << "--calibrate-for" << queue);
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
    // "+1.5" and the full-width "－０．５" are both read as numbers: 1.5 mm across and -0.5 mm down.
    const ProgramRun set =
        RunProgram({"--set-calibration", queue, "+1.5", QStringLiteral("－０．５")});
    ASSERT_EQ(set.ExitCode, 0) << set.Err.toStdString();
    EXPECT_TRUE(set.Err.contains("calibration of VelkorLabel: offset 1.5 mm across, -0.5 mm down; "
                                 "scale 100.00 % across, 100.00 % down"))
        << set.Err.toStdString();
    const ProgramRun moved =
        RunProgram(SampleArgs() << "--pdf" << Pdf("moved.pdf") << "--calibrate-for" << queue);
    const ProgramRun unmoved = RunProgram(SampleArgs() << "--pdf" << Pdf("unmoved.pdf"));
    ASSERT_EQ(moved.ExitCode, 0) << moved.Err.toStdString();
    ASSERT_EQ(unmoved.ExitCode, 0) << unmoved.Err.toStdString();
    // Words gives each word's text and position in points, in the same order for all three files,
    // so they are compared index by index.
    const auto a = pdf_words::Words(Pdf("plain.pdf"));
    const auto b = pdf_words::Words(Pdf("moved.pdf"));
    const auto c = pdf_words::Words(Pdf("unmoved.pdf"));
    ASSERT_GT(a.size(), 50u);
    ASSERT_EQ(b.size(), a.size());
    ASSERT_EQ(c.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].text.toStdString());
        // 1.5 mm is 1.5 × 72 / 25.4 ≈ 4.25 points, and -0.5 mm is about -1.42 points; each is
        // checked to within 0.02 point.
        EXPECT_NEAR(b[i].x - a[i].x, 1.5 * 72 / 25.4, 0.02);
        EXPECT_NEAR(b[i].y - a[i].y, -0.5 * 72 / 25.4, 0.02);
        // Without --calibrate-for the stored calibration is not applied, so this PDF matches the
        // reference.
        EXPECT_NEAR(c[i].x, a[i].x, 0.01);
        EXPECT_NEAR(c[i].y, a[i].y, 0.01);
    }
    // Scales set too, and kept when only the offsets change.
    ASSERT_EQ(RunProgram({"--set-calibration", queue, "0", "0", "100.5", "99.5"}).ExitCode, 0);
    // Only the offsets are given, and the scales stored by the previous call are kept.
    const ProgramRun kept = RunProgram({"--set-calibration", queue, "0.2", "0"});
    EXPECT_TRUE(kept.Err.contains("offset 0.2 mm across, 0.0 mm down; scale 100.50 % across, "
                                  "99.50 % down"))
        << kept.Err.toStdString();

    // The sheet for that queue's stock, with its calibration.
    const ProgramRun sheet =
        RunProgram({"--calibration-sheet", "--pdf", Pdf("sheet.pdf"), "--calibrate-for", queue});
    ASSERT_EQ(sheet.ExitCode, 0) << sheet.Err.toStdString();
    EXPECT_TRUE(Tool(QStringLiteral("pdftotext"), {Pdf("sheet.pdf"), QStringLiteral("-")})
                    .contains(QStringLiteral("calibration sheet VelkorLabel")));
}

// Sheets printed while the build runs go to the queue asked for, whatever
// printer the template was saved with (the sample's names none).
TEST_F(BatchModeTest, PrintsToTheQueueAskedForAsTheSheetsAreBuilt) {
    if (!testcups::TestPrintersReady()) GTEST_SKIP() << "no test CUPS daemon";
    // Both queues must receive a job. The template names no printer, so the queue comes only from
    // --print.
    for (const char* queue : {testcups::kPdfQueue, testcups::kLabelQueue}) {
        SCOPED_TRACE(queue);
        // The job count before the run. The later check allows more than one new job, because
        // other tests share these queues.
        const int before = testcups::JobCount(queue);
        const ProgramRun run =
            RunProgram(SampleArgs() << QStringLiteral("--pages") << QStringLiteral("1")
                                    << QStringLiteral("--print") << QString::fromLatin1(queue));
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // At least: other tests print to these queues at the same time.
        EXPECT_GE(testcups::JobCount(queue), before + 1);
    }
}

// With --verify every label is rendered at the target's resolution and its
// barcode read back by a real decoder before anything is written or sent.
TEST_F(BatchModeTest, VerifyRefusesLabelsWhoseBarcodeDoesNotReadBack) {
    // The thermal template beside the program; its barcode object is named "B".
    const QString thermal =
        QFileInfo(kProgram).dir().filePath(QStringLiteral("templates/thermal-60x40.frf"));
    const QString db = dir.filePath(QStringLiteral("verify.db"));
    Tool(QStringLiteral("sqlite3"),
         {db, QStringLiteral("create table t (code text, name text);"
                             "insert into t values ('VK0001', '好'),"
                             "('12345678901234567890', '太长'), (null, '无');")});
    // Options shared by the runs below; each run adds its own output and check options.
    const QStringList args = {"--db", db,       "--table", "t",          "--barcode",
                              "code", "--name", "name",    "--template", thermal};

    // A 20-digit Code 128 runs off the 60 mm label: refused, nothing written.
    ProgramRun run = RunProgram(args + QStringList{"--verify", "--pdf", Pdf("long.pdf")});
    EXPECT_EQ(run.ExitCode, 3) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("1 labels do not read back at 203 dpi:")) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QString::fromUtf8(
        "record 2 (太长) \"12345678901234567890\": the barcode runs off the printable label")))
        << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains("record 1 (")) << run.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Pdf("long.pdf")));
    // Asked for, it prints anyway, still naming the label.
    run =
        RunProgram(args + QStringList{"--verify", "--allow-unreadable", "--pdf", Pdf("long.pdf")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QString::fromUtf8("record 2 (太长)"))) << run.Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Pdf("long.pdf")));
    // --allow-unreadable without --verify is refused as a usage error, exit code 1.
    EXPECT_EQ(RunProgram(args + QStringList{"--allow-unreadable", "--pdf", Pdf("x.pdf")}).ExitCode,
              1);

    // Modules of 0.1 mm are finer than a 203-dpi dot: refused, the record named.
    const QString fine = dir.filePath(QStringLiteral("fine.frf"));
    {
        TfrReport report;
        ASSERT_TRUE(report.LoadTemplateFile(text::QStringToCp936(thermal)));
        auto* b = dynamic_cast<TfrBarCodeView*>(report.Pages->Items(0).FindObject("B"));
        ASSERT_NE(b, nullptr);
        // 25.4 / kUnitsPerInch is millimetres per template unit, so dividing 0.1 by it gives the
        // zoom at which one module is 0.1 mm.
        b->Zoom = 0.1 / (25.4 / gdi::kUnitsPerInch); // 0.1 mm a module
        report.SaveTemplateFile(text::QStringToCp936(fine));
    }
    QStringList fineArgs = args;
    // Replaces the template path in a copy of the shared options, so args stays unchanged for the
    // last run.
    fineArgs[fineArgs.indexOf(thermal)] = fine;
    run = RunProgram(fineArgs + QStringList{"--find-name", QString::fromUtf8("好"), "--verify",
                                            "--pdf", Pdf("fine.pdf")});
    EXPECT_EQ(run.ExitCode, 3) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QString::fromUtf8(
        "record 1 (好) \"VK0001\": its modules are narrower than one printer dot")))
        << run.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Pdf("fine.pdf")));

    // A good job passes the check and reaches the label printer's queue.
    if (!testcups::TestPrintersReady()) GTEST_SKIP() << "no test CUPS daemon";
    // The refusals above have already run; only this printing part needs the daemon.
    const int before = testcups::JobCount(testcups::kLabelQueue);
    run = RunProgram(args + QStringList{"--find-name", QString::fromUtf8("好"), "--verify",
                                        "--print", testcups::kLabelQueue});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains("do not read back")) << run.Err.toStdString();
    // At least: other tests print to this queue at the same time.
    EXPECT_GE(testcups::JobCount(testcups::kLabelQueue), before + 1);
}

// A long job keeps its memory: the sheets leave as they are built and the
// written file is never held in memory, so 200,000 labels (7,408 sheets, a
// PDF of some 90 MB) fit in a bound below what keeping either would take,
// and the last label is there.
TEST_F(BatchModeTest, TwoHundredThousandLabelsStayWithinAMemoryBound) {
    // 200000 records at 27 labels a sheet.
    constexpr int kRecords = 200000;
    // 140 MiB in kilobytes (143360), the unit in which getrusage reports peak resident size on
    // Linux.
    constexpr long kBoundKb = 140 * 1024;
    const QString db = dir.filePath(QStringLiteral("many.db"));
    // Twelve digits from the record number, then their EAN-13 check digit.
    QString check = QStringLiteral("(10 - (");
    // Builds an SQL expression for the EAN-13 check digit of column d: digits at odd positions
    // weigh 1 and at even positions 3. For record 1, d is "690000000001", so the sum is 6 + 9×3 +
    // 1×3 = 36. Then (10 − 36 % 10) % 10 = 4, and the code is 6900000000014.
    for (int i = 1; i <= 12; ++i)
        check += QStringLiteral("%1substr(d,%2,1)*%3")
                     .arg(QLatin1String(i > 1 ? "+" : ""))
                     .arg(i)
                     .arg(i % 2 ? 1 : 3);
    // The outer % 10 turns a result of 10, which occurs when the sum ends in 0, into the digit 0.
    check += QStringLiteral(") % 10) % 10");
    // A recursive CTE numbers 1 to kRecords. printf('69%010d', i) makes 12 digits, "69" plus the
    // zero-padded number, and the check digit is appended. The name is a fixed prefix followed by
    // the number.
    const QString sql =
        QStringLiteral("create table labels(id integer primary key, barcode text, name text);"
                       "insert into labels with recursive n(i) as (select 1 union all select i + 1 "
                       "from n where i < %1), c(i, d) as (select i, printf('69%010d', i) from n) "
                       "select i, d || (%2), '标签 ' || i from c;")
            .arg(kRecords)
            .arg(check);
    Tool(QStringLiteral("sqlite3"), {db, sql});
    // Confirms that every row was inserted before the run, so a short table cannot let the later
    // checks pass.
    ASSERT_EQ(Tool(QStringLiteral("sqlite3"), {db, QStringLiteral("select count(*) from labels")})
                  .trimmed(),
              QString::number(kRecords));

    const ProgramRun run = RunProgram({"--db", db, "--table", "labels", "--barcode", "barcode",
                                       "--name", "name", "--pdf", Pdf("many.pdf")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The largest child waited for: the program (sqlite3 and the readers are small).
    rusage children{};
    // getrusage fills children for all waited-for children. Its ru_maxrss is the largest single
    // peak among them, not a sum.
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer freed memory waits in quarantine and all of it
    // is shadowed: the size says nothing of the program's own.
    static_cast<void>(kBoundKb);
#else
    EXPECT_LT(children.ru_maxrss, kBoundKb);
#endif

    // Rounds up: 200000 / 27 is 7407 full sheets with 11 labels left over, so 7408 pages.
    const int sheets = (kRecords + 26) / 27;
    const QString info = Tool(QStringLiteral("pdfinfo"), {Pdf("many.pdf")});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(sheets))))
        << info.toStdString();
    // Only the last page's text is extracted; the label of record 200000 must be on it.
    const QString last = Tool(QStringLiteral("pdftotext"),
                              {QStringLiteral("-f"), QString::number(sheets), QStringLiteral("-l"),
                               QString::number(sheets), Pdf("many.pdf"), QStringLiteral("-")});
    EXPECT_TRUE(last.contains(QStringLiteral("标签 %1").arg(kRecords))) << last.toStdString();
}

// The streamed file is a sound PDF: qpdf finds nothing wrong, every font is
// an embedded subset, and with collated copies (the later copies printed
// from the page store) every label reads back by scanner and by text, copy
// after copy.
TEST_F(BatchModeTest, StreamedCopiesAreASoundPdfWithEmbeddedSubsets) {
    // Two copies of the sample, so the second copy is printed from the stored pages.
    const QString pdf = Pdf("copies.pdf");
    const ProgramRun run = RunProgram(SampleArgs() << "--pdf" << pdf << "--copies"
                                                   << "2");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();

    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    // waitForFinished also fails when qpdf cannot start, hence the setup hint. The wait allows two
    // minutes.
    ASSERT_TRUE(qpdf.waitForFinished(120000)) << "qpdf missing: run scripts/setup";
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAll().toStdString();

    const QStringList fonts = Tool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'));
    int listed = 0;
    // A subset font's line in pdffonts starts with six capital letters and '+', and its emb, sub
    // and uni columns read yes. The object ids follow.
    static const QRegularExpression subset(QStringLiteral("^[A-Z]{6}\\+\\S+ .* yes yes +yes "));
    // The first two lines of pdffonts output are the header and its rule.
    for (const QString& line : fonts.mid(2)) {
        if (line.trimmed().isEmpty()) continue;
        ++listed;
        EXPECT_TRUE(subset.match(line).hasMatch()) << line.toStdString(); // emb, sub, uni
    }
    EXPECT_GT(listed, 0);

    std::vector<Label> expected =
        SqliteRecords(kSample, QStringLiteral("select 条码, 名称 from 商品"));
    // Pads to whole sheets. For example, 30 records become (30 + 26) / 27 × 27 = 54 entries, with
    // the first copy's last sheet filled by blanks, so the second copy starts on a new sheet.
    expected.resize((expected.size() + 26) / 27 * 27); // the first copy's last sheet
    // The padded first copy is appended once more. Trailing blanks are then removed, so the list
    // ends at the second copy's last record.
    const std::vector<Label> once = expected;
    expected.insert(expected.end(), once.begin(), once.end());
    while (!expected.empty() && expected.back() == Label{}) expected.pop_back();
    EXPECT_EQ(ReadLabels(pdf), expected);
}
