/*
 * Tests the popup-menu items that views add for the designer, and the control base class that
 * drives a window control. Captions and Item convert between the CP936 captions held in menus and
 * the UTF-8 text in the tests. The Popup fixture points the designer hooks at a log and at the
 * test's own selection, so that clicking an item acts on selection and records an undo and a
 * refresh. TestControl logs each call made on its window control.
 */
#include "model_test_support.h"

#include "platform/gdi/recording_canvas.h"
#include "platform/text/cp936.h"
#include "report/model/band_view.h"
#include "report/model/line_view.h"
#include "report/model/picture_view.h"
#include "report/model/sub_report_view.h"

#include <gmock/gmock.h>

using namespace model_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Captions in UTF-8, "-" for a separator, "[x]" for a checked item.
std::vector<std::string> Captions(const TfrPopupMenu& menu) {
    std::vector<std::string> out;
    for (const TfrPopupItem& i : menu) {
        if (i.Separator) {
            out.push_back("-");
        } else {
            // Captions are held in CP936 and converted here so they can be compared with UTF-8
            // literals.
            out.push_back((i.Checked ? "[x]" : "") + text::Cp936ToUtf8(i.Caption));
        }
    }
    return out;
}

const TfrPopupItem& Item(const TfrPopupMenu& menu, const char* utf8) {
    // Gives the first item whose caption equals the converted text; it throws when there is none,
    // so a misspelt caption fails the test instead of giving a bad reference.
    for (const TfrPopupItem& i : menu)
        if (i.Caption == text::L(utf8)) return i;
    throw std::runtime_error(std::string("no item ") + utf8);
}

class Popup : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        TfrDesignerEditorHooks& d = DesignerEditorHooks();
        d.RecordEditUndo = [this] { log.push_back("undo"); };
        d.RefreshSelection = [this] { log.push_back("refresh"); };
        // The selection is copied on each call, so a test may set it after SetUp.
        d.SelectedObjects = [this] { return selection; };
    }
    std::vector<TfrView*> selection;
    std::vector<std::string> log;
};

} // namespace

TEST_F(Popup, MemoItemsToggleTheirBitOnTheModifiableSelection) {
    TfrMemoView a, b, locked;
    locked.Restrictions = frrfDontModify;
    selection = {&a, &b, &locked};
    TfrPopupMenu menu;
    a.AddPopupItems(menu);
    EXPECT_THAT(Captions(menu),
                ElementsAre("变量格式...", "字体...", "清除内容", "-", "[x]伸展", "[x]自动折行",
                            "自动大小", "只能是文本", "压缩重复值", "隐藏零值", "下划线"));
    // A flag item toggles its bit on every selected view without frrfDontModify, so the locked
    // memo keeps the default stretched and word-wrap bits.
    Item(menu, "自动大小").OnClick();
    EXPECT_EQ(a.Flags, flStretched | flWordWrap | flAutoSize);
    EXPECT_EQ(b.Flags, flStretched | flWordWrap | flAutoSize);
    EXPECT_EQ(locked.Flags, flStretched | flWordWrap);
    Item(menu, "伸展").OnClick(); // checked: switches it off
    EXPECT_EQ(b.Flags, flWordWrap | flAutoSize);
    // Each click records one undo followed by one refresh.
    EXPECT_THAT(log, ElementsAre("undo", "refresh", "undo", "refresh"));
}

TEST_F(Popup, ClearingContentsSparesProtectedObjects) {
    TfrMemoView a, kept;
    a.Memo.SetText("x");
    a.BeforePrintScript.SetText("y");
    kept.Memo.SetText("x");
    kept.Restrictions = frrfDontEditContents;
    selection = {&a, &kept};
    TfrPopupMenu menu;
    a.AddPopupItems(menu);
    // Both the memo text and the before-print script are emptied on views without
    // frrfDontEditContents; the protected view keeps its line.
    Item(menu, "清除内容").OnClick();
    EXPECT_EQ(a.Memo.Count() + a.BeforePrintScript.Count(), 0);
    EXPECT_EQ(kept.Memo.Count(), 1);
}

TEST_F(Popup, DisplayFormatGoesToTheSelection) {
    TfrMemoView a, b, locked;
    locked.Restrictions = frrfDontModify;
    selection = {&a, &b, &locked};
    int shown = 0;
    DesignerEditorHooks().EditFormatHook = [&](int& code, std::string& text) {
        ++shown;
        EXPECT_EQ(code, 0x22E);
        code = 0x01000000;
        text = "yyyy-mm-dd";
        return true;
    };
    // The editor opens once, showing the default code 0x22E, and the chosen code and text go to
    // every modifiable view in the selection.
    a.FindProperty("DisplayFormat")->Editor();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(b.FormatCode, 0x01000000);
    EXPECT_EQ(b.FormatText, "yyyy-mm-dd");
    EXPECT_EQ(locked.FormatText, "");

    DesignerEditorHooks().EditFormatHook = [](int& code, std::string&) {
        code = 5;
        return false; // cancelled
    };
    TfrPopupMenu menu;
    a.AddPopupItems(menu);
    // A cancelled edit discards the code 5 the hook wrote, so the earlier format stays.
    Item(menu, "变量格式...").OnClick();
    EXPECT_EQ(a.FormatCode, 0x01000000);
}

