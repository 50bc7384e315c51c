#pragma once
// What a toolbar holds: buttons, separators and panels (for combo boxes).
// Each packs itself along its toolbar: from the top in a left or right
// dock, from the left elsewhere.

#include "platform/ui/speed_button.h"

#include <QWidget>

class TfrTBButton : public ui::TfrSpeedButton {
    Q_OBJECT
public:
    explicit TfrTBButton(QWidget* parent = nullptr);
};

// The glyph a toolbar button paints; also its icon, which the menu item of
// the same command shows.
void SetButtonGlyph(QToolButton* button, const QImage& glyph);

class TfrTBSeparator : public QWidget {
    Q_OBJECT
public:
    explicit TfrTBSeparator(QWidget* parent = nullptr);
    bool DrawBevel() const { return drawBevel_; }
    void SetDrawBevel(bool drawBevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawBevel_ = true;
};

class TfrTBPanel : public QWidget {
    Q_OBJECT
public:
    explicit TfrTBPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
