// Toolbar placement kept in the settings file: saved from one window and
// restored into a new one, and restored from damaged settings, which never
// leave a toolbar hidden or out of reach.

#include "dock_window.h"
#include "platform/settings/settings_store.h"
#include "report/designer/toolbar_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using settings::TRegIniFile;

namespace {

// Every store in these tests opens this same key, so a save is seen by any later TRegIniFile
// opened on it.
const QString kKey = QStringLiteral("Software\\Quorbel\\Labelprint");

class ToolbarPlacement : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        // SetUp points XDG_CONFIG_HOME at this test's own temporary folder and TearDown unsets it,
        // so a settings store that follows that variable writes only into this test's folder.
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    // The designer's layout: Standard and Text in the top dock, Objects in
    // the left one, the alignment palette in the right one.
    struct Designer {
        // Declared first because members are built in declaration order, so the window exists
        // before the bar initialisers below call AddBar on it.
        DockWindow w;
        TfrToolBar* standard = w.AddBar(w.top, "Panel2", 4, {0, 0});
        TfrToolBar* text = w.AddBar(w.top, "Panel3", 3, {200, 0});
        TfrToolBar* objects = w.AddBar(w.left, "Panel4", 5, {0, 0});
        TfrToolBar* palette = w.AddBar(w.right, "Panel5", 4, {1 - 26, 0});
    };

    QTemporaryDir home;
};

// On a screen and reachable: shown, and either inside one of its window's
// docks or floating in a window that lies on a screen.
void ExpectReachable(DockWindow& w, TfrToolBar& bar) {
    // Settle lets the layout finish before any size is read, so the checks see the geometry after
    // the restore and not from before it.
    w.Settle();
    EXPECT_TRUE(bar.IsShown());
    // A bar is never shorter than its fitted length for its state, orientation and docked or
    // floating form, so no item is cut off.
    EXPECT_GE(bar.width(), docking::FittedLength(bar.State(), bar.IsHorizontal(), !bar.Floating()));
    // The thinner side must keep one row's 26 pixels, which the 0-wide and 0-high cases test.
    EXPECT_GE(std::min(bar.width(), bar.height()), 26);
    if (bar.Floating()) {
        ASSERT_TRUE(bar.FloatingWindow());
        // The floating window must lie wholly inside the primary screen's available area; a window
        // left at the stored (-100000, 90000) would fail here.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.contains(bar.FloatingWindow()->geometry()))
            << bar.FloatingWindow()->x() << "," << bar.FloatingWindow()->y();
    } else {
        ASSERT_TRUE(bar.Dock());
        EXPECT_TRUE(bar.Dock()->rect().contains(bar.geometry()));
        // One row is 26 pixels plus 1, so 3 * 26 + 1 = 79 allows at most three rows; a horizontal
        // dock may also be up to 640 pixels longer along the window.
        EXPECT_LE(bar.Dock()->height(), 3 * 26 + 1);
        EXPECT_LE(bar.Dock()->width(), 3 * 26 + 1 + (bar.Dock()->IsHorizontal() ? 640 : 0));
    }
}

} // namespace

TEST_F(ToolbarPlacement, PlacesComeBackInANewWindow) {
    QPoint floatingAt;
    {
        Designer d;
        // Text into a second row, 40 pixels in; the alignment palette
        // floating; Objects hidden.
        d.text->DockTo(d.w.top, 40, 26);
        d.text->FitToControls();
        d.w.Settle();
        // (40, 26) is in the top dock's second row, which the restored dock height of 53 confirms
        // later.
        ASSERT_EQ(d.text->pos(), QPoint(40, 26));
        d.palette->FloatAt(320, 240);
        d.palette->SetShown(true);
        floatingAt = d.palette->FloatingWindow()->pos();
        d.objects->SetShown(false);
        // This store lives only inside the block, so it is closed before the next block opens the
        // key again to read it back.
        TRegIniFile store(kKey);
        SaveToolBarPositions(store, d.w.form);
    }
    {
        TRegIniFile store(kKey);
        EXPECT_EQ(store.ReadString("ToolBar\\Panel3", "DockName", QString()), "frDock1");
        EXPECT_TRUE(store.ReadBool("ToolBar\\Panel5", "isFloat", false));
        EXPECT_FALSE(store.ReadBool("ToolBar\\Panel4", "isVisible", true));
    }
    Designer d;
    RestoreToolBarPositions(TRegIniFile(kKey), d.w.form);
    d.w.Settle();
    EXPECT_EQ(d.text->Dock(), d.w.top);
    EXPECT_EQ(d.text->pos(), QPoint(40, 26));
    EXPECT_EQ(d.standard->pos(), QPoint(0, 0));
    // Two rows give 2 * 26 + 1 = 53, so the restored second row also resizes the dock.
    EXPECT_EQ(d.w.top->height(), 53);
    EXPECT_TRUE(d.palette->Floating());
    ASSERT_TRUE(d.palette->FloatingWindow());
    EXPECT_EQ(d.palette->FloatingWindow()->pos(), floatingAt);
    EXPECT_TRUE(d.palette->FloatingWindow()->isVisible());
    // An empty right dock is 1 pixel wide; the palette left it when it floated.
    EXPECT_EQ(d.w.right->width(), 1);
    EXPECT_FALSE(d.objects->IsShown());
    EXPECT_EQ(d.objects->Dock(), d.w.left);
    EXPECT_EQ(d.w.left->width(), 1); // a hidden toolbar holds no row

    // Shown again, the hidden toolbar comes back in its dock.
    d.objects->DockAtEdge(d.w.left);
    EXPECT_TRUE(d.objects->IsShown());
    // One row again: 26 + 1 = 27.
    EXPECT_EQ(d.w.left->width(), 27);
}

