#pragma once
// Message boxes, questions, the file dialogs and the shell's open action. Every
// window goes through here, so tests can answer these without blocking.

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace ui {

enum class MsgKind { Error, Information, Warning };

struct MessageRecord {
    MsgKind kind;
    QString caption;
    QString text;
};

// Modal box with one OK button. Without a caption it follows the kind:
// "Error", "Information", "Warning".
void ShowMessage(QWidget* parent, MsgKind kind, const QString& text, const QString& caption = {});
void ShowError(QWidget* parent, const QString& text);
void ShowInformation(QWidget* parent, const QString& text);
// A warning whose whole story (a long list) waits behind its "详细…" button.
// The box is "DetailedWarning", the button "DetailsBtn", the list "DetailsText".
void ShowDetailedWarning(QWidget* parent, const QString& text, const QString& details,
                         const QString& caption);

// `filter` is in the "description|patterns|description|patterns" form.
// Returns the chosen file's full path, or nothing when cancelled.
std::optional<QString> GetOpenFileName(QWidget* parent, const QString& filter,
                                       const QString& defaultExt, const QString& initialPath = {});

// The save dialog: asks before replacing an existing file. Returns the
// chosen file's full path (with defaultExt added when it has none), or
// nothing when cancelled. With `filterIndex`, the filter (from 1) shown
// first, and on return the one the file was chosen with.
std::optional<QString> GetSaveFileName(QWidget* parent, const QString& filter,
                                       const QString& defaultExt, const QString& initialPath = {},
                                       int* filterIndex = nullptr);

enum class Answer { Yes, No, Cancel };

struct QuestionRecord {
    QString caption;
    QString text;
    bool withCancel;
};

// A modal question with the question icon and Yes and No buttons, and
// Cancel with `withCancel`. Closing the box answers Cancel (No without Cancel).
Answer Ask(QWidget* parent, const QString& text, const QString& caption, bool withCancel);

// The colour dialog, starting on `initial`; nothing when cancelled.
std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial);

// Opens a file or program with the desktop's default action; the outcome is
// returned but callers may ignore it.
bool ShellOpen(const QString& path);

// "A|*.a|B|*.b;*.c" -> "A (*.a);;B (*.b *.c)"
QString QtFilterFromWindowsFilter(const QString& filter);

// Test hooks: when set, they replace the real dialogs.
struct Hooks {
    std::function<void(const MessageRecord&)> message;
    // A warning with details; unset, `message` gets it without them.
    std::function<void(const MessageRecord&, const QString& details)> detailedMessage;
    std::function<std::optional<QString>(const QString& filter)> openFile;
    // The filter index (from 1) comes in as the one shown first; set it to
    // the one chosen.
    std::function<std::optional<QString>(const QString& filter, int& filterIndex)> saveFile;
    std::function<Answer(const QuestionRecord&)> question;
    std::function<bool(const QString& path)> shellOpen;
    std::function<std::optional<QColor>(const QColor& initial)> chooseColor;
};
Hooks& TestHooks();

} // namespace ui
