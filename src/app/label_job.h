#pragma once
// One label job, as the main window and the batch mode both run it: connect
// to a database file, pick a table and its fields, open the records, read
// the template, choose the printer, fill the barcode object B from each
// record, build and print. Each stage that fails throws ELabelJobError
// with the message the operator reads, so both print the same way and say
// the same things.

#include "app/barcode_check.h"
#include "platform/rtl/errors.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TfrComponentContainer;
struct TfrPrintedRun;
struct TJournalEntry;
struct TRecordRanges;
class TfrDBDataSet;
class TfrReport;
class TfrView;
namespace db {
class TADOConnection;
class TADOQuery;
class Value;
} // namespace db
namespace rtl {
class TStringList;
}

// A stage of the label job that failed. `Message` is the text the window
// shows; Text() the batch mode's line: the message and what it adds after it
// (the file, the cause).
class ELabelJobError : public EfrError {
public:
    // Selection: what to print was asked wrongly (a quantity past the limit).
    enum class TStage {
        Connect,
        Table,
        Fields,
        Records,
        Selection,
        Template,
        Build,
        Printer,
        Print
    };

    ELabelJobError(TStage stage, const QString& message, const QString& detail = {});

    TStage Stage;
    QString Message;
    QString Text() const { return line_; }

private:
    QString line_;
};

// Which records of which table: the barcode and label-name columns, narrowed
// to the records whose barcode or name contains a part when one is given
// (an empty part keeps the records whose value is not null).
struct TLabelRecords {
    QString Table;
    QString Barcode;
    QString Name;
    std::optional<QString> FindBarcode;
    std::optional<QString> FindName;
    // The field that says how many labels each record gets; empty: one each.
    // (Initialised, so callers naming only the fields before it stay as they are.)
    QString Quantity = {};
};

// Above this many labels of one record a quantity is taken for a mistake
// and the job refused, unless the operator allows more.
constexpr int kDefaultMaxCopies = 10000;

// A record's quantity as a number of labels. Empty, zero, negative, not a
// whole number or no number at all: none, and why (in the locale's language).
struct TQuantity {
    std::int64_t Copies = 0;
    QString Why; // empty when Copies > 0
};
TQuantity ReadQuantity(const db::Value& value);

// The connection string for a database file or server address and its
// password (trimmed by the caller); no password part for an empty one. A
// value holding ';' or starting with a quote is quoted.
QString LabelConnectionString(const QString& path, const QString& password);

// Whether the path box or --db names a database server (postgresql://,
// mysql://, odbc://) rather than a file.
bool IsServerSource(const QString& source);

// What the window says when connecting fails: its one message, which speaks
// of Access files; for a server or a text file the reason follows it.
QString ConnectFailedMessage(const QString& source, const QString& reason);

// The current record's barcode as B prints it (blanks trimmed); none for a
// null value.
std::optional<std::string> LabelBarcodeValue(const db::TADOQuery& query);

// The report's before-print rule: only the object named exactly "B"
// (surrounding blanks aside) gets the record's barcode as its working text,
// which must be a barcode object (EInvalidCast otherwise); a null value
// leaves the template text, which reads the same field and prints no bars.
void FillLabelBarcode(const db::TADOQuery& query, rtl::TStringList& memo, TfrView& view);

// True for the object FillLabelBarcode fills.
bool IsLabelBarcodeObject(const TfrView& view);

class TLabelJob {
public:
    // The report walks the query through frDBDataSet1, which templates find
    // by the names a form gives its components (ADOQuery1, frDBDataSet1,
    // frReport1); the report's before-print rule is BeforePrint.
    TLabelJob();
    ~TLabelJob();
    TLabelJob(const TLabelJob&) = delete;
    TLabelJob& operator=(const TLabelJob&) = delete;

    db::TADOConnection& Connection() { return *connection_; }
    db::TADOQuery& Query() { return *query_; }
    TfrDBDataSet& DataSet();
    TfrReport& Report() { return *report_; }

    // Where the label template is read: Print.frf in the program's folder
    // (the folder's own separator and one more), or in the installed data
    // folder when only that one has it.
    static QString TemplatePath();

    // Closes the connection and opens the database file, which must exist
    // under `typedPath` as typed, or the server it addresses; the path and
    // the password are used trimmed. With `standardInput`, "-" reads a text
    // table from standard input; otherwise "-" is a file of that name.
    // Throws the connect stage's error.
    void Connect(const QString& typedPath, const QString& password, bool standardInput = false);
    // The tables and views of the connected database; the connect stage's
    // error when they cannot be listed.
    std::vector<std::string> TableNames();
    // The field names of a table, in column order; the query is closed
    // afterwards. Throws the table stage's error with the database's message.
    std::vector<std::string> FieldNames(const QString& table);
    // (Re)opens the query on the records as NUM and Title (and Copies with
    // a quantity field), one label each until CountCopies or SetCopies.
    // Throws the records stage's error with the database's message.
    void OpenRecords(const TLabelRecords& records);