TEST_F(ToolbarPlacement, DamagedSettingsLeaveTheToolbarReachable) {
    using Values = std::vector<std::pair<QString, QVariant>>;
    struct Case {
        std::string name;
        Values values; // of section "ToolBar\Panel3"
        // Runs after the restore for its own case; the reachability checks below run for every
        // case.
        std::function<void(Designer&)> expect;
    };
    const auto inTop = [](Designer& d) { EXPECT_EQ(d.text->Dock(), d.w.top); };
    const std::vector<Case> cases = {
        {"a dock name naming a window part that is no dock",
         {{"isFloat", false}, {"DockName", "ScrollBox1"}, {"XPosition", 200}, {"YPosition", 0}},
         inTop},
        {"a dock name naming a toolbar",
         {{"isFloat", false}, {"DockName", "Panel2"}, {"XPosition", 200}, {"YPosition", 0}},
         inTop},
        {"an unknown dock", {{"DockName", "frDock9"}, {"XPosition", 210}}, inTop},
        {"floating far off every screen",
         {{"isFloat", true}, {"XPosition", -100000}, {"YPosition", 90000}},
         [](Designer& d) { EXPECT_TRUE(d.text->Floating()); }},
        {"floating 0 wide",
         {{"isFloat", true}, {"XPosition", 50}, {"YPosition", 50}, {"Width", 0}, {"Height", 0}},
         [](Designer& d) { EXPECT_TRUE(d.text->Floating()); }},
        {"docked 0 wide and 0 high", {{"Width", 0}, {"Height", 0}}, inTop},
        {"huge",
         {{"isFloat", true}, {"Width", 2000000000}, {"Height", 2000000000}},
         [](Designer& d) { EXPECT_TRUE(d.text->Floating()); }},
        {"text for numbers and flags",
         {{"XPosition", "abc"},
          {"YPosition", "1e99"},
          {"Width", "wide"},
          {"isFloat", "maybe"},
          {"isVisible", "perhaps"}},
         inTop},
        {"docked far outside its dock",
         {{"DockName", "frDock1"}, {"XPosition", -5000}, {"YPosition", 5000}},
         inTop},
        {"above a top dock", {{"DockName", "frDock1"}, {"YPosition", -300}}, inTop},
        {"docked at a side it refuses", {{"DockName", "frDock2"}, {"XPosition", 0}}, inTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TRegIniFile store(kKey);
            // The section is erased first, so only this case's values exist and every other key is
            // read as missing.
            store.EraseSection("ToolBar\\Panel3");
            for (const auto& [name, value] : c.values) {
                // The QVariant's type picks the writer: bools and ints are written as such, and
                // anything else, including text such as "maybe" given for a flag, is written as a
                // string.
                if (value.typeId() == QMetaType::Bool) {
                    store.WriteBool("ToolBar\\Panel3", name, value.toBool());
                } else if (value.typeId() == QMetaType::Int) {
                    store.WriteInteger("ToolBar\\Panel3", name, value.toInt());
                } else {
                    store.WriteString("ToolBar\\Panel3", name, value.toString());
                }
            }
        }
        Designer d;
        // Text accepts only horizontal docks, so the case naming frDock2 must be refused and the
        // bar kept in the top dock.
        d.text->SetOrientation(docking::TfrOrientation::toHorzOnly);
        RestoreToolBarPositions(TRegIniFile(kKey), d.w.form);
        c.expect(d);
        ExpectReachable(d.w, *d.text);
        // Standard shares the top dock with Text, so a damaged Text entry must not push it out of
        // reach either.
        ExpectReachable(d.w, *d.standard);
    }
}
