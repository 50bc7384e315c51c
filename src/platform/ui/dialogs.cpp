/*
 * Wraps every modal message, question, file dialog, colour dialog and shell-open call so that a
 * set member of the shared Hooks object answers it and no window opens. Each function checks its
 * hook first and returns the hook's result as it is. Only when the hook is unset does the function
 * build the Qt dialog, run it with exec and turn the outcome into an optional or an Answer.
 * QtFilterFromWindowsFilter converts the pipe-separated filter form into Qt's name-filter form for
 * both file dialogs.
 */
#include "platform/ui/dialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

Hooks& TestHooks() {
    // A function-local static, built on the first call, so every caller reads and sets the same
    // hooks.
    static Hooks hooks;
    return hooks;
}

void ShowMessage(QWidget* parent, MsgKind kind, const QString& text, const QString& givenCaption) {
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case MsgKind::Error:
        caption = QStringLiteral("Error");
        icon = QMessageBox::Critical;
        break;
    case MsgKind::Information:
        caption = QStringLiteral("Information");
        icon = QMessageBox::Information;
        break;
    case MsgKind::Warning:
        caption = QStringLiteral("Warning");
        icon = QMessageBox::Warning;
        break;
    }
    // A non-empty caption overrides the kind's default, and the hook receives the final caption:
    // an Error with an empty caption is recorded as "Error".
    if (!givenCaption.isEmpty()) caption = givenCaption;
    if (TestHooks().message) {
        TestHooks().message(MessageRecord{kind, caption, text});
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void ShowDetailedWarning(QWidget* parent, const QString& text, const QString& details,
                         const QString& caption) {
    // Hooks are tried in order: detailedMessage gets the details; without it, message gets the
    // warning with the details dropped; with neither set, the dialog is built.
    if (TestHooks().detailedMessage) {
        TestHooks().detailedMessage(MessageRecord{MsgKind::Warning, caption, text}, details);
        return;
    }
    if (TestHooks().message) {
        TestHooks().message(MessageRecord{MsgKind::Warning, caption, text});
        return;
    }
    QDialog box(parent);
    box.setObjectName(QStringLiteral("DetailedWarning"));
    box.setWindowTitle(caption);
    auto* icon = new QLabel(&box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* label = new QLabel(text, &box);
    label->setObjectName(QStringLiteral("MessageText"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* list = new QPlainTextEdit(details, &box);
    list->setObjectName(QStringLiteral("DetailsText"));
    list->setReadOnly(true);
    // The details stay hidden until the checkable button is pressed, and its toggled signal shows
    // and hides them. Every widget is parented to the stack dialog and goes with it.
    list->setVisible(false);
    auto* more = new QPushButton(QStringLiteral("详细…"), &box);
    more->setObjectName(QStringLiteral("DetailsBtn"));
    more->setCheckable(true);
    auto* ok = new QPushButton(QStringLiteral("确定"), &box);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setDefault(true);
    QObject::connect(more, &QPushButton::toggled, list, &QWidget::setVisible);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(label, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(more);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(top);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    box.exec();
}

void ShowError(QWidget* parent, const QString& text) {
    ShowMessage(parent, MsgKind::Error, text);
}

void ShowInformation(QWidget* parent, const QString& text) {
    ShowMessage(parent, MsgKind::Information, text);
}

QString QtFilterFromWindowsFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Steps over description and pattern pairs. An odd trailing part has no patterns and is
    // dropped, so "A|*.a|B" gives only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString suffix = QLatin1Char('(') + patterns + QLatin1Char(')');
        // A description that already names its patterns keeps them once.
        QString shown = parts[i].trimmed();
        shown.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Example: in "Text (*.txt;*.log)|*.txt;*.log" the suffix is "(*.txt *.log)", and the
        // cleaned description already ends with it, so the result is "Text (*.txt *.log)" rather
        // than a description that names the patterns twice.
        if (shown.endsWith(suffix))
            entries << shown;
        else
            entries << parts[i] + QLatin1Char(' ') + suffix;
    }
    return entries.join(QStringLiteral(";;"));
}

std::optional<QString> GetOpenFileName(QWidget* parent, const QString& filter,
                                       const QString& defaultExt, const QString& initialPath) {
    // The hook sees only the filter; the parent, default extension and start path are not passed
    // to it.
    if (TestHooks().openFile) return TestHooks().openFile(filter);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilterFromWindowsFilter(filter));
    dialog.setDefaultSuffix(defaultExt);
    if (!initialPath.isEmpty()) {
        QFileInfo info(initialPath);
        // A directory opens as it is given; a file path opens on the directory that holds it.
        dialog.setDirectory(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

std::optional<QString> GetSaveFileName(QWidget* parent, const QString& filter,
                                       const QString& defaultExt, const QString& initialPath,
                                       int* filterIndex) {
    // The filter index counts from 1 and is 1 when no pointer is passed.
    int chosenFilter = filterIndex ? *filterIndex : 1;
    if (TestHooks().saveFile) {
        std::optional<QString> path = TestHooks().saveFile(filter, chosenFilter);
        // The hook may change the index, but it is written back only when a path comes back.
        if (path && filterIndex) *filterIndex = chosenFilter;
        return path;
    }
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = QtFilterFromWindowsFilter(filter).split(QStringLiteral(";;"));
    dialog.setNameFilters(filters);
    // An index outside 1 to the number of filters selects no filter explicitly.
    if (chosenFilter >= 1 && chosenFilter <= filters.size())
        dialog.selectNameFilter(filters[chosenFilter - 1]);
    dialog.setDefaultSuffix(defaultExt);
    if (!initialPath.isEmpty()) {
        QFileInfo info(initialPath);
        // A directory opens as it is given; a file path is preselected, so both its folder and its
        // name show.
        if (info.isDir())
            dialog.setDirectory(info.absoluteFilePath());
        else
            dialog.selectFile(info.absoluteFilePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Converted back to counting from 1; a selected filter text that is not in the list gives 0.
    if (filterIndex)
        *filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) {
    if (TestHooks().chooseColor) return TestHooks().chooseColor(initial);
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // QColorDialog::getColor returns an invalid colour on cancel, which becomes nullopt here.
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

Answer Ask(QWidget* parent, const QString& text, const QString& caption, bool withCancel) {
    if (TestHooks().question)
        return TestHooks().question(QuestionRecord{caption, text, withCancel});
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, caption, text, buttons, parent);
    // Esc and closing the box return the escape button, which is Cancel or No.
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Any other exec result counts as Cancel, or as No when Cancel is not offered.
        return withCancel ? Answer::Cancel : Answer::No;
    }
}

bool ShellOpen(const QString& path) {
    if (TestHooks().shellOpen) return TestHooks().shellOpen(path);
    // The path becomes a file URL, so the desktop's handler for that file type opens it.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace ui
