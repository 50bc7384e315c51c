/*
 * Drives the main label-printing window, TfrmPrint, through its controls the way an operator
 * would: connecting to database files or a server, picking a table and its fields, opening,
 * searching, designing and printing. MainWindowTest owns the window and a PreviewCloser whose
 * timer closes each modal preview or designer the window opens, so a button click that runs a
 * modal loop returns to the test. Tests that work the preview or designer themselves switch the
 * closer off and poll for the modal window with their own timer, advancing a stage variable. Tests
 * that touch Print.frf hold a TemplateFileLock for their whole body. Batch-mode checks start the
 * program binary as a separate process and read the PDF it writes.
 */
#include "app/data_paths.h"
#include "app/data_source_model.h"
#include "app/frm_about.h"
#include "app/frm_find.h"
#include "app/frm_journal.h"
#include "app/frm_print.h"
#include "app/print_journal.h"
#include "app_test_support.h"
#include "platform/db/ado_connection.h"
#include "platform/db/ado_query.h"
#include "platform/db/test_postgres.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "report/barcode/barcode_form.h"
#include "report/barcode/barcode_view.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/designer/band_types_form.h"
#include "report/designer/designer_form.h"
#include "report/designer/inspector_form.h"
#include "report/designer/memo_editor.h"
#include "report/designer/report_designer.h"
#include "report/engine/db_dataset.h"
#include "report/engine/prepared_pages.h"
#include "report/model/band_view.h"
#include "report/model/memo_view.h"
#include "report/model/object_registry.h"
#include "report/model/page.h"
#include "report/model/report.h"
#include "report/output/preview_form.h"
#include "report/output/print_form.h"
#include "report/output/print_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <qpa/qplatformwindow.h>
#include <set>
#include <sqlite3.h>

namespace {

// Where an installed copy of this program would keep its template.
QString InstalledTemplatePath() {
    // The test binary's own folder stands in for the program's bin folder, so the result follows
    // InstalledDataFolder's rule: "/opt/labels/bin" gives "/opt/labels/share/labelprint", and then
    // "/Print.frf" is appended.
    return InstalledDataFolder(QCoreApplication::applicationDirPath()) +
           QStringLiteral("/Print.frf");
}

// SHA-256 of the whole file. A file that cannot be opened gives an empty array, which never equals
// a real 32-byte hash, so a removed file fails an equality check.
QByteArray HashOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// Tests that write Print.frf beside the program or into its installed data
// folder take turns: the suite runs two tests at a time. Whoever holds the
// lock owns those files, so one found there now was left by a run that was
// killed before it could clean up; it would take the place of this test's
// own template.
class TemplateFileLock {
public:
    // Every test process builds the same lock path in the shared temp folder, and that shared path
    // is what makes runs take turns.
    TemplateFileLock() : lock_(QDir::tempPath() + QStringLiteral("/velkor-print-frf.lock")) {
        // With a stale time of 0 the lock is not given up merely for being old, so a long test
        // keeps it for its whole run.
        lock_.setStaleLockTime(0);
        // Blocks until the lock is free. The lock is released when this object, and so its
        // QLockFile member, is destroyed at the end of the test's scope.
        lock_.lock();
        // Only the lock holder may own these files, so any copy found now cannot belong to a live
        // test and is deleted before this test writes its own.
        for (const QString& leftover :
             {ProgramFolder() + QStringLiteral("Print.frf"), InstalledTemplatePath()})
            QFile::remove(leftover);
    }

private:
    QLockFile lock_;
};

// Closes whatever modal window is still open after `ms`, one a tick, and
// names it: a test that misses a question fails instead of waiting for ever.
class ModalGuard {
public:
    // The first check comes after `ms`. Each time it finds a modal window it records and closes
    // it, then checks again 100 ms later, so stacked windows are closed one per tick. The first
    // tick that finds no modal window ends the chain.
    explicit ModalGuard(int ms) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            closed_ << QString::fromLatin1(modal->metaObject()->className()) +
                           QStringLiteral(": ") + modal->windowTitle();
            // reject() is tried first, as the window's Cancel would be. If the dialog is still
            // visible afterwards, the non-virtual QDialog::done forces it shut, so a subclass that
            // refuses in reject() cannot keep the test waiting.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
                if (dialog->isVisible()) dialog->QDialog::done(QDialog::Rejected);
            } else {
                // A modal widget that is not a QDialog has no reject(), so it is simply closed.
                modal->close();
            }
            timer_.start(100);
        });
        timer_.start(ms);
    }
    // Holds "ClassName: title" for each window the guard had to close. Tests expect this to be
    // empty, so any entry means a question went unanswered.
    QStringList Closed() const { return closed_; }

private:
    QTimer timer_;
    QStringList closed_;
};

// The exact message the window shows when a connection fails. The server test at the end also uses
// it as the prefix of a longer refusal message.
const QString kBadConnect = QStringLiteral(
    "Error: 该数据库文件可能被以独占方式打开了，或是该数据库的密码有误，请您重新输入");

// Closes every preview and designer the window shows (they are modal and
// would wait for the operator), noting what a preview showed: the objects of
// its first page as "name@top:text".
class PreviewCloser {
public:
    // Checks every 10 ms for the whole life of the fixture, because any click in a test may open a
    // modal window that only this timer will close.
    PreviewCloser() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    // Number of previews closed; a test reads it to know whether the print command reached the
    // preview.
    int shown = 0;
    int designersShown = 0;
    // Whether the last preview seen was modal, taken before it is closed.
    bool modal = false;
    // Filled anew from each preview. The test reads the last one.
    std::vector<std::string> firstPage;
    // Off for a test that works the preview itself.
    bool enabled = true;

private:
    // Runs inside the modal window's own event loop, because the timer keeps firing while a modal
    // exec is running.
    void Poll() {
        if (!enabled) return;
        // The design command's window is modal too: closed unchanged.
        if (auto* designer = qobject_cast<TfrReportDesigner*>(QApplication::activeModalWidget())) {
            ++designersShown;
            // reject() closes the designer without saving, which ends the modal run started by the
            // design button.
            designer->reject();
            return;
        }
        auto* preview = qobject_cast<TfrPreviewForm*>(QApplication::activeModalWidget());
        if (!preview) return;
        ++shown;
        modal = preview->isModal();
        // Cleared first, so a preview with no pages leaves an empty list rather than the previous
        // preview's objects.
        firstPage.clear();
        if (preview->Pages && preview->Pages->Count() > 0) {
            // Page 0 is materialized before its objects are read. Each object becomes
            // "name@top:trimmed text", for example "Memo1@2:One".
            preview->Pages->MaterializePage(0);
            for (const auto& v : preview->Pages->PageAt(0).Page->Objects)
                firstPage.push_back(v->Name + "@" + std::to_string(v->Top) + ":" +
                                    rtl::Trim(v->Memo.Text()));
        }
        // Closing the preview ends its modal loop, so the print click in the test returns.
        preview->close();
    }
    QTimer timer_;
};

// `previews` is declared before `w`, so its timer runs before the window is built and is destroyed
// after it; any modal window the window opens is closed while the test runs.
class MainWindowTest : public WindowTest {
protected:
    PreviewCloser previews;
    TfrmPrint w;

    // The query holds CP936 bytes, so they are converted to QString before being compared with the
    // Chinese literals.
    QString Sql() { return text::Cp936ToQString(w.ADOQuery1().SQL()); }
    QString ConnectionString() {
        return text::Cp936ToQString(w.ADOConnection1().ConnectionString());
    }
    // The combo box's entries in order, for whole-list comparisons.
    QStringList Items(QComboBox* box) {
        QStringList r;
        for (int i = 0; i < box->count(); ++i) r << box->itemText(i);
        return r;
    }
    // Types both fields and clicks the connect button. An empty password leaves Edit2 empty.
    void Connect(const QString& path, const QString& password = {}) {
        w.Edit1->setText(path);
        w.Edit2->setText(password);
        QTest::mouseClick(w.Button1, Qt::LeftButton);
    }
    // setCurrentIndex alone does not emit activated, because Qt emits that signal only for user
    // picks, so the signal is raised here by hand to reach the window's handler.
    void PickTable(const QString& name) {
        const int i = w.ComboBox1->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        w.ComboBox1->setCurrentIndex(i);
        emit w.ComboBox1->activated(i); // what the operator's pick raises
    }
    // findText of a name that is not listed, including an empty string, returns -1, which clears
    // the choice. The search-order test relies on this.
    void PickFields(const QString& barcode, const QString& label) {
        w.ComboBox2->setCurrentIndex(w.ComboBox2->findText(barcode));
        w.ComboBox3->setCurrentIndex(w.ComboBox3->findText(label));
    }
    // Connects to the sample and opens 商品 with its barcode and name columns.
    void OpenSample() {
        Connect(QString::fromUtf8(SAMPLE_DB_PATH));
        PickTable(QStringLiteral("商品"));
        PickFields(QStringLiteral("条码"), QStringLiteral("名称"));
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        messages.clear();
    }
    // Focus checks need a shown, active window.
    void ShowActive() {
        // Showing the window and waiting until it is really active is needed before any focus
        // check or Tab key press can work.
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    QString Cell(int row, int column) {
        // Reads the grid through its model, so the value is what the grid would display.
        return w.DBGrid1->model()->index(row, column).data().toString();
    }
    // The operator's whole path on the sample with `templateFile` as
    // Print.frf: open the table, print labels, the preview shows them, its
    // print button opens the print dialog, the CUPS PDF queue prints the
    // sheets, and every code on them scans to its record (each record once
    // with every prefix); the preview's picture is kept as `screenshot`.
    void PrintSampleToCups(const QString& templateFile, const std::vector<std::string>& prefixes,
                           const QString& screenshot) {
        // Holds the lock for the whole print, because Print.frf beside the program is replaced
        // here.
        TemplateFileLock lock;
        // This method drives the preview itself, so the shared closer must not shut it first.
        previews.enabled = false;
        ASSERT_TRUE(QFile::copy(templateFile, TfrmPrint::TemplatePath()));
        OpenSample();
        std::vector<std::string> expected;
        // Builds the expected scans: one entry per prefix for each record with a non-blank code.
        // With prefixes {"EAN-13:", "QR-Code:"}, code 6949428595757 gives two entries.
        for (w.ADOQuery1().First(); !w.ADOQuery1().Eof(); w.ADOQuery1().Next()) {
            const std::string code = rtl::Trim(w.ADOQuery1().FieldByName("Num").AsString());
            if (!code.empty())
                for (const std::string& prefix : prefixes) expected.push_back(prefix + code);
        }
        // Back to the first record, so the print starts from the top as it would after opening the
        // table.
        w.ADOQuery1().First();
        const std::string title = LoadResourceString(frsUntitledJob);
        // IDs of jobs already on the queue under the same title, so that jobs from earlier runs
        // are left out of the count below.
        std::set<int> before;
        for (const auto& job : print_test::JobsTitled(testcups::kPdfQueue, title))
            before.insert(job.id);

        // kPreview takes the screenshot and clicks print. kDialog selects the PDF queue and
        // confirms. kClose shuts the preview when it is active again. Only a full run ends at
        // kDone.
        enum { kPreview, kDialog, kClose, kDone } stage = kPreview;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* preview = qobject_cast<TfrPreviewForm*>(modal)) {
                if (stage == kPreview) {
                    preview->grab().save(screenshot);
                    stage = kDialog;
                    // Clicked from the event loop, not from inside this timer.
                    QMetaObject::invokeMethod(preview->PrintBtn, "click", Qt::QueuedConnection);
                } else if (stage == kClose) {
                    stage = kDone;
                    preview->close();
                }
            } else if (auto* dialog = qobject_cast<TfrPrintForm*>(modal);
                       dialog && stage == kDialog) {
                stage = kClose;
                // The queue is chosen by its listed name in the dialog's printer combo box.
                dialog->CB1->setCurrentIndex(dialog->CB1->findText(testcups::kPdfQueue));
                QMetaObject::invokeMethod(dialog->Button1, "click", Qt::QueuedConnection);
            }
        });
        poll.start();
        // Returns only when the preview's modal loop ends, which the poll above causes at kClose.
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        poll.stop();
        // The template is removed before any assertion below can return early, so it is not left
        // behind even on failure.
        QFile::remove(TfrmPrint::TemplatePath());
        EXPECT_EQ(stage, kDone);
        // The sample has records without a barcode: they print no bars, and the
        // build says so once, not once per label.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("条码值为空")))
            << messages[0].text.toStdString();

        // Only jobs that are finished and new count, so exactly one must remain.
        std::vector<print_test::Job> jobs;
        for (const auto& job : print_test::FinishedJobs(testcups::kPdfQueue, title))
            if (!before.count(job.id)) jobs.push_back(job);
        ASSERT_EQ(jobs.size(), 1u);
        const QString pdf = print_test::JobPdf(jobs[0]);
        ASSERT_FALSE(pdf.isEmpty());
        std::vector<std::string> scanned;
        // Each sheet is rendered at 300 dpi and every code the reader finds is collected, across
        // all pages.
        for (const QString& page : print_test::RenderPages(pdf, 300))
            for (const std::string& code : print_test::Scan(page)) scanned.push_back(code);
        // Every record's code once (the order within a page is the reader's).
        std::sort(scanned.begin(), scanned.end());
        // Both sides are sorted, so only the multiset of codes is compared and not their order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(scanned, expected);
    }
};

