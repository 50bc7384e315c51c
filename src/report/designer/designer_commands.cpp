// The designer's commands on the selection: availability and the toolbars'
// state, formatting (DoClick), colours, the highlight and font dialogs,
// alignment, z-order, the grid, the clipboard and undo, the canvas menu, the
// object editors and the status bar.

#include "report/designer/designer_form.h"

#include "platform/rtl/float_format.h"
#include "platform/rtl/number_input.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "platform/ui/dialogs.h"
#include "report/core/process_state.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/designer/designer_glyphs.h"
#include "report/designer/toolbar.h"
#include "report/designer/toolbar_items.h"
#include "report/engine/report_values.h"
#include "report/model/band_view.h"
#include "report/model/line_view.h"
#include "report/model/memo_view.h"
#include "report/model/picture_view.h"
#include "report/model/sub_report_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Popup1Popup keeps the first seven actions and removes every later one before adding the items of
// the selected object.
constexpr int kFixedItems = 7; // the canvas menu's own items

TfrMemoView* AsMemo(TfrView* v) {
    return dynamic_cast<TfrMemoView*>(v);
}

bool IsBand(const TfrView& v) {
    return v.TypeCode == gtBand;
}

// Both the designer-wide restriction and the object's own flag must be clear; either one set
// refuses the change.
bool MayModify(const TfrView& v) {
    return !(DesignRestrictions() & frdrDontModifyObj) && !(v.Restrictions & frrfDontModify);
}

// The same rule for moving: ApplyToSelection skips objects on MayModify, while the alignment,
// packing and z-order commands skip them on this.
bool MayMove(const TfrView& v) {
    return !(DesignRestrictions() & frdrDontMoveObj) && !(v.Restrictions & frrfDontMove);
}

// A latching button set to what the selection holds, without its click:
// the other buttons of its group are set in turn, so none is forced down.
void SetDown(QToolButton* button, bool down) {
    button->setChecked(down);
}

QString Res(int identifier) {
    return text::Cp936ToQString(LoadResourceString(identifier));
}

// Shows `text` in a box of the toolbar with the list's entry of that text
// current (none when it has none): Qt activates the entry matching a box's
// text when the box loses the focus and its current entry reads otherwise,
// which would apply a shown value as a command.
void SetBoxText(QComboBox* box, const QString& text) {
    // findText gives -1 when no entry matches, which leaves none current; the edit text is set
    // afterwards because changing the index rewrites it.
    box->setCurrentIndex(box->findText(text));
    box->setEditText(text);
}

void SetIconColor(QToolButton* button, gdi::TColor color) {
    // The button's object name picks the glyph that ColorButtonGlyph draws in the given colour.
    SetButtonGlyph(button, ColorButtonGlyph(button->objectName(), color));
}

} // namespace

// --- Availability -----------------------------------------------------------

int TfrDesignerForm::SelectionKind() const {
    // Exactly one of ssBand, ssMemo and ssOther for a single object, ssMultiple for two or more, 0
    // for none; ssClipboardFull is or-ed in, so two objects with a full clipboard give ssMultiple
    // | ssClipboardFull.
    int kind = 0;
    const std::vector<TfrView*> selected = SelectedObjects();
    if (selected.size() == 1) {
        TfrView* v = selected.front();
        kind = IsBand(*v) ? ssBand : AsMemo(v) ? ssMemo : ssOther;
    } else if (selected.size() > 1) {
        kind = ssMultiple;
    }
    if (!ObjectClipboard().empty()) kind |= ssClipboardFull;
    return kind;
}

void TfrDesignerForm::SetControlEnabled(QWidget* control, bool enabled) {
    if (!control) return;
    // With the hide option a control's state is carried by its visibility and it stays enabled;
    // otherwise it stays visible and greys out.
    if (HideDisabledButtonsOption()) {
        control->setEnabled(true);
        control->setVisible(enabled);
    } else {
        control->setVisible(true);
        control->setEnabled(enabled);
    }
}

void TfrDesignerForm::SetControlEnabled(const QString& name, bool enabled) {
    // Unknown names are ignored; a known one sets all of its menu items and then its toolbar
    // button, which may be null.
    const auto it = Commands.find(name);
    if (it == Commands.end()) return;
    for (QAction* item : it->second.Items) item->setEnabled(enabled);
    SetControlEnabled(it->second.Button, enabled);
}

