// Database servers as data sources: addresses, and the tests' private
// PostgreSQL server read through the same connection and statements as any
// database file.

#include "db_test_util.h"
#include "test_postgres.h"

#include "platform/db/server_address.h"

using namespace db;
using namespace dbtest;

namespace {

std::string Cs(const QString& address, const std::string& password = testpg::kPassword) {
    return JetConnectionString(text::QStringToCp936(address), password);
}

std::string Describe(const TServerAddress& a) {
    std::string s = std::string(ServerKindName(a.Kind)) + " user=" + a.User + " host=" + a.Host +
                    " port=" + std::to_string(a.Port) + " db=" + a.Database;
    for (const auto& [name, value] : a.Options) s += " " + name + "=" + value;
    return s;
}

} // namespace

TEST(ServerAddress, ParsedOrRefusedWithTheReason) {
    struct Case {
        const char* address;
        const char* parsed; // empty: refused with `refused`
        const char* refused = "";
    } cases[] = {
        {"postgresql://shop@db.example:5433/labels", "PostgreSQL user=shop host=db.example "
                                                     "port=5433 db=labels"},
        {"POSTGRES://db.example/labels?sslmode=require&connect_timeout=3",
         "PostgreSQL user= host=db.example port=-1 db=labels sslmode=require connect_timeout=3"},
        {"postgresql://shop@%2Frun%2Fpostgresql/%E6%A0%87%E7%AD%BE",
         "PostgreSQL user=shop host=/run/postgresql port=-1 db=标签"},
        {"postgresql://shop@/labels?host=/tmp/sock", "PostgreSQL user=shop host=/tmp/sock "
                                                     "port=-1 db=labels"},
        {"postgresql://a%40b@[::1]:5432/x", "PostgreSQL user=a@b host=::1 port=5432 db=x"},
        {"mysql://shop@10.0.0.5/labels?unix_socket=/run/mysqld/mysqld.sock",
         "MySQL user=shop host=10.0.0.5 port=-1 db=labels unix_socket=/run/mysqld/mysqld.sock"},
        {"mariadb://shop@host:3307/labels", "MySQL user=shop host=host port=3307 db=labels"},
        {"odbc://仓库 数据", "ODBC user= host=仓库 数据 port=-1 db="},
        {"odbc://clerk@Warehouse", "ODBC user=clerk host=Warehouse port=-1 db="},
        {"postgresql://shop:secret@host/labels", "", "it holds a password"},
        {"postgresql://host/labels?password=secret", "", "it holds a password"},
        {"postgresql://host:99999/labels", "", "the port '99999' is no number from 1 to 65535"},
        {"postgresql://host:/labels", "", "the port '' is no number"},
        {"postgresql://host/a/b", "", "a database name holding '/'"},
        {"postgresql://ho%2st/labels", "", "a '%' that starts no escape"},
        {"postgresql://host/labels?verbose", "", "the option 'verbose' is not name=value"},
        {"mysql:///labels", "", "it names no host"},
        {"odbc://", "", "it names no ODBC data source"},
        {"odbc://dsn?x=1", "", "an ODBC data source takes no options"},
        {"http://host/labels", "", "it starts with none of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        if (*c.parsed) {
            EXPECT_TRUE(IsServerAddress(c.address));
            EXPECT_EQ(Describe(ParseServerAddress(c.address)), c.parsed);
        } else {
            const std::string message = MessageOf([&] { ParseServerAddress(c.address); });
            EXPECT_NE(message.find(c.refused), std::string::npos) << message;
            // The refusal quotes the address, never more than it was given.
            EXPECT_EQ(message.find("The server address '" + G(c.address) + "' cannot be used: "),
                      0u)
                << message;
        }
    }
    EXPECT_FALSE(IsServerAddress("/home/shop/postgresql://x.csv"));
    EXPECT_FALSE(IsServerAddress("labels.db"));
}

class PostgresTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(testpg::SocketFolder().isEmpty())
            << "the tests' PostgreSQL server is not running (scripts/pg-start)";
    }
};

