/*
 * Draws and prints a sheet for measuring a printer's placement error. CalibrationCrosses picks
 * whole-millimetre target points. PaintCalibrationSheet draws edge rulers, those crosses with
 * their coordinates and a note, in device pixels measured from the paper's corner.
 * PrintCalibrationSheet takes the paper size, orientation, resolution and printable offset from
 * the SystemPrinter, begins the job with the queue's calibration off, paints and ends it, and
 * abandons any output file on failure.
 */
#include "platform/print/calibration_sheet.h"

#include "platform/print/system_printer.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace print {

namespace {

constexpr double kCrossInset = 15.0; // mm from the paper's edges
constexpr double kCrossArm = 4.0;

} // namespace

std::vector<SheetCross> CalibrationCrosses(const QSizeF& paperMm) {
    const double w = paperMm.width();
    const double h = paperMm.height();
    std::vector<SheetCross> crosses;
    // Whole millimetres, so the operator reads them off the rulers.
    const double right = std::floor(w - kCrossInset);
    const double bottom = std::floor(h - kCrossInset);
    // The first cross is always added; the others only when they lie beyond it, so paper 30 mm
    // wide or less gets no right-hand cross.
    crosses.push_back({kCrossInset, kCrossInset});
    if (right > kCrossInset) crosses.push_back({right, kCrossInset});
    if (bottom > kCrossInset) crosses.push_back({kCrossInset, bottom});
    if (right > kCrossInset && bottom > kCrossInset) crosses.push_back({right, bottom});
    return crosses;
}

void PaintCalibrationSheet(QPainter& painter, const QSizeF& paperMm, int dpi, QPointF cornerPx,
                           const QString& queue) {
    const double w = paperMm.width();
    const double h = paperMm.height();
    // At 300 dpi, 10 mm is 10 * 300 / 25.4 ≈ 118.1 pixels.
    const auto px = [dpi](double mm) { return mm * dpi / 25.4; };
    painter.save();
    // From here on the paper's corner is the origin.
    painter.translate(-cornerPx);
    QPen pen(Qt::black);
    // At least one pixel, since 0.15 mm is under a pixel at low resolutions (about 0.57 at 96
    // dpi).
    pen.setWidthF(std::max(1.0, px(0.15)));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(px(1.8)))));
    painter.setFont(font);
    const double textHeight = px(2.2);

    // A tick every millimetre, longer at 5 and 10; the numbers every 10 mm
    // read off where the paper's edge falls when the print is shifted.
    const auto tickLength = [](int mm) { return mm % 10 == 0 ? 5.0 : mm % 5 == 0 ? 3.5 : 2.0; };
    // Ticks go along the top and bottom edges; a label is skipped at 0 and within 2 mm of the far
    // edge, so on 210 mm paper the last number is 200.
    for (int mm = 0; mm <= static_cast<int>(std::floor(w)); ++mm) {
        const double x = px(mm);
        const double len = px(tickLength(mm));
        painter.drawLine(QPointF(x, 0), QPointF(x, len));
        painter.drawLine(QPointF(x, px(h)), QPointF(x, px(h) - len));
        if (mm % 10 == 0 && mm > 0 && mm < w - 2) {
            const QString n = QString::number(mm);
            // Labels sit 5.3 mm in, just past the 5 mm ten-millimetre tick, in a 10 mm box centred
            // on it.
            const QRectF top(x - px(5), px(5.3), px(10), textHeight);
            const QRectF bottom(x - px(5), px(h - 5.3) - textHeight, px(10), textHeight);
            painter.drawText(top, Qt::AlignHCenter | Qt::AlignTop, n);
            painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignBottom, n);
        }
    }
    // The same along the left and right edges, with labels in 8 mm boxes 5.5 mm from each side,
    // centred on their tick.
    for (int mm = 0; mm <= static_cast<int>(std::floor(h)); ++mm) {
        const double y = px(mm);
        const double len = px(tickLength(mm));
        painter.drawLine(QPointF(0, y), QPointF(len, y));
        painter.drawLine(QPointF(px(w), y), QPointF(px(w) - len, y));
        if (mm % 10 == 0 && mm > 0 && mm < h - 2) {
            const QString n = QString::number(mm);
            const QRectF left(px(5.5), y - textHeight / 2, px(8), textHeight);
            const QRectF right(px(w - 5.5 - 8), y - textHeight / 2, px(8), textHeight);
            painter.drawText(left, Qt::AlignLeft | Qt::AlignVCenter, n);
            painter.drawText(right, Qt::AlignRight | Qt::AlignVCenter, n);
        }
    }

    // Crosses at known places, each with where it belongs.
    for (const SheetCross& c : CalibrationCrosses(paperMm)) {
        const QPointF at(px(c.x), px(c.y));
        painter.drawLine(at - QPointF(px(kCrossArm), 0), at + QPointF(px(kCrossArm), 0));
        painter.drawLine(at - QPointF(0, px(kCrossArm)), at + QPointF(0, px(kCrossArm)));
        // The coordinates go just below and right of the centre, clear of the crossing arms; whole
        // values print without decimals, as "15,15".
        painter.drawText(QRectF(at.x() + px(0.8), at.y() + px(0.6), px(14), textHeight),
                         Qt::AlignLeft | Qt::AlignTop, QStringLiteral("%1,%2").arg(c.x).arg(c.y));
    }

    // What to do with it, in the middle.
    const QString note =
        QCoreApplication::translate("print", "calibration sheet %1, %2 x %3 mm\n"
                                             "offset = where a cross belongs - where it is")
            .arg(queue)
            .arg(w, 0, 'f', 1)
            .arg(h, 0, 'f', 1);
    painter.drawText(QRectF(px(10), px(h / 2 - 4), px(w - 20), px(8)), Qt::AlignCenter, note);
    painter.restore();
}

bool PrintCalibrationSheet(SystemPrinter& printer, const QString& pdfFile) {
    QString device, driver, port;
    DeviceMode mode;
    DeviceCaps caps;
    if (!printer.GetPrinter(device, driver, port, mode) || !printer.Caps(caps)) return false;
    const QString title = QCoreApplication::translate("print", "calibration sheet %1").arg(device);
    const bool toFile = !pdfFile.isEmpty();
    if (toFile && !printer.BeginOutputFile(pdfFile)) return false;
    // The queue's own error is what gets measured.
    printer.SetUseCalibration(toFile);
    const bool begun = printer.BeginDoc(title);
    printer.SetUseCalibration(true);
    if (!begun) {
        if (toFile) printer.AbortOutputFile();
        return false;
    }
    QSizeF paper = printer.CurrentPageSize().size(QPageSize::Millimeter);
    // Turned for landscape so width and height match the sheet as it is drawn.
    if (mode.orientation == DMORIENT_LANDSCAPE) paper.transpose();
    PaintCalibrationSheet(*printer.Painter(), paper, printer.JobDpiX(),
                          QPointF(caps.physicalOffsetX, caps.physicalOffsetY), device);
    if (!printer.EndDoc()) {
        if (toFile) printer.AbortOutputFile();
        return false;
    }
    // A queue job is done after EndDoc; a file job also needs its output file ended.
    return !toFile || printer.EndOutputFile();
}

} // namespace print
