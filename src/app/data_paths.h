#pragma once
// Where the program finds its data files (the label template, the sample
// database): the user's own copy first, then beside the program, as in a
// build tree or a folder the user keeps them in, then in the data folder of
// an installed copy. What the designer saves never goes into the installed
// folder: an edited installed template lands in the user's copy, which every
// later print, design and batch run then reads.

#include <QString>

// The running program's folder, with its trailing separator.
QString ProgramFolder();

// The installed data folder for a program in `programFolder`: share/labelprint
// beside its bin folder (the same relative place under any prefix, also in a
// package unpacked elsewhere).
QString InstalledDataFolder(const QString& programFolder);

// The user's own data folder: "labelprint" in the user's data location
// ($XDG_DATA_HOME, else ~/.local/share). Not the application's own data
// location, which Qt would name after the program's (Chinese) title.
QString UserDataFolder();

// The file of that name in `userFolder` when it exists, else `besideProgram`
// when that exists, else the one in `installedFolder` when that exists.
// A file found nowhere keeps the path beside the program, so callers report
// or create it there.
QString DataFilePath(const QString& besideProgram, const QString& installedFolder,
                     const QString& userFolder);

// The same for the running program's installed data folder and the user's
// data folder.
QString DataFilePath(const QString& besideProgram);

// Where a file that was read from `path` is written back: `path` itself,
// unless it lies in `installedFolder` or cannot be written; then the user's
// copy in `userFolder` (keeping its place below the installed folder, else
// its file name), whose folder is made when missing.
QString WritableDataFilePath(const QString& path, const QString& installedFolder,
                             const QString& userFolder);
QString WritableDataFilePath(const QString& path);
