// The designer window's creation, layout, menus and toolbars, showing and
// closing, settings, the key preview and the designer services it installs.

#include "report/designer/designer_form.h"

#include "platform/rtl/sysutils.h"
#include "platform/settings/settings_store.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_position.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/designer/designer_component.h"
#include "report/designer/designer_glyphs.h"
#include "report/designer/dock.h"
#include "report/designer/ins_fields_form.h"
#include "report/designer/inspector_form.h"
#include "report/designer/page_form.h"
#include "report/designer/toolbar.h"
#include "report/designer/toolbar_items.h"
#include "report/designer/toolbar_position.h"
#include "report/model/object_registry.h"
#include "report/model/page.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QWhatsThis>

namespace {

// Fetches the string with the given identifier from the resources and converts it from the CP936
// code page to a QString. Every caption, hint and menu title of this form goes through here.
QString Res(int identifier) {
    return text::Cp936ToQString(LoadResourceString(identifier));
}

// Menu bar titles.
constexpr int frsFileMenu = 53154;
constexpr int frsEditMenu = 53163;
constexpr int frsToolsMenu = 53176;

// Menu item captions and toolbar hints.
constexpr int frsNewReportHint = 53087, frsOpenHint = 53088, frsSaveHint = 53089;
constexpr int frsPreviewHint = 53090, frsCutHint = 53091, frsCopyHint = 53092;
constexpr int frsPasteHint = 53093, frsUndoHint = 53094, frsRedoHint = 53095;
constexpr int frsBringToFrontHint = 53096, frsSendToBackHint = 53097, frsSelectAllHint = 53098;
constexpr int frsAddPageHint = 53099, frsDeletePageHint = 53100, frsPageOptionsHint = 53101;
constexpr int frsGridHint = 53102, frsGridAlignHint = 53103, frsFitGridHint = 53104;
constexpr int frsNewItem = 53155, frsOpenItem = 53156, frsSaveItem = 53157;
constexpr int frsDictionaryItem = 53158, frsReportOptionsItem = 53159, frsPageOptionsItem = 53160;
constexpr int frsPreviewItem = 53161, frsExitItem = 53162, frsUndoItem = 53164;
constexpr int frsRedoItem = 53165, frsCutItem = 53166, frsCopyItem = 53167;
constexpr int frsPasteItem = 53168, frsDeleteItem = 53169, frsSelectAllItem = 53170;
constexpr int frsEditItem = 53171, frsAddPageItem = 53172, frsDeletePageItem = 53173;
constexpr int frsBringToFrontItem = 53174, frsSendToBackItem = 53175, frsToolbarsItem = 53177;
constexpr int frsToolsItem = 53178, frsOptionsItem = 53179, frsFrameBarItem = 53180;
constexpr int frsStandardBarItem = 53181, frsTextBarItem = 53182, frsObjectsBarItem = 53183;
constexpr int frsInspectorItem = 53184, frsAlignBarItem = 53185, frsToolsBarItem = 53186;
constexpr int frsAboutItem = 53187, frsSaveAsItem = 53188, frsHelpContentsItem = 53189;
constexpr int frsHelpToolItem = 53190, frsLineStyleHint = 53191, frsAddDialogItem = 53192;
constexpr int frsAddDialogHint = 53193, frsPopupCutItem = 53148, frsPopupCopyItem = 53149;
constexpr int frsPopupPasteItem = 53150, frsPopupDeleteItem = 53151;
constexpr int frsPopupSelectAllItem = 53152, frsPopupEditItem = 53153;
constexpr int frsHelpHint = 53032, frsFieldsWindowItem = 53450;
constexpr int frsAlignLeftHint = 53107, frsAlignRightHint = 53108, frsAlignCenterHint = 53109;
constexpr int frsRotateHint = 53110, frsVertCenterHint = 53111, frsAlignTopHint = 53112;
constexpr int frsAlignBottomHint = 53113, frsJustifyHint = 53114, frsBoldHint = 53115;
constexpr int frsItalicHint = 53116, frsUnderlineHint = 53117, frsFontColorHint = 53118;
constexpr int frsHighlightHint = 53119, frsFontSizeHint = 53120, frsFontNameHint = 53121;
constexpr int frsFrameTopHint = 53122, frsFrameLeftHint = 53123, frsFrameBottomHint = 53124;
constexpr int frsFrameRightHint = 53125, frsFrameAllHint = 53126, frsFrameNoneHint = 53127;
constexpr int frsFillColorHint = 53128, frsFrameColorHint = 53129, frsFrameWidthHint = 53130;
constexpr int frsSelectToolHint = 53132, frsTextToolHint = 53133, frsBandToolHint = 53134;
constexpr int frsPictureToolHint = 53135, frsSubReportToolHint = 53136, frsLineToolHint = 53137;

// Used as the side of each square toolbar button and as the height of the toolbar combo boxes. The
// docking code further down assumes toolbar rows that are 26 pixels high.
constexpr int kButtonSize = 22;

// C3 lists these in this order. The box is editable with NoInsert, so a size the operator types is
// applied but never added to the list.
const char* const kFontSizes[] = {"5",  "6",  "7",  "8",  "9",  "10", "11", "12", "14", "16",
                                  "18", "20", "22", "24", "26", "28", "36", "48", "72"};
// C4 lists these entries as strings, exactly as written here. The Ctrl+digit keys in FormKeyDown
// look entries up by the digit's text.
const char* const kFrameWidths[] = {"0,1", "0,5", "1", "1,5", "2", "3", "4",
                                    "5",   "6",   "7", "8",   "9", "10"};

// The separator is created with the bar as its parent and is not kept here. It lands after
// whatever was added to the bar before it.
void AddSeparator(TfrToolBar* bar) {
    new TfrTBSeparator(bar);
}

} // namespace

// --- The status bar ---------------------------------------------------------

TfrDesignerStatusBar::TfrDesignerStatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    // The height is fixed at 20 so that the position box, placed at y 3 with a height of 14, fits
    // inside the bar.
    setFixedHeight(20);
}

// Repaints only when the text actually changes, so repeated updates with the same position cost
// nothing. index picks one of the three panels that paintEvent draws.
void TfrDesignerStatusBar::SetPanel(int index, const QString& text) {
    if (Panels[index] == text) return;
    Panels[index] = text;
    update();
}

// Draws the panels from left to right. The first two take their fixed widths; the last takes what
// remains but never less than its own width. For example, in a bar 700 wide whose first two panels
// sum to 300, the last one is max(400, kPanelWidths[2]).
void TfrDesignerStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        const int w = i == 2 ? std::max(width() - x, kPanelWidths[2]) : kPanelWidths[i];
        // Each frame starts 1 pixel in and is 3 narrower than its slot, so neighbouring frames
        // leave a gap. The text is inset a further 3 pixels on the left.
        const QRect panel(x + 1, 2, w - 3, height() - 4);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(panel.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(panel.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, Panels[i]);
        x += w;
    }
}

void TfrDesignerStatusBar::mousePressEvent(QMouseEvent* event) {
    // Records whether the press landed in the first panel, so a double click counts only if it
    // both began and ended there.
    pressedOnUnits_ = event->position().x() < kPanelWidths[0];
}

void TfrDesignerStatusBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Does nothing unless the form has installed a callback; CreateControls sets it to cycle the
    // units.
    if (pressedOnUnits_ && event->position().x() < kPanelWidths[0] && OnUnitsDoubleClick)
        OnUnitsDoubleClick();
}

// --- Creation ---------------------------------------------------------------

TfrDesignerForm::TfrDesignerForm(TfrReport& report, bool isMainDesigner, QWidget* parent)
    : TfrReportDesigner(isMainDesigner, parent), Report(report) {
    // The object name is also the key under which LoadSettings and SaveSettings keep the window
    // position.
    setObjectName(QStringLiteral("TfrDesignerForm"));
    CaptionBase = Res(frsDesignerCaption);
    setWindowTitle(CaptionBase);
    setWindowFlags(Qt::Window);
    // DocumentName stays in the CP936 string form; Res is only used where a QString is needed.
    DocumentName = LoadResourceString(frsUntitled);
    // The order matters. Toolbars go into the docks that CreateControls makes. Menu items take the
    // icons of buttons that CreateToolbars makes and are filed under those buttons' names.
    CreateControls();
    CreateToolbars();
    CreateMenus();
    // The window sees keys before the control that has the focus.
    qApp->installEventFilter(this);
}

