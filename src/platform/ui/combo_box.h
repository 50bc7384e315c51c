#pragma once
// Flat-looking drop-down combo boxes: a plain field with a narrow arrow area
// that lights up (sunken edge, raised arrow) while the mouse is over it, it
// has the focus or its list is down; owner-drawn items of one height; room
// left of the text for an image. TfrComboBox adds a read-only switch.

#include <QComboBox>
#include <QStyleOptionViewItem>

namespace ui {

class TfrCustomComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TfrCustomComboBox(QWidget* parent = nullptr);

    static constexpr int ButtonAreaWidth = 11;
    int ImageOffset() const { return imageOffset_; }
    void SetImageOffset(int offset);
    bool DroppedUpward() const { return droppedUpward_; }
    bool DroppedDown() const { return droppedDown_; }
    int ItemHeight() const { return itemHeight_; }
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int count) { setMaxVisibleItems(count); }
    // Lit: the mouse is over it, it has the focus or its list is down.
    bool Highlighted() const;
    // Where the edit part sits.
    QRect EditRect() const;

    void showPopup() override;
    void hidePopup() override;

    // Paints item `index` of the list (the owner-drawn part).
    virtual void DrawItem(QPainter& p, const QStyleOptionViewItem& option, int index) const;

protected:
    virtual int ComputeItemHeight() const;
    // Paints the image area left of the edit part.
    virtual void DrawImage(QPainter& p, const QRect& area) const;
    void UpdateItemHeight();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceEdit();

    int imageOffset_ = 0;
    int itemHeight_ = 13;
    bool hover_ = false;
    bool droppedDown_ = false;
    bool droppedUpward_ = false;
};

class TfrComboBox : public TfrCustomComboBox {
    Q_OBJECT
public:
    explicit TfrComboBox(QWidget* parent = nullptr);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

private:
    bool readOnly_ = false;
};

} // namespace ui
