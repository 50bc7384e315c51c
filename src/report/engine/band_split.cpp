// A band occurrence printed across sheets (TfrBand::DrawSplit): objects that
// fit print, memos print the lines that fit and continue on the next sheet,
// other objects move whole.

#include "report/engine/report_build.h"

#include "report/model/memo_view.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// One object of the occurrence while it is split.
struct SplitObject {
    TfrView* View = nullptr;
    TfrStretcheable* Stretcheable = nullptr; // its text may be laid out before a part prints
    TfrMemoView* Memo = nullptr;             // memos print in parts; the rest move whole
    int KeptTop = 0;                         // put back when the occurrence is done
    int KeptHeight = 0;
    bool Pending = true;   // still to print, here or on a later sheet
    bool Deferred = false; // the rest of a stretched memo, printed at the final height
    bool Prepared = false; // its text is laid out for this occurrence
};

// The split of one occurrence: sheet by sheet, what fits prints, memos
// print the lines that fit and continue on the next sheet, other objects
// move whole. Object tops are relative to the band's top on the sheet at
// hand, so an object's top drops by the sheet's room as the split moves on.
class BandSplit {
public:
    explicit BandSplit(TfrBand& band) : band_(band), page_(*band.Runtime) {
        objects_.reserve(band.Objects.size());
        for (TfrView* v : band.Objects) {
            SplitObject o;
            o.View = v;
            o.Stretcheable = dynamic_cast<TfrStretcheable*>(v);
            o.Memo = dynamic_cast<TfrMemoView*>(v);
            o.KeptTop = v->Top;
            o.KeptHeight = v->Height;
            o.Prepared = o.Stretcheable && o.Stretcheable->PaintPart == TfrPaintPart::Measured;
            objects_.push_back(o);
            if (v->BandAlign == baBottom) v->Top = band.CalcedHeight - v->Height;
        }
    }

    // Prints the occurrence; the height it took on its last sheet.
    int Run();
    // Puts every object back as it was before the split.
    void Restore();

private:
    // One sheet: every pending object prints, prints a part or waits.
    void PrintSheet(bool fresh);
    void PlaceObject(SplitObject& o, bool fresh);
    // The lines of a memo that fit below `top`, or the whole memo when not
    // one line fits on an empty sheet.
    void PlaceMemoPart(SplitObject& o, int top, bool fresh);
    // The rest of a memo that began on an earlier sheet.
    void PlaceMemoRest(SplitObject& o, int top);
    // How far the pending objects move up for the next sheet.
    int SheetStep(bool fresh) const;
    void Prepare(SplitObject& o);
    void Output(SplitObject& o);
    void Done(SplitObject& o, int bottom) {
        o.Pending = false;
        used_ = std::max(used_, bottom);
    }

    TfrBand& band_;
    TfrPageRuntime& page_;
    std::vector<SplitObject> objects_;
    int room_ = 0;       // from the band's top down to the usable bottom of the sheet
    int used_ = 0;       // the height printed on the sheet
    bool shown_ = false; // something printed on the sheet
};

int BandSplit::Run() {
    // On a sheet that holds nothing else, moving on does not help.
    bool fresh = page_.FreshSheet || band_.BandTop <= page_.TopLimit();
    while (!page_.Build.Terminated()) {
        PrintSheet(fresh);
        const int step = SheetStep(fresh);
        bool left = false;
        for (SplitObject& o : objects_) {
            if (!o.Pending) continue;
            o.View->Top -= step;
            left = true;
        }
        if (!left) break;
        page_.NewColumn(&band_);
        band_.BandTop = page_.CurY;
        fresh = true;
    }
    const int height = used_;
    for (SplitObject& o : objects_) {
        if (!o.Deferred) continue;
        o.View->Height = height;
        Output(o);
    }
    return height;
}

void BandSplit::Restore() {
    for (SplitObject& o : objects_) {
        o.View->Top = o.KeptTop;
        o.View->Height = o.KeptHeight;
        if (o.Stretcheable) o.Stretcheable->PaintPart = TfrPaintPart::Whole;
    }
}

void BandSplit::PrintSheet(bool fresh) {
    room_ = page_.MaxY - page_.ColumnFooterHeight() - band_.BandTop - 2;
    used_ = 0;
    shown_ = false;
    for (SplitObject& o : objects_)
        if (o.Pending) PlaceObject(o, fresh);
}

