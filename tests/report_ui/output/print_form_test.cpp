// The print dialog driven as the operator would (offscreen), printing label
// pages into PDF files and through the tests' CUPS queues.

#include "report/output/print_form.h"
#include "report_ui/ui_app.h"

#include "platform/rtl/translations.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/output/print_report.h"
#include "report/output/print_test_support.h"
#include "report/output/printer_properties_form.h"
#include "report/output/progress_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gmock/gmock.h>

#include <functional>

using namespace print_test;
using ::testing::HasSubstr;

namespace {

// Returns one number per page of the PDF, in page order. Each number is read from the four
// characters that follow the two-character marker "标签" in that page's text, so a page reading
// "标签0003" gives 3. A page without the marker gives 0, and so does one whose four characters are
// not a number, because toInt returns 0 when it fails.
std::vector<int> RecordsOf(const QString& pdf) {
    std::vector<int> records;
    for (const std::string& page : PdfPageTexts(pdf)) {
        const QString t = QString::fromStdString(page);
        const qsizetype at = t.indexOf(QString::fromUtf8("标签"));
        records.push_back(at < 0 ? 0 : t.mid(at + 2, 4).toInt());
    }
    return records;
}

// Runs `drive` on the print dialog once it is up.
void WhenTheDialogIsUp(std::function<void(TfrPrintForm&)> drive) {
    // A zero-delay single shot runs only once the event loop turns again, which happens inside the
    // dialog's modal loop. So this must be queued before the call that opens the dialog, as every
    // test here does.
    QTimer::singleShot(0, [drive = std::move(drive)] {
        // activeModalWidget may be null or some other dialog. In either case the cast gives null,
        // the test fails and nothing is driven.
        auto* form = qobject_cast<TfrPrintForm*>(QApplication::activeModalWidget());
        if (!form) {
            ADD_FAILURE() << "the print dialog is not up";
            return;
        }
        drive(*form);
    });
}

// Returns -1 when no item has this exact text.
int IndexOf(QComboBox* box, const char* text) {
    return box->findText(QString::fromUtf8(text));
}

class PrintForm : public ::testing::Test {
protected:
    // The order matters: the application must exist before the test printers and readers are
    // checked, and the PDF queue becomes the current printer before any dialog is built.
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(testcups::TestPrintersReady());
        ASSERT_TRUE(ReadersAvailable());
        SetUpPrinting();
        ASSERT_TRUE(UseQueue(testcups::kPdfQueue));
        report.ShowProgress = false;
        report.Title = UniqueTitle("dialog");
        // Errors are collected here instead of being shown, so tests can count them and match
        // their text; a case that should fail quietly expects an empty list.
        frGuiHooks().ShowError = [this](const std::string& text, const std::string&) {
            errors.push_back(text);
        };
        AddNumberedPages(report, 5, kA4);
    }
    // Each hook set by the fixture or by a test is cleared here. The lambdas capture this fixture
    // or a test's locals and must not outlive them.
    void TearDown() override {
        frGuiHooks().ShowError = nullptr;
        frGuiHooks().PrintPreparedReportDialog = nullptr;
        ui::TestHooks().saveFile = nullptr;
        SetCurReport(nullptr);
        frEngine().MasterReport = nullptr;
    }

    // Sends the dialog's output into this file.
    QString ToFile(TfrPrintForm& form, const char* name) {
        // The old file is removed first, so a missing file afterwards shows that nothing was
        // printed, not that an earlier run left one behind.
        const QString file = OutputDir("dialog") + "/" + name + ".pdf";
        QFile::remove(file);
        form.FileCB->setChecked(true);
        // The save hook answers the file dialog with this path and shows no dialog.
        ui::TestHooks().saveFile = [file](const QString&, int&) {
            return std::optional<QString>(file);
        };
        return file;
    }

    TfrReport report;
    std::vector<std::string> errors;
};

} // namespace

