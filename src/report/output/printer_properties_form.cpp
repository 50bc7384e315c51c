/*
 * Builds a modal settings dialog from what the system printer lists (papers, bins, resolutions),
 * the device mode passed in, and the calibration stored for the printer's queue. The constructor
 * preselects the entries that match the mode, and PaperCBChange keeps the size boxes in step with
 * the chosen paper. Result folds the choices onto a copy of that mode, and CalibrationResult turns
 * the spin boxes back into stored units. ShowPrinterPropertiesForm returns the mode only on
 * confirmation and saves the calibration only when it changed; InstallPrinterPropertiesForm hooks
 * that function into a TfrPrinter.
 */
#include "report/output/printer_properties_form.h"

#include "platform/print/calibration_sheet.h"
#include "platform/print/paper_sizes.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "report/core/resource_strings.h"
#include "report/printer/printer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

TfrPrinterPropertiesForm::TfrPrinterPropertiesForm(print::SystemPrinter& printer,
                                                   const print::DeviceMode& mode, QWidget* parent)
    : QDialog(parent), printer_(printer), mode_(mode), papers_(printer.Papers()),
      bins_(printer.Bins()), resolutions_(printer.Resolutions()) {
    setObjectName("TfrPrinterPropertiesForm");
    // queue_ stays empty when the printer has no current entry. An empty queue later disables the
    // calibration-sheet button and keeps ShowPrinterPropertiesForm from saving any calibration.
    const int index = printer.PrinterIndex();
    if (index >= 0) queue_ = printer.Printers()[index];
    setWindowTitle(index >= 0 ? printer.Printers()[index] + Text(" 属性") : Text("属性"));

    PaperCB = new QComboBox(this);
    PaperCB->setObjectName("PaperCB");
    int current = -1;
    for (size_t i = 0; i < papers_.size(); ++i) {
        const print::PaperEntry& e = papers_[i];
        // The custom entry is labelled from the resource string rather than the driver's name; its
        // index still lines up with papers_.
        PaperCB->addItem(e.custom ? text::Cp936ToQString(LoadResourceString(55074)) : e.name);
        // The listed paper of the same code, or for a custom size the one of that size.
        bool same = false;
        // Custom entries never match directly. A custom mode matches a listed paper by size within
        // kSizeTolerance: a mode width of 2100 matches a listed 2102 when 2 ≤ kSizeTolerance. Any
        // other mode matches by code.
        if (e.custom)
            same = false;
        else if (mode.paperSize == print::kCustomPaper)
            same = std::abs(e.width - mode.paperWidth) <= print::kSizeTolerance &&
                   std::abs(e.height - mode.paperLength) <= print::kSizeTolerance;
        else
            same = e.code == mode.paperSize;
        // The first matching entry wins; later duplicates are ignored.
        if (current < 0 && same) current = static_cast<int>(i);
    }
    // When nothing matched, the custom entry is chosen (the last one if there are several). With
    // no custom entry, current stays -1 and the combo keeps the first item Qt selected on the
    // first addItem.
    if (current < 0)
        for (size_t i = 0; i < papers_.size(); ++i)
            if (papers_[i].custom) current = static_cast<int>(i);

    // Sizes come in tenths of a millimetre and show as millimetres with one decimal. An unset or
    // non-positive size shows as 1.0, the box minimum. 3276.7 mm is 32767 tenths, the most the
    // int16_t in Result can hold.
    auto sizeBox = [this](const char* name, int tenths) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(name);
        box->setDecimals(1);
        box->setRange(1.0, 3276.7);
        box->setSuffix(Text(" mm"));
        box->setValue(tenths > 0 ? tenths / 10.0 : 1.0);
        return box;
    };
    WidthE = sizeBox("WidthE", mode.paperWidth);
    HeightE = sizeBox("HeightE", mode.paperLength);

    PortraitRB = new QRadioButton(Text("纵向"), this);
    PortraitRB->setObjectName("PortraitRB");
    LandscapeRB = new QRadioButton(Text("横向"), this);
    LandscapeRB->setObjectName("LandscapeRB");
    (mode.orientation == print::DMORIENT_LANDSCAPE ? LandscapeRB : PortraitRB)->setChecked(true);

    BinCB = new QComboBox(this);
    BinCB->setObjectName("BinCB");
    for (size_t i = 0; i < bins_.size(); ++i) {
        BinCB->addItem(bins_[i].name);
        // A bin code the mode does not name leaves the first bin selected. If codes repeat, the
        // last match is the one selected.
        if (bins_[i].code == mode.defaultSource) BinCB->setCurrentIndex(static_cast<int>(i));
    }

    ResolutionCB = new QComboBox(this);
    ResolutionCB->setObjectName("ResolutionCB");
    for (size_t i = 0; i < resolutions_.size(); ++i) {
        // Works like the bin list: an unmatched printQuality leaves the first resolution selected.
        ResolutionCB->addItem(QStringLiteral("%1 dpi").arg(resolutions_[i]));
        if (resolutions_[i] == mode.printQuality)
            ResolutionCB->setCurrentIndex(static_cast<int>(i));
    }

    auto* size = new QHBoxLayout;
    size->addWidget(WidthE);
    size->addWidget(HeightE);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(PortraitRB);
    orientation->addWidget(LandscapeRB);
    auto* form = new QFormLayout;
    form->addRow(Text("纸张:"), PaperCB);
    form->addRow(Text("宽度 × 高度:"), size);
    form->addRow(Text("方向:"), orientation);
    form->addRow(Text("纸张来源:"), BinCB);
    form->addRow(Text("分辨率:"), ResolutionCB);

    // The printer's calibration: it lives with the queue, not the template.
    const print::Calibration calibration = print::LoadCalibration(queue_);
    auto numberBox = [this](const char* name, int decimals, double low, double high,
                            const QString& suffix, double value) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(name);
        box->setDecimals(decimals);
        box->setRange(low, high);
        // The step is one unit of the last shown decimal, so arrow clicks move by what the stored
        // integer can represent.
        box->setSingleStep(decimals == 1 ? 0.1 : 0.01);
        box->setSuffix(suffix);
        box->setValue(value);
        return box;
    };
    // Offsets are stored in tenths of a millimetre and scales in hundredths of a percent. A stored
    // offsetX of 15 shows as 1.5 mm, and a scaleX of 10000 shows as 100.00 %.
    const double maxOffset = print::kMaxCalibrationOffset / 10.0;
    OffsetXE =
        numberBox("OffsetXE", 1, -maxOffset, maxOffset, Text(" mm"), calibration.offsetX / 10.0);
    OffsetYE =
        numberBox("OffsetYE", 1, -maxOffset, maxOffset, Text(" mm"), calibration.offsetY / 10.0);
    ScaleXE =
        numberBox("ScaleXE", 2, print::kMinCalibrationScale / 100.0,
                  print::kMaxCalibrationScale / 100.0, Text(" %"), calibration.scaleX / 100.0);
    ScaleYE =
        numberBox("ScaleYE", 2, print::kMinCalibrationScale / 100.0,
                  print::kMaxCalibrationScale / 100.0, Text(" %"), calibration.scaleY / 100.0);
    CalibrationSheetBtn = new QPushButton(Text("打印校准页"), this);
    CalibrationSheetBtn->setObjectName("CalibrationSheetBtn");
    // Without a queue there is nothing to send a sheet to.
    CalibrationSheetBtn->setEnabled(!queue_.isEmpty());
    connect(CalibrationSheetBtn, &QPushButton::clicked, this,
            [this] { PrintCalibrationSheetClick(); });
    auto* offsets = new QHBoxLayout;
    offsets->addWidget(OffsetXE);
    offsets->addWidget(OffsetYE);
    auto* scales = new QHBoxLayout;
    scales->addWidget(ScaleXE);
    scales->addWidget(ScaleYE);
    auto* calibrationBox = new QGroupBox(Text("校准（本打印机）"), this);
    calibrationBox->setObjectName("CalibrationBox");
    auto* calibrationForm = new QFormLayout(calibrationBox);
    calibrationForm->addRow(Text("偏移 水平 × 垂直:"), offsets);
    calibrationForm->addRow(Text("比例 水平 × 垂直:"), scales);
    calibrationForm->addRow(CalibrationSheetBtn);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Text("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkBtn");
    ok->setDefault(true);
    buttons->addButton(Text("取消"), QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(calibrationBox);
    layout->addWidget(buttons);

    // The selection is set before the signal is connected, so it does not fire PaperCBChange. The
    // explicit call below then sets the size boxes and their enabled state once.
    if (current >= 0) PaperCB->setCurrentIndex(current);
    connect(PaperCB, &QComboBox::currentIndexChanged, this, [this] { PaperCBChange(); });
    PaperCBChange();
}

