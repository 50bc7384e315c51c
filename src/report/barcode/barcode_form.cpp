/*
 * TfrBarCodeForm is the fixed-layout dialog for editing a TfrBarCodeView. FillFrom loads the view
 * into the controls, bOkClick checks the code and zoom before accepting, and ApplyTo writes the
 * controls back. frEditBarCode runs these in that order, recording an undo step only after OK and
 * before the view changes; InstallBarCodeEditor registers it as the designer's barcode edit hook.
 * Each change to the code, type, checksum or zoom reruns UpdateAtPrinter, which builds a scratch
 * view and shows the module size and length the code would get on the current printer.
 */
#include "report/barcode/barcode_form.h"

#include "platform/print/system_printer.h"
#include "platform/rtl/number_input.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "platform/ui/combo_edit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/placement.h"
#include "platform/ui/speed_button.h"
#include "report/barcode/barcode_geometry.h"
#include "report/barcode/barcode_view.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/printer/printer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace {

using ui::Place;
using ui::PlaceLabel;

// Every caption passes through CP936 conversion, as the view's code text does.
QString Res(int id) {
    return text::Cp936ToQString(LoadResourceString(id));
}

// The zoom the edit holds, when it is one the object can paint.
bool ReadZoom(const QLineEdit& edit, double& zoom) {
    // A zoom that parses but is zero, negative, infinite, NaN or above frMaxBarCodeZoom counts as
    // unreadable.
    return rtl::TryStrToFloat(rtl::NumberInputText(edit.text()), zoom) && std::isfinite(zoom) &&
           zoom > 0 && zoom <= frMaxBarCodeZoom;
}

// A small black triangle pointing up or down, for the zoom buttons.
QImage ArrowGlyph(bool up) {
    QImage glyph(7, 4, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    // Row r is 1 + 2r pixels wide and centred on column 3, so widths 1, 3, 5 and 7 fill the
    // 7-pixel image. The up arrow puts the widest row at the bottom; the down arrow mirrors the
    // rows.
    for (int row = 0; row < 4; ++row) {
        const int width = 1 + 2 * row;
        const int y = up ? row : 3 - row;
        for (int x = 3 - row; x < 3 - row + width; ++x) glyph.setPixel(x, y, qRgb(0, 0, 0));
    }
    return glyph;
}

void ShowErrorBox(QWidget* parent, int textId) {
    ui::ShowMessage(parent, ui::MsgKind::Error, Res(textId), Res(frsErrorBoxCaption));
}

} // namespace

