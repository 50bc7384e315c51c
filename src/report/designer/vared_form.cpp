/*
 * Converts the dictionary's variable list to editor lines and back. In the stored list a category
 * name begins with a blank; in the editor the marks are swapped, so a variable line begins with a
 * blank. The dialog fills its memo from frVariableLines through CP936 text. On OK it converts the
 * memo back and rewrites the list it holds by reference with frApplyVariableLines.
 */
#include "report/designer/vared_form.h"

#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "platform/ui/placement.h"
#include "report/core/string_ids.h"
#include "report/designer/picker_lists.h"
#include "report/model/variables.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

bool IsCategoryName(const std::string& name) {
    // A stored name that starts with a blank is a category.
    return !name.empty() && name[0] == ' ';
}

constexpr int kMaxCandidates = 1000;

} // namespace

std::string frNewCategoryName(const TfrVariables& list) {
    std::string name;
    // For example, a list holding " Category1" and " Category2" gives "Category3".
    for (int n = 1; n <= kMaxCandidates; ++n) {
        name = "Category" + std::to_string(n);
        if (!list.Contains(" " + name)) break;
    }
    return name;
}

void frVariableLines(const TfrVariables& list, rtl::TStringList& lines) {
    lines.Clear();
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& name = list.Name(i);
        // For example, stored " Sales" shows as "Sales", and stored "Total" shows as " Total".
        lines.Add(IsCategoryName(name) ? name.substr(1) : " " + name);
    }
}

void frApplyVariableLines(TfrVariables& list, const rtl::TStringList& lines) {
    TfrVariables rewritten;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        if (rtl::Trim(line).empty()) continue;
        // The swap undoes frVariableLines: "Sales" becomes " Sales", and " Total" becomes "Total".
        std::string name = line[0] == ' ' ? line.substr(1) : " " + line;
        // Duplicates are checked on the stored form, so a category and a variable with the same
        // text are both kept.
        if (rewritten.Contains(name)) continue;
        // Values are read from the old list by name, so a renamed variable starts with an empty
        // value.
        const int old = list.IndexOf(name);
        rewritten.Insert(rewritten.Count(), std::move(name),
                         old >= 0 ? list.Value(old) : rtl::TVariant(std::string()));
    }
    if (!rewritten.Empty() && !IsCategoryName(rewritten.Name(0)))
        rewritten.Insert(0, " " + frNewCategoryName(rewritten), rtl::TVariant(std::string()));
    // The new list is built apart, because the old values are read from `list` until every line is
    // done.
    list.Clear();
    for (int i = 0; i < rewritten.Count(); ++i)
        list.Insert(list.Count(), rewritten.Name(i), rewritten.Value(i));
}

TfrVaredForm::TfrVaredForm(TfrVariables& variables, QWidget* parent)
    : QDialog(parent), variables_(variables) {
    setObjectName(QStringLiteral("TfrVaredForm"));
    setWindowTitle(frResText(frsVaredCaption));
    resize(300, 340);
    Label1 = ui::PlaceLabel(this, "Label1", frResText(frsVaredLabel), 8, 8);
    Memo1 = ui::Place(new QPlainTextEdit(this), "Memo1", 8, 24, 284, 272);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Label1->setBuddy(Memo1);
    frAddOkCancel(*this, 136, 306, false, Button1, Button2);
    // Enter starts a new line in the list: OK is no default button.
    rtl::TStringList lines;
    frVariableLines(variables_, lines);
    QStringList shown;
    for (int i = 0; i < lines.Count(); ++i) shown << text::Cp936ToQString(lines[i]);
    Memo1->setPlainText(shown.join(QLatin1Char('\n')));
}

void TfrVaredForm::accept() {
    rtl::TStringList lines;
    // The memo text goes back to CP936 before parsing, matching the encoding used to fill it.
    lines.SetText(text::QStringToCp936(Memo1->toPlainText()));
    frApplyVariableLines(variables_, lines);
    QDialog::accept();
}
