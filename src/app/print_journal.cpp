/*
 * Keeps a print journal in an SQLite file: each print is one row of jobs, and the records it
 * printed are rows of records keyed by job and sequence. The constructor opens or creates the file
 * and checks its integrity, its exact table statements and its version. A file that fails these
 * checks is renamed aside and a fresh journal is started in its place. Append writes a job and its
 * records in one transaction, Last lists recent jobs with their counts, and Find reads one job in
 * full for a reprint. The free functions parse typed record lists such as 3,7-9,12- into ranges
 * and write record numbers back in that compact form.
 */
#include "app/print_journal.h"

#include "app/data_paths.h"
#include "app/text_util.h"
#include "platform/rtl/number_input.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <sqlite3.h>

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("journal", text);
}

// Written as user_version when a journal is created; Readable takes a file holding any other
// version for no journal.
constexpr int kSchemaVersion = 1;

// The two tables as SQLite keeps their statements (its keywords upper case):
// a file whose tables were made otherwise is no journal of ours, whatever
// its columns are called.
const char* const kJobsTable =
    "CREATE TABLE jobs (id integer primary key autoincrement, time text not null, user text not "
    "null, template text not null, template_sha256 text not null, source text not null, "
    "source_table text not null, barcode_field text not null, name_field text not null, "
    "copies_field text not null, find_barcode text, find_name text, first_position integer not "
    "null, pages text not null, page_copies integer not null, queue text not null, cups_job "
    "integer not null, state text not null, pdf text not null, reprint_of integer not null)";
// The (job, seq) key keeps each job's records in the order Append wrote them, which Find reads
// back by ordering on seq.
const char* const kRecordsTable =
    "CREATE TABLE records (job integer not null references jobs(id), seq integer not null, "
    "record integer not null, barcode text, name text not null, copies integer not null, "
    "primary key (job, seq))";

// The columns read back, in this order; a file whose tables lack one is no
// journal of ours.
const char* const kJobColumns =
    "id, time, user, template, template_sha256, source, source_table, barcode_field, "
    "name_field, copies_field, find_barcode, find_name, first_position, pages, page_copies, "
    "queue, cups_job, state, pdf, reprint_of";
// Append binds these as parameters 3 to 6 and Find reads them as columns 0 to 3, so their order
// here fixes both.
const char* const kRecordColumns = "record, barcode, name, copies";

// Labels of one record above this are no entry we wrote.
constexpr std::int64_t kMaxRecordCopies = 1000000;

// A prepared statement, finalized when it goes.
class Statement {
public:
    // A failed prepare leaves ok_ false, so Step returns SQLITE_ERROR and the caller's error path
    // reports sqlite3_errmsg of the connection.
    Statement(sqlite3* db, const QString& sql) {
        const QByteArray utf8 = sql.toUtf8();
        ok_ = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &st_,
                                 nullptr) == SQLITE_OK;
    }
    // sqlite3_finalize accepts a null statement, so a statement that never prepared needs no
    // special case.
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return ok_; }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return ok_ ? sqlite3_step(st_) : SQLITE_ERROR; }
    // Clearing the bindings as well makes any parameter the next row leaves unbound null, not the
    // previous row's value.
    void Reset() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }

    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the UTF-8 buffer dies
    // when Bind returns.
    void Bind(int i, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(st_, i, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }
    // An absent value binds SQL NULL, so a nullable column keeps "not given" apart from an empty
    // string.
    void Bind(int i, const std::optional<QString>& text) {
        if (text)
            Bind(i, *text);
        else
            sqlite3_bind_null(st_, i);
    }
    void Bind(int i, std::int64_t n) { sqlite3_bind_int64(st_, i, n); }

    // The byte count is read after the text, as SQLite requires for the UTF-8 length; SQL NULL
    // gives a null QString.
    QString Text(int i) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(st_, i)) : QString();
    }
    // The type is tested before Text, which would turn NULL into an empty string.
    std::optional<QString> OptionalText(int i) {
        if (sqlite3_column_type(st_, i) == SQLITE_NULL) return std::nullopt;
        return Text(i);
    }
    std::int64_t Int(int i) { return sqlite3_column_int64(st_, i); }
    // A whole number within [low, high]; others are clamped, as nothing we
    // wrote lies outside.
    int Bounded(int i, std::int64_t low, std::int64_t high) {
        // For example, a stored page_copies of 0 reads as 1 and a cups_job of -5 reads as 0; since
        // high is at most INT_MAX, the cast cannot overflow.
        return static_cast<int>(std::clamp(Int(i), low, high));
    }

