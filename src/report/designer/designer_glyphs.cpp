/*
 * Draws the designer's 16 x 16 button glyphs and its small object marks with QPainter at run time.
 * A function-local static table maps each control name to a drawing function, and these functions
 * are built from shared helpers: page, box, letter, frame, arrow, alignment and line-style
 * pictures. DesignerGlyph looks a name up, paints the entry onto a fresh transparent image and
 * returns that image. ColorButtonGlyph paints one of three pictures with a colour bar below it,
 * and DesignerMarker builds its two 7 x 7 marks once and hands out references to them. The helpers
 * change the painter's pen, brush or font and leave them changed, so later calls in the same
 * drawing inherit that state.
 */
#include "report/designer/designer_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <unordered_map>

namespace {

// All glyph geometry assumes this 16-pixel square: Letter's text rectangle, the GB1 dot grid,
// AlB4's rotation centre and the OB3 hatch all derive from it.
constexpr int kSize = 16;
const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kBlue(50, 90, 180);
const QColor kYellow(240, 200, 80);

using Painter = std::function<void(QPainter&)>;

// Draws a white sheet with a dark outline, leaving the pen ink and the brush paper. The default
// rectangle is a narrow upright page, and callers pass their own rectangle to place sheets
// elsewhere, as CopyB does with two offset pages.
void Page(QPainter& p, const QRectF& r = QRectF(3.5, 1.5, 9, 13)) {
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawRect(r);
}

// Draws one horizontal line per span, where each span gives its start and end x. The first line
// sits at y = top and each next one `step` lower. For example, AlB1 with top 3 gives lines at y 3,
// 6, 9 and 12, and the second of them runs from x 1 to 9.
void Lines(QPainter& p, const std::initializer_list<std::pair<int, int>>& spans, int top,
           int step = 3) {
    p.setPen(QPen(kInk, 1));
    int y = top;
    for (const auto& [from, to] : spans) {
        p.drawLine(from, y, to, y);
        y += step;
    }
}

// Draws `text` centred in the whole 16 x 16 square in a 13-pixel serif face with the chosen
// styles. It replaces the painter's font and pen, so anything drawn after it in the same glyph
// inherits both.
void Letter(QPainter& p, const QString& text, bool bold, bool italic, bool underline,
            const QColor& color = kInk) {
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, text);
}

// Draws an outlined rectangle filled with `fill`. Later boxes paint over earlier ones, so ZB1 and
// ZB2 swap which square lies on top purely by drawing order.
void Box(QPainter& p, const QRectF& r, const QColor& fill = kPaper) {
    p.setPen(kInk);
    p.setBrush(fill);
    p.drawRect(r);
}

