/*
 * Carries one label job from a database connection to printed or PDF labels, and then records it
 * in the print journal. Connect opens the source, OpenRecords runs the records query, CountCopies
 * or SetCopies sets the labels per record, and LoadTemplate reads the template and its SHA-256.
 * Build and Print, or BuildAndPrint, then produce the output. PrepareReprint runs the same steps
 * against a journal entry. The report's callbacks link the parts: BeforePrint hides objects on
 * blank positions and fills the barcode, NoteProblem collects codes that cannot be encoded, and
 * NotePrinted writes the journal entry. Failures are thrown as ELabelJobError tagged with the
 * stage.
 */
#include "app/label_job.h"

#include "app/data_paths.h"
#include "app/print_journal.h"
#include "app/statements.h"
#include "app/text_util.h"
#include "platform/db/ado_connection.h"
#include "platform/db/ado_query.h"
#include "platform/db/delimited_text.h"
#include "platform/db/server_address.h"
#include "platform/print/system_printer.h"
#include "platform/rtl/number_input.h"
#include "platform/rtl/scoped_restore.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"
#include "report/barcode/barcode_view.h"
#include "report/barcode/code2d_view.h"
#include "report/core/process_state.h"
#include "report/engine/component_registry.h"
#include "report/engine/db_dataset.h"
#include "report/model/report.h"
#include "report/model/view.h"
#include "report/output/barcode_verify.h"
#include "report/output/print_report.h"
#include "report/printer/printer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <pwd.h>
#include <unistd.h>

using TStage = ELabelJobError::TStage;

namespace {

// The window's two connect messages; the batch mode adds the file and the cause.
QString NoDatabaseFile() {
    return QStringLiteral("请先选择数据库的所在路径");
}
QString CannotConnect() {
    return QStringLiteral(
        "该数据库文件可能被以独占方式打开了，或是该数据库的密码有误，请您重新输入");
}

// A connection-string value as written, unless it would be cut at a ';' or
// read as quoted: then in double quotes, a quote inside doubled.
QString ConnectionValue(const QString& value) {
    // Example: a;b becomes "a;b", and a value starting "x becomes """x" (the quote is doubled,
    // then the whole is wrapped). A value starting with a single quote is wrapped the same way.
    if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('"')) &&
        !value.startsWith(QLatin1Char('\'')))
        return value;
    QString quoted = value;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Connecting failed: the window's message (with the reason for a server or
// a text file), and on the batch mode's line the source and the reason.
ELabelJobError ConnectError(const QString& typedPath, const QString& reason);

// An error of the engine or the database layer as one of the job's stages.
ELabelJobError StageError(TStage stage, const EfrError& e) {
    // The engine's message is CP936 bytes, so it is decoded before it becomes the job error's
    // text.
    return ELabelJobError(stage, FromCp936(e.what()));
}

} // namespace

// The base EfrError carries message and detail together in CP936. Message holds only the message,
// for the window, while line_ keeps the full line.
ELabelJobError::ELabelJobError(TStage stage, const QString& message, const QString& detail)
    : EfrError(ToCp936(message + detail)), Stage(stage), Message(message), line_(message + detail) {
}

namespace {

ELabelJobError ConnectError(const QString& typedPath, const QString& reason) {
    // The detail " (path: reason)" stays on the full line. Message is then replaced by
    // ConnectFailedMessage, which adds the reason only for server or text-file sources.
    ELabelJobError error(TStage::Connect, CannotConnect(),
                         QStringLiteral(" (%1: %2)").arg(typedPath, reason));
    error.Message = ConnectFailedMessage(TrimText(typedPath), reason);
    return error;
}

} // namespace