TEST_F(MainWindowTest, WindowAndControlsAsDesigned) {
    // Size and title come from the window's fixed design.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("打印条码标签：www.velkor.example"));
    EXPECT_EQ(w.size(), QSize(450, 422));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Velkor条码打印工具"));
    // The window offers neither minimize nor maximize in its title bar.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);

    // Geometry is relative to each widget's parent: Button3 at (5, 9) lies inside GroupBox2, not
    // in the window.
    struct Control {
        const char* name;
        QRect geometry;
        const char* caption;
    } controls[] = {
        {"GroupBox1", {17, 13, 417, 184}, "打印数据库中的数据:"},
        {"Edit1", {93, 21, 282, 21}, ""},
        {"SpeedButton1", {378, 21, 23, 22}, ""},
        {"Edit2", {93, 48, 141, 21}, ""},
        {"Button1", {240, 47, 84, 25}, "连接数据库"},
        {"ComboBox1", {93, 74, 141, 21}, ""},
        {"ComboBox2", {93, 100, 141, 21}, ""},
        {"ComboBox3", {93, 127, 141, 21}, ""},
        {"ComboBox4", {93, 153, 141, 21}, ""},
        {"Button2", {240, 123, 84, 25}, "打开数据表"},
        {"GroupBox2", {328, 43, 83, 105}, ""},
        {"Button3", {5, 9, 74, 46}, "关于"},
        {"Button4", {5, 55, 74, 46}, "演示"},
        {"DBGrid1", {16, 202, 417, 175}, ""},
        {"BitBtn4", {19, 383, 75, 27}, "查询"},
        {"BitBtn1", {194, 382, 75, 27}, "打印标签"},
        {"BitBtn2", {276, 382, 75, 27}, "设计标签"},
        {"BitBtn3", {359, 382, 75, 27}, "退　出"},
    };
    // Every named control must exist, sit exactly at its rectangle and show its caption.
    for (const Control& c : controls) {
        auto* widget = w.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        QString caption;
        // Buttons give their text and group boxes their title. Any other widget keeps an empty
        // caption, which is why edits and combo boxes expect "".
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) caption = b->text();
        if (auto* g = qobject_cast<QGroupBox*>(widget)) caption = g->title();
        EXPECT_EQ(caption, QString::fromUtf8(c.caption)) << c.name;
    }
    struct Label {
        const char* name;
        QPoint at;
        const char* caption;
    } labels[] = {{"Label1", {16, 22}, "数据库路径："},  {"Label6", {15, 49}, "数据库密码："},
                  {"Label2", {15, 75}, "数据表名称："},  {"Label3", {15, 101}, "条形码字段："},
                  {"Label4", {15, 128}, "标签名字段："}, {"Label5", {15, 154}, "数量字段："}};
    for (const Label& l : labels) {
        auto* label = w.findChild<QLabel*>(l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->pos(), l.at) << l.name;
        EXPECT_EQ(label->text(), QString::fromUtf8(l.caption));
    }
    EXPECT_EQ(w.Edit2->echoMode(), QLineEdit::Password);
    // The password edit shows '*' for each character under the current style.
    EXPECT_EQ(w.Edit2->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, w.Edit2),
              '*');
    EXPECT_FALSE(w.ComboBox1->isEditable());
    // The window font is 13 pixels high.
    EXPECT_EQ(w.font().pixelSize(), 13);

    // Grid columns: titles, widths, centred titles.
    EXPECT_EQ(w.DBGrid1->model()->columnCount(), 2);
    EXPECT_EQ(w.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("条码"));
    EXPECT_EQ(w.DBGrid1->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("标签名"));
    EXPECT_EQ(w.DBGrid1->columnWidth(0), 148);
    EXPECT_EQ(w.DBGrid1->columnWidth(1), 212);
    EXPECT_EQ(w.DBGrid1->horizontalHeader()->defaultAlignment() & Qt::AlignHCenter,
              Qt::AlignHCenter);

    // Tab order: the group's controls, the bottom buttons, then the grid.
    ShowActive();
    // The expected focus chain, starting from Edit1.
    std::vector<QWidget*> expected = {w.Edit1,     w.Edit2,   w.ComboBox1, w.ComboBox2, w.ComboBox3,
                                      w.ComboBox4, w.Button1, w.Button2,   w.Button3,   w.Button4,
                                      w.BitBtn1,   w.BitBtn2, w.BitBtn3,   w.BitBtn4,   w.DBGrid1};
    // No quantity field until one is chosen.
    EXPECT_EQ(Items(w.ComboBox4), QStringList{QStringLiteral("（无）")});
    w.Edit1->setFocus();
    // Starts at index 1 because focus is placed on expected[0] by hand. Each Tab press must land
    // on the next entry, and a failure names the widget it left.
    for (size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[i])
            << "after " << expected[i - 1]->objectName().toStdString();
    }
}

// The cases are an empty path, a missing file, an existing file with a leading blank added, and a
// folder. Each fails, so the existence check uses the untrimmed text and requires a file.
TEST_F(MainWindowTest, ConnectRequiresAnExistingFileUnderTheUntrimmedPath) {
    ShowActive();
    for (const QString& path :
         {QString(), QStringLiteral("/no/such/file.mdb"),
          QStringLiteral(" ") + Fixture("jet4-plain.mdb"), QDir::tempPath()}) {
        w.Edit1->setText(path);
        // Moving the cursor clears any earlier selection, so the selection checked below must come
        // from the failed click.
        w.Edit1->setCursorPosition(0);
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        EXPECT_EQ(TakeMessage(), QStringLiteral("Error: 请先选择数据库的所在路径"))
            << path.toStdString();
        // On failure the whole path is selected and the edit takes focus, ready to be typed over.
        EXPECT_EQ(w.Edit1->selectedText(), path);
        EXPECT_TRUE(w.Edit1->hasFocus());
    }
    EXPECT_FALSE(w.ADOConnection1().Connected());
}

// Each case gives a file, a password, whether it connects, and the tables then listed.
TEST_F(MainWindowTest, ConnectStringsAndPasswords) {
    struct Case {
        const char* file;
        QString password;
        bool connects;
        QStringList tables;
    } cases[] = {
        {"jet4-plain.mdb", "", true, {"Table1"}},
        {"jet4-plain.mdb", "anything", true, {"Table1"}}, // Jet accepts a password it does not need
        {"jet4-password.mdb", "password", true, {"Table1"}},
        {"jet4-password.mdb", " password ", true, {"Table1"}}, // trimmed
        {"jet4-password.mdb", "Password", false, {}},
        {"jet4-password.mdb", "", false, {}},
        {"jet4-password.mdb", "   ", false, {}}, // blanks only: no password
        {"jet3-types.mdb", "", true, {"Table1", "Table2", "Table3", "Table4"}},
        {"jet4-empty.mdb", "", true, {}},
        // Encrypted .accdb files: the password is the key.
        {"enc-agile.accdb", "password", true, {"Table1"}},
        {"enc-rc4.accdb", "password", true, {"Table1"}},
        {"enc-agile.accdb", "wrong", false, {}},
        {"enc-rc4.accdb", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / '" + c.password.toStdString() + "'");
        // A placeholder entry shows whether a failed connection leaves the earlier table list
        // untouched.
        w.ComboBox1->clear();
        w.ComboBox1->addItem(QStringLiteral("earlier"));
        ShowActive();
        Connect(Fixture(c.file), c.password);
        const QString path = Fixture(c.file);
        // The password is trimmed. The password part is added to the connection string only when
        // something remains: " password " adds "Database Password=password", while "   " adds
        // nothing.
        const QString pw = c.password.trimmed();
        QString expectedCs =
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
        if (!pw.isEmpty()) expectedCs += ";Jet OLEDB:Database Password=" + pw;
        EXPECT_EQ(ConnectionString(), expectedCs);
        if (c.connects) {
            EXPECT_EQ(TakeMessage(), QStringLiteral("Information: 数据库连接成功"));
            EXPECT_EQ(Items(w.ComboBox1), c.tables);
        } else {
            // A wrong password and a missing password give the same message. The edit is focused
            // with its whole text selected, as in the missing-path case.
            EXPECT_EQ(TakeMessage(), kBadConnect);
            EXPECT_EQ(Items(w.ComboBox1), QStringList{QStringLiteral("earlier")});
            EXPECT_TRUE(w.Edit1->hasFocus());
            EXPECT_EQ(w.Edit1->selectedText(), w.Edit1->text());
        }
    }
}

// A file with the right extension but no database in it fails with the same message as a wrong
// password.
TEST_F(MainWindowTest, ConnectFailsCleanlyOnFilesThatAreNoDatabase) {
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.mdb");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a database\n");
    f.close();
    Connect(junk);
    EXPECT_EQ(TakeMessage(), kBadConnect);
}

