/*
 * Builds a drop-down frame of 18 speed buttons in one group: 16 colour swatches in a 4-by-4 grid,
 * then a no-colour button and an other button below them. Each click reaches ButtonClick with that
 * button's index, which sets selectedColor_, hides the frame and emits ColorSelected. ShowColor
 * works the other way round: it latches the button that matches a given colour, or puts a swatch
 * of it on the other button.
 */
#include "platform/ui/color_selector.h"

#include "platform/ui/bevel.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/speed_button.h"

#include <QPainter>

namespace ui {

const std::array<gdi::TColor, TColorSelector::kPaletteSize> TColorSelector::Palette = {
    gdi::clWhite,  gdi::clBlack, gdi::clMaroon,  gdi::clGreen,  gdi::clOlive, gdi::clNavy,
    gdi::clPurple, gdi::clTeal,  gdi::clGray,    gdi::clSilver, gdi::clRed,   gdi::clLime,
    gdi::clYellow, gdi::clBlue,  gdi::clFuchsia, gdi::clAqua};

namespace {

// The grid ends at 4 + 22 * 4 = 92, which is where the no-colour button is placed.
constexpr int kCell = 22;

// A swatch: a rectangle of the colour outlined in button shadow, on button face.
QImage Swatch(QSize size, int side, gdi::TColor color, const QPalette& palette) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(ButtonFace(palette));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, side, side), gdi::ToQColor(color));
    p.setPen(ButtonShadow(palette));
    p.drawRect(QRect(0, 0, side - 1, side - 1));
    return image;
}

} // namespace

TColorSelector::TColorSelector(QWidget* parent, const QString& noColorCaption,
                               const QString& otherCaption)
    : QFrame(parent) {
    setObjectName(QStringLiteral("ColorSelector"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    resize(96, 132);
    for (int index = 0; index <= kOtherIndex; ++index) {
        auto* button = new TfrSpeedButton(this);
        button->SetFlat(true);
        button->SetGroupIndex(1);
        button->SetGrayedInactive(false);
        button->SetTag(index);
        if (index < kPaletteSize) {
            // Index 5, for example, sits in column 1 and row 1, at x = y = 4 + 22 = 26.
            button->setGeometry(4 + kCell * (index % 4), 4 + kCell * (index / 4), kCell, kCell);
            button->SetGlyph(
                Swatch(QSize(16, 17), 16, Palette[static_cast<size_t>(index)], palette()));
            button->setObjectName(QStringLiteral("ColorButton%1").arg(index));
        } else if (index == kNoColorIndex) {
            button->setGeometry(4, 92, 88, 18);
            button->SetCaption(noColorCaption);
            button->setObjectName(QStringLiteral("NoColorButton"));
        } else {
            button->setGeometry(4, 110, 88, 18);
            button->SetCaption(otherCaption);
            button->setObjectName(QStringLiteral("OtherButton"));
        }
        // Each lambda captures `index` by value, so it reports its own button. The tag set above
        // does not feed into this.
        connect(button, &TfrSpeedButton::clicked, this, [this, index] { ButtonClick(index); });
        buttons_[static_cast<size_t>(index)] = button;
    }
}

TfrSpeedButton* TColorSelector::Button(int index) const {
    return index >= 0 && index <= kOtherIndex ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void TColorSelector::ButtonClick(int index) {
    if (index < kPaletteSize) {
        selectedColor_ = Palette[static_cast<size_t>(index)];
    } else if (index == kNoColorIndex) {
        selectedColor_ = gdi::clNone;
    } else {
        // The frame is hidden before the modal dialog opens. On cancel it stays hidden,
        // selectedColor_ keeps its old value and no signal is emitted.
        hide();
        // The dialog opens on the colour last selected.
        const auto chosen = ChooseColor(parentWidget(), gdi::ToQColor(selectedColor_));
        if (!chosen) return; // cancelled: nothing more
        selectedColor_ = gdi::FromQColor(*chosen);
    }
    hide();
    emit ColorSelected(selectedColor_);
}

void TColorSelector::ShowColor(gdi::TColor color) {
    // If no palette entry matches, no button is latched here.
    int found = -1;
    for (int index = 0; index < kPaletteSize; ++index)
        if (Palette[static_cast<size_t>(index)] == color) found = index;
    // clNone wins over any palette match and latches the no-colour button.
    if (color == gdi::clNone) found = kNoColorIndex;
    if (found >= 0) {
        buttons_[static_cast<size_t>(found)]->SetDown(true);
        // A matched colour clears any swatch left on the other button by an earlier unmatched
        // colour.
        OtherButton()->SetGlyph(QImage());
    } else {
        OtherButton()->SetGlyph(Swatch(QSize(12, 13), 12, color, palette()));
    }
}

} // namespace ui
