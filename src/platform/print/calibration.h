#pragma once
// Per-printer calibration: how far one printer's output is moved and how
// much it is stretched so labels land where the stock is. Kept in the
// settings store per CUPS queue ("Printers\<queue>"), never in templates,
// and applied by the printer layer to every job on that queue.

#include <QString>
#include <QTransform>

#include <optional>

class QPainter;

namespace print {

struct Calibration {
    int offsetX = 0;    // tenths of a millimetre, positive to the right
    int offsetY = 0;    // tenths of a millimetre, positive downwards
    int scaleX = 10000; // hundredths of a percent; 10000 prints as drawn
    int scaleY = 10000;

    bool IsNone() const {
        return offsetX == 0 && offsetY == 0 && scaleX == 10000 && scaleY == 10000;
    }
    bool operator==(const Calibration&) const = default;
};

// What a calibration may hold: offsets up to 50 mm either way, scales from
// 90 % to 110 %. Anything beyond is a typing or measuring slip.
constexpr int kMaxCalibrationOffset = 500;
constexpr int kMinCalibrationScale = 9000;
constexpr int kMaxCalibrationScale = 11000;

bool IsValidCalibration(const Calibration& c);

// The section of the settings store that holds a queue's calibration.
QString CalibrationSection(const QString& queue);

// The queue's stored calibration; none for a queue without one, and none
// (the whole of it) when any stored value is missing, not a number or out
// of range, so a damaged entry never moves labels by a wrong amount.
Calibration LoadCalibration(const QString& queue);
// Stores a valid calibration for the queue (none erases the entry); false,
// storing nothing, for an empty queue name or values out of range.
bool SaveCalibration(const QString& queue, const Calibration& c);

// Reads what an operator types: offsets in millimetres (one decimal, "+1.5",
// "-0.3", full-width digits too) and scales in percent ("100.25"); nothing
// for text that is no such number or lies out of range.
std::optional<int> ParseCalibrationOffset(const QString& text);
std::optional<int> ParseCalibrationScale(const QString& text);

// The calibration as a transform of device pixels at `dpi`, about the
// sheet's corner: scaled first, then moved.
QTransform CalibrationTransform(const Calibration& c, int dpi);

} // namespace print