// Two copies exist, "plain.mdb" and "plain.mdb " with a trailing blank. The check passes because
// the untrimmed name exists, yet the connection opens the trimmed one.
TEST_F(MainWindowTest, PathWithBlanksExistsUntrimmedButConnectsTrimmed) {
    QTemporaryDir dir;
    const QString trimmed = dir.filePath("plain.mdb");
    ASSERT_TRUE(QFile::copy(Fixture("jet4-plain.mdb"), trimmed));
    ASSERT_TRUE(QFile::copy(Fixture("jet4-plain.mdb"), trimmed + " "));
    Connect(trimmed + " ");
    EXPECT_EQ(TakeMessage(), QStringLiteral("Information: 数据库连接成功"));
    // The ";" right after the name shows that no trailing blank reached the data source.
    EXPECT_TRUE(ConnectionString().contains("Data Source=" + trimmed + ";"));
}

// Picking a table lists its fields in both field boxes, with none chosen, and sets the query text
// without opening the query.
TEST_F(MainWindowTest, TableChangeFillsFieldListsAndLeavesQueryClosed) {
    Connect(Fixture("jet3-types.mdb"));
    messages.clear();
    EXPECT_EQ(w.ComboBox1->currentIndex(), -1); // listed, none chosen
    EXPECT_EQ(w.ComboBox1->currentText(), QString());
    PickTable(QStringLiteral("Table1"));
    const QStringList fields = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
    EXPECT_EQ(Items(w.ComboBox2), fields);
    EXPECT_EQ(Items(w.ComboBox3), fields);
    EXPECT_EQ(w.ComboBox2->currentIndex(), -1);
    EXPECT_EQ(w.ComboBox3->currentIndex(), -1);
    // Table names are put in brackets.
    EXPECT_EQ(Sql(), QStringLiteral("select * from [Table1]"));
    EXPECT_FALSE(w.ADOQuery1().Active());
    EXPECT_TRUE(messages.empty());

    // Reconnecting elsewhere refills the tables but keeps the old fields.
    Connect(Fixture("jet4-plain.mdb"));
    messages.clear();
    EXPECT_EQ(Items(w.ComboBox1), QStringList{"Table1"});
    EXPECT_EQ(w.ComboBox1->currentIndex(), -1);
    EXPECT_EQ(Items(w.ComboBox2), fields);

    // A table that cannot be listed: nothing said, lists as they were.
    w.ComboBox1->addItem(QStringLiteral("Gone]"));
    PickTable(QStringLiteral("Gone]"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Items(w.ComboBox2), fields);
    EXPECT_FALSE(w.ADOQuery1().Active());
}

// The platform window formats the caption a window manager shows; it would
// append an application display name to every one of them.
struct PlatformTitle : QPlatformWindow {
    using QPlatformWindow::formatWindowTitle;
};

// Each caption must come back unchanged from the platform window's formatting with an em dash
// separator, meaning no application name is appended to any of them.
TEST_F(MainWindowTest, CaptionsReadAsDesignedOnARealDesktop) {
    TfrmFind find(&w, &w);
    TfrmAbout about(&w);
    const QString separator = QString::fromUtf8(" \u2014 ");
    for (const QString& caption :
         {w.windowTitle(), find.windowTitle(), about.windowTitle(), QStringLiteral("Error"),
          QStringLiteral("Information"), QStringLiteral("错误")})
        EXPECT_EQ(PlatformTitle::formatWindowTitle(caption, separator), caption);
    // The desktop file name is "labelprint".
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("labelprint"));
}

// After a connection the tables are listed but none is selected (index -1), so opening a table
// straight away is refused with the same message as having no connection.
TEST_F(MainWindowTest, AFreshConnectionChoosesNoTable) {
    Connect(QString::fromUtf8(SAMPLE_DB_PATH));
    messages.clear();
    ASSERT_GT(w.ComboBox1->count(), 0);
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_EQ(TakeMessage(),
              QStringLiteral("Error: 请先连接上数据库，并选择要连接的＂数据表名称＂"));
    EXPECT_FALSE(w.ADOQuery1().Active());
}

// The open command checks table, then barcode field, then label field, and reports only the first
// that is missing.
TEST_F(MainWindowTest, OpenTableChecksItsChoicesInOrder) {
    ShowActive();
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_EQ(TakeMessage(),
              QStringLiteral("Error: 请先连接上数据库，并选择要连接的＂数据表名称＂"));

    Connect(QString::fromUtf8(SAMPLE_DB_PATH));
    messages.clear();
    PickTable(QStringLiteral("商品"));
    // Focus is placed elsewhere first, so the move to ComboBox2 can be observed.
    w.Edit2->setFocus();
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_EQ(TakeMessage(), QStringLiteral("Error: 请选择条形码字段"));
    EXPECT_TRUE(w.ComboBox2->hasFocus());

    PickFields(QStringLiteral("条码"), QString());
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_EQ(TakeMessage(), QStringLiteral("Error: 请选择标签名字段"));
    EXPECT_TRUE(w.ComboBox3->hasFocus());

    PickFields(QStringLiteral("条码"), QStringLiteral("名称"));
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_EQ(TakeMessage(), QStringLiteral("Information: 数据表打开完毕"));
    // The chosen columns are renamed NUM and Title, the names that templates and the grid read.
    EXPECT_EQ(Sql(), QStringLiteral("select [条码] as [NUM],[名称] as [Title] from [商品]"));
    EXPECT_TRUE(w.ADOQuery1().Active());
    // The sample has 60 products. Row 7 has no barcode, so its cell is empty.
    ASSERT_EQ(w.DBGrid1->model()->rowCount(), 60);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("6949428595757"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("农夫山泉 天然饮用水"));
    EXPECT_EQ(Cell(7, 0), QString()); // a product without a barcode
}

TEST_F(MainWindowTest, OpenTableFailureGoesToTheGeneralErrorDisplay) {
    // Opens the sample first, so the failure below happens on a table that was already open.
    OpenSample();
    // A field name with "]" makes an invalid statement.
    w.ComboBox2->addItem(QStringLiteral("条]码"));
    w.ComboBox2->setCurrentIndex(w.ComboBox2->count() - 1);
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    // Exactly one error, with some text. The query is left closed and the grid emptied.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ui::MsgKind::Error);
    EXPECT_FALSE(messages[0].text.isEmpty());
    EXPECT_FALSE(w.ADOQuery1().Active());
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 0);
}

TEST_F(MainWindowTest, PrintAndDesignNeedAnOpenTable) {
    TemplateFileLock lock;
    // Both the print button and the design button need an open table.
    for (QPushButton* b : {w.BitBtn1, w.BitBtn2}) {
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(TakeMessage(), QStringLiteral("Error: 请先连接上数据库，并打开数据表"));
    }
    OpenSample();
    // Open, but a choice emptied afterwards still blocks.
    w.ComboBox3->setCurrentIndex(-1);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(TakeMessage(), QStringLiteral("Error: 请先连接上数据库，并打开数据表"));
    // The path is the program folder with its separator, then "/Print.frf", hence the double
    // slash.
    EXPECT_TRUE(TfrmPrint::TemplatePath().endsWith(QStringLiteral("//Print.frf")));
}

