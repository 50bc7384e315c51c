#pragma once
// The print journal from the command line:
//
//   labelprint --journal         the last jobs, oldest first
//   labelprint --journal JOB     one job with its records
//
// Printing a job again is the batch mode's --reprint JOB [--records LIST].

#include <QString>
#include <QStringList>

// Whether the arguments ask for the journal.
bool IsJournalCommandLine(const QStringList& args);

// Lists on standard output; messages on standard error, the batch mode's
// exit codes.
int RunJournalCommand(const QStringList& args);

// The usage lines the batch mode's --help adds.
QString JournalUsage();
