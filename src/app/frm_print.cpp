/*
 * Main window that connects to a database, picks a table and its barcode, label-name and quantity
 * fields, opens the records, and prints or designs labels. A TLabelJob owns the connection, query,
 * report and data set, and the grid's model watches that query. The expected order is: Button1
 * connects and fills the table list, choosing a table fills the field lists, and Button2 opens the
 * records. Print and design then pass CanPrintOrDesign. Handlers that may throw run through
 * RunGuarded, which shows job and engine errors. The constructor also installs the before-print,
 * designer save-path and journal hooks; the destructor removes the journal hook.
 */
#include "app/frm_print.h"
#include "app/data_paths.h"
#include "app/label_job.h"

#include "app/app_fonts.h"
#include "app/data_source_model.h"
#include "app/frm_about.h"
#include "app/frm_find.h"
#include "app/frm_journal.h"
#include "app/print_journal.h"
#include "app/text_util.h"
#include "platform/db/ado_query.h"
#include "platform/rtl/scoped_restore.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/password_edit.h"
#include "platform/ui/placement.h"
#include "report/barcode/barcode_view.h"
#include "report/core/process_state.h"
#include "report/designer/designer_component.h"
#include "report/engine/db_dataset.h"
#include "report/model/report.h"
#include "report/model/view.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <vector>

const char* const kApplicationTitle = "Velkor条码打印工具";

namespace {

using ui::Place;
using ui::PlaceLabel;

} // namespace