TEST_F(MainWindowTest, PrintAndDesignReadTheTemplateAfreshEachTime) {
    TemplateFileLock lock;
    OpenSample();
    const std::string path = text::QStringToCp936(TfrmPrint::TemplatePath());
    // The lock removed any leftover, so the first click runs with no template at all.
    ASSERT_FALSE(QFile::exists(TfrmPrint::TemplatePath()));

    // No template yet: the report keeps what it holds (nothing at first).
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    // Without a template file the report keeps its default name and no pages.
    EXPECT_EQ(w.frReport1().FileName, "Untitled");
    EXPECT_EQ(w.frReport1().Pages->Count(), 0);

    // A two-page template next to the program is read by design and print.
    {
        TfrReport made;
        made.Pages->Add();
        made.Pages->Add();
        made.SaveTemplateFile(path);
    }
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    // The designer opened once (the fixture's closer shut it) and the report took both pages from
    // the file.
    EXPECT_EQ(previews.designersShown, 1);
    EXPECT_EQ(w.frReport1().FileName, path);
    EXPECT_EQ(w.frReport1().Pages->Count(), 2);
    {
        TfrReport made;
        made.Pages->Add();
        made.SaveTemplateFile(path);
    }
    // A one-page file now replaces the two-page one, and printing reads it again: one page.
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(w.frReport1().Pages->Count(), 1);
    EXPECT_TRUE(messages.empty());

    // A file that is no template: the report's message, one empty page.
    {
        QFile f(TfrmPrint::TemplatePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file whose bytes are not a template.
        f.write("\x19garbage that is no template");
    }
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ui::MsgKind::Error);
    // The report's own error text and caption reach the message display once, and the report is
    // left with one page.
    EXPECT_EQ(messages[0].text, QStringLiteral("不支持的FRF格式"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(w.frReport1().Pages->Count(), 1);
    QFile::remove(TfrmPrint::TemplatePath());
}

// An installed template is never written: what the designer saves of it goes
// to the user's own copy, which design, print and the batch mode then read.
TEST_F(MainWindowTest, AnInstalledTemplatesEditsLandInTheUsersCopyThatBatchPrints) {
    TemplateFileLock lock;
    OpenSample();
    // Nothing beside the program and no user copy, so the installed file is the one in use.
    ASSERT_FALSE(QFile::exists(TfrmPrint::TemplatePath())); // none beside this program
    // The template shipped beside the program binary is copied into the installed folder.
    const QString shipped =
        QFileInfo(QStringLiteral(LABELPRINT_PATH)).dir().filePath(QStringLiteral("Print.frf"));
    const QString installed = InstalledTemplatePath();
    const QString installedFolder = QFileInfo(installed).absolutePath();
    // Remembers whether the installed folder was created here, so cleanup removes only folders
    // this test made.
    const bool madeFolder = !QDir(installedFolder).exists();
    const QString copy = UserDataFolder() + QStringLiteral("/Print.frf");
    // Whatever happens, the next test finds no template but its own.
    struct Cleanup {
        QString copy, installed, folder;
        bool madeFolder;
        ~Cleanup() {
            QFile::remove(copy);
            QFile::remove(installed);
            // rmpath also removes empty parent folders made along the way.
            if (madeFolder) QDir().rmpath(folder);
        }
    } cleanup{copy, installed, installedFolder, madeFolder};
    ASSERT_TRUE(QDir().mkpath(installedFolder));
    ASSERT_TRUE(QFile::copy(shipped, installed));
    // The installed file's hash before the designer runs, to prove later that it was never
    // written.
    const QByteArray installedHash = HashOf(installed);
    ASSERT_FALSE(QFile::exists(copy));
    // The installed file is returned only because neither the program-folder copy nor a user copy
    // exists, following the user-then-beside-then-installed order.
    ASSERT_EQ(TfrmPrint::TemplatePath(), installed);

    // The text of the batch mode's first sheet, run as a script would run it:
    // another process with this one's data folders.
    QTemporaryDir out;
    // Runs the program in batch mode in a separate process and returns the text of its PDF. The
    // environment is the same, so the child resolves the same data folders.
    const auto batchText = [&] {
        const QString pdf = out.filePath(QStringLiteral("labels.pdf"));
        // An old PDF is removed first, so a failed run cannot pass on the previous run's file.
        QFile::remove(pdf);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child does not inherit the test's QT_QPA_PLATFORM setting.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        run.setProcessEnvironment(env);
        run.start(QStringLiteral(LABELPRINT_PATH),
                  {QStringLiteral("--db"), QStringLiteral(SAMPLE_DB_PATH),
                   QStringLiteral("--table"), QStringLiteral("商品"), QStringLiteral("--barcode"),
                   QStringLiteral("条码"), QStringLiteral("--name"), QStringLiteral("名称"),
                   QStringLiteral("--pages"), QStringLiteral("1"), QStringLiteral("--pdf"), pdf});
        EXPECT_TRUE(run.waitForFinished(120000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        QProcess extract;
        // pdftotext with "-" writes the text to standard output, which is read back.
        extract.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(extract.waitForFinished(60000));
        return QString::fromUtf8(extract.readAllStandardOutput());
    };
    const QString firstName = QStringLiteral("农夫山泉");
    const QString before = batchText();
    // Before editing, the batch output holds both the first product's name and its code.
    ASSERT_TRUE(before.contains(firstName)) << before.toStdString();
    ASSERT_TRUE(before.contains(QStringLiteral("6949428595757"))) << before.toStdString();

    // Whatever the designer asks is noted and refused, so nothing waits for
    // a person; a window no hook answers is closed by the guard, and fails.
    std::vector<QString> asked;
    // Every question is refused: Cancel when one is offered, otherwise No. The text is kept so
    // that any question at all fails the check below.
    ui::TestHooks().question = [&](const ui::QuestionRecord& q) {
        asked.push_back(q.text);
        return q.withCancel ? ui::Answer::Cancel : ui::Answer::No;
    };
    // An empty optional is a cancelled save dialog. The filter is kept to show the dialog was
    // asked for.
    ui::TestHooks().saveFile = [&](const QString& filter, int&) {
        asked.push_back(filter);
        return std::optional<QString>();
    };
    ModalGuard guard(60000);
    // The designer must stay open for the timer below.
    previews.enabled = false;
    // The operator: the label's name deleted, Ctrl+S, the designer closed.
    bool designed = false;
    QTimer operatorAtWork;
    operatorAtWork.setInterval(10);
    QObject::connect(&operatorAtWork, &QTimer::timeout, [&] {
        auto* designer = qobject_cast<TfrDesignerForm*>(QApplication::activeModalWidget());
        if (!designer) return;
        // Stops at once, so the steps run once even though the timer keeps firing inside the
        // designer's modal loop.
        operatorAtWork.stop();
        designed = true;
        // Makes the designer active so the key presses below reach it.
        QApplication::setActiveWindow(designer);
        // The designer opened the installed file.
        EXPECT_EQ(designer->DocumentName, text::QStringToCp936(installed));
        TfrView* name =
            designer->CurrentPage ? designer->CurrentPage->FindObject("LabelName") : nullptr;
        if (!name) {
            ADD_FAILURE() << "no object LabelName";
        } else {
            // A click at the centre of the object selects it, so Delete removes it.
            QTest::mouseClick(designer->PageView, Qt::LeftButton, Qt::NoModifier,
                              QPoint(name->Left + name->Width / 2, name->Top + name->Height / 2));
            QTest::keyClick(designer->PageView, Qt::Key_Delete);
            EXPECT_EQ(designer->CurrentPage->FindObject("LabelName"), nullptr);
            EXPECT_TRUE(designer->IsModified());
            // Ctrl+S saves. The designer is no longer modified, and no question or dialog was
            // raised along the way.
            QTest::keyClick(designer->PageView, Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(designer->IsModified());
        }
        // The exit button closes the designer, which ends the design click's modal run.
        QTest::mouseClick(designer->ExitB, Qt::LeftButton);
    });
    operatorAtWork.start();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    operatorAtWork.stop();
    EXPECT_TRUE(designed);
    EXPECT_EQ(guard.Closed(), QStringList());
    EXPECT_TRUE(asked.empty()) << asked.front().toStdString();

    // The installed file's bytes are unchanged.
    EXPECT_EQ(HashOf(installed), installedHash);
    ASSERT_TRUE(QFile::exists(copy));
    // Both the report's file name and the resolved template path now point to the user's copy.
    EXPECT_EQ(w.frReport1().FileName, text::QStringToCp936(copy));
    EXPECT_EQ(TfrmPrint::TemplatePath(), copy);
    {
        // The saved copy is read back: the label's name is gone, but barcode object B is still
        // there.
        TfrReport saved;
        ASSERT_TRUE(saved.LoadTemplateFile(text::QStringToCp936(copy)));
        EXPECT_EQ(saved.FindObject("LabelName"), nullptr);
        EXPECT_NE(saved.FindObject("B"), nullptr);
    }
    // The batch mode prints the user's copy: the codes, no names.
    const QString after = batchText();
    // The batch run picks up the user's copy: the code is still printed, the name is not.
    EXPECT_FALSE(after.contains(firstName)) << after.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("6949428595757"))) << after.toStdString();
}

// The operator designs a label from nothing: a new report, a data band, a
// text object filled in the memo editor, a Code 128 barcode named B in the
// inspector, moved and resized on the canvas, saved under a new name. The
// batch mode prints it on the sample: every record's name, and the barcode of
// every record that has one, in record order.
TEST_F(MainWindowTest, ALabelDesignedFromNothingPrintsInBatchMode) {
    TemplateFileLock lock;
    OpenSample();
    QTemporaryDir out;
    const QString label = out.filePath(QStringLiteral("label.frf"));
    std::vector<QString> asked;
    ui::TestHooks().question = [&](const ui::QuestionRecord& q) {
        asked.push_back(q.text);
        return q.withCancel ? ui::Answer::Cancel : ui::Answer::No;
    };
    // Counts save dialogs and answers each with the temporary label path.
    int saveDialogs = 0;
    ui::TestHooks().saveFile = [&](const QString&, int&) {
        ++saveDialogs;
        return std::optional<QString>(label);
    };
    // Allows longer than the earlier test, because this session has many steps.
    ModalGuard guard(120000);
    previews.enabled = false;

    // Mouse events as the canvas gets them from the pointer.
    TfrDesignerForm* designer = nullptr;
    // Events are sent straight to the canvas, with the changed button and the held buttons given
    // separately, so moves during a drag carry the held left button.
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                           Qt::MouseButtons buttons) {
        QWidget* canvas = designer->PageView;
        QMouseEvent e(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    // Move, press, a move halfway, a move to the end, release. With from equal to to, as for the
    // band, this becomes a click on that spot that still passes through the move handlers.
    const auto drag = [&](QPoint from, QPoint to) {
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    };
    // What a modal window opened by the next step is to do, once it shows.
    const auto whenShown = [&](auto work) {
        QTimer::singleShot(0, [work] {
            QWidget* modal = QApplication::activeModalWidget();
            work(modal);
        });
    };
    // An object's rectangle, for comparing positions before and after a drag.
    const auto box = [](const TfrView& v) { return QRect(v.Left, v.Top, v.Width, v.Height); };

    bool designed = false;
    QTimer operatorAtWork;
    operatorAtWork.setInterval(10);
    QObject::connect(&operatorAtWork, &QTimer::timeout, [&] {
        designer = qobject_cast<TfrDesignerForm*>(QApplication::activeModalWidget());
        if (!designer) return;
        operatorAtWork.stop();
        designed = true;
        QApplication::setActiveWindow(designer);
        // Every failure path returns through this, so the design click still returns and the test
        // can report.
        const auto done = [&] { QTest::mouseClick(designer->ExitB, Qt::LeftButton); };

        // A new, empty report.
        QTest::mouseClick(designer->FileBtn1, Qt::LeftButton);
        TfrPage* page = designer->CurrentPage;
        if (!page || page->ObjectCount() != 0) {
            ADD_FAILURE() << "no empty page after New";
            return done();
        }

        // The band tool: a master data band, made 112 pixels deep by its bottom edge.
        QTest::mouseClick(designer->OB3, Qt::LeftButton);
        whenShown([](QWidget* modal) {
            auto* types = qobject_cast<TfrBandTypesForm*>(modal);
            if (!types) return ADD_FAILURE() << "no band type dialog", void();
            QTest::mouseClick(types->Types[btMasterData], Qt::LeftButton);
            QTest::mouseClick(types->Button1, Qt::LeftButton);
        });
        drag({40, 40}, {40, 40});
        if (page->ObjectCount() != 1 || page->ObjectAt(0)->FrameTyp != btMasterData) {
            ADD_FAILURE() << "no master data band";
            return done();
        }
        TfrView& band = *page->ObjectAt(0);
        // Drags the band's bottom edge from band.Top + Height down to band.Top + 112, so the band
        // ends 112 pixels deep whatever its first height was.
        drag({band.Left + band.Width / 2, band.Top + band.Height},
             {band.Left + band.Width / 2, band.Top + 112});
        EXPECT_EQ(band.Height, 112);

        // The text tool drawn across the band's top: the memo editor opens.
        QTest::mouseClick(designer->OB2, Qt::LeftButton);
        whenShown([](QWidget* modal) {
            auto* editor = qobject_cast<TfrEditorFormBase*>(modal);
            if (!editor) return ADD_FAILURE() << "no memo editor", void();
            editor->M1->setFocus();
            // Types a memo tag that reads the Title column of the window's dataset.
            QTest::keyClicks(editor->M1, QStringLiteral("[frDBDataSet1.\"Title\"]"));
            QTest::mouseClick(editor->OkBtn, Qt::LeftButton);
        });
        // Drawing a 400 x 24 area across the band's top opens the memo editor queued above.
        drag({band.Left + 16, band.Top + 4}, {band.Left + 416, band.Top + 28});
        if (page->ObjectCount() != 2) {
            ADD_FAILURE() << "no text object";
            return done();
        }
        const TfrView& memo = *page->ObjectAt(1);
        EXPECT_EQ(rtl::Trim(memo.Memo.Text()), "[frDBDataSet1.\"Title\"]");

        // The barcode tool: Code 128 in its editor.
        const auto& addIns = frAddIns();
        QToolButton* barcodeTool = nullptr;
        for (std::size_t i = 0; i < addIns.size(); ++i)
            if (addIns[i].ClassRef.ClassName == "TfrBarCodeView")
                barcodeTool = designer->AddInButtons[i];
        if (!barcodeTool) {
            ADD_FAILURE() << "no barcode tool";
            return done();
        }
        QTest::mouseClick(barcodeTool, Qt::LeftButton);
        whenShown([](QWidget* modal) {
            auto* editor = qobject_cast<TfrBarCodeForm*>(modal);
            if (!editor) return ADD_FAILURE() << "no barcode editor", void();
            editor->cbType->setCurrentIndex(editor->cbType->findText(QStringLiteral("Code128B")));
            editor->M1->setFocus();
            // Selecting first makes the typed tag replace the editor's default text.
            editor->M1->selectAll();
            QTest::keyClicks(editor->M1, QStringLiteral("[frDBDataSet1.\"NUM\"]"));
            QTest::mouseClick(editor->bOk, Qt::LeftButton);
        });
        // A 200 x 56 area under the text object.
        drag({band.Left + 16, band.Top + 36}, {band.Left + 216, band.Top + 92});
        if (page->ObjectCount() != 3) {
            ADD_FAILURE() << "no barcode object";
            return done();
        }
        auto* code = dynamic_cast<TfrBarCodeView*>(page->ObjectAt(2));
        if (!code) {
            ADD_FAILURE() << "the third object is no barcode";
            return done();
        }
        EXPECT_EQ(code->BarType, bcCode128B);

        // Named B in the inspector: its Name row, the text typed in place.
        TfrInspForm* insp = designer->Insp;
        const int nameRow = insp ? insp->RowIndex("Name") : -1;
        if (nameRow < 0) {
            ADD_FAILURE() << "no Name row in the inspector";
            return done();
        }
        // Just right of the split line, in the value column, at the middle of the Name row: row 3
        // with a height of 18 would give y = 3 * 18 + 9 = 63.
        const QPoint rowAt(insp->SplitPos + 8, nameRow * insp->RowHeight() + insp->RowHeight() / 2);
        QTest::mouseClick(insp->PaintBox1, Qt::LeftButton, Qt::NoModifier, rowAt);
        insp->Edit1->setFocus();
        insp->Edit1->selectAll();
        QTest::keyClicks(insp->Edit1, QStringLiteral("B"));
        // Return commits the typed name to the selected object.
        QTest::keyClick(insp->Edit1, Qt::Key_Return);
        EXPECT_EQ(code->Name, "B");

        // Moved by its middle, then made larger by its bottom-right corner.
        QApplication::setActiveWindow(designer);
        const QRect before = box(*code);
        const QPoint middle = before.topLeft() + QPoint(before.width() / 2, before.height() / 2);
        // Dragging from the middle moves the object by (24, 8) without resizing it.
        drag(middle, middle + QPoint(24, 8));
        EXPECT_EQ(box(*code), before.translated(24, 8));
        const QRect moved = box(*code);
        // Dragging the bottom-right corner by (40, 4) grows it by that much and keeps its top-left
        // corner.
        drag(moved.topLeft() + QPoint(moved.width(), moved.height()),
             moved.topLeft() + QPoint(moved.width() + 40, moved.height() + 4));
        EXPECT_EQ(box(*code),
                  QRect(moved.topLeft(), QSize(moved.width() + 40, moved.height() + 4)));

        // Ctrl+S on a new report asks where to save it.
        QTest::keyClick(designer->PageView, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(designer->IsModified());
        done();
    });
    operatorAtWork.start();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    operatorAtWork.stop();
    ASSERT_TRUE(designed);
    EXPECT_EQ(guard.Closed(), QStringList());
    EXPECT_TRUE(asked.empty()) << asked.front().toStdString();
    EXPECT_EQ(saveDialogs, 1);
    ASSERT_TRUE(QFile::exists(label));

    // The batch mode prints the saved label on the sample.
    const QString pdf = out.filePath(QStringLiteral("out.pdf"));
    // The batch mode is run with the saved label as --template.
    const ProgramRun run =
        RunProgram({QStringLiteral("--db"), QStringLiteral(SAMPLE_DB_PATH),
                    QStringLiteral("--table"), QStringLiteral("商品"), QStringLiteral("--barcode"),
                    QStringLiteral("条码"), QStringLiteral("--name"), QStringLiteral("名称"),
                    QStringLiteral("--template"), label, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Records are read straight from the SQLite sample in table order, independent of the program.
    const std::vector<Label> records = SqliteRecords(QStringLiteral(SAMPLE_DB_PATH),
                                                     QStringLiteral("select 条码, 名称 from 商品"));
    ASSERT_FALSE(records.empty());
    // Each page's names, in reading order, and the codes the scanner reads on it.
    const QStringList pageTexts =
        Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const std::vector<QString> codes = CodesPerPage(pdf, false);
    ASSERT_EQ(static_cast<std::size_t>(pageTexts.size()), codes.size());
    std::size_t next = 0;
    // Walks the records in order across the pages. A name found after the previous one belongs to
    // this page; the first name not found ends it. For a page "甲乙", "甲" is found at 0, so the
    // search for "乙" starts at 1.
    for (std::size_t p = 0; p < codes.size(); ++p) {
        SCOPED_TRACE(p + 1);
        QString text = pageTexts[static_cast<qsizetype>(p)];
        // Blanks are removed from both the page and the names, since the layout text may split or
        // pad names with spaces.
        text.remove(QLatin1Char(' '));
        qsizetype at = 0;
        QStringList expected;
        for (; next < records.size(); ++next) {
            QString name = records[next].Name;
            name.remove(QLatin1Char(' '));
            const qsizetype found = text.indexOf(name, at);
            if (found < 0) break;
            at = found + name.size();
            // A record without a code adds its name to the page but no expected scan.
            if (!records[next].Code.isEmpty())
                expected << QStringLiteral("CODE-128:") + records[next].Code;
        }
        // Codes are compared sorted and joined with "|", so the order within a page does not
        // matter.
        expected.sort();
        EXPECT_EQ(codes[p], expected.join(QLatin1Char('|')));
    }
    // Every record's name was found, in order, across the pages.
    EXPECT_EQ(next, records.size()) << "not printed from record " << next + 1;
}

TEST_F(MainWindowTest, BeforePrintPutsTheRecordsBarcodeIntoTheObjectNamedB) {
    OpenSample();
    auto& q = w.ADOQuery1();
    // Moves the query to record recNo, counted from 1, then runs the report's before-print handler
    // on a memo holding "[template]" and returns what the handler leaves in it.
    auto fire = [&](TfrView& view, int recNo) {
        q.First();
        while (q.RecNo() < recNo) q.Next();
        rtl::TStringList memo;
        memo.SetText("[template]");
        w.frReport1().OnBeforePrint(memo, view);
        return memo.Text();
    };
    // One barcode object whose name changes from case to case.
    TfrBarCodeView barcode;
    struct Case {
        const char* name;
        int recNo;
        std::string memo;
    } cases[] = {
        {"B", 1, "6949428595757\r\n"},
        {"B ", 5, "6901610426485\r\n"}, // the name and the value are trimmed
        {"B", 8, "[template]\r\n"},     // null barcode: the template's text stays
        {"b", 1, "[template]\r\n"},     // letter case counts
        {"Barcode", 1, "[template]\r\n"},
    };
    for (const Case& c : cases) {
        barcode.Name = c.name;
        EXPECT_EQ(fire(barcode, c.recNo), c.memo) << c.name << " " << c.recNo;
    }
    // The handler changes only the memo passed to it; the object's own memo still holds its
    // starting text.
    EXPECT_EQ(barcode.Memo.Text(), "12345678\r\n"); // the template object itself is untouched

    // An object named B of another kind fails the typecast, unless the
    // record's barcode is null.
    TfrMemoView memoView;
    memoView.Name = "B";
    // An object named B that is not a barcode throws for a record with a barcode. Record 8 has a
    // null barcode, so the handler changes nothing and does not throw.
    EXPECT_THROW(fire(memoView, 1), std::runtime_error);
    EXPECT_EQ(fire(memoView, 8), "[template]\r\n");
}

TEST_F(MainWindowTest, PrintBuildsALabelPerRecordOfTheOpenAccessTable) {
    TemplateFileLock lock;
    // Table1 of this fixture has the columns ID and Data, opened as the barcode and the label
    // name.
    Connect(Fixture("jet4-plain.mdb"));
    PickTable(QStringLiteral("Table1"));
    PickFields(QStringLiteral("ID"), QStringLiteral("Data"));
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    ASSERT_TRUE(w.ADOQuery1().Active());
    messages.clear();

    // Print.frf as the designer saves it: a label band over frDBDataSet1 with
    // the name and the barcode object B, which the window fills per record.
    const std::string path = text::QStringToCp936(TfrmPrint::TemplatePath());
    {
        TfrReport made;
        // Page margins are off, so bands start at the top of the prepared page.
        TfrPage& page = made.Pages->Items(made.Pages->Add());
        page.UseMargins = false;
        auto& band = static_cast<TfrBandView&>(page.AddObject(CreateObject(gtBand, "")));
        band.FrameTyp = btMasterData;
        band.Name = "MasterData1";
        // A 60-pixel band at top 10. The memo sits 2 pixels below the band's top (12 - 10) and the
        // barcode 20 (30 - 10).
        band.SetBounds(0, 10, 300, 60);
        // The band reads its records from the window's dataset.
        band.FormatText = "frDBDataSet1";
        auto& memo = static_cast<TfrMemoView&>(page.AddObject(CreateObject(gtMemo, "")));
        memo.Name = "Memo1";
        memo.SetBounds(8, 12, 200, 16);
        memo.Memo.SetText("[frDBDataSet1.\"Title\"]");
        auto& barcode =
            static_cast<TfrBarCodeView&>(page.AddObject(CreateObject(gtAddIn, "TfrBarCodeView")));
        barcode.Name = "B";
        barcode.SetBounds(8, 30, 200, 36);
        barcode.BarType = bcCode128B;
        made.SaveTemplateFile(path);
    }
    // The labels show in the preview, modal; what it shows is read there
    // and the window closed.
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    QFile::remove(TfrmPrint::TemplatePath());
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(previews.shown, 1);
    EXPECT_TRUE(previews.modal);
    // Three records, each taking a 60-pixel band stacked from 0: memo tops 2, 62, 122 and barcode
    // tops 20, 80, 140. The barcode shows each record's ID.
    const std::vector<std::string> expected = {"Memo1@2:One", "B@20:1",          "Memo1@62:Two",
                                               "B@80:2",      "Memo1@122:Three", "B@140:3"};
    EXPECT_EQ(previews.firstPage, expected);
    // The template itself is as it was read.
    EXPECT_EQ(w.frReport1().Pages->Items(0).ObjectCount(), 3);
    EXPECT_FALSE(w.frReport1().Pages->Items(0).ObjectAt(2)->PreparedMode);
}

// A quantity field chosen in 数量字段 prints each record's label that many
// times; records without a quantity are listed before the preview, and a
// quantity past the limit stops the print with its record named.
TEST_F(MainWindowTest, QuantityFieldRepeatsEachRecordsLabel) {
    TemplateFileLock lock;
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("货品.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Quantities 2, 0 and 1: 甲 twice, 乙 skipped and named in the message, 丙 once.
        f.write(QStringLiteral("条码,名称,数量\n6901234567892,甲,2\n6909876543210,乙,0\n"
                               "6949428595757,丙,1\n")
                    .toUtf8());
    }
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(SOURCE_DATA_DIR "/Print.frf"), TfrmPrint::TemplatePath()));
    Connect(csv);
    PickTable(QStringLiteral("货品"));
    PickFields(QStringLiteral("条码"), QStringLiteral("名称"));
    // The quantity box starts on its "none" entry, followed by every field of the table.
    EXPECT_EQ(w.ComboBox4->currentIndex(), 0);
    EXPECT_EQ(Items(w.ComboBox4), (QStringList{QStringLiteral("（无）"), QStringLiteral("条码"),
                                               QStringLiteral("名称"), QStringLiteral("数量")}));
    w.ComboBox4->setCurrentIndex(w.ComboBox4->findText(QStringLiteral("数量")));
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    messages.clear();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    // One message names record 2 with quantity 0.
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("记录 2（乙）：quantity 0")))
        << messages[0].text.toStdString();
    messages.clear();
    EXPECT_EQ(previews.shown, 1);
    std::vector<std::string> names;
    for (const std::string& o : previews.firstPage)
        if (o.rfind("LabelName@", 0) == 0)
            names.push_back(text::Cp936ToUtf8(o.substr(o.find(':') + 1)));
    EXPECT_EQ(names, (std::vector<std::string>{"甲", "甲", "丙"}));

    // Past the limit: one error naming the record, no preview.
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A single record asking for 10001 labels.
        f.write(QStringLiteral("条码,名称,数量\n6901234567892,甲,10001\n").toUtf8());
    }
    // Reconnecting rereads the rewritten file.
    Connect(csv);
    messages.clear();
    PickTable(QStringLiteral("货品"));
    PickFields(QStringLiteral("条码"), QStringLiteral("名称"));
    w.ComboBox4->setCurrentIndex(w.ComboBox4->findText(QStringLiteral("数量")));
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    messages.clear();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    QFile::remove(TfrmPrint::TemplatePath());
    ASSERT_EQ(messages.size(), 1u);
    // The error names record 1 and the 10000-label limit.
    EXPECT_TRUE(messages[0].text.contains(
        QStringLiteral("record 1 (甲): quantity 10001 is more than 10000 labels")))
        << messages[0].text.toStdString();
    // Still 1 from before: this print never reached the preview.
    EXPECT_EQ(previews.shown, 1);
}

// Records whose barcode cannot print are listed in one warning before the
// preview opens: how many, the first ten (record, name, value, why), and the
// whole list behind "详细…"; the labels still print, without bars.
TEST_F(MainWindowTest, RecordsWithoutAUsableBarcodeAreListedBeforeThePreview) {
    TemplateFileLock lock;
    int previewsAtWarning = -1;
    QStringList details;
    // Replaces the detailed-message display. It records how many previews had been shown when the
    // warning came, plus the message and its full list.
    ui::TestHooks().detailedMessage = [&](const ui::MessageRecord& m, const QString& all) {
        previewsAtWarning = previews.shown;
        messages.push_back(m);
        details << all;
    };
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(SOURCE_DATA_DIR "/Print.frf"), TfrmPrint::TemplatePath()));
    OpenSample();
    QStringList expected;
    // Expected lines: one per record with a null barcode, in record order, with the record number
    // and trimmed name.
    for (w.ADOQuery1().First(); !w.ADOQuery1().Eof(); w.ADOQuery1().Next())
        if (w.ADOQuery1().FieldByName("Num").IsNull())
            expected << QStringLiteral("记录 %1（%2）“”：条码值为空")
                            .arg(w.ADOQuery1().RecNo())
                            .arg(text::Cp936ToQString(
                                rtl::Trim(w.ADOQuery1().FieldByName("Title").AsString())));
    ASSERT_EQ(expected.size(), 3);
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(previews.shown, 1);
    ASSERT_EQ(messages.size(), 1u);
    // Zero previews had been shown when the warning came, so the warning comes first, and the
    // preview still opens afterwards.
    EXPECT_EQ(previewsAtWarning, 0);
    EXPECT_EQ(messages[0].kind, ui::MsgKind::Warning);
    // The short text is a count line followed by each record's line. With 3 records all fit, so
    // the details hold the same lines.
    EXPECT_EQ(messages[0].text,
              QStringLiteral("3 条记录的标签打印时没有条码：\n") + expected.join('\n'));
    EXPECT_EQ(details.value(0), expected.join('\n'));
    messages.clear();
    details.clear();

    // Thirteen bad values on an EAN-13 label: ten named, the rest in the details.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("bad.db"));
    QString rows = QStringLiteral("('6949428595757', '好')");
    // Four kinds of bad value, used in turn: empty, not digits, wrong check digit, too long.
    const char* bad[] = {"", "ABC", "6949428595758", "69494285957570"};
    // The good row is record 1, so the bad rows are records 2 to 14, and row i uses bad[i % 4]: i
    // = 12 gives "", which is why record 14 is empty.
    for (int i = 0; i < 13; ++i)
        rows += QStringLiteral(", ('%1', '坏%2')").arg(QString::fromLatin1(bad[i % 4])).arg(i);
    Tool(QStringLiteral("sqlite3"),
         {db, QStringLiteral("create table t (code text, name text); insert into t values ") +
                  rows + QLatin1Char(';')});
    {
        TfrReport made;
        ASSERT_TRUE(made.LoadTemplateFile(text::QStringToCp936(TfrmPrint::TemplatePath())));
        auto* b = dynamic_cast<TfrBarCodeView*>(made.Pages->Items(0).FindObject("B"));
        ASSERT_NE(b, nullptr);
        // The template's barcode becomes EAN-13 with its check digit computed, which makes the
        // check-digit and length cases fail.
        b->BarType = bcCodeEAN13;
        b->CalcCheckSum = true;
        made.SaveTemplateFile(text::QStringToCp936(TfrmPrint::TemplatePath()));
    }
    Connect(db);
    PickTable(QStringLiteral("t"));
    PickFields(QStringLiteral("code"), QStringLiteral("name"));
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    messages.clear();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    QFile::remove(TfrmPrint::TemplatePath());
    // A second preview opened, so bad codes do not stop printing.
    EXPECT_EQ(previews.shown, 2);
    ASSERT_EQ(messages.size(), 1u);
    const QStringList text = messages[0].text.split('\n');
    ASSERT_EQ(details.size(), 1);
    const QStringList all = details[0].split('\n');
    // The count line, ten record lines and one line for the remaining 3: 12 lines, while the
    // details hold all 13.
    ASSERT_EQ(text.size(), 12) << messages[0].text.toStdString();
    EXPECT_EQ(text[0], QStringLiteral("13 条记录的标签打印时没有条码："));
    EXPECT_EQ(text[11], QStringLiteral("……另有 3 条，见“详细…”"));
    ASSERT_EQ(all.size(), 13);
    EXPECT_EQ(text.mid(1, 10), all.mid(0, 10));
    EXPECT_EQ(all[0], QStringLiteral("记录 2（坏0）“”：条码值为空"));
    EXPECT_EQ(all[1], QStringLiteral("记录 3（坏1）“ABC”：不是数字"));
    EXPECT_EQ(all[2], QStringLiteral("记录 4（坏2）“6949428595758”：校验位错误"));
    EXPECT_EQ(all[3], QStringLiteral("记录 5（坏3）“69494285957570”：太长"));
    EXPECT_EQ(all[12], QStringLiteral("记录 14（坏12）“”：条码值为空"));
}

