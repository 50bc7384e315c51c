// The field-with-a-button, the flat combo boxes and the popup list, used
// as in a dialog: keys reach the dialog's buttons, the picker button
// focuses its field, lists open where they fit.

#include "platform/ui/combo_box.h"
#include "platform/ui/combo_edit.h"
#include "platform/ui/popup_list_box.h"
#include "platform/ui/speed_button.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using ui::TfrComboBox;
using ui::TfrComboEdit;

namespace {

// A shown dialog with the combo edit focused, a second field, OK as the default button wired to
// accept and Cancel wired to reject, so the dialog's result shows which button a key reached.
struct EditDialog {
    QDialog dialog;
    TfrComboEdit* edit = new TfrComboEdit(&dialog);
    QLineEdit* other = new QLineEdit(&dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    QPushButton* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);

    EditDialog() {
        edit->setGeometry(8, 8, 200, 21);
        other->setGeometry(8, 40, 200, 21);
        ok->setGeometry(8, 80, 75, 25);
        cancel->setGeometry(90, 80, 75, 25);
        // In a QDialog, the default button is the one Return and Enter press.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        dialog.resize(220, 120);
        dialog.show();
        edit->setFocus();
    }
};

} // namespace

TEST(ComboEdit, EnterAndEscReachTheDialogsButtons) {
    struct Case {
        Qt::Key key;
        int result;
    };
    // A fresh dialog for each key, since each key closes the dialog.
    for (const Case c :
         {Case{Qt::Key_Return, QDialog::Accepted}, Case{Qt::Key_Enter, QDialog::Accepted},
          Case{Qt::Key_Escape, QDialog::Rejected}}) {
        EditDialog d;
        // -1 is neither Accepted nor Rejected, so any other result was set by the key.
        d.dialog.setResult(-1);
        QSignalSpy returned(d.edit, &QLineEdit::returnPressed);
        QTest::keyClick(d.edit, c.key);
        EXPECT_EQ(d.dialog.result(), c.result) << c.key;
        EXPECT_FALSE(d.dialog.isVisible());
        // The field still handles the key as usual afterwards.
        EXPECT_EQ(returned.count(), c.key == Qt::Key_Escape ? 0 : 1);
    }
}

