/*
 * Provides a read-only font-name combo box. FillFontList rebuilds its list from the installed
 * families and the substitution table, then puts up to kRecentCount recently chosen names from the
 * settings store at the top. recentLast_ marks the last recent row: DrawItem draws a separator
 * there, and CloseUp, queued by hidePopup, moves the chosen name to the top before WriteRecent
 * saves the recent rows. While the list is open, a preview window shows the highlighted row in its
 * own font. The kTrueTypeFont flag in an item's data decides whether the T glyph is drawn.
 */
#include "platform/ui/font_combo_box.h"

#include "platform/gdi/font_substitution.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/bevel.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace ui {

const QString TfrFontComboBox::kDefaultMRURegKey = QStringLiteral("\\Software\\Quorbel\\MRUFont");

namespace {

constexpr int kPreviewWidth = 200;
constexpr int kPreviewHeight = 50;
constexpr int kPreviewPointSize = 18;
constexpr int kGlyphWidth = 15;
constexpr int kGlyphHeight = 12;
constexpr int kTextLeft = kGlyphWidth + 2;

// Value names for each recent slot: slot 0, the top row, is stored as Font0 and FontType0.
QString FontValue(int n) {
    return QStringLiteral("Font%1").arg(n);
}

QString FontTypeValue(int n) {
    return QStringLiteral("FontType%1").arg(n);
}

// Two overlapping T's, grey behind black: the mark of a TrueType font.
QImage TrueTypeGlyph() {
    QImage glyph(kGlyphWidth, kGlyphHeight, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    auto tee = [&glyph](int left, int top, QRgb colour) {
        // Each T is a 9-wide bar two rows tall with a 2-column stem at left+3 and left+4, clipped
        // to the 15x12 image; the black T is drawn last, so it covers the grey one.
        for (int x = left; x < left + 9 && x < kGlyphWidth; ++x) {
            glyph.setPixel(x, top, colour);
            glyph.setPixel(x, top + 1, colour);
        }
        for (int y = top; y < top + 9 && y < kGlyphHeight; ++y) {
            glyph.setPixel(left + 3, y, colour);
            glyph.setPixel(left + 4, y, colour);
        }
    };
    tee(0, 0, qRgb(0x80, 0x80, 0x80));
    tee(5, 3, qRgb(0, 0, 0));
    return glyph;
}

struct FontEntry {
    QString Name;
    // kTrueTypeFont for scalable fonts, otherwise 0; it is stored as the item's data and read back
    // by FontType.
    int Type;
};

} // namespace

// A frameless tool-tip window, so it floats beside the popup; WA_ShowWithoutActivating keeps the
// focus with the combo box.
TfrFontPreview::TfrFontPreview(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FontPreview"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(kPreviewWidth, kPreviewHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new QLabel(this);
    panel_->setObjectName(QStringLiteral("Panel"));
    panel_->setFrameShape(QFrame::Box);
    panel_->setLineWidth(1);
    panel_->setAlignment(Qt::AlignCenter);
    panel_->setAutoFillBackground(true);
    panel_->setTextFormat(Qt::PlainText);
    QPalette pal = panel_->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Text));
    panel_->setPalette(pal);
    layout->addWidget(panel_);
    hide();
}

void TfrFontPreview::ShowFont(const QString& name) {
    QFont font(name);
    font.setPointSize(kPreviewPointSize);
    panel_->setFont(font);
    panel_->setText(name);
}

TfrFontComboBox::TfrFontComboBox(QWidget* parent)
    : TfrCustomComboBox(parent), mruRegKey_(kDefaultMRURegKey), trueTypeGlyph_(TrueTypeGlyph()) {
    preview_ = new TfrFontPreview(this);
    SetImageOffset(16);
    setMaxVisibleItems(12);
    resize(150, height());
    lineEdit()->setReadOnly(true);
    UpdateItemHeight();
    // Previews each row as it is highlighted in the open list; an index of -1 is ignored.
    connect(this, qOverload<int>(&QComboBox::highlighted), this, [this](int index) {
        if (index >= 0) preview_->ShowFont(itemText(index));
    });
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, &TfrFontComboBox::FillFontList);
    FillFontList();
}