TEST_F(MainWindowTest, TemplatesReachTheOpenRecordsThroughFrDBDataSet1) {
    OpenSample();
    // The dataset lookup below needs the current report set.
    SetCurReport(&w.frReport1());
    EXPECT_EQ(w.frReport1().Dataset, &w.frDBDataSet1());
    TfrFoundDataSet found = FindDataSetByName("frDBDataSet1");
    ASSERT_EQ(found.DataSet, &w.frDBDataSet1());
    // The qualified name "frmPrint.frDBDataSet1" finds the same dataset as the bare name.
    EXPECT_EQ(FindDataSetByName("frmPrint.frDBDataSet1").DataSet, found.DataSet);
    int records = 0;
    for (found.DataSet->First(); !found.DataSet->Eof(); found.DataSet->Next()) ++records;
    // Ends the walk once the loop is done.
    found.DataSet->EndWalk();
    EXPECT_EQ(records, w.ADOQuery1().RecordCount());

    // A memo tag as the designer's field picker writes it.
    w.ADOQuery1().First();
    // A tag evaluates against the query's current record, here the first one.
    EXPECT_EQ(frCalculate("[frDBDataSet1.\"NUM\"]").AsString(), "6949428595757");
    // Clears the current report again, so later code does not see this window's report.
    SetCurReport(nullptr);
}

