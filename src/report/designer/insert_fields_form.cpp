/*
 * Implements the insert-fields tool. The dialog lists the dictionary's data sets, resolves the
 * chosen row to a query through the report's components, and lists that set's fields for multiple
 * selection. frInsertFieldsTool runs the dialog and copies its choices into a TfrFieldInsertion
 * for frInsertFields. frInsertFields makes one memo per field, or a bold header and a data memo,
 * laid out in a row or a column from the page's top-left limit. It squeezes a row that runs past
 * the right limit and can add a page header band and a master data band around the memos. It then
 * reselects the new objects and records one undo step.
 */
#include "report/designer/insert_fields_form.h"

#include "platform/db/ado_query.h"
#include "platform/gdi/canvas.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "platform/ui/placement.h"
#include "report/core/process_state.h"
#include "report/core/string_ids.h"
#include "report/designer/designer_form.h"
#include "report/designer/fields_form.h"
#include "report/designer/picker_lists.h"
#include "report/engine/component_registry.h"
#include "report/engine/db_dataset.h"
#include "report/model/band_view.h"
#include "report/model/data_dictionary.h"
#include "report/model/memo_view.h"
#include "report/model/object_registry.h"
#include "report/model/page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

namespace {

// Header memos sit this far above their data memos, and the master band
// below a page header.
constexpr int kHeaderGap = 72;
// A field whose width is unknown or absurd gets this many characters.
constexpr int kDefaultFieldChars = 6;
constexpr int kMaxFieldChars = 256;

// Down to a multiple of the grid, but never below one step: a memo of no
// width could not be seen or picked.
int CutToGrid(int width, int grid) {
    // Example: width 50 on grid 8 becomes 48, and width 5 becomes 8 rather than 0. A grid of zero
    // or less leaves the width as it is.
    if (grid <= 0) return width;
    const int cut = width / grid * grid;
    return cut > 0 ? cut : grid;
}

int TextWidth(const gdi::TFont& font, const std::string& text) {
    // A shared canvas is used only for measuring. The font is set on each call, so earlier calls
    // do not affect the result.
    gdi::Canvas& canvas = frMeasuringCanvas();
    canvas.SetFont(font);
    return canvas.TextWidth(text);
}

// The characters a field shows: the text size of a text field, ten for others.
int DisplayChars(const db::TField& field) {
    switch (field.DataType()) {
    case db::ftString:
    case db::ftWideString:
        // This can be 0 or huge; the caller replaces such sizes with kDefaultFieldChars.
        return field.Size();
    default:
        return 10;
    }
}

struct FieldLook {
    int Chars = 0;
    std::string Name;
};

// The display width and name of a field of the data set; none when the data
// set has no such field or cannot be opened.
FieldLook LookOf(db::TADOQuery* dataSet, const std::string& fieldName) {
    FieldLook look;
    if (!dataSet) return look;
    // A closed query is opened only to read its field definitions and closed again afterwards.
    const bool wasActive = dataSet->Active();
    try {
        if (!wasActive) dataSet->Open();
        if (const db::TField* field = dataSet->FindField(fieldName)) {
            look.Chars = DisplayChars(*field);
            look.Name = field->FieldName();
        }
        if (!wasActive) dataSet->Close();
    } catch (const std::exception&) {
        look = FieldLook{};
    }
    return look;
}

// The name of the first report data set (in the forms, then the data
// modules) that walks the data set, as a band names its source.
std::string DataSourceOf(const db::TADOQuery* dataSet) {
    if (!dataSet) return {};
    const TfrComponentContainer* owner = ReportOwner();
    // All forms are searched before any data module, so a form's data set wins when both walk the
    // same query.
    for (TfrContainerKind kind : {TfrContainerKind::Form, TfrContainerKind::DataModule}) {
        for (const TfrComponentContainer* container : frOpenContainers()) {
            if (container->Kind() != kind) continue;
            for (const TfrComponent& c : container->Components()) {
                const auto* ds = std::get_if<TfrDataset*>(&c.Object);
                const auto* db = ds ? dynamic_cast<TfrDBDataSet*>(*ds) : nullptr;
                if (!db || db->DataSet() != dataSet) continue;
                // A data set in the report's owner is named bare; any other is qualified with its
                // container's name.
                return container == owner ? c.Name : container->Name() + "." + c.Name;
            }
        }
    }
    return {};
}

// Rounds halves to even, as the layout does everywhere.
int RoundEven(double value) {
    return static_cast<int>(rtl::Round(value));
}

} // namespace