TfrBarCodeForm::TfrBarCodeForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName("frBarCodeForm");
    setWindowTitle(Res(frsBarCodeEditorCaption));
    setFixedSize(269, 249);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    Label1 = PlaceLabel(this, "Label1", Res(frsBarCodeCodeLabel), 8, 8);
    M1 = Place(new ui::TfrComboEdit(this), "M1", 8, 24, 253, 21);
    M1->setText(QStringLiteral("0"));
    M1->SetButtonHint(Res(frsBarCodeInsertExpression));
    M1Button = M1->Button();
    M1Button->setObjectName("M1Button");
    Label1->setBuddy(M1);

    Label2 = PlaceLabel(this, "Label2", Res(frsBarCodeTypeLabel), 8, 52);
    cbType = Place(new QComboBox(this), "cbType", 8, 68, 253, 20);
    Label2->setBuddy(cbType);

    GroupBox1 = Place(new QGroupBox(Res(frsBarCodeOptions), this), "GroupBox1", 8, 100, 253, 61);
    ckCheckSum =
        Place(new QCheckBox(Res(frsBarCodeCheckSum), GroupBox1), "ckCheckSum", 8, 16, 129, 17);
    ckViewText =
        Place(new QCheckBox(Res(frsBarCodeViewText), GroupBox1), "ckViewText", 8, 36, 121, 17);
    Label3 = Place(new QLabel(Res(frsBarCodeZoomLabel), GroupBox1), "Label3", 136, 18, 45, 13);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    eZoom = Place(new QLineEdit(QStringLiteral("1"), GroupBox1), "eZoom", 192, 16, 49, 20);
    Label3->setBuddy(eZoom);
    // The up and down buttons sit over the right end of the zoom edit.
    Panel1 = Place(new QFrame(GroupBox1), "Panel1", 222, 18, 17, 17);
    // Two buttons 8 pixels high with a 1-pixel gap fill the 17-pixel panel.
    frSpeedButton1 = Place(new ui::TfrSpeedButton(Panel1), "frSpeedButton1", 0, 0, 17, 8);
    frSpeedButton1->SetGlyph(ArrowGlyph(true));
    frSpeedButton2 = Place(new ui::TfrSpeedButton(Panel1), "frSpeedButton2", 0, 9, 17, 8);
    frSpeedButton2->SetGlyph(ArrowGlyph(false));
    // raise keeps the panel above the zoom edit it overlaps: the panel spans x 222..238 and the
    // edit x 192..240.
    Panel1->raise();

    GroupBox2 = Place(new QGroupBox(Res(frsBarCodeRotation), this), "GroupBox2", 8, 168, 253, 41);
    RB1 = Place(new QRadioButton(QStringLiteral("0"), GroupBox2), "RB1", 8, 16, 57, 17);
    RB2 = Place(new QRadioButton(QStringLiteral("90"), GroupBox2), "RB2", 72, 16, 57, 17);
    RB3 = Place(new QRadioButton(QStringLiteral("180"), GroupBox2), "RB3", 136, 16, 57, 17);
    RB4 = Place(new QRadioButton(QStringLiteral("270"), GroupBox2), "RB4", 200, 16, 49, 17);
    RB1->setChecked(true);

    // How the code really comes out on the chosen printer; the whole
    // sentence in its tip.
    AtPrinterLabel = Place(new QLabel(this), "AtPrinterLabel", 8, 212, 98, 34);
    // Word wrap plus the 34-pixel height leave room for the two lines UpdateAtPrinter writes.
    AtPrinterLabel->setWordWrap(true);
    bOk = Place(new QPushButton(Res(frsOkButton), this), "bOk", 108, 219, 75, 25);
    bOk->setDefault(true);
    bCancel = Place(new QPushButton(Res(frsCancelButton), this), "bCancel", 188, 219, 75, 25);

    // OK and Cancel come right after the type in the tab order, before the options.
    setTabOrder(M1, cbType);
    setTabOrder(cbType, bOk);
    setTabOrder(bOk, bCancel);
    setTabOrder(bCancel, ckCheckSum);
    setTabOrder(ckCheckSum, ckViewText);
    setTabOrder(ckViewText, eZoom);
    setTabOrder(eZoom, RB1);

    // FormCreate: the symbologies in ordinal order, the first chosen.
    for (const TBCdata& row : BarcodeTypeTable) cbType->addItem(QString::fromLatin1(row.Name));
    cbType->setCurrentIndex(0);

    connect(M1, &ui::TfrComboEdit::ButtonClick, this, &TfrBarCodeForm::ExprBtnClick);
    connect(frSpeedButton1, &ui::TfrSpeedButton::clicked, this,
            &TfrBarCodeForm::frSpeedButton1Click);
    connect(frSpeedButton2, &ui::TfrSpeedButton::clicked, this,
            &TfrBarCodeForm::frSpeedButton2Click);
    connect(bOk, &QPushButton::clicked, this, &TfrBarCodeForm::bOkClick);
    connect(M1, &QLineEdit::textChanged, this, [this] { UpdateAtPrinter(); });
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { UpdateAtPrinter(); });
    connect(ckCheckSum, &QCheckBox::toggled, this, [this] { UpdateAtPrinter(); });
    connect(eZoom, &QLineEdit::textChanged, this, [this] { UpdateAtPrinter(); });
    // Run once after the connections so the label is filled for the defaults. setCurrentIndex(0)
    // above ran before its connection and did not trigger it. Later FillFrom changes fire the
    // connected signals.
    UpdateAtPrinter();
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrBarCodeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The code edit takes focus each time the dialog is shown.
    M1->setFocus(); // FormActivate
}

