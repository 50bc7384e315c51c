/*
 * Prints labels from the command line without windows. Arguments are parsed against a table of
 * value options and a table of flags, and their combinations are checked once all have been read.
 * A TLabelJob is then driven through connecting, opening records, loading a template, building,
 * optionally reading the barcodes back, and printing to a PDF or a queue. For the length of a run,
 * BatchHooks replaces the engine's GUI hooks with answers written to standard error, collects the
 * messages the engine shows, and puts the old hooks back afterwards. Failures arrive as
 * ELabelJobError, and their stage picks the exit code. BatchMain hands calibration and journal
 * commands off before any engine set-up.
 */
#include "app/batch_mode.h"

#include "app/calibration_commands.h"
#include "app/journal_commands.h"
#include "app/label_job.h"
#include "app/print_journal.h"
#include "app/text_util.h"
#include "platform/db/ado_query.h"
#include "platform/gdi/font_substitution.h"
#include "platform/print/system_printer.h"
#include "platform/rtl/number_input.h"
#include "platform/rtl/translations.h"
#include "report/barcode/barcode_view.h"
#include "report/barcode/code2d_view.h"
#include "report/core/process_state.h"
#include "report/engine/expression_evaluator.h"
#include "report/engine/memo_layout.h"
#include "report/engine/prepared_pages.h"
#include "report/engine/std_function_library.h"
#include "report/model/report.h"
#include "report/output/barcode_verify.h"
#include "report/output/print_report.h"
#include "report/printer/printer.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <unistd.h>
#include <variant>
#include <vector>

using TStage = ELabelJobError::TStage;

namespace {

// The batch mode's own messages, in the locale's language where we have it.
QString Tr(const char* source) {
    // The "batch" context matches the QT_TRANSLATE_NOOP entries of the tables below, so their help
    // and refusal texts are translated when used.
    return QCoreApplication::translate("batch", source);
}

void Say(const QString& text) {
    BatchSay(text);
}

// A whole number in [low, high], or none.
std::optional<int> WholeNumber(const QString& text, int low, int high) {
    bool ok = false;
    // Parsing into a 64-bit value and checking the range before narrowing means a value like
    // 3000000000 is refused rather than wrapped. A fraction or an empty text fails toLongLong.
    const qlonglong n = rtl::NormalizeNumberInput(text).trimmed().toLongLong(&ok);
    if (!ok || n < low || n > high) return std::nullopt;
    return static_cast<int>(n);
}

// Progress on a terminal, one line rewritten in place.
class ProgressLine {
public:
    // Enabled only when standard error is a terminal, so redirected output gets no carriage
    // returns or escape sequences.
    ProgressLine() : enabled_(isatty(STDERR_FILENO) == 1) {}
    void Show(const QString& text) {
        if (!enabled_) return;
        // The carriage return and the erase-line sequence rewrite the line in place, so a shorter
        // text leaves no tail of the previous one.
        const QByteArray bytes = (QStringLiteral("\r\033[K") + text).toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
        shown_ = true;
    }
    void End() {
        // Adds a newline only after something was shown, so the next message starts on its own
        // line. Because `shown_` is reset, calling End twice is harmless.
        if (!shown_) return;
        std::fputs("\n", stderr);
        shown_ = false;
    }

private:
    bool enabled_;
    bool shown_ = false;
};

// The engine's message boxes and script dialogs, answered on standard error
// for the run; put back afterwards.
class BatchHooks {
public:
    // The whole hook set is copied and then cleared, so any hook not set here stays empty for the
    // run. Only Now carries over from the saved set. The destructor restores the copy; copying is
    // deleted, so the restore happens once.
    explicit BatchHooks(std::vector<QString>& shown) : kept_(frGuiHooks()) {
        TfrGuiHooks& hooks = frGuiHooks();
        hooks = {};
        // Holds `shown` by reference, so the vector must outlive this object. RunBatch declares it
        // first.
        hooks.ShowError = [&shown](const std::string& text, const std::string&) {
            shown.push_back(FromCp936(text));
        };
        hooks.AskPassword = [](std::string&) {
            Say(Tr("the template is protected by a password; batch mode cannot ask for it"));
            return false;
        };
        hooks.AskYesNo = [](const std::string& text, const std::string&) {
            Say(Tr("question \"%1\" answered No (batch mode)").arg(FromCp936(text)));
            return false;
        };
        hooks.InputBox = [](const std::string&, const std::string& prompt,
                            const std::string& defaultText) {
            Say(Tr("INPUT \"%1\" answered with its default \"%2\" (batch mode)")
                    .arg(FromCp936(prompt), FromCp936(defaultText)));
            return defaultText;
        };
        hooks.MessageBox = [](const std::string& text, const std::string&, int flags) {
            // A MESSAGEBOX gets the first button its flags offer, and the chosen button is said.
            const int answer = frFirstButtonOf(flags);
            Say(Tr("MESSAGEBOX \"%1\" answered with its first button (%2) (batch mode)")
                    .arg(FromCp936(text))
                    .arg(answer));
            return answer;
        };
        hooks.Now = kept_.Now;
    }
    ~BatchHooks() { frGuiHooks() = kept_; }
    BatchHooks(const BatchHooks&) = delete;
    BatchHooks& operator=(const BatchHooks&) = delete;

private:
    TfrGuiHooks kept_;
};

// Table and field names match regardless of case. Contains converts each stored Cp936 name before
// comparing.
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString NameList(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& n : names) list << FromCp936(n);
    return list.join(QStringLiteral(", "));
}

