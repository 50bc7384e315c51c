#pragma once
// The calibration sheet: millimetre rulers along the four edges of the
// current printer's paper and crosses at known places, printed without the
// printer's calibration so the operator measures the printer's own error.

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace print {

class SystemPrinter;

// Where the sheet's crosses are, in millimetres from the paper's top left
// corner: 15 mm in from each corner, and the middle.
struct SheetCross {
    double x = 0;
    double y = 0;
};
std::vector<SheetCross> CalibrationCrosses(const QSizeF& paperMm);

// Paints the sheet for paper `paperMm` with a painter in device pixels at
// `dpi` whose origin is the printable corner, `cornerPx` from the paper's.
void PaintCalibrationSheet(QPainter& painter, const QSizeF& paperMm, int dpi, QPointF cornerPx,
                           const QString& queue);

// Prints the sheet on the current printer's paper: onto its queue without
// calibration, or (with `pdfFile`) into that file with the calibration
// set by SetOutputCalibration, to see what it corrects. False, with nothing sent or written, when
// the job or the file fails.
bool PrintCalibrationSheet(SystemPrinter& printer, const QString& pdfFile = {});

} // namespace print