TEST(ComboEdit, ButtonFocusesTheFieldBeforeItsClick) {
    EditDialog d;
    d.edit->SetButtonHint(QStringLiteral("插入表达式"));
    // Focus starts on the other field so the test can see the button move it to the edit.
    d.other->setFocus();
    ASSERT_EQ(d.dialog.focusWidget(), d.other);
    bool focusedFirst = false;
    int clicks = 0;
    // Records, at the moment of the click, whether the edit already had focus.
    QObject::connect(d.edit, &TfrComboEdit::ButtonClick, [&] {
        focusedFirst = d.dialog.focusWidget() == d.edit;
        ++clicks;
    });
    ui::TfrSpeedButton* button = d.edit->Button();
    EXPECT_EQ(button->toolTip(), QStringLiteral("插入表达式"));
    // The button sits at the right end, inside the field's height.
    const QRect onEdit(button->mapTo(d.edit, QPoint(0, 0)), button->size());
    // 17 pixels square, 2 pixels from the top, at x = 200 - 21 + 2 = 181, so it ends at 198, 2
    // pixels inside the right edge.
    EXPECT_EQ(onEdit, QRect(200 - 21 + 2, 2, 17, 17));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(focusedFirst);

    // Disabling the field disables its button; ButtonEnabled is the button's alone.
    d.edit->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    d.edit->setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    d.edit->SetButtonEnabled(false);
    EXPECT_FALSE(d.edit->ButtonEnabled());
    EXPECT_TRUE(d.edit->isEnabled());
    // A disabled button takes no click, so the count stays 1.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(ComboBox, EditPartReadOnlyAndListPlacement) {
    QWidget window;
    auto* box = new TfrComboBox(&window);
    box->setGeometry(10, 10, 120, 21);
    for (int i = 0; i < 20; ++i) box->addItem(QStringLiteral("item %1").arg(i));
    box->SetDropDownCount(8);
    box->SetImageOffset(16);
    window.resize(200, 60);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Near the top of the screen, so the list has room to open below.
    window.move(screen.topLeft() + QPoint(20, 20));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The edit part starts 3 pixels past the 16-pixel image offset and 3 pixels down: width 120 -
    // 11 - 16 - 7 = 86, height 21 - 6 = 15.
    EXPECT_EQ(box->lineEdit()->geometry(), QRect(16 + 3, 3, 120 - 11 - 16 - 7, 21 - 6));
    box->SetReadOnly(true);
    EXPECT_TRUE(box->lineEdit()->isReadOnly());
    box->SetReadOnly(false);
    EXPECT_FALSE(box->lineEdit()->isReadOnly());

    // Lit while the mouse is over it or its list is down.
    auto* other = new QLineEdit(&window);
    other->setGeometry(10, 35, 100, 20);
    other->show();
    // Focus moves elsewhere so the box's highlight can come only from the mouse or its open list.
    other->setFocus();
    EXPECT_FALSE(box->Highlighted());
    // Enter and leave events are sent straight to the box instead of moving the real mouse.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(box, &enter);
    EXPECT_TRUE(box->Highlighted());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box, &leave);
    EXPECT_FALSE(box->Highlighted());

    // The list opens below, one pixel narrower than the box, as tall as its
    // drop-down count of items.
    box->showPopup();
    EXPECT_TRUE(box->Highlighted());
    QWidget* list = box->view()->window();
    EXPECT_TRUE(box->DroppedDown());
    EXPECT_FALSE(box->DroppedUpward());
    // Eight items tall plus 4 pixels, and 119 wide, one less than the 120-pixel box, starting just
    // below the box.
    EXPECT_EQ(list->geometry(),
              QRect(box->mapToGlobal(QPoint(0, 21)), QSize(119, box->ItemHeight() * 8 + 4)));
    box->hidePopup();
    EXPECT_FALSE(box->DroppedDown());

    // At the bottom of the screen it opens upwards.
    window.move(screen.left() + 20, screen.bottom() - 50);
    // Lets the window move take effect before the list is placed.
    QTest::qWait(1);
    box->showPopup();
    EXPECT_TRUE(box->DroppedUpward());
    // Opened upwards, the list's bottom lies above the box's top.
    EXPECT_LT(list->geometry().bottom(), box->mapToGlobal(QPoint(0, 0)).y());
    box->hidePopup();

    // A larger font makes taller items.
    const int small = box->ItemHeight();
    QFont big = box->font();
    big.setPixelSize(30);
    box->setFont(big);
    EXPECT_GT(box->ItemHeight(), small);
}

TEST(PopupListBox, PicksByClickOrEnterAndClosesOnEsc) {
    ui::TfrPopupListBox popup;
    popup.ListBox()->addItems({QStringLiteral("否"), QStringLiteral("是"), QStringLiteral("也许")});
    QSignalSpy picked(&popup, &ui::TfrPopupListBox::Picked);

    // Shows the list at the given global point, 120 pixels wide.
    popup.Popup(QPoint(50, 50), 120);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.width(), 120);
    EXPECT_GE(popup.ListBox()->visualItemRect(popup.ListBox()->item(0)).height(),
              ui::TfrPopupListBox::kItemHeight);
    QListWidget* list = popup.ListBox();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(picked.count(), 1);
    // Picked carries the row clicked: 1 for the second item.
    EXPECT_EQ(picked.takeFirst().at(0).toInt(), 1);
    EXPECT_FALSE(popup.isVisible());

    popup.Popup(QPoint(50, 50), 120);
    // Row 2 is current, so Return picks it.
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.takeFirst().at(0).toInt(), 2);

    popup.Popup(QPoint(50, 50), 120);
    // Esc closes the list without emitting Picked.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(picked.count(), 0);
}