// frDBDataSet1 with empty label positions before the first record and
// each record repeated as many times as it has labels: the band walks
// `Blanks` extra records on the first one while the objects are hidden, so
// a partly used sheet is filled from the position asked for, and a record's
// copies are rows of their own, so sheets, columns and page ranges count
// them like any other label.
class TLabelJob::TLabelDataSet : public TfrDBDataSet {
public:
    using TfrDBDataSet::TfrDBDataSet;
    // The number of empty label positions before the first record; SetFirstPosition sets it to
    // position minus one.
    int Blanks = 0;
    // Labels per record; empty: one each.
    const std::vector<int>* Copies = nullptr;
    // True while the band is still on the leading blank positions.
    bool InBlank() const { return left_ > 0; }
    void First() override {
        TfrDBDataSet::First();
        SkipRecordsWithoutLabels();
        // Nothing to print, nothing to skip.
        left_ = TfrDBDataSet::Eof() ? 0 : Blanks;
    }
    void Next() override {
        // The order is: blanks first, then the remaining copies of the current record, then the
        // next record with a label. The blank and copy steps call TfrDataset::Next rather than
        // TfrDBDataSet::Next, so the query stays on the current record.
        if (left_ > 0) {
            --left_;
            TfrDataset::Next();
        } else if (copiesLeft_ > 0) {
            --copiesLeft_;
            TfrDataset::Next();
        } else {
            TfrDBDataSet::Next();
            SkipRecordsWithoutLabels();
        }
    }

private:
    // RecNo is 1-based. A row past the end of Copies gets 0 labels and is skipped, and an empty
    // Copies means one label each.
    int CopiesOf(const db::TADOQuery& q) const {
        if (!Copies || Copies->empty()) return 1;
        const auto row = static_cast<size_t>(q.RecNo() - 1);
        return row < Copies->size() ? (*Copies)[row] : 0;
    }
    // Moves the query past the records that get no label, without counting
    // them as rows of the report.
    void SkipRecordsWithoutLabels() {
        db::TADOQuery& q = GetDataSet();
        while (!TfrDBDataSet::Eof() && CopiesOf(q) <= 0) q.Next();
        // Counts the copies still to come after the row now being printed, so a record with 3
        // labels leaves 2.
        copiesLeft_ = TfrDBDataSet::Eof() ? 0 : CopiesOf(q) - 1;
    }

    int left_ = 0;
    int copiesLeft_ = 0;
};

QString LabelConnectionString(const QString& path, const QString& password) {
    // Example: a path with no password gives Provider=...;Data Source=<path>;Persist Security
    // Info=False. The password clause is added only when a password is given.
    QString cs = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                 ConnectionValue(path) + QStringLiteral(";Persist Security Info=False");
    if (!password.isEmpty())
        cs += QStringLiteral(";Jet OLEDB:Database Password=") + ConnectionValue(password);
    return cs;
}

bool IsServerSource(const QString& source) {
    return db::IsServerAddress(source.trimmed().toStdString());
}

QString ConnectFailedMessage(const QString& source, const QString& reason) {
    QString message = CannotConnect();
    // The database layer's reason is appended only for a server address or a delimited-text name.
    // A plain file gets just the window's message.
    if (IsServerSource(source) || db::IsDelimitedTextName(source.trimmed().toStdString()))
        message += QStringLiteral("\n\n") + reason;
    return message;
}

TQuantity ReadQuantity(const db::Value& value) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("TLabelJob", text); };
    TQuantity q;
    std::optional<double> number;
    // Kinds not handled here leave number empty, so they are reported as not a number.
    switch (value.GetKind()) {
    case db::Value::Kind::Null:
        q.Why = tr("no quantity");
        return q;
    case db::Value::Kind::Integer:
        number = static_cast<double>(value.AsInteger());
        break;
    case db::Value::Kind::Float:
        number = value.AsFloat();
        break;
    case db::Value::Kind::String: {
        const QString text = rtl::NormalizeNumberInput(FromCp936(value.Text())).trimmed();
        if (text.isEmpty()) {
            q.Why = tr("empty quantity");
            return q;
        }
        bool ok = false;
        const double n = text.toDouble(&ok);
        if (ok) number = n;
        break;
    }
    default:
        break;
    }
    const QString shown = FromCp936(value.ToString()).trimmed();
    // Examples: "abc" or infinity is not a number, 2.5 is not whole, and 0 or -1 is reported as
    // "quantity -1". In these cases Copies is left as TQuantity sets it, and only a whole positive
    // value sets it.
    if (!number || !std::isfinite(*number)) {
        q.Why = tr("quantity \"%1\" is not a number").arg(shown);
    } else if (*number != std::floor(*number)) {
        q.Why = tr("quantity %1 is not a whole number").arg(shown);
    } else if (*number <= 0) {
        q.Why = tr("quantity %1").arg(shown);
    } else {
        // Anything past the largest sane limit stays past it.
        q.Copies = static_cast<std::int64_t>(std::min(*number, 1e15));
    }
    return q;
}