// A square with its edges thin and grey, and the ones in `edges` thick.
void Frame(QPainter& p, bool top, bool left, bool bottom, bool right, bool dotted = false) {
    // The grey square from 2.5 to 13.5 is drawn first so that the 2-pixel dark edges paint over
    // it. Each thick line runs from 2 to 14 and sits on a side at 3 or 13. The `dotted` flag
    // restyles only the grey outline, and FrB6 passes no thick edges, so it shows the dotted
    // square alone.
    p.setPen(QPen(QColor(150, 150, 150), 1, dotted ? Qt::DotLine : Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    p.setPen(QPen(kInk, 2));
    if (top) p.drawLine(2, 3, 14, 3);
    if (left) p.drawLine(3, 2, 3, 14);
    if (bottom) p.drawLine(2, 13, 14, 13);
    if (right) p.drawLine(13, 2, 13, 14);
}

// Draws a blue curve with a filled triangular head, and `left` mirrors it. For left, the curve
// runs from (12, 12) to (4, 7) and the head is the triangle (3, 3), (3, 10), (9, 8). For right,
// the curve starts at (4, 12) and the head is (13, 3), (13, 10), (7, 8).
void Arrow(QPainter& p, bool left) {
    QPainterPath path;
    path.moveTo(left ? 12 : 4, 12);
    path.cubicTo(left ? 13 : 3, 4, left ? 6 : 10, 4, left ? 4 : 12, 7);
    p.setPen(QPen(kBlue, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setBrush(kBlue);
    p.setPen(Qt::NoPen);
    const double x = left ? 3 : 13;
    p.drawPolygon(QPolygonF({QPointF(x, 3), QPointF(x, 10), QPointF(left ? x + 6 : x - 6, 8)}));
}

// Alignment palette pictures: small boxes and a guide line.
void AlignPicture(QPainter& p, int number) {
    p.setPen(QPen(QColor(200, 40, 40), 1, Qt::DashLine));
    // The guide is drawn only for numbers 1, 2, 5, 6, 7 and 10, and it lies on the line the boxes
    // below share. For 1, both boxes start at x 2. For 5, both end at x 14 (4 + 10 and 8 + 6). For
    // 2, both are centred on x 8. Numbers 3, 4, 8 and 9 get no guide.
    switch (number) {
    case 1:
        p.drawLine(2, 1, 2, 15);
        break;
    case 5:
        p.drawLine(14, 1, 14, 15);
        break;
    case 2:
        p.drawLine(8, 1, 8, 15);
        break;
    case 6:
        p.drawLine(1, 2, 15, 2);
        break;
    case 10:
        p.drawLine(1, 14, 15, 14);
        break;
    case 7:
        p.drawLine(1, 8, 15, 8);
        break;
    default:
        break;
    }
    // Boxes are ink-outlined and filled light blue. Cases 3 and 8 switch the brush off for the
    // large frame and back on for the inner box, so the frame stays hollow around the filled box.
    p.setPen(kInk);
    p.setBrush(QColor(120, 160, 220));
    switch (number) {
    case 1:
        p.drawRect(2, 3, 10, 3);
        p.drawRect(2, 9, 6, 3);
        break;
    case 5:
        p.drawRect(4, 3, 10, 3);
        p.drawRect(8, 9, 6, 3);
        break;
    case 2:
        p.drawRect(3, 3, 10, 3);
        p.drawRect(5, 9, 6, 3);
        break;
    case 6:
        p.drawRect(3, 2, 3, 10);
        p.drawRect(9, 2, 3, 6);
        break;
    case 10:
        p.drawRect(3, 4, 3, 10);
        p.drawRect(9, 8, 3, 6);
        break;
    case 7:
        p.drawRect(3, 3, 3, 10);
        p.drawRect(9, 5, 3, 6);
        break;
    case 3: // centred on the page across
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 3, 14, 10);
        p.setBrush(QColor(120, 160, 220));
        p.drawRect(5, 6, 6, 4);
        break;
    case 8: // centred on the page down
        p.setBrush(Qt::NoBrush);
        p.drawRect(3, 1, 10, 14);
        p.setBrush(QColor(120, 160, 220));
        p.drawRect(6, 5, 4, 6);
        break;
    case 4: // spread across
        p.drawRect(1, 5, 3, 6);
        p.drawRect(6, 5, 3, 6);
        p.drawRect(11, 5, 3, 6);
        break;
    case 9: // spread down
        p.drawRect(5, 1, 6, 3);
        p.drawRect(5, 6, 6, 3);
        p.drawRect(5, 11, 6, 3);
        break;
    default:
        break;
    }
}

// Draws one of six line pictures for indices 0 to 5. Indices 0 to 4 give a single line at y 8 in
// the pen style at that index. Index 5 gives two solid lines at y 6 and 9, and its early return
// keeps the lookup inside the five-entry array.
void LineStyle(QPainter& p, int style) {
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                           Qt::DashDotLine, Qt::DashDotDotLine};
    if (style == 5) {
        p.setPen(QPen(kInk, 1));
        p.drawLine(1, 6, 15, 6);
        p.drawLine(1, 9, 15, 9);
        return;
    }
    p.setPen(QPen(kInk, 1, kStyles[style]));
    p.drawLine(1, 8, 15, 8);
}

// The table is a function-local static filled by the immediately invoked lambda on the first call.
// It is therefore built once and shared by every later lookup.
const std::unordered_map<QString, Painter>& Glyphs() {
    static const std::unordered_map<QString, Painter> glyphs = [] {
        std::unordered_map<QString, Painter> g;
        g[QStringLiteral("FileBtn1")] = [](QPainter& p) { Page(p); };
        g[QStringLiteral("FileBtn2")] = [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(kYellow);
            p.drawPolygon(QPolygonF({{1, 4}, {6, 4}, {7, 6}, {14, 6}, {14, 14}, {1, 14}}));
        };
        g[QStringLiteral("FileBtn3")] = [](QPainter& p) {
            Box(p, QRectF(1.5, 1.5, 13, 13), kBlue);
            Box(p, QRectF(4.5, 1.5, 7, 5));
            Box(p, QRectF(4.5, 9.5, 7, 5), QColor(200, 200, 200));
        };
        g[QStringLiteral("FileBtn4")] = [](QPainter& p) {
            Page(p, QRectF(1.5, 1.5, 9, 12));
            p.setBrush(QColor(210, 235, 255));
            p.drawEllipse(QRectF(6.5, 6.5, 6, 6));
            p.setPen(QPen(kInk, 2));
            p.drawLine(12, 12, 15, 15);
        };
        g[QStringLiteral("CutB")] = [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.drawLine(5, 1, 10, 10);
            p.drawLine(11, 1, 6, 10);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(2.5, 10.5, 4, 4));
            p.drawEllipse(QRectF(9.5, 10.5, 4, 4));
        };
        g[QStringLiteral("CopyB")] = [](QPainter& p) {
            Page(p, QRectF(1.5, 1.5, 8, 10));
            Page(p, QRectF(6.5, 4.5, 8, 10));
        };
        g[QStringLiteral("PstB")] = [](QPainter& p) {
            Box(p, QRectF(2.5, 2.5, 10, 12), QColor(190, 150, 90));
            Box(p, QRectF(5.5, 1.5, 4, 3), QColor(200, 200, 200));
            Page(p, QRectF(7.5, 6.5, 7, 8));
        };
        g[QStringLiteral("UndoB")] = [](QPainter& p) { Arrow(p, true); };
        g[QStringLiteral("RedoB")] = [](QPainter& p) { Arrow(p, false); };
        g[QStringLiteral("ZB1")] = [](QPainter& p) {
            Box(p, QRectF(1.5, 1.5, 8, 8));
            Box(p, QRectF(6.5, 6.5, 8, 8), QColor(120, 160, 220));
        };
        g[QStringLiteral("ZB2")] = [](QPainter& p) {
            Box(p, QRectF(6.5, 6.5, 8, 8));
            Box(p, QRectF(1.5, 1.5, 8, 8), QColor(120, 160, 220));
        };
        g[QStringLiteral("SelAllB")] = [](QPainter& p) {
            p.setPen(QPen(kInk, 1, Qt::DotLine));
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            Box(p, QRectF(4.5, 4.5, 3, 3));
            Box(p, QRectF(8.5, 8.5, 3, 3));
        };
        // Builds a drawing that puts a bold red mark over a page. The mark is captured by value,
        // so each returned lambda owns its string after pageWith returns.
        const auto pageWith = [](const QString& mark) {
            return [mark](QPainter& p) {
                Page(p, QRectF(1.5, 1.5, 10, 13));
                Letter(p, mark, true, false, false, QColor(200, 40, 40));
            };
        };
        g[QStringLiteral("PgB1")] = pageWith(QStringLiteral("+"));
        g[QStringLiteral("PgB2")] = pageWith(QStringLiteral("\u00d7"));
        g[QStringLiteral("PgB3")] = [](QPainter& p) {
            Page(p);
            p.setPen(QPen(kBlue, 1, Qt::DashLine));
            p.drawRect(QRectF(5.5, 3.5, 5, 9));
        };
        g[QStringLiteral("PgB4")] = [](QPainter& p) {
            Box(p, QRectF(1.5, 2.5, 13, 11), QColor(230, 230, 230));
            // The blue strip across the top is painted with fillRect, so it ignores the current
            // pen and brush.
            p.fillRect(QRectF(2, 3, 12, 2), kBlue);
            Letter(p, QStringLiteral("+"), true, false, false, QColor(200, 40, 40));
        };
        g[QStringLiteral("GB1")] = [](QPainter& p) {
            p.setPen(kInk);
            // Dots fall every 4 pixels starting at 2, which gives a 4 x 4 grid at 2, 6, 10 and 14
            // on both axes.
            for (int y = 2; y < kSize; y += 4)
                for (int x = 2; x < kSize; x += 4) p.drawPoint(x, y);
        };
        g[QStringLiteral("GB2")] = [](QPainter& p) {
            // GB2 and GB3 reuse the GB1 grid through the table itself. This lookup runs only when
            // the glyph is drawn, after the static table has finished building, so it never
            // re-enters the initialiser.
            Glyphs().at(QStringLiteral("GB1"))(p);
            Box(p, QRectF(5.5, 5.5, 5, 5), QColor(120, 160, 220));
        };
        g[QStringLiteral("GB3")] = [](QPainter& p) {
            Glyphs().at(QStringLiteral("GB1"))(p);
            Box(p, QRectF(2.5, 2.5, 8, 8), QColor(120, 160, 220));
        };
        g[QStringLiteral("HelpBtn")] = [](QPainter& p) {
            p.setBrush(kBlue);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(1, 1, 14, 14));
            Letter(p, QStringLiteral("?"), true, false, false, Qt::white);
        };
        g[QStringLiteral("ExitB")] = [](QPainter& p) {
            Box(p, QRectF(3.5, 1.5, 8, 13), QColor(170, 120, 70));
            p.setPen(QPen(QColor(200, 30, 30), 2));
            p.drawLine(10, 8, 15, 8);
        };
        g[QStringLiteral("FnB1")] = [](QPainter& p) {
            Letter(p, QStringLiteral("B"), true, false, false);
        };
        g[QStringLiteral("FnB2")] = [](QPainter& p) {
            Letter(p, QStringLiteral("I"), false, true, false);
        };
        g[QStringLiteral("FnB3")] = [](QPainter& p) {
            Letter(p, QStringLiteral("U"), false, false, true);
        };
        g[QStringLiteral("HlB1")] = [](QPainter& p) {
            p.fillRect(QRect(1, 3, 14, 10), QColor(255, 240, 120));
            Letter(p, QStringLiteral("A"), true, false, false, QColor(200, 40, 40));
        };
        g[QStringLiteral("AlB1")] = [](QPainter& p) {
            Lines(p, {{1, 14}, {1, 9}, {1, 12}, {1, 7}}, 3);
        };
        g[QStringLiteral("AlB2")] = [](QPainter& p) {
            Lines(p, {{1, 14}, {6, 14}, {3, 14}, {8, 14}}, 3);
        };
        g[QStringLiteral("AlB3")] = [](QPainter& p) {
            Lines(p, {{1, 14}, {4, 11}, {2, 13}, {5, 10}}, 3);
        };
        g[QStringLiteral("AlB8")] = [](QPainter& p) {
            Lines(p, {{1, 14}, {1, 14}, {1, 14}, {1, 8}}, 3);
        };
        g[QStringLiteral("AlB4")] = [](QPainter& p) {
            // Rotates the painter by -90 degrees about the centre (8, 8). Letter always centres
            // its text in the 16 x 16 square, so the letter comes out turned on its side in the
            // same place.
            p.translate(kSize / 2.0, kSize / 2.0);
            p.rotate(-90);
            p.translate(-kSize / 2.0, -kSize / 2.0);
            Letter(p, QStringLiteral("A"), true, false, false);
        };
        g[QStringLiteral("AlB6")] = [](QPainter& p) { Lines(p, {{2, 13}, {2, 13}}, 3); };
        g[QStringLiteral("AlB5")] = [](QPainter& p) { Lines(p, {{2, 13}, {2, 13}}, 6); };
        g[QStringLiteral("AlB7")] = [](QPainter& p) { Lines(p, {{2, 13}, {2, 13}}, 10); };
        g[QStringLiteral("FrB1")] = [](QPainter& p) { Frame(p, true, false, false, false); };
        g[QStringLiteral("FrB2")] = [](QPainter& p) { Frame(p, false, true, false, false); };
        g[QStringLiteral("FrB3")] = [](QPainter& p) { Frame(p, false, false, true, false); };
        g[QStringLiteral("FrB4")] = [](QPainter& p) { Frame(p, false, false, false, true); };
        g[QStringLiteral("FrB5")] = [](QPainter& p) { Frame(p, true, true, true, true); };
        g[QStringLiteral("FrB6")] = [](QPainter& p) { Frame(p, false, false, false, false, true); };
        g[QStringLiteral("StB1")] = [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.drawLine(1, 4, 15, 4);
            p.setPen(QPen(kInk, 1, Qt::DashLine));
            p.drawLine(1, 8, 15, 8);
            p.setPen(QPen(kInk, 1, Qt::DotLine));
            p.drawLine(1, 12, 15, 12);
        };
        // Registers frSpeedButton1 to frSpeedButton6, each capturing i by value, so button n draws
        // line style n - 1.
        for (int i = 0; i < 6; ++i)
            g[QStringLiteral("frSpeedButton%1").arg(i + 1)] = [i](QPainter& p) { LineStyle(p, i); };
        g[QStringLiteral("OB1")] = [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(Qt::white);
            p.drawPolygon(
                QPolygonF({{4, 1}, {4, 13}, {7, 10}, {9, 15}, {11, 14}, {9, 9}, {13, 9}}));
        };
        g[QStringLiteral("OB2")] = [](QPainter& p) {
            Box(p, QRectF(1.5, 2.5, 13, 11));
            Letter(p, QStringLiteral("A"), true, false, false, kBlue);
        };
        g[QStringLiteral("OB3")] = [](QPainter& p) {
            p.fillRect(QRect(1, 4, 14, 8), QColor(200, 200, 200));
            p.setPen(QPen(QColor(120, 120, 120), 1));
            for (int x = -8; x < kSize; x += 3) p.drawLine(x, 12, x + 8, 4);
            p.fillRect(QRect(1, 1, 7, 3), QColor(230, 230, 230));
        };
        g[QStringLiteral("OB4")] = [](QPainter& p) {
            Box(p, QRectF(1.5, 2.5, 13, 11), QColor(210, 235, 255));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 150, 60));
            p.drawPolygon(QPolygonF({{2, 13}, {6, 7}, {9, 11}, {11, 9}, {14, 13}}));
            p.setBrush(kYellow);
            p.drawEllipse(QRectF(10, 4, 3, 3));
        };
        g[QStringLiteral("OB5")] = [](QPainter& p) {
            Box(p, QRectF(1.5, 1.5, 13, 13));
            Box(p, QRectF(4.5, 4.5, 7, 7), QColor(120, 160, 220));
        };
        g[QStringLiteral("OB6")] = [](QPainter& p) {
            p.setPen(QPen(kInk, 2));
            p.drawLine(2, 14, 14, 2);
        };
        // Registers Align1 to Align10, each capturing its own n, and these map one-to-one onto
        // AlignPicture's cases.
        for (int n = 1; n <= 10; ++n)
            g[QStringLiteral("Align%1").arg(n)] = [n](QPainter& p) { AlignPicture(p, n); };
        g[QStringLiteral("InsertFieldsBtn")] = [](QPainter& p) {
            Box(p, QRectF(1.5, 2.5, 13, 11));
            p.fillRect(QRect(2, 3, 12, 3), kBlue);
            p.setPen(kInk);
            p.drawLine(7, 6, 7, 13);
            p.drawLine(2, 9, 14, 9);
        };
        return g;
    }();
    return glyphs;
}