TfrDesignerForm::~TfrDesignerForm() {
    qApp->removeEventFilter(this);
    ClearUndoBuffer();
    ClearRedoBuffer();
    // Settings are written back only if FormShow ran, since that is where they were loaded and the
    // editor hooks were installed.
    if (shownOnce_) {
        // Must be recorded before HideFieldsWindow runs, because that call clears FieldsForm.
        if (IsMainDesigner) Settings.FieldsVisible = FieldsForm && FieldsForm->isVisible();
        HideFieldsWindow();
        SaveSettings();
        RemoveEditorHooks();
    }
    // The document is the main designer's; a designer of one built page
    // leaves the report's file name alone.
    if (IsMainDesigner) Report.FileName = DocumentName;
    ShowPageForm(false);
    // The shared active-designer pointer is cleared only if it still points at this form, so
    // another designer's registration is left alone.
    if (ActiveDesigner() == this) ActiveDesigner() = nullptr;
}

// Builds the menu bar, the four docks, the page tabs above the scroll area that holds the page
// canvas, and the status bar with its position box.
void TfrDesignerForm::CreateControls() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Makes one dock for each edge of the window; the toolbars are docked into them later by
    // CreateToolbars.
    const auto makeDock = [this](const char* name, docking::TfrDockAlign align) {
        auto* dock = new TfrDock(this, align);
        dock->setObjectName(QString::fromLatin1(name));
        return dock;
    };
    Dock1 = makeDock("Dock1", docking::TfrDockAlign::Top);
    Dock2 = makeDock("Dock2", docking::TfrDockAlign::Left);
    Dock3 = makeDock("Dock3", docking::TfrDockAlign::Bottom);
    Dock4 = makeDock("Dock4", docking::TfrDockAlign::Right);

    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("Centre"));
    auto* pages = new QVBoxLayout(centre);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    Tab1 = new QTabBar(centre);
    Tab1->setObjectName(QStringLiteral("Tab1"));
    Tab1->setUsesScrollButtons(true);
    Tab1->setExpanding(false);
    Tab1->setDrawBase(true);
    // Routes the tab bar's mouse events through eventFilter, which hands them to TabMouseEvent.
    Tab1->installEventFilter(this);
    pages->addWidget(Tab1);
    // index is -1 when the click misses every tab. Clicking the current tab does not reload the
    // page.
    connect(Tab1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index != CurPage) SetCurrentPage(index);
    });

    ScrollBox1 = new QScrollArea(centre);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    // The content widget keeps whatever size it is given, so scroll bars appear when the page is
    // larger than the viewport.
    ScrollBox1->setWidgetResizable(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollContent"));
    content->setAutoFillBackground(false);
    ScrollBox1->setWidget(content);
    // Resizes of the viewport reach eventFilter, which refits report pages to the new size.
    ScrollBox1->viewport()->installEventFilter(this);
    pages->addWidget(ScrollBox1, 1);
    PageView = new TfrDesignerPage(*this, content);

    // The status bar goes into row 3 of the grid that LayOutDocks returns, spanning its three
    // columns.
    QGridLayout* grid = LayOutDocks(*this, *Dock1, *Dock2, *Dock3, *Dock4, *centre);
    grid->setMenuBar(MainMenu);
    StatusBar1 = new TfrDesignerStatusBar(this);
    StatusBar1->OnUnitsDoubleClick = [this] {
        // Cycles the units 0, 1, 2 and back to 0. The status, the inspector and the position are
        // then refreshed so that every shown measure uses the new unit.
        Settings.Units = (Settings.Units + 1) % 3;
        UpdateStatus();
        FillInspector();
        ShowPosition();
    };
    grid->addWidget(StatusBar1, 3, 0, 1, 3);
    // Placed over the second panel: 2 pixels in from its left edge and 4 narrower. Because it is a
    // child of the status bar, it moves with the bar.
    PBox1 = new TfrPositionBox(StatusBar1);
    PBox1->setObjectName(QStringLiteral("PBox1"));
    PBox1->setGeometry(TfrDesignerStatusBar::kPanelWidths[0] + 2, 3,
                       TfrDesignerStatusBar::kPanelWidths[1] - 4, 14);
    PBox1->hide(); // until the first resize
}

// Creates a fixed-size toolbar button, gives it its glyph and hint, adds it to the bar's layout if
// there is one, and registers it as a command under its object name.
TfrTBButton* TfrDesignerForm::AddButton(QWidget* bar, const char* name, int hint, bool checkable) {
    auto* button = new TfrTBButton(bar);
    const QString objectName = QString::fromLatin1(name);
    button->setObjectName(objectName);
    button->setFixedSize(kButtonSize, kButtonSize);
    if (checkable) {
        // A switch of its own; buttons that latch as a set share a group later.
        button->SetGroupIndex(++lastButtonGroup_);
        button->SetAllowAllUp(true);
    }
    // The glyph is looked up by object name, so renaming a button changes its picture.
    SetButtonGlyph(button, DesignerGlyph(objectName));
    // A hint of 0 means the button gets no tooltip and no What's This text.
    if (hint) {
        button->setToolTip(Res(hint));
        button->setWhatsThis(Res(hint));
    }
    // A toolbar places its items itself.
    if (QLayout* layout = bar->layout()) layout->addWidget(button);
    // Every button is a command, with or without a menu item.
    Commands[objectName].Button = button;
    return button;
}

// Gives every listed button one new shared group index. Entries that are not TfrTBButton are
// skipped. The list must not be empty, because front() is read.
void TfrDesignerForm::LatchAsOne(const std::vector<QToolButton*>& buttons) {
    const int group = ++lastButtonGroup_;
    for (QToolButton* b : buttons)
        if (auto* button = qobject_cast<TfrTBButton*>(b)) button->SetGroupIndex(group);
    // One of them stays down: the group takes what its first says.
    if (auto* first = qobject_cast<TfrTBButton*>(buttons.front())) first->SetAllowAllUp(false);
}

void TfrDesignerForm::Connect(QToolButton* button, const std::function<void()>& run) {
    // run is copied into the handler, so the handler stays valid after the caller's callable is
    // gone.
    connect(button, &QToolButton::clicked, this, [run] { run(); });
}

// Creates a menu action with a caption, icon, optional shortcut and handler. It then files the
// action under a command name, beside the button of the same command.
QAction* TfrDesignerForm::AddItem(QMenu* menu, const char* name, int caption,
                                  const QKeySequence& shortcut, const std::function<void()>& run,
                                  QWidget* button, const char* command) {
    auto* action = new QAction(Res(caption), this);
    const QString objectName = QString::fromLatin1(name);
    action->setObjectName(objectName);
    // With a button, the item reuses the button's icon. Without one, the item gets its own glyph
    // by name, if such a glyph exists.
    if (button) {
        // The menu item shows the glyph of the button of the same command.
        if (auto* tool = qobject_cast<QToolButton*>(button)) action->setIcon(tool->icon());
    } else {
        const QImage glyph = DesignerGlyph(objectName);
        if (!glyph.isNull()) action->setIcon(QIcon(QPixmap::fromImage(glyph)));
    }
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // Keys the key preview handles itself only show in the menu.
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    connect(action, &QAction::triggered, this, [run] { run(); });
    menu->addAction(action);
    // The command key is chosen in this order: the explicit command, then the button's name, then
    // the item's own name. So the popup's "N5p" joins "N5", and "miCut" is filed under "CutB"
    // beside the cut button.
    Command& entry = Commands[command  ? QString::fromLatin1(command)
                              : button ? button->objectName()
                                       : objectName];
    entry.Items.push_back(action);
    // Registering the button here keeps the command's button and its items in one entry, even for
    // items added after the button.
    if (button) entry.Button = button;
    return action;
}

// Returns the first item filed under a command, or null when there is no entry or the entry holds
// only a button. For example, Item("FileBtn3") returns the "miSave" action.
QAction* TfrDesignerForm::Item(const QString& name) const {
    const auto it = Commands.find(name);
    return it == Commands.end() || it->second.Items.empty() ? nullptr : it->second.Items.front();
}