// The dialog lists every name in the report printer's list but one, the virtual printer. It
// preselects the current queue, one copy, all pages, collation on and the first of three parity
// choices. With all pages chosen, PageText gives an empty page list.
TEST_F(PrintForm, OffersTheSystemsPrintersAndTheReportsDefaults) {
    TfrPrintForm form;
    QStringList names;
    for (int i = 0; i < form.CB1->count(); ++i) names << form.CB1->itemText(i);
    EXPECT_TRUE(names.contains(testcups::kPdfQueue));
    EXPECT_TRUE(names.contains(testcups::kLabelQueue));
    EXPECT_EQ(names.size(), ReportPrinter().PrinterNames.Count() - 1) << "no virtual printer";
    EXPECT_EQ(form.CB1->currentText(), testcups::kPdfQueue);
    EXPECT_EQ(form.E1->text(), "1");
    EXPECT_TRUE(form.RB1->isChecked());
    EXPECT_TRUE(form.CollateCB->isChecked());
    EXPECT_TRUE(form.PB1->Collated());
    ASSERT_EQ(form.CB2->count(), 3);
    EXPECT_EQ(form.CB2->itemText(2), QString::fromUtf8("偶数页"));
    EXPECT_EQ(form.CB2->currentIndex(), 0);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("打印"));
    EXPECT_EQ(form.FileCB->text(), QString::fromUtf8("打印到文件"));
    EXPECT_EQ(form.PageText(4), "");

    // The closed printer box shows the printer icon (its green lamp) before the name.
    form.show();
    // The combo box is rendered to an image, and its leftmost 30 pixel columns are searched for
    // any pure dark-green pixel.
    const QImage closed = form.CB1->grab().toImage();
    bool lamp = false;
    for (int y = 0; y < closed.height(); ++y)
        for (int x = 0; x < 30; ++x)
            lamp = lamp || closed.pixelColor(x, y) == QColor(Qt::darkGreen);
    EXPECT_TRUE(lamp);
}

// The window is made active so that focus changes and mouse clicks reach the controls.
TEST_F(PrintForm, ControlsEditTheRequest) {
    TfrPrintForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // Copies up and down, never below one; a copies text that is no number
    // is the conversion error, and stays as typed.
    struct Step {
        const char* before;
        QToolButton* button;
        const char* after;
    } steps[] = {
        {"1", form.frSpeedButton1, "2"},  {"2", form.frSpeedButton2, "1"},
        {"1", form.frSpeedButton2, "1"},  {"0", form.frSpeedButton2, "1"},
        {"-7", form.frSpeedButton2, "1"}, {"41", form.frSpeedButton1, "42"},
        {"x", form.frSpeedButton1, "x"},
    };
    // Each row sets the copies text, clicks a button and checks the result. Button 1 counts up and
    // button 2 counts down, and the count never drops below 1: both "0" and "-7" come out as 1.
    // Only the "x" row reports an error, which is why exactly one is expected.
    for (const Step& s : steps) {
        form.E1->setText(s.before);
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(form.E1->text(), s.after) << s.before;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("is not a valid integer value"));

    // The collation label toggles its box, and the picture follows.
    QTest::mouseClick(form.Label3, Qt::LeftButton);
    EXPECT_FALSE(form.CollateCB->isChecked());
    EXPECT_FALSE(form.PB1->Collated());
    QTest::mouseClick(form.Label3, Qt::LeftButton);
    EXPECT_TRUE(form.CollateCB->isChecked());
    EXPECT_TRUE(form.PB1->Collated());

    // Going into the page numbers chooses them; choosing them goes there.
    form.E2->setFocus();
    EXPECT_TRUE(form.RB3->isChecked());
    form.E2->setText(" 2 - 3");
    EXPECT_EQ(form.PageText(4), " 2 - 3");
    form.RB2->setChecked(true);
    EXPECT_EQ(form.PageText(4), "4");
    form.E1->setFocus();
    // Focus starts on the copies field, so finding it on the page field afterwards shows that
    // choosing pages moved it there.
    QTest::mouseClick(form.RB3, Qt::LeftButton);
    EXPECT_TRUE(form.RB3->isChecked());
    EXPECT_TRUE(form.E2->hasFocus());
}

