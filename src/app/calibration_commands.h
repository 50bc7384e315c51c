#pragma once
// The printer calibration from the command line:
//
//   labelprint --calibration-sheet --print QUEUE
//   labelprint --calibration-sheet --pdf OUT.pdf --calibrate-for QUEUE
//   labelprint --set-calibration QUEUE X Y [SX SY]
//
// X and Y are offsets in millimetres (where a cross belongs minus where it
// is), SX and SY scales in percent.

#include <QString>
#include <QStringList>

// Whether the arguments ask for one of the calibration commands.
bool IsCalibrationCommandLine(const QStringList& args);

// Runs it; messages on standard error, the batch mode's exit codes.
int RunCalibrationCommand(const QStringList& args);

// The usage lines the batch mode's --help adds.
QString CalibrationUsage();
