#include "platform/db/backend.h"
#include "platform/db/database_error.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/translations.h"
#include "platform/rtl/variant.h"
#include "platform/text/cp936.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace rtl;

namespace {

std::string ConversionMessage(const std::string& typed) {
    try {
        StrToInt(typed);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return {};
}

class Translations : public ::testing::Test {
protected:
    void TearDown() override { RemoveTranslations(); }
};

} // namespace

TEST_F(Translations, ChineseLocaleTranslatesQtAndOurMessages) {
    ASSERT_TRUE(InstallTranslations(QLocale(QStringLiteral("zh_CN"))));
    // Qt's own: the standard Yes button.
    EXPECT_TRUE(QCoreApplication::translate("QPlatformTheme", "&Yes").startsWith(u"是"));
    EXPECT_EQ(text::Cp936ToQString(ConversionMessage(text::L("，"))),
              QStringLiteral("“，”不是有效的整数值"));
    try {
        TVariant(std::string("x")).AsInteger();
        ADD_FAILURE() << "no conversion error";
    } catch (const EfrError& e) {
        EXPECT_TRUE(text::Cp936ToQString(e.what()).contains(u"无法将类型")) << e.what();
    }

    // What the database layer tells the operator.
    try {
        db::OpenDatabaseFile("/nonexistent/labels.mdb", "labels.mdb", false, {});
        ADD_FAILURE() << "opened a missing file";
    } catch (const EfrError& e) {
        EXPECT_EQ(text::Cp936ToQString(e.what()), QStringLiteral("找不到文件“labels.mdb”。"));
    }

    RemoveTranslations();
    EXPECT_EQ(ConversionMessage("x"), "'x' is not a valid integer value");
}

TEST_F(Translations, OtherLocalesKeepEnglish) {
    EXPECT_FALSE(InstallTranslations(QLocale::c()));
    EXPECT_EQ(ConversionMessage("%2"), "'%2' is not a valid integer value");
    // An argument holding a placeholder is not expanded again.
    ASSERT_TRUE(InstallTranslations(QLocale(QStringLiteral("zh_CN"))));
    EXPECT_EQ(text::Cp936ToQString(ConversionMessage("%1")),
              QStringLiteral("“%1”不是有效的整数值"));
}