// Sets what does not depend on the selection: most file, page and dictionary commands need the
// main designer and a clear restriction bit, and those backed by a dialog hook also need that hook
// installed.
void TfrDesignerForm::SetStaticAvailability() {
    const bool main = IsMainDesigner;
    const uint32_t r = DesignRestrictions();
    const TfrDesignerDialogHooks& dialogs = DesignerDialogs();
    SetControlEnabled(QStringLiteral("FileBtn1"), main && !(r & frdrDontCreateReport));
    SetControlEnabled(QStringLiteral("N23"),
                      main && !(r & frdrDontCreateReport) && dialogs.NewReport);
    SetControlEnabled(QStringLiteral("FileBtn2"), main && !(r & frdrDontLoadReport));
    SetControlEnabled(QStringLiteral("FileBtn4"), main && !(r & frdrDontPreviewReport));
    SetControlEnabled(QStringLiteral("PgB1"), main && !(r & frdrDontCreatePage));
    SetControlEnabled(QStringLiteral("PgB4"), main && !(r & frdrDontCreatePage));
    SetControlEnabled(QStringLiteral("PgB2"), main && !(r & frdrDontDeletePage));
    SetControlEnabled(QStringLiteral("PgB3"),
                      main && !(r & frdrDontEditPage) && dialogs.PageOptions);
    SetControlEnabled(QStringLiteral("N42"),
                      main && !(r & frdrDontEditVariables) && dialogs.DataDictionary);
    SetControlEnabled(QStringLiteral("N8"),
                      main && !(r & frdrDontChangeReportOptions) && dialogs.ReportOptions);
    SetControlEnabled(QStringLiteral("N20"), !(r & frdrDontSaveReport));
    // An empty std::function converts to false, so a command without its hook is disabled or
    // hidden.
    SetControlEnabled(QStringLiteral("N14"), static_cast<bool>(dialogs.DesignerOptions));
    SetControlEnabled(QStringLiteral("N34"), static_cast<bool>(dialogs.About));
    SetControlEnabled(QStringLiteral("InsertFieldsBtn"), static_cast<bool>(dialogs.InsertFields));
    SetControlEnabled(QStringLiteral("miFieldsWindow"), main);
    SetControlEnabled(QStringLiteral("miInspector"), true);
    OB3->setVisible(main);
    OB5->setVisible(main);
}

// Frame and colour controls need a memo, another object or several objects on a report page; the
// text controls need a memo or several objects on any page type, and the highlight also needs its
// hook.
void TfrDesignerForm::EnableControls() {
    const int kind = SelectionKind();
    const bool report = PageType == ptReport;
    const bool frame = (kind & (ssMemo | ssOther | ssMultiple)) && report;
    for (QWidget* c :
         std::initializer_list<QWidget*>{FrB1, FrB2, FrB3, FrB4, FrB5, FrB6, ClB1, ClB3, C4, StB1})
        SetControlEnabled(c, frame);
    const bool text = kind & (ssMemo | ssMultiple);
    for (QWidget* c : std::initializer_list<QWidget*>{ClB2, C2, C3, FnB1, FnB2, FnB3, AlB1, AlB2,
                                                      AlB3, AlB4, AlB5, AlB6, AlB7, AlB8})
        SetControlEnabled(c, text);
    SetControlEnabled(HlB1, text && DesignerDialogs().Highlight);
    const bool any = kind & (ssBand | ssMemo | ssOther | ssMultiple);
    for (const char* name : {"ZB1", "ZB2", "GB3", "CutB", "CopyB", "N5"})
        SetControlEnabled(QString::fromLatin1(name), any);
    SetControlEnabled(GB3, any);
    SetControlEnabled(QStringLiteral("PstB"), kind & ssClipboardFull);
    // Unlike the commands above, N6 needs a single object, band included.
    SetControlEnabled(QStringLiteral("N6"), kind & (ssBand | ssMemo | ssOther));
    // Undo and redo follow their buffers; they grey out rather than hide.
    UndoB->setEnabled(!UndoBuffer.Empty());
    RedoB->setEnabled(!RedoBuffer.Empty());
    if (QAction* undo = Item(QStringLiteral("UndoB"))) undo->setEnabled(!UndoBuffer.Empty());
    if (QAction* redo = Item(QStringLiteral("RedoB"))) redo->setEnabled(!RedoBuffer.Empty());
}

void TfrDesignerForm::ShowSelectionState() {
    // DoClick returns at once while busy_ is set, so setting the toolbar from the selection
    // applies none of its values back as a command.
    busy_ = true;
    const std::vector<TfrView*> selected = SelectedObjects();
    // A single band or an empty selection leaves the toolbar as it was.
    if (selected.size() == 1 && !IsBand(*selected.front())) {
        TfrView& v = *selected.front();
        SetDown(FrB1, v.FrameTyp & frftTop);
        SetDown(FrB2, v.FrameTyp & frftLeft);
        SetDown(FrB3, v.FrameTyp & frftBottom);
        SetDown(FrB4, v.FrameTyp & frftRight);
        SetBoxText(C4, QString::fromStdString(
                           rtl::FloatToStrF(v.FrameWidth, rtl::TFloatFormat::ffGeneral, 2, 2)));
        FillColor = v.FillColor;
        FrameColor = v.FrameColor;
        SetIconColor(ClB1, FillColor);
        SetIconColor(ClB3, FrameColor);
        if (const TfrMemoView* memo = AsMemo(&v)) {
            FontColor = memo->Font.Color;
            SetIconColor(ClB2, FontColor);
            SetBoxText(C2, text::Cp936ToQString(memo->Font.Name));
            const QString size = QString::number(memo->Font.Size);
            if (C3->currentText() != size) SetBoxText(C3, size);
            SetDown(FnB1, memo->Font.Bold);
            SetDown(FnB2, memo->Font.Italic);
            SetDown(FnB3, memo->Font.Underline);
            SetDown(AlB4, memo->Alignment & frtaVertical);
            const int vertical = memo->Alignment & frtaVerticalMask;
            // Exactly one of AlB6, AlB5 and AlB7 ends down when the field holds 0, frtaMiddle or
            // frtaDown; any other value leaves all three up.
            SetDown(AlB6, vertical == 0);
            SetDown(AlB5, vertical == frtaMiddle);
            SetDown(AlB7, vertical == frtaDown);
            // The four buttons stand for horizontal values 0 to 3 in this order; a field of 2
            // leaves only AlB3 down.
            QToolButton* horizontal[] = {AlB1, AlB2, AlB3, AlB8};
            for (int i = 0; i < 4; ++i)
                SetDown(horizontal[i], (memo->Alignment & frtaHorizontalMask) == i);
        }
    } else if (selected.size() > 1) {
        // Several objects show neutral values; FrameColor and FontColor keep their last values,
        // and AlB1 is set down without the other horizontal buttons being released.
        for (QToolButton* b : {FrB1, FrB2, FrB3, FrB4, FnB1, FnB2, FnB3, AlB4, AlB5})
            SetDown(b, false);
        FillColor = gdi::clNone;
        SetIconColor(ClB1, FillColor);
        SetBoxText(C4, QStringLiteral("1"));
        SetBoxText(C2, QString());
        SetBoxText(C3, QString());
        SetDown(AlB1, true);
    }
    busy_ = false;
}

