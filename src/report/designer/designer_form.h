#pragma once
// The designer window: the report's pages in tabs, each drawn on the page
// canvas, with the menus, toolbars and status bar of the designer's
// commands: files, pages, the clipboard and undo, formatting, alignment,
// z-order, the grid, the preview and the designer's settings.
//
// Controls carry the names the commands are known by (FileBtn1, C3, Align4,
// Tab1...). Commands are QActions with their glyph and shortcut; a toolbar
// button and a menu item of one command run the same handler. Unavailable
// commands disable their menu items; their toolbar buttons are hidden, or
// disabled when the designer component asks for that.

#include "platform/gdi/colors.h"
#include "report/designer/designer_page.h"
#include "report/designer/designer_settings.h"
#include "report/designer/report_designer.h"
#include "report/designer/undo_buffer.h"
#include "report/model/report.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QComboBox;
class QFrame;
class TfrDock;
class TfrToolBar;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QMenuBar;
class QScrollArea;
class QTabBar;
class QToolButton;
class TfrDesigner;
class TfrDesignerStatusBar;
class TfrInsFieldsForm;
class TfrPositionBox;
class TfrPageForm;
class TfrInspForm;
class TfrTBButton;
class TfrView;
namespace ui {
enum class Answer;
}
namespace settings {
class TRegIniFile;
}

// SelectionKind(): what is selected, and whether the clipboard holds objects.
constexpr int ssBand = 0x1;     // one band
constexpr int ssMemo = 0x2;     // one text object
constexpr int ssOther = 0x4;    // one object of another kind
constexpr int ssMultiple = 0x8; // two or more
constexpr int ssClipboardFull = 0x10;

// DoClick tags of the formatting controls.
enum TfrFormatTag : int {
    tagFrameTop = 1, // FrB1..FrB4: 1 top, 2 left, 3 bottom, 4 right
    tagFrameLeft = 2,
    tagFrameBottom = 3,
    tagFrameRight = 4,
    tagFillColor = 5,  // ClB1
    tagFrameWidth = 6, // C4
    tagFontName = 7,   // C2
    tagFontSize = 8,   // C3
    tagBold = 9,       // FnB1
    tagItalic = 10,    // FnB2
    tagAlignLeft = 11, // AlB1; 12 AlB2 right, 13 AlB3 centre
    tagAlignRight = 12,
    tagAlignCenter = 13,
    tagRotate = 14,     // AlB4
    tagVertAlign = 15,  // AlB5, AlB6, AlB7
    tagFontColor = 17,  // ClB2
    tagUnderline = 18,  // FnB3
    tagFrameColor = 19, // ClB3
    tagFrameAll = 20,   // FrB5
    tagFrameNone = 21,  // FrB6
    tagJustify = 22,    // AlB8
    tagLineStyle = 25,  // frSpeedButton1..6: 25..30
};

class TfrDesignerForm : public TfrReportDesigner {
    Q_OBJECT
public:
    TfrDesignerForm(TfrReport& report, bool isMainDesigner, QWidget* parent = nullptr);
    ~TfrDesignerForm() override;

    // --- The designer interface -------------------------------------------
    bool IsModified() const override;
    void MarkModified(bool value) override;
    void RecordEditUndo() override;
    void RefreshSelection() override;
    void RepaintPage() override;
    void FocusObjectByName(const std::string& name) override;
    std::string ChooseDBField() override;
    std::string ChooseExpression() override;

    // --- State --------------------------------------------------------------
    TfrReport& Report;
    TfrDesignerSettings Settings;
    int CurPage = 0;
    uint8_t PageType = 0; // of the current page: 0 report, 1 dialog
    // The file the report is saved to, or "Untitled" (CP936).
    std::string DocumentName;
    QString CaptionBase;
    TfrUndoBuffer UndoBuffer;
    TfrUndoBuffer RedoBuffer;
    TfrSelectionState Sel;
    TfrDesignerPage* PageView = nullptr;
    // The window a dialog page is designed in, while one is shown.
    TfrPageForm* PageForm = nullptr;

