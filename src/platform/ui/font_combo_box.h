#pragma once
// The font-name box: the fonts of the screen and the printer (one set here)
// plus the Windows names templates use ("Arial", "宋体"), with the five most
// recently chosen fonts at its top, kept in the settings store, and a
// preview of the highlighted font beside the open list.

#include "platform/ui/combo_box.h"

#include <QImage>
#include <QWidget>

class QLabel;

namespace ui {

// A popup beside the font list showing one name in its own font.
class TfrFontPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrFontPreview(QWidget* owner);
    QLabel* Panel() const { return panel_; }
    void ShowFont(const QString& name);

private:
    QLabel* panel_;
};

class TfrFontComboBox : public TfrCustomComboBox {
    Q_OBJECT
public:
    static constexpr int kTrueTypeFont = 4; // font-type flag of scalable fonts
    static constexpr int kRecentCount = 5;
    static const QString kDefaultMRURegKey; // "\Software\Quorbel\MRUFont"

    explicit TfrFontComboBox(QWidget* parent = nullptr);

    bool ShowMRU() const { return showMRU_; }
    void SetShowMRU(bool show);
    QString MRURegKey() const { return mruRegKey_; }
    // An empty key restores the default.
    void SetMRURegKey(const QString& key);
    // Index of the last recent-font item, -1 without any.
    int RecentLast() const { return recentLast_; }
    bool Refilling() const { return refilling_; }
    TfrFontPreview* FontPreview() const { return preview_; }
    int FontType(int index) const;

    // Lists the installed fonts and, at the top, the recent ones.
    void FillFontList();

    void showPopup() override;
    void hidePopup() override;
    void DrawItem(QPainter& p, const QStyleOptionViewItem& option, int index) const override;

protected:
    int ComputeItemHeight() const override;
    void DrawImage(QPainter& p, const QRect& area) const override;

private:
    void CloseUp();
    void WriteRecent();

    bool showMRU_ = true;
    QString mruRegKey_;
    int recentLast_ = -1;
    bool refilling_ = false;
    QImage trueTypeGlyph_;
    TfrFontPreview* preview_;
};

} // namespace ui