void TfrBarCodeForm::FillFrom(const TfrBarCodeView& view) {
    // Only the first memo line is shown; an empty memo keeps the default "0".
    if (view.Memo.Count() > 0) M1->setText(text::Cp936ToQString(view.Memo[0]));
    // A type outside the list (a damaged file) selects nothing: OK then asks
    // for one instead of storing an index that names no symbology.
    cbType->setCurrentIndex(view.BarType < BarcodeTypeCount ? view.BarType : -1);
    ckCheckSum->setChecked(view.CalcCheckSum);
    ckViewText->setChecked(view.ShowText);
    eZoom->setText(text::Cp936ToQString(rtl::FloatToStr(view.Zoom)));
    // Any rotation other than 0, 90 or 180 shows as 270.
    if (view.Rotation == 0) {
        RB1->setChecked(true);
    } else if (view.Rotation == 90) {
        RB2->setChecked(true);
    } else if (view.Rotation == 180) {
        RB3->setChecked(true);
    } else {
        RB4->setChecked(true);
    }
}

void TfrBarCodeForm::ApplyTo(TfrBarCodeView& view) const {
    // The memo is replaced by the single edited line.
    view.Memo.Clear();
    view.Memo.Add(text::QStringToCp936(M1->text()));
    double zoom = 1;
    // An unreadable zoom leaves view.Zoom unchanged. After OK this cannot happen, because bOkClick
    // refused it, but UpdateAtPrinter calls this with whatever is typed.
    if (ReadZoom(*eZoom, zoom)) view.Zoom = zoom;
    view.CalcCheckSum = ckCheckSum->isChecked();
    view.ShowText = ckViewText->isChecked();
    // With no type selected, BarType keeps its previous value.
    if (cbType->currentIndex() >= 0) view.BarType = static_cast<uint8_t>(cbType->currentIndex());
    view.Rotation = RB1->isChecked() ? 0 : RB2->isChecked() ? 90 : RB3->isChecked() ? 180 : 270;
}

void TfrBarCodeForm::ExprBtnClick() {
    const auto& choose = DesignerEditorHooks().ChooseExpression;
    // Without a chooser hook the button does nothing, and an empty result keeps the current text.
    if (!choose) return;
    const std::string expression = choose();
    if (!expression.empty()) M1->setText(text::Cp936ToQString(expression));
}

void TfrBarCodeForm::frSpeedButton1Click() {
    double zoom = 1;
    // An unreadable zoom counts as 1, so the up button gives 2.
    if (!rtl::TryStrToFloat(rtl::NumberInputText(eZoom->text()), zoom)) zoom = 1;
    eZoom->setText(text::Cp936ToQString(rtl::FloatToStr(zoom + 1)));
}

void TfrBarCodeForm::frSpeedButton2Click() {
    double zoom = 1;
    if (!rtl::TryStrToFloat(rtl::NumberInputText(eZoom->text()), zoom)) zoom = 1;
    zoom -= 1;
    // The down button never reaches zero or below: 1 becomes 0, which resets to 1; 1.5 gives 0.5;
    // NaN also resets to 1.
    if (!(zoom > 0)) zoom = 1;
    eZoom->setText(text::Cp936ToQString(rtl::FloatToStr(zoom)));
}

void TfrBarCodeForm::bOkClick() {
    const QString code = M1->text();
    const int type = cbType->currentIndex();
    // Expressions are only known when a report is built.
    const bool expression = code.startsWith(QLatin1Char('['));
    // A missing type fails at once. Otherwise an empty problem string from frBarCodeValueProblem
    // means the code is acceptable, and expressions skip that check.
    if (type < 0 ||
        (!expression && !frBarCodeValueProblem(static_cast<uint8_t>(type), ckCheckSum->isChecked(),
                                               text::QStringToCp936(code))
                             .empty())) {
        ShowErrorBox(this, frsBarCodeError);
        M1->setFocus();
        return;
    }
    // A zoom the object could not paint is refused here, before anything changes.
    double zoom = 1;
    if (!ReadZoom(*eZoom, zoom)) {
        ShowErrorBox(this, frsBarCodeBadZoom);
        eZoom->setFocus();
        return;
    }
    accept();
}