TEST(MainWindowCompanions, TheBarcodeComponentBringsTheBarcodeKindIn) {
    // With the add-in registry empty, the barcode kind cannot be created.
    frClearAddIns();
    EXPECT_THROW(CreateObject(gtAddIn, "TfrBarCodeView"), EClassNotFound);
    {
        // Building the window registers the barcode add-in through its barcode component.
        TfrmPrint window; // owns frBarCodeObject1
        auto made = CreateObject(gtAddIn, "TfrBarCodeView");
        EXPECT_NE(dynamic_cast<TfrBarCodeView*>(made.get()), nullptr);
    }
    // The engine error path the window left behind; the start-up hooks stay.
    frEngine().LoadError = false;
    frEngine().LoadErrorMessage.clear();
}

TEST_F(MainWindowTest, BrowseDemoAndExit) {
    // The open-file hook answers the browse dialog. The filter passed to it is checked.
    nextOpenFile = QStringLiteral("/data/labels.mdb");
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("/data/labels.mdb"));
    EXPECT_TRUE(lastFilter.startsWith(QStringLiteral("ACCESS数据库文件(*.mdb)|*.mdb|")));
    // With no answer set, the dialog counts as cancelled and the path stays.
    nextOpenFile.reset();
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton); // cancelled: unchanged
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("/data/labels.mdb"));

    // The demo button opens a file in the program folder through the shell hook and reports
    // nothing.
    QTest::mouseClick(w.Button4, Qt::LeftButton);
    ASSERT_EQ(shellOpened.size(), 1u);
    EXPECT_EQ(shellOpened[0], TfrmPrint::ExeFolder() + QStringLiteral("VideoDemo.exe"));
    EXPECT_TRUE(messages.empty()); // a missing demo is not reported

    w.show();
    // The exit button hides the window.
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

