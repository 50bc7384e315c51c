#pragma once
// The small window a floating toolbar lives in: frameless, with a caption
// strip and close box of its own, so that pressing the caption starts our
// drag (which can dock the toolbar again) instead of a window manager's
// move. It stays above the window that owns the toolbar; closing it only
// hides it. The drag frame is an outline window shown while it is dragged.

#include <QRect>
#include <QWidget>

class QLabel;
class QToolButton;
class TfrToolBar;

class TfrFloatWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorder = 1;
    static constexpr int kCaptionHeight = 15;

    TfrFloatWindow(QWidget* ownerForm, TfrToolBar* bar);
    ~TfrFloatWindow() override;

    TfrToolBar* OwnerBar() const { return ownerBar_; }
    // The area that holds the toolbar.
    QWidget* Client() const { return client_; }
    QWidget* CaptionStrip() const { return caption_; }
    QToolButton* CloseBox() const { return closeBox_; }
    void SetClientSize(QSize size);
    void SetCaption(const QString& caption);
    bool FrameDragging() const { return frameDragging_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfrToolBar* ownerBar_;
    QWidget* caption_;
    QLabel* captionText_;
    QToolButton* closeBox_;
    QWidget* client_;
    bool frameDragging_ = false;

    friend class TfrToolBar;
};

// Four nested rectangles, each a pixel inside the last, on the screen.
class TfrDragFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 4;
    TfrDragFrame();
    void ShowAt(const QRect& frame);

protected:
    void paintEvent(QPaintEvent* event) override;
};
