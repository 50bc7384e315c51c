/*
 * Handles the --journal command: it checks the arguments, opens the print journal, and then either
 * lists the latest jobs or shows one job with its records. Before a queued job is shown, its state
 * is asked of CUPS again and written back to the journal. Listings go to standard output through
 * Out and messages go through BatchSay. The return value is one of the batch mode's exit codes.
 * Bad arguments are rejected before the journal is opened, and an EJournalError becomes the
 * data-error exit.
 */
#include "app/journal_commands.h"

#include "app/batch_mode.h"
#include "app/print_journal.h"
#include "platform/print/system_printer.h"
#include "platform/rtl/number_input.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Jobs --journal lists.
constexpr int kListedJobs = 20;

QString Tr(const char* source) {
    return QCoreApplication::translate("journal", source);
}

void Say(const QString& text) {
    BatchSay(text);
}

// Writes UTF-8 bytes with a trailing newline straight to stdout through fwrite, whatever the
// locale.
void Out(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

// Where the job went and how far it got.
QString Target(const TJournalEntry& e) {
    // An empty queue means the job was written to a file, so only the PDF path is shown. The CUPS
    // job number is shown only when it is positive.
    if (e.Queue.isEmpty()) return Tr("file %1").arg(e.Pdf);
    return e.CupsJob > 0 ? Tr("queue %1, CUPS job %2, %3").arg(e.Queue).arg(e.CupsJob).arg(e.State)
                         : Tr("queue %1, %2").arg(e.Queue, e.State);
}

QString Summary(const TJournalEntry& e) {
    // The id is right-aligned in four columns, and the 'T' of the ISO time becomes a space. A
    // non-zero ReprintOf adds "(reprint of N)" at the end.
    QString line = QStringLiteral("%1  %2  %3  %4 [%5]  ")
                       .arg(e.Id, 4)
                       .arg(QString(e.Time).replace(QLatin1Char('T'), QLatin1Char(' ')), e.User,
                            e.Source, e.Table) +
                   Tr("%1 records, %2 labels").arg(e.RecordCount).arg(e.LabelCount) +
                   QStringLiteral("  -> ") + Target(e);
    if (e.ReprintOf > 0) line += QStringLiteral("  ") + Tr("(reprint of %1)").arg(e.ReprintOf);
    return line;
}

// A job on a queue that has not finished yet: its state as CUPS now says.
void Refresh(TPrintJournal& journal, TJournalEntry& e) {
    // Asks CUPS nothing for file output, for jobs without a CUPS number, or for states that are
    // already final. The journal is written only when CUPS answers with a non-empty state that
    // differs from the stored one. An empty answer keeps the stored state.
    if (e.Queue.isEmpty() || e.CupsJob <= 0 || print::IsFinalJobState(e.State)) return;
    const QString state = print::JobState(e.Queue, e.CupsJob);
    if (state.isEmpty() || state == e.State) return;
    journal.SetState(e.Id, state);
    e.State = state;
}

int ShowJob(TPrintJournal& journal, int id) {
    std::optional<TJournalEntry> e = journal.Find(id);
    // An unknown job number is reported as a usage error, not a data error.
    if (!e) {
        Say(Tr("the print journal has no job %1").arg(id));
        return kBatchUsageError;
    }
    Refresh(journal, *e);
    Out(Summary(*e));
    Out(Tr("  template  %1 (SHA-256 %2)").arg(e->Template, e->TemplateSha256));
    Out(Tr("  fields    barcode %1, name %2").arg(e->BarcodeField, e->NameField) +
        (e->CopiesField.isEmpty() ? QString() : Tr(", quantity %1").arg(e->CopiesField)));
    if (e->FindBarcode) Out(Tr("  search    barcode contains \"%1\"").arg(*e->FindBarcode));
    if (e->FindName) Out(Tr("  search    name contains \"%1\"").arg(*e->FindName));
    Out(Tr("  printed   from position %1, pages %2, %3 copies")
            .arg(e->First)
            .arg(e->Pages.isEmpty() ? Tr("all") : e->Pages)
            .arg(e->PageCopies));
    // Prints one line per record: the number right-aligned in six columns, the barcode or "-" when
    // it is null, the name, and the label count as xN.
    for (const TJournalRecord& r : e->Records)
        Out(QStringLiteral("  %1  %2  %3  x%4")
                .arg(r.Record, 6)
                .arg(r.Barcode ? *r.Barcode : QStringLiteral("-"), r.Name)
                .arg(r.Copies));
    return kBatchDone;
}

} // namespace

bool IsJournalCommandLine(const QStringList& args) {
    return !args.isEmpty() && args.front() == QLatin1String("--journal");
}

int RunJournalCommand(const QStringList& args) {
    // args still holds "--journal" itself, so two entries mean one job number.
    if (args.size() > 2) {
        Say(Tr("--journal takes at most a job number"));
        return kBatchUsageError;
    }
    std::optional<int> id;
    if (args.size() == 2) {
        bool ok = false;
        // The argument is normalized and trimmed before toInt. Zero, negatives and non-numbers
        // such as "abc" are all rejected.
        const int n = rtl::NormalizeNumberInput(args[1]).trimmed().toInt(&ok);
        if (!ok || n < 1) {
            Say(Tr("--journal takes a job number, not \"%1\"").arg(args[1]));
            return kBatchUsageError;
        }
        id = n;
    }
    try {
        TPrintJournal journal;
        // A non-empty SetAside means the old journal was unreadable and was moved aside. This is
        // reported, and the listing goes on with the new journal.
        if (!journal.SetAside().isEmpty())
            Say(Tr("the print journal could not be read; it was kept as %1 and a new one started")
                    .arg(journal.SetAside()));
        if (id) return ShowJob(journal, *id);
        std::vector<TJournalEntry> jobs = journal.Last(kListedJobs);
        // An empty journal gets a message but still exits with kBatchDone.
        if (jobs.empty()) Say(Tr("the print journal %1 holds no jobs yet").arg(journal.Path()));
        for (TJournalEntry& e : jobs) {
            Refresh(journal, e);
            Out(Summary(e));
        }
    } catch (const EJournalError& e) {
        Say(e.Message);
        return kBatchDataError;
    }
    std::fflush(stdout);
    return kBatchDone;
}

QString JournalUsage() {
    return QStringLiteral("       labelprint --journal [JOB]            ") +
           Tr("(the print journal: the last jobs, or one job's records)") +
           QStringLiteral("\n       labelprint --reprint JOB [--records 3,7-9] [--password W]\n"
                          "                  [--pdf OUT.pdf | --print QUEUE] [--first N] "
                          "[--pages RANGE] [--copies N]\n");
}