TEST_F(PostgresTest, TablesFieldsAndStatementsAsOnAFile) {
    ASSERT_EQ(testpg::MakeProducts(QStringLiteral("商品_db"), 1000), QString());
    ASSERT_EQ(testpg::Run({QStringLiteral("DROP VIEW IF EXISTS \"Cheap_db\""),
                           QStringLiteral("DROP TABLE IF EXISTS \"Kinds_db\""),
                           QStringLiteral("CREATE TABLE \"Kinds_db\" (code numeric(13), "
                                          "price numeric(8,2), ok boolean, made date, "
                                          "at timestamp, pic bytea, note varchar(300), n bigint)"),
                           QStringLiteral("INSERT INTO \"Kinds_db\" VALUES (6949428595757, 2.50, "
                                          "true, '2024-03-01', '2024-03-01 08:30:15', "
                                          "'\\x00ff', '备注', 5000000000), "
                                          "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
                           QStringLiteral("CREATE VIEW \"Cheap_db\" AS SELECT \"条码\" FROM "
                                          "\"商品_db\" WHERE \"数量\" = 0")}),
              QString());

    TADOConnection conn;
    conn.SetConnectionString(Cs(testpg::Address()));
    conn.Open();
    const std::vector<std::string> tables = conn.GetTableNames();
    for (const char* name : {"商品_db", "Kinds_db", "Cheap_db"})
        EXPECT_NE(std::find(tables.begin(), tables.end(), G(name)), tables.end()) << name;
    EXPECT_TRUE(std::is_sorted(tables.begin(), tables.end()));

    TADOQuery q(&conn);
    q.SetSQL(G("select * from [商品_db]"));
    q.Open();
    EXPECT_EQ(q.GetFieldNames(),
              (std::vector<std::string>{G("编号"), G("条码"), G("名称"), G("数量")}));
    EXPECT_EQ(q.Fields(1)->DataType(), ftString);
    EXPECT_EQ(q.Fields(1)->Size(), 20);
    EXPECT_EQ(q.Fields(3)->DataType(), ftInteger);
    ASSERT_EQ(q.RecordCount(), 1000);
    int n = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const auto [code, name] = testpg::Product(++n);
        ASSERT_EQ(q.Fields(1)->AsString(), code.toStdString());
        ASSERT_EQ(q.Fields(2)->AsString(), text::QStringToCp936(name));
    }

    // The window's statement with its search, the names in brackets.
    q.Close();
    q.SetSQL(G("select [条码] as [NUM],[名称] as [Title] from [商品_db] where [名称] like "
               "\"%牛奶 第1_号%\" and [条码] like \"%9%\""));
    q.Open();
    std::vector<std::string> expected;
    for (int i = 10; i <= 19; ++i) {
        const auto [code, name] = testpg::Product(i);
        if (name.contains(QStringLiteral("牛奶")) && code.contains(QLatin1Char('9')))
            expected.push_back(code.toStdString() + "|" + text::QStringToCp936(name));
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Rows(q), expected);

    q.Close();
    q.SetSQL("select * from [Kinds_db]");
    q.Open();
    EXPECT_EQ(Rows(q),
              (std::vector<std::string>{G("6949428595757|2.5|True|2024-3-1|2024-3-1 8:30:15|") +
                                            std::string("\0\xFF", 2) + G("|备注|5000000000"),
                                        "|||||||"}));
    EXPECT_EQ(q.FieldByName("code").DataType(), ftLargeint);
    EXPECT_EQ(q.FieldByName("note").DataType(), ftMemo);
    EXPECT_EQ(q.FieldByName("pic").DataType(), ftBlob);
    q.Close();
    q.SetSQL(G("select * from [Cheap_db]"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 250);
}

TEST_F(PostgresTest, RefusalsSayWhatWentWrongAndNeverThePassword) {
    TADOConnection conn;
    conn.SetConnectionString(Cs(testpg::Address(), "wrong-password"));
    std::string message = MessageOf([&] { conn.Open(); });
    EXPECT_NE(message.find("Cannot connect to '" + G(testpg::Address().toStdString()) + "'"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
    EXPECT_EQ(message.find("wrong-password"), std::string::npos) << message;
    EXPECT_FALSE(conn.Connected());

    conn.SetConnectionString(Cs(testpg::Address(QStringLiteral("velkor"), "no_such_db")));
    EXPECT_NE(MessageOf([&] { conn.Open(); }).find("no_such_db"), std::string::npos);

    conn.SetConnectionString(
        Cs(QStringLiteral("postgresql://velkor@%2Fno%2Fsuch%2Ffolder/labels")));
    message = MessageOf([&] { conn.Open(); });
    EXPECT_NE(message.find("Cannot connect to"), std::string::npos) << message;

    conn.SetConnectionString(Cs(testpg::Address()));
    conn.Open();
    TADOQuery q(&conn);
    q.SetSQL("select * from [no_such_table]");
    EXPECT_EQ(MessageOf([&] { q.Open(); }),
              "Cannot find the input table or query 'no_such_table'. Make sure it exists and "
              "that its name is spelled correctly.");
}