// Builds the six toolbars and their buttons and boxes, plus the line-style drop panel and the tool
// group. It wires the formatting controls to DoClick and then docks the bars in rows.
void TfrDesignerForm::CreateToolbars() {
    const auto makeBar = [this](TfrDock* dock, const char* name, int caption) {
        auto* bar = new TfrToolBar(dock);
        bar->setObjectName(QString::fromLatin1(name));
        bar->SetCaption(Res(caption));
        return bar;
    };
    Panel2 = makeBar(Dock1, "Panel2", frsStandardBarCaption);
    Panel3 = makeBar(Dock1, "Panel3", frsTextBarCaption);
    Panel1 = makeBar(Dock1, "Panel1", frsFrameBarCaption);
    Panel6 = makeBar(Dock1, "Panel6", frsToolsBarCaption);
    Panel4 = makeBar(Dock2, "Panel4", frsObjectsBarCaption);
    Panel5 = makeBar(Dock4, "Panel5", frsAlignBarCaption);

    // The standard toolbar.
    FileBtn1 = AddButton(Panel2, "FileBtn1", frsNewReportHint);
    FileBtn2 = AddButton(Panel2, "FileBtn2", frsOpenHint);
    FileBtn3 = AddButton(Panel2, "FileBtn3", frsSaveHint);
    FileBtn4 = AddButton(Panel2, "FileBtn4", frsPreviewHint);
    AddSeparator(Panel2);
    CutB = AddButton(Panel2, "CutB", frsCutHint);
    CopyB = AddButton(Panel2, "CopyB", frsCopyHint);
    PstB = AddButton(Panel2, "PstB", frsPasteHint);
    AddSeparator(Panel2);
    UndoB = AddButton(Panel2, "UndoB", frsUndoHint);
    RedoB = AddButton(Panel2, "RedoB", frsRedoHint);
    AddSeparator(Panel2);
    ZB1 = AddButton(Panel2, "ZB1", frsBringToFrontHint);
    ZB2 = AddButton(Panel2, "ZB2", frsSendToBackHint);
    AddSeparator(Panel2);
    SelAllB = AddButton(Panel2, "SelAllB", frsSelectAllHint);
    AddSeparator(Panel2);
    PgB1 = AddButton(Panel2, "PgB1", frsAddPageHint);
    PgB4 = AddButton(Panel2, "PgB4", frsAddDialogHint);
    PgB2 = AddButton(Panel2, "PgB2", frsDeletePageHint);
    PgB3 = AddButton(Panel2, "PgB3", frsPageOptionsHint);
    AddSeparator(Panel2);
    // GB1 and GB2 each have their own group that allows all-up, so each toggles on and off by
    // itself.
    GB1 = AddButton(Panel2, "GB1", frsGridHint, true);
    GB2 = AddButton(Panel2, "GB2", frsGridAlignHint, true);
    GB3 = AddButton(Panel2, "GB3", frsFitGridHint);
    AddSeparator(Panel2);
    HelpBtn = AddButton(Panel2, "HelpBtn", frsHelpHint);
    ExitB = AddButton(Panel2, "ExitB", frsExitHint);
    // ExitB is the only button that shows a text caption, so it is made wider than the square
    // size.
    ExitB->setText(Res(frsExitCaption));
    ExitB->setFixedWidth(60);
    // The other standard buttons are connected in CreateMenus, next to their menu items.
    Connect(FileBtn1, [this] { FileBtn1Click(); });
    Connect(GB1, [this] { GB1Click(); });
    Connect(GB2, [this] { GB2Click(); });
    Connect(GB3, [this] { GB3Click(); });
    Connect(ExitB, [this] { ExitBClick(); });

    // The text toolbar.
    const auto makeBox = [this](const char* name, int hint, int width) {
        auto* box = new QComboBox(Panel3);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setToolTip(Res(hint));
        box->setFixedSize(width, kButtonSize);
        return box;
    };
    C2 = makeBox("C2", frsFontNameHint, 150);
    // Fills C2 with every font family installed on the system, in the order the font database
    // gives them.
    C2->addItems(QFontDatabase::families());
    C3 = makeBox("C3", frsFontSizeHint, 50);
    for (const char* size : kFontSizes) C3->addItem(QString::fromLatin1(size));
    AddSeparator(Panel3);
    FnB1 = AddButton(Panel3, "FnB1", frsBoldHint, true);
    FnB2 = AddButton(Panel3, "FnB2", frsItalicHint, true);
    FnB3 = AddButton(Panel3, "FnB3", frsUnderlineHint, true);
    AddSeparator(Panel3);
    ClB2 = AddButton(Panel3, "ClB2", frsFontColorHint);
    HlB1 = AddButton(Panel3, "HlB1", frsHighlightHint);
    AddSeparator(Panel3);
    AlB1 = AddButton(Panel3, "AlB1", frsAlignLeftHint, true);
    AlB2 = AddButton(Panel3, "AlB2", frsAlignRightHint, true);
    AlB3 = AddButton(Panel3, "AlB3", frsAlignCenterHint, true);
    AlB8 = AddButton(Panel3, "AlB8", frsJustifyHint, true);
    AddSeparator(Panel3);
    AlB4 = AddButton(Panel3, "AlB4", frsRotateHint, true);
    AddSeparator(Panel3);
    AlB6 = AddButton(Panel3, "AlB6", frsAlignTopHint, true);
    AlB5 = AddButton(Panel3, "AlB5", frsVertCenterHint, true);
    AlB7 = AddButton(Panel3, "AlB7", frsAlignBottomHint, true);
    // Afterwards the horizontal alignment buttons latch as one set and the vertical ones as
    // another. Rotate keeps its own group and toggles alone.
    LatchAsOne({AlB1, AlB2, AlB3, AlB8});
    LatchAsOne({AlB6, AlB5, AlB7});

    // The frame toolbar.
    FrB1 = AddButton(Panel1, "FrB1", frsFrameTopHint, true);
    FrB2 = AddButton(Panel1, "FrB2", frsFrameLeftHint, true);
    FrB3 = AddButton(Panel1, "FrB3", frsFrameBottomHint, true);
    FrB4 = AddButton(Panel1, "FrB4", frsFrameRightHint, true);
    AddSeparator(Panel1);
    // Unlike FrB1 to FrB4, these two are not checkable; each click is a one-off command.
    FrB5 = AddButton(Panel1, "FrB5", frsFrameAllHint);
    FrB6 = AddButton(Panel1, "FrB6", frsFrameNoneHint);
    AddSeparator(Panel1);
    ClB1 = AddButton(Panel1, "ClB1", frsFillColorHint);
    ClB3 = AddButton(Panel1, "ClB3", frsFrameColorHint);
    AddSeparator(Panel1);
    C4 = new QComboBox(Panel1);
    C4->setObjectName(QStringLiteral("C4"));
    C4->setEditable(true);
    C4->setInsertPolicy(QComboBox::NoInsert);
    C4->setToolTip(Res(frsFrameWidthHint));
    C4->setFixedSize(50, kButtonSize);
    for (const char* width : kFrameWidths) C4->addItem(QString::fromLatin1(width));
    StB1 = AddButton(Panel1, "StB1", frsLineStyleHint);

    // The line-style panel StB1 drops down.
    LinePanel = new QFrame(this);
    LinePanel->setObjectName(QStringLiteral("LinePanel"));
    LinePanel->setFrameShape(QFrame::Panel);
    LinePanel->setFrameShadow(QFrame::Raised);
    auto* lineLayout = new QVBoxLayout(LinePanel);
    lineLayout->setContentsMargins(2, 2, 2, 2);
    lineLayout->setSpacing(0);
    LinePanel->setLayout(lineLayout);
    // Makes six buttons named frSpeedButton1 to frSpeedButton6, each taking its glyph from its
    // name. They have no hint.
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = "frSpeedButton" + QByteArray::number(i + 1);
        frSpeedButton[i] = AddButton(LinePanel, name.constData(), 0);
        frSpeedButton[i]->setFixedWidth(40);
        // The panel is hidden before the style is applied. Button i sends tag tagLineStyle + i,
        // for i from 0 to 5.
        Connect(frSpeedButton[i], [this, i] {
            LinePanel->hide();
            DoClick(tagLineStyle + i);
        });
    }
    // The panel is sized once here, so every later show uses this size.
    LinePanel->adjustSize();
    LinePanel->hide();
    Connect(StB1, [this] {
        if (LinePanel->isVisible()) {
            LinePanel->hide();
            return;
        }
        // The panel opens 26 pixels below the top-left corner of StB1, in form coordinates, so it
        // sits just under a button in a 26-pixel row.
        LinePanel->move(StB1->mapTo(this, QPoint(0, 26)));
        LinePanel->raise();
        LinePanel->show();
    });

    // Formatting controls act as their tags say.
    const std::pair<QToolButton*, int> tagged[] = {
        {FrB1, tagFrameTop},  {FrB2, tagFrameLeft}, {FrB3, tagFrameBottom}, {FrB4, tagFrameRight},
        {FrB5, tagFrameAll},  {FrB6, tagFrameNone}, {FnB1, tagBold},        {FnB2, tagItalic},
        {FnB3, tagUnderline}, {AlB1, tagAlignLeft}, {AlB2, tagAlignRight},  {AlB3, tagAlignCenter},
        {AlB8, tagJustify},   {AlB4, tagRotate},    {AlB5, tagVertAlign},   {AlB6, tagVertAlign},
        {AlB7, tagVertAlign}};
    // AlB5, AlB6 and AlB7 all send the same tag. The tag = tag copy is needed because a structured
    // binding cannot be captured by name in a lambda.
    for (const auto& [button, tag] : tagged) Connect(button, [this, tag = tag] { DoClick(tag); });
    // The colour buttons do not apply a colour directly; they open a chooser for the property
    // named by their tag.
    for (const auto& [button, tag] : {std::pair{ClB1, tagFillColor}, std::pair{ClB2, tagFontColor},
                                      std::pair{ClB3, tagFrameColor}})
        Connect(button, [this, tag = tag] { ChooseColorFor(tag); });
    Connect(HlB1, [this] { HlB1Click(); });
    connect(C2, &QComboBox::activated, this, [this] { DoClick(tagFontName); });
    connect(C3, &QComboBox::activated, this, [this] { DoClick(tagFontSize); });
    connect(C4, &QComboBox::activated, this, [this] { DoClick(tagFrameWidth); });

    // The objects toolbar: a radio group of tools.
    OB1 = AddButton(Panel4, "OB1", frsSelectToolHint, true);
    OB2 = AddButton(Panel4, "OB2", frsTextToolHint, true);
    OB3 = AddButton(Panel4, "OB3", frsBandToolHint, true);
    OB4 = AddButton(Panel4, "OB4", frsPictureToolHint, true);
    OB5 = AddButton(Panel4, "OB5", frsSubReportToolHint, true);
    OB6 = AddButton(Panel4, "OB6", frsLineToolHint, true);
    // Group ids identify the tool: 0 to 5 for OB1 to OB6, and 10 onward for registered kinds.
    auto* tools = new QButtonGroup(this);
    tools->setObjectName(QStringLiteral("ObjectTools"));
    int toolTag = 0;
    for (QToolButton* b : {OB1, OB2, OB3, OB4, OB5, OB6}) tools->addButton(b, toolTag++);
    // Registered kinds (the barcode object) follow, tag 10 + their index.
    const auto& addIns = frAddIns();
    for (std::size_t i = 0; i < addIns.size(); ++i) {
        const TfrAddInObjectInfo& info = addIns[i];
        // Registered kinds get buttons named OB10, OB11 and so on, matching their group id.
        const QByteArray name = "OB" + QByteArray::number(static_cast<int>(10 + i));
        TfrTBButton* b = AddButton(Panel4, name.constData(), 0, true);
        if (!info.ButtonBmp.isNull()) SetButtonGlyph(b, info.ButtonBmp);
        int hintId = 0;
        // A hint that parses as a whole number is treated as a resource identifier. Any other hint
        // is shown as its own text, converted from CP936.
        const QString hint = rtl::TryStrToInt(info.ButtonHint, hintId)
                                 ? Res(hintId)
                                 : text::Cp936ToQString(info.ButtonHint);
        b->setToolTip(hint);
        // Kinds marked IsControl still join the group but get no visible button.
        b->setVisible(!info.IsControl);
        tools->addButton(b, static_cast<int>(10 + i));
        AddInButtons.push_back(b);
    }
    std::vector<QToolButton*> allTools = {OB1, OB2, OB3, OB4, OB5, OB6};
    allTools.insert(allTools.end(), AddInButtons.begin(), AddInButtons.end());
    // All tools form one latching set with OB1 first, so exactly one tool stays down.
    LatchAsOne(allTools);
    OB1->setChecked(true);
    // A tool pressed with Shift stays pressed after each insertion.
    connect(tools, &QButtonGroup::idPressed, this, [this](int id) {
        // Holding Shift keeps a tool pressed for repeated insertions, except the select tool (id
        // 0), which never keeps.
        Sel.KeepTool = id != 0 && (QApplication::keyboardModifiers() & Qt::ShiftModifier);
        PageView->HideInsertPreview();
    });

    // The alignment palette.
    for (int n = 0; n < 10; ++n) {
        const QByteArray name = "Align" + QByteArray::number(n + 1);
        Align[n] = AddButton(Panel5, name.constData(), frsAlignHints + n);
        Connect(Align[n], [this, n] { AlignClick(n + 1); });
    }

    // Extra tools: the insert-fields tool in the main designer.
    if (IsMainDesigner) {
        InsertFieldsBtn = AddButton(Panel6, "InsertFieldsBtn", frsInsertDBFieldTool);
        Connect(InsertFieldsBtn, [] {
            if (const auto& tool = DesignerDialogs().InsertFields) tool();
        });
    }
    // Rows of the top dock: the standard toolbar, then text, frame and
    // tools; objects on the left, the alignment palette on the right.
    for (TfrToolBar* bar : {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6}) bar->FitToControls();
    // Keeps the tools bar at least 26 by 26, so it still has a size when it holds no button, as in
    // a designer that is not the main one.
    Panel6->resize(std::max(Panel6->width(), 26), std::max(Panel6->height(), 26));
    Panel2->DockTo(Dock1, 0, 0);
    Panel3->DockTo(Dock1, 0, 26);
    // The second row sits at y 26. For example, if Panel3 is 400 wide and Panel1 is 250, Panel1
    // docks at x 400 and Panel6 at x 650.
    Panel1->DockTo(Dock1, Panel3->width(), 26);
    Panel6->DockTo(Dock1, Panel3->width() + Panel1->width(), 26);
    Panel4->DockTo(Dock2, 0, 0);
    Panel5->DockTo(Dock4, 0, 0);
}

