#pragma once
// The print journal: one entry for every label job that reached a printer
// or a PDF file, kept in an SQLite file in the user's data folder, so any
// earlier job, or a part of it, can be printed again from the same records.
// An entry is written whole or not at all (one transaction). A file that
// is not a journal we can read is kept aside under another name and a new
// journal started, so nothing the operator had is thrown away.

#include "platform/rtl/errors.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

// One record of a job, in print order: its number among the job's records
// (from 1, as the batch mode and the window count them), the values its
// label showed, and how many labels it got.
struct TJournalRecord {
    int Record = 0;
    std::optional<QString> Barcode; // none for a null value
    QString Name;
    int Copies = 1;
};

struct TJournalEntry {
    std::int64_t Id = 0;
    QString Time; // UTC, ISO 8601
    QString User;
    QString Template;
    QString TemplateSha256; // hex
    QString Source;         // the database file or server address, no password
    QString Table;
    QString BarcodeField;
    QString NameField;
    QString CopiesField; // empty: one label per record
    std::optional<QString> FindBarcode;
    std::optional<QString> FindName;
    int First = 1; // label position the first sheet started on
    QString Pages; // page-number text; empty for every page
    int PageCopies = 1;
    QString Queue;   // empty for a PDF file
    int CupsJob = 0; // 0: none known
    QString State;   // the CUPS job's state, or "written" for a file
    QString Pdf;
    std::int64_t ReprintOf = 0;
    std::vector<TJournalRecord> Records;
    int LabelCount = 0; // sum of the records' copies (also without Records)
    int RecordCount = 0;
};

// The journal could not be read or written (the file system's or SQLite's
// reason, in the locale's language).
class EJournalError : public EfrError {
public:
    explicit EJournalError(const QString& message);
    QString Message;
};

class TPrintJournal {
public:
    // Opens the journal at `path`, making it (and its folder) when missing.
    // A file that cannot be read as a journal is renamed (see SetAside) and
    // a new one started. Throws EJournalError when neither works.
    explicit TPrintJournal(const QString& path = DefaultPath());
    ~TPrintJournal();
    TPrintJournal(const TPrintJournal&) = delete;
    TPrintJournal& operator=(const TPrintJournal&) = delete;

    // print-journal.db in the user's data folder.
    static QString DefaultPath();

    const QString& Path() const { return path_; }
    // Where an unreadable journal found on opening was kept; empty when none.
    const QString& SetAside() const { return setAside_; }

    // Appends the entry with its records in one transaction; its number.
    std::int64_t Append(const TJournalEntry& entry);
    // The last `count` entries, oldest first, without their records.
    std::vector<TJournalEntry> Last(int count);
    // An entry with its records; none when there is no such entry.
    std::optional<TJournalEntry> Find(std::int64_t id);
    // Updates the state an entry's CUPS job has reached.
    void SetState(std::int64_t id, const QString& state);

private:
    void Open();
    bool Readable(QString& why);
    void Exec(const char* sql);
    [[noreturn]] void Fail(const QString& what) const;

    QString path_;
    QString setAside_;
    sqlite3* db_ = nullptr;
};

// A list of record numbers such as "3,7-9" or "12-" (to the last): numbers
// from 1, ranges low to high, blanks ignored, full-width digits and
// punctuation read as typed by a Chinese input method. Ranges as written
// (an open end is INT_MAX), or the reason the text is refused.
struct TRecordRanges {
    std::vector<std::pair<int, int>> Ranges;
    QString Error; // empty when read
    bool Contains(int record) const;
};
TRecordRanges ParseRecordList(const QString& text);

// How a job prints again: the whole job as it was printed (its first label
// position, pages and copies); a part of it on a fresh sheet, every page once.
struct TReprintLayout {
    int First = 1;
    QString Pages;
    int Copies = 1;
};
TReprintLayout ReprintLayout(const TJournalEntry& entry, bool whole);

// Record numbers as the shortest list: "1-3, 5, 9-12" (ascending, each once).
QString RecordListText(std::vector<int> records);
