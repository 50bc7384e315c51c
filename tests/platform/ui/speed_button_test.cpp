// The speed button as an operator meets it: latching groups, glyph strips,
// and what it paints (grey until hovered, embossed when disabled, checkered
// while latched).

#include "platform/ui/bevel.h"
#include "platform/ui/speed_button.h"

#include <QEnterEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ui::TButtonState;
using ui::TfrSpeedButton;

namespace {

void Hover(TfrSpeedButton& button, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&button, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
    }
}

bool IsGrey(QRgb c) {
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

// A 16 x 16 glyph: a red square on a white field whose lower-left pixel
// makes white the transparent colour.
QImage RedSquare(int images = 1) {
    QImage glyph(16 * images, 16, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    for (int i = 0; i < images; ++i)
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x) glyph.setPixel(16 * i + x, y, qRgb(255, 0, 0));
    return glyph;
}

} // namespace

TEST(SpeedButton, GroupsLatchAndAllowAllUp) {
    struct Case {
        std::string name;
        bool allowAllUp;
        std::vector<int> clicks; // button indexes; -1: pressed on 0, released outside
        std::vector<bool> down;  // of buttons 0, 1 and 2 afterwards
    };
    const std::vector<Case> cases = {
        {"one click latches", false, {0}, {true, false, false}},
        {"another releases the first", false, {0, 1}, {false, true, false}},
        {"a latched button stays down without AllowAllUp", false, {1, 1}, {false, true, false}},
        {"with AllowAllUp it comes up again", true, {1, 1}, {false, false, false}},
        {"a release elsewhere changes nothing", false, {-1}, {false, false, false}},
        {"a button of another group is left alone", false, {0, 2}, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        std::vector<TfrSpeedButton*> buttons;
        for (int i = 0; i < 3; ++i) {
            auto* b = new TfrSpeedButton(&parent);
            b->move(30 * i, 0);
            b->SetGroupIndex(i < 2 ? 1 : 2);
            buttons.push_back(b);
        }
        buttons[0]->SetAllowAllUp(c.allowAllUp); // the group takes it
        parent.show();
        int clicked = 0;
        QObject::connect(buttons[0], &TfrSpeedButton::clicked, [&] { ++clicked; });
        for (int click : c.clicks) {
            if (click < 0) {
                QTest::mousePress(buttons[0], Qt::LeftButton);
                QTest::mouseRelease(buttons[0], Qt::LeftButton, {}, QPoint(200, 200));
            } else {
                QTest::mouseClick(buttons[static_cast<size_t>(click)], Qt::LeftButton);
            }
        }
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(buttons[i]->Down(), c.down[i]) << "button " << i;
        EXPECT_EQ(buttons[1]->AllowAllUp(), c.allowAllUp);
        if (c.clicks == std::vector<int>{-1}) {
            EXPECT_EQ(clicked, 0);
        }
    }
}

TEST(SpeedButton, DownNeedsAGroup) {
    QWidget parent;
    TfrSpeedButton button(&parent);
    int clicked = 0;
    QObject::connect(&button, &TfrSpeedButton::clicked, [&] { ++clicked; });
    button.SetDown(true);
    EXPECT_FALSE(button.Down());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.Down());
    EXPECT_EQ(clicked, 1);
    // Joining a group makes it latchable; setting Down in code releases
    // the rest of the group.
    TfrSpeedButton other(&parent);
    button.SetGroupIndex(3);
    other.SetGroupIndex(3);
    other.SetDown(true);
    button.SetDown(true);
    EXPECT_TRUE(button.Down());
    EXPECT_FALSE(other.Down());
    // A double click on a down button is told as such.
    int doubleClicks = 0;
    QObject::connect(&button, &TfrSpeedButton::DblClick, [&] { ++doubleClicks; });
    QTest::mouseDClick(&other, Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 0);
    QTest::mouseDClick(&button, Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 1);
}

