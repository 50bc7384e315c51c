// The user's copy of a data file wins, then the one beside the program,
// then the installed one; a file found nowhere keeps its place beside the
// program. What is written back never goes into the installed folder.

#include "app/data_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(DataPaths, InstalledFolderIsShareBesideTheProgramsBinFolder) {
    EXPECT_EQ(InstalledDataFolder(QStringLiteral("/opt/labels/bin")),
              QStringLiteral("/opt/labels/share/labelprint"));
    EXPECT_EQ(InstalledDataFolder(QStringLiteral("/tmp/root/usr/bin/")),
              QStringLiteral("/tmp/root/usr/share/labelprint"));
}

TEST(DataPaths, UserFolderIsLabelprintInTheUsersDataHome) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    EXPECT_EQ(UserDataFolder(), home.path() + QStringLiteral("/labelprint"));
    qputenv("XDG_DATA_HOME", old);
}

TEST(DataPaths, UserCopyFirstThenBesideTheProgramThenInstalledElseBeside) {
    struct Case {
        bool user, beside, installed;
        const char* expected; // "user", "beside" or "installed"
    };
    const Case cases[] = {
        {true, true, true, "user"},        {true, false, false, "user"},
        {false, true, true, "beside"},     {false, true, false, "beside"},
        {false, false, true, "installed"}, {false, false, false, "beside"},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        const QString share = InstalledDataFolder(bin);
        const QString user = root.filePath(QStringLiteral("home/.local/share/labelprint"));
        // The main window's own form of the path: its folder with the
        // separator, then "/" and the name.
        const QString beside = bin + QStringLiteral("//Print.frf");
        QDir().mkpath(bin);
        if (c.user) Touch(user + QStringLiteral("/Print.frf"));
        if (c.beside) Touch(beside);
        if (c.installed) Touch(share + QStringLiteral("/Print.frf"));
        const QString kind = QString::fromLatin1(c.expected);
        const QString expected = kind == QLatin1String("user") ? user + QStringLiteral("/Print.frf")
                                 : kind == QLatin1String("beside")
                                     ? beside
                                     : share + QStringLiteral("/Print.frf");
        EXPECT_EQ(DataFilePath(beside, share, user), expected) << c.user << c.beside << c.installed;
    }
}

TEST(DataPaths, WritesGoToTheUsersCopyForInstalledOrReadOnlyFiles) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString share = root.filePath(QStringLiteral("usr/share/labelprint"));
    const QString user = root.filePath(QStringLiteral("home/labelprint"));
    const QString own = root.filePath(QStringLiteral("work/Print.frf"));
    const QString locked = root.filePath(QStringLiteral("locked/Print.frf"));
    Touch(share + QStringLiteral("/Print.frf"));
    Touch(share + QStringLiteral("/templates/thermal.frf"));
    Touch(own);
    Touch(locked);
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner));
    const bool lockHolds = !QFileInfo(locked).isWritable(); // not when run as root

    // A file the user may write stays where it is, also one not made yet.
    EXPECT_EQ(WritableDataFilePath(own, share, user), own);
    const QString fresh = root.filePath(QStringLiteral("work/New.frf"));
    EXPECT_EQ(WritableDataFilePath(fresh, share, user), fresh);
    // Installed files go to the user's copy at the same place below the
    // folder, which is made for them; the installed file stays untouched.
    EXPECT_EQ(WritableDataFilePath(share + QStringLiteral("/Print.frf"), share, user),
              user + QStringLiteral("/Print.frf"));
    EXPECT_EQ(WritableDataFilePath(share + QStringLiteral("/templates/thermal.frf"), share, user),
              user + QStringLiteral("/templates/thermal.frf"));
    EXPECT_TRUE(QFileInfo(user + QStringLiteral("/templates")).isDir());
    if (lockHolds) {
        EXPECT_EQ(WritableDataFilePath(locked, share, user), user + QStringLiteral("/Print.frf"));
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace
