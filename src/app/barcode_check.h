#pragma once
// Why a record's barcode prints no bars, and the one list the operator gets
// of such records before the labels are shown or sent.

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

// The reasons an operator can act on; Other carries the encoder's message.
enum class TBarcodeFault { Empty, NotNumeric, WrongCheckDigit, TooLong, Other };

// Why `value` cannot be a barcode of this type (the value as the record
// holds it, blanks trimmed); Other, with `encoderMessage` set, for a fault
// none of the named ones explains.
TBarcodeFault ClassifyBarcodeFault(std::uint8_t barType, bool checkSum, const std::string& value,
                                   std::string* encoderMessage = nullptr);

// The reason in the locale's language (batch mode) and in the window's Chinese.
QString BarcodeFaultText(TBarcodeFault fault, const QString& encoderMessage);
QString BarcodeFaultChinese(TBarcodeFault fault, const QString& encoderMessage);

// One label that prints without its code: the record's label name, the
// value (none for a null field), what the batch line says and why in short.
struct TUnprintableLabel {
    QString Name;
    QString Why;
    std::optional<QString> Value;
    TBarcodeFault Fault = TBarcodeFault::Other;
    QString Reason;        // the short why in the locale's language
    QString ReasonChinese; // and in the window's
};

// Per record number and object name, in that order.
using TUnprintableLabels = std::map<std::pair<int, std::string>, TUnprintableLabel>;

// The window's warning: how many records print without bars and the first
// `shown` of them, one a line (record number, label name, value, why); and
// the whole list for its "详细…" button.
struct TUnprintableWarning {
    QString Text;
    QString Details;
};
TUnprintableWarning UnprintableWarning(const TUnprintableLabels& labels, int shown = 10);

// The batch mode's heading line above its list (locale's language).
QString UnprintableHeading(const TUnprintableLabels& labels);