void TfrDesignerForm::SelectionChanged() {
    ShowSelectionState();
    EnableControls();
    UpdateStatus();
    ShowPosition();
    FillInspector();
    // Keys go to the page again, not to a box of the toolbar.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (C2->isAncestorOf(focus) || C3->isAncestorOf(focus) || C4->isAncestorOf(focus) ||
                  focus == C2 || focus == C3 || focus == C4))
        PageView->setFocus();
}

// --- Formatting -------------------------------------------------------------

void TfrDesignerForm::ApplyToSelection(const std::function<void(TfrView&)>& change, bool textOnly) {
    // Bands and objects that may not be modified are skipped; with textOnly anything that is not a
    // memo is too, which is what lets memoChange below dereference AsMemo without a check.
    for (TfrView* v : SelectedObjects()) {
        if (IsBand(*v) || !MayModify(*v)) continue;
        if (textOnly && !AsMemo(v)) continue;
        change(*v);
    }
}

void TfrDesignerForm::DoClick(int tag) {
    if (busy_) return;
    // What a box holds is read first: a value that is no number changes nothing.
    int fontSize = 0;
    double frameWidth = 0;
    // Because this precedes RecordEditUndo, a failed conversion leaves no undo step behind; the
    // exception's own text is shown.
    try {
        // Read as typed through an input method too (full-width digits).
        if (tag == tagFontSize) fontSize = rtl::StrToInt(rtl::NumberInputText(C3->currentText()));
        if (tag == tagFrameWidth)
            frameWidth = frStrToFloat(rtl::NumberInputText(C4->currentText()));
    } catch (const rtl::EConvertError& e) {
        ui::ShowMessage(this, ui::MsgKind::Error, text::Cp936ToQString(e.what()),
                        Res(frsErrorBoxCaption));
        return;
    }
    RecordEditUndo();
    TfrInsertDefaults& defaults = InsertDefaults();
    // The four frame tags must be consecutive from tagFrameTop in top, left, bottom, right order,
    // since both this table and the button array below are indexed by the tag's offset.
    const auto frameBit = [](int t) -> uint16_t {
        static const uint16_t bits[] = {frftTop, frftLeft, frftBottom, frftRight};
        return bits[t - tagFrameTop];
    };
    const auto memoChange = [&](const std::function<void(TfrMemoView&)>& change) {
        ApplyToSelection([&](TfrView& v) { change(*AsMemo(&v)); }, true);
    };
    switch (tag) {
    case tagFrameTop:
    case tagFrameLeft:
    case tagFrameBottom:
    case tagFrameRight: {
        QToolButton* button[] = {FrB1, FrB2, FrB3, FrB4};
        // The button's current checked state decides: with FrB3 down frftBottom is set on each
        // object, with it up it is cleared, and the other side bits stay.
        const bool down = button[tag - tagFrameTop]->isChecked();
        const uint16_t bit = frameBit(tag);
        ApplyToSelection(
            [&](TfrView& v) { v.FrameTyp = down ? (v.FrameTyp | bit) : (v.FrameTyp & ~bit); },
            false);
        break;
    }
    // Only the all and none commands change the insert defaults' frame; a single side changes just
    // the selection.
    case tagFrameAll:
        ApplyToSelection([](TfrView& v) { v.FrameTyp |= frftAll; }, false);
        defaults.FrameTyp = frftAll;
        break;
    case tagFrameNone:
        ApplyToSelection([](TfrView& v) { v.FrameTyp &= ~frftAll; }, false);
        defaults.FrameTyp = frftNone;
        break;
    case tagFillColor:
        ApplyToSelection([this](TfrView& v) { v.FillColor = FillColor; }, false);
        defaults.FillColor = FillColor;
        break;
    case tagFrameColor:
        ApplyToSelection([this](TfrView& v) { v.FrameColor = FrameColor; }, false);
        defaults.FrameColor = FrameColor;
        break;
    case tagFrameWidth: {
        // Kept as the 32-bit number the template stores.
        const double width = static_cast<float>(frameWidth);
        ApplyToSelection(
            [&](TfrView& v) {
                v.FrameWidth = width;
                // Defaults are written inside the loop, so the last modifiable object decides
                // which default changes, and nothing changes when every selected object is
                // skipped.
                if (v.TypeCode == gtLine)
                    defaults.LineWidth = width;
                else
                    defaults.FrameWidth = width;
            },
            false);
        break;
    }
    case tagFontName: {
        const std::string name = text::QStringToCp936(C2->currentText());
        memoChange([&](TfrMemoView& m) { m.Font.Name = name; });
        // Unlike the frame width, the font defaults are set even when no memo was changed.
        defaults.Font.Name = name;
        break;
    }
    case tagFontSize:
        memoChange([&](TfrMemoView& m) { m.Font.Size = fontSize; });
        defaults.Font.Size = fontSize;
        break;
    case tagBold:
    case tagItalic:
    case tagUnderline:
        memoChange([&](TfrMemoView& m) {
            if (tag == tagBold) m.Font.Bold = FnB1->isChecked();
            if (tag == tagItalic) m.Font.Italic = FnB2->isChecked();
            if (tag == tagUnderline) m.Font.Underline = FnB3->isChecked();
            // All four style flags are copied from the memo just changed, not only the one
            // clicked, so the defaults end as the last changed memo's style.
            defaults.Font.Bold = m.Font.Bold;
            defaults.Font.Italic = m.Font.Italic;
            defaults.Font.Underline = m.Font.Underline;
            defaults.Font.StrikeOut = m.Font.StrikeOut;
        });
        break;
    case tagFontColor:
        memoChange([this](TfrMemoView& m) { m.Font.Color = FontColor; });
        defaults.Font.Color = FontColor;
        break;
    case tagAlignLeft:
    case tagAlignRight:
    case tagAlignCenter:
    case tagJustify: {
        // The left, right and centre tags take their distance from tagAlignLeft, so those tags
        // must be consecutive; justify takes frtaJustify; only the horizontal bits are replaced.
        const int horizontal = tag == tagJustify ? frtaJustify : tag - tagAlignLeft;
        memoChange([&](TfrMemoView& m) {
            m.Alignment = (m.Alignment & ~frtaHorizontalMask) | horizontal;
            defaults.Alignment = m.Alignment;
        });
        break;
    }
    case tagRotate:
        memoChange([&](TfrMemoView& m) {
            m.Alignment =
                AlB4->isChecked() ? (m.Alignment | frtaVertical) : (m.Alignment & ~frtaVertical);
            defaults.Alignment = m.Alignment;
        });
        break;
    case tagVertAlign: {
        // Built from both buttons' states: both up gives 0, so the vertical bits are cleared.
        const int vertical =
            (AlB5->isChecked() ? frtaMiddle : 0) | (AlB7->isChecked() ? frtaDown : 0);
        memoChange([&](TfrMemoView& m) {
            m.Alignment = (m.Alignment & ~frtaVerticalMask) | vertical;
            defaults.Alignment = m.Alignment;
        });
        break;
    }
    default:
        // Six consecutive tags from tagLineStyle give FrameStyle 0 to 5; tagLineStyle + 3 sets 3
        // on every modifiable non-band object, and the defaults keep their style.
        if (tag >= tagLineStyle && tag < tagLineStyle + 6) {
            const uint16_t style = static_cast<uint16_t>(tag - tagLineStyle);
            ApplyToSelection([style](TfrView& v) { v.FrameStyle = style; }, false);
        }
        break;
    }
    PageView->update();
    RefreshSelection();
    // All and none change four bits at once, so the side buttons are set again from the selection.
    if (tag == tagFrameAll || tag == tagFrameNone) ShowSelectionState();
    // Focus in the frame or text panel goes back to the page so keys act on the objects.
    if (QWidget* focus = QApplication::focusWidget(); focus && Panel1->isAncestorOf(focus))
        PageView->setFocus();
    if (QWidget* focus = QApplication::focusWidget(); focus && Panel3->isAncestorOf(focus))
        PageView->setFocus();
}