void TfrFontComboBox::SetShowMRU(bool show) {
    if (showMRU_ == show) return;
    showMRU_ = show;
    FillFontList();
}

void TfrFontComboBox::SetMRURegKey(const QString& key) {
    const QString chosen = key.isEmpty() ? kDefaultMRURegKey : key;
    if (chosen == mruRegKey_) return;
    mruRegKey_ = chosen;
    FillFontList();
}

int TfrFontComboBox::FontType(int index) const {
    return itemData(index).toInt();
}

void TfrFontComboBox::FillFontList() {
    refilling_ = true;
    {
        // No change is told while the list is rebuilt.
        const QSignalBlocker quiet(this);
        const QString current = currentText();
        clear();
        recentLast_ = -1;

        // The installed families, and the Windows names the substitution
        // table draws (all of them scalable); sorted, each name once.
        std::vector<FontEntry> fonts;
        for (const QString& family : QFontDatabase::families())
            fonts.push_back({family, QFontDatabase::isScalable(family) ? kTrueTypeFont : 0});
        for (const gdi::FontSubstitution& entry : gdi::FontSubstitutionTable())
            fonts.push_back({entry.WindowsName, kTrueTypeFont});
        // The stable sort keeps installed families ahead of substitution names that compare equal,
        // so unique keeps the installed entry and its type. Comparisons ignore case.
        std::stable_sort(fonts.begin(), fonts.end(), [](const FontEntry& a, const FontEntry& b) {
            return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
        });
        fonts.erase(std::unique(fonts.begin(), fonts.end(),
                                [](const FontEntry& a, const FontEntry& b) {
                                    return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) ==
                                           0;
                                }),
                    fonts.end());
        for (const FontEntry& font : fonts) addItem(font.Name, font.Type);

        if (showMRU_) {
            settings::TRegIniFile store(mruRegKey_);
            // Walks the slots from last to first and inserts each kept name at row 0, so slot 0
            // ends on top. recentLast_ counts the kept rows: three valid slots give rows 0-2 and
            // recentLast_ 2.
            for (int n = kRecentCount - 1; n >= 0; --n) {
                const QString name = store.ReadString(QString(), FontValue(n), QString());
                if (!name.isEmpty() && findText(name, Qt::MatchFixedString) >= 0) {
                    insertItem(0, name, store.ReadInteger(QString(), FontTypeValue(n), 0));
                    ++recentLast_;
                } else {
                    // Empty, or a font no longer installed: cleared.
                    store.WriteString(QString(), FontValue(n), QString());
                    store.WriteInteger(QString(), FontTypeValue(n), 0);
                }
            }
        }
        // findText returns the first match, so a name that is also recent is reselected in the
        // recent section; with no match, or with no previous text, row 0 is chosen.
        const int kept = current.isEmpty() ? -1 : findText(current, Qt::MatchFixedString);
        setCurrentIndex(kept >= 0 ? kept : 0);
    }
    refilling_ = false;
    update();
}

int TfrFontComboBox::ComputeItemHeight() const {
    const int text = fontMetrics().height();
    // At least one pixel taller than the glyph: a font height of 15 gives 15, and a height of 12
    // gives 13.
    return text > kGlyphHeight ? text : kGlyphHeight + 1;
}

void TfrFontComboBox::DrawImage(QPainter& p, const QRect& area) const {
    // The closed box draws the glyph for the first row matching the current text, and draws
    // nothing when the name is not listed or not scalable.
    const int index = findText(currentText(), Qt::MatchFixedString);
    if (index < 0 || !(FontType(index) & kTrueTypeFont)) return;
    p.drawImage(QPoint(area.x(), area.y() + (area.height() - kGlyphHeight) / 2), trueTypeGlyph_);
}

