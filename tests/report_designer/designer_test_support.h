/*
 * Builds the shared state for the designer window tests and provides helpers that drive it with
 * real input events. SetUp points the configuration home at the temporary folder and resets the
 * process-wide report state. It then installs the printer, memo layout and designer, and replaces
 * the UI hooks so that every message, question and file dialog is recorded in the fixture's
 * vectors and answered from its queued fields. Tests add memos and bands to the page and call Open
 * to show the form. Click, Select and Key all aim at the form's PageView, so Open must come before
 * them.
 */
#pragma once
// The designer window tests' fixture: a report with one page, the designer
// shown on it (not modal: the test is the operator), the settings in a
// scratch folder, and every message box, question and file dialog answered
// here and noted.

#include "platform/gdi/font_substitution.h"
#include "platform/settings/settings_store.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "report/core/process_state.h"
#include "report/designer/designer.h"
#include "report/designer/designer_form.h"
#include "report/engine/memo_layout.h"
#include "report/model/band_view.h"
#include "report/model/memo_view.h"
#include "report/model/object_registry.h"
#include "report/model/page.h"
#include "report/model/report.h"
#include "report/printer/printer.h"
#include "report_ui/ui_app.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Shorthand for building QString values from UTF-8 literals, so they can be compared with widget
// text.
inline QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// CP936 of UTF-8 text.
inline std::string G(const char* utf8) {
    // Names and values handed to the report model in these tests go through this conversion first.
    return text::Utf8ToCp936(utf8);
}

