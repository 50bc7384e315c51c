/*
 * A modal editor for a view's memo text and its before-print script, which converts text between
 * CP936 and QString at each boundary. The base class builds the tool bar, a memo pane (M1) and a
 * script panel inside a vertical splitter; subclasses supply the script pane through virtual hooks
 * (ScriptLines, SetScriptLines, ShowScriptErrors, ...). Each subclass constructor must create its
 * pane and then call Finish. ShowEditor runs Load, exec and, on acceptance, Save, and then stores
 * the pane choice, the splitter position and the window position. OK checks a non-empty script
 * with the interpreter and keeps the dialog open on errors.
 */
#include "report/designer/memo_editor.h"

#include "platform/rtl/sysutils.h"
#include "platform/settings/settings_store.h"
#include "platform/text/cp936.h"
#include "platform/ui/form_position.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/designer/designer_settings.h"
#include "report/designer/report_designer.h"
#include "report/designer/syntax_memo.h"
#include "report/engine/globals.h"
#include "report/model/band_view.h"
#include "report/model/memo_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int frsEditorCaption = 53060;
constexpr int frsInsExprHint = 53061, frsInsDBHint = 53062, frsWordWrapHint = 53063;
constexpr int frsScriptHint = 53064, frsCutHint = 53091, frsCopyHint = 53092;
constexpr int frsPasteHint = 53093, frsOkHint = 55000, frsCancelHint = 55001;
constexpr int frsEditTagHint = 53740;

// Resource texts are stored as CP936 and converted for display.
QString Res(int identifier) {
    return text::Cp936ToQString(LoadResourceString(identifier));
}

// Empty text still yields one empty line, which is why Save tests for empty text first.
std::vector<std::string> Cp936Lines(const QString& text) {
    std::vector<std::string> lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines.push_back(text::QStringToCp936(line));
    return lines;
}

QString JoinLines(const rtl::TStringList& lines) {
    QStringList list;
    for (int i = 0; i < lines.Count(); ++i) list << text::Cp936ToQString(lines[i]);
    return list.join(QLatin1Char('\n'));
}

// Command codes 0 cut, 1 copy, anything else paste; the clipboard buttons and ScriptClipboard use
// the same codes.
void Apply(QPlainTextEdit* edit, int command) {
    if (command == 0)
        edit->cut();
    else if (command == 1)
        edit->copy();
    else
        edit->paste();
}

// The button is appended to the bar's layout, so the bar must already have a layout, and the order
// of calls is the order of the buttons.
QToolButton* Button(QWidget* bar, const char* name, const QString& text, int hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(Res(hint));
    b->setAutoRaise(true);
    bar->layout()->addWidget(b);
    return b;
}

} // namespace

bool frScriptErrorPlace(const std::string& error, int& line, int& column) {
    // "Line " + line + "/" + column + ": " + message
    const std::size_t slash = error.find('/', 5);
    const std::size_t colon = error.find(':', 5);
    if (error.size() < 6 || slash == std::string::npos || colon == std::string::npos ||
        colon < slash)
        return false;
    return rtl::TryStrToInt(rtl::Trim(error.substr(5, slash - 5)), line) &&
           rtl::TryStrToInt(rtl::Trim(error.substr(slash + 1, colon - slash - 1)), column);
}

// --- The window ------------------------------------------------------------------