// Stores the colour in the member that DoClick's matching case reads, shows it on the button, then
// applies it; any other tag is ignored without applying.
void TfrDesignerForm::ColorChosen(int tag, gdi::TColor color) {
    switch (tag) {
    case tagFillColor:
        FillColor = color;
        SetIconColor(ClB1, color);
        break;
    case tagFontColor:
        FontColor = color;
        SetIconColor(ClB2, color);
        break;
    case tagFrameColor:
        FrameColor = color;
        SetIconColor(ClB3, color);
        break;
    default:
        return;
    }
    DoClick(tag);
}

void TfrDesignerForm::ChooseColorFor(int tag) {
    LinePanel->hide();
    colorTag_ = tag;
    // The font colour for tagFontColor, the fill colour for tagFillColor, the frame colour for any
    // other tag; a cancelled dialog returns an invalid colour and changes nothing.
    const gdi::TColor current = tag == tagFillColor   ? FillColor
                                : tag == tagFontColor ? FontColor
                                                      : FrameColor;
    const QColor chosen = QColorDialog::getColor(gdi::ToQColor(current), this);
    if (chosen.isValid()) ColorChosen(tag, gdi::FromQColor(chosen));
}

void TfrDesignerForm::HlB1Click() {
    const auto& dialog = DesignerDialogs().Highlight;
    const std::vector<TfrView*> selected = SelectedObjects();
    // The dialog starts from the last memo in the selection; without a memo or without the hook
    // nothing opens.
    TfrMemoView* last = nullptr;
    for (TfrView* v : selected)
        if (AsMemo(v)) last = AsMemo(v);
    if (!dialog || !last) return;
    TfrHighlightSettings highlight{last->HighlightCondition, last->HighlightFontColor,
                                   last->HighlightFillColor, last->HighlightStyle};
    if (!dialog(highlight)) return;
    RecordEditUndo();
    for (TfrView* v : selected)
        if (TfrMemoView* memo = AsMemo(v)) {
            memo->HighlightCondition = highlight.Condition;
            memo->HighlightFontColor = highlight.FontColor;
            memo->HighlightFillColor = highlight.FillColor;
            // Only the low three bits are kept: a style of 13 (binary 1101) is stored as 5.
            memo->HighlightStyle = highlight.Style & 0x7;
        }
    PageView->update();
}