private:
    sqlite3_stmt* st_ = nullptr;
    bool ok_ = false;
};

// A name beside `path` nothing has taken yet: path.damaged, then
// path.damaged-2 and on, so an earlier kept file is never overwritten.
QString FreeAsideName(const QString& path) {
    // For example, if journal.db.damaged already exists, the loop tries journal.db.damaged-2, then
    // -3, and so on.
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-%1").arg(n);
    return aside;
}

// Reads columns 0 to 19 in kJobColumns order. First and PageCopies are raised to at least 1 and
// CupsJob to at least 0, while ReprintOf is taken as stored.
TJournalEntry ReadJob(Statement& s) {
    TJournalEntry e;
    e.Id = s.Int(0);
    e.Time = s.Text(1);
    e.User = s.Text(2);
    e.Template = s.Text(3);
    e.TemplateSha256 = s.Text(4);
    e.Source = s.Text(5);
    e.Table = s.Text(6);
    e.BarcodeField = s.Text(7);
    e.NameField = s.Text(8);
    e.CopiesField = s.Text(9);
    e.FindBarcode = s.OptionalText(10);
    e.FindName = s.OptionalText(11);
    e.First = s.Bounded(12, 1, INT_MAX);
    e.Pages = s.Text(13);
    e.PageCopies = s.Bounded(14, 1, INT_MAX);
    e.Queue = s.Text(15);
    e.CupsJob = s.Bounded(16, 0, INT_MAX);
    e.State = s.Text(17);
    e.Pdf = s.Text(18);
    e.ReprintOf = s.Int(19);
    return e;
}

} // namespace

// The base exception gets ToCp936 of the text, while Message keeps the QString as given.
EJournalError::EJournalError(const QString& message)
    : EfrError(ToCp936(message)), Message(message) {}

// The folder is made first so that SQLite can create the file. Readable then either accepts the
// file or, when it has no tables, writes the schema into it.
TPrintJournal::TPrintJournal(const QString& path) : path_(path) {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    Open();
    QString why;
    if (Readable(why)) return;
    // Kept as it is, with the files SQLite keeps beside it, for whoever
    // wants to look; a new journal takes its place.
    sqlite3_close(db_);
    db_ = nullptr;
    const QString aside = FreeAsideName(path_);
    if (!QFile::rename(path_, aside))
        Fail(Tr("the print journal %1 cannot be read (%2) nor put aside").arg(path_, why));
    // Each side file that exists follows the main file under the same new name, so a journal or
    // WAL file stays paired with its database.
    for (const char* side : {"-journal", "-wal", "-shm"})
        if (QFileInfo::exists(path_ + QLatin1String(side)))
            QFile::rename(path_ + QLatin1String(side), aside + QLatin1String(side));
    // Records where the unreadable file went, so it can be reported; it stays empty when the first
    // check passed.
    setAside_ = aside;
    Open();
    if (!Readable(why)) Fail(Tr("a new print journal %1 cannot be started: %2").arg(path_, why));
}

TPrintJournal::~TPrintJournal() {
    sqlite3_close(db_);
}

QString TPrintJournal::DefaultPath() {
    return UserDataFolder() + QStringLiteral("/print-journal.db");
}

