// Database servers through Qt SQL's drivers: the tables and views the user
// may see, their columns and their rows, read only. Each read is one plain
// SELECT of the wanted columns; the program's own statement (its search
// included) is then run on those rows as on any other source, so a server
// answers exactly as a file does.

#include "platform/db/backend.h"
#include "platform/db/database_error.h"
#include "platform/db/server_address.h"
#include "platform/db/unicode.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/translations.h"
#include "platform/text/cp936.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <limits>

namespace db {
namespace {

// Seconds to wait for a server that does not answer, so an unreachable
// host gives its message instead of a window that hangs.
constexpr int kConnectTimeout = 10;

// The type of PostgreSQL's timestamp without time zone.
constexpr int kPostgresTimestamp = 1114;

const char* DriverOf(TServerKind kind) {
    switch (kind) {
    case TServerKind::PostgreSQL:
        return "QPSQL";
    case TServerKind::MySQL:
        return "QMYSQL";
    case TServerKind::ODBC:
        return "QODBC";
    }
    return "";
}

const char* PackageOf(TServerKind kind) {
    switch (kind) {
    case TServerKind::PostgreSQL:
        return "libqt6sql6-psql";
    case TServerKind::MySQL:
        return "libqt6sql6-mysql";
    case TServerKind::ODBC:
        return "libqt6sql6-odbc";
    }
    return "";
}

QString FromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToCp936(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    return Utf8ToCp936(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

TFieldType KindOf(const QSqlField& field) {
    switch (field.metaType().id()) {
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return ftSmallint;
    case QMetaType::Int:
    case QMetaType::UInt:
        return ftInteger;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Float:
    case QMetaType::Double:
        // A decimal without places (a numeric(13) barcode, say) is a whole
        // number; drivers tell its places as the field's precision.
        return field.precision() == 0 && field.length() > 0 && field.length() <= 18 ? ftLargeint
                                                                                    : ftFloat;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QString:
        return field.length() > 255 ? ftMemo : ftString;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftUnknown;
    }
}

double DateTimeValue(const QDate& date, const QTime& time) {
    const double day = date.isValid() ? rtl::EncodeDate(date.year(), date.month(), date.day()) : 0;
    const double part =
        time.isValid() ? rtl::EncodeTime(time.hour(), time.minute(), time.second(), time.msec())
                       : 0;
    return day >= 0 ? day + part : day - part;
}

// A decimal the driver hands over as text: a whole number when it is one and
// fits, a double otherwise.
void DecimalValue(const QString& text, Value& out) {
    bool whole = false;
    const qlonglong n = text.toLongLong(&whole);
    if (whole) {
        out = Value::FromInteger(n);
        return;
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    out = ok ? Value::FromFloat(d) : Value();
}

// How a column's values are read: its kind, and whether its date-times are
// wall-clock readings to keep as they are rather than moments to show in
// this machine's time zone.
struct ColumnReading {
    TFieldType kind = ftUnknown;
    bool wallClock = false;
};

void ReadValue(const QVariant& v, const ColumnReading& column, Value& out, std::string& scratch) {
    const TFieldType kind = column.kind;
    if (v.isNull()) {
        out = Value();
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        out = Value::FromBoolean(v.toBool());
        return;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        out = Value::FromInteger(v.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        out = u <= static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())
                  ? Value::FromInteger(static_cast<std::int64_t>(u))
                  : Value::FromFloat(static_cast<double>(u));
        return;
    }
    case QMetaType::Float:
    case QMetaType::Double:
        out = Value::FromFloat(v.toDouble());
        return;
    case QMetaType::QDate:
        out = Value::FromDateTime(DateTimeValue(v.toDate(), QTime()));
        return;
    case QMetaType::QTime:
        out = Value::FromDateTime(DateTimeValue(QDate(), v.toTime()));
        return;
    case QMetaType::QDateTime: {
        QDateTime dt = v.toDateTime();
        // A moment with a zone is shown as this machine's clock shows it.
        if (!column.wallClock && dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
        out = Value::FromDateTime(DateTimeValue(dt.date(), dt.time()));
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        out.AssignText(Value::Kind::Bytes,
                       std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return;
    }
    default:
        break;
    }
    const QString text = v.toString();
    if (kind == ftFloat || kind == ftLargeint || kind == ftBCD) {
        DecimalValue(text, out);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    Utf8ToCp936(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), scratch);
    out.AssignText(Value::Kind::String, scratch);
}

class ServerBackend : public Backend {
public:
    ServerBackend(const std::string& display, const TServerAddress& address,
                  const std::string& password)
        : kind_(address.Kind), display_(display), password_(password) {
        static std::atomic<int> serial{0};
        connection_ = QStringLiteral("labelprint-server-%1").arg(++serial);
        QSqlDatabase::addDatabase(QLatin1String(DriverOf(address.Kind)), connection_);
    }

    ~ServerBackend() override {
        {
            QSqlDatabase db = Database();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }
    ServerBackend(const ServerBackend&) = delete;
    ServerBackend& operator=(const ServerBackend&) = delete;

    // Raises EDatabaseError when the server cannot be reached or refuses.
    void Connect(const TServerAddress& address, bool hasPassword, const std::string& password) {
        QSqlDatabase db = Database();
        QStringList options;
        switch (address.Kind) {
        case TServerKind::PostgreSQL:
            options << QStringLiteral("connect_timeout=%1").arg(kConnectTimeout);
            break;
        case TServerKind::MySQL:
            options << QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(kConnectTimeout);
            break;
        case TServerKind::ODBC:
            options << QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(kConnectTimeout);
            break;
        }
        for (const auto& [name, value] : address.Options) {
            // MySQL's option names are upper case (UNIX_SOCKET, SSL_CA...).
            const QString key =
                address.Kind == TServerKind::MySQL ? FromUtf8(name).toUpper() : FromUtf8(name);
            options << key + QLatin1Char('=') + FromUtf8(value);
        }
        db.setConnectOptions(options.join(QLatin1Char(';')));
        db.setDatabaseName(
            FromUtf8(address.Kind == TServerKind::ODBC ? address.Host : address.Database));
        if (address.Kind != TServerKind::ODBC) db.setHostName(FromUtf8(address.Host));
        if (address.Port > 0) db.setPort(address.Port);
        if (!address.User.empty()) db.setUserName(FromUtf8(address.User));
        if (hasPassword) db.setPassword(QString::fromUtf8(text::Cp936ToUtf8(password)));
        // Decimals as their text, so a numeric(13) barcode keeps every digit.
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!db.open())
            Fail(rtl::TrMessage("db", "Cannot connect to '%1'", {display_}), db.lastError());

        QStringList names = db.tables(QSql::Tables) + db.tables(QSql::Views);
        names.removeDuplicates();
        std::sort(names.begin(), names.end());
        for (const QString& name : names) {
            names_.push_back(ToCp936(name));
            raw_.push_back(name);
            quoted_.push_back(db.driver()->escapeIdentifier(name, QSqlDriver::TableName));
        }
    }

    const std::vector<std::string>& TableNames() const override { return names_; }

    std::vector<TColumnInfo> Columns(std::size_t table) override {
        QList<QSqlField> fields;
        return Describe(table, fields);
    }

    void ReadRows(std::size_t table, const std::vector<std::size_t>& wanted,
                  const RowSink& onRow) override {
        QList<QSqlField> fields;
        const std::vector<TColumnInfo> columns = Describe(table, fields);
        const QSqlDriver* driver = Database().driver();
        QStringList list;
        std::vector<ColumnReading> readings;
        for (std::size_t w : wanted) {
            if (w >= columns.size()) throw EDatabaseError("column index out of range");
            const QSqlField& field = fields[static_cast<qsizetype>(w)];
            list << driver->escapeIdentifier(field.name(), QSqlDriver::FieldName);
            // PostgreSQL's timestamp without time zone: the driver hands it
            // over as UTC, but it is the clock reading that was stored.
            readings.push_back({columns[w].DataType, kind_ == TServerKind::PostgreSQL &&
                                                         field.typeID() == kPostgresTimestamp});
        }
        // A statement must name some column; with none wanted, any will do.
        QSqlQuery q =
            Select(table, list.isEmpty() ? QStringLiteral("*") : list.join(','), KeyOrder(table));
        std::vector<Value> row(wanted.size());
        std::string scratch;
        while (q.next()) {
            for (std::size_t k = 0; k < wanted.size(); ++k)
                ReadValue(q.value(static_cast<int>(k)), readings[k], row[k], scratch);
            onRow(row);
        }
        if (q.lastError().isValid())
            Fail(rtl::TrMessage("db", "Cannot read '%1' of '%2'", {names_[table], display_}),
                 q.lastError());
    }

private:
    QSqlDatabase Database() const { return QSqlDatabase::database(connection_, false); }

    // The columns of a table as a statement of all of them returns them, and
    // the driver's description of each.
    std::vector<TColumnInfo> Describe(std::size_t table, QList<QSqlField>& fields) {
        QSqlQuery q = Select(table, QStringLiteral("*"), QStringLiteral(" WHERE 1=0"));
        const QSqlRecord record = q.record();
        std::vector<TColumnInfo> columns;
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField field = record.field(i);
            TColumnInfo info;
            info.Name = ToCp936(field.name());
            info.DataType = KindOf(field);
            if (info.DataType == ftString) info.Size = std::max(0, field.length());
            columns.push_back(std::move(info));
            fields << field;
        }
        return columns;
    }

    // Rows in the order of the table's primary key, so every reading of a
    // table (a reprint too) meets its records in the same order; a table or
    // view without one comes in the server's order.
    QString KeyOrder(std::size_t table) const {
        const QSqlDatabase db = Database();
        // PostgreSQL's driver folds a bare name to lower case; a quoted one
        // is taken as it is.
        const QSqlIndex key =
            db.primaryIndex(kind_ == TServerKind::PostgreSQL ? quoted_[table] : raw_[table]);
        QStringList columns;
        for (int i = 0; i < key.count(); ++i)
            columns << db.driver()->escapeIdentifier(key.fieldName(i), QSqlDriver::FieldName);
        return columns.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + columns.join(',');
    }

    QSqlQuery Select(std::size_t table, const QString& columns, const QString& where) {
        if (table >= names_.size()) throw EDatabaseError("table index out of range");
        QSqlQuery q(Database());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") +
                    quoted_[table] + where)) {
            // Dropped or renamed since the tables were listed: the message
            // every source gives for a missing table.
            const QSqlDatabase db = Database();
            if (db.isOpen() && !db.tables(QSql::Tables).contains(raw_[table]) &&
                !db.tables(QSql::Views).contains(raw_[table]))
                RaiseMissingTable(names_[table]);
            Fail(rtl::TrMessage("db", "Cannot read '%1' of '%2'", {names_[table], display_}),
                 q.lastError());
        }
        return q;
    }

    // The driver's words after ours; the password never shows, even where a
    // driver would quote it back.
    [[noreturn]] void Fail(const std::string& what, const QSqlError& error) const {
        QString why = error.text().trimmed();
        if (password_.size() >= 4)
            why.replace(QString::fromUtf8(text::Cp936ToUtf8(password_)), QStringLiteral("***"));
        throw EDatabaseError(what + (why.isEmpty() ? "" : " (" + text::QStringToCp936(why) + ")"));
    }

    TServerKind kind_;
    std::string display_; // CP936
    std::string password_;
    QString connection_;
    std::vector<std::string> names_; // CP936
    std::vector<QString> raw_;       // as the server lists them
    std::vector<QString> quoted_;    // as the server takes them in a statement
};

} // namespace

std::unique_ptr<Backend> OpenServer(const std::string& cp936Address, bool hasPassword,
                                    const std::string& password) {
    const TServerAddress address = ParseServerAddress(text::Cp936ToUtf8(cp936Address));
    const char* driver = DriverOf(address.Kind);
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(driver)))
        throw EDatabaseError(rtl::TrMessage(
            "db",
            "Cannot connect to '%1': %2 support is not installed (Qt SQL driver %3, Debian "
            "package %4)",
            {cp936Address, ServerKindName(address.Kind), driver, PackageOf(address.Kind)}));
    // Made first and connected then, so a refusal still unregisters it.
    auto backend = std::make_unique<ServerBackend>(cp936Address, address, password);
    backend->Connect(address, hasPassword, password);
    return backend;
}

} // namespace db