    // The selected objects of the current page, in list order.
    std::vector<TfrView*> SelectedObjects() const;
    int SelectionKind() const;
    // The designer component's options (all defaults without one).
    bool CloseQueryOption() const;
    bool HideDisabledButtonsOption() const;

    // --- Pages --------------------------------------------------------------
    // Shows page n: its kind, the dialog page window, layout, tabs, a clear
    // selection and the bands sorted first.
    void SetCurrentPage(int n);
    void SetPageTitles();
    // The tab caption of page `index`: the sub-report showing it, or "页" n.
    std::string PageTitle(int index) const;
    // Moves page `from` to `to`, renumbering sub-reports (tab drag and drop).
    void MovePage(int from, int to);
    void PgB1Click(); // add page
    void PgB2Click(); // delete page
    void PgB3Click(); // page options
    void PgB4Click(); // add dialog form

    // --- Files --------------------------------------------------------------
    // Asks whether to save a modified report: false when the command must
    // stop (Cancel, or a save that did not succeed).
    bool CheckModified();
    void FileBtn1Click(); // new report
    void N23Click();      // new report from a template
    void FileBtn2Click(); // open
    bool FileBtn3Click(); // save; true when saved
    bool N20Click();      // save as; true when saved
    void FileBtn4Click(); // preview
    void ExitBClick();
    void N42Click(); // data dictionary
    void N8Click();  // report options
    void N14Click(); // designer options
    void N34Click(); // about

    // --- Edit ---------------------------------------------------------------
    void UndoBClick();
    void RedoBClick();
    void CutBClick();
    void CopyBClick();
    void PstBClick();
    void N5Click(); // delete
    void SelAllBClick();
    // Edit...: the editor of the one selected object.
    void ShowObjectEditor();
    // Records an undo step for `objects` (the selected ones by default).
    void AddUndoAction(TfrUndoAction action);
    void AddUndoAction(TfrUndoAction action, const std::vector<TfrView*>& objects);
    void ClearUndoBuffer();
    void ClearRedoBuffer();

    // --- Formatting and arrangement -----------------------------------------
    // The formatting command of a control's tag, from the controls' state.
    void DoClick(int tag);
    // A colour chosen for the colour button of `tag` (5 fill, 17 font,
    // 19 frame): the button shows it and its command runs.
    void ColorChosen(int tag, gdi::TColor color);
    // A colour button pressed: the colour to choose for its command.
    void ChooseColorFor(int tag);
    void AlignClick(int number); // Align1..Align10
    void ZB1Click();             // bring to front
    void ZB2Click();             // send to back
    void GB1Click();             // grid shown
    void GB2Click();             // grid alignment
    void GB3Click();             // fit to grid
    void HlB1Click();            // highlight

    // --- Toolbars, status bar, keys -----------------------------------------
    // After every selection change: the toolbars show the selection and the
    // commands' availability follows it.
    void SelectionChanged();
    void EnableControls();
    // The availability that depends on the designer, not the selection.
    void SetStaticAvailability();
    void ShowPosition();
    // The status bar's unit name and the selected object's description.
    void UpdateStatus();
    // Pixels as shown in the current units.
    QString UnitsText(int pixels) const;
    bool FormKeyDown(QKeyEvent& event);

    // Installs DesignerEditorHooks' designer services for this window, and
    // takes them away again.
    void InstallEditorHooks();
    void RemoveEditorHooks();
    // The font dialog on the selected text objects.
    void EditFont();

    // --- The object inspector (designer_inspector.cpp) ------------------------
    TfrInspForm* Insp = nullptr;
    // The rows of the selected objects, or of the page when none is.
    void FillInspector();
    // Applies the committed text of row `row` to the selection or the page.
    void InspectorPropertyChanged(int row);
    // F11: the inspector shown, unrolled.
    void ShowInspector();
    // The memo editor ("SyntaxHighlight" picks which) on a view; on OK the
    // object is redrawn.
    int OpenMemoEditor(TfrView& view);
    // A size in pixels as the inspector shows it, and back: the designer's
    // units on a report page, pixels on a dialog page.
    double PixelsToUnits(double pixels) const;
    double UnitsToPixels(double value) const;

