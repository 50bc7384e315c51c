#include "platform/ui/dialogs.h"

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
    for (const auto& c : cases)
        EXPECT_EQ(ui::QtFilterFromWindowsFilter(QString::fromUtf8(c.windows)),
                  QString::fromUtf8(c.qt))
            << c.windows;
}
