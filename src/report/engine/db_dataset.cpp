/*
 * Walks a database query as a report data set and supplies the field helpers the dictionary uses.
 * TfrDBDataSet reads from a query set directly or from a data source's query, preferring the data
 * source. BeginWalk opens the query and bookmarks the start. First, Next and Prior move the query
 * and then the base counter. Eof combines three kinds of end. EndWalk returns to the bookmark and
 * closes the query. The free functions copy blob fields into pictures, string lists and streams.
 * They also list field names, return field values with nulls replaced, find the query behind a
 * component, and turn "path.field" text or the current band into a query.
 */
#include "report/engine/db_dataset.h"

#include "platform/db/database_error.h"
#include "platform/rtl/stream.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/translations.h"
#include "report/core/process_state.h"
#include "report/engine/run_band.h"
#include "report/model/object_registry.h"
#include "report/model/picture.h"
#include "report/model/report.h"

#include <vector>

// After either setter, at most one of dataSet_ and dataSource_ is non-null.
// SetDataSource(nullptr), however, keeps the query that was set directly.
void TfrDBDataSet::SetDataSet(db::TADOQuery* dataSet) {
    dataSet_ = dataSet;
    dataSource_ = nullptr;
}

void TfrDBDataSet::SetDataSource(TDataSource* dataSource) {
    dataSource_ = dataSource;
    if (dataSource_) dataSet_ = nullptr;
}

db::TADOQuery* TfrDBDataSet::FindDataSet() const {
    // A data source without a query falls back to the query that was set directly.
    if (dataSource_ && dataSource_->DataSet) return dataSource_->DataSet;
    return dataSet_;
}

db::TADOQuery& TfrDBDataSet::GetDataSet() const {
    db::TADOQuery* q = FindDataSet();
    // Every walking method goes through this function, so a data set with no query raises
    // EDatabaseError naming the data set, instead of dereferencing null.
    if (!q) throw db::EDatabaseError("Unable to open dataset " + Name);
    return *q;
}

bool TfrDBDataSet::AtStartRecord(const db::TADOQuery& query) const {
    // The validity check comes first. An empty or stale bookmark therefore yields false and is
    // never compared.
    return query.BookmarkValid(StartBookmark) &&
           query.CompareBookmarks(query.GetBookmark(), StartBookmark) == 0;
}

void TfrDBDataSet::BeginWalk() {
    db::TADOQuery& q = GetDataSet();
    // OnOpen runs after the optional Open, so its handler sees the query in the state the walk
    // will use.
    if (OpenDataSource) q.Open();
    if (OnOpen) OnOpen(this);
    // A bookmark is taken only when the range starts or ends at the current record. Otherwise it
    // stays empty, and EndWalk leaves the position alone.
    StartBookmark =
        RangeBegin == rbCurrent || RangeEnd == reCurrent ? q.GetBookmark() : db::TBookmark();
    AtEnd = false;
}

void TfrDBDataSet::EndWalk() {
    // Also the clean-up after a failed build: a query that went away or was
    // reopened meanwhile is left alone rather than raising again.
    db::TADOQuery* q = FindDataSet();
    // Clearing the bookmark after restoring it makes a second EndWalk leave the position
    // unchanged.
    if (!StartBookmark.Empty()) {
        if (q && q->BookmarkValid(StartBookmark)) q->GotoBookmark(StartBookmark);
        StartBookmark = db::TBookmark();
    }
    if (OnClose) OnClose(this);
    // The query is closed only after OnClose has had the chance to read it.
    if (CloseDataSource && q) q->Close();
}

void TfrDBDataSet::First() {
    db::TADOQuery& q = GetDataSet();
    AtEnd = false;
    if (RangeBegin == rbFirst) {
        q.First();
    } else if (q.BookmarkValid(StartBookmark)) {
        q.GotoBookmark(StartBookmark);
    } else {
        // No record was current at the start (or it is gone): nothing to walk.
        AtEnd = true;
    }
    // The base First runs after positioning, so OnFirst sees the first record of the range and
    // RecordNumber is 0.
    TfrDataset::First();
}

void TfrDBDataSet::Next() {
    db::TADOQuery& q = GetDataSet();
    AtEnd = false;
    if (RangeEnd == reCurrent) {
        // If the start record is already current, the range is over and the query does not move.
        // The return also skips the base Next, so RecordNumber and OnNext are untouched. With
        // rbCurrent and reCurrent this gives exactly one record. With rbFirst and reCurrent,
        // starting at the third record, records one to three are walked.
        if (AtStartRecord(q)) {
            AtEnd = true;
            return;
        }
        // Walking from the first record: go on until the start record.
    }
    q.Next();
    TfrDataset::Next();
}