void TfrDesignerForm::EditFont() {
    TfrMemoView* last = nullptr;
    for (TfrView* v : SelectedObjects())
        if (AsMemo(v)) last = AsMemo(v);
    if (!last) return;
    const gdi::TFont initial = last->Font;
    QFont start(text::Cp936ToQString(initial.Name));
    // A size below 1 starts the dialog at 1; with an initial size of 0 and the dialog left at 1,
    // the comparison below still differs, so every memo gets size 1.
    start.setPointSize(std::max(initial.Size, 1));
    start.setBold(initial.Bold);
    start.setItalic(initial.Italic);
    start.setUnderline(initial.Underline);
    start.setStrikeOut(initial.StrikeOut);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, this);
    if (!ok) return;
    RecordEditUndo();
    // Only what was changed in the dialog: the rest stays each object's own.
    const std::string name = text::QStringToCp936(chosen.family());
    for (TfrView* v : SelectedObjects()) {
        TfrMemoView* memo = AsMemo(v);
        if (!memo || (memo->Restrictions & frrfDontModify)) continue;
        gdi::TFont& f = memo->Font;
        // Each field is compared with the starting memo, not with this object: changing only 10 to
        // 12 points sets 12 everywhere and leaves each memo's name, bold and italic alone.
        if (name != initial.Name) f.Name = name;
        if (chosen.pointSize() != initial.Size) f.Size = chosen.pointSize();
        if (chosen.bold() != initial.Bold) f.Bold = chosen.bold();
        if (chosen.italic() != initial.Italic) f.Italic = chosen.italic();
        if (chosen.underline() != initial.Underline) f.Underline = chosen.underline();
        if (chosen.strikeOut() != initial.StrikeOut) f.StrikeOut = chosen.strikeOut();
    }
    RefreshSelection();
}

// --- Arrangement -------------------------------------------------------------

TfrView* TfrDesignerForm::ReferenceObject() const {
    // The object selected first, while it still is; otherwise the last in SelectedObjects, and
    // null for an empty selection.
    if (Sel.FirstSelected && Sel.FirstSelected->Selected) return Sel.FirstSelected;
    const std::vector<TfrView*> selected = SelectedObjects();
    return selected.empty() ? nullptr : selected.back();
}

// Lays the objects inside the selected band end to end along one side. The selection must hold a
// band, since the found iterator is dereferenced as is; AlignClick calls this only then.
void TfrDesignerForm::PackBand(bool left) {
    const std::vector<TfrView*> selected = SelectedObjects();
    const auto band =
        std::find_if(selected.begin(), selected.end(), [](TfrView* v) { return IsBand(*v); });
    TfrView& b = **band;
    std::vector<TfrView*> inside;
    // An object is inside when its whole height lies within the band's; its horizontal position is
    // not checked.
    for (const auto& v : CurrentPage->Objects)
        if (!IsBand(*v) && v->Top >= b.Top && v->Top + v->Height <= b.Top + b.Height)
            inside.push_back(v.get());
    if (inside.empty()) return;
    // The y of the selected object furthest out: the last selected one is
    // the first candidate, an earlier one wins only when strictly further.
    const TfrView* reference = nullptr;
    // Ties keep the later object, since an earlier one replaces it only on a strict comparison;
    // with only the band selected, reference stays null and tops are kept.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const TfrView* v = *it;
        if (IsBand(*v)) continue;
        if (!reference || (left ? v->Left < reference->Left
                                : v->Left + v->Width > reference->Left + reference->Width))
            reference = v;
    }
    // Objects that were not selected move too: the undo step holds them all.
    AddUndoAction(uaEdit, inside);
    std::stable_sort(inside.begin(), inside.end(), [left](const TfrView* a, const TfrView* c) {
        return left ? a->Left < c->Left : a->Left > c->Left;
    });
    // Packing left from a limit of 20 with widths 30 then 40 gives lefts 20 and 50; right packing
    // walks leftwards from RightLimit. An object that may not move still takes its width of room.
    int position = left ? CurrentPage->LeftLimit() : CurrentPage->RightLimit();
    for (TfrView* v : inside) {
        if (MayMove(*v)) {
            v->Left = left ? position : position - v->Width;
            if (reference) v->Top = reference->Top;
        }
        position += left ? v->Width : -v->Width;
    }
}

