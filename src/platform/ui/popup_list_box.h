#pragma once
// A borderless popup holding a flat list, for drop-down choices that are
// not combo boxes (the object inspector's value lists). A click or Enter
// picks the item and closes it; Esc or a click outside closes it unpicked.

#include <QWidget>

class QListWidget;

namespace ui {

class TfrPopupListBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 11;

    explicit TfrPopupListBox(QWidget* parent = nullptr);
    QListWidget* ListBox() const { return list_; }
    // Opens it at `globalPos` (top-left), `width` wide and tall enough for
    // up to `visibleItems` items.
    void Popup(QPoint globalPos, int width, int visibleItems = 8);
    int ItemHeight() const;

signals:
    void Picked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Pick(int index);

    QListWidget* list_;
};

} // namespace ui
