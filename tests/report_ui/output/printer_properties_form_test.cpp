/*
 * Tests the printer properties dialog against the test CUPS label queue, which the fixture selects
 * on a TfrPrinter attached to a system printer before installing the form. Tests that go through
 * ShowPrinterProperties queue a zero-delay timer first, because that call blocks in the modal
 * dialog. The queued lambda then finds the active modal widget, sets its controls and clicks OkBtn
 * or CancelBtn. Afterwards the test checks the printer's fields, its device mode, the stored
 * calibration or the queue's jobs.
 */
#include "report/output/printer_properties_form.h"
#include "report_ui/ui_app.h"

#include "platform/print/calibration.h"
#include "platform/print/test_cups.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "report/printer/printer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A missing widget records a non-fatal failure naming it and returns null, so the test carries on.
template <class T> T* Find(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class PrinterPropertiesForm : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(testcups::TestPrintersReady());
        p.AttachPrinter(&system);
        // If no queue matches, nothing is selected and the check below stops the test; if several
        // match, the last one stays selected.
        for (int i = 0; i < p.PrinterNames.Count(); ++i)
            if (p.PrinterNames[i] == testcups::kLabelQueue) p.SelectPrinter(i);
        ASSERT_EQ(p.DeviceName, testcups::kLabelQueue);
        InstallPrinterPropertiesForm(p);
    }

    // Members are destroyed in reverse order, so p goes before the system printer it holds a
    // pointer to.
    print::SystemPrinter system;
    TfrPrinter p;
};

TEST_F(PrinterPropertiesForm, ShowsWhatTheDriverOffersWithTheCurrentSettings) {
    // The form works on this local copy, so its result can be compared with the settings it
    // started from.
    print::DeviceMode mode = *p.DeviceMode;
    TfrPrinterPropertiesForm form(system, mode);
    QComboBox* paper = Find<QComboBox>(form, "PaperCB");
    ASSERT_EQ(paper->count(), 5);
    EXPECT_EQ(paper->itemText(0), "Label 60 x 40 mm");
    EXPECT_EQ(paper->itemText(4), QString::fromUtf8("自定义"));
    EXPECT_EQ(paper->currentIndex(), 0); // the driver's default label
    EXPECT_FALSE(Find<QDoubleSpinBox>(form, "WidthE")->isEnabled());
    EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(form, "WidthE")->value(), 60.0);
    EXPECT_TRUE(Find<QRadioButton>(form, "PortraitRB")->isChecked());
    EXPECT_EQ(Find<QComboBox>(form, "BinCB")->currentText(), "Label Roll");
    EXPECT_EQ(Find<QComboBox>(form, "ResolutionCB")->currentText(), "203 dpi");
    EXPECT_EQ(form.Result(), mode); // nothing touched, nothing changed but the flags
}

TEST_F(PrinterPropertiesForm, ConfirmedChoicesBecomeThePrintersSettings) {
    // A zero-delay timer runs only once an event loop spins, here the dialog's own loop inside
    // ShowPrinterProperties. It must be queued before that call, which returns only after the
    // dialog closes.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TfrPrinterPropertiesForm*>(QApplication::activeModalWidget());
        // A failed assertion here returns only from the lambda, leaving the dialog open.
        ASSERT_NE(form, nullptr);
        Find<QComboBox>(*form, "PaperCB")->setCurrentIndex(4); // custom
        Find<QDoubleSpinBox>(*form, "WidthE")->setValue(50);
        Find<QDoubleSpinBox>(*form, "HeightE")->setValue(30);
        Find<QRadioButton>(*form, "LandscapeRB")->setChecked(true);
        Find<QComboBox>(*form, "BinCB")->setCurrentIndex(1);
        Find<QComboBox>(*form, "ResolutionCB")->setCurrentIndex(1);
        form->findChild<QPushButton*>("OkBtn")->click();
    });
    p.ShowPrinterProperties();
    EXPECT_EQ(p.PaperSize, 256);
    EXPECT_EQ(p.Orientation, 1);
    // Custom 50 x 30 mm is 500 by 300 tenths of a millimetre; in landscape the width reads 300 and
    // the height 500.
    EXPECT_EQ(p.PaperWidth, 300); // landscape: the long side across
    EXPECT_EQ(p.PaperHeight, 500);
    EXPECT_EQ(p.Bin, 4);
    EXPECT_EQ(p.DeviceMode->printQuality, 300);
    EXPECT_EQ(system.CurrentInputSlot(), "Manual");
}

