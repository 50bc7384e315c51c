#pragma once
// The band-type chooser the band tool opens: one radio button per band type
// in two columns; types a page may hold once are offered only while the page
// has none, and a page shown by a sub-report offers no page-level bands.

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;
class TfrPage;

class TfrBandTypesForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTypeCount = 22; // band types 0..21

    // `forSubreportPage`: the page is shown by a sub-report object.
    TfrBandTypesForm(const TfrPage& page, bool forSubreportPage, QWidget* parent = nullptr);

    // The type checked; -1 when every type is disabled.
    int ChosenBandType = -1;

    QGroupBox* GB1;
    QRadioButton* Types[kTypeCount]; // "RB0".."RB21"
    QPushButton* Button1;            // OK
    QPushButton* Button2;            // Cancel
};

// Whether `type` may be added to `page` (see TfrBandTypesForm).
bool frBandTypeAllowed(const TfrPage& page, int type, bool forSubreportPage);