std::optional<std::string> LabelBarcodeValue(const db::TADOQuery& query) {
    // The barcode value is the trimmed "Num" field. A null field gives nullopt, which NoteProblem
    // reports as "no barcode value".
    const db::TField& num = query.FieldByName("Num");
    if (num.IsNull()) return std::nullopt;
    return rtl::Trim(num.AsString());
}

bool IsLabelBarcodeObject(const TfrView& view) {
    return rtl::Trim(view.Name) == "B";
}

// Only the object named "B" is filled, and only when Num is not null. An object named "B" that is
// not a barcode view throws EInvalidCast.
void FillLabelBarcode(const db::TADOQuery& query, rtl::TStringList& memo, TfrView& view) {
    if (!IsLabelBarcodeObject(view)) return;
    const std::optional<std::string> value = LabelBarcodeValue(query);
    if (!value) return;
    if (!dynamic_cast<TfrBarCodeView*>(&view)) throw EInvalidCast();
    // The working text for this output only; the template text stays.
    memo.SetText(*value);
}

TLabelJob::TLabelJob()
    : connection_(std::make_unique<db::TADOConnection>()),
      query_(std::make_unique<db::TADOQuery>(connection_.get())),
      report_(std::make_unique<TfrReport>()),
      dataSet_(std::make_unique<TLabelDataSet>("frDBDataSet1")),
      components_(std::make_unique<TfrComponentContainer>("frmPrint", TfrContainerKind::Form)) {
    // Copies points at copies_, so later CountCopies, SetCopies or clearing take effect without
    // rewiring the dataset.
    dataSet_->SetDataSet(query_.get());
    dataSet_->Copies = &copies_;
    components_->AddComponent("ADOQuery1", query_.get());
    components_->AddComponent("frDBDataSet1", dataSet_.get());
    components_->AddComponent("frReport1", report_.get());
    report_->Dataset = dataSet_.get();
    report_->OnBeforePrint = [this](rtl::TStringList& memo, TfrView& view) {
        BeforePrint(memo, view);
    };
    report_->OnPrinted = [this](const TfrPrintedRun& run) { NotePrinted(run); };
    journalPath_ = TPrintJournal::DefaultPath();
    // Turns a read-back ordinal into "记录 N（name）" from barcodeLabels_. An ordinal outside the list
    // gives an empty string.
    report_->DescribeBarcodeLabel = [this](int ordinal) {
        if (ordinal < 0 || ordinal >= static_cast<int>(barcodeLabels_.size())) return std::string();
        const auto& [record, name] = barcodeLabels_[static_cast<size_t>(ordinal)];
        return ToCp936(QStringLiteral("记录 %1（%2）").arg(record).arg(name));
    };
}

TLabelJob::~TLabelJob() = default;

TfrDBDataSet& TLabelJob::DataSet() {
    return *dataSet_;
}

QString TLabelJob::TemplatePath() {
    // The folder with its separator, then "/Print.frf", as the window has
    // always named it: the file system takes the two separators as one.
    return DataFilePath(ProgramFolder() + QStringLiteral("/Print.frf"));
}

void TLabelJob::Connect(const QString& typedPath, const QString& password, bool standardInput) {
    databasePath_ = typedPath;
    // "-" means standard input only when the caller allows it. Otherwise it must exist as a file
    // like any other path.
    const bool fromStandardInput = standardInput && typedPath == QLatin1String("-");
    // The path is checked before Close, so a missing file leaves the current connection open.
    if (!fromStandardInput && !IsServerSource(typedPath) && !QFileInfo(typedPath).isFile())
        throw ELabelJobError(TStage::Connect, NoDatabaseFile(), QStringLiteral(": ") + typedPath);
    connection_->Close();
    QString path = TrimText(typedPath);
    // "-" alone means standard input to the connection; else it is a file.
    if (path == QLatin1String("-") && !fromStandardInput) path = QStringLiteral("./-");
    connection_->SetConnectionString(ToCp936(LabelConnectionString(path, TrimText(password))));
    try {
        connection_->Open();
    } catch (const EfrError& e) {
        throw ConnectError(typedPath, FromCp936(e.what()));
    }
}

std::vector<std::string> TLabelJob::TableNames() {
    try {
        return connection_->GetTableNames();
    } catch (const EfrError& e) {
        // A failure to list tables is reported as a connect error on the last path given.
        throw ConnectError(databasePath_, FromCp936(e.what()));
    }
}