TEST_F(PrinterPropertiesForm, CancelLeavesEverythingAsItWas) {
    const print::DeviceMode before = *p.DeviceMode;
    const int width = p.PaperWidth, height = p.PaperHeight;
    QTimer::singleShot(0, [] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        Find<QComboBox>(*form, "PaperCB")->setCurrentIndex(2);
        form->findChild<QPushButton*>("CancelBtn")->click();
    });
    p.ShowPrinterProperties();
    EXPECT_EQ(*p.DeviceMode, before);
    // The paper combo was moved to index 2, yet the size stays 256 because the dialog was
    // cancelled.
    EXPECT_EQ(p.PaperSize, 256);
    EXPECT_EQ(p.PaperWidth, width);
    EXPECT_EQ(p.PaperHeight, height);
}

} // namespace

// The printer's calibration: entered in its properties, stored for its queue
// when confirmed (not when cancelled), and its calibration sheet sent from
// there without the calibration applied.
TEST_F(PrinterPropertiesForm, CalibrationIsEnteredAndStoredForTheQueue) {
    QTemporaryDir home;
    // Calibration is stored under a throwaway config home. The destructor below unsets it and
    // clears the UI hooks even when an assertion leaves early.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    struct Restore {
        ~Restore() {
            qunsetenv("XDG_CONFIG_HOME");
            ui::TestHooks() = {};
        }
    } restore;
    std::vector<ui::MessageRecord> messages;
    // Messages are recorded instead of shown; sending the sheet is expected to give exactly one
    // Information message.
    ui::TestHooks().message = [&](const ui::MessageRecord& m) { messages.push_back(m); };
    // Each box is typed into as a user would: selectAll makes the keys replace the text, and
    // interpretText commits it before Ok.
    const auto enter = [](const char* x, const char* y, const char* sx, bool confirm, bool sheet) {
        QTimer::singleShot(0, [=] {
            auto* form = qobject_cast<TfrPrinterPropertiesForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            const auto type = [](QDoubleSpinBox* box, const char* text) {
                box->selectAll();
                QTest::keyClicks(box, QString::fromUtf8(text));
                box->interpretText();
            };
            type(form->OffsetXE, x);
            type(form->OffsetYE, y);
            type(form->ScaleXE, sx);
            if (sheet) QTest::mouseClick(form->CalibrationSheetBtn, Qt::LeftButton);
            (confirm ? form->findChild<QPushButton*>("OkBtn")
                     : form->findChild<QPushButton*>("CancelBtn"))
                ->click();
        });
    };
    // The sheet's job by its title, in whatever language the program speaks.
    const QByteArray sheetTitle = QCoreApplication::translate("print", "calibration sheet %1")
                                      .arg(QString())
                                      .trimmed()
                                      .toUtf8();
    // Jobs are counted before and after, so earlier sheets on the queue don't matter.
    const int before = testcups::JobCount(testcups::kLabelQueue, sheetTitle.constData());
    enter("1.5", "-0.5", "100.25", true, true);
    p.ShowPrinterProperties();
    // The typed 1.5, -0.5 and 100.25 come back as 15, -5 and 10025, and the untouched fourth value
    // as 10000.
    EXPECT_EQ(print::LoadCalibration(testcups::kLabelQueue),
              (print::Calibration{15, -5, 10025, 10000}));
    EXPECT_EQ(testcups::JobCount(testcups::kLabelQueue, sheetTitle.constData()), before + 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ui::MsgKind::Information);
    // Cancelled, nothing changes; the dialog opens on what is stored.
    enter("3", "3", "101", false, false);
    p.ShowPrinterProperties();
    EXPECT_EQ(print::LoadCalibration(testcups::kLabelQueue),
              (print::Calibration{15, -5, 10025, 10000}));
    print::DeviceMode mode = *p.DeviceMode;
    // A fresh form opens on the stored 1.5 and 100.25, not the cancelled 3 and 101.
    TfrPrinterPropertiesForm form(system, mode);
    EXPECT_DOUBLE_EQ(form.OffsetXE->value(), 1.5);
    EXPECT_DOUBLE_EQ(form.ScaleXE->value(), 100.25);
}
