// The 2-D code editor, driven as a user drives it: what it shows, what it
// stores, the live preview read back by a scanner, and what it refuses.

#include "report/barcode/code2d_form.h"

#include "platform/gdi/units.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "report/barcode/barcode_images.h"
#include "report/barcode/code2d_view.h"
#include "report/core/process_state.h"
#include "report_ui/ui_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

// What ZXingReader reads in a picture: "Format|\"Text\"", or "" for nothing.
std::string Scan(const QImage& image, const QString& name) {
    const QString file = barcode_test::OutputPath(name);
    if (!image.save(file)) return "unsaved";
    QProcess p;
    p.start(QStringLiteral("ZXingReader"), {file});
    p.waitForFinished(60000);
    QString format, text;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (format.isEmpty() && line.startsWith("Format:")) format = line.mid(7).trimmed();
        if (text.isEmpty() && line.startsWith("Text:")) text = line.mid(5).trimmed();
    }
    return format.isEmpty() ? "" : (format + "|" + text).toStdString();
}

class Code2DForm : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        frResetProcessState();
        ui::TestHooks().message = [this](const ui::MessageRecord& m) {
            messages.push_back((m.kind == ui::MsgKind::Error ? "error|" : "other|") + m.caption +
                               "|" + m.text);
        };
        DesignerEditorHooks().RecordEditUndo = [this] { ++undoSteps; };
    }
    void TearDown() override {
        ui::TestHooks() = ui::Hooks{};
        frResetProcessState();
    }

    // Runs the editor on `view`, with `drive` acting on the dialog once it is up.
    bool Edit(TfrCode2DView& view, std::function<void(TfrCode2DForm&)> drive) {
        QTimer::singleShot(0, [drive] {
            auto* form = qobject_cast<TfrCode2DForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            drive(*form);
            if (form->isVisible()) form->reject(); // a failed step must not hang the test
        });
        return frEditCode2D(view);
    }

    static void Click(QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Chinese comes in through an input method, committed as a whole.
    static void Type(QPlainTextEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        bool ascii = true;
        for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            QTest::keyClicks(edit, text);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }
    static void Type(QAbstractSpinBox* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    // Picks an item of a drop-down list by the keyboard, as a user does.
    static void Choose(QComboBox* box, int index) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
    }

    QStringList messages;
    int undoSteps = 0;
};