TEST_F(PrintForm, AChosenPrinterStaysOnlyWhenConfirmedAndNeverBecomesTheUsersDefault) {
    const QString userDefault = QPrinterInfo::defaultPrinterName();
    // cupsGetDefault may return null; it is mapped to an empty string so the values can be
    // compared.
    const std::string cupsDefault = cupsGetDefault() ? cupsGetDefault() : "";
    // UseQueue at the top of each pass resets the current printer, so the cancelled pass cannot
    // leak into the confirmed one.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        ASSERT_TRUE(UseQueue(testcups::kPdfQueue));
        TfrPrintForm form;
        const int label = IndexOf(form.CB1, testcups::kLabelQueue);
        form.CB1->setCurrentIndex(label);
        // setCurrentIndex alone does not emit activated, which Qt sends only on user choice. The
        // signal is emitted by hand so the dialog reacts as it would to the operator.
        emit form.CB1->activated(label);
        // The choice takes effect at once. Reject then restores the PDF queue, and accept keeps
        // the label queue.
        EXPECT_EQ(ReportPrinter().DeviceName, testcups::kLabelQueue);
        if (confirm)
            form.accept();
        else
            form.reject();
        EXPECT_EQ(ReportPrinter().DeviceName,
                  confirm ? testcups::kLabelQueue : testcups::kPdfQueue);
    }
    // Neither pass changes the system's or CUPS's default printer.
    EXPECT_EQ(QPrinterInfo::defaultPrinterName(), userDefault);
    EXPECT_EQ(cupsGetDefault() ? cupsGetDefault() : "", cupsDefault);
    EXPECT_EQ(cupsDefault, testcups::kPdfQueue);
}

TEST_F(PrintForm, ThePropertiesButtonOpensTheCurrentPrintersSettings) {
    TfrPrintForm form;
    const int label = IndexOf(form.CB1, testcups::kLabelQueue);
    form.CB1->setCurrentIndex(label);
    emit form.CB1->activated(label);
    bool shown = false;
    // The properties window is modal, so this queued check runs inside its loop. It records that
    // the window appeared and rejects it, so that the click returns.
    QTimer::singleShot(0, [&] {
        auto* props = qobject_cast<TfrPrinterPropertiesForm*>(QApplication::activeModalWidget());
        shown = props != nullptr;
        if (props) props->reject();
    });
    QTest::mouseClick(form.PropButton, Qt::LeftButton);
    EXPECT_TRUE(shown);
    form.reject();
}

// Passing 3 to ExecutePrintForm makes page 3 the current page, as the "current" case shows. With
// pages "2-3", 2 copies and no collation, each page repeats before the next: 2,2,3,3. Pages typed
// "4,1" still print in ascending order, and the extra copy repeats the whole set: 1,4,1,4. The
// open range "2-" runs to page 5, and odd parity then keeps 3 and 5.
TEST_F(PrintForm, PrintsThePagesCopiesAndParityChosen) {
    struct Case {
        const char* name;
        std::function<void(TfrPrintForm&)> choose;
        std::vector<int> records;
    } cases[] = {
        {"all", [](TfrPrintForm&) {}, {1, 2, 3, 4, 5}},
        {"current", [](TfrPrintForm& f) { f.RB2->setChecked(true); }, {3}},
        {"pages_uncollated",
         [](TfrPrintForm& f) {
             f.RB3->setChecked(true);
             f.E2->setText("2-3");
             f.E1->setText("2");
             f.CollateCB->setChecked(false);
         },
         {2, 2, 3, 3}},
        {"pages_collated",
         [](TfrPrintForm& f) {
             f.RB3->setChecked(true);
             f.E2->setText("4,1");
             QTest::mouseClick(f.frSpeedButton1, Qt::LeftButton);
         },
         {1, 4, 1, 4}},
        {"even", [](TfrPrintForm& f) { f.CB2->setCurrentIndex(2); }, {2, 4}},
        {"odd_of_a_range",
         [](TfrPrintForm& f) {
             f.RB3->setChecked(true);
             f.E2->setText("2-");
             f.CB2->setCurrentIndex(1);
         },
         {3, 5}},
    };
    // The callback captures the case and the file by reference. It runs inside ExecutePrintForm,
    // so the file name is set before RecordsOf reads it.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString file;
        WhenTheDialogIsUp([&](TfrPrintForm& form) {
            file = ToFile(form, c.name);
            c.choose(form);
            QTest::mouseClick(form.Button1, Qt::LeftButton);
        });
        EXPECT_TRUE(ExecutePrintForm(report, 3));
        EXPECT_EQ(RecordsOf(file), c.records);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrintForm, ThroughTheQueueTheDialogsPrinterPrints) {
    WhenTheDialogIsUp([](TfrPrintForm& form) {
        const int label = IndexOf(form.CB1, testcups::kLabelQueue);
        form.CB1->setCurrentIndex(label);
        emit form.CB1->activated(label);
        form.RB3->setChecked(true);
        form.E2->setText("1,5");
        form.Button1->click();
    });
    // The pages are replaced after the callback is queued but before the dialog opens. So the
    // dialog prints five 60x40 label pages, and the job is read back at 300 dpi, one code per
    // page.
    report.PreparedPages->Clear();
    AddNumberedPages(report, 5, kLabel60x40);
    ASSERT_TRUE(ExecutePrintForm(report));
    const std::vector<Job> jobs = FinishedJobs(testcups::kLabelQueue, report.Title);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(ScanOnePerPage(JobPdf(jobs[0]), 300), Codes({1, 5}));
    // Printing confirms the dialog, so the label queue stays the current printer.
    EXPECT_EQ(ReportPrinter().DeviceName, testcups::kLabelQueue);
}