// Builds the File, Edit, Tools and Help menus, the canvas popup and the page-tab popup. Menu items
// share commands with the buttons created earlier.
void TfrDesignerForm::CreateMenus() {
    const bool main = IsMainDesigner;
    QMenu* file = MainMenu->addMenu(Res(frsFileMenu));
    file->setObjectName(QStringLiteral("FileMenu"));
    AddItem(file, "N23", frsNewItem, QKeySequence(Qt::CTRL | Qt::Key_N), [this] { N23Click(); });
    // "N23" has no button, so it is filed under its own name. Its shortcut is widened to the whole
    // window.
    Item(QStringLiteral("N23"))->setShortcutContext(Qt::WindowShortcut);
    // The window-wide context overrides the widget-only context that AddItem set, so Ctrl+O works
    // from anywhere in the designer window.
    AddItem(
        file, "miOpen", frsOpenItem, QKeySequence(Qt::CTRL | Qt::Key_O),
        [this] { FileBtn2Click(); }, FileBtn2)
        ->setShortcutContext(Qt::WindowShortcut);
    // AddItem wires only the menu item, so the button of the same command is connected separately.
    Connect(FileBtn2, [this] { FileBtn2Click(); });
    AddItem(
        file, "miSave", frsSaveItem, QKeySequence(Qt::CTRL | Qt::Key_S),
        [this] { FileBtn3Click(); }, FileBtn3)
        ->setShortcutContext(Qt::WindowShortcut);
    Connect(FileBtn3, [this] { FileBtn3Click(); });
    AddItem(file, "N20", frsSaveAsItem, {}, [this] { N20Click(); });
    file->addSeparator();
    AddItem(file, "N42", frsDictionaryItem, {}, [this] { N42Click(); });
    AddItem(file, "N8", frsReportOptionsItem, {}, [this] { N8Click(); });
    AddItem(
        file, "miPageOptions", frsPageOptionsItem, {}, [this] { PgB3Click(); }, PgB3);
    Connect(PgB3, [this] { PgB3Click(); });
    file->addSeparator();
    AddItem(
        file, "miPreview", frsPreviewItem, QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] { FileBtn4Click(); }, FileBtn4)
        ->setShortcutContext(Qt::WindowShortcut);
    Connect(FileBtn4, [this] { FileBtn4Click(); });
    file->addSeparator();
    AddItem(file, "miExit", frsExitItem, {}, [this] { ExitBClick(); });

    QMenu* edit = MainMenu->addMenu(Res(frsEditMenu));
    edit->setObjectName(QStringLiteral("EditMenu"));
    AddItem(
        edit, "miUndo", frsUndoItem, QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { UndoBClick(); },
        UndoB)
        ->setShortcutContext(Qt::WindowShortcut);
    Connect(UndoB, [this] { UndoBClick(); });
    AddItem(
        edit, "miRedo", frsRedoItem, QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { RedoBClick(); },
        RedoB)
        ->setShortcutContext(Qt::WindowShortcut);
    Connect(RedoB, [this] { RedoBClick(); });
    edit->addSeparator();
    QAction* cut = AddItem(
        edit, "miCut", frsCutItem, QKeySequence(Qt::CTRL | Qt::Key_X), [this] { CutBClick(); },
        CutB);
    cut->setShortcutContext(Qt::WindowShortcut);
    Connect(CutB, [this] { CutBClick(); });
    QAction* copy = AddItem(
        edit, "miCopy", frsCopyItem, QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyBClick(); },
        CopyB);
    // Copy answers to both Ctrl+C and Ctrl+Insert; paste below likewise answers to Ctrl+V and
    // Shift+Insert.
    copy->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    copy->setShortcutContext(Qt::WindowShortcut);
    Connect(CopyB, [this] { CopyBClick(); });
    QAction* paste = AddItem(
        edit, "miPaste", frsPasteItem, QKeySequence(Qt::CTRL | Qt::Key_V), [this] { PstBClick(); },
        PstB);
    paste->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    paste->setShortcutContext(Qt::WindowShortcut);
    Connect(PstB, [this] { PstBClick(); });
    // Delete here, and Return for "N6", keep the widget-only context from AddItem. FormKeyDown
    // handles those keys so it can take the focus and the selection into account.
    AddItem(edit, "N5", frsDeleteItem, QKeySequence(Qt::Key_Delete), [this] { N5Click(); });
    AddItem(
        edit, "miSelectAll", frsSelectAllItem, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { SelAllBClick(); }, SelAllB)
        ->setShortcutContext(Qt::WindowShortcut);
    Connect(SelAllB, [this] { SelAllBClick(); });
    AddItem(edit, "N6", frsEditItem, QKeySequence(Qt::Key_Return), [this] { ShowObjectEditor(); });
    edit->addSeparator();
    AddItem(
        edit, "miAddPage", frsAddPageItem, {}, [this] { PgB1Click(); }, PgB1);
    Connect(PgB1, [this] { PgB1Click(); });
    AddItem(
        edit, "miAddDialog", frsAddDialogItem, {}, [this] { PgB4Click(); }, PgB4);
    Connect(PgB4, [this] { PgB4Click(); });
    AddItem(
        edit, "miDeletePage", frsDeletePageItem, {}, [this] { PgB2Click(); }, PgB2);
    Connect(PgB2, [this] { PgB2Click(); });
    edit->addSeparator();
    AddItem(
        edit, "miBringToFront", frsBringToFrontItem, {}, [this] { ZB1Click(); }, ZB1);
    Connect(ZB1, [this] { ZB1Click(); });
    AddItem(
        edit, "miSendToBack", frsSendToBackItem, {}, [this] { ZB2Click(); }, ZB2);
    Connect(ZB2, [this] { ZB2Click(); });

    QMenu* toolsMenu = MainMenu->addMenu(Res(frsToolsMenu));
    toolsMenu->setObjectName(QStringLiteral("ToolsMenu"));
    QMenu* bars = toolsMenu->addMenu(Res(frsToolbarsItem));
    bars->setObjectName(QStringLiteral("N37"));
    const std::pair<const char*, std::pair<int, TfrToolBar*>> barItems[] = {
        {"miStandardBar", {frsStandardBarItem, Panel2}},
        {"miTextBar", {frsTextBarItem, Panel3}},
        {"miFrameBar", {frsFrameBarItem, Panel1}},
        {"miObjectsBar", {frsObjectsBarItem, Panel4}},
        {"miAlignBar", {frsAlignBarItem, Panel5}},
        {"miToolsBar", {frsToolsBarItem, Panel6}}};
    for (const auto& [name, what] : barItems) {
        TfrToolBar* bar = what.second;
        // bar is captured by value, so the handler flips that particular toolbar's shown state.
        QAction* item =
            AddItem(bars, name, what.first, {}, [bar] { bar->SetShown(!bar->IsShown()); });
        // The tick marks are set from the real state each time the submenu opens, in the
        // aboutToShow handler below.
        item->setCheckable(true);
    }
    AddItem(bars, "miInspector", frsInspectorItem, {}, [this] {
        // Without an inspector the item does nothing.
        if (!Insp) return;
        if (Insp->isVisible())
            Insp->hide();
        else
            ShowInspector();
    })->setCheckable(true);
    AddItem(bars, "miFieldsWindow", frsFieldsWindowItem, {}, [this] {
        if (FieldsForm && FieldsForm->isVisible())
            HideFieldsWindow();
        else
            ShowFieldsWindow();
    })->setCheckable(true);
    // barItems is an array, so the lambda captures a copy of it and stays valid after CreateMenus
    // returns.
    connect(bars, &QMenu::aboutToShow, this, [this, barItems] {
        for (const auto& [name, what] : barItems)
            Item(QString::fromLatin1(name))->setChecked(what.second->IsShown());
        Item(QStringLiteral("miInspector"))->setChecked(Insp && Insp->isVisible());
        Item(QStringLiteral("miFieldsWindow"))->setChecked(FieldsForm && FieldsForm->isVisible());
    });
    QMenu* extra = toolsMenu->addMenu(Res(frsToolsItem));
    extra->setObjectName(QStringLiteral("ExtraToolsMenu"));
    // The insert-fields item exists only in the main designer, where InsertFieldsBtn was created.
    if (main)
        AddItem(
            extra, "miInsertFields", frsInsertDBFieldTool, {},
            [] {
                if (const auto& tool = DesignerDialogs().InsertFields) tool();
            },
            InsertFieldsBtn);
    // The extra tools submenu is disabled when it holds no item, as in a designer that is not the
    // main one.
    extra->setEnabled(!extra->isEmpty());
    AddItem(toolsMenu, "N14", frsOptionsItem, {}, [this] { N14Click(); });

    // The Help menu title is fixed text here rather than a string loaded through Res.
    QMenu* help = MainMenu->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    // F1 and Shift+F1 both enter What's This mode, which shows the texts that AddButton set with
    // setWhatsThis.
    AddItem(help, "N22", frsHelpContentsItem, QKeySequence(Qt::Key_F1), [] {
        QWhatsThis::enterWhatsThisMode();
    })->setShortcutContext(Qt::WindowShortcut);
    AddItem(
        help, "miHelpTool", frsHelpToolItem, QKeySequence(Qt::SHIFT | Qt::Key_F1),
        [] { QWhatsThis::enterWhatsThisMode(); }, HelpBtn)
        ->setShortcutContext(Qt::WindowShortcut);
    Connect(HelpBtn, [] { QWhatsThis::enterWhatsThisMode(); });
    help->addSeparator();
    AddItem(help, "N34", frsAboutItem, {}, [this] { N34Click(); });

    // The canvas menu: its fixed items, then the object's own.
    Popup1 = new QMenu(this);
    Popup1->setObjectName(QStringLiteral("Popup1"));
    AddItem(
        Popup1, "N11", frsPopupCutItem, QKeySequence(Qt::CTRL | Qt::Key_X), [this] { CutBClick(); },
        CutB);
    AddItem(
        Popup1, "N12", frsPopupCopyItem, QKeySequence(Qt::CTRL | Qt::Key_C),
        [this] { CopyBClick(); }, CopyB);
    AddItem(
        Popup1, "N13", frsPopupPasteItem, QKeySequence(Qt::CTRL | Qt::Key_V),
        [this] { PstBClick(); }, PstB);
    AddItem(
        Popup1, "N5p", frsPopupDeleteItem, QKeySequence(Qt::Key_Delete), [this] { N5Click(); },
        nullptr, "N5");
    AddItem(
        Popup1, "N16", frsPopupSelectAllItem, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { SelAllBClick(); }, SelAllB);
    Popup1->addSeparator();
    AddItem(
        Popup1, "N6p", frsPopupEditItem, QKeySequence(Qt::Key_Return),
        [this] { ShowObjectEditor(); }, nullptr, "N6");
    // Popup1Popup runs before every showing, to add the items that belong to the object under the
    // cursor.
    connect(Popup1, &QMenu::aboutToShow, this, [this] { Popup1Popup(); });

    // The page tabs' menu.
    Popup2 = new QMenu(this);
    Popup2->setObjectName(QStringLiteral("Popup2"));
    AddItem(
        Popup2, "miAddPage2", frsAddPageItem, {}, [this] { PgB1Click(); }, PgB1);
    AddItem(
        Popup2, "miAddDialog2", frsAddDialogItem, {}, [this] { PgB4Click(); }, PgB4);
    AddItem(
        Popup2, "miDeletePage2", frsDeletePageItem, {}, [this] { PgB2Click(); }, PgB2);
    AddItem(
        Popup2, "miPageOptions2", frsPageOptionsItem, {}, [this] { PgB3Click(); }, PgB3);
}