void TfrDesignerForm::AlignClick(int number) {
    if ((DesignRestrictions() & frdrDontMoveObj) || !CurrentPage) return;
    const std::vector<TfrView*> selected = SelectedObjects();
    const int count = static_cast<int>(selected.size());
    const bool bandSelected =
        std::any_of(selected.begin(), selected.end(), [](TfrView* v) { return IsBand(*v); });
    // Least count per command: one for a band pack and for 3 and 8, three for 4 and 9, two for the
    // rest; a smaller selection does nothing.
    const int needs = (number == 1 || number == 5) && bandSelected ? 1
                      : number == 3 || number == 8                 ? 1
                      : number == 4 || number == 9                 ? 3
                                                                   : 2;
    if (count < needs) return;
    TfrView* ref = ReferenceObject();
    const auto each = [&](const std::function<void(TfrView&)>& move) {
        for (TfrView* v : selected)
            if (MayMove(*v)) move(*v);
    };
    if ((number == 1 || number == 5) && bandSelected) {
        PackBand(number == 1);
    } else {
        RecordEditUndo();
        switch (number) {
        case 1:
            each([&](TfrView& v) { v.Left = ref->Left; });
            break;
        case 5:
            each([&](TfrView& v) { v.Left = ref->Left + ref->Width - v.Width; });
            break;
        case 2:
            // Halves use integer division: ref at 100 and 50 wide with an object 20 wide give 100
            // + 25 - 10 = 115.
            each([&](TfrView& v) { v.Left = ref->Left + ref->Width / 2 - v.Width / 2; });
            break;
        case 6:
            each([&](TfrView& v) { v.Top = ref->Top; });
            break;
        case 10:
            each([&](TfrView& v) { v.Top = ref->Top + ref->Height - v.Height; });
            break;
        case 7:
            each([&](TfrView& v) { v.Top = ref->Top + ref->Height / 2 - v.Height / 2; });
            break;
        case 3:
        case 8: {
            const bool across = number == 3;
            // Centres the selection's span in the page view: span 10..110 in a width of 500 gives
            // shift 10 + (100 - 500) / 2 = -190, moving it to 200..300. Objects that may not move
            // still count toward the span.
            int low = std::numeric_limits<int>::max(), high = std::numeric_limits<int>::min();
            for (const TfrView* v : selected) {
                low = std::min(low, across ? v->Left : v->Top);
                high = std::max(high, across ? v->Left + v->Width : v->Top + v->Height);
            }
            const int extent = across ? PageView->width() : PageView->height();
            const int shift = low + (high - low - extent) / 2;
            each([&](TfrView& v) { (across ? v.Left : v.Top) -= shift; });
            break;
        }
        case 4:
        case 9: {
            const bool across = number == 4;
            const auto pos = [across](const TfrView* v) { return across ? v->Left : v->Top; };
            std::vector<TfrView*> order = selected;
            std::stable_sort(order.begin(), order.end(),
                             [&](const TfrView* a, const TfrView* b) { return pos(a) < pos(b); });
            // Both ends stay; each middle object goes one step past its predecessor's position,
            // widths ignored. Positions 0, 10, 50, 90 give step 30 and middle positions 30, 60; a
            // fixed object keeps its place and the next counts from it.
            const int step = (pos(order.back()) - pos(order.front())) / (count - 1);
            for (int i = 1; i < count - 1; ++i)
                if (MayMove(*order[i]))
                    (across ? order[i]->Left : order[i]->Top) = pos(order[i - 1]) + step;
            break;
        }
        default:
            break;
        }
    }
    PageView->GetMultipleSelected();
    RefreshSelection();
    ShowPosition();
}

void TfrDesignerForm::ZB1Click() {
    if (!CurrentPage) return;
    // uaZOrder makes AddUndoAction record every object on the page, because the whole order
    // changes.
    AddUndoAction(uaZOrder);
    auto& objects = CurrentPage->Objects;
    // Selected movable objects go to the end of the list; both groups keep their relative order.
    std::stable_partition(objects.begin(), objects.end(),
                          [](const auto& v) { return !(v->Selected && MayMove(*v)); });
    PageView->SortBandsFirst();
    PageView->GetMultipleSelected();
    PageView->update();
}

void TfrDesignerForm::ZB2Click() {
    if (!CurrentPage) return;
    AddUndoAction(uaZOrder);
    auto& objects = CurrentPage->Objects;
    // The reverse of ZB1Click: selected movable objects move to the start of the list.
    std::stable_partition(objects.begin(), objects.end(),
                          [](const auto& v) { return v->Selected && MayMove(*v); });
    PageView->SortBandsFirst();
    PageView->GetMultipleSelected();
    PageView->update();
}

void TfrDesignerForm::GB1Click() {
    Settings.GridShow = GB1->isChecked();
    PageView->update();
}

void TfrDesignerForm::GB2Click() {
    Settings.GridAlign = GB2->isChecked();
}

void TfrDesignerForm::GB3Click() {
    const std::vector<TfrView*> selected = SelectedObjects();
    if (selected.empty()) return;
    RecordEditUndo();
    const int grid = Settings.GridSize;
    // Halves go to the even multiple.
    const auto fit = [grid](int value) {
        // nearbyint rounds halves to even in the default mode: with a grid of 8, 12 becomes 16 and
        // 20 becomes 16 too.
        return static_cast<int>(std::nearbyint(static_cast<double>(value) / grid)) * grid;
    };
    for (TfrView* v : selected) {
        v->Left = fit(v->Left);
        v->Top = fit(v->Top);
        v->Width = fit(v->Width);
        v->Height = fit(v->Height);
        // A size that rounds to 0, such as 3 on a grid of 8, becomes one grid step.
        if (v->Width == 0) v->Width = grid;
        if (v->Height == 0) v->Height = grid;
    }
    PageView->GetMultipleSelected();
    PageView->update();
    ShowPosition();
}

