#pragma once
// The colour palette the colour buttons drop down: 16 colours, "no colour"
// and "other..." (the colour dialog). Its captions come from the caller's
// string table.

#include "platform/gdi/colors.h"

#include <QFrame>
#include <array>

namespace ui {

class TfrSpeedButton;

class TColorSelector : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPaletteSize = 16;
    static constexpr int kNoColorIndex = 16;
    static constexpr int kOtherIndex = 17;
    static const std::array<gdi::TColor, kPaletteSize> Palette;

    // `noColorCaption` names the button for no colour ("透明"),
    // `otherCaption` the one that opens the colour dialog ("其它...").
    TColorSelector(QWidget* parent, const QString& noColorCaption, const QString& otherCaption);

    gdi::TColor SelectedColor() const { return selectedColor_; }
    // Latches the button of that colour; a colour outside the palette is
    // shown as a swatch on OtherButton instead.
    void ShowColor(gdi::TColor color);
    // Buttons 0-15 hold the palette, 16 no colour, 17 is OtherButton.
    TfrSpeedButton* Button(int index) const;
    TfrSpeedButton* OtherButton() const { return buttons_[kOtherIndex]; }

signals:
    void ColorSelected(gdi::TColor color);

private:
    void ButtonClick(int index);

    std::array<TfrSpeedButton*, kOtherIndex + 1> buttons_{};
    gdi::TColor selectedColor_ = gdi::clBlack;
};

} // namespace ui