TEST_F(Popup, BandItemsDependOnTheType) {
    struct Case {
        int type;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {btPageFooter, {"-", "[x]在第一页", "[x]在最后一页"}},
        {btOverlay, {"打印子Band不可见"}},
        {btCrossData, {"打印子Band不可见"}},
        {btPageHeader, {"-", "伸展", "[x]在第一页", "打印子Band不可见"}},
        {btMasterData, {"-", "伸展", "强迫换页", "为空时打印", "分隔", "打印子Band不可见"}},
        {btGroupHeader, {"-", "伸展", "强迫换页", "分隔", "显示所有页", "打印子Band不可见"}},
        {btCrossHeader, {"-", "伸展", "显示所有页", "打印子Band不可见"}},
    };
    for (const Case& c : cases) {
        TfrBandView band;
        band.FrameTyp = static_cast<uint16_t>(c.type);
        // Both page flags are set so that every first-page and last-page item shown appears
        // checked.
        band.Flags = flBandOnFirstPage | flBandOnLastPage;
        TfrPopupMenu menu;
        band.AddPopupItems(menu);
        EXPECT_THAT(Captions(menu), ElementsAreArray(c.captions)) << c.type;
    }
}

TEST_F(Popup, PictureAndSubReportItems) {
    TfrPictureView pict;
    TfrPopupMenu menu;
    pict.AddPopupItems(menu);
    // The keep-ratio item is last and is enabled only while the stretched bit is set.
    EXPECT_THAT(Captions(menu), ElementsAre("-", "[x]伸展", "图片中心化", "[x]保持纵横比"));
    EXPECT_TRUE(menu.back().Enabled);

    pict.Flags = flPictRatio; // not stretched
    menu.clear();
    pict.AddPopupItems(menu);
    // With flPictRatio alone the item is disabled and also shows unchecked.
    EXPECT_FALSE(menu.back().Enabled);
    EXPECT_FALSE(menu.back().Checked);

    TfrSubReportView sub;
    menu.clear();
    sub.AddPopupItems(menu);
    // A subreport adds no items.
    EXPECT_TRUE(menu.empty());
}

TEST_F(Popup, EditorsOpenThroughTheDesignerHooks) {
    std::vector<std::string> opened;
    DesignerEditorHooks().EditMemoHook = [&](TfrView& v) { opened.push_back("memo " + v.Name); };
    DesignerEditorHooks().EditPictureHook = [&](TfrView& v) { opened.push_back("pict " + v.Name); };
    TfrMemoView memo;
    memo.Name = "Memo1";
    TfrPictureView pict;
    pict.Name = "Picture1";
    TfrLineView line;
    memo.OpenEditor();
    pict.OpenEditor();
    // A line view has no editor hook, so opening its editor records nothing.
    line.OpenEditor();
    EXPECT_THAT(opened, ElementsAre("memo Memo1", "pict Picture1"));
}

// ---------------------------------------------------------------------------
// The control base, with a stand-in for the window control.

namespace {

class TestControl : public TfrControl {
public:
    void PaintControl() override { log.push_back("paint " + std::to_string(Left)); }
    void SetControlVisible(bool v) override { log.push_back(v ? "show" : "hide"); }
    void SetControlSize(int w, int h) override {
        log.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    std::vector<std::string> log;
};

} // namespace

TEST_F(Popup, ControlsOfferTheirShortTableAndDriveTheirWindowControl) {
    TestControl c;
    // A control is an add-in kind with a button-face fill, and its property table is reduced to
    // the seven names below, in this order.
    EXPECT_EQ(c.TypeCode, gtAddIn);
    EXPECT_EQ(c.FillColor, gdi::clBtnFace);
    std::vector<std::string> names;
    for (const auto& p : c.PropList()) names.push_back(p->Name);
    EXPECT_THAT(names,
                ElementsAre("Name", "Left", "Top", "Width", "Height", "Visible", "Restrictions"));
    c.WriteProperty("Visible", false);
    c.SetBounds(7, 8, 90, 20);
    gdi::RecordingCanvas canvas;
    c.Paint(canvas);
    // Each change reaches the window control at once and in call order, Paint uses the new Left of
    // 7, and painting makes the control the current object.
    EXPECT_THAT(c.log, ElementsAre("hide", "size 90x20", "paint 7"));
    EXPECT_EQ(frBuildState().CurrentObject, &c);
}
