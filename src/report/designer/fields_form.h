#pragma once
// The DB field picker: the current report's data sets and the fields of the
// chosen one, as the dictionary shows them.

#include <QDialog>
#include <string>

class QListWidget;
class QPushButton;
class TfrDataDictionary;

class TfrFieldsForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrFieldsForm(QWidget* parent = nullptr);

    QListWidget* DatasetsLB;
    QListWidget* FieldsLB;
    QPushButton *Button1, *Button2; // OK, Cancel
    // dataset."field" as listed; unchanged when no field is chosen.
    std::string ChosenField;

    void done(int result) override;

private:
    // The current report's, or an empty one when there is none.
    const TfrDataDictionary& Dictionary() const;
};

// The current report's dictionary, or an empty one when none is current.
const TfrDataDictionary& frCurrentDictionary();
