// The label job the window and the batch mode share: each stage fails with
// its own typed error, and the build names the records whose barcode the
// barcode object could not print, with the object's own reason.
#include "app/label_job.h"

#include "app/app_test_support.h"
#include "platform/db/ado_query.h"
#include "platform/db/value.h"
#include "platform/text/cp936.h"
#include "report/barcode/barcode.h"
#include "report/engine/prepared_pages.h"
#include "report/model/report.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

namespace {

using TStage = ELabelJobError::TStage;

// The stage and the text of the error `action` throws.
std::pair<TStage, QString> Failure(const std::function<void()>& action) {
    // Runs the action and returns the stage and text of the first ELabelJobError it throws. Any
    // other exception type passes through to the test framework untouched.
    try {
        action();
    } catch (const ELabelJobError& e) {
        return {e.Stage, e.Text()};
    }
    // Reaching this point means the action returned normally. The test is marked failed, and a
    // default pair is returned so the caller still has a value to compare.
    ADD_FAILURE() << "no error";
    return {};
}

// Builds the SQLite file with the sqlite3 command-line tool. Table t gets five rows, numbered 1 to
// 5 as records: a valid EAN-13, a null, an empty string, an ASCII text and a Chinese text, one for
// each barcode case the build test expects.
QString MakeDatabase(const QTemporaryDir& dir) {
    const QString db = dir.filePath(QStringLiteral("labels.db"));
    const int code =
        QProcess::execute(QStringLiteral("sqlite3"),
                          {db, QStringLiteral("create table t (code text, name text);"
                                              "insert into t values ('6949428595757', '第一'),"
                                              "(null, '第二'), ('', '第三'), ('A-12', '第四'),"
                                              "('条码', '第五');")});
    // A missing sqlite3 tool or a failed statement is reported but does not stop the test. The
    // path is returned anyway, so the later steps fail on the missing file.
    EXPECT_EQ(code, 0) << "sqlite3 could not make " << db.toStdString();
    return db;
}

// Answers the message boxes: the build ends with one about the labels
// printed without bars.
class LabelJobTest : public WindowTest {};

// Calls the job's stages in the order the window calls them, giving each one input it must refuse,
// then input it accepts so the next stage can be reached.
TEST_F(LabelJobTest, EachStageFailsWithItsOwnError) {
    QTemporaryDir dir;
    const QString db = MakeDatabase(dir);
    TLabelJob job;
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    EXPECT_EQ(
        Failure([&] { job.Connect(missing, {}); }),
        std::make_pair(TStage::Connect, QStringLiteral("请先选择数据库的所在路径: ") + missing));
    const QString notADatabase = dir.filePath(QStringLiteral("text.db"));
    QFile file(notADatabase);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database");
    file.close();
    // The damaged file may be refused by Connect or by the first table listing; the stage must be
    // Connect either way. Only the prefix is compared because the text ends with the database
    // driver's own reason.
    const auto [stage, text] = Failure([&] {
        job.Connect(notADatabase, {});
        job.TableNames();
    });
    EXPECT_EQ(stage, TStage::Connect);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral(
            "该数据库文件可能被以独占方式打开了，或是该数据库的密码有误，请您重新输入 (") +
        notADatabase + QStringLiteral(": ")))
        << text.toStdString();

    // The file must exist as typed; blanks around it make another name.
    EXPECT_EQ(Failure([&] { job.Connect(QStringLiteral(" ") + db, {}); }).first, TStage::Connect);
    // A password of blanks does not stop a database without a password from opening.
    job.Connect(db, QStringLiteral("  "));
    EXPECT_EQ(job.TableNames(), std::vector<std::string>{"t"});
    EXPECT_EQ(job.FieldNames(QStringLiteral("t")), (std::vector<std::string>{"code", "name"}));
    // Listing tables and fields leaves the record query closed; only OpenRecords opens it.
    EXPECT_FALSE(job.Query().Active());
    EXPECT_EQ(Failure([&] { job.FieldNames(QStringLiteral("none")); }).first, TStage::Table);
    // A barcode field that the table lacks fails at the Records stage, not the Table stage.
    EXPECT_EQ(Failure([&] {
                  job.OpenRecords({QStringLiteral("t"), QStringLiteral("nothing"),
                                   QStringLiteral("name"), std::nullopt, std::nullopt});
              }).first,
              TStage::Records);
    // Only the first row's code holds "69", so the find text leaves one record.
    job.OpenRecords({QStringLiteral("t"), QStringLiteral("code"), QStringLiteral("name"),
                     QStringLiteral("69"), std::nullopt});
    EXPECT_EQ(job.Query().RecordCount(), 1);

    // A template path that does not exist fails at the Template stage, and the message names the
    // path.
    const QString noTemplate = dir.filePath(QStringLiteral("none.frf"));
    EXPECT_EQ(Failure([&] { job.LoadTemplate(noTemplate); }),
              std::make_pair(TStage::Template, QStringLiteral("找不到标签模板: ") + noTemplate));
    EXPECT_EQ(
        Failure([&] { job.UsePrinter(QStringLiteral("no-such-queue")); }),
        std::make_pair(TStage::Printer, QStringLiteral("no print queue named \"no-such-queue\"")));
}