bool Contains(const std::vector<std::string>& names, const QString& name) {
    for (const std::string& n : names)
        if (SameName(FromCp936(n), name)) return true;
    return false;
}

// The options with a value: what the usage shows, where the value goes and
// how it is read. Texts are stored as given or trimmed (as the window trims
// what is typed and chosen), search parts always trimmed, numbers checked
// against their range.
struct BatchOption {
    using Text = QString BatchOptions::*;
    using Part = std::optional<QString> BatchOptions::*;
    using Number = int BatchOptions::*;

    const char* Name;
    const char* Argument;
    const char* Help; // a new line goes on under the first
    // The variant alternative decides how the value is read. A Text member takes the string. A
    // Part member takes it into an optional, so an empty value differs from an absent option. A
    // Number member is parsed and must lie in Low..High.
    std::variant<Text, Part, Number> Target;
    bool Trimmed = false;
    // Missing reads a required option through the Text alternative, so this may be set only on
    // options whose Target is a Text member.
    bool Required = false;
    int Low = 0;
    int High = 0;
    // Used only for Number options; Store passes it to Tr.
    const char* Refusal = nullptr; // why a number is refused
};

// The order here is also the order of the help lines in BatchUsage.
const BatchOption kBatchOptions[] = {
    {.Name = "--db",
     .Argument = "FILE",
     .Help =
         QT_TRANSLATE_NOOP("batch", "the database file: .mdb, .accdb, SQLite, or .csv/.tsv/.txt\n"
                                    "(one table named after the file); - reads CSV from\n"
                                    "standard input as the table stdin; or a server:\n"
                                    "postgresql://USER@HOST[:PORT]/DB, mysql://USER@HOST/DB,\n"
                                    "odbc://DSN"),
     .Target = &BatchOptions::Database,
     .Required = true},
    {.Name = "--password",
     .Argument = "W",
     .Help = QT_TRANSLATE_NOOP("batch", "its database password, or the server user's password"),
     .Target = &BatchOptions::Password,
     .Trimmed = true},
    {.Name = "--table",
     .Argument = "T",
     .Help = QT_TRANSLATE_NOOP("batch", "the table"),
     .Target = &BatchOptions::Table,
     .Trimmed = true,
     .Required = true},
    {.Name = "--barcode",
     .Argument = "FIELD",
     .Help = QT_TRANSLATE_NOOP("batch", "the field printed as the barcode"),
     .Target = &BatchOptions::Barcode,
     .Trimmed = true,
     .Required = true},
    {.Name = "--name",
     .Argument = "FIELD",
     .Help = QT_TRANSLATE_NOOP("batch", "the field printed as the label name"),
     .Target = &BatchOptions::Name,
     .Trimmed = true,
     .Required = true},
    {.Name = "--find-barcode",
     .Argument = "X",
     .Help = QT_TRANSLATE_NOOP("batch", "only records whose barcode contains X"),
     .Target = &BatchOptions::FindBarcode,
     .Trimmed = true},
    {.Name = "--find-name",
     .Argument = "Y",
     .Help = QT_TRANSLATE_NOOP("batch", "only records whose name contains Y"),
     .Target = &BatchOptions::FindName,
     .Trimmed = true},
    {.Name = "--copies-field",
     .Argument = "FIELD",
     .Help = QT_TRANSLATE_NOOP("batch", "the field saying how many labels each record gets;\n"
                                        "empty, 0 or less: none"),
     .Target = &BatchOptions::CopiesField,
     .Trimmed = true},
    {.Name = "--max-copies",
     .Argument = "N",
     .Help = QT_TRANSLATE_NOOP("batch", "allow up to N labels of one record (default 10000)"),
     .Target = &BatchOptions::MaxCopies,
     .Low = 1,
     .High = 1000000,
     .Refusal = QT_TRANSLATE_NOOP("batch", "takes a number from 1 to 1000000")},
    {.Name = "--template",
     .Argument = "FILE",
     .Help =
         QT_TRANSLATE_NOOP("batch", "the label template (default: Print.frf beside the program\n"
                                    "or in its installed data folder)"),
     .Target = &BatchOptions::Template},
    {.Name = "--pdf",
     .Argument = "OUT.pdf",
     .Help = QT_TRANSLATE_NOOP("batch", "write the labels into a PDF file"),
     .Target = &BatchOptions::Pdf},
    {.Name = "--print",
     .Argument = "QUEUE",
     .Help = QT_TRANSLATE_NOOP("batch", "print them on a CUPS print queue"),
     .Target = &BatchOptions::Queue},
    {.Name = "--copies",
     .Argument = "N",
     .Help = QT_TRANSLATE_NOOP("batch", "copies of every page (default 1)"),
     .Target = &BatchOptions::Copies,
     .Low = 1,
     .High = 9999,
     .Refusal = QT_TRANSLATE_NOOP("batch", "takes a number from 1 to 9999")},
    {.Name = "--pages",
     .Argument = "RANGE",
     .Help = QT_TRANSLATE_NOOP("batch", "only these pages, e.g. 1,3,5-12 or 7-"),
     .Target = &BatchOptions::Pages},
    {.Name = "--first",
     .Argument = "N",
     .Help = QT_TRANSLATE_NOOP("batch", "start on label position N of the first sheet, counted\n"
                                        "across, then down (default 1)"),
     .Target = &BatchOptions::First,
     .Low = 1,
     .High = 100000,
     .Refusal = QT_TRANSLATE_NOOP("batch", "takes a label position from 1 on")},
    {.Name = "--reprint",
     .Argument = "JOB",
     .Help = QT_TRANSLATE_NOOP("batch", "print job JOB of the print journal again from the same\n"
                                        "records (see --journal); its database, table, fields,\n"
                                        "search, template and queue are the job's"),
     .Target = &BatchOptions::Reprint,
     .Low = 1,
     .High = std::numeric_limits<int>::max(),
     .Refusal = QT_TRANSLATE_NOOP("batch", "takes a job number of the print journal")},
    {.Name = "--records",
     .Argument = "LIST",
     .Help =
         QT_TRANSLATE_NOOP("batch", "with --reprint, only these records of the job, e.g. 3,7-9"),
     .Target = &BatchOptions::Records},
    {.Name = "--calibrate-for",
     .Argument = "QUEUE",
     .Help = QT_TRANSLATE_NOOP("batch", "move and scale the PDF by the calibration of QUEUE"),
     .Target = &BatchOptions::CalibrateFor,
     .Trimmed = true},
};

