/*
 * Classifies why a record's barcode value cannot be encoded and turns the results into operator
 * text. ClassifyBarcodeFault runs cheap checks first: empty after trimming, then non-digits for a
 * numeric-only type. After that it builds a trial pattern and maps the encoder's exception message
 * onto a named fault. The two text functions give each fault in translated and in fixed Chinese
 * wording, and fall back to the encoder's message for Other. UnprintableWarning and
 * UnprintableHeading read the map keyed by record and object name, and count distinct records
 * rather than entries.
 */
#include "app/barcode_check.h"

#include "app/text_util.h"
#include "platform/rtl/sysutils.h"
#include "report/barcode/barcode.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <set>

TBarcodeFault ClassifyBarcodeFault(std::uint8_t barType, bool checkSum, const std::string& value,
                                   std::string* encoderMessage) {
    const std::string text = rtl::Trim(value);
    if (text.empty()) return TBarcodeFault::Empty;
    // The type table is read only for a type inside it. An out-of-range type skips the digit check
    // and comes back as Other below.
    if (barType < BarcodeTypeCount && BarcodeTypeTable[barType].NumericOnly &&
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return TBarcodeFault::NotNumeric;
    if (barType >= BarcodeTypeCount) return TBarcodeFault::Other;
    TfrBarcode trial;
    trial.SetTyp(static_cast<TfrBarcodeType>(barType));
    trial.SetCheckSum(checkSum);
    trial.SetText(text);
    try {
        trial.BuildPattern();
    } catch (const EBarcodeError& e) {
        const std::string message = e.what();
        // The fault is chosen by substring, in this order. A message holding both "check digit"
        // and "numeric" therefore counts as WrongCheckDigit.
        if (message.find("check digit") != std::string::npos) return TBarcodeFault::WrongCheckDigit;
        if (message.find("Text len") != std::string::npos) return TBarcodeFault::TooLong;
        if (message.find("numeric") != std::string::npos) return TBarcodeFault::NotNumeric;
        // Only a message none of the substrings match is handed back.
        if (encoderMessage) *encoderMessage = message;
        return TBarcodeFault::Other;
    }
    // A pattern that builds also returns Other, and leaves `encoderMessage` untouched.
    return TBarcodeFault::Other;
}

QString BarcodeFaultText(TBarcodeFault fault, const QString& encoderMessage) {
    switch (fault) {
    case TBarcodeFault::Empty:
        return QCoreApplication::translate("TLabelJob", "empty");
    case TBarcodeFault::NotNumeric:
        return QCoreApplication::translate("TLabelJob", "not numeric");
    case TBarcodeFault::WrongCheckDigit:
        return QCoreApplication::translate("TLabelJob", "wrong check digit");
    case TBarcodeFault::TooLong:
        return QCoreApplication::translate("TLabelJob", "too long");
    case TBarcodeFault::Other:
        break;
    }
    return encoderMessage;
}

QString BarcodeFaultChinese(TBarcodeFault fault, const QString& encoderMessage) {
    switch (fault) {
    case TBarcodeFault::Empty:
        return QStringLiteral("条码值为空");
    case TBarcodeFault::NotNumeric:
        return QStringLiteral("不是数字");
    case TBarcodeFault::WrongCheckDigit:
        return QStringLiteral("校验位错误");
    case TBarcodeFault::TooLong:
        return QStringLiteral("太长");
    case TBarcodeFault::Other:
        break;
    }
    return encoderMessage;
}

namespace {

int RecordCount(const TUnprintableLabels& labels) {
    std::set<int> records;
    // A record can have several unprintable objects, and the set counts it once. Keys (5,"A"),
    // (5,"B") and (7,"A") give 2.
    for (const auto& entry : labels) records.insert(entry.first.first);
    return static_cast<int>(records.size());
}

QString WarningLine(int record, const TUnprintableLabel& label) {
    return QStringLiteral("记录 %1（%2）“%3”：%4")
        .arg(record)
        .arg(label.Name, label.Value.value_or(QString()), label.ReasonChinese);
}

} // namespace

TUnprintableWarning UnprintableWarning(const TUnprintableLabels& labels, int shown) {
    TUnprintableWarning warning;
    if (labels.empty()) return warning;
    const int records = RecordCount(labels);
    QStringList first;
    QStringList all;
    for (const auto& [where, label] : labels) {
        const QString line = WarningLine(where.first, label);
        // The map orders entries by record and then by object name. `first` keeps the first
        // `shown` lines in that order, while `all` keeps every line for the details.
        if (first.size() < shown) first << line;
        all << line;
    }
    warning.Text = QStringLiteral("%1 条记录的标签打印时没有条码：\n").arg(records) +
                   first.join(QLatin1Char('\n'));
    // The closing line appears only when lines were left out, and it gives how many.
    if (all.size() > first.size())
        warning.Text += QStringLiteral("\n……另有 %1 条，见“详细…”").arg(all.size() - first.size());
    warning.Details = all.join(QLatin1Char('\n'));
    return warning;
}

QString UnprintableHeading(const TUnprintableLabels& labels) {
    return QCoreApplication::translate("TLabelJob", "%1 records print without their code:")
        .arg(RecordCount(labels));
}