// A double comma, a range with no start and a non-numeric copies text each give one conversion
// error. Cancel gives none. In every case nothing is printed and no file is created.
TEST_F(PrintForm, BadTextsAndCancelPrintNothing) {
    struct Case {
        const char* name;
        std::function<void(TfrPrintForm&)> choose;
        bool error;
    } cases[] = {
        {"double_comma",
         [](TfrPrintForm& f) {
             f.RB3->setChecked(true);
             f.E2->setText("1,,2");
         },
         true},
        {"open_start",
         [](TfrPrintForm& f) {
             f.RB3->setChecked(true);
             f.E2->setText("-5");
         },
         true},
        {"copies", [](TfrPrintForm& f) { f.E1->setText("two"); }, true},
        {"cancelled", [](TfrPrintForm& f) { f.Button2->click(); }, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The errors are cleared for each case, so the count covers that case alone.
        errors.clear();
        QString file;
        WhenTheDialogIsUp([&](TfrPrintForm& form) {
            file = ToFile(form, c.name);
            c.choose(form);
            // After Cancel the form is hidden, so Print is clicked only when the dialog is still
            // open.
            if (form.isVisible()) form.Button1->click();
        });
        EXPECT_FALSE(ExecutePrintForm(report));
        EXPECT_FALSE(QFile::exists(file));
        ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_THAT(errors[0], HasSubstr("is not a valid integer value"));
        }
    }
    // Nor anything to the queue.
    WhenTheDialogIsUp([](TfrPrintForm& form) {
        form.RB3->setChecked(true);
        form.E2->setText("1,,2");
        form.Button1->click();
    });
    EXPECT_FALSE(ExecutePrintForm(report));
    EXPECT_TRUE(JobsTitled(testcups::kPdfQueue, report.Title).empty());
}

// With no dialog, the report's defaults decide: 2 uncollated copies of three labels give
// 1,1,2,2,3,3 in a single job.
TEST_F(PrintForm, WithoutTheDialogEveryPagePrintsWithTheReportsDefaults) {
    report.ShowPrintDialog = false;
    report.DefaultCopies = 2;
    report.DefaultCollate = false;
    ASSERT_TRUE(UseQueue(testcups::kLabelQueue));
    report.PreparedPages->Clear();
    AddNumberedPages(report, 3, kLabel60x40);
    ASSERT_TRUE(ExecutePrintForm(report));
    const std::vector<Job> jobs = FinishedJobs(testcups::kLabelQueue, report.Title);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(ScanOnePerPage(JobPdf(jobs[0]), 300), Codes({1, 1, 2, 2, 3, 3}));

    // Nothing to print, nothing happens.
    report.PreparedPages->Clear();
    // A new title keeps the earlier job from counting for the empty report.
    report.Title = UniqueTitle("empty");
    EXPECT_FALSE(ExecutePrintForm(report));
    EXPECT_TRUE(JobsTitled(testcups::kLabelQueue, report.Title).empty());
}