// --- Showing, closing, settings -------------------------------------------------

void TfrPositionBox::paintEvent(QPaintEvent*) {
    // The pieces of the box sit at fixed x offsets: the position glyph at 2, the position at 20,
    // the size glyph at 92, the size at 110 and the percentage at 170.
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::WindowText));
    const int baseline = p.fontMetrics().ascent() + 1;
    p.drawText(2, baseline, QStringLiteral("\u2316")); // position
    // The size glyph is drawn only when ShowSizeIcon is set; the size text is drawn either way.
    if (ShowSizeIcon) p.drawText(92, baseline, QStringLiteral("\u2194"));
    p.drawText(20, baseline, Position);
    p.drawText(110, baseline, Size);
    p.drawText(170, baseline, Percent);
}

void TfrDesignerForm::showEvent(QShowEvent* event) {
    TfrReportDesigner::showEvent(event);
    // FormShow sets shownOnce_ itself, so hiding the window and showing it again does not reset
    // the designer.
    if (!shownOnce_) FormShow();
}

// Runs once, on the first show. It binds the report, resets the undo state and the insert
// defaults, loads settings, creates the inspector, opens page 0, resets colours and tools, and
// installs the editor hooks.
void TfrDesignerForm::FormShow() {
    shownOnce_ = true;
    // Names made unique and objects found by name look in this report.
    SetCurReport(&Report);
    PBox1->hide();
    SetStaticAvailability();
    // The undo and redo buffers are emptied and the report marked unmodified, so the fresh session
    // starts with nothing to undo and no Save enabled.
    ClearUndoBuffer();
    ClearRedoBuffer();
    MarkModified(false);
    TfrInsertDefaults& defaults = InsertDefaults();
    // The default font is Arial if C2 lists it or if C2 is empty. Otherwise it is the first family
    // in the list, converted to CP936.
    const int arial = C2->findText(QStringLiteral("Arial"));
    defaults.Font.Name = arial >= 0 || C2->count() == 0 ? std::string("Arial")
                                                        : text::QStringToCp936(C2->itemText(0));
    defaults.Font.Size = 10;
    // Settings are loaded before CreateInspector, and the inspector's height changes restack it
    // with the fields window.
    LoadSettings();
    CreateInspector();
    Insp->OnHeightChanged = [this] { StackToolWindows(); };
    DocumentName = IsMainDesigner && !Report.FileName.empty() ? Report.FileName
                                                              : LoadResourceString(frsUntitled);
    UpdateCaption();
    // A report with no pages gets one, so that page index 0 exists for SetCurrentPage.
    if (Report.Pages->Count() == 0) Report.Pages->Add();
    SetCurrentPage(0);
    PageView->ForgetObjects();
    OB1->setChecked(true);
    // The colours reset on every first show, and the three colour buttons have their glyphs
    // redrawn to show them.
    FontColor = gdi::clBlack;
    FillColor = gdi::clNone;
    FrameColor = gdi::clBlack;
    SetButtonGlyph(ClB1, ColorButtonGlyph(QStringLiteral("ClB1"), FillColor));
    SetButtonGlyph(ClB2, ColorButtonGlyph(QStringLiteral("ClB2"), FontColor));
    SetButtonGlyph(ClB3, ColorButtonGlyph(QStringLiteral("ClB3"), FrameColor));
    LinePanel->hide();
    // Panel6 is shown only when the insert-fields button exists and an insert-fields dialog is
    // installed.
    Panel6->SetShown(InsertFieldsBtn && DesignerDialogs().InsertFields);
    InstallEditorHooks();
    SelectionChanged();
    UpdateStatus();
    if (IsMainDesigner && Settings.FieldsVisible) {
        // Beside the page as it was left, without taking the focus from it.
        MakeFieldsWindow();
        FieldsForm->setAttribute(Qt::WA_ShowWithoutActivating);
        FieldsForm->show();
    }
    // The component's OnShow runs last, after the designer is fully set up.
    if (const TfrDesigner* component = DesignerComponent(); component && component->OnShow)
        component->OnShow(this);
}

