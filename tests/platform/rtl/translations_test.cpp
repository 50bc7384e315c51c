/*
 * Checks that installing a Chinese locale's translations turns conversion, variant, database,
 * delimited-text, server-address and list errors into Chinese, and that removing them, or asking
 * for a locale without translations, leaves English. Each message is caught as an exception and,
 * where translated, decoded from CP936 before it is compared with the expected Chinese. The
 * fixture removes the translations after every test, so Chinese installed by one test never
 * reaches the next.
 */
#include "../db/db_test_util.h"
#include "platform/db/backend.h"
#include "platform/db/database_error.h"
#include "platform/db/delimited_text.h"
#include "platform/db/server_address.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/translations.h"
#include "platform/rtl/variant.h"
#include "platform/text/cp936.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace rtl;

namespace {

// Returns the text StrToInt throws for the typed string, or an empty string when it parses; while
// translations are installed the text is CP936 bytes, hence the Cp936ToQString around it below.
std::string ConversionMessage(const std::string& typed) {
    try {
        StrToInt(typed);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return {};
}

class Translations : public ::testing::Test {
protected:
    // Runs even when an assertion ends a test early, so translations installed there are always
    // removed.
    void TearDown() override { RemoveTranslations(); }
};

} // namespace

TEST_F(Translations, ChineseLocaleTranslatesQtAndOurMessages) {
    // ASSERT rather than EXPECT: every check below compares Chinese text and would only fail
    // confusingly if nothing were installed.
    ASSERT_TRUE(InstallTranslations(QLocale(QStringLiteral("zh_CN"))));
    // Qt's own: the standard Yes button.
    EXPECT_TRUE(QCoreApplication::translate("QPlatformTheme", "&Yes").startsWith(u"是"));
    // The full-width comma goes in as CP936 through L and comes back quoted inside the translated
    // message.
    EXPECT_EQ(text::Cp936ToQString(ConversionMessage(text::L("，"))),
              QStringLiteral("“，”不是有效的整数值"));
    try {
        // A string that is not a number cannot become an integer; the test expects the error to be
        // caught as EfrError.
        TVariant(std::string("x")).AsInteger();
        ADD_FAILURE() << "no conversion error";
    } catch (const EfrError& e) {
        EXPECT_EQ(text::Cp936ToQString(e.what()),
                  QStringLiteral("无法将类型 (字符串) 的值转换为类型 (整数)"));
    }

    // What the database layer tells the operator.
    try {
        // The path does not exist; the message names the file by the second argument, the short
        // name, not by the path.
        db::OpenDatabaseFile("/nonexistent/labels.mdb", "labels.mdb", false, {});
        ADD_FAILURE() << "opened a missing file";
    } catch (const EfrError& e) {
        EXPECT_EQ(text::Cp936ToQString(e.what()), QStringLiteral("找不到文件“labels.mdb”。"));
    }
    // A text table and a server address the operator typed wrong.
    const auto message = [](const auto& open) {
        // Runs the opening code and returns its error decoded from CP936, or the marker "(no
        // error)" when nothing is thrown, so a missing error shows as a readable mismatch.
        try {
            open();
        } catch (const EfrError& e) {
            return text::Cp936ToQString(e.what());
        }
        return QStringLiteral("(no error)");
    };
    EXPECT_EQ(message([] { db::OpenDelimitedText("a,b\n1,2\n3\n", "t", "t.csv", 0); }),
              QStringLiteral("“t.csv”第 3 行：有 1 个字段，而标题行有 2 个"));
    // 99999 is above 65535, the highest port, so the address is refused by parsing alone.
    EXPECT_EQ(
        message([] { db::ParseServerAddress("postgresql://host:99999/labels"); }),
        QStringLiteral("服务器地址“postgresql://host:99999/labels”无法使用：端口“99999”不是 1 "
                       "到 65535 之间的数"));

    // Deleting index 5 from an empty list is out of range, and the index appears in the message.
    EXPECT_EQ(message([] { TStringList().Delete(5); }), QStringLiteral("列表索引越界 (5)"));

    // A template naming a field the table lacks, a cut Access file, a damaged
    // SQLite file: what follows the message's first words is Chinese too.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    dbtest::WriteFile(folder + "/t.csv", "a,b\n1,2\n");
    // Only the first 100000 bytes of a real Access file: per the expected message, a size that is
    // not a whole number of database pages.
    dbtest::WriteFile(folder + "/cut.mdb",
                      dbtest::ReadFile(dbtest::AccessFixture("jet4-plain.mdb")).substr(0, 100000));
    // The 16-byte SQLite header followed by 8192 filler bytes: the file claims to be SQLite, but
    // its contents cannot be read.
    dbtest::WriteFile(folder + "/bad.db",
                      std::string("SQLite format 3\0", 16) + std::string(8192, '\x5a'));
    // Opens a connection on the file through the Jet connection string and runs the query,
    // returning the error text the way message does.
    const auto queryMessage = [&](const std::string& file, const std::string& sql) {
        return message([&] {
            db::TADOConnection conn;
            db::TADOQuery query(&conn);
            conn.SetConnectionString(dbtest::JetConnectionString(folder + "/" + file));
            conn.Open();
            query.SetSQL(sql);
            query.Open();
        });
    };
    // Field x is not in t.csv, whose header is a,b.
    EXPECT_EQ(queryMessage("t.csv", "select [a],[x] from [t]"),
              QStringLiteral("数据表“t”中没有字段“x”"));
    // The connection names the file by its whole path.
    const QString cut = queryMessage("cut.mdb", "select * from [t]");
    // Only the start and end are checked because the middle is the temporary folder's path, which
    // differs on each run.
    EXPECT_TRUE(cut.startsWith(u"无法识别的数据库格式“") &&
                cut.endsWith(u"cut.mdb”：文件大小不是数据库页的整数倍（文件被截断或已损坏）"))
        << cut.toStdString();
    const QString bad = queryMessage("bad.db", "select * from [t]");
    EXPECT_TRUE(bad.startsWith(u"数据库“") && bad.contains(u"bad.db”已损坏或无法读取："))
        << bad.toStdString();

    // Removed here as well as in TearDown so the same message can be checked in English within
    // this test.
    RemoveTranslations();
    EXPECT_EQ(ConversionMessage("x"), "'x' is not a valid integer value");
}

TEST_F(Translations, OtherLocalesKeepEnglish) {
    // The C locale has no translations, so InstallTranslations returns false and messages stay
    // English.
    EXPECT_FALSE(InstallTranslations(QLocale::c()));
    EXPECT_EQ(ConversionMessage("%2"), "'%2' is not a valid integer value");
    // An argument holding a placeholder is not expanded again.
    ASSERT_TRUE(InstallTranslations(QLocale(QStringLiteral("zh_CN"))));
    // The typed %1 is put into the Chinese template as it stands and is not replaced again by the
    // argument.
    EXPECT_EQ(text::Cp936ToQString(ConversionMessage("%1")),
              QStringLiteral("“%1”不是有效的整数值"));
}
