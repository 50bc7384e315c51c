/*
 * A fixed-size dialog that edits a 2-D code object's settings, with a live preview and a line that
 * states why the value cannot be encoded. frEditCode2D loads the view with FillFrom and runs the
 * dialog modally; on OK it records an undo step and writes back with ApplyTo. The filling_ flag
 * guards each rebuild of the controls, so the change signals they raise neither carry over the
 * level and size nor redraw a half-built preview; the caller redraws once at the end. In the level
 * combo the item index is the level itself, while the size combo carries each size as item data;
 * Auto is item 0 in both and stands for 0.
 */
#include "report/barcode/code2d_form.h"

#include "platform/gdi/qpainter_canvas.h"
#include "platform/rtl/string_list.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/placement.h"
#include "report/barcode/code2d_view.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

namespace {

using ui::Place;
using ui::PlaceLabel;

// Resource strings are CP936, so every caption passes through here to become a QString.
QString Res(int id) {
    return text::Cp936ToQString(LoadResourceString(id));
}

// The preview's size, and the height of GS1-128's text in it.
constexpr int kPreviewSide = 152;
constexpr int kPreviewText = 10;

} // namespace

TfrCode2DForm::TfrCode2DForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName("frCode2DForm");
    setWindowTitle(Res(frsCode2DEditorCaption));
    setFixedSize(520, 390);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    Label1 = PlaceLabel(this, "Label1", Res(frsCode2DTextLabel), 8, 8);
    M1 = Place(new QPlainTextEdit(this), "M1", 8, 24, 300, 64);
    M1->setTabChangesFocus(true);
    Label1->setBuddy(M1);
    bExpr = Place(new QToolButton(this), "bExpr", 312, 24, 24, 24);
    bExpr->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    bExpr->setToolTip(Res(frsBarCodeInsertExpression));

    Label2 = PlaceLabel(this, "Label2", Res(frsCode2DTypeLabel), 8, 96);
    cbType = Place(new QComboBox(this), "cbType", 8, 112, 328, 22);
    Label2->setBuddy(cbType);
    // Items are added in table order, so a combo index is a TfrCode2DType value, which ApplyTo,
    // UpdatePreview and bOkClick rely on.
    for (const TfrCode2DTypeInfo& info : Code2DTypeTable)
        cbType->addItem(QString::fromLatin1(info.Name));

    GroupBox1 = Place(new QGroupBox(Res(frsBarCodeOptions), this), "GroupBox1", 8, 142, 328, 150);
    Label3 = PlaceLabel(GroupBox1, "Label3", Res(frsCode2DLevelLabel), 8, 22);
    cbLevel = Place(new QComboBox(GroupBox1), "cbLevel", 120, 18, 200, 22);
    Label3->setBuddy(cbLevel);
    Label4 = PlaceLabel(GroupBox1, "Label4", Res(frsCode2DSizeLabel), 8, 48);
    cbSize = Place(new QComboBox(GroupBox1), "cbSize", 120, 44, 200, 22);
    Label4->setBuddy(cbSize);
    Label5 = PlaceLabel(GroupBox1, "Label5", Res(frsCode2DModuleLabel), 8, 74);
    eModule = Place(new QDoubleSpinBox(GroupBox1), "eModule", 120, 70, 80, 22);
    eModule->setRange(0, frMaxCode2DModule);
    eModule->setDecimals(3);
    eModule->setSingleStep(0.05);
    Label5->setBuddy(eModule);
    Label7 = PlaceLabel(GroupBox1, "Label7", Res(frsCode2DFitObject), 206, 74);
    Label6 = PlaceLabel(GroupBox1, "Label6", Res(frsCode2DQuietLabel), 8, 100);
    eQuiet = Place(new QSpinBox(GroupBox1), "eQuiet", 120, 96, 80, 22);
    eQuiet->setRange(0, frMaxCode2DQuietZone);
    Label6->setBuddy(eQuiet);
    ckShowText =
        Place(new QCheckBox(Res(frsCode2DShowText), GroupBox1), "ckShowText", 8, 124, 160, 18);
    bColor = Place(new QPushButton(Res(frsCode2DColor), GroupBox1), "bColor", 206, 120, 114, 24);

    GroupBox2 = Place(new QGroupBox(Res(frsBarCodeRotation), this), "GroupBox2", 8, 298, 328, 44);
    RB1 = Place(new QRadioButton(QStringLiteral("0"), GroupBox2), "RB1", 8, 18, 57, 18);
    RB2 = Place(new QRadioButton(QStringLiteral("90"), GroupBox2), "RB2", 80, 18, 57, 18);
    RB3 = Place(new QRadioButton(QStringLiteral("180"), GroupBox2), "RB3", 152, 18, 57, 18);
    RB4 = Place(new QRadioButton(QStringLiteral("270"), GroupBox2), "RB4", 224, 18, 57, 18);
    RB1->setChecked(true);

    GroupBox3 = Place(new QGroupBox(Res(frsCode2DPreview), this), "GroupBox3", 344, 8, 168, 184);
    Preview = Place(new QLabel(GroupBox3), "Preview", 8, 22, kPreviewSide, kPreviewSide);
    lbProblem = Place(new QLabel(this), "lbProblem", 344, 198, 168, 144);
    lbProblem->setWordWrap(true);
    lbProblem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbProblem->setStyleSheet(QStringLiteral("color: #C00000"));

    bOk = Place(new QPushButton(Res(frsOkButton), this), "bOk", 352, 356, 75, 25);
    bOk->setDefault(true);
    bCancel = Place(new QPushButton(Res(frsCancelButton), this), "bCancel", 437, 356, 75, 25);

    setTabOrder(M1, bExpr);
    setTabOrder(bExpr, cbType);
    setTabOrder(cbType, cbLevel);
    setTabOrder(cbLevel, cbSize);
    setTabOrder(cbSize, eModule);
    setTabOrder(eModule, eQuiet);
    setTabOrder(eQuiet, ckShowText);
    setTabOrder(ckShowText, bColor);
    setTabOrder(bColor, RB1);
    setTabOrder(RB1, bOk);
    setTabOrder(bOk, bCancel);

    // The defaults are QR Code, with Auto level and size and QR's own quiet zone; FillFrom
    // replaces them when an existing object is edited.
    cbType->setCurrentIndex(c2dQRCode);
    FillLists(0, 0);
    eModule->setValue(0.5);
    eQuiet->setValue(Code2DTypeTable[c2dQRCode].QuietZone);
    ckShowText->setChecked(true);
    ShowColor();

    connect(bExpr, &QToolButton::clicked, this, &TfrCode2DForm::ExprBtnClick);
    connect(bColor, &QPushButton::clicked, this, &TfrCode2DForm::ColorBtnClick);
    connect(cbType, &QComboBox::currentIndexChanged, this, &TfrCode2DForm::cbTypeChange);
    connect(bOk, &QPushButton::clicked, this, &TfrCode2DForm::bOkClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The preview follows every change.
    const auto update = [this] { UpdatePreview(); };
    connect(M1, &QPlainTextEdit::textChanged, this, update);
    connect(cbLevel, &QComboBox::currentIndexChanged, this, update);
    connect(cbSize, &QComboBox::currentIndexChanged, this, update);
    connect(eQuiet, &QSpinBox::valueChanged, this, update);
    connect(ckShowText, &QCheckBox::toggled, this, update);
    for (QRadioButton* rb : {RB1, RB2, RB3, RB4}) connect(rb, &QRadioButton::toggled, this, update);
    UpdatePreview();
}

