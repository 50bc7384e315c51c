#pragma once
// The tests' PostgreSQL server (scripts/pg-start, started and stopped by
// scripts/test): a private cluster reachable only through a Unix socket in
// the build tree, where the login velkor (password velkor-pw) owns the
// database labels. Tests make their own tables there, each under its own
// name so that tests running side by side do not meet. Tests that need the
// server fail, never skip, when it is not there.

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace testpg {

inline const char* const kPassword = "velkor-pw";

inline QString SocketFolder() {
    const QByteArray env = qgetenv("VELKOR_PG_SOCKET");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    QFile file(QString::fromUtf8(TEST_OUTPUT_DIR) + QStringLiteral("/../pg/socket"));
    if (file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readLine()).trimmed();
    return {};
}

// The address of the tests' database as a user types it, the socket folder
// percent-encoded in the host's place.
inline QString Address(const QString& user = QStringLiteral("velkor"),
                       const QString& database = QStringLiteral("labels")) {
    return QStringLiteral("postgresql://") + user + QLatin1Char('@') +
           QString::fromLatin1(QUrl::toPercentEncoding(SocketFolder())) + QLatin1Char('/') +
           database;
}

// Runs statements as velkor, in one transaction; the server's complaint, or
// empty when all ran.
inline QString Run(const QStringList& statements) {
    const QString name = QStringLiteral("testpg");
    {
        QSqlDatabase db = QSqlDatabase::contains(name)
                              ? QSqlDatabase::database(name, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (SocketFolder().isEmpty()) return QStringLiteral("the tests' server is not running");
        db.setHostName(SocketFolder());
        db.setDatabaseName(QStringLiteral("labels"));
        db.setUserName(QStringLiteral("velkor"));
        db.setPassword(QString::fromLatin1(kPassword));
        if (!db.isOpen() && !db.open()) return db.lastError().text();
        db.transaction();
        for (const QString& statement : statements) {
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                const QString error = q.lastError().text();
                db.rollback();
                return statement.left(80) + QStringLiteral(": ") + error;
            }
        }
        if (!db.commit()) return db.lastError().text();
    }
    return {};
}

// Product n (from 1) of the test tables: a valid EAN-13 code and a Chinese
// name.
inline std::pair<QString, QString> Product(int n) {
    static const char* const kKinds[] = {"矿泉水", "可口可乐", "纯牛奶", "全麦面包", "红富士苹果",
                                         "绿茶",   "酸奶",     "饼干",   "方便面",   "橙汁"};
    QString code = QStringLiteral("69%1").arg(n * 7919 % 10000000000LL, 10, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (code[i].digitValue()) * (i % 2 ? 3 : 1);
    code += QString::number((10 - sum % 10) % 10);
    return {code, QString::fromUtf8(kKinds[n % 10]) + QStringLiteral(" 第%1号").arg(n)};
}

// A new table `table` (编号 its key, 条码 text, 名称 text, 数量 integer) of
// products 1 to `rows`; an earlier one of that name goes first.
inline QString MakeProducts(const QString& table, int rows) {
    QString insert = QStringLiteral("INSERT INTO \"%1\" VALUES ").arg(table);
    // Written from the last down: they come back in the key's order, not
    // in the order they were written.
    for (int n = rows; n >= 1; --n) {
        const auto [code, name] = Product(n);
        insert += QStringLiteral("%1(%2, '%3', '%4', %5)")
                      .arg(n < rows ? QStringLiteral(",") : QString())
                      .arg(n)
                      .arg(code, name)
                      .arg(n % 4);
    }
    return Run({QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table),
                QStringLiteral("CREATE TABLE \"%1\" (\"编号\" integer PRIMARY KEY, "
                               "\"条码\" varchar(20), \"名称\" text, \"数量\" integer)")
                    .arg(table),
                insert});
}

} // namespace testpg