TfrEditorFormBase::TfrEditorFormBase(QWidget* parent, const QString& name) : QDialog(parent) {
    // The object name is also the key under which the window position is restored and saved.
    setObjectName(name);
    setWindowTitle(Res(frsEditorCaption));
    resize(432, 450);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // LayoutPanes assumes this bar height when the splitter has no height yet.
    Panel1->setFixedHeight(33);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    OkBtn = Button(Panel1, "OkBtn", QStringLiteral("\u2714"), frsOkHint);
    CancelBtn = Button(Panel1, "CancelBtn", QStringLiteral("\u2718"), frsCancelHint);
    InsExprBtn = Button(Panel1, "InsExprBtn", QStringLiteral("f(x)"), frsInsExprHint);
    InsDBBtn = Button(Panel1, "InsDBBtn", QStringLiteral("[DB]"), frsInsDBHint);
    WordWrapBtn = Button(Panel1, "WordWrapBtn", QStringLiteral("\u21b5"), frsWordWrapHint);
    WordWrapBtn->setCheckable(true);
    ScriptBtn = Button(Panel1, "ScriptBtn", QStringLiteral("{ }"), frsScriptHint);
    ScriptBtn->setCheckable(true);
    ScriptBtn->setChecked(true);
    CutBtn = Button(Panel1, "CutBtn", QStringLiteral("\u2702"), frsCutHint);
    CopyBtn = Button(Panel1, "CopyBtn", QStringLiteral("\u2750"), frsCopyHint);
    PasteBtn = Button(Panel1, "PasteBtn", QStringLiteral("\u2398"), frsPasteHint);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(2);
    // Neither pane can be dragged down to nothing.
    Splitter->setChildrenCollapsible(false);
    MemoPanel = new QWidget(Splitter);
    MemoPanel->setObjectName(QStringLiteral("MemoPanel"));
    auto* memoLayout = new QVBoxLayout(MemoPanel);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    M1 = new QPlainTextEdit(MemoPanel);
    M1->setObjectName(QStringLiteral("M1"));
    // Unwrapped, which matches the unchecked WordWrapBtn.
    M1->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoLayout->addWidget(M1);
    ScriptPanel = new QWidget(Splitter);
    ScriptPanel->setObjectName(QStringLiteral("ScriptPanel"));
    auto* scriptLayout = new QVBoxLayout(ScriptPanel);
    scriptLayout->setContentsMargins(0, 0, 0, 0);
    scriptLayout->setSpacing(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Splitter, 1);

    connect(OkBtn, &QToolButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QToolButton::clicked, this, &QDialog::reject);
    connect(WordWrapBtn, &QToolButton::toggled, this, [this](bool on) {
        M1->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    connect(ScriptBtn, &QToolButton::toggled, this, [this] { LayoutPanes(); });
    connect(InsExprBtn, &QToolButton::clicked, this, [this] {
        // A cancelled choice returns empty text, which InsertIntoActive ignores.
        if (const auto& choose = DesignerEditorHooks().ChooseExpression) InsertIntoActive(choose());
    });
    connect(InsDBBtn, &QToolButton::clicked, this, [this] {
        if (TfrReportDesigner* designer = ActiveDesigner())
            InsertIntoActive(designer->ChooseDBField());
    });
    // Clipboard commands go to whichever pane last had focus, as tracked in eventFilter.
    const auto clipboard = [this](int command) {
        if (activePane_ == M1)
            Apply(M1, command);
        else
            ScriptClipboard(command);
    };
    connect(CutBtn, &QToolButton::clicked, this, [clipboard] { clipboard(0); });
    connect(CopyBtn, &QToolButton::clicked, this, [clipboard] { clipboard(1); });
    connect(PasteBtn, &QToolButton::clicked, this, [clipboard] { clipboard(2); });
    // The filter tracks focus and handles the keys in eventFilter.
    M1->installEventFilter(this);
}

// The script pane exists only once the subclass has built it, so its filter is installed here
// rather than in the base constructor.
void TfrEditorFormBase::Finish(QWidget* scriptPane) {
    scriptPane->installEventFilter(this);
    activePane_ = M1;
}

// Every byte up to 32 is dropped, so the "begin", "  ", "end" skeleton, or "BEGIN END" on one
// line, packs to "beginend" and counts as no script. CP936 bytes read unsigned are above 127 and
// are kept.
bool TfrEditorFormBase::ScriptIsEmpty(const std::vector<std::string>& lines) const {
    std::string packed;
    for (const std::string& line : lines)
        for (char c : line)
            if (static_cast<unsigned char>(c) > 32) packed += c;
    return packed.empty() || rtl::SameText(packed, "beginend");
}

void TfrEditorFormBase::Load(TfrView& view) {
    view_ = &view;
    const settings::TRegIniFile store;
    ui::RestoreFormPosition(store, *this, objectName());
    // Controls and bands get only the script pane.
    hasTextPane_ = !(dynamic_cast<TfrControl*>(&view) || view.TypeCode == gtBand);

    M1->setPlainText(JoinLines(view.Memo));
    std::vector<std::string> script;
    for (int i = 0; i < view.BeforePrintScript.Count(); ++i)
        script.push_back(view.BeforePrintScript[i]);
    // A view without a script starts with a skeleton, which ScriptIsEmpty treats as empty, so
    // saving it stores nothing.
    if (script.empty()) script = {"begin", "  ", "end"};
    SetScriptLines(script);
    ClearScriptErrors();

    QFont text(
        store.ReadString(kDesignerSection, QStringLiteral("TextFontName"), QStringLiteral("Arial")),
        store.ReadInteger(kDesignerSection, QStringLiteral("TextFontSize"), 10));
    // A memo view, when the setting allows it, uses its own font name at size 10.
    if (auto* memo = dynamic_cast<TfrMemoView*>(&view);
        memo && store.ReadBool(kDesignerSection, QStringLiteral("UseDefaultFont"), true))
        text = QFont(text::Cp936ToQString(memo->Font.Name), 10);
    M1->setFont(text);
    SetScriptFont(QFont(store.ReadString(kDesignerSection, QStringLiteral("ScriptFontName"),
                                         QStringLiteral("Courier New")),
                        store.ReadInteger(kDesignerSection, QStringLiteral("ScriptFontSize"), 10)));

    M1->setReadOnly(view.Restrictions & frrfDontEditMemo);
    scriptReadOnly_ = view.Restrictions & frrfDontEditScript;
    SetScriptReadOnly(scriptReadOnly_);

    {
        // Blocked so that toggled does not lay out the panes before the enabled states are set;
        // LayoutPanes then runs once. Without a memo pane the script is always shown.
        const QSignalBlocker quiet(ScriptBtn);
        ScriptBtn->setChecked(hasTextPane_ ? ShowScript() : true);
    }
    ScriptBtn->setEnabled(hasTextPane_);
    WordWrapBtn->setEnabled(hasTextPane_);
    LayoutPanes();
    activePane_ = hasTextPane_ ? static_cast<QWidget*>(M1) : ScriptPane();
    M1->moveCursor(QTextCursor::Start);
    M1->ensureCursorVisible();
    activePane_->setFocus();
}

void TfrEditorFormBase::LayoutPanes() {
    MemoPanel->setVisible(hasTextPane_);
    const bool script = !hasTextPane_ || ScriptBtn->isChecked();
    ScriptPanel->setVisible(script);
    if (hasTextPane_ && script) {
        const settings::TRegIniFile store;
        // Before the first show the splitter may have no height, so the window height less the
        // tool bar is used.
        const int total = Splitter->height() > 0 ? Splitter->height() : height() - 33;
        // The saved split is kept between 20 and the total less 40; the second pane gets the rest
        // less the 2-pixel handle. For example, with a total of 417 and 500 saved, the split is
        // 377 and the second pane 38.
        const int pos = std::clamp(
            store.ReadInteger(kDesignerSection, QStringLiteral("SplitterPos"), total / 2), 20,
            std::max(20, total - 40));
        Splitter->setSizes({pos, std::max(20, total - pos - 2)});
    }
}

void TfrEditorFormBase::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A script pane taller than the window allows takes half of it.
    if (hasTextPane_ && ScriptPanel->isVisible() && ScriptPanel->height() > height() - 40) {
        const int total = Splitter->height();
        // Odd totals give the extra pixel to the second pane: 401 splits into 200 and 201.
        Splitter->setSizes({total / 2, total - total / 2});
    }
}

void TfrEditorFormBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activateWindow();
    // Focus goes to the pane chosen in Load.
    if (activePane_) activePane_->setFocus();
}

