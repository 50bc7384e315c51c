/*
 * Helpers shared by the dictionary editor and the pickers: string-table texts converted from
 * CP936, a standard OK/Cancel pair, lookup of the eight listed system variables by row or by name,
 * and filling of the data-set and field lists from the data dictionary. frFillDataSetLists fills
 * the data sets, makes one of them current and then calls frFillFieldList, which reads the fields
 * of that current row. frChosenField later joins the two current rows into a field reference.
 */
#include "report/designer/picker_lists.h"

#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/model/data_dictionary.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <array>

namespace {

// One listed row: a string-table id for its caption, and the name that frListedSystemVariableName
// returns and frListedSystemVariableRow matches.
struct ListedSystemVariable {
    int Caption;
    const char* Name;
};

// Slots 0 and 2-8 of the system variable table, as lists show them.
constexpr std::array<ListedSystemVariable, kListedSystemVariables> kSystemVariables = {{
    {55110, "PAGE#"},
    {55112, "DATE"},
    {55113, "TIME"},
    {55114, "LINE#"},
    {55115, "LINETHROUGH#"},
    {55116, "COLUMN#"},
    {55117, "CURRENT#"},
    {55118, "TOTALPAGES"},
}};

} // namespace

QString frResText(int identifier) {
    return text::Cp936ToQString(LoadResourceString(identifier));
}

void frAddOkCancel(QDialog& dialog, int x, int y, bool okDefault, QPushButton*& ok,
                   QPushButton*& cancel) {
    // Fixed button size, with Cancel placed kGap to the right of OK; for example, x = 100 puts
    // Cancel's left edge at 100 + 75 + 6 = 181.
    constexpr int kWidth = 75, kHeight = 25, kGap = 6;
    ok = new QPushButton(frResText(frsConfirm), &dialog);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setGeometry(x, y, kWidth, kHeight);
    cancel = new QPushButton(frResText(frsCancel), &dialog);
    cancel->setObjectName(QStringLiteral("Button2"));
    cancel->setGeometry(x + kWidth + kGap, y, kWidth, kHeight);
    // Cancel is never autoDefault, so taking focus never makes it the Enter button.
    ok->setAutoDefault(okDefault);
    cancel->setAutoDefault(false);
    ok->setDefault(okDefault);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

std::string frSystemVariableCaption(int row) {
    // Out-of-range rows, for example -1 or 8, give an empty string instead of reading past the
    // table.
    if (row < 0 || row >= kListedSystemVariables) return {};
    return LoadResourceString(kSystemVariables[static_cast<std::size_t>(row)].Caption);
}

std::string frListedSystemVariableName(int row) {
    if (row < 0 || row >= kListedSystemVariables) return {};
    return kSystemVariables[static_cast<std::size_t>(row)].Name;
}

int frListedSystemVariableRow(const std::string& name) {
    for (int row = 0; row < kListedSystemVariables; ++row)
        if (rtl::SameText(name, kSystemVariables[static_cast<std::size_t>(row)].Name)) return row;
    return -1;
}

std::string frFieldReference(const std::string& dataSet, const std::string& field) {
    // For example, dataSet Orders and field Qty give Orders."Qty".
    return dataSet + ".\"" + field + "\"";
}

void frFillListWidget(QListWidget& list, const rtl::TStringList& lines) {
    // Clearing first makes this a full replacement, and the rows keep the order of the lines.
    list.clear();
    for (int i = 0; i < lines.Count(); ++i) list.addItem(text::Cp936ToQString(lines[i]));
}

std::string frCurrentRowText(const QListWidget& list) {
    // The current row, not the selection: a click makes the row current
    // before it selects it, and the lists follow the current row.
    const QListWidgetItem* item = list.currentItem();
    return item ? text::QStringToCp936(item->text()) : std::string();
}

void frFillDataSetLists(const TfrDataDictionary& dictionary, QListWidget& dataSets,
                        QListWidget& fields, const std::string& remembered) {
    rtl::TStringList names;
    dictionary.GetDataSetList(names);
    frFillListWidget(dataSets, names);
    // With no data sets the field list is cleared as well, so it cannot keep fields from a data
    // set that is no longer listed.
    if (names.Empty()) {
        fields.clear();
        return;
    }
    // An empty remembered name skips the lookup, and a name that is not found (-1) falls back to
    // row 0.
    const int at = remembered.empty() ? -1 : names.IndexOf(remembered);
    dataSets.setCurrentRow(at >= 0 ? at : 0);
    // This must come after setCurrentRow, because frFillFieldList reads the current row of
    // dataSets.
    frFillFieldList(dictionary, dataSets, fields);
}

void frFillFieldList(const TfrDataDictionary& dictionary, const QListWidget& dataSets,
                     QListWidget& fields) {
    rtl::TStringList names;
    const std::string dataSet = frCurrentRowText(dataSets);
    try {
        // With no current data set, names stays empty and the field list ends up cleared.
        if (!dataSet.empty()) dictionary.GetFieldList(dataSet, names);
    } catch (const std::exception&) {
        // A closed or unreadable data set simply offers no fields.
        names.Clear();
    }
    frFillListWidget(fields, names);
}

std::string frChosenField(const QListWidget& dataSets, const QListWidget& fields) {
    // Both lists need a current row; if either is missing the result is "".
    const std::string field = frCurrentRowText(fields);
    const std::string dataSet = frCurrentRowText(dataSets);
    if (field.empty() || dataSet.empty()) return {};
    return frFieldReference(dataSet, field);
}
