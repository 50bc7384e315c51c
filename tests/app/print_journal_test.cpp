// The print journal: entries kept whole with their records, an unreadable
// file kept aside, the record lists of --reprint, and the batch mode's
// --journal and --reprint end to end, read back from the PDF files and the
// CUPS queue they print to.
#include "app/print_journal.h"

#include "app_test_support.h"
#include "journal_fuzz_case.h"
#include "platform/print/test_cups.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/corpus_replay.h"
#include "report/output/print_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// Fills every descriptive field with fixed values, so only Source and Records vary by caller;
// tests change other fields on the copy. FindName is an empty string rather than absent, so a
// read-back can tell the two apart.
TJournalEntry Entry(const QString& source, std::vector<TJournalRecord> records) {
    TJournalEntry e;
    e.Time = QStringLiteral("2026-12-13T22:40:00Z");
    e.User = QStringLiteral("operator");
    e.Template = QStringLiteral("/labels/Print.frf");
    e.TemplateSha256 = QString(64, QLatin1Char('a'));
    e.Source = source;
    e.Table = QStringLiteral("商品");
    e.BarcodeField = QStringLiteral("条码");
    e.NameField = QStringLiteral("名称");
    e.FindName = QStringLiteral("");
    e.Pdf = QStringLiteral("/tmp/out.pdf");
    e.State = QStringLiteral("written");
    e.Records = std::move(records);
    return e;
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates or overwrites the file. The ASSERT only ends this helper, not the calling test.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

} // namespace

TEST(PrintJournal, EntriesAreKeptWithTheirRecordsAndListedOldestFirst) {
    QTemporaryDir dir;
    // The subfolder does not exist yet, so opening and appending must create it.
    const QString path = dir.filePath(QStringLiteral("sub/print-journal.db"));
    std::int64_t first = 0, second = 0;
    {
        TPrintJournal journal(path);
        // A fresh path sets nothing aside.
        EXPECT_TRUE(journal.SetAside().isEmpty());
        // Two records with 2 and 1 copies must read back as RecordCount 2 and LabelCount 3, the
        // sum of the copies. Record 3 has no barcode, and that must stay absent rather than become
        // empty text.
        first =
            journal.Append(Entry(QStringLiteral("/a.db"),
                                 {{1, QStringLiteral("6901234567892"), QStringLiteral("可乐"), 2},
                                  {3, std::nullopt, QStringLiteral("散装"), 1}}));
        // A queue entry without records, carrying a CUPS job, an absent FindName and a link to the
        // first entry as its original.
        TJournalEntry queued = Entry(QStringLiteral("postgresql://u@h/db"), {});
        queued.Queue = QStringLiteral("label-printer");
        queued.CupsJob = 77;
        queued.State = QStringLiteral("pending");
        queued.FindName.reset();
        queued.ReprintOf = first;
        second = journal.Append(queued);
        // The state is changed after the append; the later read must show the new one.
        journal.SetState(second, QStringLiteral("completed"));
    }
    // Read again by a later run.
    TPrintJournal journal(path);
    // Last(n) keeps at most the n newest entries, listed oldest first: Last(20) gives both
    // entries, Last(1) only the second.
    const std::vector<TJournalEntry> last = journal.Last(20);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].Id, first);
    EXPECT_EQ(last[0].RecordCount, 2);
    EXPECT_EQ(last[0].LabelCount, 3);
    EXPECT_EQ(last[1].Id, second);
    EXPECT_EQ(last[1].State, QStringLiteral("completed"));
    EXPECT_EQ(last[1].CupsJob, 77);
    EXPECT_EQ(last[1].ReprintOf, first);
    EXPECT_FALSE(last[1].FindName.has_value());
    ASSERT_EQ(journal.Last(1).size(), 1u);
    EXPECT_EQ(journal.Last(1)[0].Id, second);

    const std::optional<TJournalEntry> e = journal.Find(first);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Table, QStringLiteral("商品"));
    // An empty FindName reads back as an empty string, distinct from the absent one of the queue
    // entry.
    EXPECT_EQ(e->FindName, std::optional<QString>(QString()));
    ASSERT_EQ(e->Records.size(), 2u);
    EXPECT_EQ(e->Records[0].Barcode, std::optional<QString>(QStringLiteral("6901234567892")));
    EXPECT_EQ(e->Records[1].Record, 3);
    EXPECT_FALSE(e->Records[1].Barcode.has_value());
    // An id past the last entry gives an empty optional, not an exception.
    EXPECT_FALSE(journal.Find(second + 10));
}

