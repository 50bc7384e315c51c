// The window tests need one application object for the whole run.
#include "app/app_start.h"
#include "platform/rtl/translations.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's own copies of data files come first wherever the program
    // looks: the tests (and the programs they start) get an empty data home
    // of their own, whatever the person running them keeps in theirs.
    QTemporaryDir dataHome;
    if (dataHome.isValid()) qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QApplication app(argc, argv);
    InitializeApplication();
    // The tests read our messages in their English source form; those that
    // check what a Chinese operator sees load the translation themselves.
    rtl::RemoveTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