// The options without a value.
struct BatchFlag {
    const char* Name;
    const char* Help;
    // The member set to true when the flag appears.
    bool BatchOptions::*Target;
};

const BatchFlag kBatchFlags[] = {
    {"--verify",
     QT_TRANSLATE_NOOP("batch", "read every barcode back from the pages at the printer's\n"
                                "resolution (203 dpi for a PDF) before anything is sent;\n"
                                "a label that does not read back refuses the job (exit 3)"),
     &BatchOptions::Verify},
    {"--allow-unreadable",
     QT_TRANSLATE_NOOP("batch", "with --verify, name unreadable labels but print anyway"),
     &BatchOptions::AllowUnreadable},
};

const BatchOption* FindOption(const QString& name) {
    for (const BatchOption& option : kBatchOptions)
        if (name == QLatin1String(option.Name)) return &option;
    return nullptr;
}

// Stores an option's value; the reason when it is refused.
QString Store(const BatchOption& option, const QString& given, BatchOptions& o) {
    // Texts are trimmed here when the option asks for it. Numbers are trimmed again inside
    // WholeNumber anyway.
    const QString value = option.Trimmed ? TrimText(given) : given;
    if (const auto* text = std::get_if<BatchOption::Text>(&option.Target)) {
        o.*(*text) = value;
    } else if (const auto* part = std::get_if<BatchOption::Part>(&option.Target)) {
        o.*(*part) = value;
    } else {
        const std::optional<int> n = WholeNumber(value, option.Low, option.High);
        // For example, `--copies 0` gives "--copies takes a number from 1 to 9999, not "0"".
        if (!n)
            return Tr("%1 %2, not \"%3\"")
                .arg(QLatin1String(option.Name), Tr(option.Refusal), value);
        o.*std::get<BatchOption::Number>(option.Target) = *n;
    }
    // An empty result means the value was stored.
    return {};
}