// Whatever lies where the journal should be and cannot be read as one is
// kept, byte for byte, under another name (never over an earlier one), and
// a new journal is started; an empty file simply becomes the journal.
TEST(PrintJournal, AFileThatIsNoJournalIsKeptAsideAndANewOneStarted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print-journal.db"));
    // A real journal, cut short: the kind of file a full disk leaves.
    {
        TPrintJournal journal(path);
        // Forty entries, each with a 200-character name, push the file past 8192 bytes. Half of it
        // plus 100 bytes is then a real journal start with its data cut off.
        for (int i = 0; i < 40; ++i)
            journal.Append(Entry(QStringLiteral("/a.db"), {{1, QStringLiteral("6901234567892"),
                                                            QString(200, QChar(0x540D)), 1}}));
    }
    const QByteArray whole = Bytes(path);
    ASSERT_GT(whole.size(), 8192);
    // A valid SQLite database with an unrelated table: being a database is not enough to count as
    // a journal.
    const QString foreign = dir.filePath(QStringLiteral("foreign.db"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {foreign, QStringLiteral("create table jobs (id text, x blob);")}),
              0);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool keptAside;
    } cases[] = {
        {"text", "time,user\n1,2\n", true},
        {"cut short", whole.left(whole.size() / 2 + 100), true},
        {"another program's database", Bytes(foreign), true},
        {"empty", QByteArray(), false},
    };
    // Counts the set-aside copies. The first is path.damaged and later ones get a number, so the
    // third refused case, the foreign database, expects path.damaged-3. Earlier copies stay in the
    // folder while path itself is rewritten.
    int aside = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(path, c.bytes);
        TPrintJournal journal(path);
        if (c.keptAside) {
            ++aside;
            const QString expected = path + (aside == 1 ? QStringLiteral(".damaged")
                                                        : QStringLiteral(".damaged-%1").arg(aside));
            EXPECT_EQ(journal.SetAside(), expected);
            // The kept copy must equal the bytes written, byte for byte.
            EXPECT_EQ(Bytes(expected), c.bytes);
        } else {
            EXPECT_TRUE(journal.SetAside().isEmpty());
        }
        // After each case the journal starts with no entries and accepts and finds a new one.
        EXPECT_TRUE(journal.Last(5).empty());
        const std::int64_t id = journal.Append(Entry(QStringLiteral("/b.db"), {}));
        EXPECT_TRUE(journal.Find(id));
    }
}

// An entry whose records no program of ours wrote cannot be printed again;
// the rest of the journal still reads.
TEST(PrintJournal, AnEntryWithImpossibleRecordsIsRefusedAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print-journal.db"));
    std::int64_t good = 0, bad = 0;
    {
        TPrintJournal journal(path);
        good = journal.Append(
            Entry(QStringLiteral("/a.db"), {{1, QStringLiteral("1"), QStringLiteral("x"), 1}}));
        bad = journal.Append(
            Entry(QStringLiteral("/a.db"), {{2, QStringLiteral("2"), QStringLiteral("y"), 1}}));
    }
    // Edits the records table directly with sqlite3, giving the second entry a negative copy
    // count.
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("sqlite3"),
                  {path, QStringLiteral("update records set copies = -5 where job = %1").arg(bad)}),
              0);
    TPrintJournal journal(path);
    // The file still opens as a journal; one bad entry does not set the whole file aside.
    EXPECT_TRUE(journal.SetAside().isEmpty());
    EXPECT_TRUE(journal.Find(good));
    // Reading the bad entry must throw EJournalError naming its id. Last still lists both entries,
    // so listing does not refuse the journal for that entry.
    try {
        journal.Find(bad);
        ADD_FAILURE() << "a damaged entry was read";
    } catch (const EJournalError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("entry %1 of the print journal is damaged").arg(bad));
    }
    EXPECT_EQ(journal.Last(5).size(), 2u);
}

