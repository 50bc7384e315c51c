#pragma once
// The print journal's list (the preview's 打印记录): the jobs printed
// before, newest last, and printing one of them, or some of its records,
// again exactly as it was printed.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TfrmJournal : public QDialog {
    Q_OBJECT
public:
    // `password` gives the password box's text when a job's database is
    // opened again (it is never kept); `journalPath` is the journal's file.
    TfrmJournal(QWidget* parent, std::function<QString()> password, QString journalPath);

    QTableWidget* List;
    QLabel* Label1;
    QLineEdit* RecordsEdit; // empty: every record of the job
    QPushButton* ReprintBtn;
    QPushButton* CloseBtn;

    // Reads the journal's last jobs into the list again.
    void Reload();
    void ReprintBtnClick();

private:
    std::function<QString()> password_;
    QString journalPath_;
};
