#pragma once
// The main window: connect to a database, pick a table and its barcode and
// label-name fields, open them as records, and print or design labels.

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TDataSourceModel;
class TLabelJob;
struct TLabelRecords;
class TfrDBDataSet;
class TfrDesigner;
class TfrBarCodeObject;
class TfrReport;
class TfrView;
namespace rtl {
class TStringList;
}

namespace db {
class TADOConnection;
class TADOQuery;
} // namespace db

extern const char* const kApplicationTitle;

class TfrmPrint : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrint(QWidget* parent = nullptr);
    ~TfrmPrint() override;

    // Controls, named as the window's designer named them.
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QToolButton* SpeedButton1;
    QLabel* Label6;
    QLineEdit* Edit2;
    QPushButton* Button1;
    QLabel* Label2;
    QComboBox* ComboBox1;
    QLabel* Label3;
    QComboBox* ComboBox2;
    QLabel* Label4;
    QComboBox* ComboBox3;
    // 数量字段: how many labels each record gets; its first entry, the
    // default, is none (one label a record).
    QLabel* Label5;
    QComboBox* ComboBox4;
    QPushButton* Button2;
    QGroupBox* GroupBox2;
    QPushButton* Button3;
    QPushButton* Button4;
    QTableView* DBGrid1;
    QPushButton* BitBtn4;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;

    // The window's non-visual companions: the connection, the query, the
    // report and frDBDataSet1 belong to its label job.
    TLabelJob& Job() { return *job_; }
    db::TADOConnection& ADOConnection1();
    db::TADOQuery& ADOQuery1();
    TDataSourceModel& DataSource1() { return *dataSource_; }
    TfrReport& frReport1();
    TfrDBDataSet& frDBDataSet1();
    TfrBarCodeObject& frBarCodeObject1() { return *barCodeObject_; }
    TfrDesigner& frDesigner1() { return *frDesigner1_; }

    // The records the window's choices name (no search).
    TLabelRecords Records() const;

    // Runs an action, showing a failure of ours in the general error display.
    void RunGuarded(const std::function<void()>& action);

    // The executable's folder with its trailing separator.
    static QString ExeFolder();
    // Where print and design read the label template.
    static QString TemplatePath();

    void SpeedButton1Click();
    void Button1Click();
    void ComboBox1Change();
    void Button2Click();
    void BitBtn4Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Button3Click();
    void Button4Click();
    void frReport1BeforePrint(rtl::TStringList& Memo, TfrView& View);

private:
    void PlaceControls();
    void ConnectControls();
    bool CanPrintOrDesign();
    void ErrorAndSelectPath(const QString& message);

    // Brings the barcode object kind in, so label templates load.
    std::unique_ptr<TfrBarCodeObject> barCodeObject_;
    std::unique_ptr<TLabelJob> job_;
    // The designer's options; what it saves of an installed template goes
    // to the user's own copy.
    std::unique_ptr<TfrDesigner> frDesigner1_;
    TDataSourceModel* dataSource_;
};