// What a whole option checks once every argument is read; empty when all is well.
QString Missing(const BatchOptions& o) {
    if (o.Reprint > 0) {
        // The job says what it printed; only where and how may change.
        for (const char* own : {"--db", "--table", "--barcode", "--name", "--find-barcode",
                                "--find-name", "--copies-field", "--max-copies", "--template"})
            if (o.Given.contains(QLatin1String(own)))
                return Tr("%1 does not go with --reprint: the job's own is used")
                    .arg(QLatin1String(own));
        // With a reprint, neither --pdf nor --print is needed, because ReprintJob falls back to
        // the job's queue. Giving both is still refused.
        if (!o.Pdf.isEmpty() && !o.Queue.isEmpty())
            return Tr("give one of --pdf FILE and --print QUEUE");
        // The list is parsed here only to refuse it early. RunBatch parses it again when it
        // prepares the reprint.
        if (!o.Records.isEmpty())
            if (const TRecordRanges r = ParseRecordList(o.Records); !r.Error.isEmpty())
                return QStringLiteral("--records: ") + r.Error;
    } else {
        for (const BatchOption& option : kBatchOptions)
            if (option.Required && (o.*std::get<BatchOption::Text>(option.Target)).isEmpty())
                return Tr("%1 is required").arg(QLatin1String(option.Name));
        // isEmpty is equal for both when neither or both are given. Either case is refused, so
        // exactly one destination remains.
        if (o.Pdf.isEmpty() == o.Queue.isEmpty())
            return Tr("give one of --pdf FILE and --print QUEUE");
        // Checks Given rather than the value, so `--records ""` is refused as well.
        if (o.Given.contains(QLatin1String("--records")))
            return Tr("--records goes with --reprint");
    }
    if (o.AllowUnreadable && !o.Verify) return Tr("--allow-unreadable goes with --verify");
    // OpenRecords falls back to kDefaultMaxCopies when MaxCopies is 0 or less.
    if (o.MaxCopies != 0 && o.CopiesField.isEmpty())
        return Tr("--max-copies goes with --copies-field");
    if (!o.CalibrateFor.isEmpty() && o.Pdf.isEmpty())
        return Tr("--calibrate-for goes with --pdf; a queue takes its own calibration");
    if (!o.Pages.isEmpty()) {
        try {
            // Parsed only to check the text. The result is discarded, and an EfrError becomes the
            // usage message.
            ParsePageNumbers(ToCp936(o.Pages), 1);
        } catch (const EfrError&) {
            return Tr("--pages takes page numbers such as 1,3,5-12, not \"%1\"").arg(o.Pages);
        }
    }
    return {};
}

