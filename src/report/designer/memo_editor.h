#pragma once
// The memo editor: an object's text (M1) and its script (M2) in one modal
// window. TfrEditorForm's script pane is the highlighting TfrSyntaxMemo,
// TfrEditorForm1's a plain edit with an error line; the designer setting
// "SyntaxHighlight" picks one. Bands and dialog controls (a page's script
// comes as one) show the script pane only.

#include "platform/rtl/string_list.h"

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class TfrSyntaxMemo;
class TfrView;

class TfrEditorFormBase : public QDialog {
    Q_OBJECT
public:
    // Shows the editor for `view` modally; on OK the view has the texts.
    int ShowEditor(TfrView& view);
    // The steps of ShowEditor, apart for those driving the window themselves.
    void Load(TfrView& view);
    void Save();

    // Checks the script and closes with OK when it compiles (or cannot be
    // changed); otherwise the first error is shown at its place.
    void OkBtnClick();
    bool HasTextPane() const { return hasTextPane_; }

    QWidget* Panel1 = nullptr;
    QToolButton *OkBtn, *CancelBtn, *InsExprBtn, *InsDBBtn, *WordWrapBtn, *ScriptBtn;
    QToolButton *CutBtn, *CopyBtn, *PasteBtn;
    QSplitter* Splitter = nullptr;
    QWidget* MemoPanel = nullptr;
    QWidget* ScriptPanel = nullptr;
    QPlainTextEdit* M1 = nullptr;

protected:
    TfrEditorFormBase(QWidget* parent, const QString& name);
    // Adds the script pane's widget below the splitter and the buttons.
    void Finish(QWidget* scriptPane);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    virtual std::vector<std::string> ScriptLines() const = 0;
    virtual void SetScriptLines(const std::vector<std::string>& lines) = 0;
    virtual void SetScriptReadOnly(bool readOnly) = 0;
    virtual void SetScriptFont(const QFont& font) = 0;
    virtual void InsertIntoScript(const std::string& text) = 0;
    virtual void ScriptClipboard(int command) = 0; // 0 cut, 1 copy, 2 paste
    // Shows the check's errors, the caret at the first one's line and byte column.
    virtual void ShowScriptErrors(const rtl::TStringList& errors, int line, int column) = 0;
    virtual void ClearScriptErrors() = 0;
    // A script that counts as none.
    virtual bool ScriptIsEmpty(const std::vector<std::string>& lines) const;
    virtual QWidget* ScriptPane() const = 0;
    // The show-script flag, remembered between uses of the same window.
    virtual bool& ShowScript() = 0;

    TfrView* view_ = nullptr;
    bool scriptReadOnly_ = false;

private:
    void InsertIntoActive(const std::string& text);
    void LayoutPanes();

    bool hasTextPane_ = true;
    QWidget* activePane_ = nullptr;
};

class TfrEditorForm : public TfrEditorFormBase {
    Q_OBJECT
public:
    explicit TfrEditorForm(QWidget* parent = nullptr);
    TfrSyntaxMemo* M2 = nullptr;
    QToolButton* EditTag = nullptr;

protected:
    std::vector<std::string> ScriptLines() const override;
    void SetScriptLines(const std::vector<std::string>& lines) override;
    void SetScriptReadOnly(bool readOnly) override;
    void SetScriptFont(const QFont& font) override;
    void InsertIntoScript(const std::string& text) override;
    void ScriptClipboard(int command) override;
    void ShowScriptErrors(const rtl::TStringList& errors, int line, int column) override;
    void ClearScriptErrors() override;
    QWidget* ScriptPane() const override;
    bool& ShowScript() override;
};

class TfrEditorForm1 : public TfrEditorFormBase {
    Q_OBJECT
public:
    explicit TfrEditorForm1(QWidget* parent = nullptr);
    QPlainTextEdit* M2 = nullptr;
    QLabel* ErrorPanel = nullptr;

protected:
    std::vector<std::string> ScriptLines() const override;
    void SetScriptLines(const std::vector<std::string>& lines) override;
    void SetScriptReadOnly(bool readOnly) override;
    void SetScriptFont(const QFont& font) override;
    void InsertIntoScript(const std::string& text) override;
    void ScriptClipboard(int command) override;
    void ShowScriptErrors(const rtl::TStringList& errors, int line, int column) override;
    void ClearScriptErrors() override;
    bool ScriptIsEmpty(const std::vector<std::string>& lines) const override;
    QWidget* ScriptPane() const override;
    bool& ShowScript() override;
};

// The line and byte column of a check error "Line n/c: ..."; false when the
// text has no such place.
bool frScriptErrorPlace(const std::string& error, int& line, int& column);