QImage Blank() {
    // A new QImage's pixels are uninitialised. Filling with transparent is what lets the
    // background show through wherever a glyph paints nothing.
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// An unknown name returns a null image without painting anything. A known name is painted by its
// table entry onto a new transparent 16 x 16 image built for this call.
QImage DesignerGlyph(const QString& name) {
    const auto it = Glyphs().find(name);
    if (it == Glyphs().end()) return {};
    QImage image = Blank();
    QPainter p(&image);
    it->second(p);
    return image;
}

QImage ColorButtonGlyph(const QString& name, gdi::TColor color) {
    QImage image = Blank();
    QPainter p(&image);
    // Picks the upper picture by name: ClB2 draws a bold letter, ClB1 an outlined diamond, and any
    // other name a Frame with thick top, left and right edges.
    if (name == QLatin1String("ClB2")) {
        Letter(p, QStringLiteral("A"), true, false, false);
    } else if (name == QLatin1String("ClB1")) {
        p.setPen(kInk);
        p.setBrush(kPaper);
        p.drawPolygon(QPolygonF({{3, 6}, {8, 1}, {13, 6}, {8, 11}}));
    } else {
        Frame(p, true, true, false, true);
    }
    // The colour bar covers x 1 to 14 and y 12 to 15, overlapping the lower part of the picture.
    // With no colour it is only outlined, and the rectangle is shrunk by one pixel so the 1-pixel
    // outline covers exactly those same columns and rows.
    const QRect bar(1, 12, 14, 4);
    if (color == gdi::clNone) {
        p.setPen(QColor(128, 128, 128));
        p.setBrush(Qt::NoBrush);
        p.drawRect(bar.adjusted(0, 0, -1, -1));
    } else {
        p.fillRect(bar, gdi::ToQColor(color));
    }
    return image;
}

// Each mark is drawn once, on the first call, into a function-static 7 x 7 image, and callers get
// references to those same images. Script gets the blue mark and any other value the yellow one.
const QImage& DesignerMarker(TfrMarker marker) {
    static const QImage script = [] {
        QImage image = Blank().scaled(7, 7);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(QRect(0, 0, 7, 7), QColor(0, 0, 160));
        p.setPen(Qt::white);
        p.drawLine(2, 2, 4, 2);
        p.drawLine(2, 4, 4, 4);
        return image;
    }();
    static const QImage highlight = [] {
        QImage image = Blank().scaled(7, 7);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(QRect(0, 0, 7, 7), QColor(220, 180, 0));
        p.setPen(QColor(160, 0, 0));
        p.drawLine(3, 1, 3, 5);
        return image;
    }();
    return marker == TfrMarker::Script ? script : highlight;
}
