#pragma once
// The 2-D code object's editor: the text (expressions from the picker), the
// symbology, error correction, size, module, quiet zone, the text under
// GS1-128's bars, the colour and the rotation, with a live preview of the
// symbol and the reason when the text cannot be encoded.

#include "platform/gdi/colors.h"

#include <QDialog>
#include <QImage>
#include <string>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TfrCode2DView;

class TfrCode2DForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrCode2DForm(QWidget* parent = nullptr);

    // The dialog's controls as the object holds them.
    void FillFrom(const TfrCode2DView& view);
    // The choices into the object (the dialog has checked them on OK).
    void ApplyTo(TfrCode2DView& view) const;

    QLabel* Label1;
    QPlainTextEdit* M1;
    QToolButton* bExpr; // the expression picker
    QLabel* Label2;
    QComboBox* cbType;
    QGroupBox* GroupBox1;
    QLabel* Label3;
    QComboBox* cbLevel; // "auto", then the symbology's levels
    QLabel* Label4;
    QComboBox* cbSize; // "auto", then the symbology's fixed sizes
    QLabel* Label5;
    QDoubleSpinBox* eModule;
    QLabel* Label7;
    QLabel* Label6;
    QSpinBox* eQuiet;
    QCheckBox* ckShowText;
    QPushButton* bColor;
    QGroupBox* GroupBox2;
    QRadioButton* RB1;
    QRadioButton* RB2;
    QRadioButton* RB3;
    QRadioButton* RB4;
    QGroupBox* GroupBox3;
    QLabel* Preview;
    QLabel* lbProblem; // why the text cannot be encoded; empty when it can
    QPushButton* bOk;
    QPushButton* bCancel;

    void ExprBtnClick();
    void ColorBtnClick();
    // Refills the level and size lists for the chosen symbology and gives
    // it the quiet zone its standard asks for.
    void cbTypeChange();
    // Closes with OK only when the text (unless it holds expressions) can be
    // encoded with the chosen options.
    void bOkClick();

    // The text as the object stores it (CP936, lines joined by CR LF).
    std::string Text() const;
    gdi::TColor Color() const { return color_; }
    // What the preview shows now.
    const QImage& PreviewImage() const { return preview_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillLists(int level, int size);
    void UpdatePreview();
    void ShowColor();

    gdi::TColor color_ = gdi::clBlack;
    QImage preview_;
    bool filling_ = false;
};

// Runs the editor on the object; on OK records an undo step with the
// designer and stores the choices. True when confirmed.
bool frEditCode2D(TfrCode2DView& view);
// Makes 2-D code objects open this editor (DesignerEditorHooks().EditCode2DHook).
void InstallCode2DEditor();