void TfrCode2DForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus moves to the text once the dialog is visible, so typing starts there.
    M1->setFocus();
}

void TfrCode2DForm::FillLists(int level, int size) {
    // With no symbology selected (index -1, set by FillFrom for a stored value outside the table),
    // the lists are built for the first entry, QR Code.
    const int type = std::max(0, cbType->currentIndex());
    const TfrCode2DTypeInfo& info = Code2DTypeTable[type];
    filling_ = true;
    cbLevel->clear();
    cbLevel->addItem(Res(frsCode2DAuto));
    for (int l = 1; l <= info.ErrorLevels; ++l)
        cbLevel->addItem(QString::fromLatin1(frCode2DLevelName(static_cast<uint8_t>(type), l)));
    // A level the new symbology lacks falls back to Auto: PDF417's level 5 stays, but on QR, which
    // has 4 levels, it becomes Auto.
    cbLevel->setCurrentIndex(level >= 1 && level <= info.ErrorLevels ? level : 0);
    cbLevel->setEnabled(info.ErrorLevels > 0);
    cbSize->clear();
    cbSize->addItem(Res(frsCode2DAuto));
    if (info.MinSize > 0)
        for (int s = info.MinSize; s <= info.MaxSize; ++s)
            cbSize->addItem(QString::fromLatin1(frCode2DSizeName(static_cast<uint8_t>(type), s)),
                            s);
    // Size s sits at index s - MinSize + 1, so rectangular Data Matrix size 27 is index 3. A size
    // of 0 or outside the range selects Auto.
    const int sizeIndex =
        size >= info.MinSize && size <= info.MaxSize && size > 0 ? size - info.MinSize + 1 : 0;
    cbSize->setCurrentIndex(sizeIndex);
    cbSize->setEnabled(info.MinSize > 0);
    // Only a linear symbology draws readable text, so the box is enabled only for one.
    ckShowText->setEnabled(info.Linear);
    filling_ = false;
}