// Builds all five rows with the sheet template and the printer chosen by an empty name.
TEST_F(LabelJobTest, TheBuildNamesTheRecordsPrintedWithoutBars) {
    QTemporaryDir dir;
    TLabelJob job;
    job.Connect(MakeDatabase(dir), {});
    job.OpenRecords({QStringLiteral("t"), QStringLiteral("code"), QStringLiteral("name"), {}, {}});
    job.LoadTemplate(QStringLiteral(SOURCE_DATA_DIR "/Print.frf"));
    job.UsePrinter({});
    job.Build();
    // Five records fit on one prepared page.
    EXPECT_EQ(job.Report().PreparedPages->Count(), 1);
    // Keyed by record number and template object name, so each bar-less label is matched to its
    // row. Rows 1 and 4 must be absent.
    std::map<std::pair<int, std::string>, QString> named;
    for (const auto& [where, label] : job.Unprintable())
        named[where] = label.Name + QStringLiteral(": ") + label.Why;
    // Code 128 takes A-12 but not the Chinese text; the reason is the
    // encoder's own.
    const std::map<std::pair<int, std::string>, QString> expected = {
        {{2, "B"}, QStringLiteral("第二: no barcode value, printed without bars")},
        {{3, "B"}, QStringLiteral("第三: empty barcode value, printed without bars")},
        {{5, "B"},
         QStringLiteral("第五: barcode \"条码\" cannot be encoded: ") +
             text::Cp936ToQString("TfrBarcode:Code128B bad Data <") +
             QStringLiteral("条码>, printed without bars")},
    };
    // The build raises one message box in all, not one per record. The list is cleared so the
    // second build is judged on its own boxes.
    EXPECT_EQ(named, expected);
    EXPECT_EQ(messages.size(), 1u);
    messages.clear();

    // A second build starts afresh.
    job.OpenRecords({QStringLiteral("t"), QStringLiteral("code"), QStringLiteral("name"),
                     QStringLiteral("69"), std::nullopt});
    // Only the valid row remains, so nothing from the first build may linger in Unprintable or in
    // the boxes.
    job.Build();
    EXPECT_TRUE(job.Unprintable().empty());
    EXPECT_TRUE(messages.empty());
}

// What a quantity field holds, as labels: whole numbers of any kind and
// typed digits (also full width) count; anything else is none, with why.
TEST(Quantity, EachValueKindAsANumberOfLabels) {
    // Every row with copies above 0 has an empty reason, and every row with 0 copies has a reason.
    // Blanks around " 12 " are trimmed, 2.0 counts while 2.5 does not, and a boolean is refused by
    // its text "True".
    const struct {
        db::Value value;
        std::int64_t copies;
        const char* why;
    } cases[] = {
        {db::Value::FromInteger(3), 3, ""},
        {db::Value::FromFloat(2.0), 2, ""},
        {db::Value::FromString(" 12 "), 12, ""},
        {db::Value::FromString(text::Utf8ToCp936("\xEF\xBC\x94")), 4, ""}, // full-width 4
        {db::Value::FromInteger(20000), 20000, ""},
        {db::Value(), 0, "no quantity"},
        {db::Value::FromString("  "), 0, "empty quantity"},
        {db::Value::FromInteger(0), 0, "quantity 0"},
        {db::Value::FromInteger(-3), 0, "quantity -3"},
        {db::Value::FromFloat(2.5), 0, "quantity 2.5 is not a whole number"},
        {db::Value::FromString("x1"), 0, "quantity \"x1\" is not a number"},
        {db::Value::FromString("nan"), 0, "quantity \"nan\" is not a number"},
        {db::Value::FromBoolean(true), 0, "quantity \"True\" is not a number"},
    };
    for (const auto& c : cases) {
        // Names the value in any failure, so the failing row can be told apart.
        SCOPED_TRACE(c.value.ToString());
        const TQuantity q = ReadQuantity(c.value);
        EXPECT_EQ(q.Copies, c.copies);
        EXPECT_EQ(q.Why, QString::fromUtf8(c.why));
    }
}

// Each row gives a barcode type, its check-sum flag and a value, and expects the fault kind. The
// valid EAN-13 6949428595757 has weighted sum 143, so its check digit is 7; ending it in 8 is
// WrongCheckDigit, and a 14th digit is TooLong. For the UPC-A value 01234567890, 3×20+25 = 85, so
// the check digit is 5 and 6 is wrong.
TEST(BarcodeFault, WhyARecordsValueCannotBeItsBarcode) {
    const struct {
        std::uint8_t type;
        bool checkSum;
        const char* value;
        TBarcodeFault fault;
    } cases[] = {
        {bcCodeEAN13, true, "  ", TBarcodeFault::Empty},
        {bcCodeEAN13, true, "69494285957A7", TBarcodeFault::NotNumeric},
        {bcCodeEAN13, true, "6949428595758", TBarcodeFault::WrongCheckDigit},
        {bcCodeEAN13, true, "69494285957570", TBarcodeFault::TooLong},
        {bcCodeEAN8, true, "123456789", TBarcodeFault::TooLong},
        {bcCodeUPC_A, true, "012345678906", TBarcodeFault::WrongCheckDigit},
        {bcCode128C, false, "12AB", TBarcodeFault::NotNumeric},
        {bcCode128B, false, "条码", TBarcodeFault::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string message;
        // Values are converted to CP936 first, the form the barcode object is given.
        EXPECT_EQ(ClassifyBarcodeFault(c.type, c.checkSum, text::Utf8ToCp936(c.value), &message),
                  c.fault);
        // Only a fault without a name of its own carries the encoder's words.
        EXPECT_EQ(message.empty(), c.fault != TBarcodeFault::Other);
    }
}

} // namespace
