#pragma once
// An edit field with a small button at its right end, for fields whose
// button opens a picker (the expression builder, a field list). Enter and Esc
// in the field still reach the dialog's default and cancel buttons.

#include <QImage>
#include <QLineEdit>

namespace ui {

class TfrSpeedButton;

class TfrComboEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TfrComboEdit(QWidget* parent = nullptr);

    const QImage& Glyph() const;
    void SetGlyph(const QImage& glyph);
    bool ButtonEnabled() const;
    void SetButtonEnabled(bool enabled);
    QString ButtonHint() const;
    void SetButtonHint(const QString& hint);
    TfrSpeedButton* Button() const { return button_; }

signals:
    // The button was clicked; the field has the focus by then.
    void ButtonClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PlaceButton();

    QWidget* panel_;
    TfrSpeedButton* button_;
};

// The three dots of a picker button.
QImage EllipsisGlyph();

} // namespace ui
