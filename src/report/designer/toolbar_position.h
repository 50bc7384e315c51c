#pragma once
// Toolbar placement in the settings store, section "ToolBar\" + the
// toolbar's name: floating or docked, shown or hidden, its place (the
// floating window's on the screen, else the toolbar's in its dock), its size
// and the name of its dock. Whatever the file holds, a restored toolbar
// ends up in one of its window's docks or floating on a screen.

class QWidget;
class TfrToolBar;

namespace settings {
class TRegIniFile;
}

void SaveToolBarPosition(settings::TRegIniFile& store, const TfrToolBar& bar);
void RestoreToolBarPosition(const settings::TRegIniFile& store, TfrToolBar& bar);
// The same in the program's own settings key.
void SaveToolBarPosition(const TfrToolBar& bar);
void RestoreToolBarPosition(TfrToolBar& bar);

// Every named toolbar of a window, docked or floating; restoring arranges
// the docks afterwards.
void SaveToolBarPositions(settings::TRegIniFile& store, const QWidget& form);
void RestoreToolBarPositions(const settings::TRegIniFile& store, QWidget& form);