void TPrintJournal::Open() {
    // SQLITE_OPEN_NOFOLLOW makes the open fail when the path is a symbolic link.
    const QByteArray name = QFile::encodeName(path_);
    if (sqlite3_open_v2(name.constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, so the reason is read from that
        // handle before it is closed; with no handle the reason stays empty.
        const QString why = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
        sqlite3_close(db_);
        db_ = nullptr;
        throw EJournalError(Tr("the print journal %1 cannot be opened: %2").arg(path_, why));
    }
    // The file comes from outside: its schema runs nothing of its own.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // With triggers off, no trigger stored in the file runs during Append's inserts or SetState's
    // update.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // The window and a batch run may write at the same time.
    sqlite3_busy_timeout(db_, 5000);
}

// The checks run in order: quick_check, then the table count (none means create the schema), then
// each table's exact statement, then user_version. The first failure sets why and returns false.
bool TPrintJournal::Readable(QString& why) {
    {
        Statement check(db_, QStringLiteral("pragma quick_check"));
        const int rc = check.Step();
        // quick_check returns the single row "ok" when the file is sound; otherwise its first row
        // describes the first problem found.
        if (rc != SQLITE_ROW || check.Text(0) != QLatin1String("ok")) {
            why = rc == SQLITE_ROW ? check.Text(0) : QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
    }
    int tables = 0;
    {
        Statement count(db_, QStringLiteral("select count(*) from sqlite_schema"));
        if (count.Step() != SQLITE_ROW) {
            why = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
        tables = static_cast<int>(count.Int(0));
    }
    // Both tables and the version are made in one transaction; the rollback on failure means no
    // half-made schema is left behind.
    if (tables == 0) {
        // A new (or empty) file: the journal starts here.
        const QString schema = QStringLiteral("begin; %1; %2; pragma user_version = %3; commit")
                                   .arg(QLatin1String(kJobsTable), QLatin1String(kRecordsTable))
                                   .arg(kSchemaVersion);
        char* error = nullptr;
        if (sqlite3_exec(db_, schema.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            why = QString::fromUtf8(error ? error : sqlite3_errmsg(db_));
            sqlite3_free(error);
            sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
            return false;
        }
        return true;
    }
    for (const auto& [table, statement] :
         {std::pair{"jobs", kJobsTable}, std::pair{"records", kRecordsTable}}) {
        Statement made(db_, QStringLiteral("select sql from sqlite_schema where type = 'table' "
                                           "and name = '%1'")
                                .arg(QLatin1String(table)));
        // The stored statement is compared byte for byte, so the same columns with lower-case
        // keywords or other spacing still count as no journal.
        if (made.Step() != SQLITE_ROW || made.Text(0) != QLatin1String(statement)) {
            why = Tr("not a print journal");
            return false;
        }
    }
    Statement version(db_, QStringLiteral("pragma user_version"));
    if (version.Step() != SQLITE_ROW || version.Int(0) != kSchemaVersion) {
        why = Tr("not a print journal");
        return false;
    }
    return true;
}

// Always throws and never returns, so code after a call to Fail runs only on success.
void TPrintJournal::Fail(const QString& what) const {
    throw EJournalError(what);
}

void TPrintJournal::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString why = QString::fromUtf8(error ? error : sqlite3_errmsg(db_));
        sqlite3_free(error);
        Fail(Tr("the print journal %1 cannot be written: %2").arg(path_, why));
    }
}

// begin immediate takes the write lock at the start, so a concurrent writer waits out the busy
// timeout here rather than failing midway. Any exception rolls back and is rethrown, so a job row
// never remains without its records.
std::int64_t TPrintJournal::Append(const TJournalEntry& e) {
    Exec("begin immediate");
    try {
        // The first of the 20 columns, id, gets null so that autoincrement assigns it; the 19
        // placeholders take the remaining columns in kJobColumns order.
        Statement job(db_, QStringLiteral("insert into jobs (%1) values (null, ?, ?, ?, ?, ?, ?, "
                                          "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(QLatin1String(kJobColumns)));
        int i = 0;
        job.Bind(++i, e.Time);
        job.Bind(++i, e.User);
        job.Bind(++i, e.Template);
        job.Bind(++i, e.TemplateSha256);
        job.Bind(++i, e.Source);
        job.Bind(++i, e.Table);
        job.Bind(++i, e.BarcodeField);
        job.Bind(++i, e.NameField);
        job.Bind(++i, e.CopiesField);
        job.Bind(++i, e.FindBarcode);
        job.Bind(++i, e.FindName);
        job.Bind(++i, std::int64_t{e.First});
        job.Bind(++i, e.Pages);
        job.Bind(++i, std::int64_t{e.PageCopies});
        job.Bind(++i, e.Queue);
        job.Bind(++i, std::int64_t{e.CupsJob});
        job.Bind(++i, e.State);
        job.Bind(++i, e.Pdf);
        job.Bind(++i, e.ReprintOf);
        if (job.Step() != SQLITE_DONE)
            Fail(Tr("the print journal %1 cannot be written: %2")
                     .arg(path_, QString::fromUtf8(sqlite3_errmsg(db_))));
        // Read straight after the job insert and before any record insert, so it is the new job's
        // id.
        const std::int64_t id = sqlite3_last_insert_rowid(db_);
        Statement record(db_, QStringLiteral("insert into records (job, seq, %1) values (?, ?, ?, "
                                             "?, ?, ?)")
                                  .arg(QLatin1String(kRecordColumns)));
        // seq counts from 1 within each job.
        std::int64_t seq = 0;
        for (const TJournalRecord& r : e.Records) {
            record.Reset();
            record.Bind(1, id);
            record.Bind(2, ++seq);
            record.Bind(3, std::int64_t{r.Record});
            record.Bind(4, r.Barcode);
            record.Bind(5, r.Name);
            record.Bind(6, std::int64_t{r.Copies});
            if (record.Step() != SQLITE_DONE)
                Fail(Tr("the print journal %1 cannot be written: %2")
                         .arg(path_, QString::fromUtf8(sqlite3_errmsg(db_))));
        }
        // A failing commit throws from inside the try block, so it is rolled back like any other
        // failure.
        Exec("commit");
        return id;
    } catch (...) {
        sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        throw;
    }
}

// Returns up to count of the newest jobs, oldest first, because each row arrives newest first and
// is inserted at the front. Columns 20 and 21 hold the number of records and the number of labels.
std::vector<TJournalEntry> TPrintJournal::Last(int count) {
    // Each record's copies are clamped to between 0 and kMaxRecordCopies before summing. For
    // example, copies of 3, 2000000 and -1 total 1000003. total() returns 0.0 for a job with no
    // records.
    Statement s(db_, QStringLiteral("select %1, (select count(*) from records r where r.job = "
                                    "jobs.id), (select total(max(min(copies, %2), 0)) from "
                                    "records r where r.job = jobs.id) from jobs order by id "
                                    "desc limit ?")
                         .arg(QLatin1String(kJobColumns))
                         .arg(kMaxRecordCopies));
    s.Bind(1, std::int64_t{count});
    std::vector<TJournalEntry> entries;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        TJournalEntry e = ReadJob(s);
        e.RecordCount = s.Bounded(20, 0, INT_MAX);
        e.LabelCount = s.Bounded(21, 0, INT_MAX);
        entries.insert(entries.begin(), std::move(e));
    }
    if (rc != SQLITE_DONE)
        Fail(Tr("the print journal %1 cannot be read: %2")
                 .arg(path_, QString::fromUtf8(sqlite3_errmsg(db_))));
    return entries;
}

// Returns nothing for an unknown id. Unlike Last, it rejects an implausible record outright
// instead of clamping it, because the result is used to print again.
std::optional<TJournalEntry> TPrintJournal::Find(std::int64_t id) {
    Statement s(db_,
                QStringLiteral("select %1 from jobs where id = ?").arg(QLatin1String(kJobColumns)));
    s.Bind(1, id);
    int rc = s.Step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW)
        Fail(Tr("the print journal %1 cannot be read: %2")
                 .arg(path_, QString::fromUtf8(sqlite3_errmsg(db_))));
    TJournalEntry e = ReadJob(s);
    Statement r(db_, QStringLiteral("select %1 from records where job = ? order by seq")
                         .arg(QLatin1String(kRecordColumns)));
    r.Bind(1, id);
    std::int64_t labels = 0;
    while ((rc = r.Step()) == SQLITE_ROW) {
        TJournalRecord one;
        const std::int64_t record = r.Int(0), copies = r.Int(3);
        // Nothing we wrote looks like this: the entry cannot be printed again.
        if (record < 1 || record > INT_MAX || copies < 1 || copies > kMaxRecordCopies)
            Fail(Tr("entry %1 of the print journal is damaged").arg(id));
        one.Record = static_cast<int>(record);
        one.Barcode = r.OptionalText(1);
        one.Name = r.Text(2);
        one.Copies = static_cast<int>(copies);
        labels += copies;
        e.Records.push_back(std::move(one));
    }
    if (rc != SQLITE_DONE)
        Fail(Tr("the print journal %1 cannot be read: %2")
                 .arg(path_, QString::fromUtf8(sqlite3_errmsg(db_))));
    e.RecordCount = static_cast<int>(e.Records.size());
    e.LabelCount = static_cast<int>(std::min<std::int64_t>(labels, INT_MAX));
    return e;
}

// An id that matches no job updates nothing and is not an error.
void TPrintJournal::SetState(std::int64_t id, const QString& state) {
    Statement s(db_, QStringLiteral("update jobs set state = ? where id = ?"));
    s.Bind(1, state);
    s.Bind(2, id);
    if (s.Step() != SQLITE_DONE)
        Fail(Tr("the print journal %1 cannot be written: %2")
                 .arg(path_, QString::fromUtf8(sqlite3_errmsg(db_))));
}

// A linear search; overlapping or repeated ranges do no harm.
bool TRecordRanges::Contains(int record) const {
    for (const auto& [low, high] : Ranges)
        if (record >= low && record <= high) return true;
    return false;
}

// For example, "3, 7-9,12-" gives (3,3), (7,9) and (12,INT_MAX). Input that is empty, has an empty
// piece as in "3,,4", or has a reversed range as in "9-7" clears every range and sets Error.
TRecordRanges ParseRecordList(const QString& text) {
    TRecordRanges result;
    const QString typed = rtl::NormalizeNumberInput(text);
    const auto refuse = [&result, &text] {
        result.Ranges.clear();
        result.Error = Tr("record numbers are written as 3,7-9 or 12-, not \"%1\"").arg(text);
        return result;
    };
    // A number from 1 that fits; none otherwise.
    const auto number = [](const QString& digits) -> std::optional<int> {
        // Only plain digits are accepted, so "+3" fails; toInt fails on overflow, and 0 is
        // refused.
        if (digits.isEmpty()) return std::nullopt;
        for (QChar c : digits)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        bool ok = false;
        const int n = digits.toInt(&ok);
        if (!ok || n < 1) return std::nullopt;
        return n;
    };
    if (typed.trimmed().isEmpty()) return refuse();
    for (QString piece : typed.split(QLatin1Char(','))) {
        // Blanks are removed anywhere within a piece, so "1 2" reads as 12.
        piece.remove(QLatin1Char(' '));
        piece.remove(QLatin1Char('\t'));
        // Only the first dash splits a piece: in "7-9-10" the rest "9-10" is not a number, and
        // "-5" has an empty low part, so both are refused.
        const qsizetype dash = piece.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            const std::optional<int> n = number(piece);
            if (!n) return refuse();
            result.Ranges.emplace_back(*n, *n);
            continue;
        }
        const std::optional<int> low = number(piece.left(dash));
        const QString rest = piece.mid(dash + 1);
        const std::optional<int> high = rest.isEmpty() ? std::optional<int>(INT_MAX) : number(rest);
        if (!low || !high || *high < *low) return refuse();
        result.Ranges.emplace_back(*low, *high);
    }
    return result;
}

// A whole reprint reuses the job's first position, pages and page copies; any other selection gets
// a default-constructed layout.
TReprintLayout ReprintLayout(const TJournalEntry& entry, bool whole) {
    if (!whole) return {};
    return {entry.First, entry.Pages, entry.PageCopies};
}

// Sorts, removes duplicates and joins runs of consecutive numbers. For example, {9,3,7,8,3} gives
// "3, 7-9", and an empty list gives an empty string.
QString RecordListText(std::vector<int> records) {
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    QStringList parts;
    for (size_t i = 0; i < records.size();) {
        size_t j = i;
        while (j + 1 < records.size() && records[j + 1] == records[j] + 1) ++j;
        parts << (j == i ? QString::number(records[i])
                         : QStringLiteral("%1-%2").arg(records[i]).arg(records[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}