// The records the job prints: the window's connection and statements, with
// the checks a command line needs that a window's lists make for it.
void OpenRecords(TLabelJob& job, const BatchOptions& o) {
    job.Connect(o.Database, o.Password, true);
    const std::vector<std::string> tables = job.TableNames();
    // The table is matched without regard to case, and the message lists the tables there are to
    // choose from.
    if (!Contains(tables, o.Table))
        throw ELabelJobError(TStage::Table, Tr("%1 has no table \"%2\" (its tables: %3)")
                                                .arg(o.Database, o.Table, NameList(tables)));
    const std::vector<std::string> fields = job.FieldNames(o.Table);
    // An empty field (a copies field not given) is skipped.
    for (const QString* field : {&o.Barcode, &o.Name, &o.CopiesField})
        if (!field->isEmpty() && !Contains(fields, *field))
            throw ELabelJobError(TStage::Fields,
                                 Tr("table \"%1\" has no field \"%2\" (its fields: %3)")
                                     .arg(o.Table, *field, NameList(fields)));
    job.OpenRecords({o.Table, o.Barcode, o.Name, o.FindBarcode, o.FindName, o.CopiesField});
    if (job.Query().RecordCount() == 0)
        throw ELabelJobError(TStage::Records, Tr("no records to print; nothing written"));
    // The job's own message is kept, with a hint about --max-copies appended.
    try {
        job.CountCopies(o.MaxCopies > 0 ? o.MaxCopies : kDefaultMaxCopies);
    } catch (const ELabelJobError& e) {
        throw ELabelJobError(e.Stage, e.Message,
                             QStringLiteral("; ") +
                                 Tr("--max-copies N allows more labels of one record"));
    }
    // Records given no labels are named but do not stop the job. Only a total of zero labels does.
    for (const TLabelJob::TNoCopies& n : job.NoCopies())
        Say(Tr("record %1 (%2): %3, no label printed").arg(n.Record).arg(n.Name, n.Why));
    if (job.LabelCount() == 0)
        throw ELabelJobError(TStage::Records,
                             Tr("no record has a quantity of 1 or more; nothing written"));
}

// Records and pages done, on a terminal.
void ShowProgressOnTerminal(TLabelJob& job, ProgressLine& progress, const bool& printing) {
    TfrReport& report = job.Report();
    db::TADOQuery& query = job.Query();
    const int records = query.RecordCount();
    // The lambda holds `progress` and `printing` by reference, so both must outlive the build.
    // `printing` is read at each call, so setting it switches the wording mid-run. The record
    // total is taken once. min() keeps the shown record number from passing the total, for example
    // 120 of 120 when RecNo reads beyond the last record.
    report.ShowProgress = false;
    report.OnProgress = [&report, &query, &progress, &printing, records](int n) {
        if (printing)
            progress.Show(Tr("printing: %1 of %2 pages").arg(n).arg(report.PreparedPages->Count()));
        else
            progress.Show(Tr("%1 of %2 records, %3 pages")
                              .arg(std::min(query.RecNo(), records))
                              .arg(records)
                              .arg(n));
    };
}

} // namespace