// A table of a database server, as the operator works it: address and
// password typed, table and fields picked, the search narrowing the
// records, labels printed from the preview's pages; the server's refusals
// in the window's messages.
TEST_F(MainWindowTest, PostgresTablePrintsItsSearchedRecords) {
    TemplateFileLock lock;
    // An empty result means the table of 1000 products was made.
    ASSERT_EQ(testpg::MakeProducts(QStringLiteral("商品_window"), 1000), QString());
    ShowActive();
    const QString address = testpg::Address();

    Connect(address, QStringLiteral("velkor-wrong"));
    const QString refused = TakeMessage();
    // The server's refusal comes after the usual message and a blank line. The typed password does
    // not appear in it.
    EXPECT_TRUE(refused.startsWith(kBadConnect + QStringLiteral("\n\n"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("password authentication failed")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("velkor-wrong")));
    EXPECT_TRUE(w.Edit1->hasFocus());

    // Blanks around the address and the password are trimmed before connecting.
    Connect(QStringLiteral(" ") + address, QStringLiteral(" velkor-pw ")); // both trimmed
    EXPECT_EQ(TakeMessage(), QStringLiteral("Information: 数据库连接成功"));
    EXPECT_TRUE(Items(w.ComboBox1).contains(QStringLiteral("商品_window")));
    PickTable(QStringLiteral("商品_window"));
    // The server table's columns, in their order.
    EXPECT_EQ(Items(w.ComboBox2), (QStringList{"编号", "条码", "名称", "数量"}));
    PickFields(QStringLiteral("条码"), QStringLiteral("名称"));
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_EQ(TakeMessage(), QStringLiteral("Information: 数据表打开完毕"));
    ASSERT_EQ(w.DBGrid1->model()->rowCount(), 1000);
    EXPECT_EQ(Cell(999, 0), testpg::Product(1000).first);
    EXPECT_EQ(Cell(999, 1), testpg::Product(1000).second);

    {
        TfrmFind find(&w, &w);
        // Only the name box is ticked, so only Edit2's text narrows the records.
        find.CheckBox2->setChecked(true);
        find.Edit2->setText(QStringLiteral("苹果 第9"));
        find.show();
        QTest::mouseClick(find.Button1, Qt::LeftButton);
    }
    EXPECT_TRUE(messages.empty());
    std::vector<Label> found;
    // The expected matches are worked out from the same product generator, so the count in the
    // grid must equal it.
    for (int n = 1; n <= 1000; ++n) {
        const auto [code, name] = testpg::Product(n);
        if (name.contains(QStringLiteral("苹果 第9"))) found.push_back({code, name});
    }
    ASSERT_EQ(w.DBGrid1->model()->rowCount(), static_cast<int>(found.size()));

    // Printed from the preview through the print dialog into a file.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("window.pdf"));
    // The print dialog's file option asks where to save through this hook, and the PDF goes there.
    ui::TestHooks().saveFile = [&pdf](const QString&, int&) { return std::optional<QString>(pdf); };
    previews.enabled = false;
    // The same stages as the CUPS path, except that the dialog prints to a file.
    enum { kPreview, kDialog, kClose, kDone } stage = kPreview;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* preview = qobject_cast<TfrPreviewForm*>(modal)) {
            if (stage == kPreview) {
                stage = kDialog;
                QMetaObject::invokeMethod(preview->PrintBtn, "click", Qt::QueuedConnection);
            } else if (stage == kClose) {
                stage = kDone;
                preview->close();
            }
        } else if (auto* dialog = qobject_cast<TfrPrintForm*>(modal); dialog && stage == kDialog) {
            stage = kClose;
            dialog->FileCB->setChecked(true);
            QMetaObject::invokeMethod(dialog->Button1, "click", Qt::QueuedConnection);
        }
    });
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(SOURCE_DATA_DIR) + QStringLiteral("/Print.frf"),
                            TfrmPrint::TemplatePath()));
    poll.start();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    poll.stop();
    QFile::remove(TfrmPrint::TemplatePath());
    EXPECT_EQ(stage, kDone);
    EXPECT_TRUE(messages.empty());
    // The labels read from the PDF are exactly the searched records.
    EXPECT_EQ(ReadLabels(pdf), found);

    // The table gone after it was listed: the open reaches the general
    // error display with the database layer's words.
    ASSERT_EQ(testpg::Run({QStringLiteral("DROP TABLE \"商品_window\"")}), QString());
    // Opening it now fails, and the database layer's error reaches the general error display.
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ui::MsgKind::Error);
    EXPECT_TRUE(messages[0].text.startsWith(
        QStringLiteral("Cannot find the input table or query '商品_window'")))
        << messages[0].text.toStdString();
    EXPECT_FALSE(w.ADOQuery1().Active());
}

// The search tests use the main window fixture under their own name.
class SearchTest : public MainWindowTest {};

// With neither box ticked there is no where clause and all 60 rows show. Text is trimmed ("  6949
// " becomes %6949%), and both conditions join with "and". An empty barcode text still adds like
// "%%", which drops the 3 products with a null barcode: 60 - 3 = 57.
TEST_F(SearchTest, StatementsForEachTickCombination) {
    OpenSample();
    const QString base = QStringLiteral("select [条码] as [NUM],[名称] as [Title] from [商品]");
    struct Case {
        bool barcode, name;
        QString x, y, where;
        int rows;
    } cases[] = {
        {false, false, "69", "x", "", 60},
        {true, false, "  6949 ", "", R"( where [条码] like "%6949%")", 1},
        {false, true, "", "水", R"( where [名称] like "%水%")", 6},
        {true, true, "69", "油", R"( where [条码] like "%69%" and [名称] like "%油%")", 4},
        {true, false, "", "", R"( where [条码] like "%%")", 57}, // not-null barcodes only
    };
    for (const Case& c : cases) {
        // A fresh search window for each case, so no tick or text carries over.
        TfrmFind find(&w, &w);
        EXPECT_EQ(find.windowTitle(), QStringLiteral("查询"));
        find.CheckBox1->setChecked(c.barcode);
        find.CheckBox2->setChecked(c.name);
        find.Edit1->setText(c.x);
        find.Edit2->setText(c.y);
        find.show();
        // OK runs the statement, reopens the query and hides the search window.
        QTest::mouseClick(find.Button1, Qt::LeftButton);
        EXPECT_EQ(Sql(), base + c.where);
        EXPECT_TRUE(w.ADOQuery1().Active());
        EXPECT_EQ(w.DBGrid1->model()->rowCount(), c.rows) << c.where.toStdString();
        EXPECT_FALSE(find.isVisible());
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(SearchTest, CancelLeavesTheQueryAlone) {
    OpenSample();
    const QString before = Sql();
    TfrmFind find(&w, &w);
    find.CheckBox1->setChecked(true);
    find.Edit1->setText("123");
    find.show();
    // Cancel hides the window and keeps the statement and all 60 rows.
    QTest::mouseClick(find.Button2, Qt::LeftButton);
    EXPECT_FALSE(find.isVisible());
    EXPECT_EQ(Sql(), before);
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 60);
}

// Search texts and names are data: quotes and brackets in them are matched
// as typed, in a database whose names hold them too.
TEST_F(SearchTest, QuotesAndBracketsAreSearchedForAsTyped) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quotes.db"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // The names hold "]" and '"', and the data holds '"', a quote ' and "]". The NULL barcode row
    // can still match by name.
    const char* script = R"(CREATE TABLE "货]架" ("条]码" TEXT, "名""称" TEXT);
        INSERT INTO "货]架" VALUES ('690001', '5" 屏'), ('690002', '5寸屏'),
                                   ('69]03', 'it''s'), (NULL, '5"');)";
    ASSERT_EQ(sqlite3_exec(db, script, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    Connect(path);
    PickTable(QStringLiteral("货]架"));
    PickFields(QStringLiteral("条]码"), QStringLiteral("名\"称"));
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    // Inside brackets "]" is doubled and '"' stays as it is, so "条]码" becomes [条]]码].
    EXPECT_EQ(Sql(),
              QStringLiteral(R"(select [条]]码] as [NUM],[名"称] as [Title] from [货]]架])"));
    ASSERT_EQ(w.DBGrid1->model()->rowCount(), 4);
    messages.clear();

    struct Case {
        bool barcode, name;
        QString x, y, where;
        QStringList titles;
    } cases[] = {
        {false, true, "", R"(5" 屏)", R"( where [名"称] like "%5"" 屏%")", {R"(5" 屏)"}},
        {false, true, "", R"(5")", R"( where [名"称] like "%5""%")", {R"(5" 屏)", R"(5")"}},
        {false, true, "", "it's", R"( where [名"称] like "%it's%")", {"it's"}},
        {true, false, "]", "", R"( where [条]]码] like "%]%")", {"it's"}},
    };
    const QString base =
        QStringLiteral(R"(select [条]]码] as [NUM],[名"称] as [Title] from [货]]架])");
    for (const Case& c : cases) {
        TfrmFind find(&w, &w);
        find.CheckBox1->setChecked(c.barcode);
        find.CheckBox2->setChecked(c.name);
        find.Edit1->setText(c.x);
        find.Edit2->setText(c.y);
        find.show();
        QTest::mouseClick(find.Button1, Qt::LeftButton);
        EXPECT_TRUE(messages.empty()) << c.where.toStdString();
        messages.clear();
        EXPECT_EQ(Sql(), base + c.where);
        EXPECT_FALSE(find.isVisible());
        QStringList titles;
        for (int row = 0; row < w.DBGrid1->model()->rowCount(); ++row) titles << Cell(row, 1);
        EXPECT_EQ(titles, c.titles) << c.where.toStdString();
    }
}

