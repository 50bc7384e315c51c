/*
 * Runs the print dialog for a report's built pages: the printer, a page range, copies with a
 * collation picture, odd or even pages, printing to a PDF file and an optional barcode read-back
 * check. Picking a printer in the list switches the report printer at once, and done() switches it
 * back unless the dialog was confirmed. ExecutePrintForm fills the dialog from the report's
 * defaults and shows it only when ShowPrintDialog is set. It checks the page text and the copy
 * count, asks for a file if needed, then runs one print step: inside the given lender when there
 * is one, else directly. InstallPrintForm puts ExecutePrintForm behind
 * frGuiHooks().PrintPreparedReportDialog, taking the current page from the active window.
 */
#include "report/output/print_form.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/number_input.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/engine/prepared_pages.h"
#include "report/model/report.h"
#include "report/output/barcode_verify.h"
#include "report/output/print_report.h"
#include "report/output/printer_properties_form.h"
#include "report/printer/printer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <exception>

namespace {

// Resource strings are CP936 bytes, so each is converted before a Qt widget shows it.
QString Resource(int identifier) {
    return text::Cp936ToQString(LoadResourceString(identifier));
}

// The printer icon of the printer list, 18 x 16.
QPixmap PrinterIcon() {
    // Starts transparent so only the drawn shapes cover the list's background, selected or not.
    QPixmap icon(18, 16);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(5, 1, 8, 5); // paper going in
    p.setBrush(QColor(0xc0, 0xc0, 0xc0));
    p.drawRect(1, 6, 15, 6); // the body
    p.setBrush(Qt::white);
    p.drawRect(4, 11, 10, 4);               // paper coming out
    p.fillRect(13, 8, 2, 1, Qt::darkGreen); // the lamp
    return icon;
}

// A printer's name with the icon before it, as the list shows it.
class PrinterItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Fills the row by selection state, then draws the icon 2 px in and centred vertically, then
    // the text from 24 px in: the 18 px icon plus gaps.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect,
                          option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        static const QPixmap icon = PrinterIcon();
        const QRect r = option.rect;
        painter->drawPixmap(r.left() + 2, r.top() + (r.height() - icon.height()) / 2, icon);
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(QRect(r.left() + 24, r.top() + 1, r.width() - 24, r.height() - 1),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The row is 24 px wider than the text alone, to leave room for the icon column, and its
        // height is fixed at the icon's 16 px.
        return {QStyledItemDelegate::sizeHint(option, index).width() + 24, 16};
    }
};

// One sheet of the collation picture with its number.
void DrawSheet(QPainter& p, int x, int y, int number) {
    // Three 16 x 20 outlines, each 2 px left and down from the one before, form a stack 20 x 24.
    // The number is centred in the front one, drawn last at (x, y + 4).
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(x + 4, y, 16, 20);
    p.drawRect(x + 2, y + 2, 16, 20);
    p.drawRect(x, y + 4, 16, 20);
    p.drawText(QRect(x, y + 4, 16, 20), Qt::AlignCenter, QString::number(number));
}

void ShowErrorBox(const std::string& message) {
    // An installed ShowError hook takes the message; otherwise a message box opens over the active
    // window.
    const std::string caption = LoadResourceString(frsErrorBoxCaption);
    if (frGuiHooks().ShowError) {
        frGuiHooks().ShowError(message, caption);
        return;
    }
    ui::ShowMessage(QApplication::activeWindow(), ui::MsgKind::Error, text::Cp936ToQString(message),
                    text::Cp936ToQString(caption));
}

// The current page the active window (the preview) reports.
int ActiveWindowCurrentPage() {
    // Climbs from the active window through its parents and takes the first integer CurrentPage
    // property of at least 1. A dialog opened over the preview has no such property, so its
    // parent's page is used; with none found, page 1.
    for (QWidget* w = QApplication::activeWindow(); w; w = w->parentWidget()) {
        bool ok = false;
        const int page = w->property("CurrentPage").toInt(&ok);
        if (ok && page >= 1) return page;
    }
    return 1;
}

} // namespace