void TfrDBDataSet::Prior() {
    GetDataSet().Prior();
    TfrDataset::Prior();
}

bool TfrDBDataSet::Eof() {
    // The base Eof is evaluated first, so OnCheckEOF fires on every call even when the query or
    // AtEnd would end the walk anyway.
    return TfrDataset::Eof() || GetDataSet().Eof() || AtEnd;
}

void TfrDBDataSet::Notification(const TfrComponentObject& removed) {
    // References are cleared only when the removed object is the very query or data source held
    // here.
    if (const auto* q = std::get_if<db::TADOQuery*>(&removed); q && *q == dataSet_)
        dataSet_ = nullptr;
    if (const auto* s = std::get_if<TDataSource*>(&removed); s && *s == dataSource_)
        dataSource_ = nullptr;
}

bool IsBlobField(const db::TField* field) {
    if (!field) return false;
    switch (field->DataType()) {
    case db::ftBlob:
    case db::ftMemo:
    case db::ftGraphic:
    case db::ftFmtMemo:
    case db::ftParadoxOle:
    case db::ftDBaseOle:
    case db::ftTypedBinary:
    case db::ftOraBlob:
        return true;
    default:
        return false;
    }
}

namespace {

// Binary and text values as stored, anything else in its text form.
std::string FieldBytes(const db::TField& field) {
    // Only string and byte values keep their stored text; every other kind is converted with
    // ToString.
    const db::Value& v = field.AsValue();
    if (v.GetKind() == db::Value::Kind::String || v.GetKind() == db::Value::Kind::Bytes)
        return v.Text();
    return v.ToString();
}

} // namespace

void AssignBlobTo(const db::TField& field, TfrPicture& picture) {
    // A null field and an empty value both clear the picture rather than raising an error.
    if (field.IsNull()) {
        picture.Clear();
        return;
    }
    std::string bytes = FieldBytes(field);
    if (bytes.empty()) {
        picture.Clear();
        return;
    }
    // The format is detected from the bytes themselves. Bytes of no known kind raise
    // EfrPictureError naming the field.
    const TfrPictureKind kind = TfrPicture::DetectKind(bytes);
    if (kind == TfrPictureKind::None)
        throw EfrPictureError(rtl::TrMessage("report", "Field '%1' holds no known picture format",
                                             {field.FieldName()}));
    picture.LoadFromBytes(kind, std::move(bytes));
}

void AssignBlobTo(const db::TField& field, rtl::TStringList& list) {
    // A null field gives an empty text, so the list is emptied.
    list.SetText(field.IsNull() ? std::string() : FieldBytes(field));
}