// An empty range list means the text was refused; the fixed message then quotes the input as
// given. Blanks around numbers and dashes are allowed, full-width digits and punctuation read as
// ASCII, an open end such as "12-" becomes INT_MAX, and a number beyond int is refused.
TEST(RecordList, ReadOrRefusedWithTheReason) {
    const struct {
        const char* text;
        std::vector<std::pair<int, int>> ranges; // empty: refused
    } cases[] = {
        {"3,7-9", {{3, 3}, {7, 9}}},
        {" 2 - 3 , 5 ", {{2, 3}, {5, 5}}},
        {"12-", {{12, INT_MAX}}},
        {"\xEF\xBC\x91\xEF\xBC\x8C\xEF\xBC\x93\xEF\xBC\x8D\xEF\xBC\x95",
         {{1, 1}, {3, 5}}}, // １，３－５
        {"", {}},
        {"0", {}},
        {"5-3", {}},
        {"1,,2", {}},
        {"-4", {}},
        {"x", {}},
        {"1-2-3", {}},
        {"99999999999", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TRecordRanges r = ParseRecordList(QString::fromUtf8(c.text));
        EXPECT_EQ(r.Ranges, c.ranges);
        if (c.ranges.empty())
            EXPECT_EQ(r.Error,
                      QStringLiteral("record numbers are written as 3,7-9 or 12-, not \"%1\"")
                          .arg(QString::fromUtf8(c.text)));
        else
            EXPECT_TRUE(r.Error.isEmpty());
    }
    // Sorts, drops the duplicate 3, and joins runs: 1,2,3 becomes 1-3 and 9,10,11 becomes 9-11,
    // while 5 stays alone.
    EXPECT_EQ(RecordListText({9, 1, 2, 3, 5, 3, 10, 11}), QStringLiteral("1-3, 5, 9-11"));
}

// Replays the stored fuzzer inputs through the same checks the fuzzers use. Each replay's count
// must exceed five, so an empty or missing corpus fails.
TEST(PrintJournal, FuzzCorporaReplay) {
    EXPECT_GT(ReplayCorpus("journal_corpus", fuzzcase::ReadJournalInput), 5);
    EXPECT_GT(ReplayCorpus("record_list_corpus", fuzzcase::ReadRecordListInput), 5);
}

namespace {

// The batch mode with its own user data folder, so its journal is this
// test's alone.
class ReprintTest : public ::testing::Test {
protected:
    // Points XDG_DATA_HOME into the test's folder, so each program this test starts keeps its
    // journal at the path Journal() gives. TearDown puts the earlier value back.
    void SetUp() override {
        kept_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        csv = dir.filePath(QStringLiteral("货品.csv"));
        // Four rows, the third with quantity 0. The listing check below expects 3 records and
        // 1+2+1 = 4 labels, so a row with quantity 0 is not part of the job.
        Write(csv, QStringLiteral("条码,名称,数量\n"
                                  "6901234567892,甲,1\n"
                                  "6909876543210,乙,2\n"
                                  "6949428595757,丙,0\n"
                                  "6921168509256,丁,1\n")
                       .toUtf8());
        tmpl = dir.filePath(QStringLiteral("label.frf"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SOURCE_DATA_DIR "/Print.frf"), tmpl));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", kept_); }
    QString Journal() const {
        return dir.filePath(QStringLiteral("data/labelprint/print-journal.db"));
    }
    QString Pdf(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Arguments of a batch job over the CSV file. Tests append options to it or replace some of
    // them.
    QStringList Job(const char* pdf) const {
        return {"--db",       csv,      "--table", "货品",           "--barcode",
                "条码",       "--name", "名称",    "--copies-field", "数量",
                "--template", tmpl,     "--pdf",   Pdf(pdf)};
    }
    // The program's standard output (the listing) and its run.
    QString Listing(const QStringList& args, ProgramRun* run = nullptr) {
        // The program runs with a fixed UTF-8 C locale, so the listing text can be matched against
        // the strings below. LC_ALL is removed because it would take precedence over LANG.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("LC_ALL"));
        p.setProcessEnvironment(env);
        p.start(kProgram, args);
        p.waitForFinished(120000);
        // The exit code and standard error are handed back only when a run is passed in.
        if (run) *run = {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir dir;
    QString csv, tmpl;

private:
    QByteArray kept_;
};

// Labels as the sheet reader reports them, name matched without blanks.
const Label kJia{"6901234567892", "甲"}, kYi{"6909876543210", "乙"}, kDing{"6921168509256", "丁"};

} // namespace

// Two jobs are listed; the whole first job prints again exactly (its first
// position and all), records 2-3 of it print exactly those labels, and the
// reprints are journaled as such. A journal file that cannot be read is
// kept aside by the next run and a new one started.
TEST_F(ReprintTest, JournalListsJobsAndReprintPrintsExactlyTheChosenRecords) {
    // With --first 3 the job starts at position 3, so the PDF expected below holds two empty
    // positions, then 甲, 乙 twice for its 2 copies, then 丁.
    ASSERT_EQ(RunProgram(Job("one.pdf") << "--first"
                                        << "3")
                  .ExitCode,
              0);
    ASSERT_EQ(RunProgram(Job("two.pdf")).ExitCode, 0);
    // One line per job, numbered from 1 in the order they ran.
    const QString listing = Listing({"--journal"});
    const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << listing.toStdString();
    EXPECT_TRUE(
        lines[0].contains(QStringLiteral("[货品]  3 records, 4 labels  -> file ") + Pdf("one.pdf")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].trimmed().startsWith(QLatin1String("1  "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].trimmed().startsWith(QLatin1String("2  "))) << lines[1].toStdString();

    const QString detail = Listing({"--journal", "1"});
    // The detail shows the start position and each record's copies; record 3, with quantity 0, is
    // not listed.
    EXPECT_TRUE(detail.contains(QStringLiteral("from position 3, pages all, 1 copies")))
        << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("2  6909876543210  乙  x2")))
        << detail.toStdString();
    EXPECT_FALSE(detail.contains(QStringLiteral("丙"))) << detail.toStdString();

    const std::vector<Label> first = {{}, {}, kJia, kYi, kYi, kDing};
    EXPECT_EQ(ReadLabels(Pdf("one.pdf")), first);
    ProgramRun run;
    // A whole-job reprint keeps the original first position, so the six positions match.
    ASSERT_EQ(RunProgram({"--reprint", "1", "--pdf", Pdf("again.pdf")}).ExitCode, 0);
    EXPECT_EQ(ReadLabels(Pdf("again.pdf")), first);
    // The range 2-3 is accepted although record 3 was not printed, and it gives record 2's two
    // labels. They start at position 1, since the sheet reader drops only trailing empty
    // positions.
    run = RunProgram({"--reprint", "1", "--records", "2-3", "--pdf", Pdf("part.pdf")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(ReadLabels(Pdf("part.pdf")), (std::vector<Label>{kYi, kYi}));
    // The records print in record order, 1 then 4, from position 2, whatever order the list names
    // them in.
    run =
        RunProgram({"--reprint", "1", "--records", "4,1", "--first", "2", "--pdf", Pdf("p2.pdf")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(ReadLabels(Pdf("p2.pdf")), (std::vector<Label>{{}, kJia, kDing}));
    // The part reprint is journaled with its own counts, 1 record and 2 labels, and a link to job
    // 1.
    const QString after = Listing({"--journal"});
    EXPECT_TRUE(after.contains(QStringLiteral("1 records, 2 labels  -> file ") + Pdf("part.pdf") +
                               QStringLiteral("  (reprint of 1)")))
        << after.toStdString();

    // A damaged journal: the next run keeps it aside and starts again.
    Write(Journal(), "this is no database at all, but it is somebody's file");
    // An ordinary run meets the garbage journal. It keeps it aside, says where on standard error,
    // and starts a new journal holding only this job.
    run = RunProgram(Job("three.pdf"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("it was kept as ") + Journal() +
                                 QStringLiteral(".damaged")))
        << run.Err.toStdString();
    EXPECT_EQ(Bytes(Journal() + QStringLiteral(".damaged")),
              QByteArray("this is no database at all, but it is somebody's file"));
    EXPECT_EQ(Listing({"--journal"}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
}

// Printing again is refused, with the reason and nothing written, when the
// labels could not be the same: the template or a record changed, the
// records came from standard input, or a record asked for was not printed.
TEST_F(ReprintTest, ChangedTemplateOrRecordsAreRefusedWithTheReason) {
    // Job 1 reads the CSV file; job 2 reads the same kind of table from standard input ("-").
    ASSERT_EQ(RunProgram(Job("one.pdf")).ExitCode, 0);
    ASSERT_EQ(RunProgram({"--db", "-", "--table", "stdin", "--barcode", "b", "--name", "n", "--pdf",
                          Pdf("stdin.pdf")},
                         "b,n\n6901234567892,x\n")
                  .ExitCode,
              0);
    // No case may create this file; that is checked once all cases have run.
    const QString out = Pdf("never.pdf");
    // Observed exit codes: 1 when the request itself is refused, 2 when the journaled job's data
    // no longer allows the same labels.
    struct Case {
        const char* what;
        std::function<void()> change;
        QStringList args;
        int code;
        QString message;
    } cases[] = {
        {"no such job",
         [] {},
         {"--reprint", "9", "--pdf", out},
         1,
         QStringLiteral("the print journal has no job 9")},
        {"a record the job did not print",
         [] {},
         {"--reprint", "1", "--records", "3", "--pdf", out},
         1,
         QStringLiteral("job 1 printed no record 3 (its records: 1-2, 4)")},
        {"options of the job",
         [] {},
         {"--reprint", "1", "--table", "x", "--pdf", out},
         1,
         QStringLiteral("--table does not go with --reprint")},
        {"standard input",
         [] {},
         {"--reprint", "2", "--pdf", out},
         2,
         QStringLiteral("job 2 read its records from standard input")},
        {"a file job without a target",
         [] {},
         {"--reprint", "1"},
         1,
         QStringLiteral("job 1 went into the file ") + Pdf("one.pdf")},
        {"a changed record",
         [this] {
             // Changes record 2's name only, keeping its barcode; the reprint is still refused.
             // The cases share the files, so this change stays for the ones after it.
             Write(csv, QStringLiteral("条码,名称,数量\n6901234567892,甲,1\n6909876543210,乙改,2\n"
                                       "6949428595757,丙,0\n6921168509256,丁,1\n")
                            .toUtf8());
         },
         {"--reprint", "1", "--records", "2", "--pdf", out},
         2,
         QStringLiteral("record 2 has changed since job 1 was printed: it was 6909876543210 "
                        "\u201c乙\u201d, it is now 6909876543210 \u201c乙改\u201d")},
        {"records gone",
         [this] { Write(csv, QStringLiteral("条码,名称,数量\n6901234567892,甲,1\n").toUtf8()); },
         {"--reprint", "1", "--pdf", out},
         2,
         QStringLiteral("record 2 (6909876543210 \u201c乙\u201d) of job 1 is no longer there")},
        {"a changed template",
         [this] {
             // Same path, other content. The template message is expected even though records 2
             // and 4 are by then gone from the CSV.
             QFile::remove(tmpl);
             QFile::copy(QStringLiteral(SOURCE_DATA_DIR "/templates/thermal-60x40.frf"), tmpl);
         },
         {"--reprint", "1", "--pdf", out},
         2,
         QStringLiteral("the template ") + QFileInfo(tmpl).absoluteFilePath() +
             QStringLiteral(" has changed since job 1 was printed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.ExitCode, c.code);
        EXPECT_TRUE(run.Err.contains(c.message)) << run.Err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
}

// On a CUPS queue the journal keeps the queue, the CUPS job and how far it
// got; --journal reads its final state, and a reprint goes to the same
// queue with exactly the labels asked for.
TEST_F(ReprintTest, QueueJobsAreJournaledWithTheirCupsJobAndReprintedThere) {
    // Skips when the test CUPS daemon or the PDF and scan tools are not there.
    if (!testcups::TestPrintersReady()) GTEST_SKIP() << "no test CUPS daemon";
    if (!print_test::ReadersAvailable()) GTEST_SKIP() << "no PDF tools or zbarimg";
    // Turns the file job into a queue job: --pdf becomes --print, and the file path becomes the
    // queue name.
    QStringList args = Job("unused.pdf");
    args.replace(args.indexOf("--pdf"), "--print");
    args.replace(args.indexOf(Pdf("unused.pdf")), QString::fromLatin1(testcups::kPdfQueue));
    // Built whole and read back before they go (--verify), as a careful
    // operator sends labels to a printer.
    const ProgramRun run = RunProgram(args << "--verify");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The reprint names no target and is expected to go to the queue its job used, with record 4
    // only.
    const ProgramRun again = RunProgram({"--reprint", "1", "--records", "4", "--verify"});
    ASSERT_EQ(again.ExitCode, 0) << again.Err.toStdString();

    // Both finish; the listing then says so, from CUPS.
    std::vector<int> ids;
    static const QRegularExpression cupsJob(QStringLiteral("CUPS job (\\d+), (\\w+)"));
    // Polls up to 300 times, 100 ms apart, until the listing reads both CUPS jobs as completed.
    // Every pass requires exactly two CUPS jobs in the listing.
    for (int tries = 0; tries < 300; ++tries) {
        const QString listing = Listing({"--journal"});
        ids.clear();
        QStringList states;
        for (auto m = cupsJob.globalMatch(listing); m.hasNext();) {
            const auto one = m.next();
            ids.push_back(one.captured(1).toInt());
            states << one.captured(2);
        }
        ASSERT_EQ(ids.size(), 2u) << listing.toStdString();
        EXPECT_TRUE(
            listing.contains(QStringLiteral("queue ") + QString::fromLatin1(testcups::kPdfQueue)));
        if (states == QStringList{"completed", "completed"}) break;
        QThread::msleep(100);
    }
    ASSERT_NE(ids[0], ids[1]);
    // Of the finished jobs, only the reprint's pages are rendered at 300 dpi and scanned. They
    // must carry exactly one code, 丁's, read as Code 128.
    const std::vector<print_test::Job> jobs =
        print_test::FinishedJobs(testcups::kPdfQueue, LoadResourceString(frsUntitledJob));
    std::vector<std::string> scanned;
    for (const print_test::Job& job : jobs) {
        if (job.id != ids[1]) continue;
        for (const QString& page : print_test::RenderPages(print_test::JobPdf(job), 300))
            for (const std::string& code : print_test::Scan(page)) scanned.push_back(code);
    }
    EXPECT_EQ(scanned, std::vector<std::string>{"CODE-128:6921168509256"});
}