TEST_F(PrintForm, AnotherPrinterRebuildsTheReportWhenItAsks) {
    report.RebuildPrinter = true;
    report.RebuildAllowed = true;
    int builds = 0;
    bool buildCompletes = false;
    // The rebuild sees the newly chosen printer's name and replaces the pages with two numbered
    // from 7. Its return value decides whether printing goes on. When it returns false,
    // ExecutePrintForm fails and no file is written.
    auto rebuild = [&](TfrReport& r) {
        ++builds;
        EXPECT_EQ(r.StoredPrinterName, testcups::kLabelQueue);
        r.PreparedPages->Clear();
        AddNumberedPages(r, 2, kLabel60x40, 7);
        return buildCompletes;
    };
    for (bool completes : {false, true}) {
        SCOPED_TRACE(completes ? "built" : "build failed");
        buildCompletes = completes;
        ASSERT_TRUE(UseQueue(testcups::kPdfQueue));
        QString file;
        WhenTheDialogIsUp([&](TfrPrintForm& form) {
            file = ToFile(form, completes ? "rebuilt" : "not_rebuilt");
            const int label = IndexOf(form.CB1, testcups::kLabelQueue);
            form.CB1->setCurrentIndex(label);
            emit form.CB1->activated(label);
            form.Button1->click();
        });
        EXPECT_EQ(ExecutePrintForm(report, 1, rebuild), completes);
        if (completes) {
            EXPECT_EQ(RecordsOf(file), (std::vector<int>{7, 8}));
        } else {
            EXPECT_FALSE(QFile::exists(file));
        }
    }
    // One rebuild for each pass, whether it completed or not.
    EXPECT_EQ(builds, 2);
}

TEST_F(PrintForm, TheHookPrintsThePreviewsCurrentPage) {
    EXPECT_FALSE(frGuiHooks().PrintPreparedReportDialog);
    InstallPrintForm();
    ASSERT_TRUE(frGuiHooks().PrintPreparedReportDialog);
    // A window standing for the preview, on its fourth page.
    QWidget preview;
    // The hook prints page 4 for the current-page choice, which matches this property on the
    // active window.
    preview.setProperty("CurrentPage", 4);
    preview.show();
    QApplication::setActiveWindow(&preview);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    QString file;
    WhenTheDialogIsUp([&](TfrPrintForm& form) {
        file = ToFile(form, "hook");
        form.RB2->setChecked(true);
        form.Button1->click();
    });
    frGuiHooks().PrintPreparedReportDialog(report, {});
    EXPECT_EQ(RecordsOf(file), (std::vector<int>{4}));
}

// What a Chinese input method types: full-width digits, comma and hyphen,
// with the Chinese translation loaded as the program runs.
TEST_F(PrintForm, FullWidthPagesAndCopiesPrintThroughTheQueue) {
    // The translations are removed by the guard's destructor, so an ASSERT that returns early
    // still leaves them unloaded.
    ASSERT_TRUE(rtl::InstallTranslations(rtl::WindowsLocale()));
    struct Untranslate {
        ~Untranslate() { rtl::RemoveTranslations(); }
    } untranslate;
    ASSERT_TRUE(UseQueue(testcups::kLabelQueue));
    report.PreparedPages->Clear();
    AddNumberedPages(report, 6, kLabel60x40);
    // Full-width "1，3－5" reads as pages 1, 3, 4 and 5, and "２" as two copies. With the default
    // collation this prints 1,3,4,5 twice.
    WhenTheDialogIsUp([](TfrPrintForm& form) {
        form.RB3->setChecked(true);
        form.E2->setText(QString::fromUtf8("1，3－5"));
        form.E1->setText(QString::fromUtf8("２"));
        form.Button1->click();
    });
    ASSERT_TRUE(ExecutePrintForm(report));
    const std::vector<Job> jobs = FinishedJobs(testcups::kLabelQueue, report.Title);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(ScanOnePerPage(JobPdf(jobs[0]), 300), Codes({1, 3, 4, 5, 1, 3, 4, 5}));
    EXPECT_TRUE(errors.empty());

    // A copies text that is still no number says so in Chinese.
    WhenTheDialogIsUp([](TfrPrintForm& form) {
        // "二" is not taken as a digit, so it gives a conversion error.
        form.E1->setText(QString::fromUtf8("二"));
        form.Button1->click();
    });
    EXPECT_FALSE(ExecutePrintForm(report));
    ASSERT_EQ(errors.size(), 1u);
    // Error texts arrive in CP936 and are converted before they are compared.
    EXPECT_EQ(text::Cp936ToQString(errors[0]), QString::fromUtf8("“二”不是有效的整数值"));
}

