#pragma once
// The window a dialog page is designed in: it holds the page canvas, shows
// the page's caption, colour, place and size, and writes every move and
// resize back into the page. It cannot be closed by the user; its keys go
// to the designer.

#include <QWidget>
#include <functional>

class TfrPage;

class TfrPageForm : public QWidget {
    Q_OBJECT
public:
    TfrPageForm(TfrPage& page, QWidget* owner);

    // Bounds, caption and colour from the page.
    void ShowPage();
    // Raised after the window moved or was resized, its bounds written to the page.
    std::function<void()> OnBoundsChanged;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void WriteBounds();

    TfrPage& page_;
    bool showing_ = false;
};
