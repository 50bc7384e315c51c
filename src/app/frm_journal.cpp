/*
 * Dialog that lists the print journal's latest jobs and prints a chosen one again. Reload reopens
 * the journal file on each call, warns when an unreadable file was set aside, and fills an
 * eight-column table in which every cell carries the job id. ReprintBtnClick reads that id and
 * parses an optional record list. It then fetches the entry again, asks for a PDF path when the
 * job went to a file, and prints through a fresh TLabelJob. The preview's current report, printer
 * index and master report are kept throughout, and the list is reloaded after each attempt.
 */
#include "app/frm_journal.h"

#include "app/label_job.h"
#include "app/print_journal.h"
#include "app/text_util.h"
#include "platform/rtl/scoped_restore.h"
#include "platform/ui/dialogs.h"
#include "report/core/process_state.h"
#include "report/model/report.h"
#include "report/printer/printer.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Jobs the list shows.
constexpr int kListedJobs = 200;

} // namespace

TfrmJournal::TfrmJournal(QWidget* parent, std::function<QString()> password, QString journalPath)
    : QDialog(parent), password_(std::move(password)), journalPath_(std::move(journalPath)) {
    setObjectName("frmJournal");
    setWindowTitle(QStringLiteral("打印记录"));
    resize(720, 360);
    List = new QTableWidget(0, 8, this);
    List->setObjectName("List");
    List->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("时间"),
                                     QStringLiteral("用户"), QStringLiteral("数据来源"),
                                     QStringLiteral("记录"), QStringLiteral("标签"),
                                     QStringLiteral("打印到"), QStringLiteral("状态")});
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->verticalHeader()->setVisible(false);
    List->horizontalHeader()->setStretchLastSection(true);
    Label1 = new QLabel(QStringLiteral("只打印这些记录（如 3,7-9；空为全部）："), this);
    Label1->setObjectName("Label1");
    RecordsEdit = new QLineEdit(this);
    RecordsEdit->setObjectName("RecordsEdit");
    ReprintBtn = new QPushButton(QStringLiteral("重新打印"), this);
    ReprintBtn->setObjectName("ReprintBtn");
    CloseBtn = new QPushButton(QStringLiteral("关闭"), this);
    CloseBtn->setObjectName("CloseBtn");
    for (QPushButton* b : {ReprintBtn, CloseBtn}) b->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label1);
    bottom->addWidget(RecordsEdit, 1);
    bottom->addWidget(ReprintBtn);
    bottom->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List, 1);
    layout->addLayout(bottom);

    connect(ReprintBtn, &QPushButton::clicked, this, [this] { ReprintBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(List, &QTableWidget::cellDoubleClicked, this, [this] { ReprintBtnClick(); });
    Reload();
}

void TfrmJournal::Reload() {
    List->setRowCount(0);
    std::vector<TJournalEntry> jobs;
    try {
        TPrintJournal journal(journalPath_);
        // Opening the journal may move a damaged file aside; the warning names where it went, and
        // the list then shows what the fresh journal holds.
        if (!journal.SetAside().isEmpty())
            ui::ShowMessage(this, ui::MsgKind::Warning,
                            QStringLiteral("打印记录文件无法读取，已保存为 %1，并重新开始记录")
                                .arg(journal.SetAside()));
        jobs = journal.Last(kListedJobs);
    } catch (const EJournalError& e) {
        // A journal that cannot be opened leaves the table empty, because the rows were cleared
        // first.
        ui::ShowError(this, e.Message);
        return;
    }
    List->setRowCount(static_cast<int>(jobs.size()));
    for (int row = 0; row < static_cast<int>(jobs.size()); ++row) {
        const TJournalEntry& e = jobs[static_cast<size_t>(row)];
        // Cells in header order: the time with its 'T' turned into a space, the queue or, for a
        // PDF job, its file, and a reprint's state with the id of the job it repeats.
        const QString cells[] = {
            QString::number(e.Id),
            QString(e.Time).replace(QLatin1Char('T'), QLatin1Char(' ')),
            e.User,
            QStringLiteral("%1 [%2]").arg(e.Source, e.Table),
            QString::number(e.RecordCount),
            QString::number(e.LabelCount),
            e.Queue.isEmpty() ? e.Pdf : e.Queue,
            e.ReprintOf > 0 ? QStringLiteral("%1（重印 %2）").arg(e.State).arg(e.ReprintOf)
                            : e.State,
        };
        for (int column = 0; column < 8; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The job id is stored on every cell of the row; ReprintBtnClick reads it from column
            // 0 of the current row.
            item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(e.Id));
            List->setItem(row, column, item);
        }
    }
    // Selecting the last row, the newest job, lets a reprint follow without first picking a row.
    if (!jobs.empty()) List->selectRow(static_cast<int>(jobs.size()) - 1);
}