TEST_F(PrintForm, TheProgressWindowOpensOnThePrintingLine) {
    InstallProgressForm();
    // Label1 is preset with the build's line. OnPrintReport records what the window shows once
    // printing starts.
    report.ShowProgress = true;
    // What the build left in the window.
    ProgressWindow().Label1->setText(QString::fromUtf8("正在处理页: 3"));
    QString firstLine;
    report.OnPrintReport = [&] { firstLine = ProgressWindow().Label1->text(); };
    const QString file = OutputDir("dialog") + "/progress.pdf";
    const bool printed = PrintBuiltReportToPdf(report, file, "2-5", 1, frPrintOddPages, true);
    // The progress hooks are cleared before any ASSERT, so a failed check cannot leave them
    // installed.
    frGuiHooks().RunWithProgress = nullptr;
    frGuiHooks().SetProgressText = nullptr;
    frGuiHooks().ProcessMessages = nullptr;
    ASSERT_TRUE(printed);
    EXPECT_EQ(firstLine, QString::fromUtf8("正在打印页: 3"));
    // Odd pages of "2-5" with one copy print pages 3 and 5.
    EXPECT_EQ(RecordsOf(file), (std::vector<int>{3, 5}));
}

// "打印前校验条码": every code read back at the label printer's 203 dpi
// before the job goes; a label that does not read back stops the job and is
// named, a sheet whose codes all read back prints.
TEST_F(PrintForm, TheScanBackCheckStopsAJobWithALabelThatDoesNotReadBack) {
    report.PreparedPages->Clear();
    AddNumberedPages(report, 2, kLabel60x40);
    // A third label whose code runs off its 60 mm label.
    AddLabelPage(report, kLabel60x40, {{Name(3), "12345678901234567890", 10, 10}});
    // The ordinal counts from zero, so the third label is named "记录 3".
    report.DescribeBarcodeLabel = [](int ordinal) {
        return text::Utf8ToCp936("记录 " + std::to_string(ordinal + 1));
    };
    const auto printOnLabelQueue = [&](bool verify) {
        WhenTheDialogIsUp([verify](TfrPrintForm& form) {
            EXPECT_EQ(form.VerifyCB->text(), QString::fromUtf8("打印前校验条码"));
            const int label = IndexOf(form.CB1, testcups::kLabelQueue);
            form.CB1->setCurrentIndex(label);
            emit form.CB1->activated(label);
            // The check is clicked on only when verify is set; the test expects it to start off.
            if (verify) QTest::mouseClick(form.VerifyCB, Qt::LeftButton);
            form.Button1->click();
        });
        return ExecutePrintForm(report);
    };
    // One unreadable label stops the whole job, so nothing reaches the queue. The single error
    // names only the failing label, with its code and reason, and not the good ones.
    EXPECT_FALSE(printOnLabelQueue(true));
    EXPECT_TRUE(JobsTitled(testcups::kLabelQueue, report.Title).empty());
    ASSERT_EQ(errors.size(), 1u);
    const std::string error = text::Cp936ToUtf8(errors[0]);
    EXPECT_THAT(error, HasSubstr("以下标签的条码按打印机分辨率读不回，未打印："));
    EXPECT_THAT(error, HasSubstr("记录 3 \"12345678901234567890\": 条码超出标签的可打印范围"));
    EXPECT_THAT(error, ::testing::Not(HasSubstr("记录 1 ")));
    errors.clear();

    // Without the bad label the same check passes and the sheet prints.
    report.PreparedPages->Clear();
    AddNumberedPages(report, 2, kLabel60x40);
    EXPECT_TRUE(printOnLabelQueue(true));
    EXPECT_TRUE(errors.empty());
    const std::vector<Job> jobs = FinishedJobs(testcups::kLabelQueue, report.Title);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(ScanOnePerPage(JobPdf(jobs[0]), 300), Codes({1, 2}));
}
