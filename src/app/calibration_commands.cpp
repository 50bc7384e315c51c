/*
 * Handles the two calibration command lines, which are kept apart from the batch job:
 * --set-calibration stores a queue's offsets and scales, and --calibration-sheet prints a test
 * sheet to a queue or writes one to a PDF. IsCalibrationCommandLine picks these command lines out,
 * and RunCalibrationCommand sends each to its handler. Each handler reports one line on standard
 * error with the labelprint prefix and returns a batch exit code: kBatchUsageError for bad
 * arguments, kBatchPrintError for an unknown queue or failed storage or output.
 */
#include "app/calibration_commands.h"

#include "app/batch_mode.h"
#include "platform/print/calibration.h"
#include "platform/print/calibration_sheet.h"
#include "platform/print/system_printer.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QString Tr(const char* source) {
    return QCoreApplication::translate("calibration", source);
}

// Each message is flushed at once, so it appears even if the process exits right after.
void Say(const QString& text) {
    const QByteArray bytes = (QStringLiteral("labelprint: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Prints the error and the help hint, then returns kBatchUsageError so callers can return it
// directly.
int Usage(const QString& error) {
    Say(error);
    std::fputs(
        QCoreApplication::translate("batch", "Try 'labelprint --help'.\n").toUtf8().constData(),
        stderr);
    return kBatchUsageError;
}

// Selects the queue on the system printer; false when there is none such.
bool UseQueue(print::SystemPrinter& printer, const QString& queue) {
    // indexOf yields -1 for an unknown name, and a negative index is never passed to
    // SetPrinterIndex.
    const int index = static_cast<int>(printer.Printers().indexOf(queue));
    if (index < 0) return false;
    printer.SetPrinterIndex(index);
    return true;
}

// Offsets are stored in tenths of a millimetre and scales in hundredths of a percent: offsetX 15
// and scaleX 10050 read "1.5 mm" and "100.50 %".
QString Describe(const print::Calibration& c) {
    return Tr("offset %1 mm across, %2 mm down; scale %3 % across, %4 % down")
        .arg(c.offsetX / 10.0, 0, 'f', 1)
        .arg(c.offsetY / 10.0, 0, 'f', 1)
        .arg(c.scaleX / 100.0, 0, 'f', 2)
        .arg(c.scaleY / 100.0, 0, 'f', 2);
}

// args[0] is "--set-calibration" itself, so 4 arguments give offsets only and 6 also give scales.
int SetCalibration(const QStringList& args) {
    // --set-calibration QUEUE X Y [SX SY]
    if (args.size() != 4 && args.size() != 6)
        return Usage(Tr("--set-calibration takes QUEUE X Y [SX SY]"));
    const QString queue = args[1].trimmed();
    print::SystemPrinter& printer = print::Printer();
    if (!printer.Printers().contains(queue)) {
        Say(QCoreApplication::translate("TLabelJob", "no print queue named \"%1\"").arg(queue));
        return kBatchPrintError;
    }
    // Starts from the stored values, so that the fields not given keep what was saved before.
    print::Calibration c = print::LoadCalibration(queue);
    const std::optional<int> x = print::ParseCalibrationOffset(args[2]);
    const std::optional<int> y = print::ParseCalibrationOffset(args[3]);
    if (!x || !y)
        return Usage(Tr("offsets are millimetres from -50 to 50 with one decimal, not \"%1\"")
                         .arg(!x ? args[2] : args[3]));
    c.offsetX = *x;
    c.offsetY = *y;
    // Without scales the stored ones stay.
    if (args.size() == 6) {
        const std::optional<int> sx = print::ParseCalibrationScale(args[4]);
        const std::optional<int> sy = print::ParseCalibrationScale(args[5]);
        if (!sx || !sy)
            return Usage(Tr("scales are percent from 90 to 110 with two decimals, not \"%1\"")
                             .arg(!sx ? args[4] : args[5]));
        c.scaleX = *sx;
        c.scaleY = *sy;
    }
    // Reading the calibration back and comparing it catches a save that reports success but stores
    // different values.
    if (!print::SaveCalibration(queue, c) || !(print::LoadCalibration(queue) == c)) {
        Say(Tr("the calibration of %1 could not be stored").arg(queue));
        return kBatchPrintError;
    }
    Say(Tr("calibration of %1: %2").arg(queue, Describe(c)));
    return kBatchDone;
}

int CalibrationSheet(const QStringList& args) {
    QString queue, pdf, calibrateFor;
    // Scanning starts at 1 because RunCalibrationCommand puts "--calibration-sheet" first; each
    // option takes the next argument as its value.
    for (qsizetype i = 1; i < args.size(); ++i) {
        QString* target = nullptr;
        if (args[i] == QLatin1String("--print"))
            target = &queue;
        else if (args[i] == QLatin1String("--pdf"))
            target = &pdf;
        else if (args[i] == QLatin1String("--calibrate-for"))
            target = &calibrateFor;
        else
            return Usage(Tr("--calibration-sheet takes --print QUEUE, or --pdf FILE with "
                            "--calibrate-for QUEUE; not \"%1\"")
                             .arg(args[i]));
        // A missing value, or an option given a second time with a non-empty first value, is a
        // usage error.
        if (i + 1 >= args.size() || !target->isEmpty())
            return Usage(Tr("--calibration-sheet takes --print QUEUE, or --pdf FILE with "
                            "--calibrate-for QUEUE"));
        *target = args[++i].trimmed();
    }
    // Exactly one of --print and --pdf is accepted; --calibrate-for is required with --pdf and
    // refused with --print.
    if (queue.isEmpty() == pdf.isEmpty() || (!pdf.isEmpty() && calibrateFor.isEmpty()) ||
        (!queue.isEmpty() && !calibrateFor.isEmpty()))
        return Usage(Tr("--calibration-sheet takes --print QUEUE, or --pdf FILE with "
                        "--calibrate-for QUEUE"));
    // For a PDF, the --calibrate-for queue is still selected, so the sheet is laid out for that
    // printer.
    const QString target = queue.isEmpty() ? calibrateFor : queue;
    print::SystemPrinter& printer = print::Printer();
    if (!UseQueue(printer, target)) {
        Say(QCoreApplication::translate("TLabelJob", "no print queue named \"%1\"").arg(target));
        return kBatchPrintError;
    }
    // Only the PDF takes the stored calibration of its queue through SetOutputCalibration.
    if (!pdf.isEmpty()) printer.SetOutputCalibration(print::LoadCalibration(target));
    if (!print::PrintCalibrationSheet(printer, pdf)) {
        Say(pdf.isEmpty() ? Tr("the calibration sheet could not be sent to %1").arg(target)
                          : Tr("the calibration sheet could not be written to %1").arg(pdf));
        return kBatchPrintError;
    }
    Say(pdf.isEmpty() ? Tr("calibration sheet sent to %1; enter what you measure with "
                           "--set-calibration %1 X Y")
                            .arg(target)
                      : Tr("calibration sheet for %1 written to %2").arg(target, pdf));
    return kBatchDone;
}

} // namespace

// --set-calibration counts only as the first argument, while the sheet's option may come anywhere.
bool IsCalibrationCommandLine(const QStringList& args) {
    return args.contains(QLatin1String("--calibration-sheet")) ||
           args.value(0) == QLatin1String("--set-calibration");
}

int RunCalibrationCommand(const QStringList& args) {
    if (args.value(0) == QLatin1String("--set-calibration")) return SetCalibration(args);
    // The sheet's word may come anywhere among its options.
    QStringList sheet = args;
    // removeOne takes away only the first occurrence; a repeated "--calibration-sheet" stays and
    // is rejected as an unknown option.
    sheet.removeOne(QStringLiteral("--calibration-sheet"));
    sheet.prepend(QStringLiteral("--calibration-sheet"));
    return CalibrationSheet(sheet);
}

QString CalibrationUsage() {
    return QStringLiteral("       labelprint --calibration-sheet (--print QUEUE | --pdf OUT.pdf "
                          "--calibrate-for QUEUE)\n"
                          "       labelprint --set-calibration QUEUE X Y [SX SY]\n");
}