void TfrEditorFormBase::InsertIntoActive(const std::string& text) {
    // Empty text inserts nothing and leaves the focus where it is.
    if (text.empty()) return;
    if (activePane_ == M1) {
        // A read-only memo still gets the focus, but nothing is inserted.
        if (!M1->isReadOnly()) M1->insertPlainText(text::Cp936ToQString(text));
        M1->setFocus();
    } else {
        InsertIntoScript(text);
        ScriptPane()->setFocus();
    }
}

void TfrEditorFormBase::OkBtnClick() {
    // A script the operator may not change is saved as it is: refusing it
    // would keep the memo text from being saved too.
    const std::vector<std::string> lines = ScriptLines();
    // An empty or skeleton script is not checked.
    if (!scriptReadOnly_ && !ScriptIsEmpty(lines)) {
        rtl::TStringList source, code, errors;
        for (const std::string& l : lines) source.Add(l);
        frGlobals().Interpreter.PrepareScript(source, code, errors);
        if (errors.Count() > 0) {
            int line = 1, column = 1;
            frScriptErrorPlace(errors[0], line, column);
            ShowScriptErrors(errors, line, column);
            return;
        }
    }
    accept();
}

void TfrEditorFormBase::Save() {
    if (!view_) return;
    TfrView& v = *view_;
    // The undo record is taken before the view changes.
    if (const auto& record = DesignerEditorHooks().RecordEditUndo) record();
    if (hasTextPane_) {
        WordWrapBtn->setChecked(false);
        v.Memo.Clear();
        // An emptied memo stores no lines rather than one empty line.
        if (!M1->toPlainText().isEmpty())
            for (const std::string& line : Cp936Lines(M1->toPlainText())) v.Memo.Add(line);
    }
    const std::vector<std::string> lines = ScriptLines();
    v.BeforePrintScript.Clear();
    // An empty or skeleton script is stored as no lines at all.
    if (!ScriptIsEmpty(lines))
        for (const std::string& line : lines) v.BeforePrintScript.Add(line);
}

