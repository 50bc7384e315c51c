/*
 * Implements the base record walk and the lookup of a band's data-source name. First sets
 * RecordNumber to 0, Next and Prior step it by one, and Eof reports the end of a counted range;
 * each raises its optional event. FindDataSetByName returns either a counted TfrUserDataset it
 * makes itself, owned by the returned holder, or the data set of a registered component. In both
 * cases the data set is started with BeginWalk before it is returned.
 */
#include "report/engine/dataset.h"

#include "platform/rtl/sysutils.h"

TfrDataset::TfrDataset(std::string name) : Name(std::move(name)) {}

TfrDataset::~TfrDataset() {
    frForgetComponent(this);
}

void frNotifyDataSet(TfrDataset& dataSet, const TfrComponentObject& removed) {
    dataSet.Notification(removed);
}

void TfrDataset::First() {
    RecordNumber = 0;
    if (OnFirst) OnFirst(this);
}

void TfrDataset::Next() {
    ++RecordNumber;
    // OnNext is skipped once a counted range has reached its count. With RangeEndCount 3, a Next
    // from record 2 makes RecordNumber 3 and raises no event.
    if (!(RangeEnd == reCount && RecordNumber >= RangeEndCount) && OnNext) OnNext(this);
}

void TfrDataset::Prior() {
    --RecordNumber;
    if (OnPrior) OnPrior(this);
}

bool TfrDataset::Eof() {
    // With reLast or reCurrent the base never finds an end itself; only an OnCheckEOF handler can
    // set one, through the reference.
    bool eof = RangeEnd == reCount && RecordNumber >= RangeEndCount;
    if (OnCheckEOF) OnCheckEOF(this, eof);
    return eof;
}

TfrFoundDataSet FindDataSetByName(const std::string& name) {
    return FindDataSetByName(name, ReportOwner());
}

TfrFoundDataSet FindDataSetByName(const std::string& name, const TfrComponentContainer* owner) {
    TfrFoundDataSet found;
    // Only the first character is tested, so "0" or "05" goes to the component lookup instead.
    if (!name.empty() && name[0] >= '1' && name[0] <= '9') {
        auto counted = std::make_unique<TfrUserDataset>();
        counted->RangeEnd = reCount;
        counted->RangeEndCount = rtl::StrToInt(name);
        found.DataSet = counted.get();
        found.Owned = std::move(counted);
    } else if (const TfrComponent* c = FindComponentByPath(owner, name)) {
        TfrDataset* const* ds = std::get_if<TfrDataset*>(&c->Object);
        if (!ds) throw EInvalidCast();
        found.DataSet = *ds;
    }
    // The call is virtual, so a database data set opens its query here.
    if (found.DataSet) found.DataSet->BeginWalk();
    return found;
}