std::vector<std::string> TLabelJob::FieldNames(const QString& table) {
    // The query is closed before opening and again afterwards, also on failure, so it is never
    // left open on the table statement.
    query_->Close();
    query_->SetSQL(ToCp936(TableStatement(table)));
    std::vector<std::string> names;
    try {
        query_->Open();
        names = query_->GetFieldNames();
    } catch (const EfrError& e) {
        query_->Close();
        throw StageError(TStage::Table, e);
    }
    query_->Close();
    return names;
}

void TLabelJob::OpenRecords(const TLabelRecords& r) {
    // A new selection starts with one label per record and is not a reprint. PrepareReprint sets
    // reprintOf_ only after calling this.
    copies_.clear();
    noCopies_.clear();
    records_ = r;
    reprintOf_ = 0;
    try {
        query_->Close();
        query_->SetSQL(ToCp936(
            RecordsStatement(r.Table, r.Barcode, r.Name, r.FindBarcode, r.FindName, r.Quantity)));
        query_->Open();
    } catch (const EfrError& e) {
        throw StageError(TStage::Records, e);
    }
}

void TLabelJob::CountCopies(int maxCopies) {
    copies_.clear();
    noCopies_.clear();
    // Labels are counted only when the query is open and has a "Copies" column. Otherwise copies_
    // stays empty, which means one label each.
    const db::TField* quantity = query_->Active() ? query_->FindField("Copies") : nullptr;
    if (!quantity) return;
    const int title = query_->FieldByName("Title").Index();
    std::vector<int> copies;
    std::vector<TNoCopies> none;
    for (int row = 0; row < query_->RecordCount(); ++row) {
        const db::Value& value = query_->CellAt(row, quantity->Index());
        const TQuantity q = ReadQuantity(value);
        const QString name = FromCp936(query_->CellAt(row, title).ToString());
        // A single record over maxCopies aborts the whole count. Since this throws before the
        // assignments below, copies_ and noCopies_ stay cleared.
        if (q.Copies > maxCopies)
            throw ELabelJobError(
                TStage::Selection,
                QCoreApplication::translate(
                    "TLabelJob", "record %1 (%2): quantity %3 is more than %4 labels of one record")
                    .arg(row + 1)
                    .arg(name, FromCp936(value.ToString()).trimmed())
                    .arg(maxCopies));
        // Records without a usable quantity are listed with their 1-based number, name and reason.
        // Their count is still pushed so that rows stay aligned, and the dataset skips them.
        if (q.Copies <= 0) none.push_back({row + 1, name, q.Why});
        copies.push_back(static_cast<int>(q.Copies));
    }
    copies_ = std::move(copies);
    noCopies_ = std::move(none);
}

void TLabelJob::SetCopies(std::vector<int> copies) {
    copies_ = std::move(copies);
    // Counts given directly replace any quantity problems noted earlier.
    noCopies_.clear();
}

int TLabelJob::LabelCount() const {
    if (!query_->Active()) return 0;
    if (copies_.empty()) return query_->RecordCount();
    std::int64_t n = 0;
    // Negative counts add nothing. The int64 sum is capped at INT_MAX, for example {3,0,2} gives
    // 5.
    for (int c : copies_) n += std::max(c, 0);
    return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}