int TfrEditorFormBase::ShowEditor(TfrView& view) {
    Load(view);
    const int result = exec();
    if (result == QDialog::Accepted) Save();
    // These settings are written whether the dialog was accepted or cancelled.
    settings::TRegIniFile store;
    if (hasTextPane_) {
        ShowScript() = ScriptBtn->isChecked();
        if (ScriptPanel->isVisible())
            store.WriteInteger(kDesignerSection, QStringLiteral("SplitterPos"),
                               Splitter->sizes().value(0));
    }
    ui::SaveFormPosition(store, *this, objectName());
    // From here on, Save and the Tag button do nothing until the next Load.
    view_ = nullptr;
    return result;
}

bool TfrEditorFormBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == M1) activePane_ = M1;
        if (watched == ScriptPane()) activePane_ = ScriptPane();
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked off, so the keypad Enter counts as well.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            mods == Qt::ControlModifier) {
            OkBtnClick();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // An unmodified Insert opens the field chooser, so the pane never sees it.
        if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            InsDBBtn->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- With the highlighting script pane ---------------------------------------------------

TfrEditorForm::TfrEditorForm(QWidget* parent)
    : TfrEditorFormBase(parent, QStringLiteral("TfrEditorForm")) {
    EditTag = Button(Panel1, "EditTag", QStringLiteral("Tag"), frsEditTagHint);
    // The stretch goes after the last button, keeping the buttons to the left.
    static_cast<QHBoxLayout*>(Panel1->layout())->addStretch(1);
    M2 = new TfrSyntaxMemo(ScriptPanel);
    ScriptPanel->layout()->addWidget(M2);
    connect(EditTag, &QToolButton::clicked, this, [this] {
        if (view_ && DesignerEditorHooks().EditTagHook) DesignerEditorHooks().EditTagHook(*view_);
    });
    Finish(M2);
}

std::vector<std::string> TfrEditorForm::ScriptLines() const {
    return M2->Lines();
}
void TfrEditorForm::SetScriptLines(const std::vector<std::string>& lines) {
    M2->SetLines(lines);
}
void TfrEditorForm::SetScriptReadOnly(bool readOnly) {
    M2->SetReadOnly(readOnly);
}
void TfrEditorForm::SetScriptFont(const QFont& font) {
    M2->SetMemoFont(font);
}
void TfrEditorForm::InsertIntoScript(const std::string& text) {
    M2->InsertText(text);
}
void TfrEditorForm::ScriptClipboard(int command) {
    if (command == 0)
        M2->CutToClipboard();
    else if (command == 1)
        M2->CopyToClipboard();
    else
        M2->PasteFromClipboard();
}
void TfrEditorForm::ShowScriptErrors(const rtl::TStringList& errors, int line, int column) {
    M2->setFocus();
    // The column is passed before the line.
    M2->SetCaretPos(column, line);
    M2->SetMessage(errors[0]);
}
void TfrEditorForm::ClearScriptErrors() {
    M2->SetMessage({});
}
QWidget* TfrEditorForm::ScriptPane() const {
    return M2;
}
// One flag shared by every window of this class, remembered between uses and starting as true.
bool& TfrEditorForm::ShowScript() {
    static bool shown = true;
    return shown;
}

// --- With the plain script pane ---------------------------------------------------------------

TfrEditorForm1::TfrEditorForm1(QWidget* parent)
    : TfrEditorFormBase(parent, QStringLiteral("TfrEditorForm1")) {
    static_cast<QHBoxLayout*>(Panel1->layout())->addStretch(1);
    M2 = new QPlainTextEdit(ScriptPanel);
    M2->setObjectName(QStringLiteral("M2"));
    M2->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A one-line error strip below the script pane, painted in the base colour.
    ErrorPanel = new QLabel(ScriptPanel);
    ErrorPanel->setObjectName(QStringLiteral("ErrorPanel"));
    ErrorPanel->setFixedHeight(18);
    ErrorPanel->setAutoFillBackground(true);
    QPalette pal = ErrorPanel->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    ErrorPanel->setPalette(pal);
    ScriptPanel->layout()->addWidget(M2);
    ScriptPanel->layout()->addWidget(ErrorPanel);
    Finish(M2);
}

std::vector<std::string> TfrEditorForm1::ScriptLines() const {
    return Cp936Lines(M2->toPlainText());
}
void TfrEditorForm1::SetScriptLines(const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& l : lines) list << text::Cp936ToQString(l);
    M2->setPlainText(list.join(QLatin1Char('\n')));
}
void TfrEditorForm1::SetScriptReadOnly(bool readOnly) {
    M2->setReadOnly(readOnly);
}
void TfrEditorForm1::SetScriptFont(const QFont& font) {
    M2->setFont(font);
}
void TfrEditorForm1::InsertIntoScript(const std::string& text) {
    if (!M2->isReadOnly()) M2->insertPlainText(text::Cp936ToQString(text));
}
void TfrEditorForm1::ScriptClipboard(int command) {
    Apply(M2, command);
}
void TfrEditorForm1::ShowScriptErrors(const rtl::TStringList& errors, int line, int column) {
    QStringList all;
    for (int i = 0; i < errors.Count(); ++i) all << text::Cp936ToQString(errors[i]);
    ErrorPanel->setText(QStringLiteral(" ") + all.join(QLatin1Char(' ')));
    // The column counts bytes of the line as stored; the pane counts characters.
    const QTextBlock block = M2->document()->findBlockByNumber(std::max(0, line - 1));
    int offset = block.position();
    if (block.isValid()) {
        const std::string bytes = text::QStringToCp936(block.text());
        const std::size_t before = std::min<std::size_t>(std::max(0, column - 1), bytes.size());
        offset += static_cast<int>(text::Cp936ToQString(bytes.substr(0, before)).size());
    }
    QTextCursor cursor = M2->textCursor();
    // The document's character count includes the final separator, so the caret is kept before it.
    cursor.setPosition(std::min(offset, M2->document()->characterCount() - 1));
    M2->setTextCursor(cursor);
    M2->ensureCursorVisible();
    M2->setFocus();
}
void TfrEditorForm1::ClearScriptErrors() {
    ErrorPanel->clear();
}
bool TfrEditorForm1::ScriptIsEmpty(const std::vector<std::string>& lines) const {
    // A pane emptied by the operator holds no script either.
    if (std::all_of(lines.begin(), lines.end(),
                    [](const std::string& l) { return rtl::Trim(l).empty(); }))
        return true;
    // Unlike the base test, this one is case-sensitive and accepts only the three-line skeleton,
    // so "BEGIN END" on one line is kept as a script.
    return lines.size() == 3 && rtl::Trim(lines[0]) == "begin" && rtl::Trim(lines[1]).empty() &&
           rtl::Trim(lines[2]) == "end";
}
QWidget* TfrEditorForm1::ScriptPane() const {
    return M2;
}
// Separate from TfrEditorForm's flag, and shared by every window of this class.
bool& TfrEditorForm1::ShowScript() {
    static bool shown = true;
    return shown;
}