    // --- The DB-fields window (main designer only) ---------------------------
    // Made, or unrolled, and given the focus.
    void ShowFieldsWindow();
    // Closed and freed.
    void HideFieldsWindow();
    // Its lists filled again (after New, Open, the dictionary editor).
    void RefreshFieldsWindow();
    // The DB-fields window and the inspector stacked over the canvas area
    // when they overlap across (after either rolls up or down).
    void StackToolWindows();
    QPointer<TfrInsFieldsForm> FieldsForm;

    // --- Controls -----------------------------------------------------------
    QMenuBar* MainMenu = nullptr;
    TfrDock* Dock1 = nullptr;     // top
    TfrDock* Dock2 = nullptr;     // left
    TfrDock* Dock3 = nullptr;     // bottom
    TfrDock* Dock4 = nullptr;     // right
    TfrToolBar* Panel1 = nullptr; // frame
    TfrToolBar* Panel2 = nullptr; // standard
    TfrToolBar* Panel3 = nullptr; // text
    TfrToolBar* Panel4 = nullptr; // objects
    TfrToolBar* Panel5 = nullptr; // alignment
    TfrToolBar* Panel6 = nullptr; // extra tools
    QTabBar* Tab1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    TfrDesignerStatusBar* StatusBar1 = nullptr;
    TfrPositionBox* PBox1 = nullptr;
    QMenu* Popup1 = nullptr; // the canvas menu
    QMenu* Popup2 = nullptr; // the page tabs' menu
    QFrame* LinePanel = nullptr;

    QToolButton *FileBtn1, *FileBtn2, *FileBtn3, *FileBtn4;
    QToolButton *CutB, *CopyB, *PstB, *UndoB, *RedoB, *SelAllB;
    QToolButton *ZB1, *ZB2, *PgB1, *PgB2, *PgB3, *PgB4;
    QToolButton *GB1, *GB2, *GB3, *HelpBtn, *ExitB;
    QComboBox *C2, *C3, *C4;
    QToolButton *FnB1, *FnB2, *FnB3, *ClB1, *ClB2, *ClB3, *HlB1;
    QToolButton *AlB1, *AlB2, *AlB3, *AlB4, *AlB5, *AlB6, *AlB7, *AlB8;
    QToolButton *FrB1, *FrB2, *FrB3, *FrB4, *FrB5, *FrB6, *StB1;
    QToolButton* frSpeedButton[6];
    QToolButton *OB1, *OB2, *OB3, *OB4, *OB5, *OB6;
    QToolButton* Align[10];
    std::vector<QToolButton*> AddInButtons;
    QToolButton* InsertFieldsBtn = nullptr;

    // A command's menu item (or items) and toolbar button.
    struct Command {
        std::vector<QAction*> Items;
        QWidget* Button = nullptr;
    };
    // Commands by the name of their first control (FileBtn1, N20, ...).
    std::map<QString, Command> Commands;
    QAction* Item(const QString& name) const;

