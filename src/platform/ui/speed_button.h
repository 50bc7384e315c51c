#pragma once
// The toolbar button of the report windows: a push or latching button that
// paints itself. Buttons of one parent that share a GroupIndex latch like
// radio buttons; a glyph strip holds the images for up, disabled, down and
// latched; a disabled single glyph is embossed; with GrayedInactive a flat
// button shows its glyph in grey until the mouse is over it; a latched flat
// button shows a checkered face.

#include <QImage>
#include <QToolButton>

namespace ui {

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// Inactive is only ever a drawing state.
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive, bsInactive };

class TfrSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TfrSpeedButton(QWidget* parent = nullptr);

    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    // Latched down; ignored with GroupIndex 0, and a down button goes up only
    // with AllowAllUp.
    bool Down() const { return isChecked(); }
    void SetDown(bool value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    // The image strip; its lower-left pixel is the transparent colour.
    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& glyph);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int value);
    bool GrayedInactive() const { return grayedInactive_; }
    void SetGrayedInactive(bool value);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return margin_; }
    void SetMargin(int value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int value);
    int Tag() const { return tag_; }
    void SetTag(int value) { tag_ = value; }

    bool MouseInside() const { return mouseInside_; }
    // The state the button is painted in now.
    TButtonState DrawingState() const;
    // The glyph image painted for a state, on the button's face colour.
    QImage GlyphImage(TButtonState state) const;

signals:
    void MouseEnter();
    void MouseLeave();
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateExclusive();
    void UpdateTracking();

    bool allowAllUp_ = false;
    int groupIndex_ = 0;
    bool flat_ = false;
    QImage glyph_;
    int numGlyphs_ = 1;
    bool grayedInactive_ = true;
    TButtonLayout layout_ = TButtonLayout::blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    int tag_ = 0;
    bool mouseInside_ = false;
};

} // namespace ui