// --- Clipboard, deletion, undo -------------------------------------------------

void TfrDesignerForm::CutBClick() {
    if (Sel.SelNum == 0) return;
    PageView->CutToClipboard();
}

void TfrDesignerForm::CopyBClick() {
    if (Sel.SelNum == 0) return;
    PageView->CopyToClipboard();
    // Copying fills the clipboard, so availability is refreshed to enable paste.
    EnableControls();
}

void TfrDesignerForm::PstBClick() {
    if (ObjectClipboard().empty()) return;
    PageView->PasteFromClipboard();
}

void TfrDesignerForm::N5Click() {
    if (Sel.SelNum == 0) return;
    PageView->DeleteSelection();
    SelectionChanged();
}

void TfrDesignerForm::SelAllBClick() {
    PageView->SelectAll();
    SelectionChanged();
}

void TfrDesignerForm::AddUndoAction(TfrUndoAction action) {
    AddUndoAction(action, SelectedObjects());
}

void TfrDesignerForm::AddUndoAction(TfrUndoAction action, const std::vector<TfrView*>& objects) {
    if (!CurrentPage) return;
    // Any new step clears the redo buffer; with undo disabled nothing is recorded, yet the report
    // is still marked modified.
    if (!Settings.DisableUndo) {
        ClearRedoBuffer();
        std::vector<TfrView*> entries = objects;
        if (action == uaZOrder) {
            entries.clear();
            for (const auto& v : CurrentPage->Objects) entries.push_back(v.get());
        }
        // An empty object list records no step, though redo was already cleared.
        if (!entries.empty())
            UndoBuffer.Add(TfrUndoBuffer::Make(action, CurPage, *CurrentPage, entries));
    }
    MarkModified(true);
    EnableControls();
}

void TfrDesignerForm::ClearUndoBuffer() {
    UndoBuffer.Clear();
    // EnableControls dereferences UndoB, so it is skipped until the toolbar has that button.
    if (UndoB) EnableControls();
}

void TfrDesignerForm::ClearRedoBuffer() {
    RedoBuffer.Clear();
    if (RedoB) EnableControls();
}

void TfrDesignerForm::UndoBClick() {
    // When frTakeBackStep returns false nothing else happens; otherwise the selection is dropped
    // before the toolbar is refreshed.
    if (!frTakeBackStep(UndoBuffer, RedoBuffer, *Report.Pages, CurPage)) return;
    PageView->DeselectAll();
    MarkModified(true);
    SelectionChanged();
    PageView->update();
}

void TfrDesignerForm::RedoBClick() {
    // The same call with the two buffers swapped.
    if (!frTakeBackStep(RedoBuffer, UndoBuffer, *Report.Pages, CurPage)) return;
    PageView->DeselectAll();
    MarkModified(true);
    SelectionChanged();
    PageView->update();
}

// --- The canvas menu and the editors -----------------------------------------

void TfrDesignerForm::Popup1Popup() {
    const QList<QAction*> items = Popup1->actions();
    // Actions the menu owns are deleted through deleteLater; ones owned elsewhere are only
    // detached.
    for (int i = kFixedItems; i < items.size(); ++i) {
        Popup1->removeAction(items[i]);
        if (items[i]->parent() == Popup1) items[i]->deleteLater();
    }
    const std::vector<TfrView*> selected = SelectedObjects();
    if (selected.empty()) return;
    TfrView* first = selected.front();
    // Several objects get a menu only when the first is no band and all are alike: every memo
    // matches every memo, otherwise the type code must match, and add-ins also need the same class
    // name.
    if (selected.size() > 1) {
        if (IsBand(*first)) return;
        const auto sameKind = [first](const TfrView* v) {
            if (AsMemo(const_cast<TfrView*>(v)) && AsMemo(first)) return true;
            return v->TypeCode == first->TypeCode &&
                   (v->TypeCode != gtAddIn || v->ClassName() == first->ClassName());
        };
        if (!std::all_of(selected.begin(), selected.end(), sameKind)) return;
    }
    TfrPopupMenu menu;
    // The items come from the first object only, even with several selected.
    first->AddPopupItems(menu);
    for (const TfrPopupItem& item : menu) {
        if (item.Separator) {
            // The separator gets the menu as parent so the clean-up above deletes it when the menu
            // is filled again.
            Popup1->addSeparator()->setParent(Popup1);
            continue;
        }
        auto* action = new QAction(text::Cp936ToQString(item.Caption), Popup1);
        action->setCheckable(item.Checkable);
        action->setChecked(item.Checked);
        action->setEnabled(item.Enabled);
        if (item.OnClick) {
            // Each click runs the object's handler and then repaints the page.
            const std::function<void()> run = item.OnClick;
            connect(action, &QAction::triggered, this, [this, run] {
                run();
                PageView->update();
            });
        }
        Popup1->addAction(action);
    }
}