    // The colour each colour button shows (fill, font, frame).
    gdi::TColor FillColor = gdi::clNone;
    gdi::TColor FontColor = gdi::clBlack;
    gdi::TColor FrameColor = gdi::clBlack;

protected:
    void showEvent(QShowEvent* event) override;
    // Every way of closing (the close button, Exit, the window's close box)
    // comes here: a modified report asks first.
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Creation, in designer_form.cpp.
    void CreateControls();
    void CreateMenus();
    void CreateToolbars();
    // On a toolbar, or in a laid-out panel.
    TfrTBButton* AddButton(QWidget* bar, const char* name, int hint, bool checkable = false);
    // Buttons that latch like radio buttons: one down at a time, and it stays
    // down when clicked again.
    void LatchAsOne(const std::vector<QToolButton*>& buttons);
    // A menu item of the command named `command` (default: the button's
    // name, else the item's own).
    QAction* AddItem(QMenu* menu, const char* name, int caption, const QKeySequence& shortcut,
                     const std::function<void()>& run, QWidget* button = nullptr,
                     const char* command = nullptr);
    void Connect(QToolButton* button, const std::function<void()>& run);
    void FormShow();
    void MakeFieldsWindow();
    // The close query: false keeps the window open; may turn `result` into
    // a cancel (the operator chose not to save).
    bool FormCloseQuery(int& result);
    void LoadSettings();
    void SaveSettings();
    void ApplySettings();

    // Commands, in designer_commands.cpp.
    void SetControlEnabled(const QString& name, bool enabled);
    void SetControlEnabled(QWidget* control, bool enabled);
    void ShowSelectionState();
    void ApplyToSelection(const std::function<void(TfrView&)>& change, bool textOnly);
    TfrView* ReferenceObject() const;
    void PackBand(bool left);
    // Tab1's mouse: dragging a tab onto another moves its page; the right
    // button opens Popup2.
    bool TabMouseEvent(QMouseEvent& event);
    void Popup1Popup();
    void ShowCanvasMenu(const QPoint& globalPos);

    // The inspector's creation and its settings, in designer_inspector.cpp.
    void CreateInspector();
    void SaveInspectorSettings(settings::TRegIniFile& store);
    void ApplyPageProperty(const std::string& name, const rtl::TVariant& value);
    void ApplyObjectProperty(const std::string& name, const rtl::TVariant& value);

    // Pages and files, in designer_pages.cpp and designer_files.cpp.
    void ShowPageForm(bool show);
    // Writes the template where the host wants it (SavePathFor); the
    // document is that file from then on. False after showing the failure.
    bool SaveTemplateTo(const std::string& fileName);
    // "保存变动 到 <name>?" with Yes, No and Cancel.
    ui::Answer AskSaveChanges();
    void ReportSaveError(const std::exception& error);
    void OpenedReport(const std::string& name);
    void UpdateCaption();

    friend class TfrDesignerPage;

    bool shownOnce_ = false;
    bool busy_ = false;           // toolbar controls are being set: their changes are no commands
    int colorTag_ = 0;            // the colour button whose colour is being chosen
    QPointer<QWidget> keyTarget_; // the receiver of the key being previewed
    int dragTab_ = -1;            // the tab pressed, while it may be dragged
    bool tabDragged_ = false;
    bool loadedWithMissingClasses_ = false;
    int lastButtonGroup_ = 0;    // the latching groups of the toolbar buttons
    bool holdInspector_ = false; // a page switch of a page property: rows stay
};

// The designer's status bar: three panels (units, position and size, the
// selected object) with the position painted over the second.
class TfrDesignerStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TfrDesignerStatusBar(QWidget* parent);
    static constexpr int kPanelWidths[3] = {75, 230, 50};
    QString Panels[3];
    void SetPanel(int index, const QString& text);
    // A press on the units panel, then a double-click there: the units cycle.
    std::function<void()> OnUnitsDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool pressedOnUnits_ = false;
};

// The paint box over the status bar's second panel: the position and size
// of what is selected or drawn, with their icons, and a scale in percent.
class TfrPositionBox : public QWidget {
    Q_OBJECT
public:
    explicit TfrPositionBox(QWidget* parent) : QWidget(parent) {}
    QString Position; // at x = 20
    QString Size;     // at x = 110
    QString Percent;  // at x = 170
    bool ShowSizeIcon = false;
    void Clear() {
        Position.clear();
        Size.clear();
        Percent.clear();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Creates the designer for the report and shows it modally (the main
// designer of a whole report, or of one built page); returns its result.
int ShowDesignerForm(TfrReport& report, bool isMainDesigner, bool* changed = nullptr);