bool frEditBarCode(TfrBarCodeView& view) {
    TfrBarCodeForm form;
    form.FillFrom(view);
    // The view is written only after OK, and the undo step is recorded first so that it captures
    // the old settings.
    if (form.exec() != QDialog::Accepted) return false;
    if (const auto& undo = DesignerEditorHooks().RecordEditUndo) undo();
    form.ApplyTo(view);
    return true;
}

void InstallBarCodeEditor() {
    DesignerEditorHooks().EditBarCodeHook = [](TfrView& view) {
        // Views of any other kind are ignored by the hook.
        if (auto* barcode = dynamic_cast<TfrBarCodeView*>(&view)) frEditBarCode(*barcode);
    };
}

void TfrBarCodeForm::UpdateAtPrinter() {
    // A scratch view filled from the controls, so the label reflects unsaved edits and the edited
    // view stays untouched.
    TfrBarCodeView view;
    ApplyTo(view);
    std::string value = rtl::Trim(view.Memo.Count() > 0 ? view.Memo[0] : std::string());
    // An expression's value is not known here: a typical one of the type.
    if (value.empty() || value[0] == '[') value = frBarCodePlaceholder(view.BarType);
    TfrPrinter& printer = ReportPrinter();
    print::DeviceCaps caps;
    int dpi = 203; // a file is checked as a thermal label printer prints it
    bool thermal = true;
    std::string name = "PDF";
    // The real printer's horizontal resolution is used only when the report printer is not
    // virtual, has a system printer that reports caps, and gives a positive dpi. Otherwise the 203
    // dpi thermal defaults and the name "PDF" stay.
    if (!printer.IsVirtual() && printer.SystemPrinter && printer.SystemPrinter->Caps(caps) &&
        caps.logPixelsX > 0) {
        dpi = caps.logPixelsX;
        thermal = printer.SystemPrinter->IsLabelPrinter();
        name = printer.DeviceName;
    }
    const std::optional<TfrBarCodeGeometry> g = frBarCodeGeometryAt(view, value, dpi, thermal);
    // The geometry is kept whether present or not, so geometry_ is empty whenever the label is
    // blank.
    geometry_ = g;
    if (!g) {
        // Without a geometry the label and its tip are both cleared.
        AtPrinterLabel->clear();
        AtPrinterLabel->setToolTip({});
        return;
    }
    const auto mm = [](double v, int decimals) { return QString::number(v, 'f', decimals); };
    QString tip = Res(frsBarCodeAtPrinter)
                      .arg(text::Cp936ToQString(name))
                      .arg(dpi)
                      .arg(mm(g->ModuleMm, 3), mm(g->LengthMm, 1));
    // Module size to 3 decimals times the module count, then the length to 1 decimal on the second
    // line, e.g. "0.250 mm × 95" over "23.8 mm".
    AtPrinterLabel->setText(QStringLiteral("%1 mm × %2\n%3 mm")
                                .arg(mm(g->ModuleMm, 3))
                                .arg(g->Modules)
                                .arg(mm(g->LengthMm, 1)));
    // The below-minimum note goes only into the tooltip, naming the symbology and its minimum
    // module size.
    if (g->BelowMinimum())
        tip += QLatin1Char('\n') + Res(frsBarCodeBelowMinimum)
                                       .arg(QString::fromStdString(g->Symbology))
                                       .arg(mm(g->MinimumMm, 3));
    // Red text marks a module below the minimum or an inexact geometry; otherwise the style sheet
    // is cleared back to the default colour.
    AtPrinterLabel->setStyleSheet(g->BelowMinimum() || !g->Exact ? QStringLiteral("color: #c00000;")
                                                                 : QString());
    AtPrinterLabel->setToolTip(tip);
}