TEST_F(Code2DForm, ShowsTheObjectAndStoresWhatTheUserChose) {
    TfrCode2DView v;
    v.Memo.SetText(text::Utf8ToCp936("产地 上海\r\n批号 [LOT]"));
    v.Symbology = c2dHanXin;
    v.ErrorLevel = 3;
    v.SymbolSize = 5;
    v.ModuleSize = 0.42;
    v.QuietZone = 7;
    v.ShowText = false;
    v.Rotation = 180;
    v.BarColor = gdi::clNavy;
    const bool ok = Edit(v, [](TfrCode2DForm& f) {
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8("二维码编辑器"));
        EXPECT_EQ(f.M1->toPlainText(), QString::fromUtf8("产地 上海\n批号 [LOT]"));
        EXPECT_EQ(f.bExpr->toolTip(), QString::fromUtf8("插入表达式"));
        ASSERT_EQ(f.cbType->count(), Code2DTypeCount);
        EXPECT_EQ(f.cbType->itemText(c2dQRCode), "QR Code");
        EXPECT_EQ(f.cbType->itemText(c2dGS1_128), "GS1-128");
        EXPECT_EQ(f.cbType->currentIndex(), c2dHanXin);
        ASSERT_EQ(f.cbLevel->count(), 5);
        EXPECT_EQ(f.cbLevel->itemText(0), QString::fromUtf8("自动"));
        EXPECT_EQ(f.cbLevel->currentText(), "L3 (23%)");
        ASSERT_EQ(f.cbSize->count(), 85);
        EXPECT_EQ(f.cbSize->currentText(), "5 (31x31)");
        EXPECT_EQ(f.eModule->value(), 0.42);
        EXPECT_EQ(f.eQuiet->value(), 7);
        EXPECT_FALSE(f.ckShowText->isChecked());
        EXPECT_FALSE(f.ckShowText->isEnabled()); // only GS1-128 has text under it
        EXPECT_TRUE(f.RB3->isChecked());
        EXPECT_EQ(f.Color(), gdi::clNavy);
        EXPECT_EQ(f.focusWidget(), f.M1);
        f.grab().save(QStringLiteral(TEST_OUTPUT_DIR "/code2d_form.png")); // for a look

        // A QR code of an address with the record's number in it.
        Choose(f.cbType, c2dQRCode);
        EXPECT_EQ(f.eQuiet->value(), 4); // the quiet zone QR asks for
        ASSERT_EQ(f.cbLevel->count(), 5);
        EXPECT_EQ(f.cbLevel->currentText(), "Q (25%)");  // the level is kept
        EXPECT_EQ(f.cbSize->currentText(), "5 (37x37)"); // and the size
        Type(f.M1, "https://example.cn/p?id=");
        Choose(f.cbSize, 0);
        Choose(f.cbLevel, 4);
        Type(f.eModule, "0.33");
        Type(f.eQuiet, "6");
        Click(f.RB2);
        QTest::mouseClick(f.bOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(undoSteps, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(v.Memo.Text(), "https://example.cn/p?id=\r\n");
    EXPECT_EQ(v.Symbology, c2dQRCode);
    EXPECT_EQ(v.ErrorLevel, 4);
    EXPECT_EQ(v.SymbolSize, 0);
    EXPECT_EQ(v.ModuleSize, 0.33);
    EXPECT_EQ(v.QuietZone, 6);
    EXPECT_EQ(v.Rotation, 90.0);
    EXPECT_EQ(v.BarColor, gdi::clNavy);
}

TEST_F(Code2DForm, ThePreviewFollowsTheChoicesAndScans) {
    ASSERT_TRUE(barcode_test::ToolAvailable("ZXingReader")) << "run scripts/setup";
    TfrCode2DForm f;
    f.show();
    Type(f.M1, QString::fromUtf8("标签 42"));
    EXPECT_EQ(Scan(f.PreviewImage(), "code2d-form-qr.png"), "QRCode|\"标签 42\"");
    EXPECT_EQ(f.lbProblem->text(), "");

    Choose(f.cbType, c2dPDF417);
    EXPECT_EQ(f.eQuiet->value(), 2);
    EXPECT_EQ(f.cbLevel->count(), 10);
    Type(f.M1, "PDF-417");
    Click(f.RB2);
    EXPECT_EQ(Scan(f.PreviewImage(), "code2d-form-pdf417.png"), "PDF417|\"PDF-417\"");

    // GS1 data with a wrong check digit: no symbol, and why.
    Choose(f.cbType, c2dGS1DataMatrix);
    Type(f.M1, "(01)06901234567893");
    EXPECT_EQ(Scan(f.PreviewImage(), "code2d-form-bad.png"), "");
    EXPECT_TRUE(f.lbProblem->text().contains("Bad checksum '3', expected '2'"))
        << f.lbProblem->text().toStdString();
    Type(f.M1, "(01)06901234567892");
    EXPECT_EQ(Scan(f.PreviewImage(), "code2d-form-gs1.png"), "DataMatrix|\"0106901234567892\"");
    EXPECT_EQ(f.lbProblem->text(), "");

    // An expression is shown as a sample of the kind.
    Type(f.M1, "(01)0[NUM]");
    EXPECT_EQ(Scan(f.PreviewImage(), "code2d-form-sample.png"), "DataMatrix|\"0106901234567892\"");
}

TEST_F(Code2DForm, WhatCannotBeEncodedKeepsTheDialogOpenWithTheReason) {
    TfrCode2DView v;
    v.Symbology = c2dGS1_128;
    const bool ok = Edit(v, [this](TfrCode2DForm& f) {
        EXPECT_TRUE(f.ckShowText->isEnabled());
        for (const char* bad : {"(01)06901234567893", "06901234567892", ""}) {
            Type(f.M1, bad);
            QTest::mouseClick(f.bOk, Qt::LeftButton);
            EXPECT_TRUE(f.isVisible()) << bad;
        }
        ASSERT_EQ(messages.size(), 3);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("error|错误|条码数据无法编码: ")));
        EXPECT_TRUE(messages[0].contains("Bad checksum")) << messages[0].toStdString();
        EXPECT_TRUE(messages[1].contains("Data does not start with an AI"));
        EXPECT_EQ(messages[2], QString::fromUtf8("error|错误|条码值为空"));
        messages.clear();
        // A fixed size too small for the text: refused too.
        Choose(f.cbType, c2dQRCode);
        Choose(f.cbSize, 1);
        Type(f.M1, QString(80, 'A'));
        QTest::mouseClick(f.bOk, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains("too long")) << messages[0].toStdString();
        messages.clear();
        // Expressions are known only when labels are made: not checked.
        Type(f.M1, "[frDBDataSet1.\"NUM\"]");
        QTest::mouseClick(f.bOk, Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(v.Memo.Text(), "[frDBDataSet1.\"NUM\"]\r\n");
    EXPECT_EQ(v.Symbology, c2dQRCode);
    EXPECT_EQ(v.SymbolSize, 1);
}

TEST_F(Code2DForm, CancelLeavesTheObjectAsItWas) {
    TfrCode2DView v;
    v.Symbology = 40; // as a damaged file may hold: no symbology is chosen
    const bool ok = Edit(v, [this](TfrCode2DForm& f) {
        EXPECT_EQ(f.cbType->currentIndex(), -1);
        QTest::mouseClick(f.bOk, Qt::LeftButton); // one must be chosen first
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(messages, QStringList{QString::fromUtf8("error|错误|二维码设置有误")});
        Type(f.M1, "999");
        Click(f.RB4);
        QTest::mouseClick(f.bCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(undoSteps, 0);
    EXPECT_EQ(v.Memo.Text(), "12345678\r\n");
    EXPECT_EQ(v.Symbology, 40);
    EXPECT_EQ(v.Rotation, 0.0);
}

TEST_F(Code2DForm, ExpressionPickerColourAndTheDesignerHook) {
    TfrCode2DView v;
    v.OpenEditor(); // no designer: nothing happens
    InstallCode2DEditor();
    std::string chosen = "[frDBDataSet1.\"NUM\"]";
    DesignerEditorHooks().ChooseExpression = [&] { return chosen; };
    int shown = 0;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TfrCode2DForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        ++shown;
        Type(form->M1, "id=");
        QTest::mouseClick(form->bExpr, Qt::LeftButton); // at the cursor
        chosen.clear();                                 // cancelled: the text stays
        QTest::mouseClick(form->bExpr, Qt::LeftButton);
        EXPECT_EQ(form->M1->toPlainText(), "id=[frDBDataSet1.\"NUM\"]");
        // The colour dialog, answered as a user answers it.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
            dialog->accept();
        });
        QTest::mouseClick(form->bColor, Qt::LeftButton);
        EXPECT_EQ(form->Color(), gdi::RGB(0x12, 0x34, 0x56));
        QTest::mouseClick(form->bOk, Qt::LeftButton);
    });
    v.FindProperty("Code2D")->Editor(); // the inspector's button
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(v.Memo.Text(), "id=[frDBDataSet1.\"NUM\"]\r\n");
    EXPECT_EQ(v.BarColor, gdi::RGB(0x12, 0x34, 0x56));
}

// What the editor stores is what prints: the object painted as a 300-dpi
// printer gets it scans to the text typed.
TEST_F(Code2DForm, WhatItStoresPrintsAndScans) {
    ASSERT_TRUE(barcode_test::ToolAvailable("ZXingReader")) << "run scripts/setup";
    TfrCode2DView v;
    const bool ok = Edit(v, [](TfrCode2DForm& f) {
        Choose(f.cbType, c2dAztec);
        Type(f.M1, QString::fromUtf8("批号 A-17"));
        Type(f.eModule, "0.4");
        Click(f.RB4);
        QTest::mouseClick(f.bOk, Qt::LeftButton);
    });
    ASSERT_TRUE(ok);
    frEngine().OutputMode = true;
    const double k = 300 / gdi::kUnitsPerInch;
    v.ZoomX = v.ZoomY = k;
    v.ShiftX = v.ShiftY = 75;
    QImage first(8, 8, QImage::Format_RGB32);
    {
        QPainter settle(&first);
        gdi::QPainterCanvas canvas(&settle, 300, 300);
        v.Paint(canvas); // sets the object's size
    }
    QImage image(static_cast<int>(v.Width * k) + 150, static_cast<int>(v.Height * k) + 150,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        gdi::QPainterCanvas canvas(&painter, 300, 300);
        v.Paint(canvas);
    }
    EXPECT_EQ(Scan(image, "code2d-form-stored.png"), "Aztec|\"批号 A-17\"");
}

} // namespace
