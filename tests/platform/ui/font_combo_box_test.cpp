// The font-name box with its recent fonts, chosen through its list as an
// operator does, and read back by a fresh box from MRUFont.ini.

#include "platform/settings/settings_store.h"
#include "platform/ui/font_combo_box.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using ui::TfrFontComboBox;

namespace {

// Each test gets its own temporary configuration home, so the MRUFont.ini a box writes is read
// back only within the same test.
class FontBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // Qt reads XDG_CONFIG_HOME for the settings location on Unix; pointing it at the temporary
        // folder leaves the user's own recent fonts untouched.
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    // Opens the list, highlights the font and presses Enter.
    static void Choose(TfrFontComboBox& box, const QString& name) {
        // Searches only past RecentLast, so a recent copy at the top is not picked instead of the
        // full-list entry; if the name occurs more than once below, the last match wins.
        int index = -1;
        // The entry in the full list, below the recent ones.
        for (int i = box.RecentLast() + 1; i < box.count(); ++i)
            if (box.itemText(i) == name) index = i;
        ASSERT_GE(index, 0) << name.toStdString();
        ChooseIndex(box, index);
    }
    static void ChooseIndex(TfrFontComboBox& box, int index) {
        // Drives the open list with Return, as an operator does, so the box handles a real choice.
        box.showPopup();
        QAbstractItemView* list = box.view();
        list->setCurrentIndex(list->model()->index(index, 0));
        QTest::keyClick(list, Qt::Key_Return);
        // Handles any events the choice posted before the caller checks the result.
        QCoreApplication::processEvents();
    }
    static QStringList Recent(const TfrFontComboBox& box) {
        QStringList names;
        // Items 0 through RecentLast are the recent fonts; RecentLast is -1 when there are none,
        // giving an empty list.
        for (int i = 0; i <= box.RecentLast(); ++i) names << box.itemText(i);
        return names;
    }
    QString IniFile() const { return home.path() + QStringLiteral("/Quorbel/MRUFont.ini"); }

    QTemporaryDir home;
};

// Five installed families besides the Windows names, for choosing.
QStringList SomeFamilies(int count) {
    // Skips names containing '[' and may return fewer than count when few families are installed.
    QStringList picked;
    for (const QString& family : QFontDatabase::families()) {
        if (picked.size() == count) break;
        if (!family.contains(QLatin1Char('['))) picked << family;
    }
    return picked;
}

} // namespace

TEST_F(FontBox, ListsInstalledFontsAndTheWindowsNames) {
    TfrFontComboBox box;
    EXPECT_GE(box.findText(QStringLiteral("Arial")), 0);
    EXPECT_GE(box.findText(QStringLiteral("宋体")), 0);
    EXPECT_GE(box.findText(QStringLiteral("Times New Roman")), 0);
    for (const QString& family : SomeFamilies(3)) EXPECT_GE(box.findText(family), 0);
    // No recent fonts yet.
    EXPECT_EQ(box.RecentLast(), -1);
    EXPECT_EQ(box.FontType(box.findText(QStringLiteral("Arial"))), TfrFontComboBox::kTrueTypeFont);
    EXPECT_TRUE(box.lineEdit()->isReadOnly());
    EXPECT_EQ(box.currentIndex(), 0);
    // Each name once, sorted without regard to case.
    for (int i = 1; i < box.count(); ++i)
        EXPECT_LT(QString::compare(box.itemText(i - 1), box.itemText(i), Qt::CaseInsensitive), 0)
            << box.itemText(i).toStdString();
    // A fresh box leaves the five places empty in the store.
    EXPECT_TRUE(QFile::exists(IniFile()));
    // Even before any choice, the box wrote its recent-font entries; Font4 is the fifth.
    settings::TRegIniFile store(TfrFontComboBox::kDefaultMRURegKey);
    EXPECT_TRUE(store.ValueExists(QString(), QStringLiteral("Font4")));
}

