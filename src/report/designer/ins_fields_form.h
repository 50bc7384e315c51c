#pragma once
// The DB-fields window: a tool window beside the page from which fields are
// dragged onto the page. It lists data sets and fields as the field picker
// does, remembers its own data set, keeps its placement and the split of
// its two lists in the settings, and rolls up to its strip by a button.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFrame;
class QLabel;
class QListWidget;
class QMimeData;
class QToolButton;

// Where the DB-fields window and the inspector go when they are stacked over
// the canvas area: the one higher up on top, the fields window keeping its
// height and the inspector taking the rest (a rolled-up inspector keeps its
// own). Nothing when their horizontal extents do not overlap.
struct TfrToolStack {
    QRect Fields;
    QRect Inspector;
};
std::optional<TfrToolStack> frStackToolWindows(const QRect& area, const QRect& fields,
                                               const QRect& inspector, bool inspectorRolledUp);

class TfrInsFieldsForm : public QWidget {
    Q_OBJECT
public:
    // A tool window kept in front of `designer`, placed as it was left.
    explicit TfrInsFieldsForm(QWidget* designer);
    ~TfrInsFieldsForm() override;

    // The strip over the lists: the caption and the roll-up button.
    static constexpr int kStripHeight = 18;
    static constexpr int kSplitterHeight = 2;

    QLabel* Caption;
    QToolButton* RollUpBtn;
    QListWidget* DatasetsLB;
    QFrame* Splitter;
    QListWidget* FieldsLB;
    // dataset."field" as listed, for the page's drop.
    std::string ChosenField;
    // The height the window unrolls to.
    int RestoredHeight = 300;
    // Raised after rolling up or down.
    std::function<void()> OnHeightChanged;

    // Fills the lists again, keeping the data set chosen.
    void Refresh();
    // Rolls up when unrolled, else back to RestoredHeight.
    void RollUp();
    // Back to RestoredHeight with the lists shown (showing it again).
    void Unroll();
    bool RolledUp() const;
    // What a drag from the field list carries; null when no field is chosen.
    std::unique_ptr<QMimeData> StartFieldDrag();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void LayOut();
    void SaveState();

    int splitterPos_ = 120; // height of DatasetsLB
    int dragY_ = -1;        // the splitter's press, while dragged
};