// The whole file is hashed with SHA-256; a file that cannot be opened gives an empty array, which
// never equals a real 32-byte hash.
inline QByteArray FileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object must exist before any widget or font work below.
        EnsureApp();
        gdi::InstallFontSubstitutions();
        // A failed temporary folder stops SetUp here, before any environment or settings are
        // changed.
        ASSERT_TRUE(home.isValid());
        // Set before the settings key is chosen; TearDown unsets it again, so one test's folder
        // never leaks into the next.
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        settings::SetSettingsKey(QStringLiteral("Software\\Quorbel\\Designertest"));
        // Reset on both entry and exit, so state left by a failed test cannot reach the next test.
        frResetProcessState();
        InitReportPrinter(nullptr);
        InstallMemoLayout();
        InstallDesigner();
        // Cleared first, so every hook not assigned below is empty rather than left over from an
        // earlier test.
        ui::TestHooks() = {};
        ui::TestHooks().message = [this](const ui::MessageRecord& m) { messages.push_back(m); };
        ui::TestHooks().question = [this](const ui::QuestionRecord& q) {
            questions.push_back(q);
            // With nothing queued, a question that offers Cancel is cancelled and any other is
            // answered No; queued answers are used front first, one per question.
            if (answers.empty()) return q.withCancel ? ui::Answer::Cancel : ui::Answer::No;
            const ui::Answer a = answers.front();
            answers.pop_front();
            return a;
        };
        ui::TestHooks().saveFile = [this](const QString& filter, int& index) {
            saveFilters.push_back(filter);
            // The filter is always recorded; the caller's index is overwritten only when the test
            // has set one.
            if (saveFilterIndex) index = *saveFilterIndex;
            return nextSaveFile;
        };
        // The filter is ignored, and the same queued name is returned for every open dialog until
        // the test changes it.
        ui::TestHooks().openFile = [this](const QString&) { return nextOpenFile; };
        // Engine errors arrive as CP936 text then caption; they are stored as Error messages with
        // the caption first, beside the UI messages.
        frGuiHooks().ShowError = [this](const std::string& text, const std::string& caption) {
            messages.push_back(
                {ui::MsgKind::Error, text::Cp936ToQString(caption), text::Cp936ToQString(text)});
        };
        // Gives Page(0) its page; the other helpers default to it.
        report.Pages->Add();
    }
    void TearDown() override {
        // The form is destroyed while the test hooks are still installed, so anything it asks
        // while closing is still answered and recorded.
        form.reset();
        ui::TestHooks() = {};
        frResetProcessState();
        qunsetenv("XDG_CONFIG_HOME");
    }

    TfrPage& Page(int index = 0) { return report.Pages->Items(index); }

    // The object is created by kind, added to the page, and the page's own reference is returned,
    // named and placed.
    TfrView& Add(TfrPage& page, int kind, const std::string& name, int x, int y, int w, int h) {
        TfrView& v = page.AddObject(CreateObject(kind, {}));
        v.Name = name;
        v.SetBounds(x, y, w, h);
        return v;
    }
    TfrMemoView& AddMemo(const std::string& name, int x, int y, int w = 100, int h = 20,
                         int page = 0) {
        // The cast relies on gtMemo creating a memo view.
        return static_cast<TfrMemoView&>(Add(Page(page), gtMemo, name, x, y, w, h));
    }
    TfrBandView& AddBand(int type, int y, int h, int page = 0) {
        auto& band = static_cast<TfrBandView&>(
            Add(Page(page), gtBand, "Band" + std::to_string(y), 0, y, Page(page).PageWidth(), h));
        band.FrameTyp = static_cast<uint16_t>(type);
        return band;
    }

    // The designer on the report, shown and active.
    TfrDesignerForm& Open(bool main = true) {
        // Any earlier form is destroyed only after the new one has been built.
        form = std::make_unique<TfrDesignerForm>(report, main);
        // Code that looks up the active designer finds this form.
        ActiveDesigner() = form.get();
        form->resize(1100, 800);
        form->show();
        // Activation lets key events sent later reach the focused widgets.
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }

    // A click on the object as the operator does it; Shift adds to the selection.
    void Click(const TfrView& v, bool shift = false) {
        // Page units are used directly as PageView pixels: a memo at 10,20 sized 100×20 is clicked
        // at (60,30), with integer halves.
        QTest::mouseClick(form->PageView, Qt::LeftButton,
                          shift ? Qt::ShiftModifier : Qt::NoModifier,
                          QPoint(v.Left + v.Width / 2, v.Top + v.Height / 2));
    }
    void ClickEmpty() {
        // Five pixels in from the view's bottom-right corner, a spot the tests keep free of
        // objects.
        QTest::mouseClick(form->PageView, Qt::LeftButton, Qt::NoModifier,
                          QPoint(form->PageView->width() - 5, form->PageView->height() - 5));
    }
    // Exactly these selected: a click on one of a group keeps the group.
    void Select(std::initializer_list<const TfrView*> views) {
        // Clearing comes first, so an empty list only deselects, and the first view is clicked
        // without Shift.
        ClickEmpty();
        bool first = true;
        for (const TfrView* v : views) {
            Click(*v, !first);
            first = false;
        }
    }
    // Text typed into a box of the toolbar, then Enter.
    void Type(QComboBox* box, const QString& text) {
        box->lineEdit()->setFocus();
        box->lineEdit()->clear();
        bool ascii = true;
        // The text counts as ASCII only if every character's code is below 0x80.
        for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            // One key press and release is sent per character.
            QTest::keyClicks(box->lineEdit(), text);
        } else {
            // Beyond ASCII there are no keys: an input method commits the text.
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(box->lineEdit(), &commit);
        }
        // Enter follows either path, so the box commits the same way for both.
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    // Press, release, double-click, release: what a double-click delivers.
    static void DoubleClick(QWidget* on, QPoint at) {
        QTest::mouseClick(on, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(on, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(on, Qt::LeftButton, Qt::NoModifier, at);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The key goes to PageView, so Open must have been called.
        QTest::keyClick(form->PageView, static_cast<Qt::Key>(key), mods);
    }

    QTemporaryDir home;
    TfrReport report;
    std::unique_ptr<TfrDesignerForm> form;
    std::vector<ui::MessageRecord> messages;
    std::vector<ui::QuestionRecord> questions;
    // Consumed front first by the question hook; leftovers stay for the next question in the same
    // test.
    std::deque<ui::Answer> answers;
    std::vector<QString> saveFilters;
    std::optional<QString> nextSaveFile;
    // Unset leaves the dialog's own filter index untouched.
    std::optional<int> saveFilterIndex;
    std::optional<QString> nextOpenFile;
};