void BandSplit::PlaceObject(SplitObject& o, bool fresh) {
    TfrView& v = *o.View;
    const int top = v.Top;
    if (fresh && room_ <= 0) {
        // No room even on a fresh sheet: the rest prints here, clipped.
        if (top < 0 && o.Memo) {
            Prepare(o);
            v.Height = std::max(top + v.Height, 0);
            o.Memo->PaintPart = TfrPaintPart::Part;
        }
        v.Top = std::max(top, 0);
        Output(o);
        o.Pending = false;
    } else if (top >= 0 && top < room_) {
        if (top + v.Height < room_) {
            Output(o);
            Done(o, top + v.Height);
        } else if (o.Memo) {
            PlaceMemoPart(o, top, fresh);
        } else if (fresh && top == 0) {
            // Taller than an empty sheet: moving on would not help.
            Output(o);
            Done(o, std::min(v.Height, room_));
        } else {
            v.Top = room_; // it moves whole to the next sheet
        }
    } else if (top < 0 && o.Memo && top + v.Height >= 0) {
        PlaceMemoRest(o, top);
    } else if (top < 0) {
        // Began above the sheet and has no rest to continue: it prints at
        // the top rather than not at all.
        v.Top = 0;
        Output(o);
        o.Pending = false;
    }
}

void BandSplit::PlaceMemoPart(SplitObject& o, int top, bool fresh) {
    TfrView& v = *o.View;
    TfrMemoView& memo = *o.Memo;
    const int height = v.Height;
    const int fitting = room_ - top + 1;
    v.Height = fitting;
    const int growth = memo.MeasureRemainder();
    if (memo.MeasureMinHeight() < v.Height) {
        Prepare(o);
        v.Height = fitting;
        memo.PaintPart = TfrPaintPart::Part;
        Output(o);
    } else if (fresh && top == 0) {
        // Not one line fits on an empty sheet: it prints clipped.
        Prepare(o);
        v.Height = height;
        memo.PaintPart = TfrPaintPart::Part;
        Output(o);
        Done(o, room_);
        return;
    }
    v.Height = height;
    band_.ShiftObjects(v, growth);
    v.Height += growth;
}

void BandSplit::PlaceMemoRest(SplitObject& o, int top) {
    TfrView& v = *o.View;
    TfrMemoView& memo = *o.Memo;
    const int rest = top + v.Height;
    if (rest < room_ || memo.MeasureMinHeight() > room_) {
        Prepare(o);
        v.Height = rest;
        v.Top = 0;
        memo.PaintPart = TfrPaintPart::Part;
        Done(o, std::min(rest, std::max(room_, 0)));
        if (v.Flags & flStretched)
            o.Deferred = true;
        else
            Output(o);
    } else {
        Prepare(o);
        v.Top = 0;
        v.Height = room_;
        const int growth = memo.MeasureRemainder();
        memo.PaintPart = TfrPaintPart::Part;
        Output(o);
        v.Top = top;
        v.Height = rest - top;
        band_.ShiftObjects(v, growth);
        v.Height += growth;
    }
}

int BandSplit::SheetStep(bool fresh) const {
    // A fresh sheet that showed nothing would be followed by more of the
    // same: the next sheet starts at the topmost object left.
    if (!fresh || shown_) return room_;
    int topmost = std::numeric_limits<int>::max();
    for (const SplitObject& o : objects_)
        if (o.Pending) topmost = std::min(topmost, o.View->Top);
    return topmost != std::numeric_limits<int>::max() && topmost > room_ ? topmost : room_;
}

void BandSplit::Prepare(SplitObject& o) {
    if (o.Prepared) return;
    TfrStretcheable& st = *o.Stretcheable;
    band_.State().CurrentObject = &st;
    band_.MakeCurrent();
    const int height = st.Height;
    st.CalcHeight();
    st.Height = height;
    o.Prepared = true;
}

void BandSplit::Output(SplitObject& o) {
    const bool part = o.Memo && o.Memo->PaintPart == TfrPaintPart::Part;
    band_.State().CurrentObject = o.View;
    band_.OutputObject(*o.View);
    shown_ = true;
    // No text left: the memo does not go on to a further sheet.
    if (part && o.Memo->WorkMemo.Count() == 0)
        Done(o, std::clamp(o.View->Top + o.View->Height, 0, std::max(room_, 0)));
}

} // namespace

void TfrBand::DrawSplit() {
    TfrPageRuntime& page = *Runtime;
    const bool hasSubReports = std::any_of(Objects.begin(), Objects.end(), [](const TfrView* v) {
        return v->TypeCode == gtSubReport && v->Visible;
    });
    // Where no sheet may be started (a break under way, a sub-report page,
    // bands that keep their own place) the occurrence prints whole, clipped;
    // sub-reports run over sheets of their own accord.
    if (page.BreakNesting > 0 || page.IsSubReportPage || frKeepsOwnTop(Type) ||
        Type == btColumnFooter || hasSubReports) {
        const bool handled = OutputObjects();
        if (!frKeepsOwnTop(Type) && !handled) page.CurY += DrawnHeight;
        return;
    }
    BandSplit split(*this);
    if (!CheckFit(BandTop, DrawnHeight, true))
        OutputObjects();
    else
        DrawnHeight = split.Run();
    split.Restore();
    page.CurY += DrawnHeight;
}
