#pragma once
// Password boxes show "*" for every character typed, whatever mask the
// desktop style prefers, so every password box of the program looks alike.

class QLineEdit;

namespace ui {

void MaskWithStars(QLineEdit& edit);

} // namespace ui
