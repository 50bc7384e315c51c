// The window tests need one application object for the whole run.
#include "app/app_start.h"
#include "platform/rtl/translations.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeApplication();
    // The tests read our messages in their English source form; those that
    // check what a Chinese operator sees load the translation themselves.
    rtl::RemoveTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
