/*
 * Builds the band-type chooser and decides which band types a page may take. frBandTypeAllowed
 * refuses the two ranges of types on a sub-report's page, always allows the repeatable types, and
 * allows any other type only while no band of that type is on the page. The constructor sizes one
 * column to the widest band name, lays the buttons out eleven to a column, enables each by that
 * rule and checks the first enabled one, whose type becomes ChosenBandType.
 */
#include "report/designer/band_types_form.h"

#include "platform/text/cp936.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/model/band_view.h"
#include "report/model/page.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

QString Res(int id) {
    return text::Cp936ToQString(LoadResourceString(id));
}

constexpr int kRowsPerColumn = 11;
constexpr int kRowPitch = 20;
constexpr int kMargin = 8;

} // namespace

bool frBandTypeAllowed(const TfrPage& page, int type, bool forSubreportPage) {
    if (forSubreportPage && ((type >= btReportTitle && type <= btPageFooter) ||
                             (type >= btColumnHeader && type <= btGroupFooter)))
        return false;
    // Repeatable types skip the page check, so a page may hold several of them; any other type is
    // refused once one band on the page has that FrameTyp.
    const bool repeatable = (type >= btMasterHeader && type <= btSubDetailFooter) ||
                            type == btGroupHeader || type == btGroupFooter || type == btChild;
    if (repeatable) return true;
    return std::none_of(page.Objects.begin(), page.Objects.end(), [type](const auto& v) {
        return v->TypeCode == gtBand && v->FrameTyp == type;
    });
}

TfrBandTypesForm::TfrBandTypesForm(const TfrPage& page, bool forSubreportPage, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfrBandTypesForm"));
    setWindowTitle(Res(frsBandTypesCaption));
    GB1 = new QGroupBox(Res(frsBandTypesGroup), this);
    GB1->setObjectName(QStringLiteral("GB1"));
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int type = 0; type < kTypeCount; ++type)
        widest =
            std::max(widest, metrics.horizontalAdvance(text::Cp936ToQString(frBandName(type))));
    // A radio button's mark takes room before its caption.
    const int columnWidth = widest + 20 + 20;
    const int top = metrics.height() + 4;
    for (int type = 0; type < kTypeCount; ++type) {
        auto* b = new QRadioButton(text::Cp936ToQString(frBandName(type)), GB1);
        b->setObjectName(QStringLiteral("RB%1").arg(type));
        // Type 13, say, lands in column 13 / 11 = 1 and row 13 % 11 = 2, so x = kMargin +
        // columnWidth and y = top + 40.
        b->setGeometry(kMargin + (type / kRowsPerColumn) * columnWidth,
                       top + (type % kRowsPerColumn) * kRowPitch, columnWidth, kRowPitch);
        b->setEnabled(frBandTypeAllowed(page, type, forSubreportPage));
        connect(b, &QRadioButton::clicked, this, [this, type] { ChosenBandType = type; });
        Types[type] = b;
        // Only the first enabled type is pre-checked; clicking another overwrites ChosenBandType
        // through the lambda above, and OK stays disabled when no type is enabled.
        if (ChosenBandType < 0 && b->isEnabled()) {
            b->setChecked(true);
            ChosenBandType = type;
        }
    }
    // Two columns hold all kTypeCount = 22 buttons at 11 rows each; the group is fixed to that
    // size and the dialog to the group plus the button column.
    const int groupWidth = 2 * kMargin + 2 * columnWidth;
    const int groupHeight = top + kRowsPerColumn * kRowPitch + kMargin;
    GB1->setGeometry(kMargin, kMargin, groupWidth, groupHeight);
    // The buttons stand at the window's right edge.
    const int buttonsX = kMargin + groupWidth + kMargin;
    Button1 = new QPushButton(Res(frsOkButton), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setGeometry(buttonsX, kMargin + 6, 75, 25);
    Button2 = new QPushButton(Res(frsCancelButton), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(buttonsX, kMargin + 37, 75, 25);
    Button1->setEnabled(ChosenBandType >= 0);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(buttonsX + 75 + kMargin, kMargin + groupHeight + kMargin);
}
