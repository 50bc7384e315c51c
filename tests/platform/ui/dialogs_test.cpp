/*
 * Tests how Windows file-dialog filters become Qt filters, and the detailed warning box, whose
 * full list stays hidden until its details button is pressed.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(FileDialogFilter, EachEntryNamesItsPatternsOnce) {
    const struct {
        const char* windows;
        const char* qt;
    } cases[] = {
        {"Report 文件|*.frp", "Report 文件 (*.frp)"},
        // A description that names its patterns already keeps them once.
        {"Report 文件 (*.frp)|*.frp", "Report 文件 (*.frp)"},
        {"ACCESS数据库文件(*.mdb)|*.mdb", "ACCESS数据库文件(*.mdb)"},
        {"Pictures (*.bmp;*.jpg)|*.bmp;*.jpg|All|*.*", "Pictures (*.bmp *.jpg);;All (*.*)"},
        // One naming other patterns than it filters gets the real ones.
        {"Old (*.frf)|*.frp", "Old (*.frf) (*.frp)"},
    };
    // Windows pairs a description and its patterns with '|'; Qt takes "description (patterns)"
    // entries joined by ';;', with the semicolons between patterns turned into spaces.
    for (const auto& c : cases)
        EXPECT_EQ(ui::QtFilterFromWindowsFilter(QString::fromUtf8(c.windows)),
                  QString::fromUtf8(c.qt))
            << c.windows;
}

// The operator sees the warning and, on "详细…", the whole list below it.
TEST(DetailedWarning, TheWholeListWaitsBehindItsDetailsButton) {
    // Clears every test hook so the real box is shown rather than a fake answer.
    ui::TestHooks() = {};
    bool checked = false;
    // ShowDetailedWarning blocks while its box is open, so the checks are queued to run once the
    // box is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("DetailedWarning"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("警告"));
        auto* list = box->findChild<QPlainTextEdit*>(QStringLiteral("DetailsText"));
        auto* more = box->findChild<QPushButton*>(QStringLiteral("DetailsBtn"));
        auto* ok = box->findChild<QPushButton*>(QStringLiteral("OkBtn"));
        ASSERT_TRUE(list && more && ok);
        EXPECT_EQ(more->text(), QStringLiteral("详细…"));
        EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("MessageText"))->text(),
                  QStringLiteral("2 条"));
        EXPECT_FALSE(list->isVisible());
        QTest::mouseClick(more, Qt::LeftButton);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->toPlainText(), QStringLiteral("一\n二"));
        checked = true;
        // Closing the box lets ShowDetailedWarning return.
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    ui::ShowDetailedWarning(nullptr, QStringLiteral("2 条"), QStringLiteral("一\n二"),
                            QStringLiteral("警告"));
    // Fails if the queued checks never ran to this point, such as when no modal box appeared.
    EXPECT_TRUE(checked);
}