void BatchSay(const QString& text) {
    // Every message carries the program-name prefix and is flushed at once, so it lands in order
    // with the progress line on the same stream.
    const QByteArray bytes = (QStringLiteral("labelprint: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString BatchUsage() {
    QString usage = QStringLiteral(
        "Usage: labelprint --db FILE [--password W] --table T --barcode FIELD --name FIELD\n"
        "                  [--find-barcode X] [--find-name Y] [--copies-field FIELD]\n"
        "                  [--max-copies N] [--template FILE]\n"
        "                  (--pdf OUT.pdf | --print QUEUE) [--copies N] [--pages RANGE]\n"
        "                  [--first N] [--calibrate-for QUEUE] [--verify [--allow-unreadable]]\n");
    usage += CalibrationUsage();
    usage += JournalUsage();
    usage += QStringLiteral("       labelprint [DATABASE | --sample]      ");
    usage += Tr("(the main window)") + QStringLiteral("\n\n") +
             Tr("Prints one label per record of a table of an Access (.mdb, .accdb) or SQLite\n"
                "database, a CSV or TSV file, or a database server, without a window.\n") +
             QStringLiteral("\n");
    const auto line = [&usage](const QString& option, const QString& help) {
        // Option names are padded to 20 columns after a two-space margin. Continuation lines of
        // the help are indented by 22 so they line up under its first line. A longer name is not
        // cut: its help simply follows it.
        const QString indent(22, QLatin1Char(' '));
        usage += QStringLiteral("  ") + option.leftJustified(20) +
                 QString(help).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent) +
                 QLatin1Char('\n');
    };
    for (const BatchOption& o : kBatchOptions)
        line(QLatin1String(o.Name) + QLatin1Char(' ') + QLatin1String(o.Argument), Tr(o.Help));
    for (const BatchFlag& f : kBatchFlags) line(QLatin1String(f.Name), Tr(f.Help));
    line(QStringLiteral("--help"), Tr("this text"));
    return usage + QStringLiteral("\n"
                                  "Exit codes: 0 done, 1 usage error, 2 database or template "
                                  "error, 3 printing error.\n");
}

BatchParseResult ParseBatchArguments(const QStringList& args) {
    BatchParseResult result;
    BatchOptions o;
    const auto fail = [&result](const QString& error) {
        result.Error = error;
        return result;
    };
    QStringList seen;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        std::optional<QString> inlineValue;
        // `--name=value` is split at the first '=', and only for arguments starting with "--". An
        // '=' at position 0 is not a split.
        if (const qsizetype eq = name.indexOf(QLatin1Char('='));
            name.startsWith(QLatin1String("--")) && eq > 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        // Help is noted and parsing goes on, so later errors in the line are still reported.
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            o.Help = true;
            continue;
        }
        if (const auto flag =
                std::find_if(std::begin(kBatchFlags), std::end(kBatchFlags),
                             [&](const BatchFlag& f) { return name == QLatin1String(f.Name); });
            flag != std::end(kBatchFlags)) {
            if (inlineValue) return fail(Tr("%1 takes no value").arg(name));
            o.*(flag->Target) = true;
            continue;
        }
        // A bare argument such as a database path is refused. Positional paths belong to the
        // window's command line.
        if (!name.startsWith(QLatin1String("--")))
            return fail(Tr("unexpected argument \"%1\"").arg(args[i]));
        const BatchOption* option = FindOption(name);
        if (!option) return fail(Tr("unknown option %1").arg(name));
        // Each value option may appear once.
        if (seen.contains(name)) return fail(Tr("%1 given twice").arg(name));
        seen << name;
        o.Given << name;
        if (!inlineValue && i + 1 >= args.size()) return fail(Tr("%1 needs a value").arg(name));
        // Without an inline value, the next argument is consumed as the value and the loop index
        // skips over it.
        const QString refusal = Store(*option, inlineValue ? *inlineValue : args[++i], o);
        if (!refusal.isEmpty()) return fail(refusal);
    }
    // Asking for help skips the combination checks, so `--help` alone parses.
    if (!o.Help)
        if (const QString missing = Missing(o); !missing.isEmpty()) return fail(missing);
    // Options are set only on success. Every `fail` path returns with Options empty, which is what
    // BatchMain tests.
    result.Options = o;
    return result;
}

bool IsBatchCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Any argument starting with "--" other than --sample, or "-h", selects batch mode.
        // `labelprint file.db` and `labelprint --sample` open the window.
        if (a == "-h" || (a.rfind("--", 0) == 0 && a != "--sample")) return true;
    }
    return false;
}

