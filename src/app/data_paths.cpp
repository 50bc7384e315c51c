/*
 * Decides where data files are read from and where edited copies are written back, using three
 * folders: the user's data folder, the program's own folder, and the installed data folder worked
 * out from where the program sits. DataFilePath picks the first existing file in that order of
 * preference. WritableDataFilePath maps a path that was read to one the program can write, moving
 * installed files into the user's folder. The one-argument overloads fill in the running program's
 * folders.
 */
#include "app/data_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ProgramFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    // applicationDirPath has no trailing separator; adding one lets callers append a bare file
    // name, as Button4Click does with ExeFolder.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString InstalledDataFolder(const QString& programFolder) {
    // The relative folder is resolved against the program folder and then normalised, so any ".."
    // in it folds away and the result is an absolute path under the same prefix.
    return QDir::cleanPath(
        QDir(programFolder).absoluteFilePath(QStringLiteral(LABELPRINT_DATA_RELDIR)));
}

QString UserDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/labelprint");
}

QString DataFilePath(const QString& besideProgram, const QString& installedFolder,
                     const QString& userFolder) {
    const QString name = QFileInfo(besideProgram).fileName();
    // An empty user folder skips the user copy; only the file name of besideProgram is looked up,
    // so a user copy must sit directly in that folder.
    if (!userFolder.isEmpty()) {
        const QString copy = QDir(userFolder).filePath(name);
        if (QFileInfo(copy).isFile()) return copy;
    }
    if (QFileInfo(besideProgram).isFile()) return besideProgram;
    const QString installed = QDir(installedFolder).filePath(name);
    // When no candidate exists, the beside-program path comes back, so callers report or create
    // the file there.
    return QFileInfo(installed).isFile() ? installed : besideProgram;
}

QString DataFilePath(const QString& besideProgram) {
    return DataFilePath(besideProgram, InstalledDataFolder(QCoreApplication::applicationDirPath()),
                        UserDataFolder());
}

namespace {

// True when `path` names something inside `folder` (or the folder itself).
bool LiesIn(const QString& path, const QString& folder) {
    const QString inside = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Comparing against root plus "/" keeps a sibling such as /x/labelprint2 from counting as
    // inside /x/labelprint.
    return inside == root || inside.startsWith(root + QLatin1Char('/'));
}

bool CanWrite(const QString& path) {
    const QFileInfo file(path);
    // An existing path must be a regular, writable file; a missing one only needs a writable
    // parent folder, where it will be created.
    if (file.exists()) return file.isFile() && file.isWritable();
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

} // namespace

QString WritableDataFilePath(const QString& path, const QString& installedFolder,
                             const QString& userFolder) {
    const bool installed = LiesIn(path, installedFolder);
    // Installed files are redirected even when writable, so the installed folder is never written.
    if (!installed && CanWrite(path)) return path;
    // Example: installed folder /p/share/labelprint and path /p/share/labelprint/t/a.frf give
    // "t/a.frf", so the copy is userFolder/t/a.frf; an unwritable /mnt/ro/a.frf outside it keeps
    // only "a.frf".
    const QString below = installed ? QDir(QFileInfo(installedFolder).absoluteFilePath())
                                          .relativeFilePath(QFileInfo(path).absoluteFilePath())
                                    : QFileInfo(path).fileName();
    const QString copy = QDir::cleanPath(QDir(userFolder).filePath(below));
    // The mkpath result is not checked; a folder that could not be made shows up when the caller
    // writes the file.
    QDir().mkpath(QFileInfo(copy).absolutePath());
    return copy;
}

QString WritableDataFilePath(const QString& path) {
    return WritableDataFilePath(path, InstalledDataFolder(QCoreApplication::applicationDirPath()),
                                UserDataFolder());
}