void TfrDesignerForm::ShowCanvasMenu(const QPoint& globalPos) {
    SelectionChanged();
    Popup1->popup(globalPos);
}

void TfrDesignerForm::ShowObjectEditor() {
    const std::vector<TfrView*> selected = SelectedObjects();
    if (selected.size() != 1) return;
    TfrView& v = *selected.front();
    if ((DesignRestrictions() & frdrDontEditObj) || (v.Restrictions & frrfDontEditContents)) return;
    const TfrDesignerEditorHooks& hooks = DesignerEditorHooks();
    if (auto* sub = dynamic_cast<TfrSubReportView*>(&v)) {
        // A sub-report opens its page instead of an editor, and only when its SubPage index is
        // within the report's pages.
        if (sub->SubPage >= 0 && sub->SubPage < Report.Pages->Count()) SetCurrentPage(sub->SubPage);
        return;
    }
    PageView->EraseHandles();
    // Bands have no editor of their own: data bands, group headers and cross data bands go to
    // their hook when one is installed; other band types do nothing.
    if (IsBand(v)) {
        switch (v.FrameTyp) {
        case btMasterData:
        case btDetailData:
        case btSubDetailData:
            if (hooks.EditBandSourceHook) hooks.EditBandSourceHook(v);
            break;
        case btGroupHeader:
            if (hooks.EditGroupHook) hooks.EditGroupHook(v);
            break;
        case btCrossData:
            if (hooks.EditCrossSourceHook) hooks.EditCrossSourceHook(v);
            break;
        default:
            break;
        }
    } else {
        v.OpenEditor();
    }
    PageView->DrawHandles();
    UpdateStatus();
}

// --- The status bar -----------------------------------------------------------

QString TfrDesignerForm::UnitsText(int pixels) const {
    if (Settings.Units == fruPixels) return QString::number(pixels);
    // Other units start from pixels × 5 / 18, divided again by 25.4 for inches: 36 pixels give
    // 10.00, or 0.39 in inches.
    double value = pixels / 18.0 * 5.0;
    if (Settings.Units == fruInches) value /= 25.4;
    return QString::fromStdString(rtl::FloatToStrF(value, rtl::TFloatFormat::ffFixed, 4, 2));
}

void TfrDesignerForm::UpdateStatus() {
    // Panel 0 names the unit at frsUnitNames plus Settings.Units; panel 2 shows a single object's
    // name with its band name or first text line, and is emptied otherwise.
    StatusBar1->SetPanel(0, Res(frsUnitNames + Settings.Units));
    QString about;
    const std::vector<TfrView*> selected = SelectedObjects();
    if (selected.size() == 1) {
        const TfrView& v = *selected.front();
        about = text::Cp936ToQString(v.Name);
        if (IsBand(v))
            about += QStringLiteral(": ") + text::Cp936ToQString(frBandName(v.FrameTyp));
        else if (v.Memo.Count() > 0)
            about += QStringLiteral(": ") + text::Cp936ToQString(v.Memo[0]);
    }
    StatusBar1->SetPanel(2, about);
}

void TfrDesignerForm::ShowPosition() {
    TfrPositionBox& box = *PBox1;
    box.Clear();
    const QString sep = Settings.Units == fruPixels ? QStringLiteral(";") : QStringLiteral("; ");
    const auto pair = [&](int a, int b) { return UnitsText(a) + sep + UnitsText(b); };
    const std::vector<TfrView*> selected = SelectedObjects();
    box.ShowSizeIcon = !selected.empty() || PageView->Mode != 0;
    // While a new object is being drawn, its rectangle is shown instead of the selection.
    if (Sel.DrawingNewObject) {
        const gdi::TRect& r = Sel.SelRect;
        box.Position = pair(r.Left, r.Top);
        box.Size = pair(r.Right - r.Left, r.Bottom - r.Top);
    } else if (selected.size() == 1) {
        const TfrView& v = *selected.front();
        box.Position = pair(v.Left, v.Top);
        box.Size = pair(v.Width, v.Height);
        // A picture that could not be decoded has no size to scale against.
        if (const auto* picture = dynamic_cast<const TfrPictureView*>(&v);
            picture && !picture->Picture.Empty() && picture->Picture.Width() > 0 &&
            picture->Picture.Height() > 0)
            box.Percent = QStringLiteral("% %1,%2")
                              .arg(v.Width * 100 / picture->Picture.Width())
                              .arg(v.Height * 100 / picture->Picture.Height());
    } else if (selected.size() > 1 && Sel.SelRectValid) {
        box.Position = pair(Sel.SelRect.Left, Sel.SelRect.Top);
        // While dragging, the scale against the rectangle from before the drag is shown rounded,
        // and 0 when the old size is 0: 150 now against 100 before shows 150.
        if (PageView->MouseDown) {
            const auto percent = [](int now, int start) {
                return start == 0 ? 0 : static_cast<int>(std::nearbyint(100.0 * now / start));
            };
            box.Percent = QStringLiteral("% %1,%2")
                              .arg(percent(Sel.SelRect.Right - Sel.SelRect.Left,
                                           Sel.OldRect.Right - Sel.OldRect.Left))
                              .arg(percent(Sel.SelRect.Bottom - Sel.SelRect.Top,
                                           Sel.OldRect.Bottom - Sel.OldRect.Top));
        }
    }
    box.update();
}