void AssignBlobTo(const db::TField& field, rtl::TStream& stream) {
    // The bytes are written at the stream's current position. The stream is then rewound to 0 in
    // every case, including a null field that writes nothing.
    if (!field.IsNull()) {
        const std::string bytes = FieldBytes(field);
        stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    stream.SetPosition(0);
}

void GetFieldNames(db::TADOQuery* dataSet, rtl::TStringList& list) {
    if (!dataSet) return;
    std::vector<std::string> names;
    // An inactive data set is opened only to read its names and is then closed again. If it cannot
    // be opened, the EfrError is swallowed and the list keeps its earlier contents.
    try {
        if (dataSet->Active()) {
            names = dataSet->GetFieldNames();
        } else {
            dataSet->Open();
            names = dataSet->GetFieldNames();
            dataSet->Close();
        }
    } catch (const EfrError&) {
        return; // a data set that cannot be opened has no fields to offer
    }
    // The list is cleared only after the names were read, so a failure leaves the caller's list
    // intact.
    list.Clear();
    for (const std::string& n : names) list.Add(n);
}

void GetFieldNames(const TfrComponent& component, rtl::TStringList& list) {
    GetFieldNames(DataSetOfComponent(component), list);
}

rtl::TVariant GetFieldValue(const db::TField& field) {
    const db::Value& v = field.AsValue();
    // Null values are replaced by type: text types give "", boolean gives false, and every other
    // type gives 0.
    if (v.IsNull()) {
        switch (field.DataType()) {
        case db::ftString:
        case db::ftWideString:
        case db::ftMemo:
        case db::ftFmtMemo:
        case db::ftGuid:
            return rtl::TVariant(std::string());
        case db::ftBoolean:
            return rtl::TVariant(false);
        default:
            return rtl::TVariant(0);
        }
    }
    // Largeint values are returned as their text, not as a number variant.
    if (field.DataType() == db::ftLargeint) return rtl::TVariant(v.ToString());
    return v.ToVariant();
}

db::TADOQuery* DataSetOfComponent(const TfrComponent& component) {
    // Accepted components are a query itself, a data source's query, or the query a TfrDBDataSet
    // currently reads; any other component gives null.
    if (const auto* q = std::get_if<db::TADOQuery*>(&component.Object)) return *q;
    if (const auto* s = std::get_if<TDataSource*>(&component.Object)) return (*s)->DataSet;
    if (const auto* ds = std::get_if<TfrDataset*>(&component.Object))
        if (const auto* walker = dynamic_cast<const TfrDBDataSet*>(*ds))
            return walker->FindDataSet();
    return nullptr;
}

namespace {

// The data band whose data set a band of this type reads bare field names
// from; -1 for the types that use the report's own data set.
int DataBandTypeFor(int bandType) {
    switch (bandType) {
    case btReportTitle:
    case btReportSummary:
    case btPageHeader:
    case btPageFooter:
    case btMasterHeader:
    case btMasterData:
    case btMasterFooter:
    case btGroupHeader:
    case btGroupFooter:
        // Title, summary, page, master and group bands all read bare field names from the master
        // data band.
        return btMasterData;
    case btDetailData:
    case btDetailFooter:
        return btDetailData;
    case btSubDetailData:
    case btSubDetailFooter:
        return btSubDetailData;
    case btCrossData:
    case btCrossFooter:
        return btCrossData;
    default:
        return -1;
    }
}

db::TADOQuery* QueryOf(const TfrDataset* dataSet) {
    // Data sets that are not TfrDBDataSet have no query and give null.
    const auto* walker = dynamic_cast<const TfrDBDataSet*>(dataSet);
    return walker ? walker->FindDataSet() : nullptr;
}

} // namespace

db::TADOQuery* DefaultDataSet() {
    const TfrReport* report = CurReport();
    if (!report) return nullptr;
    // While a report page is formed, the band being printed decides.
    const TfrRunPage* page = frCurrentRunPage();
    const auto* band = dynamic_cast<const TfrRunBand*>(frBuildState().CurrentBand);
    // On a non-dialog page with a current band whose type maps to a data band, that data band
    // decides. If the page has no such band, the result is null rather than the report's data set.
    if (page && !page->IsDialogPage() && band) {
        const int dataType = DataBandTypeFor(band->BandType());
        if (dataType >= 0) {
            const TfrRunBand* dataBand = page->RunBand(dataType);
            return dataBand ? QueryOf(dataBand->DataSet()) : nullptr;
        }
    }
    // Outside a page build, on a dialog page, or for an unmapped band type, the report's own data
    // set is used.
    return QueryOf(report->Dataset);
}

// dataSet is both input and output. A single-part text keeps the caller's data set, while a path
// replaces it. For example, Customers.Query1."Order.No" has its first quote after "Query1.". The
// head splits into "Customers", "Query1" and "". The last part becomes "Order.No" with its quotes,
// the path is "Customers.Query1", and the field looked up is Order.No.
bool FindDataField(const std::string& text, db::TADOQuery*& dataSet, std::string& field) {
    field.clear();
    // Periods split the text up to its first double quote; the rest belongs
    // to the last part, so a quoted field name may hold periods.
    const std::size_t quote = text.find('"');
    const std::string head = text.substr(0, quote);
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t dot = head.find('.'); dot != std::string::npos; dot = head.find('.', from)) {
        parts.push_back(head.substr(from, dot - from));
        from = dot + 1;
    }
    parts.push_back(head.substr(from) + (quote == std::string::npos ? "" : text.substr(quote)));

    std::string fieldPart = parts.back();
    if (parts.size() > 1) {
        std::string path = parts[0];
        for (std::size_t k = 1; k + 1 < parts.size(); ++k) path += "." + parts[k];
        const TfrComponent* component = FindComponentByPath(ReportOwner(), path);
        // An unknown path raises EClassNotFound instead of returning false.
        if (!component) throw EClassNotFound(rtl::TrMessage("report", "Missing %1", {path}));
        dataSet = DataSetOfComponent(*component);
    }
    if (fieldPart.size() >= 2 && fieldPart.front() == '"' && fieldPart.back() == '"')
        fieldPart = fieldPart.substr(1, fieldPart.size() - 2);
    // Without a data set, the function returns false with field already cleared.
    if (!dataSet) return false;

    rtl::TStringList names;
    GetFieldNames(dataSet, names);
    const int at = names.IndexOf(fieldPart);
    // The field is given the spelling the data set itself lists.
    if (at >= 0) field = names[at];
    return !field.empty();
}