namespace {

// A reprint's job from the journal, and what it prints where: the job's
// own queue, first position, pages and copies for the whole job unless
// given; a part of it starts a fresh sheet.
std::optional<TJournalEntry> ReprintJob(BatchOptions& o, QString& error) {
    std::optional<TJournalEntry> entry;
    try {
        TPrintJournal journal;
        // The journal's set-aside name is reported, but the lookup still goes on in the fresh
        // journal.
        if (!journal.SetAside().isEmpty())
            Say(Tr("the print journal could not be read; it was kept as %1 and a new one started")
                    .arg(journal.SetAside()));
        entry = journal.Find(o.Reprint);
    } catch (const EJournalError& e) {
        error = e.Message;
        return std::nullopt;
    }
    if (!entry) {
        error =
            Tr("the print journal has no job %1 (labelprint --journal lists them)").arg(o.Reprint);
        return std::nullopt;
    }
    // Passing whether the records list is empty chooses between the whole job's layout and that of
    // a part.
    const TReprintLayout layout = ReprintLayout(*entry, o.Records.isEmpty());
    const auto given = [&o](const char* name) { return o.Given.contains(QLatin1String(name)); };
    if (o.Pdf.isEmpty() && o.Queue.isEmpty()) {
        // A job that went into a file has no queue to fall back to, so it needs a destination
        // given.
        if (entry->Queue.isEmpty()) {
            error = Tr("job %1 went into the file %2; give --pdf FILE or --print QUEUE")
                        .arg(entry->Id)
                        .arg(entry->Pdf);
            return std::nullopt;
        }
        o.Queue = entry->Queue;
    }
    // Only options actually given keep their values. Anything else takes the job's, even where the
    // given value equals the default.
    if (!given("--first")) o.First = layout.First;
    if (!given("--pages")) o.Pages = layout.Pages;
    if (!given("--copies")) o.Copies = layout.Copies;
    return entry;
}

} // namespace

int RunBatch(const BatchOptions& given) {
    if (given.Help) {
        std::fputs(BatchUsage().toUtf8().constData(), stdout);
        return kBatchDone;
    }
    // Works on a copy, because a reprint fills in the queue, first position, pages and copies.
    BatchOptions o = given;
    std::optional<TJournalEntry> reprint;
    if (o.Reprint > 0) {
        QString error;
        reprint = ReprintJob(o, error);
        if (!reprint) {
            Say(error);
            return kBatchUsageError;
        }
    }
    // Declared before `hooks` so the vector outlives the hook that appends to it.
    std::vector<QString> shown; // the engine's messages during the run
    BatchHooks hooks(shown);
    const auto sayShown = [&shown] {
        for (const QString& m : shown) Say(m);
        shown.clear();
    };
    ProgressLine progress;
    bool printing = false;
    TLabelJob job;
    try {
        QString path;
        if (reprint) {
            path = reprint->Template;
            job.PrepareReprint(*reprint,
                               o.Records.isEmpty() ? TRecordRanges{} : ParseRecordList(o.Records),
                               o.Password);
        } else {
            OpenRecords(job, o);
            path = o.Template.isEmpty() ? TLabelJob::TemplatePath() : o.Template;
            job.LoadTemplate(path);
        }
        // Any engine message during template loading counts as an unreadable template. The
        // messages themselves are said in the handler below.
        if (!shown.empty())
            throw ELabelJobError(TStage::Template,
                                 Tr("the label template %1 could not be read").arg(path));
        // The printer the pages are laid out for, before they are built.
        job.UsePrinter(o.Queue);
        job.SetFirstPosition(o.First);
        ShowProgressOnTerminal(job, progress, printing);
        if (!o.CalibrateFor.isEmpty()) {
            // The queue whose calibration is wanted must exist on this system.
            if (!print::Printer().Printers().contains(o.CalibrateFor))
                throw ELabelJobError(
                    TStage::Printer,
                    QCoreApplication::translate("TLabelJob", "no print queue named \"%1\"")
                        .arg(o.CalibrateFor));
            print::Printer().SetOutputCalibration(print::LoadCalibration(o.CalibrateFor));
        }
        // Codes that cannot print are named, once each per record and
        // object, in place of the build's one-line summary of them.
        const auto sayBuilt = [&] {
            progress.End();
            // When codes could not print, the engine's collected messages are dropped. The
            // per-record lines below replace them.
            if (!job.Unprintable().empty()) shown.clear();
            sayShown();
            if (!job.Unprintable().empty()) Say(UnprintableHeading(job.Unprintable()));
            for (const auto& [where, label] : job.Unprintable())
                Say(Tr("record %1 (%2): %3").arg(where.first).arg(label.Name, label.Why));
        };
        if (!o.Verify) {
            // Each sheet leaves as soon as it is built; the job is handed
            // over once the codes that could not print are named.
            job.BuildAndPrint(o.Pdf, o.Pages, o.Copies, [&] {
                sayBuilt();
                printing = true;
            });
        } else {
            // The pages are read back before anything is sent, so they are
            // all built first.
            job.Build();
            sayBuilt();
            // A file is checked as a 203-dpi thermal printer would print it.
            bool thermal = true;
            const int dpi = o.Pdf.isEmpty() ? ReadBackResolution(thermal) : 203;
            const std::vector<TLabelJob::TUnreadable> failed =
                job.ReadBack(dpi, thermal, !o.Pdf.isEmpty());
            if (!failed.empty()) {
                // Every unreadable label is listed before the job is either refused or sent
                // anyway.
                Say(Tr("%1 labels do not read back at %2 dpi:").arg(failed.size()).arg(dpi));
                for (const TLabelJob::TUnreadable& f : failed)
                    Say(Tr("record %1 (%2) \"%3\": %4").arg(f.Record).arg(f.Name, f.Value, f.Why));
                if (!o.AllowUnreadable)
                    throw ELabelJobError(TStage::Print,
                                         Tr("nothing printed: every barcode must read back "
                                            "(--allow-unreadable prints anyway)"));
                Say(Tr("printing anyway (--allow-unreadable)"));
            }
            // Printing starts only after the read-back succeeds or is overruled.
            printing = true;
            job.Print(o.Pdf, o.Pages, o.Copies);
        }
        progress.End();
        sayShown();
        // The labels are out: a journal that cannot note them is said, not
        // taken for a failed print.
        if (!job.JournalProblem().isEmpty()) Say(job.JournalProblem());
    } catch (const ELabelJobError& e) {
        progress.End();
        sayShown();
        Say(e.Text());
        // What to print was asked wrongly: a usage error.
        if (e.Stage == TStage::Selection) return kBatchUsageError;
        // Stages are ordered. Printer and every stage after it give exit code 3, and earlier
        // stages give 2.
        return e.Stage >= TStage::Printer ? kBatchPrintError : kBatchDataError;
    }
    // The closing summary appears only on a terminal, so scripted runs that capture standard error
    // get no extra line.
    if (isatty(STDERR_FILENO) == 1)
        Say((o.Pdf.isEmpty() ? Tr("%1 labels on %2 pages sent to %3")
                             : Tr("%1 labels on %2 pages written to %3"))
                .arg(job.LabelCount())
                .arg(job.Report().PreparedPages->Count())
                .arg(o.Pdf.isEmpty() ? o.Queue : o.Pdf));
    return kBatchDone;
}