TfrmPrint::TfrmPrint(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      barCodeObject_(std::make_unique<TfrBarCodeObject>()), job_(std::make_unique<TLabelJob>()),
      frDesigner1_(std::make_unique<TfrDesigner>()) {
    // The report walks the query through frDBDataSet1 (the job binds them);
    // this window previews what it builds, and fills B before each output.
    TfrReport& report = job_->Report();
    report.InitialZoom = TfrPreviewZoom::pzDefault;
    report.PreviewButtons = pbZoom | pbLoad | pbSave | pbPrint | pbFind | pbHelp | pbExit;
    report.RebuildPrinter = false;
    // The report calls this for each view before output; it only forwards to the job's
    // BeforePrint.
    report.OnBeforePrint = [this](rtl::TStringList& Memo, TfrView& View) {
        frReport1BeforePrint(Memo, View);
    };
    // Designer saves go through WritableDataFilePath, so a template read from the installed folder
    // is saved into the user's folder, which DataFilePath then prefers on later reads.
    frDesigner1_->SavePathFor = [](const QString& path) { return WritableDataFilePath(path); };
    // The preview's 打印记录: earlier jobs print again with this window's
    // password box for their database.
    frGuiHooks().ShowPrintJournal = [this](TfrReport&) {
        // The active modal widget, when there is one, becomes the parent so the journal stacks
        // above it; the password lambda reads Edit2 each time a reprint asks for it.
        TfrmJournal journal(
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this,
            [this] { return Edit2->text(); }, TPrintJournal::DefaultPath());
        journal.exec();
    };
    setObjectName("frmPrint");
    setWindowTitle(QStringLiteral("打印条码标签：www.velkor.example"));
    setFixedSize(450, 422);
    setFont(WindowFont(QStringLiteral("宋体"), 13));
    PlaceControls();
    ConnectControls();
    // Centred on the primary screen's available area; with no screen the window keeps its default
    // position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmPrint::PlaceControls() {
    GroupBox1 = Place(new QGroupBox(QStringLiteral("打印数据库中的数据:"), this), "GroupBox1", 17,
                      13, 417, 184);
    Label1 = PlaceLabel(GroupBox1, "Label1", QStringLiteral("数据库路径："), 16, 22);
    Edit1 = Place(new QLineEdit(GroupBox1), "Edit1", 93, 21, 282, 21);
    SpeedButton1 = Place(new QToolButton(GroupBox1), "SpeedButton1", 378, 21, 23, 22);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setIconSize(QSize(16, 16));
    Label6 = PlaceLabel(GroupBox1, "Label6", QStringLiteral("数据库密码："), 15, 49);
    Edit2 = Place(new QLineEdit(GroupBox1), "Edit2", 93, 48, 141, 21);
    ui::MaskWithStars(*Edit2);
    Button1 =
        Place(new QPushButton(QStringLiteral("连接数据库"), GroupBox1), "Button1", 240, 47, 84, 25);
    Label2 = PlaceLabel(GroupBox1, "Label2", QStringLiteral("数据表名称："), 15, 75);
    ComboBox1 = Place(new QComboBox(GroupBox1), "ComboBox1", 93, 74, 141, 21);
    Label3 = PlaceLabel(GroupBox1, "Label3", QStringLiteral("条形码字段："), 15, 101);
    ComboBox2 = Place(new QComboBox(GroupBox1), "ComboBox2", 93, 100, 141, 21);
    Label4 = PlaceLabel(GroupBox1, "Label4", QStringLiteral("标签名字段："), 15, 128);
    ComboBox3 = Place(new QComboBox(GroupBox1), "ComboBox3", 93, 127, 141, 21);
    Label5 = PlaceLabel(GroupBox1, "Label5", QStringLiteral("数量字段："), 15, 154);
    ComboBox4 = Place(new QComboBox(GroupBox1), "ComboBox4", 93, 153, 141, 21);
    // This "none" entry has no item data, so Records gets an empty Quantity, meaning no quantity
    // field.
    ComboBox4->addItem(QStringLiteral("（无）"));
    Button2 = Place(new QPushButton(QStringLiteral("打开数据表"), GroupBox1), "Button2", 240, 123,
                    84, 25);
    GroupBox2 = Place(new QGroupBox(GroupBox1), "GroupBox2", 328, 43, 83, 105);
    Button3 = Place(new QPushButton(QStringLiteral("关于"), GroupBox2), "Button3", 5, 9, 74, 46);
    Button4 = Place(new QPushButton(QStringLiteral("演示"), GroupBox2), "Button4", 5, 55, 74, 46);

    dataSource_ = new TDataSourceModel(&job_->Query(), this);
    dataSource_->setObjectName("DataSource1");
    DBGrid1 = Place(new QTableView(this), "DBGrid1", 16, 202, 417, 175);
    DBGrid1->setModel(dataSource_);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(17);
    DBGrid1->verticalHeader()->setFixedWidth(11);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGrid1->horizontalHeader()->setFont(font());
    DBGrid1->setColumnWidth(0, 148);
    DBGrid1->setColumnWidth(1, 212);

    BitBtn4 = Place(new QPushButton(QStringLiteral("查询"), this), "BitBtn4", 19, 383, 75, 27);
    BitBtn1 = Place(new QPushButton(QStringLiteral("打印标签"), this), "BitBtn1", 194, 382, 75, 27);
    BitBtn2 = Place(new QPushButton(QStringLiteral("设计标签"), this), "BitBtn2", 276, 382, 75, 27);
    BitBtn3 = Place(new QPushButton(QStringLiteral("退　出"), this), "BitBtn3", 359, 382, 75, 27);
    // findChildren searches all descendants, so the buttons inside the group boxes lose
    // auto-default too.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    // Tab order: the group's controls, then the bottom buttons, then the grid.
    const std::vector<QWidget*> order = {Edit1,     Edit2,   ComboBox1, ComboBox2, ComboBox3,
                                         ComboBox4, Button1, Button2,   Button3,   Button4,
                                         BitBtn1,   BitBtn2, BitBtn3,   BitBtn4,   DBGrid1};
    // Each setTabOrder call places the second widget after the first, so chaining adjacent pairs
    // gives the listed sequence.
    for (size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void TfrmPrint::ConnectControls() {
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Button1Click(); }); });
    connect(ComboBox1, &QComboBox::activated, this,
            [this] { RunGuarded([this] { ComboBox1Change(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Button2Click(); }); });
    connect(BitBtn4, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BitBtn4Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
}

TfrmPrint::~TfrmPrint() {
    // Clearing the hook keeps the engine from calling a lambda that captures this window after it
    // is gone.
    frGuiHooks().ShowPrintJournal = nullptr;
    // The data source watches the query, which goes with this object's
    // members before Qt deletes the children: let the source go first.
    DBGrid1->setModel(nullptr);
    delete dataSource_;
}

db::TADOConnection& TfrmPrint::ADOConnection1() {
    return job_->Connection();
}

db::TADOQuery& TfrmPrint::ADOQuery1() {
    return job_->Query();
}

TfrReport& TfrmPrint::frReport1() {
    return job_->Report();
}

TfrDBDataSet& TfrmPrint::frDBDataSet1() {
    return job_->DataSet();
}

QString TfrmPrint::ExeFolder() {
    return ProgramFolder();
}

QString TfrmPrint::TemplatePath() {
    return TLabelJob::TemplatePath();
}

void TfrmPrint::RunGuarded(const std::function<void()>& action) {
    // Only job and engine errors are caught and shown; any other exception passes on to the
    // caller.
    try {
        action();
    } catch (const ELabelJobError& e) {
        ui::ShowError(this, e.Message);
    } catch (const EfrError& e) {
        ui::ShowError(this, FromCp936(e.what()));
    }
}

void TfrmPrint::ErrorAndSelectPath(const QString& message) {
    ui::ShowError(this, message);
    Edit1->selectAll();
    Edit1->setFocus();
}

void TfrmPrint::SpeedButton1Click() {
    // The filter is a list of description|pattern pairs, "mdb" is the default extension, and the
    // current path is the starting point.
    const auto file = ui::GetOpenFileName(
        this,
        QStringLiteral("ACCESS数据库文件(*.mdb)|*.mdb|ACCESS 2007数据库文件(*.accdb)|*.accdb|"
                       "SQLite数据库文件(*.db;*.sqlite;*.sqlite3)|*.db;*.sqlite;*.sqlite3|"
                       "文本表格文件(*.csv;*.tsv;*.txt)|*.csv;*.tsv;*.txt|"
                       "所有文件(*.*)|*"),
        QStringLiteral("mdb"), Edit1->text());
    // A cancelled dialog leaves Edit1 unchanged.
    if (file) Edit1->setText(*file);
}

void TfrmPrint::Button1Click() {
    std::vector<std::string> tables;
    try {
        job_->Connect(Edit1->text(), Edit2->text());
        ui::ShowInformation(this, QStringLiteral("数据库连接成功"));
        tables = job_->TableNames();
    } catch (const ELabelJobError& e) {
        // Returning here leaves the previous table list and its selection untouched.
        ErrorAndSelectPath(e.Message);
        return;
    }
    ComboBox1->clear();
    // Table names arrive as CP936 bytes and are converted for display.
    for (const std::string& t : tables) ComboBox1->addItem(FromCp936(t));
    // Qt would choose the first table on its own without the change handler
    // running; the operator picks one.
    ComboBox1->setCurrentIndex(-1);
}

void TfrmPrint::ComboBox1Change() {
    try {
        // The field lists are rebuilt only when FieldNames returns; a thrown lookup leaves their
        // old contents, but the selections below are still reset.
        const std::vector<std::string> names = job_->FieldNames(TrimText(ComboBox1->currentText()));
        ComboBox2->clear();
        ComboBox3->clear();
        ComboBox4->clear();
        ComboBox4->addItem(QStringLiteral("（无）"));
        for (const std::string& n : names) ComboBox2->addItem(FromCp936(n));
        for (const std::string& n : names) ComboBox3->addItem(FromCp936(n));
        // Only the quantity list stores each field name as item data, which Records reads instead
        // of the text.
        for (const std::string& n : names) ComboBox4->addItem(FromCp936(n), FromCp936(n));
    } catch (const ELabelJobError&) {
        // The field lists keep what they hold; the query is closed either way.
    }
    // Barcode and label start unselected so Button2's checks force a choice; quantity starts at
    // "none".
    ComboBox2->setCurrentIndex(-1);
    ComboBox3->setCurrentIndex(-1);
    ComboBox4->setCurrentIndex(0);
}

void TfrmPrint::Button2Click() {
    const QString table = TrimText(ComboBox1->currentText());
    const QString barcode = TrimText(ComboBox2->currentText());
    const QString label = TrimText(ComboBox3->currentText());
    // Checks run in order: table, then barcode, then label; the first missing choice stops before
    // anything is opened.
    if (table.isEmpty()) {
        ui::ShowError(this, QStringLiteral("请先连接上数据库，并选择要连接的＂数据表名称＂"));
        return;
    }
    if (barcode.isEmpty()) {
        ui::ShowError(this, QStringLiteral("请选择条形码字段"));
        ComboBox2->setFocus();
        return;
    }
    if (label.isEmpty()) {
        ui::ShowError(this, QStringLiteral("请选择标签名字段"));
        ComboBox3->setFocus();
        return;
    }
    // Not caught here: a failure reaches the general error display.
    job_->OpenRecords(Records());
    ui::ShowInformation(this, QStringLiteral("数据表打开完毕"));
}

TLabelRecords TfrmPrint::Records() const {
    TLabelRecords r;
    // Built from the combo boxes' current texts, not from what was last opened, so changing a
    // combo after opening changes what TfrmFind reopens.
    r.Table = TrimText(ComboBox1->currentText());
    r.Barcode = TrimText(ComboBox2->currentText());
    r.Name = TrimText(ComboBox3->currentText());
    // Reads item data rather than text; the "none" item has none, which gives an empty string.
    r.Quantity = TrimText(ComboBox4->currentData().toString());
    return r;
}

void TfrmPrint::BitBtn4Click() {
    TfrmFind find(this, this);
    find.exec();
}

bool TfrmPrint::CanPrintOrDesign() {
    // Print and design need an active query plus non-empty table, barcode and label choices; the
    // quantity field is optional.
    if (job_->Query().Active() && !TrimText(ComboBox1->currentText()).isEmpty() &&
        !TrimText(ComboBox2->currentText()).isEmpty() &&
        !TrimText(ComboBox3->currentText()).isEmpty())
        return true;
    ui::ShowError(this, QStringLiteral("请先连接上数据库，并打开数据表"));
    return false;
}

void TfrmPrint::BitBtn1Click() {
    if (!CanPrintOrDesign()) return;
    // Labels per record first: a quantity past the limit stops here, before
    // anything is built.
    job_->CountCopies(kDefaultMaxCopies);
    // A total of zero labels stops before the template is read or anything is built.
    if (job_->LabelCount() == 0) {
        ui::ShowError(this, QStringLiteral("没有要打印的标签：每条记录的数量都为空、0 或负数"));
        return;
    }
    if (!job_->NoCopies().empty()) {
        QStringList lines;
        for (const TLabelJob::TNoCopies& n : job_->NoCopies())
            lines << QStringLiteral("记录 %1（%2）：%3").arg(n.Record).arg(n.Name, n.Why);
        // Example: with 25 skipped records the message gives the count 25 and the first 10 lines,
        // while the details hold all 25.
        const QString text =
            QStringLiteral("%1 条记录的数量为空、0 或负数，不打印：\n").arg(lines.size()) +
            lines.mid(0, 10).join(QLatin1Char('\n'));
        ui::ShowDetailedWarning(this, text, lines.join(QLatin1Char('\n')), QStringLiteral("警告"));
    }
    // A missing template leaves the one the report already holds.
    job_->ReadTemplate(TemplatePath());
    // The labels are built from the open query through frDBDataSet1 and
    // shown in the preview, modal, with the buttons set above; records that
    // print without bars are listed first, in one warning.
    bool built = false;
    {
        // Output problems are silenced while building so they collect in Unprintable and appear
        // below in one warning; the previous setting returns when this block ends.
        rtl::ScopedRestore<bool> quiet(job_->Report().ShowOutputProblems, false);
        built = job_->BuildLabels();
    }
    // A failed build skips both the warning and the preview.
    if (!built) return;
    if (!job_->Unprintable().empty()) {
        const TUnprintableWarning warning = UnprintableWarning(job_->Unprintable());
        ui::ShowDetailedWarning(this, warning.Text, warning.Details, QStringLiteral("警告"));
    }
    job_->Report().PreviewPreparedReport();
}

void TfrmPrint::BitBtn2Click() {
    if (!CanPrintOrDesign()) return;
    // Design needs the same open records, so the designer works with the current data; the
    // template is read first, or kept as it is when the file is missing.
    job_->ReadTemplate(TemplatePath());
    job_->Report().OpenDesigner();
}

void TfrmPrint::BitBtn3Click() {
    close();
}

void TfrmPrint::Button3Click() {
    TfrmAbout about(this);
    about.exec();
}

void TfrmPrint::Button4Click() {
    // ExeFolder ends with a separator, so the demo program's name appends directly; it is opened
    // through the shell rather than run inside this process.
    ui::ShellOpen(ExeFolder() + QStringLiteral("VideoDemo.exe"));
}

void TfrmPrint::frReport1BeforePrint(rtl::TStringList& Memo, TfrView& View) {
    // Called through the OnBeforePrint hook set in the constructor; the job fills the view's text
    // before it is output.
    job_->BeforePrint(Memo, View);
}