void TfrFontComboBox::DrawItem(QPainter& p, const QStyleOptionViewItem& option, int index) const {
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    p.fillRect(r, pal.color(selected ? QPalette::Highlight : QPalette::Base));
    if (FontType(index) & kTrueTypeFont)
        p.drawImage(QPoint(r.x() + 1, r.y() + (r.height() - kGlyphHeight) / 2), trueTypeGlyph_);
    p.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    p.drawText(r.adjusted(kTextLeft, 0, 0, 0),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
    // A line parts the recent fonts from the rest.
    const QColor shadow = ButtonShadow(pal);
    // The recent row's bottom pixel and the next row's top pixel together make a 2-pixel line at
    // the boundary.
    if (recentLast_ >= 0 && index == recentLast_)
        p.fillRect(QRect(r.x(), r.bottom() - 1, r.width(), 1), shadow);
    if (recentLast_ >= 0 && index == recentLast_ + 1)
        p.fillRect(QRect(r.x(), r.y(), r.width(), 1), shadow);
}

void TfrFontComboBox::showPopup() {
    TfrCustomComboBox::showPopup();
    const QRect box(mapToGlobal(QPoint(0, 0)), size());
    const QScreen* where = screen();
    const QRect area = where ? where->availableGeometry() : QRect();
    int x = box.x() + box.width();
    // The preview goes right of the box unless it would cross the screen's available right edge,
    // and then left of the box: a box at x 1800 and 150 wide gives 1950 + 200 > 1920, so x = 1800
    // - 1 - 200 = 1599.
    if (area.isValid() && x + preview_->width() > area.x() + area.width())
        x = box.x() - 1 - preview_->width();
    // Follows the side the list opens on: the preview's bottom meets the box's top when the list
    // drops upward, and otherwise its top meets the box's bottom.
    const int y = DroppedUpward() ? box.y() - preview_->height() : box.y() + box.height();
    preview_->move(x, y);
    preview_->ShowFont(currentIndex() >= 0 ? itemText(currentIndex()) : currentText());
    preview_->show();
    preview_->raise();
}

void TfrFontComboBox::hidePopup() {
    TfrCustomComboBox::hidePopup();
    preview_->hide();
    // The choice made in the list is set only after the list has closed.
    QMetaObject::invokeMethod(this, &TfrFontComboBox::CloseUp, Qt::QueuedConnection);
}

void TfrFontComboBox::CloseUp() {
    const int selected = currentIndex();
    // Row 0 is already first, and with the recent list off nothing is tracked.
    if (selected <= 0 || !showMRU_) return;
    const QString name = itemText(selected);
    const int type = FontType(selected);
    {
        const QSignalBlocker quiet(this); // the font shown does not change
        const int first = findText(name, Qt::MatchFixedString);
        // A first match past recentLast_ means the name is not yet recent, so it is inserted on
        // top. With five recents (recentLast_ 4), the old fifth, now pushed to row 5, is removed;
        // otherwise the recent count grows by one.
        if (first > recentLast_) {
            insertItem(0, name, type);
            setCurrentIndex(0);
            if (recentLast_ >= kRecentCount - 1) {
                removeItem(kRecentCount);
            } else {
                ++recentLast_;
            }
        } else {
            // Already recent: the row moves to the top, and recentLast_ is unchanged.
            removeItem(first);
            insertItem(0, name, type);
            setCurrentIndex(0);
        }
    }
    WriteRecent();
    update();
}

void TfrFontComboBox::WriteRecent() {
    settings::TRegIniFile store(mruRegKey_);
    for (int n = 0; n < kRecentCount; ++n) {
        // Slots past recentLast_ are blanked, so a shorter list clears names left from before.
        const bool used = n <= recentLast_;
        store.WriteString(QString(), FontValue(n), used ? itemText(n) : QString());
        store.WriteInteger(QString(), FontTypeValue(n), used ? FontType(n) : 0);
    }
}

} // namespace ui