TEST_F(SearchTest, LayoutAsDesigned) {
    // The search window's fixed layout, with both boxes unticked at first.
    TfrmFind find(&w, &w);
    EXPECT_EQ(find.size(), QSize(297, 114));
    EXPECT_EQ(find.CheckBox1->geometry(), QRect(16, 16, 89, 17));
    EXPECT_EQ(find.CheckBox1->text(), QStringLiteral("条形码字段："));
    EXPECT_EQ(find.Edit1->geometry(), QRect(105, 16, 160, 21));
    EXPECT_EQ(find.Edit2->geometry(), QRect(105, 42, 160, 21));
    EXPECT_EQ(find.CheckBox2->geometry(), QRect(16, 42, 89, 17));
    EXPECT_EQ(find.CheckBox2->text(), QStringLiteral("标签名字段："));
    EXPECT_EQ(find.Button1->geometry(), QRect(125, 84, 75, 25));
    EXPECT_EQ(find.Button2->geometry(), QRect(213, 84, 75, 25));
    EXPECT_FALSE(find.CheckBox1->isChecked());
    EXPECT_FALSE(find.CheckBox2->isChecked());
    // The focus order pairs each checkbox with its edit.
    EXPECT_EQ(find.CheckBox1->nextInFocusChain(), find.Edit1);
    EXPECT_EQ(find.Edit2->nextInFocusChain(), find.CheckBox2);
    EXPECT_EQ(find.CheckBox2->nextInFocusChain(), find.Button1);
}

TEST_F(WindowTest, AboutWindowClosesOnEscapeAndOnTheExitButtonOnly) {
    {
        // A frameless 480 x 320 window with one picture covering it and a 91 x 30 exit area at
        // (369, 18).
        TfrmAbout about;
        EXPECT_EQ(about.size(), QSize(480, 320));
        EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(about.Image1->pixmap().size(), QSize(480, 320));
        EXPECT_EQ(about.Image1->toolTip(), QStringLiteral("单击[ESC]可退出"));
        EXPECT_EQ(about.Image2->geometry(), QRect(369, 18, 91, 30));
        EXPECT_EQ(about.Image2->cursor().shape(), Qt::PointingHandCursor);
        about.show();
        // A click outside the exit area and an ordinary key leave the window open.
        QTest::mouseClick(about.Image1, Qt::LeftButton, {}, QPoint(100, 100)); // outside
        EXPECT_TRUE(about.isVisible());
        QTest::keyClick(&about, Qt::Key_A);
        EXPECT_TRUE(about.isVisible());
        // A click inside the exit area closes it.
        QTest::mouseClick(about.Image2, Qt::LeftButton, {}, QPoint(45, 15));
        EXPECT_FALSE(about.isVisible());
    }
    {
        TfrmAbout about;
        about.show();
        // Escape closes it even when the picture has focus.
        about.Image1->setFocus(); // Esc works wherever the focus is
        QTest::keyClick(about.Image1, Qt::Key_Escape);
        EXPECT_FALSE(about.isVisible());
    }
}

// The preview's 打印记录 lists the jobs of the print journal (here one the
// batch mode printed); choosing one and records 2-3 prints exactly those
// labels again, into the file asked for, and journals the reprint.
TEST_F(MainWindowTest, PreviewJournalReprintsTheChosenRecordsOfAnEarlierJob) {
    TemplateFileLock lock;
    QTemporaryDir dir;
    const QByteArray keptData = qgetenv("XDG_DATA_HOME");
    // The journal lives under the user data folder, redirected here to a temporary folder so the
    // lookup below finds only these jobs.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    const QString csv = dir.filePath(QStringLiteral("货品.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("条码,名称,数量\n6901234567892,甲,1\n6909876543210,乙,2\n"
                               "6949428595757,丙,1\n6921168509256,丁,1\n")
                    .toUtf8());
    }
    // The batch run prints 1 + 2 + 1 + 1 = 5 labels from the quantity column and records the job
    // in the journal.
    const ProgramRun batch =
        RunProgram({"--db", csv, "--table", "货品", "--barcode", "条码", "--name", "名称",
                    "--copies-field", "数量", "--pdf", dir.filePath(QStringLiteral("first.pdf"))});
    ASSERT_EQ(batch.ExitCode, 0) << batch.Err.toStdString();

    ASSERT_TRUE(
        QFile::copy(QStringLiteral(SOURCE_DATA_DIR "/Print.frf"), TfrmPrint::TemplatePath()));
    Connect(csv);
    PickTable(QStringLiteral("货品"));
    PickFields(QStringLiteral("条码"), QStringLiteral("名称"));
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    messages.clear();

    const QString again = dir.filePath(QStringLiteral("again.pdf"));
    // The reprint's file dialog is answered with again.pdf.
    ui::TestHooks().saveFile = [&](const QString&, int&) { return std::optional<QString>(again); };
    previews.enabled = false;
    int listed = -1;
    bool journalShown = false;
    // The preview opens the journal; the journal picks the job, records 2-3 and reprint, then
    // closes; the preview is closed last.
    enum { kPreview, kJournal, kDone } stage = kPreview;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* preview = qobject_cast<TfrPreviewForm*>(modal)) {
            if (stage == kPreview) {
                ASSERT_TRUE(preview->JournalBtn->isVisible());
                EXPECT_EQ(preview->JournalBtn->text(), QStringLiteral("打印记录"));
                stage = kJournal;
                QMetaObject::invokeMethod(preview->JournalBtn, "click", Qt::QueuedConnection);
            } else if (stage == kDone) {
                preview->close();
            }
        } else if (auto* journal = qobject_cast<TfrmJournal*>(modal);
                   journal && stage == kJournal) {
            journalShown = true;
            listed = journal->List->rowCount();
            stage = kDone;
            // Row 0 is the batch job, the only entry.
            journal->List->selectRow(0);
            // Records 2 and 3 are 乙, with 2 copies, and 丙, with 1: 3 labels.
            QTest::keyClicks(journal->RecordsEdit, QStringLiteral("2-3"));
            QTest::mouseClick(journal->ReprintBtn, Qt::LeftButton);
            journal->CloseBtn->click();
        }
    });
    poll.start();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    poll.stop();
    QFile::remove(TfrmPrint::TemplatePath());
    EXPECT_TRUE(journalShown);
    EXPECT_EQ(listed, 1);
    ASSERT_EQ(messages.size(), 1u);
    // One message counts the 3 labels reprinted.
    EXPECT_EQ(messages[0].text, QStringLiteral("已重新打印 3 张标签"));
    const std::vector<Label> expected = {
        {"6909876543210", "乙"}, {"6909876543210", "乙"}, {"6949428595757", "丙"}};
    EXPECT_EQ(ReadLabels(again), expected);
    {
        // The journal database is opened at its path under the redirected data folder.
        TPrintJournal journal(dir.filePath(QStringLiteral("data/labelprint/print-journal.db")));
        const std::vector<TJournalEntry> jobs = journal.Last(5);
        ASSERT_EQ(jobs.size(), 2u);
        // The second entry is the reprint, linked to the first and recording its PDF and label
        // count.
        EXPECT_EQ(jobs[1].ReprintOf, jobs[0].Id);
        EXPECT_EQ(jobs[1].Pdf, again);
        EXPECT_EQ(jobs[1].LabelCount, 3);
    }
    // Restores the user data folder for later tests.
    qputenv("XDG_DATA_HOME", keptData);
}

TEST_F(MainWindowTest, ScreenshotForReview) {
    OpenSample();
    w.show();
    // The main window with the sample open and the About window are saved as pictures in the test
    // output folder.
    const QString out = QString::fromUtf8(TEST_OUTPUT_DIR) + QStringLiteral("/main_window.png");
    ASSERT_TRUE(w.grab().save(out));
    TfrmAbout about;
    about.show();
    ASSERT_TRUE(about.grab().save(QString::fromUtf8(TEST_OUTPUT_DIR) + "/about_window.png"));
}

} // namespace

// The operator's whole path on the sample with the real template: open the
// table, print labels, the preview shows them, its print button opens the
// print dialog, the CUPS PDF queue prints the sheets, and every barcode on
// them scans to its record, in record order. The preview's picture is kept
// for the README (docs/, scripts/screenshots).
TEST_F(MainWindowTest, SampleLabelsGoThroughThePreviewAndThePrintDialogToCups) {
    // The test is skipped, not failed, where no test CUPS daemon is running.
    if (!testcups::TestPrintersReady()) GTEST_SKIP() << "no test CUPS daemon";
    // It is also skipped without the PDF renderers and the barcode reader.
    if (!print_test::ReadersAvailable()) GTEST_SKIP() << "no PDF tools or zbarimg";
    // The shipped template prints one Code 128 code per record.
    PrintSampleToCups(QStringLiteral(SOURCE_DATA_DIR "/Print.frf"), {"CODE-128:"},
                      QStringLiteral(TEST_OUTPUT_DIR "/label_preview_sample.png"));
}

// The same with the QR label as Print.frf: beside each EAN-13 code a QR
// code of the same value, both scanning.
TEST_F(MainWindowTest, SampleQrLabelsGoThroughThePreviewAndThePrintDialogToCups) {
    if (!testcups::TestPrintersReady()) GTEST_SKIP() << "no test CUPS daemon";
    if (!print_test::ReadersAvailable()) GTEST_SKIP() << "no PDF tools or zbarimg";
    // The QR template prints two codes per record, so each record is expected once under each
    // prefix.
    PrintSampleToCups(QStringLiteral(SOURCE_DATA_DIR "/templates/qr-50x30.frf"),
                      {"EAN-13:", "QR-Code:"},
                      QStringLiteral(TEST_OUTPUT_DIR "/label_preview_qr.png"));
}