void TfrDesignerForm::resizeEvent(QResizeEvent* event) {
    TfrReportDesigner::resizeEvent(event);
    // Resizes before the first show are ignored. FormShow hides the box, so it appears again on
    // the next resize.
    if (shownOnce_) PBox1->show();
}

void TfrDesignerForm::done(int result) {
    // FormCloseQuery can refuse the close; the window then stays open and nothing is recorded.
    if (!FormCloseQuery(result)) return;
    // Inspector visibility is recorded while the inspector still exists.
    if (Insp) Settings.InspectorVisible = Insp->isVisible();
    TfrReportDesigner::done(result);
}

// Reads the stored settings, window position and toolbar positions, then applies them.
// ApplySettings comes last so the controls match the loaded values.
void TfrDesignerForm::LoadSettings() {
    const settings::TRegIniFile store;
    Settings.Load(store);
    ui::RestoreFormPosition(store, *this, objectName());
    RestoreToolBarPositions(store, *this);
    ApplySettings();
}

void TfrDesignerForm::SaveSettings() {
    settings::TRegIniFile store;
    // Inspector settings go into the same store, written before the general settings.
    SaveInspectorSettings(store);
    Settings.Save(store);
    ui::SaveFormPosition(store, *this, objectName());
    SaveToolBarPositions(store, *this);
}

// Pushes the settings into the grid buttons, the shared band-title flag, the page view and the
// status. It also updates the inspector when there is one.
void TfrDesignerForm::ApplySettings() {
    GB1->setChecked(Settings.GridShow);
    GB2->setChecked(Settings.GridAlign);
    DesignerEditorHooks().ShowBandTitles = Settings.BandTitles;
    // The page is refitted and repainted, since grid and band-title settings change how it is
    // drawn.
    PageView->SetPage();
    PageView->update();
    UpdateStatus();
    if (Insp) {
        Insp->LocalizedNames = Settings.LocalizedPropNames;
        FillInspector();
    }
}

// --- Keys -------------------------------------------------------------------

