#pragma once
// What the dictionary editor and the pickers share: the system variables as
// the lists offer them, the data-set and field lists of the dictionary, and
// the text a chosen field gives.

#include "platform/rtl/string_list.h"

#include <QString>
#include <string>

class QDialog;
class QListWidget;
class QPushButton;
class TfrDataDictionary;

// String-table texts of the dictionary editor and the pickers.
constexpr int frsDictCaption = 53340, frsDictVariablesTab = 53341, frsDictAliasesTab = 53342;
constexpr int frsDictBandSourcesTab = 53343, frsDictVariablesLabel = 53344;
constexpr int frsDictValueLabel = 53345, frsDictExpressionCheck = 53346;
constexpr int frsDictNewCategoryHint = 53347, frsDictNewVariableHint = 53348;
constexpr int frsDictEditHint = 53349, frsDictDeleteHint = 53350, frsDictEditListHint = 53351;
constexpr int frsDictDataSetsRoot = 53352, frsDictAllDataSets = 53353;
constexpr int frsDictAppearance = 53354, frsDictAliasLabel = 53355, frsDictExclude = 53356;
constexpr int frsDictDataSourcesRoot = 53357, frsDictAllDataSources = 53358;
constexpr int frsVaredCaption = 53360, frsVaredLabel = 53361;
constexpr int frsVarPickerCaption = 53440, frsFieldPickerCaption = 53450;
constexpr int frsInsertExpressionHint = 53575;
constexpr int frsInsertFieldsCaption = 53630, frsInsertFieldsTables = 53631;
constexpr int frsInsertFieldsPlacement = 53632, frsInsertFieldsHorz = 53633;
constexpr int frsInsertFieldsVert = 53634, frsInsertFieldsHeader = 53635;
constexpr int frsInsertFieldsBands = 53636;
constexpr int frsExprCaption = 53700, frsExprGroup = 53701, frsExprInsertGroup = 53702;
constexpr int frsExprFieldButton = 53703, frsExprVariableButton = 53704;
constexpr int frsExprFunctionButton = 53705;
constexpr int frsFuncPickerCaption = 53720, frsFuncArgCaption = 53730, frsFuncArgLabel = 53731;
constexpr int frsSystemVariables = 55075, frsNoneRow = 55076;

// A string-table text for a widget.
QString frResText(int identifier);

// OK ("确认") and Cancel ("取消") side by side, OK's left edge at x, that
// accept and reject the dialog; OK is the default button when asked.
void frAddOkCancel(QDialog& dialog, int x, int y, bool okDefault, QPushButton*& ok,
                   QPushButton*& cancel);

// The system variables offered in lists: captions of slots 0 and 2-8 of
// the table (slot 1 has no name and is never listed).
constexpr int kListedSystemVariables = 8;
// Caption (CP936) and stored name of listed row `row` (0-7).
std::string frSystemVariableCaption(int row);
std::string frListedSystemVariableName(int row);
// The listed row of a stored name, letter case ignored; -1 for none.
int frListedSystemVariableRow(const std::string& name);

// "DataSet."Field"": how an expression names a field picked from the lists.
std::string frFieldReference(const std::string& dataSet, const std::string& field);

// A list widget's rows replaced by the lines (CP936).
void frFillListWidget(QListWidget& list, const rtl::TStringList& lines);
// The current row's text (CP936); "" when no row is current.
std::string frCurrentRowText(const QListWidget& list);

// The data-set list and field list of the field picker and the DB-fields
// window: the dictionary's data sets, the one remembered chosen (else the
// first), and the fields of the chosen one.
void frFillDataSetLists(const TfrDataDictionary& dictionary, QListWidget& dataSets,
                        QListWidget& fields, const std::string& remembered);
void frFillFieldList(const TfrDataDictionary& dictionary, const QListWidget& dataSets,
                     QListWidget& fields);
// The field reference of the current rows; "" when no field is current.
std::string frChosenField(const QListWidget& dataSets, const QListWidget& fields);