// A listed paper overwrites the boxes with its own size. Choosing the custom entry leaves the last
// values shown and makes them editable. An empty list (index -1) disables both boxes.
void TfrPrinterPropertiesForm::PaperCBChange() {
    const int i = PaperCB->currentIndex();
    const bool custom = i >= 0 && papers_[i].custom;
    // A listed paper shows its own size; only the custom entry takes one.
    if (i >= 0 && !custom) {
        WidthE->setValue(papers_[i].width / 10.0);
        HeightE->setValue(papers_[i].height / 10.0);
    }
    WidthE->setEnabled(custom);
    HeightE->setEnabled(custom);
}

print::DeviceMode TfrPrinterPropertiesForm::Result() const {
    using namespace print;
    // Starts from the mode the dialog was opened with, so fields this dialog does not edit pass
    // through unchanged.
    DeviceMode m = mode_;
    const int paper = PaperCB->currentIndex();
    if (paper >= 0) {
        const PaperEntry& e = papers_[paper];
        m.fields |= DM_PAPERSIZE;
        m.paperSize = e.code;
        // The branch is chosen by the entry's code, not its custom flag. The boxes are converted
        // back to tenths, so 210.0 mm becomes 2100.
        if (e.code == kCustomPaper) {
            // A listed paper without a code of its own is found again by size.
            m.fields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
            m.paperWidth = static_cast<int16_t>(std::lround(WidthE->value() * 10));
            m.paperLength = static_cast<int16_t>(std::lround(HeightE->value() * 10));
        } else {
            // The size flags are cleared so the paper code alone decides.
            m.fields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
        }
    }
    m.fields |= DM_ORIENTATION;
    m.orientation = LandscapeRB->isChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (BinCB->currentIndex() >= 0) {
        m.fields |= DM_DEFAULTSOURCE;
        m.defaultSource = bins_[BinCB->currentIndex()].code;
    }
    if (ResolutionCB->currentIndex() >= 0) {
        // Both fields get the same value, so the resolution is square.
        m.fields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        m.printQuality = m.yResolution =
            static_cast<int16_t>(resolutions_[ResolutionCB->currentIndex()]);
    }
    return m;
}