void TfrCode2DForm::cbTypeChange() {
    // Ignored while FillFrom sets the stored symbology, so loading an object keeps its stored
    // quiet zone, level and size.
    if (filling_) return;
    const int type = cbType->currentIndex();
    if (type < 0) return;
    // The same level and size where the new symbology has them.
    filling_ = true;
    // The quiet zone resets to the new symbology's standard. The guard stops the spin box's signal
    // from drawing a preview before the lists match the new type.
    eQuiet->setValue(Code2DTypeTable[type].QuietZone);
    filling_ = false;
    // Level and size carry over where the new symbology has them. QR size 10 becomes Data Matrix
    // size 10 (32x32), but QR size 30 is beyond Data Matrix's 24 and falls back to Auto.
    FillLists(cbLevel->currentIndex(), cbSize->currentData().toInt());
    UpdatePreview();
}

void TfrCode2DForm::FillFrom(const TfrCode2DView& view) {
    // Guarded so that setting the text and the type neither redraws nor runs cbTypeChange; the
    // setters after the guard redraw freely.
    filling_ = true;
    QStringList lines;
    for (int i = 0; i < view.Memo.Count(); ++i) lines << text::Cp936ToQString(view.Memo[i]);
    M1->setPlainText(lines.join(QLatin1Char('\n')));
    // A symbology outside the list (a damaged file) selects nothing: OK then
    // asks for one instead of storing a number that names none.
    cbType->setCurrentIndex(view.Symbology < Code2DTypeCount ? view.Symbology : -1);
    filling_ = false;
    FillLists(view.ErrorLevel, view.SymbolSize);
    eModule->setValue(view.ModuleSize);
    eQuiet->setValue(view.QuietZone);
    ckShowText->setChecked(view.ShowText);
    color_ = view.BarColor;
    ShowColor();
    // Any stored rotation other than 0, 90 or 180 is shown as 270.
    if (view.Rotation == 0)
        RB1->setChecked(true);
    else if (view.Rotation == 90)
        RB2->setChecked(true);
    else if (view.Rotation == 180)
        RB3->setChecked(true);
    else
        RB4->setChecked(true);
    UpdatePreview();
}

std::string TfrCode2DForm::Text() const {
    rtl::TStringList lines;
    lines.SetText(text::QStringToCp936(M1->toPlainText()));
    // The preview and OK both check this value, built from the edited lines by
    // TfrCode2DView::TextOf after conversion to CP936.
    return TfrCode2DView::TextOf(lines);
}

void TfrCode2DForm::ApplyTo(TfrCode2DView& view) const {
    view.Memo.SetText(Text());
    // With no symbology selected, the stored one is left unchanged.
    if (cbType->currentIndex() >= 0) view.Symbology = static_cast<uint8_t>(cbType->currentIndex());
    // The level is the combo index and the size is the item's data; Auto stores 0 for both.
    view.ErrorLevel = static_cast<uint8_t>(std::max(0, cbLevel->currentIndex()));
    view.SymbolSize = static_cast<uint16_t>(cbSize->currentData().toInt());
    view.ModuleSize = eModule->value();
    view.QuietZone = static_cast<uint8_t>(eQuiet->value());
    view.ShowText = ckShowText->isChecked();
    view.BarColor = color_;
    view.Rotation = RB1->isChecked() ? 0 : RB2->isChecked() ? 90 : RB3->isChecked() ? 180 : 270;
}

void TfrCode2DForm::ExprBtnClick() {
    const auto& choose = DesignerEditorHooks().ChooseExpression;
    if (!choose) return;
    // An empty answer inserts nothing; otherwise the expression goes in at the text cursor.
    const std::string expression = choose();
    if (!expression.empty()) M1->insertPlainText(text::Cp936ToQString(expression));
    M1->setFocus();
}