void TfrCollatePicture::SetCollated(bool collated) {
    // update() repaints the picture so it follows the check box.
    collated_ = collated;
    update();
}

void TfrCollatePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    // Sheets are drawn 3 down to 1 so sheet 1 ends up in front. For the first set, sheet 3 goes at
    // (20, 17) and sheet 1 at (8, 5); the second set is 38 px to the right.
    if (collated_) {
        // Within (8, 0, 82, 53): two sets of 1, 2, 3, one behind the other.
        for (int set = 0; set < 2; ++set)
            for (int sheet = 3; sheet >= 1; --sheet)
                DrawSheet(p, 8 + set * 38 + (sheet - 1) * 6, (sheet - 1) * 6 + 5, sheet);
    } else {
        // Within (0, 8, 92, 48): sheet by sheet, each twice.
        for (int sheet = 1; sheet <= 3; ++sheet)
            for (int copy = 1; copy >= 0; --copy)
                DrawSheet(p, (sheet - 1) * 30 + copy * 6, 8 + copy * 4, sheet);
    }
}

TfrPrintForm::TfrPrintForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrPrintForm");
    // Every control below is placed in fixed pixels, which fit this 12-pixel font and the fixed
    // size.
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(485, 249);
    setWindowTitle(Resource(frsPrintCaption));

    GroupBox1 = new QGroupBox(Resource(frsPrintPrinterGroup), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(4, 8, 477, 49);
    Label4 = new QLabel(Resource(frsPrintPrinterName), GroupBox1);
    Label4->setObjectName("Label4");
    Label4->move(8, 20);
    CB1 = new QComboBox(GroupBox1);
    CB1->setObjectName("CB1");
    CB1->setGeometry(72, 17, 305, 22);
    CB1->setItemDelegate(new PrinterItemDelegate(CB1));
    Label4->setBuddy(CB1);
    PropButton = new QPushButton(Resource(frsPrintProperties), GroupBox1);
    PropButton->setObjectName("PropButton");
    PropButton->setGeometry(392, 17, 75, 22);

    GroupBox2 = new QGroupBox(Resource(frsPrintRangeGroup), this);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(4, 68, 265, 117);
    RB1 = new QRadioButton(Resource(frsPrintAll), GroupBox2);
    RB1->setObjectName("RB1");
    RB1->move(8, 20);
    RB1->setChecked(true);
    RB2 = new QRadioButton(Resource(frsPrintCurrentPage), GroupBox2);
    RB2->setObjectName("RB2");
    RB2->move(8, 40);
    RB3 = new QRadioButton(Resource(frsPrintPages), GroupBox2);
    RB3->setObjectName("RB3");
    RB3->move(8, 60);
    E2 = new QLineEdit(GroupBox2);
    E2->setObjectName("E2");
    E2->setGeometry(88, 58, 165, 20);
    Label2 = new QLabel(Resource(frsPrintPagesHint), GroupBox2);
    Label2->setObjectName("Label2");
    Label2->setGeometry(8, 82, 249, 29);
    Label2->setWordWrap(true);

    GroupBox3 = new QGroupBox(Resource(frsPrintCopiesGroup), this);
    GroupBox3->setObjectName("GroupBox3");
    GroupBox3->setGeometry(280, 68, 201, 117);
    Label1 = new QLabel(Resource(frsPrintCopies), GroupBox3);
    Label1->setObjectName("Label1");
    Label1->move(8, 24);
    E1 = new QLineEdit(QStringLiteral("1"), GroupBox3);
    E1->setObjectName("E1");
    E1->setGeometry(128, 20, 49, 20);
    Label1->setBuddy(E1);
    // The up and down buttons share a 17 x 17 panel beside the copies.
    auto* spin = new QWidget(GroupBox3);
    spin->setObjectName("Panel1");
    spin->setGeometry(158, 22, 17, 17);
    frSpeedButton1 = new QToolButton(spin);
    frSpeedButton1->setObjectName("frSpeedButton1");
    frSpeedButton1->setArrowType(Qt::UpArrow);
    frSpeedButton1->setGeometry(0, 0, 17, 8);
    frSpeedButton1->setFocusPolicy(Qt::NoFocus);
    frSpeedButton2 = new QToolButton(spin);
    frSpeedButton2->setObjectName("frSpeedButton2");
    frSpeedButton2->setArrowType(Qt::DownArrow);
    frSpeedButton2->setGeometry(0, 9, 17, 8);
    frSpeedButton2->setFocusPolicy(Qt::NoFocus);
    PB1 = new TfrCollatePicture(GroupBox3);
    PB1->setObjectName("PB1");
    PB1->setGeometry(8, 52, 92, 53);
    CollateCB = new QCheckBox(GroupBox3);
    CollateCB->setObjectName("CollateCB");
    CollateCB->setGeometry(112, 62, 17, 17);
    CollateCB->setChecked(true);
    Label3 = new QLabel(Resource(frsPrintCollate), GroupBox3);
    Label3->setObjectName("Label3");
    Label3->setGeometry(132, 64, 61, 41);
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label3->setBuddy(CollateCB);

    Label5 = new QLabel(Resource(frsPrintWhich), this);
    Label5->setObjectName("Label5");
    Label5->move(4, 200);
    // adjustSize gives the label its real width, which CB2's position below depends on.
    Label5->adjustSize();
    CB2 = new QComboBox(this);
    CB2->setObjectName("CB2");
    CB2->addItems(
        {Resource(frsPrintAllPages), Resource(frsPrintOddPages), Resource(frsPrintEvenPages)});
    CB2->setCurrentIndex(0);
    // right() + 1 is the first pixel after the label, so CB2 starts 12 px past its text.
    CB2->setGeometry(Label5->geometry().right() + 1 + 11, 196, 155, 22);
    Label5->setBuddy(CB2);
    FileCB = new QCheckBox(Resource(frsPrintToFile), this);
    FileCB->setObjectName("FileCB");
    FileCB->setGeometry(CB2->geometry().right() + 12, 198, 104, 18);
    // Every barcode read back at the printer's resolution before anything
    // is sent; a label that does not read back stops the job.
    VerifyCB = new QCheckBox(Resource(frsVerifyBeforePrint), this);
    VerifyCB->setObjectName("VerifyCB");
    VerifyCB->setGeometry(12, 224, 200, 18);

    Button1 = new QPushButton(Resource(frsOkButton), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(326, 194, 75, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(Resource(frsCancelButton), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(406, 194, 75, 25);

    // The system's printers, the current one selected; the virtual printer,
    // last in the report printer's list, is not offered.
    TfrPrinter& printer = ReportPrinter();
    // Kept so that done() can restore this printer and ExecutePrintForm can tell whether the
    // printer changed.
    oldIndex_ = printer.PrinterIndex;
    // The icon also shows in the closed box, before the chosen name.
    const QIcon icon(PrinterIcon());
    CB1->setIconSize(QSize(18, 16));
    // Only entries below VirtualPrinterIndex are added, so a list index equals the report
    // printer's index, which CB1Click relies on.
    for (int i = 0; i < printer.VirtualPrinterIndex; ++i)
        CB1->addItem(icon, text::Cp936ToQString(printer.PrinterNames[i]));
    // When the virtual printer is current, the box keeps its own default entry and the report
    // printer is not switched.
    if (!printer.IsVirtual()) CB1->setCurrentIndex(printer.PrinterIndex);
    PB1->SetCollated(CollateCB->isChecked());

    // activated fires only on the operator's choice, not on setCurrentIndex, so filling the list
    // selects no printer.
    connect(CB1, &QComboBox::activated, this, &TfrPrintForm::CB1Click);
    connect(PropButton, &QPushButton::clicked, this, &TfrPrintForm::PropButtonClick);
    connect(RB3, &QRadioButton::clicked, this, [this] { E2->setFocus(); });
    connect(frSpeedButton1, &QToolButton::clicked, this, &TfrPrintForm::frSpeedButton1Click);
    connect(frSpeedButton2, &QToolButton::clicked, this, &TfrPrintForm::frSpeedButton2Click);
    connect(CollateCB, &QCheckBox::toggled, this, &TfrPrintForm::CollateCBClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Focus on the range edit checks its radio button; clicks on the collate label toggle the box.
    E2->installEventFilter(this);
    Label3->installEventFilter(this);
}

int TfrPrintForm::Copies() const {
    // A text that does not read as a number throws rtl::EConvertError; the arrow buttons catch it
    // and show it.
    return rtl::StrToInt(rtl::NumberInputText(E1->text()));
}

std::string TfrPrintForm::PageText(int currentPage) const {
    // The current-page button gives that page's number, the range button gives the typed text in
    // CP936, and "all" gives an empty text.
    if (RB2->isChecked()) return std::to_string(currentPage);
    if (RB3->isChecked()) return text::QStringToCp936(E2->text());
    return {};
}

void TfrPrintForm::CB1Click(int index) {
    // The lists agree index for index: only this program's printer changes.
    try {
        // A failed switch is shown; the list stays on the entry the operator picked.
        ReportPrinter().SelectPrinter(index);
    } catch (const EfrError& e) {
        ShowErrorBox(e.what());
    }
}

void TfrPrintForm::PropButtonClick() {
    TfrPrinter& printer = ReportPrinter();
    // The printer properties window is installed on first use only.
    if (!printer.OnPrinterProperties) InstallPrinterPropertiesForm(printer);
    printer.ShowPrinterProperties();
}

void TfrPrintForm::frSpeedButton1Click() {
    try {
        E1->setText(QString::number(Copies() + 1));
    } catch (const rtl::EConvertError& e) {
        ShowErrorBox(e.what());
    }
}

void TfrPrintForm::frSpeedButton2Click() {
    try {
        const int copies = Copies();
        // Never goes below 1: 5 becomes 4, while 1, 0 or a negative count becomes 1.
        E1->setText(QString::number(copies < 2 ? 1 : copies - 1));
    } catch (const rtl::EConvertError& e) {
        ShowErrorBox(e.what());
    }
}

void TfrPrintForm::Label3Click() {
    CollateCB->toggle();
}

void TfrPrintForm::CollateCBClick() {
    PB1->SetCollated(CollateCB->isChecked());
}

void TfrPrintForm::done(int result) {
    // Only a confirmed dialog keeps the printer chosen in it.
    if (result != QDialog::Accepted) {
        TfrPrinter& printer = ReportPrinter();
        if (printer.PrinterIndex != oldIndex_) {
            try {
                printer.SelectPrinter(oldIndex_);
            } catch (const EfrError&) {
                // The previous printer has gone: the one chosen stays.
            }
        }
    }
    QDialog::done(result);
}

bool TfrPrintForm::eventFilter(QObject* watched, QEvent* event) {
    // Focus-in is not consumed, so the edit still gets the focus; presses on the label are
    // consumed after toggling.
    if (watched == E2 && event->type() == QEvent::FocusIn) {
        RB3->setChecked(true);
    } else if (watched == Label3 && (event->type() == QEvent::MouseButtonPress ||
                                     event->type() == QEvent::MouseButtonDblClick)) {
        Label3Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrPrintForm::showEvent(QShowEvent* event) {
    // The copies field gets the focus with its text selected, so typing replaces it.
    QDialog::showEvent(event);
    E1->setFocus();
    E1->selectAll();
}

bool BarcodesReadBack(TfrReport& report, bool toFile) {
    bool thermal = true;
    int dpi = ReadBackResolution(thermal);
    // A file is checked as a thermal label printer would print it.
    if (toFile) {
        // A file is checked at 203 dpi as a thermal printer, whatever the selected printer is.
        dpi = 203;
        thermal = true;
    }
    std::vector<std::string> failed;
    for (const TfrBarcodeReadBack& r : ReadBackBarcodes(report, dpi, thermal, toFile)) {
        if (r.Ok()) continue;
        // The report's own description of the label is preferred; otherwise its page and object
        // place is used.
        const std::string label = report.DescribeBarcodeLabel
                                      ? report.DescribeBarcodeLabel(r.Ordinal)
                                      : ReadBackPlace(r.Page, r.Object);
        failed.push_back(label + " \"" + r.Value + "\": " + r.Problem);
    }
    if (failed.empty()) return true;
    std::string text = LoadResourceString(frsReadBackRefused);
    // At most 20 failures are listed: with 25, twenty lines are followed by "...".
    for (size_t i = 0; i < failed.size() && i < 20; ++i) text += "\n" + failed[i];
    if (failed.size() > 20) text += "\n...";
    ShowErrorBox(text);
    return false;
}

bool ExecutePrintForm(TfrReport& report, int currentPage,
                      const std::function<bool(TfrReport&)>& rebuild,
                      const TfrGuiHooks::PagesLender& lend) {
    TfrPrinter& printer = ReportPrinter();
    const auto hasPages = [&report] {
        return report.PreparedPages && report.PreparedPages->Count() > 0;
    };
    // Without a lender the pages must already be there. A VirtualPrinterIndex of 0 leaves no real
    // printer to list.
    if (!lend && !hasPages()) return false;
    if (printer.VirtualPrinterIndex == 0) return false; // no printer installed
    try {
        TfrPrintForm form(QApplication::activeWindow());
        // These defaults also apply when the dialog is never shown, together with all pages, all
        // parities and the current printer.
        form.E1->setText(QString::number(report.DefaultCopies));
        form.CollateCB->setChecked(report.DefaultCollate);
        if (report.ShowPrintDialog && form.exec() != QDialog::Accepted) return false;

        // Both texts are checked before anything changes: a bad one prints
        // nothing. Whether a page text reads does not depend on the count.
        const std::string pages = form.PageText(currentPage);
        // Copies can throw here, and ParsePageNumbers with a count of 0 only checks the page text,
        // both before any printing.
        const int copies = form.Copies();
        ParsePageNumbers(pages, 0);
        const int parity = form.CB2->currentIndex();
        const bool collate = form.CollateCB->isChecked();
        std::optional<QString> file;
        if (form.FileCB->isChecked()) {
            QString initial;
            // An empty title offers no file name.
            if (!report.Title.empty())
                initial = text::Cp936ToQString(report.Title) + QStringLiteral(".pdf");
            file = ui::GetSaveFileName(&form, Resource(frsPrintFileFilter), QStringLiteral("pdf"),
                                       initial);
            // Cancelling the file dialog prints nothing.
            if (!file) return false;
        }

        bool printed = false;
        const auto print = [&] {
            if (!hasPages()) return;
            // A rebuild happens only when the printer differs from the one the dialog opened with
            // and the report allows it. A failed printer change or rebuild stops the step without
            // printing.
            if (report.RebuildPrinter && printer.PrinterIndex != form.OldIndex() &&
                report.RebuildAllowed) {
                if (!ChangeReportPrinter(report, form.OldIndex(), printer.PrinterIndex)) return;
                if (rebuild && !rebuild(report)) return;
            }
            // The check runs after any rebuild, so it reads the pages that will be printed.
            if (form.VerifyCB->isChecked() && !BarcodesReadBack(report, file.has_value())) return;
            printed = file ? PrintBuiltReportToPdf(report, *file, pages, copies, parity, collate)
                           : PrintBuiltReport(report, pages, copies, parity, collate);
        };
        // With a lender, the report may hold its pages only while the lender runs the step, which
        // is why hasPages is checked inside it.
        if (lend)
            lend(print);
        else
            print();
        // Stays false when there were no pages, a step was refused or printing reported failure.
        return printed;
    } catch (const EfrError& e) {
        // The operator sees why; nothing was printed or the unfinished job
        // was dropped.
        ShowErrorBox(e.what());
        return false;
    }
}

// The rebuild function is moved into the hook; the result of ExecutePrintForm is not used.
void InstallPrintForm(std::function<bool(TfrReport&)> rebuild) {
    frGuiHooks().PrintPreparedReportDialog =
        [rebuild = std::move(rebuild)](TfrReport& report, const TfrGuiHooks::PagesLender& lend) {
            ExecutePrintForm(report, ActiveWindowCurrentPage(), rebuild, lend);
        };
}