// Reverses the constructor's conversion with rounding: 1.5 mm gives 15 and 100.00 % gives 10000.
print::Calibration TfrPrinterPropertiesForm::CalibrationResult() const {
    print::Calibration c;
    c.offsetX = static_cast<int>(std::lround(OffsetXE->value() * 10));
    c.offsetY = static_cast<int>(std::lround(OffsetYE->value() * 10));
    c.scaleX = static_cast<int>(std::lround(ScaleXE->value() * 100));
    c.scaleY = static_cast<int>(std::lround(ScaleYE->value() * 100));
    return c;
}

void TfrPrinterPropertiesForm::PrintCalibrationSheetClick() {
    // On the paper chosen here, though the dialog may still be cancelled.
    QString device, driver, port;
    print::DeviceMode kept;
    // When the current mode cannot be read, nothing is printed; kept holds the mode that is
    // restored afterwards.
    if (!printer_.GetPrinter(device, driver, port, kept)) return;
    printer_.SetDeviceMode(Result());
    const bool printed = print::PrintCalibrationSheet(printer_);
    // The printer's own mode is restored right after the sheet, so cancelling the dialog leaves
    // the printer as it was.
    printer_.SetDeviceMode(kept);
    if (printed)
        ui::ShowInformation(this, Text("校准页已发送到 %1。量出十字的实际位置，"
                                       "偏移 = 应在位置 − 实际位置。")
                                      .arg(queue_));
    else
        ui::ShowError(this, Text("校准页无法发送到 %1").arg(queue_));
}

// mode is changed only on confirmation. The calibration is written only when a queue exists and
// the entered values differ from the stored ones, so confirming unchanged values writes nothing.
bool ShowPrinterPropertiesForm(print::SystemPrinter& printer, print::DeviceMode& mode) {
    TfrPrinterPropertiesForm form(printer, mode);
    if (form.exec() != QDialog::Accepted) return false;
    mode = form.Result();
    if (!form.Queue().isEmpty() &&
        !(form.CalibrationResult() == print::LoadCalibration(form.Queue())))
        print::SaveCalibration(form.Queue(), form.CalibrationResult());
    return true;
}

void InstallPrinterPropertiesForm(TfrPrinter& printer) {
    // TfrPrinter::ShowPrinterProperties calls this with a copy of the device mode and applies it
    // only when this returns true.
    printer.OnPrinterProperties = ShowPrinterPropertiesForm;
}