int BatchMain(int argc, char** argv) {
    // Fonts and painting need a GUI application, never a display: batch
    // runs also from a terminal whose display is gone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A command line speaks the terminal's language (LC_ALL, LC_MESSAGES,
    // LANG): Chinese under zh_CN, English otherwise.
    rtl::InstallTranslations(QLocale::system());

    QStringList args;
    // Arguments are decoded with the terminal's local 8-bit encoding.
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // Calibration and journal commands are recognised first and run without the engine set-up
    // below.
    if (IsCalibrationCommandLine(args)) return RunCalibrationCommand(args);
    if (IsJournalCommandLine(args)) return RunJournalCommand(args);
    const BatchParseResult parsed = ParseBatchArguments(args);
    if (!parsed.Options) {
        Say(parsed.Error);
        std::fputs(Tr("Try 'labelprint --help'.\n").toUtf8().constData(), stderr);
        return kBatchUsageError;
    }
    // Help prints the usage and returns before the engine is set up.
    if (parsed.Options->Help) return RunBatch(*parsed.Options);
    // The engine's start-up without the windows.
    gdi::InstallFontSubstitutions();
    frRegisterBarCodeView();
    frRegisterCode2DView();
    InstallExpressionEvaluator();
    InstallMemoLayout();
    // The report printer is initialised before the run and released after it on every path, since
    // RunBatch reports its failures through its return value rather than by throwing.
    InitReportPrinter(&print::Printer());
    // Forces the offscreen platform before QGuiApplication exists, so the benchmarks need no
    // display. The application must exist before any benchmark runs, because the memos and the
    // measuring canvas lay out text with fonts.
    const int code = RunBatch(*parsed.Options);
    DoneReportPrinter();
    return code;
}