// --- The dialog ----------------------------------------------------------------------------

TfrInsertFieldsForm::TfrInsertFieldsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrInsertFieldsForm"));
    setWindowTitle(frResText(frsInsertFieldsCaption));
    // The dialog has a fixed size because every child is placed at absolute coordinates.
    setFixedSize(300, 330);
    Label1 = ui::PlaceLabel(this, "Label1", frResText(frsInsertFieldsTables), 8, 8);
    DatasetCB = ui::Place(new QComboBox(this), "DatasetCB", 8, 24, 284, 22);
    Label1->setBuddy(DatasetCB);
    FieldsL = ui::Place(new QListWidget(this), "FieldsL", 8, 52, 160, 240);
    FieldsL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GroupBox1 = ui::Place(new QGroupBox(frResText(frsInsertFieldsPlacement), this), "GroupBox1",
                          176, 52, 116, 64);
    HorzRB = ui::Place(new QRadioButton(frResText(frsInsertFieldsHorz), GroupBox1), "HorzRB", 8, 18,
                       100, 17);
    VertRB = ui::Place(new QRadioButton(frResText(frsInsertFieldsVert), GroupBox1), "VertRB", 8, 38,
                       100, 17);
    // Defaults: a horizontal row with headers and bands.
    HorzRB->setChecked(true);
    HeaderCB = ui::Place(new QCheckBox(frResText(frsInsertFieldsHeader), this), "HeaderCB", 176,
                         124, 116, 17);
    BandCB = ui::Place(new QCheckBox(frResText(frsInsertFieldsBands), this), "BandCB", 176, 146,
                       116, 17);
    HeaderCB->setChecked(true);
    BandCB->setChecked(true);
    frAddOkCancel(*this, 136, 298, true, Button1, Button2);
    connect(DatasetCB, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { DatasetCBChange(); });

    rtl::TStringList dataSets;
    frCurrentDictionary().GetDataSetList(dataSets);
    {
        // Blocked so filling does not fire DatasetCBChange for each item. The single explicit call
        // below fills the fields for the first set, or clears them when there is none.
        const QSignalBlocker quiet(DatasetCB);
        for (int i = 0; i < dataSets.Count(); ++i)
            DatasetCB->addItem(text::Cp936ToQString(dataSets[i]));
        DatasetCB->setCurrentIndex(dataSets.Empty() ? -1 : 0);
    }
    DatasetCBChange();
}

void TfrInsertFieldsForm::DatasetCBChange() {
    const TfrDataDictionary& dictionary = frCurrentDictionary();
    const std::string row = text::QStringToCp936(DatasetCB->currentText());
    // Reset first, so a row that matches no component leaves the dialog with no data set.
    ChosenDataSet = nullptr;
    if (!row.empty())
        if (const TfrComponent* c =
                FindComponentByPath(ReportOwner(), dictionary.RealDataSetName(row)))
            ChosenDataSet = DataSetOfComponent(*c);
    rtl::TStringList fields;
    try {
        if (!row.empty()) dictionary.GetFieldList(row, fields);
    } catch (const std::exception&) {
        // A data set whose fields cannot be read shows an empty list rather than an error.
        fields.Clear();
    }
    frFillListWidget(*FieldsL, fields);
}