void TfrmJournal::ReprintBtnClick() {
    const int row = List->currentRow();
    // No current row, or a row without a first cell, stops before anything is read or printed.
    if (row < 0 || !List->item(row, 0)) {
        ui::ShowError(this, QStringLiteral("请先选择要重新打印的任务"));
        return;
    }
    const std::int64_t id = List->item(row, 0)->data(Qt::UserRole).toLongLong();
    const QString typed = TrimText(RecordsEdit->text());
    TRecordRanges ranges;
    // An empty box leaves ranges empty, meaning every record; ReprintLayout later learns this
    // through Ranges.empty().
    if (!typed.isEmpty()) {
        ranges = ParseRecordList(typed);
        if (!ranges.Error.isEmpty()) {
            ui::ShowError(this, ranges.Error);
            RecordsEdit->setFocus();
            return;
        }
    }
    try {
        // The entry is read again by id, so the reprint uses what the journal file holds now
        // rather than the row as it was listed.
        std::optional<TJournalEntry> entry = TPrintJournal(journalPath_).Find(id);
        if (!entry) {
            ui::ShowError(this, QStringLiteral("打印记录中没有任务 %1").arg(id));
            return;
        }
        QString pdf;
        // An empty queue marks a job that went to a PDF; its old file is offered as the default
        // name, and cancelling ends here without printing.
        if (entry->Queue.isEmpty()) {
            const std::optional<QString> file = ui::GetSaveFileName(
                this, QStringLiteral("PDF文件(*.pdf)|*.pdf"), QStringLiteral("pdf"), entry->Pdf);
            if (!file) return;
            pdf = *file;
        }
        // The preview's report and printer stay as they were.
        TfrPrinter& printer = ReportPrinter();
        const int printerIndex = printer.PrinterIndex;
        TfrReport* const current = CurReport();
        // ScopedRestore puts the engine's master report back when this scope ends, whether by
        // return or by exception.
        rtl::ScopedRestore<TfrReport*> master(frEngine().MasterReport);
        // restore runs on both the success and the failure path; the printer is selected back only
        // when the job changed its index.
        const auto restore = [&] {
            SetCurReport(current);
            if (printer.PrinterIndex != printerIndex) printer.SelectPrinter(printerIndex);
        };
        int labels = 0;
        QString problem;
        try {
            TLabelJob job;
            job.SetJournalPath(journalPath_);
            job.PrepareReprint(*entry, ranges, password_ ? password_() : QString());
            // A printer job reuses its journal queue; a PDF job gets an empty printer name and
            // writes to the chosen file.
            job.UsePrinter(pdf.isEmpty() ? entry->Queue : QString());
            // The layout gives the first label position and the page and copy counts that
            // SetFirstPosition and Print use.
            const TReprintLayout layout = ReprintLayout(*entry, ranges.Ranges.empty());
            job.SetFirstPosition(layout.First);
            job.Build();
            job.Print(pdf, layout.Pages, layout.Copies);
            labels = job.LabelCount();
            // A journal write problem does not fail the reprint; it is shown as a warning after
            // the success message.
            problem = job.JournalProblem();
        } catch (...) {
            restore();
            throw;
        }
        restore();
        ui::ShowInformation(this, QStringLiteral("已重新打印 %1 张标签").arg(labels));
        if (!problem.isEmpty()) ui::ShowMessage(this, ui::MsgKind::Warning, problem);
    } catch (const ELabelJobError& e) {
        ui::ShowError(this, e.Message);
    } catch (const EfrError& e) {
        // Engine messages arrive in CP936 and are converted before display.
        ui::ShowError(this, FromCp936(e.what()));
    }
    // Runs after errors too, so the list shows any job the reprint recorded in the journal.
    Reload();
}
