/*
 * Reads, checks, stores and applies one printer queue's calibration. The four values live as
 * integers in the settings store, in a section named after the queue. Loading returns the default
 * calibration unless all four values are present and in range, and saving refuses invalid values.
 * Text an operator types is parsed into the same fixed-point units, and CalibrationTransform turns
 * a calibration into device-pixel geometry.
 */
#include "platform/print/calibration.h"

#include "platform/rtl/number_input.h"
#include "platform/settings/settings_store.h"

#include <QRegularExpression>

#include <climits>

#include <cmath>

namespace print {

namespace {

const QString kOffsetX = QStringLiteral("OffsetX");
const QString kOffsetY = QStringLiteral("OffsetY");
const QString kScaleX = QStringLiteral("ScaleX");
const QString kScaleY = QStringLiteral("ScaleY");

bool OffsetInRange(int v) {
    return v >= -kMaxCalibrationOffset && v <= kMaxCalibrationOffset;
}

bool ScaleInRange(int v) {
    return v >= kMinCalibrationScale && v <= kMaxCalibrationScale;
}

// A decimal with at most `decimals` places, in units of 10^-decimals.
std::optional<int> ParseFixed(const QString& typed, int decimals) {
    // The full-width plus is replaced by hand so that "＋1.5" matches the pattern's sign group like
    // "+1.5".
    QString text = rtl::NormalizeNumberInput(typed.trimmed());
    text.replace(QChar(0xFF0B), QLatin1Char('+'));
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d{1,6})(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = number.match(text);
    // More places than `decimals` fail instead of rounding, and fewer are padded with zeros: with
    // one place "1." gives 10, "1.5" gives 15 and "1.25" nothing.
    if (!m.hasMatch() || m.captured(3).size() > decimals) return std::nullopt;
    const QString fraction = m.captured(3).leftJustified(decimals, QLatin1Char('0'));
    int value = m.captured(2).toInt();
    // At most six integer digits keep this within int (999999 at two places is 99999900); "100.25"
    // at two places gives 10000 + 25 = 10025.
    for (int i = 0; i < decimals; ++i) value *= 10;
    if (decimals > 0) value += fraction.toInt();
    return m.captured(1) == QLatin1String("-") ? -value : value;
}

} // namespace

bool IsValidCalibration(const Calibration& c) {
    return OffsetInRange(c.offsetX) && OffsetInRange(c.offsetY) && ScaleInRange(c.scaleX) &&
           ScaleInRange(c.scaleY);
}

QString CalibrationSection(const QString& queue) {
    // A CUPS instance ("queue/instance") prints on its queue's stock.
    return QStringLiteral("Printers\\") + queue.section(QLatin1Char('/'), 0, 0);
}

Calibration LoadCalibration(const QString& queue) {
    if (queue.isEmpty()) return {};
    const settings::TRegIniFile store;
    const QString section = CalibrationSection(queue);
    // A value that cannot be read counts as missing; a sentinel outside every
    // valid range tells it from a stored one.
    constexpr int kUnreadable = INT32_MIN;
    Calibration c;
    c.offsetX = store.ReadInteger(section, kOffsetX, kUnreadable);
    c.offsetY = store.ReadInteger(section, kOffsetY, kUnreadable);
    c.scaleX = store.ReadInteger(section, kScaleX, kUnreadable);
    c.scaleY = store.ReadInteger(section, kScaleY, kUnreadable);
    // Half a calibration is no calibration.
    if (!IsValidCalibration(c)) return {};
    return c;
}

bool SaveCalibration(const QString& queue, const Calibration& c) {
    if (queue.trimmed().isEmpty() || !IsValidCalibration(c)) return false;
    settings::TRegIniFile store;
    const QString section = CalibrationSection(queue);
    // An all-default calibration is stored as no section, so a later load finds every value
    // unreadable and returns the same defaults.
    if (c.IsNone()) {
        store.EraseSection(section);
    } else {
        store.WriteInteger(section, kOffsetX, c.offsetX);
        store.WriteInteger(section, kOffsetY, c.offsetY);
        store.WriteInteger(section, kScaleX, c.scaleX);
        store.WriteInteger(section, kScaleY, c.scaleY);
    }
    store.Flush();
    return true;
}

std::optional<int> ParseCalibrationOffset(const QString& text) {
    const std::optional<int> v = ParseFixed(text, 1);
    if (!v || !OffsetInRange(*v)) return std::nullopt;
    return v;
}

std::optional<int> ParseCalibrationScale(const QString& text) {
    const std::optional<int> v = ParseFixed(text, 2);
    if (!v || !ScaleInRange(*v)) return std::nullopt;
    return v;
}

QTransform CalibrationTransform(const Calibration& c, int dpi) {
    // An inch is 254 tenths of a millimetre: at 600 dpi an offset of 15 (1.5 mm) moves 15 * 600 /
    // 254 ≈ 35.4 pixels.
    const double pixelsPerTenth = dpi / 254.0;
    QTransform t;
    t.translate(c.offsetX * pixelsPerTenth, c.offsetY * pixelsPerTenth);
    // Appended after the translation, the scale acts on a point first, so x maps to x * scaleX /
    // 10000 + dx and the offset itself is never stretched; 10025 stretches by 1.0025.
    t.scale(c.scaleX / 10000.0, c.scaleY / 10000.0);
    return t;
}

} // namespace print