void TfrCode2DForm::ColorBtnClick() {
    const QColor chosen = QColorDialog::getColor(gdi::ToQColor(color_), this);
    // A cancelled colour dialog returns an invalid colour, and the stored colour stays unchanged.
    if (!chosen.isValid()) return;
    color_ = gdi::FromQColor(chosen);
    ShowColor();
    UpdatePreview();
}

void TfrCode2DForm::ShowColor() {
    QPixmap swatch(12, 12);
    swatch.fill(gdi::ToQColor(gdi::ColorToRGB(color_)));
    bColor->setIcon(QIcon(swatch));
}

void TfrCode2DForm::UpdatePreview() {
    // Returns while controls are being rebuilt; FillLists' callers redraw once it is done.
    if (filling_) return;
    const int type = cbType->currentIndex();
    // A fresh white image is made each time. A value frEncodeCode2D refuses leaves the preview
    // white beside the problem text, and with no symbology selected the preview stays white and
    // the problem line is cleared.
    preview_ = QImage(kPreviewSide, kPreviewSide, QImage::Format_RGB32);
    preview_.fill(Qt::white);
    QString problem;
    if (type >= 0) {
        TfrCode2DOptions o;
        o.Type = static_cast<uint8_t>(type);
        o.ErrorLevel = std::max(0, cbLevel->currentIndex());
        o.Size = cbSize->currentData().toInt();
        std::string value = Text();
        // Expressions are only known when labels are made: a sample stands in.
        if (value.find('[') != std::string::npos) value = frCode2DPlaceholder(o.Type);
        try {
            const TfrCode2DSymbol symbol = frEncodeCode2D(o, value);
            QPainter painter(&preview_);
            gdi::QPainterCanvas canvas(&painter, 96, 96);
            TfrCode2DPlacement place;
            // A 4-pixel margin on every side leaves 144 x 144 pixels for the symbol, its quiet
            // zone and its text.
            place.Target = gdi::TRect{4, 4, kPreviewSide - 4, kPreviewSide - 4};
            place.QuietZone = eQuiet->value();
            place.Rotation = RB1->isChecked()   ? 0
                             : RB2->isChecked() ? 90
                             : RB3->isChecked() ? 180
                                                : 270;
            if (ckShowText->isChecked()) {
                place.TextHeight = kPreviewText;
                place.TextGap = 2;
            }
            frDrawCode2D(canvas, frLayoutCode2D(canvas, symbol, place), gdi::clWhite, color_);
        } catch (const ECode2DError&) {
            // The message comes from frCode2DValueProblem for the same options and value, not from
            // the exception itself.
            problem = text::Cp936ToQString(frCode2DValueProblem(o, value));
        }
    }
    Preview->setPixmap(QPixmap::fromImage(preview_));
    lbProblem->setText(problem);
}

void TfrCode2DForm::bOkClick() {
    const int type = cbType->currentIndex();
    const std::string text = Text();
    std::string problem;
    // This happens only after FillFrom loaded a symbology outside the table; OK is refused until
    // the user chooses one.
    if (type < 0) {
        problem = LoadResourceString(frsCode2DBadSettings);
    } else if (text.find('[') == std::string::npos) {
        // Expressions are only known when labels are made.
        TfrCode2DOptions o;
        o.Type = static_cast<uint8_t>(type);
        o.ErrorLevel = std::max(0, cbLevel->currentIndex());
        o.Size = cbSize->currentData().toInt();
        problem = frCode2DValueProblem(o, text);
    }
    if (!problem.empty()) {
        ui::ShowMessage(this, ui::MsgKind::Error, text::Cp936ToQString(problem),
                        Res(frsErrorBoxCaption));
        // The dialog stays open with focus on the text so the value can be corrected.
        M1->setFocus();
        return;
    }
    accept();
}

bool frEditCode2D(TfrCode2DView& view) {
    TfrCode2DForm form;
    form.FillFrom(view);
    if (form.exec() != QDialog::Accepted) return false;
    // The undo step is taken before ApplyTo so it captures the object as it was. When the hook is
    // unset, no undo is recorded, and Cancel leaves the view untouched.
    if (const auto& undo = DesignerEditorHooks().RecordEditUndo) undo();
    form.ApplyTo(view);
    return true;
}

void InstallCode2DEditor() {
    // Views that are not 2-D code objects are ignored, and frEditCode2D's result is dropped.
    DesignerEditorHooks().EditCode2DHook = [](TfrView& view) {
        if (auto* code = dynamic_cast<TfrCode2DView*>(&view)) frEditCode2D(*code);
    };
}