bool TLabelJob::ReadTemplate(const QString& path) {
    // Set before loading so that NotBuilt and the journal name the template even when loading
    // fails.
    templatePath_ = path;
    if (!report_->LoadTemplateFile(ToCp936(path))) return false;
    // What the journal keeps to know the template again.
    QFile file(path);
    // If the file cannot be reopened, the hash is left empty.
    templateSha256_ =
        file.open(QIODevice::ReadOnly)
            ? QString::fromLatin1(
                  QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
            : QString();
    return true;
}

void TLabelJob::LoadTemplate(const QString& path) {
    // A missing file and a template that will not load give the same Template-stage error.
    if (!QFileInfo(path).isFile() || !ReadTemplate(path))
        throw ELabelJobError(TStage::Template, QStringLiteral("找不到标签模板: %1").arg(path));
}

void TLabelJob::UsePrinter(const QString& queue) {
    TfrPrinter& printer = ReportPrinter();
    bool found = true;
    try {
        // An empty queue selects the virtual printer. Otherwise the queue must appear by name in
        // the printer list.
        printer.AttachPrinter(&print::Printer());
        if (queue.isEmpty()) {
            printer.SelectPrinter(printer.VirtualPrinterIndex);
        } else {
            const int index = printer.PrinterNames.IndexOf(ToCp936(queue));
            // The virtual printer's entry in the list is no queue.
            found = index >= 0 && index != printer.VirtualPrinterIndex;
            if (found) printer.SelectPrinter(index);
        }
    } catch (const EfrError& e) {
        throw ELabelJobError(TStage::Printer, QCoreApplication::translate(
                                                  "TLabelJob", "cannot use print queue \"%1\": %2")
                                                  .arg(queue, FromCp936(e.what())));
    }
    if (!found)
        throw ELabelJobError(
            TStage::Printer,
            QCoreApplication::translate("TLabelJob", "no print queue named \"%1\"").arg(queue));
    // From now on builds keep this printer instead of the template's (see BuildLabels).
    printerChosen_ = true;
}

void TLabelJob::SetFirstPosition(int position) {
    // Example: position 5 gives 4 blanks, and 0 or 1 gives none.
    dataSet_->Blanks = std::max(position, 1) - 1;
}

void TLabelJob::BeforePrint(rtl::TStringList& memo, TfrView& view) {
    // While on blank positions, each visible object is hidden and remembered. The first real row
    // shows them again before it is filled, so later labels are not left blank.
    if (dataSet_->InBlank()) {
        if (view.Visible) {
            view.Visible = false;
            hidden_.push_back(&view);
        }
        return;
    }
    for (TfrView* v : hidden_) v->Visible = true;
    hidden_.clear();
    FillLabelBarcode(*query_, memo, view);
    // Every code the scan-back check numbers, 2-D ones too.
    if (nameBarcodeLabels_ &&
        (dynamic_cast<TfrBarCodeView*>(&view) || dynamic_cast<TfrCode2DView*>(&view)))
        barcodeLabels_.emplace_back(query_->RecNo(),
                                    FromCp936(query_->FieldByName("Title").AsString()));
}

void TLabelJob::NoteProblem(TfrView& view, const std::string& message) {
    // Only the "B" barcode and 2-D objects are reported; problems on any other view are ignored.
    const bool barcode = dynamic_cast<TfrBarCodeView*>(&view) && IsLabelBarcodeObject(view);
    const bool code2d = dynamic_cast<TfrCode2DView*>(&view) != nullptr;
    if (!barcode && !code2d) return;
    const std::pair<int, std::string> where{query_->RecNo(), view.Name};
    // Keyed by record number and object name, so repeated copies of a record keep only the first
    // report.
    if (unprintable_.count(where)) return;
    TUnprintableLabel label;
    QString& why = label.Why;
    if (barcode) {
        const auto& code = static_cast<const TfrBarCodeView&>(view);
        const std::optional<std::string> value = LabelBarcodeValue(*query_);
        std::string encoderMessage = message;
        // The fault is classified from the symbology, the check-digit option and the Num value. A
        // null Num counts as Empty.
        label.Fault =
            value ? ClassifyBarcodeFault(code.BarType, code.CalcCheckSum, *value, &encoderMessage)
                  : TBarcodeFault::Empty;
        if (value) label.Value = FromCp936(*value);
        label.Reason = BarcodeFaultText(label.Fault, FromCp936(encoderMessage));
        label.ReasonChinese = BarcodeFaultChinese(label.Fault, FromCp936(encoderMessage));
        if (!value)
            why = QCoreApplication::translate("TLabelJob", "no barcode value");
        else if (value->empty())
            why = QCoreApplication::translate("TLabelJob", "empty barcode value");
        else
            why = QCoreApplication::translate("TLabelJob", "barcode \"%1\" cannot be encoded: %2")
                      .arg(FromCp936(*value), label.Reason);
        why += QCoreApplication::translate("TLabelJob", ", printed without bars");
    } else {
        // The value as the object evaluated it for this output.
        const std::string value = TfrCode2DView::TextOf(view.WorkMemo);
        const bool empty = rtl::Trim(value).empty();
        label.Value = FromCp936(value);
        label.Fault = empty ? TBarcodeFault::Empty : TBarcodeFault::Other;
        label.Reason = BarcodeFaultText(label.Fault, FromCp936(message));
        label.ReasonChinese = FromCp936(view.Name) + QStringLiteral("：") +
                              BarcodeFaultChinese(label.Fault, FromCp936(message));
        why = empty ? QCoreApplication::translate("TLabelJob", "%1 has no value")
                          .arg(FromCp936(view.Name))
                    : QCoreApplication::translate("TLabelJob", "%1 \"%2\" cannot be encoded: %3")
                          .arg(FromCp936(view.Name), FromCp936(value), FromCp936(message));
        why += QCoreApplication::translate("TLabelJob", ", printed without a symbol");
    }
    label.Name = FromCp936(query_->FieldByName("Title").AsString());
    unprintable_[where] = std::move(label);
}

void TLabelJob::Build() {
    // Engine errors are tagged as the Build stage. A false result becomes NotBuilt.
    bool built = false;
    try {
        built = BuildLabels();
    } catch (const EfrError& e) {
        throw StageError(TStage::Build, e);
    }
    if (!built) throw NotBuilt();
}

ELabelJobError TLabelJob::NotBuilt() const {
    return ELabelJobError(TStage::Build,
                          QCoreApplication::translate(
                              "TLabelJob", "the labels could not be made from the template %1")
                              .arg(templatePath_));
}

bool TLabelJob::BuildLabels() {
    // Each build starts with fresh hidden, problem and read-back lists.
    hidden_.clear();
    unprintable_.clear();
    barcodeLabels_.clear();
    // The codes say which records they cannot print, and why, as the build
    // outputs them: nothing is encoded a second time to find out.
    rtl::ScopedRestore<std::function<void(TfrView&, const std::string&)>> problems(
        frEngineHooks().ReportOutputProblem,
        [this](TfrView& view, const std::string& message) { NoteProblem(view, message); });
    // A printer chosen for the job stays for the build: the template's own
    // would take its place as the build starts, under sheets printed on the
    // way.
    rtl::ScopedRestore<bool> keepPrinter(report_->KeepCurrentPrinter,
                                         report_->KeepCurrentPrinter || printerChosen_);
    return report_->BuildPreparedReport();
}

std::vector<TLabelJob::TUnreadable> TLabelJob::ReadBack(int dpi, bool thermal, bool toFile) {
    std::vector<TUnreadable> failed;
    for (const TfrBarcodeReadBack& r : ReadBackBarcodes(*report_, dpi, thermal, toFile)) {
        if (r.Ok()) continue;
        TUnreadable u;
        // A failure with no matching ordinal in barcodeLabels_ keeps Record and Name as
        // TUnreadable sets them.
        if (r.Ordinal < static_cast<int>(barcodeLabels_.size())) {
            u.Record = barcodeLabels_[static_cast<size_t>(r.Ordinal)].first;
            u.Name = barcodeLabels_[static_cast<size_t>(r.Ordinal)].second;
        }
        u.Value = FromCp936(r.Value);
        const auto tr = [](const char* text) {
            return QCoreApplication::translate("TLabelJob", text);
        };
        switch (r.Fault) {
        case TfrReadBackFault::OffLabel:
            u.Why = tr("the barcode runs off the printable label");
            break;
        case TfrReadBackFault::BelowDot:
            u.Why = tr("its modules are narrower than one printer dot");
            break;
        case TfrReadBackFault::BelowMinimum:
            u.Why = tr("module %1 mm, below the %2 minimum of %3 mm")
                        .arg(r.ModuleMm, 0, 'f', 3)
                        .arg(FromCp936(r.Symbology))
                        .arg(r.MinimumMm, 0, 'f', 3);
            break;
        case TfrReadBackFault::NoDecoder:
            u.Why = tr("no decoder reads %1").arg(FromCp936(r.Symbology));
            break;
        case TfrReadBackFault::Unread:
            u.Why = tr("the decoder reads nothing");
            break;
        case TfrReadBackFault::ReadAs:
            u.Why = tr("the decoder reads \"%1\"").arg(FromCp936(r.Read));
            break;
        case TfrReadBackFault::None:
            break;
        }
        failed.push_back(std::move(u));
    }
    return failed;
}

namespace {

ELabelJobError PrintStopped() {
    return ELabelJobError(TStage::Print, QCoreApplication::translate(
                                             "TLabelJob", "printing was stopped; nothing printed"));
}

} // namespace

// Needs a report that has already been built. A non-empty pdf writes a file, otherwise the report
// is sent to the selected printer. A false result means printing was stopped.
void TLabelJob::Print(const QString& pdf, const QString& pages, int copies) {
    bool done = false;
    try {
        if (!pdf.isEmpty()) {
            done = PrintBuiltReportToPdf(*report_, pdf, ToCp936(pages), copies);
        } else {
            TfrPrintRequest request;
            request.PageList = ToCp936(pages);
            request.Copies = copies;
            done = PrintBuiltReport(*report_, request);
        }
    } catch (const EfrError& e) {
        throw StageError(TStage::Print, e);
    }
    if (!done) throw PrintStopped();
}

void TLabelJob::BuildAndPrint(const QString& pdf, const QString& pages, int copies,
                              const std::function<void()>& beforeHandOver) {
    TfrPrintRequest request;
    request.PageList = ToCp936(pages);
    request.Copies = copies;
    request.OutputFile = pdf;
    // The run streams sheets while the build makes them, so the label names for read-back are
    // switched off.
    TfrPrintRun run(*report_, request);
    rtl::ScopedRestore<bool> noLabelNames(nameBarcodeLabels_, false);
    bool built = false;
    try {
        run.Stream();
    } catch (const EfrError& e) {
        throw StageError(TStage::Print, e);
    }
    try {
        built = BuildLabels();
    } catch (const EfrError& e) {
        throw StageError(TStage::Build, e);
    }
    bool done = false;
    try {
        // A sheet that could not be printed stopped the build: that is the reason.
        run.RaiseStreamError();
        if (!built) throw NotBuilt();
        // Called only after a successful build, just before the output is handed over.
        if (beforeHandOver) beforeHandOver();
        done = run.Finish();
    } catch (const ELabelJobError&) {
        throw;
    } catch (const EfrError& e) {
        throw StageError(TStage::Print, e);
    }
    if (!done) throw PrintStopped();
}

namespace {

QString JobText(const char* text) {
    return QCoreApplication::translate("TLabelJob", text);
}

// The login name of whoever runs the program.
QString UserName() {
    // Uses the password entry of the effective user, and falls back to $USER.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// A record's label values as the journal keeps them.
std::optional<QString> CellText(const db::Value& value) {
    // Null is kept apart from an empty string, so a reprint can tell the two apart.
    if (value.IsNull()) return std::nullopt;
    return FromCp936(value.ToString());
}

QString Shown(const std::optional<QString>& barcode, const QString& name) {
    // Example: a null barcode and the name Bolt give - “Bolt”.
    return QStringLiteral("%1 \u201c%2\u201d").arg(barcode ? *barcode : QStringLiteral("-"), name);
}

} // namespace

void TLabelJob::PrepareReprint(const TJournalEntry& entry, const TRecordRanges& selection,
                               const QString& password) {
    // A job read from standard input cannot be read again.
    if (entry.Source == QLatin1String("-"))
        throw ELabelJobError(TStage::Connect,
                             JobText("job %1 read its records from standard input, which cannot "
                                     "be read again")
                                 .arg(entry.Id));
    std::vector<int> printed;
    for (const TJournalRecord& r : entry.Records) printed.push_back(r.Record);
    // Every number and range asked for must meet a record the job printed.
    for (const auto& [low, high] : selection.Ranges) {
        const bool met =
            std::any_of(printed.begin(), printed.end(),
                        [low = low, high = high](int n) { return n >= low && n <= high; });
        if (!met)
            throw ELabelJobError(TStage::Selection,
                                 JobText("job %1 printed no record %2 (its records: %3)")
                                     .arg(entry.Id)
                                     .arg(low == high ? QString::number(low)
                                          : high == std::numeric_limits<int>::max()
                                              ? QStringLiteral("%1-").arg(low)
                                              : QStringLiteral("%1-%2").arg(low).arg(high),
                                          RecordListText(printed)));
    }
    // Repeats the job's connect, records and template steps. Any of them throws its own stage
    // error.
    Connect(entry.Source, password);
    OpenRecords({entry.Table, entry.BarcodeField, entry.NameField, entry.FindBarcode,
                 entry.FindName, entry.CopiesField});
    LoadTemplate(entry.Template);
    // Any change to the template's bytes aborts. The hex digest is compared ignoring case.
    if (templateSha256_.compare(entry.TemplateSha256, Qt::CaseInsensitive) != 0)
        throw ELabelJobError(TStage::Template,
                             JobText("the template %1 has changed since job %2 was printed, so "
                                     "its labels would not be the same")
                                 .arg(entry.Template)
                                 .arg(entry.Id));
    const int count = query_->RecordCount();
    const int num = query_->FieldByName("Num").Index();
    const int title = query_->FieldByName("Title").Index();
    // Every row starts at 0 labels, so records outside the job or the selection print nothing.
    std::vector<int> copies(static_cast<size_t>(count), 0);
    for (const TJournalRecord& r : entry.Records) {
        // An empty selection reprints every record of the job.
        if (!selection.Ranges.empty() && !selection.Contains(r.Record)) continue;
        if (r.Record > count)
            throw ELabelJobError(TStage::Records,
                                 JobText("record %1 (%2) of job %3 is no longer there: the "
                                         "records have changed since")
                                     .arg(r.Record)
                                     .arg(Shown(r.Barcode, r.Name))
                                     .arg(entry.Id));
        const std::optional<QString> barcode = CellText(query_->CellAt(r.Record - 1, num));
        const QString name = FromCp936(query_->CellAt(r.Record - 1, title).ToString());
        // The current row must match the stored barcode and name exactly, null included. Otherwise
        // the record numbers no longer mean the same records.
        if (barcode != r.Barcode || name != r.Name)
            throw ELabelJobError(TStage::Records,
                                 JobText("record %1 has changed since job %2 was printed: it was "
                                         "%3, it is now %4")
                                     .arg(r.Record)
                                     .arg(entry.Id)
                                     .arg(Shown(r.Barcode, r.Name), Shown(barcode, name)));
        copies[static_cast<size_t>(r.Record - 1)] = r.Copies;
    }
    SetCopies(std::move(copies));
    // Set after OpenRecords, which resets it, so the journal marks this run as a reprint.
    reprintOf_ = entry.Id;
}

void TLabelJob::NotePrinted(const TfrPrintedRun& run) {
    // Cleared first, so a caller never sees the result of an earlier run. An empty journalPath_
    // turns journaling off.
    journalEntry_ = 0;
    journalProblem_.clear();
    if (journalPath_.isEmpty()) return;
    TJournalEntry e;
    e.Time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    e.User = UserName();
    e.Template = QFileInfo(templatePath_).absoluteFilePath();
    e.TemplateSha256 = templateSha256_;
    // A file as its full path, so the entry means the same from anywhere.
    const QString source = TrimText(databasePath_);
    // Server addresses and "-" are kept as typed; files are stored as absolute paths.
    e.Source = IsServerSource(source) || source == QLatin1String("-")
                   ? source
                   : QFileInfo(source).absoluteFilePath();
    e.Table = records_.Table;
    e.BarcodeField = records_.Barcode;
    e.NameField = records_.Name;
    e.CopiesField = records_.Quantity;
    e.FindBarcode = records_.FindBarcode;
    e.FindName = records_.FindName;
    // Stores the 1-based position the labels started from.
    e.First = dataSet_->Blanks + 1;
    e.Pages = FromCp936(run.PageList);
    e.PageCopies = run.Copies;
    e.Queue = FromCp936(run.Queue);
    e.CupsJob = run.JobId;
    // File output is recorded as "written". Printer output stores the state CUPS reports, or
    // "sent" when CUPS gives none.
    if (!run.OutputFile.empty()) {
        e.Pdf = QFileInfo(FromCp936(run.OutputFile)).absoluteFilePath();
        e.State = QStringLiteral("written");
    } else {
        e.State = print::JobState(e.Queue, e.CupsJob);
        if (e.State.isEmpty()) e.State = QStringLiteral("sent");
    }
    e.ReprintOf = reprintOf_;
    if (query_->Active()) {
        const int num = query_->FieldByName("Num").Index();
        const int title = query_->FieldByName("Title").Index();
        for (int row = 0; row < query_->RecordCount(); ++row) {
            // Only records that got at least one label are journaled, each with its count.
            const int copies = copies_.empty() ? 1 : copies_[static_cast<size_t>(row)];
            if (copies <= 0) continue;
            TJournalRecord r;
            r.Record = row + 1;
            r.Barcode = CellText(query_->CellAt(row, num));
            r.Name = FromCp936(query_->CellAt(row, title).ToString());
            r.Copies = copies;
            e.Records.push_back(std::move(r));
        }
    }
    // Journal failures never abort the print. They are left in journalProblem_ for the caller to
    // show.
    try {
        TPrintJournal journal(journalPath_);
        journalEntry_ = journal.Append(e);
        if (!journal.SetAside().isEmpty())
            journalProblem_ = JobText("the print journal could not be read; it was kept as %1 "
                                      "and a new one started")
                                  .arg(journal.SetAside());
    } catch (const EJournalError& x) {
        journalProblem_ = x.Message;
    }
}