TEST(SpeedButton, GlyphStripGivesTheImageCount) {
    struct Case {
        QSize size;
        int before;
        int after;
    };
    const std::vector<Case> cases = {
        {{64, 16}, 1, 4}, {{80, 16}, 1, 1}, {{48, 16}, 1, 3},
        {{16, 16}, 3, 1}, {{20, 16}, 2, 2}, // not a multiple of its height: the count stays
    };
    for (const Case& c : cases) {
        TfrSpeedButton button;
        button.SetNumGlyphs(c.before);
        QImage glyph(c.size, QImage::Format_RGB32);
        glyph.fill(Qt::white);
        button.SetGlyph(glyph);
        EXPECT_EQ(button.NumGlyphs(), c.after) << c.size.width() << "x" << c.size.height();
    }
    TfrSpeedButton button;
    button.SetNumGlyphs(7);
    EXPECT_EQ(button.NumGlyphs(), 4);
    button.SetNumGlyphs(0);
    EXPECT_EQ(button.NumGlyphs(), 4);
    button.SetMargin(-5);
    EXPECT_EQ(button.Margin(), -1);
}

TEST(SpeedButton, FlatGlyphIsGreyUntilTheMouseIsOver) {
    QWidget parent;
    TfrSpeedButton button(&parent);
    button.SetFlat(true);
    button.SetGlyph(RedSquare());
    parent.show();
    ASSERT_EQ(button.DrawingState(), TButtonState::bsInactive);
    QImage shot = button.grab().toImage();
    EXPECT_TRUE(IsGrey(shot.pixel(11, 11))) << std::hex << shot.pixel(11, 11);

    Hover(button, true);
    EXPECT_TRUE(button.MouseInside());
    EXPECT_EQ(button.DrawingState(), TButtonState::bsUp);
    shot = button.grab().toImage();
    EXPECT_EQ(shot.pixel(11, 11), qRgb(255, 0, 0));

    Hover(button, false);
    EXPECT_FALSE(button.MouseInside());
    button.SetGrayedInactive(false);
    EXPECT_EQ(button.DrawingState(), TButtonState::bsUp);
}

TEST(SpeedButton, DisabledGlyphIsEmbossedOrTakenFromTheStrip) {
    QWidget parent;
    TfrSpeedButton button(&parent);
    button.SetGlyph(RedSquare());
    button.setEnabled(false);
    ASSERT_EQ(button.DrawingState(), TButtonState::bsDisabled);
    const QRgb highlight = ui::ButtonHighlight(button.palette()).rgb();
    const QRgb shadow = ui::ButtonShadow(button.palette()).rgb();
    QImage image = button.GlyphImage(TButtonState::bsDisabled);
    EXPECT_EQ(image.pixel(5, 5), shadow);      // the shape
    EXPECT_EQ(image.pixel(12, 12), highlight); // its copy one pixel down and right
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);   // the field stays clear

    // A strip with a disabled image: white and grey turn to the 3-D colours.
    QImage strip = RedSquare(2);
    strip.setPixel(16 + 5, 5, qRgb(0x80, 0x80, 0x80));
    strip.setPixel(16 + 6, 5, qRgb(0xFF, 0xFF, 0xFF));
    strip.setPixel(16 + 7, 5, qRgb(0, 0, 0xFF));
    strip.setPixel(0, 15, qRgb(0, 255, 0)); // the transparent colour: lower-left
    strip.setPixel(16 + 1, 1, qRgb(0, 255, 0));
    button.SetGlyph(strip);
    ASSERT_EQ(button.NumGlyphs(), 2);
    image = button.GlyphImage(TButtonState::bsDisabled);
    EXPECT_EQ(image.pixel(5, 5), shadow);
    EXPECT_EQ(image.pixel(6, 5), highlight);
    EXPECT_EQ(image.pixel(7, 5), qRgb(0, 0, 0xFF));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
}

TEST(SpeedButton, LatchedFlatButtonHasACheckeredFace) {
    QWidget parent;
    TfrSpeedButton button(&parent);
    button.SetFlat(true);
    button.SetGroupIndex(1);
    button.SetDown(true);
    parent.show();
    const QImage shot = button.grab().toImage();
    const QRgb face = ui::ButtonFace(button.palette()).rgb();
    const QRgb white = qRgb(255, 255, 255);
    // Away from the frame: white where x and y are both even or both odd.
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            EXPECT_EQ(shot.pixel(x, y), (x % 2) == (y % 2) ? white : face) << x << "," << y;
    // Hovered, it shows its raised-in frame on a plain face.
    Hover(button, true);
    EXPECT_EQ(button.grab().toImage().pixel(5, 4), face);
}