namespace {

// A control the operator types text into.
bool IsTextField(const QWidget* w) {
    // A null widget is not a text field.
    if (!w) return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return true;
    // Only editable combo boxes count; a plain drop-down list does not take typed text.
    const auto* box = qobject_cast<const QComboBox*>(w);
    return box && box->isEditable();
}

} // namespace

// Acts as an application-wide filter. It sends key presses to FormKeyDown, refits report pages
// when the viewport resizes, and forwards mouse events on the tab bar to TabMouseEvent.
bool TfrDesignerForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys are handled only while the form is visible, and only for widgets whose window is
        // this form or the dialog page's window.
        if (!widget || !isVisible()) break;
        QWidget* window = widget->window();
        if (window != this && (!PageForm || window != PageForm)) break;
        // keyTarget_ holds the receiving widget only for the length of the call, so FormKeyDown
        // sees the widget the key was sent to.
        keyTarget_ = widget;
        const bool handled = FormKeyDown(static_cast<QKeyEvent&>(*event));
        keyTarget_ = nullptr;
        if (handled) return true;
        break;
    }
    case QEvent::Resize:
        // Only report pages are refitted; other page types keep their size when the viewport
        // resizes.
        if (watched == ScrollBox1->viewport() && PageType == ptReport) PageView->SetPage();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // TabMouseEvent's answer decides whether the event is consumed.
        if (watched == Tab1) return TabMouseEvent(static_cast<QMouseEvent&>(*event));
        break;
    default:
        break;
    }
    return TfrReportDesigner::eventFilter(watched, event);
}

// Returns true when it has acted on the key, which consumes the key. Page keys are refused while a
// text field has the focus, so that typing reaches the field.
bool TfrDesignerForm::FormKeyDown(QKeyEvent& event) {
    const int key = event.key();
    // The keypad flag is stripped, so keypad arrows and Enter compare like the main keys.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // The control the key is for: the one with the focus.
    QWidget* focus = keyTarget_ ? keyTarget_.data() : QApplication::focusWidget();
    const auto inBox = [focus](QComboBox* box) {
        return focus && (focus == box || box->isAncestorOf(focus));
    };
    // Keys meant for the page act only while no text field has the focus:
    // there they edit the text.
    const bool typing = IsTextField(focus);
    const bool alt = mods & Qt::AltModifier;
    // Sel.SelNum is the count of selected objects, which decides which keys apply.
    const int selected = Sel.SelNum;

    switch (key) {
    case Qt::Key_F11:
        // F11 acts only when no modifier is held.
        if (mods != Qt::NoModifier) return false;
        ShowInspector();
        return true;
    case Qt::Key_Escape:
        // Escape is ignored while a mouse button is held down, for example during a drag.
        if (QApplication::mouseButtons() != Qt::NoButton) return false;
        OB1->setChecked(true);
        PageView->HideInsertPreview();
        PageView->DeselectAll();
        SelectionChanged();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The boxes apply what was typed; the key goes no further.
        if (inBox(C3)) return DoClick(tagFontSize), true;
        if (inBox(C4)) return DoClick(tagFrameWidth), true;
        if (inBox(C2)) return DoClick(tagFontName), true;
        // The object editor keys need exactly one selected object and no text field with the
        // focus.
        if (selected != 1 || typing) return false;
        if (ctrl) {
            // Ctrl+Return opens the memo editor on the first selected object, but only when that
            // hook is installed.
            if (const TfrEditorHook& memo = DesignerEditorHooks().EditMemoHook)
                memo(*SelectedObjects().front());
        } else {
            ShowObjectEditor();
        }
        return true;
    case Qt::Key_Delete:
        // With nothing selected, Delete is left to the focused control.
        if (selected == 0) return false;
        // Shift+Del also deletes, without the clipboard; while typing in a
        // box of the toolbar it cuts the objects instead, and Del edits the box.
        if (!typing) return N5Click(), true;
        if (shift && (inBox(C2) || inBox(C3) || inBox(C4))) return CutBClick(), true;
        return false;
    case Qt::Key_Insert:
        if (typing) return false;
        // Plain Insert opens the fields window, but only on a report page in the main designer.
        if (mods == Qt::NoModifier && PageType == ptReport && IsMainDesigner) {
            ShowFieldsWindow();
            return true;
        }
        // Ctrl+Insert copies when something is selected; Shift+Insert pastes only when the object
        // clipboard holds objects.
        if (mods == Qt::ControlModifier && selected > 0) return CopyBClick(), true;
        if (mods == Qt::ShiftModifier && !ObjectClipboard().empty()) return PstBClick(), true;
        return false;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        // Scrolls by 200 units. QScrollBar clamps the value to its range, so repeated presses stop
        // at either end.
        bar->setValue(bar->value() + (key == Qt::Key_PageUp ? -200 : 200));
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (typing) return false;
        // Exactly one of Ctrl and Shift moves or resizes the selection; whether Shift is held is
        // passed on. Holding both falls through to the next check and is refused.
        if (ctrl != shift) {
            if (selected == 0) return false;
            PageView->MoveOrResizeSelection(key, shift);
            return true;
        }
        // Plain or Alt arrows step the selection to a neighbouring object, passing whether Alt is
        // held. This needs exactly one selected object.
        if (ctrl || selected != 1) return false;
        PageView->SelectNext(key, alt);
        return true;
    default:
        break;
    }
    // A dialog page's window has no menu: the clipboard keys come here.
    if (PageForm && focus && focus->window() == PageForm && ctrl && !shift && !typing) {
        switch (key) {
        case Qt::Key_C:
            return CopyBClick(), true;
        case Qt::Key_X:
            return CutBClick(), true;
        case Qt::Key_V:
            return PstBClick(), true;
        case Qt::Key_A:
            return SelAllBClick(), true;
        default:
            break;
        }
    }
    // The keys below need Ctrl without Shift.
    if (!ctrl || shift) return false;
    // Ctrl plus a digit sets the frame width. For example, Ctrl+3 gives "3", C4 selects that entry
    // and shows "3", and the width is applied. If the digit is not listed, findText gives -1 and
    // the selection clears, but the edit text still shows the digit.
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && selected > 0) {
        const QString width = QString::number(key - Qt::Key_0);
        C4->setCurrentIndex(C4->findText(width));
        C4->setEditText(width);
        DoClick(tagFrameWidth);
        return true;
    }
    switch (key) {
    // Ctrl+F puts every side of the frame on; Ctrl+D takes them all off. Both need a selection.
    case Qt::Key_F:
    case Qt::Key_D:
        if (selected == 0) return false;
        DoClick(key == Qt::Key_F ? tagFrameAll : tagFrameNone);
        return true;
    case Qt::Key_G:
        // The button is toggled before GB1Click runs, just as a click on the button would leave
        // it.
        GB1->setChecked(!GB1->isChecked());
        GB1Click();
        return true;
    case Qt::Key_B:
    case Qt::Key_I:
    case Qt::Key_U: {
        if (selected != 1) return false;
        QToolButton* button = key == Qt::Key_B ? FnB1 : key == Qt::Key_I ? FnB2 : FnB3;
        button->setChecked(!button->isChecked());
        DoClick(key == Qt::Key_B ? tagBold : key == Qt::Key_I ? tagItalic : tagUnderline);
        return true;
    }
    default:
        return false;
    }
}

// --- The designer interface ---------------------------------------------------

bool TfrDesignerForm::IsModified() const {
    return Report.Modified;
}

void TfrDesignerForm::MarkModified(bool value) {
    Report.Modified = value;
    // Save is enabled only while the report is modified and the design restrictions allow saving.
    const bool enabled = value && !(DesignRestrictions() & frdrDontSaveReport);
    FileBtn3->setEnabled(enabled);
    // miSave is filed under its button's name, so this finds the menu item that goes with
    // FileBtn3.
    if (QAction* save = Item(QStringLiteral("FileBtn3"))) save->setEnabled(enabled);
}

void TfrDesignerForm::RecordEditUndo() {
    AddUndoAction(uaEdit);
}

void TfrDesignerForm::RefreshSelection() {
    // Repaints the page, then updates the selection state and the inspector, so all three show the
    // same selection.
    PageView->update();
    ShowSelectionState();
    FillInspector();
}

