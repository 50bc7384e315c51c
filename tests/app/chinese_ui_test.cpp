// What a Chinese-speaking operator meets in the program's windows: Qt's own
// buttons and dialogs in Chinese (the translations the program loads at
// start-up, as this test program does), and the preview's file filter once.

#include "app_test_support.h"
#include "platform/rtl/translations.h"
#include "platform/text/cp936.h"
#include "report/core/process_state.h"
#include "report/engine/prepared_pages.h"
#include "report/model/page.h"
#include "report/model/report.h"
#include "report/output/preview_form.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class ChineseWindows : public ::testing::Test {
protected:
    // What the program loads at start-up.
    void SetUp() override { ASSERT_TRUE(rtl::InstallTranslations(rtl::WindowsLocale())); }
    void TearDown() override {
        ui::TestHooks() = {};
        rtl::RemoveTranslations();
    }
    QObject timers; // pending answers go with the test
};

// Runs `answer` on the modal window of type W once it is up.
template <class W> void WhenUp(QObject& owner, std::function<void(W&)> answer) {
    QTimer::singleShot(0, &owner, [&owner, answer = std::move(answer)] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w) return WhenUp<W>(owner, answer);
        answer(*w);
    });
}

QString Shown(const QString& caption) {
    QString text = caption;
    return text.remove(QLatin1Char('&'));
}

} // namespace

TEST_F(ChineseWindows, MessageBoxButtonsSayYesAndNoInChinese) {
    QString yes, no;
    WhenUp<QMessageBox>(timers, [&](QMessageBox& box) {
        yes = Shown(box.button(QMessageBox::Yes)->text());
        no = Shown(box.button(QMessageBox::No)->text());
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    });
    // The preview's "delete this page?" question goes through this hook.
    EXPECT_FALSE(frGuiHooks().AskYesNo(text::L("删除该页吗?"), text::L("确认")));
    EXPECT_TRUE(yes.startsWith(QString::fromUtf8("是"))) << yes.toStdString();
    EXPECT_TRUE(no.startsWith(QString::fromUtf8("否"))) << no.toStdString();
}

TEST_F(ChineseWindows, ThePreviewsSaveDialogIsChineseAndNamesItsFilterOnce) {
    TfrReport report;
    constexpr int kA4 = 9; // the paper code
    TfrPage page(kA4, 2100, 2970, -1, 0);
    report.PreparedPages->AppendPage(page);
    TfrPreviewForm form;
    form.Connect(report);
    form.ApplyButtons();
    QStringList filters;
    QString save, cancel;
    WhenUp<QFileDialog>(timers, [&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(buttons);
        save = Shown(buttons->button(QDialogButtonBox::Save)->text());
        cancel = Shown(buttons->button(QDialogButtonBox::Cancel)->text());
        dialog.reject();
    });
    form.SaveBtnClick();
    EXPECT_EQ(filters, QStringList{QString::fromUtf8("Report 文件 (*.frp)")});
    EXPECT_TRUE(save.startsWith(QString::fromUtf8("保存"))) << save.toStdString();
    EXPECT_EQ(cancel, QString::fromUtf8("取消"));
    form.Disconnect();
}
