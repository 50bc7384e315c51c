// The colour palette: each button's colour, no colour, the colour dialog
// (chosen and cancelled) and showing a colour that is not in the palette.

#include "platform/ui/color_selector.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/speed_button.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using ui::TColorSelector;

namespace {

// A shown 200x200 window holding the selector, with a spy that records each colour ColorSelected
// reports.
struct Selector {
    QWidget window;
    // Declared after window, so the parent exists when the selector is built; the strings are the
    // no-colour and other captions checked below.
    TColorSelector* selector =
        new TColorSelector(&window, QStringLiteral("透明"), QStringLiteral("其它..."));
    QSignalSpy selected{selector, &TColorSelector::ColorSelected};

    Selector() {
        window.resize(200, 200);
        window.show();
    }
    // Clears the colour-dialog hook so a fake dialog set in one test never answers in another.
    ~Selector() { ui::TestHooks().chooseColor = nullptr; }
    void Click(int index) {
        // The selector hides itself after a pick, so it is shown again before each click.
        selector->show();
        QTest::mouseClick(selector->Button(index), Qt::LeftButton);
    }
};

} // namespace

TEST(ColorSelector, PaletteButtonsGiveTheirColours) {
    // 0x00BBGGRR, in palette order.
    const gdi::TColor expected[16] = {0xFFFFFF, 0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                      0x800080, 0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00,
                                      0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
    Selector s;
    // 96 wide is a 4-pixel margin on each side of four 22-pixel buttons.
    EXPECT_EQ(s.selector->size(), QSize(96, 132));
    for (int i = 0; i < 16; ++i) {
        ui::TfrSpeedButton* button = s.selector->Button(i);
        // A 4x4 grid of 22-pixel buttons inside a 4-pixel margin: index 5 is at (4 + 22, 4 + 22) =
        // (26, 26).
        EXPECT_EQ(button->geometry(), QRect(4 + 22 * (i % 4), 4 + 22 * (i / 4), 22, 22));
        s.Click(i);
        EXPECT_EQ(s.selector->SelectedColor(), expected[i]) << i;
        ASSERT_EQ(s.selected.count(), 1);
        EXPECT_EQ(s.selected.takeFirst().at(0).value<gdi::TColor>(), expected[i]);
        EXPECT_FALSE(s.selector->isVisible());
        // The clicked button stays down as the current choice.
        EXPECT_TRUE(button->Down());
    }
    s.Click(TColorSelector::kNoColorIndex);
    EXPECT_EQ(s.selector->Button(TColorSelector::kNoColorIndex)->Caption(), QStringLiteral("透明"));
    // 0x1FFFFFFF stands for no colour; it lies above 0x00FFFFFF, the largest 0x00BBGGRR colour.
    EXPECT_EQ(s.selector->SelectedColor(), 0x1FFFFFFFu);
    EXPECT_EQ(s.selected.count(), 1);
}

TEST(ColorSelector, OtherOpensTheColourDialog) {
    Selector s;
    s.Click(3); // green
    s.selected.clear();
    QColor offered;
    // The fake dialog records the colour it is offered and answers with RGB 12, 34, 56.
    ui::TestHooks().chooseColor = [&](const QColor& initial) -> std::optional<QColor> {
        offered = initial;
        return QColor(0x12, 0x34, 0x56);
    };
    EXPECT_EQ(s.selector->OtherButton()->Caption(), QStringLiteral("其它..."));
    s.Click(TColorSelector::kOtherIndex);
    // The dialog starts from the current colour, green 0x008000 from button 3.
    EXPECT_EQ(offered, QColor(0, 0x80, 0));
    // RGB 12, 34, 56 in 0x00BBGGRR order gives 0x563412.
    EXPECT_EQ(s.selector->SelectedColor(), 0x563412u);
    ASSERT_EQ(s.selected.count(), 1);
    EXPECT_FALSE(s.selector->isVisible());

    // Cancelled: hidden, nothing told, the colour kept.
    s.selected.clear();
    ui::TestHooks().chooseColor = [](const QColor&) -> std::optional<QColor> {
        return std::nullopt;
    };
    s.Click(TColorSelector::kOtherIndex);
    EXPECT_EQ(s.selected.count(), 0);
    // Cancelling keeps the colour from the earlier choice.
    EXPECT_EQ(s.selector->SelectedColor(), 0x563412u);
    EXPECT_FALSE(s.selector->isVisible());
}

TEST(ColorSelector, ShowColorLatchesItsButtonOrPaintsASwatch) {
    Selector s;
    s.selector->ShowColor(0x0000FF); // red, index 10
    EXPECT_TRUE(s.selector->Button(10)->Down());
    EXPECT_TRUE(s.selector->OtherButton()->Glyph().isNull());

    // Off the palette: red stays latched, the swatch goes on OtherButton.
    s.selector->ShowColor(0x123456);
    EXPECT_TRUE(s.selector->Button(10)->Down());
    const QImage swatch = s.selector->OtherButton()->Glyph();
    // The swatch image is 12 by 13 pixels; pixel (5, 5) is inside its filled area.
    ASSERT_EQ(swatch.size(), QSize(12, 13));
    EXPECT_EQ(QColor(swatch.pixel(5, 5)), QColor(0x56, 0x34, 0x12));

    s.selector->ShowColor(0x1FFFFFFF); // no colour
    EXPECT_TRUE(s.selector->Button(TColorSelector::kNoColorIndex)->Down());
    // Showing no colour latches its own button and releases red's.
    EXPECT_FALSE(s.selector->Button(10)->Down());
    EXPECT_TRUE(s.selector->OtherButton()->Glyph().isNull());
}