void TfrDesignerForm::RepaintPage() {
    PageView->update();
}

// Selects the object with the given name on the current page. Failing that, it treats a name of
// the form "PageN" as a 1-based page number.
void TfrDesignerForm::FocusObjectByName(const std::string& name) {
    if (!CurrentPage) return;
    if (TfrView* view = CurrentPage->FindObject(name)) {
        PageView->DeselectAll();
        view->Selected = true;
        // Recounts the selection after the flag is set by hand, so the selection count and state
        // follow the single object.
        PageView->GetMultipleSelected();
        Sel.FirstSelected = view;
        SelectionChanged();
        PageView->update();
        return;
    }
    // "Page2" opens page index 1. "Page0", a non-numeric suffix or a number beyond the page count
    // does nothing.
    if (name.rfind("Page", 0) == 0) {
        int number = 0;
        if (rtl::TryStrToInt(name.substr(4), number) && number >= 1 &&
            number <= Report.Pages->Count())
            SetCurrentPage(number - 1);
    }
}

// Returns the picked field wrapped in brackets, for example "Name" becomes "[Name]". With no
// picker, a cancelled pick or an empty pick, the result is empty.
std::string TfrDesignerForm::ChooseDBField() {
    const auto& picker = DesignerDialogs().ChooseDBField;
    if (!picker) return {};
    const std::optional<std::string> field = picker();
    return field && !field->empty() ? "[" + *field + "]" : std::string();
}

std::string TfrDesignerForm::ChooseExpression() {
    const auto& builder = DesignerDialogs().ChooseExpression;
    if (!builder) return {};
    const std::optional<std::string> typed = builder();
    if (!typed || typed->empty()) return {};
    const std::string& t = *typed;
    // A single bracketed term such as "[Price]" is returned as it is. "[a]+[b]" has a second '['
    // and becomes "[[a]+[b]]". "a+1" becomes "[a+1]".
    if (t.front() == '[' && t.back() == ']' && t.find('[', 1) == std::string::npos) return t;
    return "[" + t + "]";
}

std::vector<TfrView*> TfrDesignerForm::SelectedObjects() const {
    // Objects come in the page's own order; the result is empty when there is no current page.
    std::vector<TfrView*> views;
    if (CurrentPage)
        for (const auto& v : CurrentPage->Objects)
            if (v->Selected) views.push_back(v.get());
    return views;
}

bool TfrDesignerForm::CloseQueryOption() const {
    const TfrDesigner* component = DesignerComponent();
    // With no designer component the option defaults to true; HideDisabledButtonsOption below does
    // the same.
    return !component || component->CloseQuery;
}

bool TfrDesignerForm::HideDisabledButtonsOption() const {
    const TfrDesigner* component = DesignerComponent();
    return !component || component->HideDisabledButtons;
}

// Fills the shared hook table with lambdas that capture this. They must be cleared before this
// form is destroyed, and ShowDesignerForm reinstalls the outer designer's hooks after a nested one
// closes.
void TfrDesignerForm::InstallEditorHooks() {
    TfrDesignerEditorHooks& hooks = DesignerEditorHooks();
    hooks.RecordEditUndo = [this] { RecordEditUndo(); };
    hooks.RefreshSelection = [this] { RefreshSelection(); };
    hooks.SelectedObjects = [this] { return SelectedObjects(); };
    hooks.DesignerPage = [this]() -> TfrViewPage* { return CurrentPage; };
    hooks.ChooseExpression = [this] { return ChooseExpression(); };
    // The object passed in is ignored. The chosen field is written to every selected object, under
    // a single undo record.
    hooks.EditDataFieldHook = [this](TfrView&) {
        const std::string field = ChooseDBField();
        if (field.empty()) return;
        RecordEditUndo();
        for (TfrView* v : SelectedObjects()) v->WriteProperty("DataField", rtl::TVariant(field));
        RefreshSelection();
    };
    hooks.EditHighlightHook = [this](TfrView&) { HlB1Click(); };
    hooks.EditFontHook = [this](TfrView&) { EditFont(); };
    hooks.EditMemoHook = [this](TfrView& v) { OpenMemoEditor(v); };
    hooks.ShowBandTitles = Settings.BandTitles;
}

// ShowBandTitles is left as it is; only the callables are cleared.
void TfrDesignerForm::RemoveEditorHooks() {
    TfrDesignerEditorHooks& hooks = DesignerEditorHooks();
    hooks.RecordEditUndo = nullptr;
    hooks.RefreshSelection = nullptr;
    hooks.SelectedObjects = nullptr;
    hooks.DesignerPage = nullptr;
    hooks.ChooseExpression = nullptr;
    hooks.EditDataFieldHook = nullptr;
    hooks.EditHighlightHook = nullptr;
    hooks.EditFontHook = nullptr;
    hooks.EditMemoHook = nullptr;
}

void TfrDesignerForm::ShowFieldsWindow() {
    // Only the main designer has a fields window.
    if (!IsMainDesigner) return;
    // A window closed by its close box is on its way out: a new one comes.
    if (FieldsForm && FieldsForm->isVisible()) {
        // A window that is already visible is unrolled rather than recreated.
        FieldsForm->Unroll();
    } else {
        MakeFieldsWindow();
        FieldsForm->show();
    }
    FieldsForm->raise();
    // The window is brought to the front and activated, and the field list takes the focus, so the
    // operator can pick a field by key at once.
    FieldsForm->activateWindow();
    FieldsForm->FieldsLB->setFocus();
}

void TfrDesignerForm::MakeFieldsWindow() {
    // Creates a new window with this form as parent each time; the previous window, if any, is not
    // reused.
    FieldsForm = new TfrInsFieldsForm(this);
    FieldsForm->OnHeightChanged = [this] { StackToolWindows(); };
}

void TfrDesignerForm::StackToolWindows() {
    // Restacks only while both the fields window and the inspector are visible.
    if (!FieldsForm || !FieldsForm->isVisible() || !Insp || !Insp->isVisible()) return;
    // The scroll area's rectangle is taken in global coordinates, matching the top-level
    // geometries of the two tool windows.
    const QRect area(ScrollBox1->mapToGlobal(QPoint(0, 0)), ScrollBox1->size());
    const std::optional<TfrToolStack> stack =
        frStackToolWindows(area, FieldsForm->geometry(), Insp->geometry(), Insp->RolledUp());
    // When frStackToolWindows returns nothing, both windows keep their geometry.
    if (!stack) return;
    FieldsForm->setGeometry(stack->Fields);
    Insp->setGeometry(stack->Inspector);
}

void TfrDesignerForm::HideFieldsWindow() {
    if (!FieldsForm) return;
    // FieldsForm is cleared before close(), so anything the close triggers already sees no fields
    // window.
    TfrInsFieldsForm* window = FieldsForm;
    FieldsForm = nullptr;
    window->close();
}

void TfrDesignerForm::RefreshFieldsWindow() {
    if (FieldsForm) FieldsForm->Refresh();
}

// ---------------------------------------------------------------------------

int ShowDesignerForm(TfrReport& report, bool isMainDesigner, bool* changed) {
    // Remembers the designer that was active before, so it can be restored when this one closes.
    TfrReportDesigner* outer = ActiveDesigner();
    int result = QDialog::Rejected;
    {
        // The form lives in this inner scope, so its destructor runs before ActiveDesigner is
        // restored and the outer hooks are reinstalled. Otherwise RemoveEditorHooks would clear
        // the outer designer's hooks.
        TfrDesignerForm form(report, isMainDesigner, QApplication::activeWindow());
        form.setWindowState(Qt::WindowMaximized);
        ActiveDesigner() = &form;
        result = form.exec();
        // The modified flag is read while the form still exists.
        if (changed) *changed = form.IsModified();
    }
    ActiveDesigner() = outer;
    // A designer opened from inside another (a built page from its preview)
    // hands the designer services back.
    if (auto* form = dynamic_cast<TfrDesignerForm*>(outer)) form->InstallEditorHooks();
    // An accepted dialog maps to mrOk; every other result maps to mrCancel.
    return result == QDialog::Accepted ? mrOk : mrCancel;
}