std::vector<std::string> TfrInsertFieldsForm::SelectedFields() const {
    std::vector<std::string> fields;
    // Fields come back in list order, not in the order they were clicked.
    for (int i = 0; i < FieldsL->count(); ++i)
        if (FieldsL->item(i)->isSelected())
            fields.push_back(text::QStringToCp936(FieldsL->item(i)->text()));
    return fields;
}

// --- The insertion ---------------------------------------------------------------------------

void frInsertFields(TfrDesignerForm& designer, const TfrFieldInsertion& what) {
    TfrPage* page = designer.CurrentPage;
    // Nothing happens on a missing page, a dialog page, or an empty choice, and no undo step is
    // recorded.
    if (!page || page->PageType == ptDialog || !what.DataSet || what.Fields.empty()) return;
    const TfrDataDictionary& dictionary = *designer.Report.Dictionary;
    const int left = page->LeftLimit();
    const int top = page->TopLimit();
    const int grid = designer.Settings.GridSize;
    const QSize memoSize = designer.PageView->DefaultTextSize();
    const TfrInsertDefaults& defaults = InsertDefaults();
    // Cleared first, so only the memos and bands made below end up selected.
    designer.PageView->DeselectAll();

    // Each memo starts at the view's default text size and the default font name and size, is
    // added to the page (which takes it), and is selected.
    const auto newMemo = [&](int x, int y) -> TfrMemoView& {
        std::unique_ptr<TfrView> made = CreateObject(gtMemo, {});
        made->CreateUniqueName();
        made->SetBounds(x, y, memoSize.width(), memoSize.height());
        auto& memo = static_cast<TfrMemoView&>(page->AddObject(std::move(made)));
        memo.Font.Name = defaults.Font.Name;
        memo.Font.Size = defaults.Font.Size;
        memo.Selected = true;
        return memo;
    };

    std::vector<TfrMemoView*> headers, data;
    int x = left, y = top;
    for (const std::string& row : what.Fields) {
        const FieldLook look = LookOf(what.DataSet, dictionary.RealFieldName(row));
        int chars = look.Chars;
        // Example: a string field of size 0 or 300 is laid out as 6 characters wide.
        if (chars <= 0 || chars >= kMaxFieldChars) chars = kDefaultFieldChars;
        const std::string displayName = look.Name.empty() ? row : look.Name;
        // The data memo holds the bracketed field reference built from the data-set row as listed.
        const std::string dataText = "[" + frFieldReference(what.DataSetRow, row) + "]";

        TfrMemoView& first = newMemo(x, y);
        if (what.Headers) {
            first.Font.Bold = true;
            first.Memo.Add(displayName);
            // The header is as wide as the name plus three spaces, and the data memo is chars
            // times the width of "=". Example: 10 chars at 7 px per "=" gives 70, cut to 64 on an
            // 8-pixel grid.
            first.Width = TextWidth(first.Font, displayName + "   ");
        } else {
            first.Memo.Add(dataText);
            first.Width = chars * TextWidth(first.Font, "=");
        }
        first.Width = CutToGrid(first.Width, grid);
        TfrMemoView* last = &first;
        if (what.Headers) {
            const int dataWidth = CutToGrid(chars * TextWidth(first.Font, "="), grid);
            // A row puts the data memo kHeaderGap below its header; a column puts it two grid
            // steps right of the header.
            TfrMemoView& second = what.Horizontal ? newMemo(x, y + kHeaderGap)
                                                  : newMemo(x + 2 * grid + first.Width, y);
            second.Memo.Add(dataText);
            second.Width = dataWidth;
            headers.push_back(&first);
            data.push_back(&second);
            last = &second;
        } else {
            data.push_back(&first);
        }
        // The step uses the last memo made, which is the data memo when there are headers, so in a
        // row a wider header can reach into the next column.
        if (what.Horizontal)
            x += grid + last->Width;
        else
            y += grid + last->Height;
    }

    // Only a row is squeezed; a column is left however long it runs.
    if (what.Horizontal && !data.empty()) {
        // The row is measured from the left limit, so a row that fits stays
        // as it is whatever the margin.
        const int used = data.back()->Left + data.back()->Width - left;
        const int room = page->RightLimit() - left;
        if (room > 0 && used > room) {
            // Offsets from the left limit and widths shrink by one factor. Example: left 20 and
            // right limit 520 give a room of 500; used 750 gives k 1.5, so a memo at 320 moves to
            // 220 and a width of 96 becomes 64.
            const double k = static_cast<double>(used) / room;
            for (std::size_t i = 0; i < data.size(); ++i) {
                TfrMemoView& d = *data[i];
                d.Left = RoundEven((d.Left - left) / k) + left;
                d.Width = RoundEven(d.Width / k);
                // headers[i] belongs to data[i]. A header moves by the same factor and is narrowed
                // to its data memo if it would be wider.
                if (i < headers.size()) {
                    TfrMemoView& h = *headers[i];
                    h.Left = RoundEven((h.Left - left) / k) + left;
                    if (d.Width < h.Width) h.Width = d.Width;
                }
            }
        }
    }

    if (what.Bands && !data.empty()) {
        const TfrMemoView& lowest = what.Headers ? *headers.back() : *data.back();
        // Every band is as tall as the lowest memo's bottom minus the top limit, measured from the
        // last header when there are headers.
        const int height = lowest.Top + lowest.Height - top;
        const auto newBand = [&](int type, int bandTop) -> TfrBandView& {
            std::unique_ptr<TfrView> made = CreateObject(gtBand, {});
            made->FrameTyp = static_cast<uint16_t>(type);
            made->BaseName = frBandBaseName(type);
            made->CreateUniqueName();
            // Bands span the full page width from x 0. FrameTyp carries the band type.
            made->SetBounds(0, bandTop, page->PageWidth(), height);
            auto& band = static_cast<TfrBandView&>(page->AddObject(std::move(made)));
            band.Selected = true;
            return band;
        };
        int masterTop = top;
        // A page header is added only in the horizontal header layout, and only once per page. The
        // master band then starts kHeaderGap down, where the data memos sit.
        if (what.Headers && what.Horizontal) {
            const bool hasPageHeader =
                std::any_of(page->Objects.begin(), page->Objects.end(), [](const auto& o) {
                    const auto* band = dynamic_cast<const TfrBandView*>(o.get());
                    return band && band->BandType() == btPageHeader;
                });
            if (!hasPageHeader) newBand(btPageHeader, top);
            masterTop = top + kHeaderGap;
        }
        // The master band names the report data set that walks the query; it is empty when none
        // does.
        newBand(btMasterData, masterTop).FormatText = DataSourceOf(what.DataSet);
    }

    // Bands are ordered first, the selection is gathered from the selected flags set above, and
    // the whole insertion becomes one insert undo step.
    designer.PageView->SortBandsFirst();
    designer.PageView->GetMultipleSelected();
    designer.SelectionChanged();
    designer.PageView->update();
    designer.AddUndoAction(uaInsert);
}

void frInsertFieldsTool(TfrDesignerForm& designer) {
    // Dialog pages take no fields, so the dialog is not even shown.
    if (designer.PageType == ptDialog) return;
    TfrInsertFieldsForm dialog(&designer);
    if (dialog.exec() != QDialog::Accepted) return;
    TfrFieldInsertion what;
    what.DataSet = dialog.ChosenDataSet;
    what.DataSetRow = text::QStringToCp936(dialog.DatasetCB->currentText());
    what.Fields = dialog.SelectedFields();
    what.Horizontal = dialog.HorzRB->isChecked();
    what.Headers = dialog.HeaderCB->isChecked();
    what.Bands = dialog.BandCB->isChecked();
    frInsertFields(designer, what);
}
