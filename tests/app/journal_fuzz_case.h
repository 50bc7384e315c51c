#pragma once
// Inputs of the print journal's fuzzers, shared with the corpus replays.
//
// A journal file: the bytes are written as the journal and opened; it must
// either read (list, every entry found, one more appended and found again)
// or be put aside with a new journal started, or be refused with
// EJournalError; never crash, hang or lose the appended entry.
//
// A record list: refused with a reason, or ranges from 1 with low <= high.

#include "app/print_journal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <string>

namespace fuzzcase {

inline void ReadJournalInput(const std::string& bytes) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.filePath(name));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) __builtin_trap();
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    try {
        TPrintJournal journal(path);
        for (const TJournalEntry& e : journal.Last(50)) {
            try {
                if (!journal.Find(e.Id)) __builtin_trap();
            } catch (const EJournalError&) {
                // A damaged entry is refused on its own.
            }
        }
        TJournalEntry entry;
        entry.Source = QStringLiteral("fuzz.csv");
        entry.Records.push_back({2, QStringLiteral("6901234567892"), QStringLiteral("名"), 3});
        const std::int64_t id = journal.Append(entry);
        const std::optional<TJournalEntry> back = journal.Find(id);
        if (!back || back->Records.size() != 1 || back->Records[0].Copies != 3 ||
            back->LabelCount != 3)
            __builtin_trap();
    } catch (const EJournalError&) {
    }
}

inline void ReadRecordListInput(const std::string& bytes) {
    const TRecordRanges r =
        ParseRecordList(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (r.Error.isEmpty() == r.Ranges.empty()) __builtin_trap();
    for (const auto& [low, high] : r.Ranges)
        if (low < 1 || high < low) __builtin_trap();
}

} // namespace fuzzcase