    // Labels per record from the records' quantity column, when they have
    // one; the records that get none are listed in NoCopies. A quantity
    // above `maxCopies` is the copies stage's error, naming the record.
    void CountCopies(int maxCopies);
    // Labels per record as the caller says, in record order (a reprint):
    // 0 leaves a record out. Empty: one label per record.
    void SetCopies(std::vector<int> copies);
    // Labels per record in record order; empty when every record gets one.
    const std::vector<int>& Copies() const { return copies_; }
    // The labels the open records make.
    int LabelCount() const;
    struct TNoCopies {
        int Record = 0;
        QString Name;
        QString Why;
    };
    const std::vector<TNoCopies>& NoCopies() const { return noCopies_; }

    // Opens the records of an earlier job (an entry of the print journal)
    // as they were printed and reads its template, for printing them again:
    // only the records `selection` names (every one when it names none),
    // each as many times as then. Refused, with the reason, when the
    // template's SHA-256 differs from the one printed (template stage), a
    // record no longer holds the values its labels showed (records stage),
    // or the selection names a record the job did not print (selection).
    void PrepareReprint(const TJournalEntry& entry, const TRecordRanges& selection,
                        const QString& password);

    // Every print of the built labels is noted in the print journal at
    // `path` (the user's own by default); an empty path notes nothing.
    void SetJournalPath(const QString& path) { journalPath_ = path; }
    // The journal entry the last print was noted as (0 for none), and why
    // noting it failed or what happened to an unreadable journal.
    std::int64_t JournalEntry() const { return journalEntry_; }
    const QString& JournalProblem() const { return journalProblem_; }

    // Reads the template into the report afresh; false, changing nothing,
    // when there is no such file.
    bool ReadTemplate(const QString& path);
    // The same, a missing file being the template stage's error.
    void LoadTemplate(const QString& path);

    // Lays the labels out for a print queue, or for no printer (empty: the
    // virtual printer, so a PDF file does not depend on this machine's
    // printers). Throws the printer stage's error for an unknown queue.
    void UsePrinter(const QString& queue);

    // The label position the first sheet starts on (counted across, then
    // down): the positions before it stay empty.
    void SetFirstPosition(int position);

    // The report's before-print rule for every object it outputs: hides the
    // objects of the empty positions, and fills B (FillLabelBarcode).
    void BeforePrint(rtl::TStringList& memo, TfrView& view);

    // Builds the labels from the template last loaded; the codes that
    // cannot print are noted (Unprintable). Throws the build stage's error.
    void Build();
    // The same for a window: false when the build stopped or was cancelled
    // (the engine has said why), an engine error propagating as it is.
    bool BuildLabels();
    // What of the last Build printed no code (a barcode B without bars, a
    // 2-D code without its symbol), once per record number and object name,
    // in that order.
    using TUnprintable = TUnprintableLabels;
    const TUnprintable& Unprintable() const { return unprintable_; }

    // The labels of the last Build whose barcode does not read back when
    // the pages are rendered at `dpi` (the printer's own, 203 for a file)
    // and decoded: record number, label name, value and why, in the
    // locale's language. Codes that print no bars are not among them.
    struct TUnreadable {
        int Record = 0;
        QString Name;
        QString Value;
        QString Why;
    };
    std::vector<TUnreadable> ReadBack(int dpi, bool thermal, bool toFile);

    // Prints the built labels into a PDF file (when `pdf` is given) or onto
    // the printer chosen with UsePrinter. Throws the print stage's error,
    // also when printing was stopped.
    void Print(const QString& pdf, const QString& pages, int copies);

    // Build and Print in one: each sheet is printed as the build finishes
    // it and then let go, so the first labels leave at once and memory does
    // not grow with the records (the built pages are blank afterwards; the
    // pages and copies are as Print gives them). `beforeHandOver` runs after
    // the build, before the job goes to the queue and the file takes its
    // place. Throws the build stage's or the print stage's error, with
    // nothing printed.
    void BuildAndPrint(const QString& pdf, const QString& pages, int copies,
                       const std::function<void()>& beforeHandOver = {});

private:
    class TLabelDataSet;
    ELabelJobError NotBuilt() const;
    void NoteProblem(TfrView& view, const std::string& message);
    void NotePrinted(const TfrPrintedRun& run);

    std::unique_ptr<db::TADOConnection> connection_;
    std::unique_ptr<db::TADOQuery> query_;
    std::unique_ptr<TfrReport> report_;
    std::unique_ptr<TLabelDataSet> dataSet_;
    // The components as templates name them; declared last, so it goes
    // before the components it lists.
    std::unique_ptr<TfrComponentContainer> components_;
    QString databasePath_; // as typed
    QString templatePath_;
    std::vector<TfrView*> hidden_; // objects hidden on the empty positions
    std::vector<int> copies_;
    std::vector<TNoCopies> noCopies_;
    TLabelRecords records_;      // as last opened
    QString templateSha256_;     // of the template as last read
    std::int64_t reprintOf_ = 0; // the journal entry the open records print again
    QString journalPath_;
    std::int64_t journalEntry_ = 0;
    QString journalProblem_;
    TUnprintable unprintable_;
    // Whose label each barcode object of the built pages is, in output order;
    // not kept for labels printed as they are built, which nothing reads back.
    std::vector<std::pair<int, QString>> barcodeLabels_;
    bool nameBarcodeLabels_ = true;
    bool printerChosen_ = false; // UsePrinter was called
};