TEST_F(FontBox, KeepsFiveRecentFontsMostRecentFirst) {
    const QStringList families = SomeFamilies(4);
    ASSERT_EQ(families.size(), 4);
    // Six choices for five places: Arial, chosen first, falls off.
    const QStringList chosen = {QStringLiteral("Arial"),
                                families[0],
                                QStringLiteral("宋体"),
                                families[1],
                                families[2],
                                families[3]};
    {
        TfrFontComboBox box;
        for (const QString& name : chosen) Choose(box, name);
        // RecentLast 4 means five recent fonts.
        EXPECT_EQ(box.RecentLast(), 4);
        EXPECT_EQ(Recent(box), (QStringList{families[3], families[2], families[1],
                                            QStringLiteral("宋体"), families[0]}));
        // The latest choice sits at the top and is selected.
        EXPECT_EQ(box.currentIndex(), 0);
        EXPECT_EQ(box.currentText(), families[3]);

        // Choosing a recent font again only moves it to the top.
        ChooseIndex(box, 3);
        EXPECT_EQ(box.RecentLast(), 4);
        EXPECT_EQ(Recent(box), (QStringList{QStringLiteral("宋体"), families[3], families[2],
                                            families[1], families[0]}));
        // ... also when chosen from the full list below.
        Choose(box, families[1]);
        EXPECT_EQ(Recent(box), (QStringList{families[1], QStringLiteral("宋体"), families[3],
                                            families[2], families[0]}));
        // The recent entries keep their font type: index 1 is now 宋体.
        EXPECT_EQ(box.FontType(1), TfrFontComboBox::kTrueTypeFont);
    }
    // A fresh box reads them back from MRUFont.ini.
    TfrFontComboBox fresh;
    // The first box is gone; the fresh one reads the same order from the file.
    EXPECT_EQ(fresh.RecentLast(), 4);
    EXPECT_EQ(Recent(fresh), (QStringList{families[1], QStringLiteral("宋体"), families[3],
                                          families[2], families[0]}));
    EXPECT_EQ(fresh.FontType(1), TfrFontComboBox::kTrueTypeFont);
    // The full list still follows the recent fonts.
    EXPECT_GT(fresh.count(), 5);
}

TEST_F(FontBox, RecentFontNoLongerInstalledIsCleared) {
    {
        // Font1 names a family that is not installed, and FontType3 holds text where a number
        // belongs.
        settings::TRegIniFile store(TfrFontComboBox::kDefaultMRURegKey);
        store.WriteString(QString(), QStringLiteral("Font0"), QStringLiteral("Arial"));
        store.WriteInteger(QString(), QStringLiteral("FontType0"), 4);
        store.WriteString(QString(), QStringLiteral("Font1"), QStringLiteral("Velkor Gone Sans"));
        store.WriteInteger(QString(), QStringLiteral("FontType1"), 4);
        store.WriteString(QString(), QStringLiteral("Font2"), QStringLiteral("宋体"));
        store.WriteString(QString(), QStringLiteral("FontType3"), QStringLiteral("not a number"));
    }
    TfrFontComboBox box;
    // Only installed fonts are kept, in their stored order, leaving two recent entries.
    EXPECT_EQ(Recent(box), (QStringList{QStringLiteral("Arial"), QStringLiteral("宋体")}));
    EXPECT_EQ(box.findText(QStringLiteral("Velkor Gone Sans")), -1);
    settings::TRegIniFile store(TfrFontComboBox::kDefaultMRURegKey);
    // The missing font's entry is emptied in the store and its type set to 0.
    EXPECT_EQ(store.ReadString(QString(), QStringLiteral("Font1"), QStringLiteral("?")), QString());
    EXPECT_EQ(store.ReadInteger(QString(), QStringLiteral("FontType1"), -1), 0);
    EXPECT_EQ(store.ReadString(QString(), QStringLiteral("Font2"), QString()),
              QStringLiteral("宋体"));

    // Another key, and the default back when the key is emptied.
    box.SetMRURegKey(QStringLiteral("\\Software\\Quorbel\\OtherFonts"));
    EXPECT_EQ(box.RecentLast(), -1);
    // An empty key restores the default key, and with it the two recent fonts.
    box.SetMRURegKey(QString());
    EXPECT_EQ(box.MRURegKey(), TfrFontComboBox::kDefaultMRURegKey);
    EXPECT_EQ(box.RecentLast(), 1);
    // Hiding the recent fonts empties the top of the list; both searches for Arial must then find
    // the same item.
    box.SetShowMRU(false);
    EXPECT_EQ(box.RecentLast(), -1);
    EXPECT_EQ(box.findText(QStringLiteral("Arial")),
              box.findText(QStringLiteral("Arial"), Qt::MatchFixedString));
}

TEST_F(FontBox, PreviewShowsTheHighlightedFontBesideTheList) {
    QWidget window;
    auto* box = new TfrFontComboBox(&window);
    box->move(10, 10);
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box->showPopup();
    ui::TfrFontPreview* preview = box->FontPreview();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->size(), QSize(200, 50));
    // The preview opens at the box's bottom-right corner, in global coordinates.
    EXPECT_EQ(preview->pos(), box->mapToGlobal(QPoint(box->width(), box->height())));
    const int arial = box->findText(QStringLiteral("Arial"));
    box->view()->setCurrentIndex(box->view()->model()->index(arial, 0));
    // The signal is emitted by hand after setting the current item, as the list does when an item
    // is highlighted.
    emit box->highlighted(arial);
    EXPECT_EQ(preview->Panel()->text(), QStringLiteral("Arial"));
    EXPECT_EQ(preview->Panel()->font().family(), QStringLiteral("Arial"));
    // The preview shows the family's name in that family at 18 points.
    EXPECT_EQ(preview->Panel()->font().pointSize(), 18);
    box->hidePopup();
    // Hiding the list hides the preview too.
    EXPECT_FALSE(preview->isVisible());
}
