/*
 * A QToolButton subclass paints itself as a push or latching toolbar button, and its latched state
 * is Qt's checked state. SetGroupIndex makes the button checkable. SetDown and nextCheckState put
 * every latch through the AllowAllUp rule, and the toggled handler calls UpdateExclusive to
 * release same-group siblings. paintEvent gets the state from DrawingState, the matching glyph
 * slice, recoloured for that state, from GlyphImage, and the glyph and caption positions from
 * PlaceGlyphAndText. mouseInside_ holds hover for flat buttons; the enter, leave, release and
 * enable-change handlers keep it current.
 */
#include "platform/ui/speed_button.h"

#include "platform/ui/bevel.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace ui {

namespace {

// Square size the constructor gives a new button; fixed-layout forms resize it afterwards.
constexpr int kButtonSize = 22;
// A glyph strip holds at most this many images, in the order up, disabled, down, latched (see
// GlyphImage).
constexpr int kMaxGlyphs = 4;

// 8 x 8 checks of face and white, white where x and y are both even or
// both odd: the face of a latched button.
QBrush CheckeredBrush(const QColor& face) {
    // QBrush tiles this 8 x 8 image, so the checks repeat across any face size.
    QImage checks(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checks.setPixel(x, y, (x % 2) == (y % 2) ? QColor(Qt::white).rgb() : face.rgb());
    return QBrush(checks);
}

struct LayoutResult {
    QPoint Glyph;
    QRect Text;
};

// Glyph and caption placement of a standard speed button: Layout gives the
// glyph's side, Margin its distance from that edge (-1 centres glyph and
// caption together), Spacing the gap between them (-1 spreads them evenly).
LayoutResult PlaceGlyphAndText(const QRect& client, QSize glyph, QSize text, TButtonLayout layout,
                               int margin, int spacing) {
    // On the cross axis both parts are centred: vertically for left and right layouts,
    // horizontally for top and bottom. The +1 rounds the half up, e.g. client height 18 and glyph
    // height 7 give (18 - 7 + 1) / 2 = 6.
    const bool sideways =
        layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    QPoint glyphPos, textPos;
    if (sideways) {
        glyphPos.setY((client.height() - glyph.height() + 1) / 2);
        textPos.setY((client.height() - text.height() + 1) / 2);
    } else {
        glyphPos.setX((client.width() - glyph.width() + 1) / 2);
        textPos.setX((client.width() - text.width() + 1) / 2);
    }
    // A glyph or text of zero width gets no gap beside it.
    if (text.width() == 0 || glyph.width() == 0) spacing = 0;
    // With margin -1 and spacing -1 the free space on the main axis is split into three equal
    // parts: before, between and after. E.g. sideways, client width 40, glyph 16, text 12: (40 -
    // 28) / 3 = 4 for both margin and spacing.
    if (margin == -1) {
        if (spacing == -1) {
            const QSize total(glyph.width() + text.width(), glyph.height() + text.height());
            margin = sideways ? (client.width() - total.width()) / 3
                              : (client.height() - total.height()) / 3;
            spacing = margin;
        } else {
            // With margin -1 and a fixed spacing, the glyph, gap and text are centred as one
            // block: width 40, glyph 16, spacing 4, text 12 give (40 - 32 + 1) / 2 = 4.
            const QSize total(glyph.width() + spacing + text.width(),
                              glyph.height() + spacing + text.height());
            margin = sideways ? (client.width() - total.width() + 1) / 2
                              : (client.height() - total.height() + 1) / 2;
        }
    } else if (spacing == -1) {
        // With a fixed margin and spacing -1, the text is centred in what remains after margin and
        // glyph: width 40, margin 2, glyph 16 leave 22, and (22 - 12) / 2 = 5.
        const QSize rest(client.width() - (margin + glyph.width()),
                         client.height() - (margin + glyph.height()));
        spacing =
            sideways ? (rest.width() - text.width()) / 2 : (rest.height() - text.height()) / 2;
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        glyphPos.setX(margin);
        textPos.setX(glyphPos.x() + glyph.width() + spacing);
        break;
    case TButtonLayout::blGlyphRight:
        // Right and bottom layouts measure the margin from the far edge and put the text before
        // the glyph.
        glyphPos.setX(client.width() - margin - glyph.width());
        textPos.setX(glyphPos.x() - spacing - text.width());
        break;
    case TButtonLayout::blGlyphTop:
        glyphPos.setY(margin);
        textPos.setY(glyphPos.y() + glyph.height() + spacing);
        break;
    case TButtonLayout::blGlyphBottom:
        glyphPos.setY(client.height() - margin - glyph.height());
        textPos.setY(glyphPos.y() - spacing - text.height());
        break;
    }
    // All positions are relative to the client rect, so its corner is added here. The text rect
    // takes the measured text size.
    return {glyphPos + client.topLeft(), QRect(textPos + client.topLeft(), text)};
}

} // namespace

TfrSpeedButton::TfrSpeedButton(QWidget* parent) : QToolButton(parent) {
    resize(kButtonSize, kButtonSize);
    // No focus policy: a click does not take keyboard focus from the form. WA_Hover makes Qt
    // repaint on enter and leave.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // Latched is Qt's checked state, so actions, button groups and callers
    // that set or read "checked" see the same button the operator sees.
    connect(this, &QAbstractButton::toggled, this, [this](bool down) {
        // Only a button going down releases its siblings; a button going up leaves them as they
        // are.
        if (down) UpdateExclusive();
        update();
    });
}

void TfrSpeedButton::SetAllowAllUp(bool value) {
    if (allowAllUp_ == value) return;
    allowAllUp_ = value;
    // The new AllowAllUp is passed to the other buttons of the group.
    UpdateExclusive();
}

void TfrSpeedButton::SetGroupIndex(int value) {
    if (groupIndex_ == value) return;
    groupIndex_ = value;
    // The button is unchecked while it is still checkable, because setChecked has no effect on a
    // non-checkable button. This also fires toggled, which repaints it before it becomes a plain
    // push button.
    if (value == 0) setChecked(false);
    setCheckable(value != 0);
    UpdateExclusive();
}

void TfrSpeedButton::SetDown(bool value) {
    // Outside a group the button can never be latched, so any request becomes false.
    if (groupIndex_ == 0) value = false;
    if (value == Down()) return;
    // Going down is always allowed. Going up needs AllowAllUp: in group 1 without it,
    // SetDown(false) on a down button leaves it down.
    if (Down() && !allowAllUp_) return;
    setChecked(value);
}

// Qt calls this when a checkable button is clicked, instead of toggling it directly, so clicks
// follow the same rules as SetDown.
void TfrSpeedButton::nextCheckState() {
    // A click latches a group button; only AllowAllUp lets it up again.
    SetDown(!Down());
}

void TfrSpeedButton::SetFlat(bool value) {
    flat_ = value;
    // Hover counts only for flat buttons, so switching Flat re-reads the cursor position.
    UpdateTracking();
    update();
}

void TfrSpeedButton::SetGlyph(const QImage& glyph) {
    glyph_ = glyph;
    // The glyph count is taken from the image only when its width is an exact multiple of its
    // height. A 64 x 16 strip gives 4; an 80 x 16 strip gives 5, which is above kMaxGlyphs and
    // falls back to 1. Any other width leaves NumGlyphs unchanged.
    if (glyph.height() > 0 && glyph.width() % glyph.height() == 0) {
        const int count = glyph.width() / glyph.height();
        numGlyphs_ = count > 0 && count <= kMaxGlyphs ? count : 1;
    }
    update();
}

void TfrSpeedButton::SetNumGlyphs(int value) {
    // Zero or negative counts are ignored, and larger counts are capped at kMaxGlyphs.
    if (value <= 0) return;
    numGlyphs_ = std::min(value, kMaxGlyphs);
    update();
}

void TfrSpeedButton::SetGrayedInactive(bool value) {
    grayedInactive_ = value;
    update();
}

void TfrSpeedButton::SetLayout(TButtonLayout value) {
    layout_ = value;
    update();
}

void TfrSpeedButton::SetMargin(int value) {
    // -1 is the only negative margin accepted; it means centred (see PlaceGlyphAndText).
    if (value < -1) return;
    margin_ = value;
    update();
}

void TfrSpeedButton::SetSpacing(int value) {
    spacing_ = value;
    update();
}

// Tells the other buttons of the group: the one that went down releases
// them, and all take its AllowAllUp.
void TfrSpeedButton::UpdateExclusive() {
    // The group is the direct children of the parent, so a button with no group or no parent has
    // nothing to update.
    if (groupIndex_ == 0 || !parentWidget()) return;
    const auto siblings =
        parentWidget()->findChildren<TfrSpeedButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (TfrSpeedButton* other : siblings) {
        if (other == this || other->groupIndex_ != groupIndex_) continue;
        // setChecked releases the sibling without its AllowAllUp check. Its toggled fires with
        // false, so it does not call UpdateExclusive in turn.
        if (Down() && other->Down()) other->setChecked(false);
        other->allowAllUp_ = allowAllUp_;
    }
}

void TfrSpeedButton::UpdateTracking() {
    const bool inside =
        flat_ && isEnabled() && isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
    if (inside != mouseInside_) {
        mouseInside_ = inside;
        update();
    }
}

TButtonState TfrSpeedButton::DrawingState() const {
    // The checks run in priority order: disabled first, then a press in progress, then the grey
    // inactive look, then latched or up.
    if (!isEnabled()) return TButtonState::bsDisabled;
    // A latched button pressed again keeps its latched look.
    if (isDown() && !(groupIndex_ != 0 && Down())) return TButtonState::bsDown;
    // bsInactive arises only for flat buttons with GrayedInactive while the cursor is away, and it
    // takes precedence over the latched look.
    if (grayedInactive_ && flat_ && !mouseInside_) return TButtonState::bsInactive;
    return Down() ? TButtonState::bsExclusive : TButtonState::bsUp;
}

QImage TfrSpeedButton::GlyphImage(TButtonState state) const {
    // With no glyph an empty image comes back, and paintEvent draws no glyph.
    if (glyph_.isNull() || numGlyphs_ <= 0) return {};
    // Each slice is an equal share of the strip's width: a 64-wide strip with 4 glyphs gives
    // 16-wide slices.
    const int width = glyph_.width() / numGlyphs_;
    const int height = glyph_.height();
    const QRgb transparent = glyph_.pixel(0, height - 1);
    // A pixel counts as background when it equals the lower-left pixel of the strip or is fully
    // transparent, and it is left out of the result.
    auto isTransparent = [&](QRgb c) { return c == transparent || qAlpha(c) == 0; };
    const QColor face = ButtonFace(palette());
    const QRgb highlight = ButtonHighlight(palette()).rgb();
    const QRgb shadow = ButtonShadow(palette()).rgb();

    int index = 0;
    switch (state) {
    case TButtonState::bsUp:
    case TButtonState::bsInactive:
        index = 0;
        break;
    case TButtonState::bsDisabled:
        index = 1;
        break;
    case TButtonState::bsDown:
        index = 2;
        break;
    case TButtonState::bsExclusive:
        index = 3;
        break;
    }
    // A state with no slice of its own in the strip falls back to the first image, e.g. bsDown
    // with 2 glyphs.
    if (index >= numGlyphs_) index = 0;
    const QImage source =
        glyph_.copy(index * width, 0, width, height).convertToFormat(QImage::Format_ARGB32);
    QImage out(width, height, QImage::Format_ARGB32);
    out.fill(Qt::transparent);

    // Only a disabled button that uses the first slice gets the embossed look. With two or more
    // glyphs, slice 1 is drawn with the colour swap below.
    if (state == TButtonState::bsDisabled && index == 0) {
        // Embossed: the image's shape in highlight one pixel down and to the
        // right, then in shadow in place.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!isTransparent(source.pixel(x, y)) && x + 1 < width && y + 1 < height)
                    out.setPixel(x + 1, y + 1, highlight);
        // The shadow pass runs second and overwrites the highlight where they overlap, so the
        // highlight shows only along the lower-right edge.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!isTransparent(source.pixel(x, y))) out.setPixel(x, y, shadow);
        return out;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = source.pixel(x, y);
            if (isTransparent(c)) continue;
            QRgb painted = c;
            // In a disabled slice, white and 0x808080 pixels take the palette's highlight and
            // shadow colours; all other pixels keep their colour.
            if (state == TButtonState::bsDisabled) {
                if ((c & 0xFFFFFF) == 0xFFFFFF) painted = highlight;
                if ((c & 0xFFFFFF) == 0x808080) painted = shadow;
            } else if (state == TButtonState::bsInactive &&
                       (c & 0xFFFFFF) != (face.rgb() & 0xFFFFFF)) {
                // Weighted grey level whose weights add up to 256, so the shift keeps it in
                // 0..255. E.g. pure red (255, 0, 0) gives 77 * 255 >> 8 = 76. Pixels already in
                // the face colour stay as they are.
                const int level = (77 * qRed(c) + 150 * qGreen(c) + 29 * qBlue(c)) >> 8;
                painted = qRgba(level, level, level, qAlpha(c));
            }
            out.setPixel(x, y, painted);
        }
    }
    return out;
}

void TfrSpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor face = ButtonFace(pal);
    const TButtonState state = DrawingState();
    const bool enabled = isEnabled();
    QRect paintRect = rect();
    const bool pressedLook = state == TButtonState::bsDown || state == TButtonState::bsExclusive;

    QPoint offset;
    // A flat button gets a plain face and a 1-pixel inset, and only an active press shifts its
    // content. Other buttons get a bevel that is sunken for both pressed and latched, shift their
    // content in both states, and have a 2-pixel inset.
    if (flat_) {
        p.fillRect(paintRect, face);
        if (state == TButtonState::bsDown) offset = QPoint(1, 1);
        paintRect.adjust(1, 1, -1, -1);
    } else {
        const QBrush faceBrush(face);
        qDrawWinButton(&p, paintRect, pal, pressedLook, &faceBrush);
        if (pressedLook) offset = QPoint(1, 1);
        paintRect.adjust(2, 2, -2, -2);
    }

    // A latched flat button shows the checkered face only while the cursor is away. When hovered
    // it shows a plain face inside the sunken frame.
    const bool latchedFlat = flat_ && enabled && Down() && !mouseInside_;
    if (latchedFlat || (!flat_ && state == TButtonState::bsExclusive))
        p.fillRect(paintRect, CheckeredBrush(face));

    const QImage glyph = GlyphImage(state);
    const QString caption = text();
    const QSize textSize =
        caption.isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, caption);
    // The offset moves glyph and caption together by one pixel while the button looks pressed.
    const LayoutResult placed = PlaceGlyphAndText(paintRect.translated(offset), glyph.size(),
                                                  textSize, layout_, margin_, spacing_);
    if (!glyph.isNull()) p.drawImage(placed.Glyph, glyph);
    if (!caption.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
        if (enabled) {
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(placed.Text, flags, caption);
        } else {
            // A disabled caption is drawn twice, white one pixel down and right, then grey in
            // place, for an engraved look.
            p.setPen(Qt::white);
            p.drawText(placed.Text.translated(1, 1), flags, caption);
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawText(placed.Text, flags, caption);
        }
    }

    // A flat button draws a frame only when hovered or latched: sunken while pressed or latched,
    // raised on plain hover. The frame uses the full rect, outside the inset.
    if (flat_ && enabled && (mouseInside_ || Down())) {
        if (pressedLook || Down()) {
            DrawSunken(p, rect(), pal);
        } else {
            DrawRaised(p, rect(), pal);
        }
    }
}

void TfrSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release over a group button toggles it (nextCheckState) before the
    // click is told.
    QToolButton::mouseReleaseEvent(event);
    // The click handler may have moved, hidden or disabled the button, so hover is read again from
    // the cursor position.
    UpdateTracking();
}

void TfrSpeedButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // DblClick fires only for a left double click on a latched button, and the base handler still
    // runs after it.
    if (event->button() == Qt::LeftButton && Down()) emit DblClick();
    QToolButton::mouseDoubleClickEvent(event);
}

void TfrSpeedButton::enterEvent(QEnterEvent* event) {
    QToolButton::enterEvent(event);
    // Hover is tracked only for enabled flat buttons, but MouseEnter fires for any enabled button.
    if (flat_ && isEnabled() && !mouseInside_) {
        mouseInside_ = true;
        update();
    }
    if (isEnabled()) emit MouseEnter();
}

void TfrSpeedButton::leaveEvent(QEvent* event) {
    QToolButton::leaveEvent(event);
    // Leaving clears hover whatever Flat is, so a button switched from flat never keeps a stale
    // hover.
    if (mouseInside_) {
        mouseInside_ = false;
        update();
    }
    if (isEnabled()) emit MouseLeave();
}

void TfrSpeedButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // Disabling clears hover through UpdateTracking, and enabling re-reads the cursor. The update
    // repaints the enabled or disabled look in either case.
    if (event->type() == QEvent::EnabledChange) {
        UpdateTracking();
        update();
    }
}

} // namespace ui
