// A page's run-time bands made from its band objects and linked: headers
// and footers with their data bands, group headers with group footers and
// the data band they group, cross-tab column data sets, child bands; and
// before each pass, objects bound to the fields they show and the
// aggregates registered.

#include "report/engine/report_build.h"

#include "platform/db/ado_query.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/sysutils.h"
#include "report/engine/aggregates.h"
#include "report/engine/dataset.h"
#include "report/model/memo_view.h"
#include "report/model/report.h"
#include "report/model/sub_report_view.h"

#include <algorithm>

namespace {

// Header, data and footer types of each data level.
struct LevelTypes {
    int Header, Data, Footer;
};
// LinkBands step 5 pairs headers and footers only with data bands of the same level.
constexpr LevelTypes kLevelTypes[] = {{btMasterHeader, btMasterData, btMasterFooter},
                                      {btDetailHeader, btDetailData, btDetailFooter},
                                      {btSubDetailHeader, btSubDetailData, btSubDetailFooter}};

// The type code is checked before the cast, so null views and non-band objects give null.
TfrBandView* AsBandObject(TfrView* view) {
    return view && view->TypeCode == gtBand ? dynamic_cast<TfrBandView*>(view) : nullptr;
}

} // namespace

// The band gets the object's geometry, text, script and flags, and the object gets OwnerBand
// pointing back. On a sub-report page NewPageAfter and CanBreak stay off, so IsSubReportPage must
// be set before this runs.
void TfrPageRuntime::FillBand(TfrBand& band, TfrBandView& object) {
    band.Memo.Assign(object.Memo);
    band.Code.Assign(object.BeforePrintScript);
    band.BandLeft = object.Left;
    band.BandTop = object.Top;
    band.BandWidth = object.Width;
    band.BandHeight = object.Height;
    band.BandObject = &object;
    band.Flags = object.Flags;
    band.IsVisible = object.Visible;
    band.Name = object.Name;
    band.BandColumn = 1;
    object.OwnerBand = &band;
    band.BindDataSource(object.FormatText);
    band.Stretched = (band.Flags & flStretched) != 0;
    band.PrintIfSubsetEmpty = (band.Flags & flBandPrintIfSubsetEmpty) != 0;
    band.PrintChildIfInvisible = (band.Flags & flBandPrintChildIfInvisible) != 0;
    band.NewPageAfter = (band.Flags & flBandNewPageAfter) != 0 && !IsSubReportPage;
    band.CanBreak = (band.Flags & flBandBreaked) != 0 && !IsSubReportPage;
}

// `assigned` marks band objects and objects a row band or the loose band owns. `placedInRow` marks
// cross-tab cells already listed in a row band. Cross bands take objects first, so cells keep
// their cross owner while row bands also list them.
void TfrPageRuntime::CreateRunBands() {
    const int count = Page.ObjectCount();
    std::vector<char> assigned(static_cast<size_t>(count), 0);
    std::vector<char> placedInRow(static_cast<size_t>(count), 0);
    const auto& compile = frEngineHooks().CompileScript;

    // 1. Every object in prepared mode, unplaced, its script compiled once.
    for (int i = 0; i < count; ++i) {
        TfrView* v = Page.ObjectAt(i);
        v->PreparedMode = true;
        // Band objects count as assigned, so no band takes another band object as content.
        assigned[static_cast<size_t>(i)] = v->TypeCode == gtBand;
        v->OwnerBand = nullptr;
        if (compile && v->BeforePrintScript.Count() > 0) compile(v->BeforePrintScript);
        if (auto* sub = dynamic_cast<TfrSubReportView*>(v))
            if (TfrPageRuntime* subPage = Build.PageRuntime(sub->SubPage);
                subPage && subPage != this)
                subPage->IsSubReportPage = true;
    }

    // 2. Cross-tab bands: vertical strips owning the objects across them.
    for (int i = 0; i < count; ++i) {
        TfrBandView* b = AsBandObject(Page.ObjectAt(i));
        if (!b || !frIsCrossBand(b->BandType())) continue;
        // Each cross band type has one run band, filled with horizontal geometry only. It takes
        // every free object lying fully inside its strip. With the strip at Left 100 and Width 50,
        // an object at 110 with width 30 ends at 140, within 150, so it is taken and its Left
        // becomes 10.
        TfrBand& band = *RunBand(b->BandType());
        band.ReleaseDataSets();
        band.Memo.Assign(b->Memo);
        band.Code.Assign(b->BeforePrintScript);
        band.BandLeft = b->Left;
        band.BandWidth = b->Width;
        band.BandObject = b;
        band.Flags = b->Flags;
        band.IsVisible = b->Visible;
        band.Name = b->Name;
        b->OwnerBand = &band;
        band.BindDataSource(b->FormatText);
        for (int j = 0; j < count; ++j) {
            TfrView* o = Page.ObjectAt(j);
            if (assigned[static_cast<size_t>(j)] || o->OwnerBand) continue;
            if (o->Left >= b->Left && o->Left + o->Width <= b->Left + b->Width) {
                o->OwnerBand = &band;
                o->Left -= b->Left;
            }
        }
    }

    // 3. Row bands, type by type, each taking the objects on it.
    for (int type = 0; type < btNone; ++type) {
        if (frIsCrossBand(type)) continue;
        std::vector<std::unique_ptr<TfrBand>> chain;
        for (int i = 0; i < count; ++i) {
            TfrBandView* b = AsBandObject(Page.ObjectAt(i));
            if (!b || b->BandType() != type) continue;
            // The first band of a type reuses the run band already stored in RunBands. That band
            // is moved out here and moved back below as the head of the chain.
            std::unique_ptr<TfrBand> band = chain.empty()
                                                ? std::move(RunBands[static_cast<size_t>(type)])
                                                : std::make_unique<TfrBand>(type, *this);
            FillBand(*band, *b);
            // An object belongs to a band when its Top lies between the band's top and bottom,
            // both edges included. With the band at 200 and height 40, Tops from 200 to 240 belong
            // to it.
            const auto within = [b](const TfrView* o) {
                return o->Top >= b->Top && o->Top <= b->Top + b->Height;
            };
            // Ordinary objects go first, then cross-tab cells, then sub-reports, so sub-reports
            // come last in Objects.
            for (int j = 0; j < count; ++j) {
                TfrView* o = Page.ObjectAt(j);
                const size_t at = static_cast<size_t>(j);
                if (assigned[at] || o->OwnerBand || o->TypeCode == gtSubReport || !within(o))
                    continue;
                band->Objects.push_back(o);
                o->Top -= b->Top;
                o->OwnerBand = band.get();
                assigned[at] = 1;
            }
            // A cross-tab cell keeps its cross owner. placedInRow stops a second row band from
            // listing it, and its Top becomes relative to this row.
            for (int j = 0; j < count; ++j) {
                TfrView* o = Page.ObjectAt(j);
                const size_t at = static_cast<size_t>(j);
                if (assigned[at] || placedInRow[at] || !o->OwnerBand || !within(o)) continue;
                band->Objects.push_back(o); // a cross-tab cell of this row
                o->Top -= b->Top;
                placedInRow[at] = 1;
            }
            for (int j = 0; j < count; ++j) {
                TfrView* o = Page.ObjectAt(j);
                const size_t at = static_cast<size_t>(j);
                if (assigned[at] || o->OwnerBand || o->TypeCode != gtSubReport || !within(o))
                    continue;
                band->Objects.push_back(o);
                o->Top -= b->Top;
                o->OwnerBand = band.get();
                assigned[at] = 1;
            }
            chain.push_back(std::move(band));
        }
        if (chain.empty()) continue;
        // The sort is stable, so bands with equal tops keep their order on the page.
        std::stable_sort(chain.begin(), chain.end(),
                         [](const auto& a, const auto& c) { return a->BandTop < c->BandTop; });
        std::vector<TfrBand*> order;
        for (const auto& b : chain) order.push_back(b.get());
        // Each band takes ownership of the next one. `order` keeps raw pointers, which stay valid
        // because moving a unique_ptr does not move the band it owns. A single band makes no pass.
        for (size_t k = chain.size() - 1; k > 0; --k) {
            order[k]->PrevBand = order[k - 1];
            order[k - 1]->Next = std::move(chain[k]);
        }
        order.front()->PrevBand = nullptr;
        // LastOfType is set on the head only.
        order.front()->LastOfType = order.back();
        RunBands[static_cast<size_t>(type)] = std::move(chain.front());
    }

    // 4. Whatever lies in no band prints at its place on the page.
    TfrBand& loose = *RunBand(btNone);
    for (int j = 0; j < count; ++j) {
        TfrView* o = Page.ObjectAt(j);
        if (assigned[static_cast<size_t>(j)] || o->OwnerBand) continue;
        loose.Objects.push_back(o);
        o->OwnerBand = &loose;
        assigned[static_cast<size_t>(j)] = 1;
    }

    // Linking runs after every object has an owner, and it compares band tops and heights only.
    LinkBands();

    // 10. The page's columns.
    const int columns = std::max(Page.Columns, 1);
    // Columns is at least 1, so the division never divides by zero. With limits 800 apart, 3
    // columns and a gap of 10, each column is (800 - 20) / 3 = 260 wide.
    ColumnWidth =
        ((Page.RightLimit() - Page.LeftLimit()) - (columns - 1) * Page.ColumnGap) / columns;
}

void TfrPageRuntime::LinkBands() {
    // 5. Headers and footers with the data bands of their level.
    for (const LevelTypes& level : kLevelTypes) {
        // A header takes the first data band of its level whose top is at or below the header's
        // bottom. The search stops there even when that band already has a header.
        for (TfrBand* h = RunBand(level.Header); h; h = h->Next.get()) {
            if (!h->BandObject) continue;
            for (TfrBand* d = RunBand(level.Data); d; d = d->Next.get()) {
                if (!d->BandObject || d->BandTop < h->BandTop + h->BandHeight) continue;
                if (!d->HeaderLink) {
                    d->HeaderLink = h;
                    h->DataLink = d;
                }
                break;
            }
        }
        // A footer takes the last data band that ends at or above the footer's top, and only when
        // that data band has no footer yet.
        for (TfrBand* f = RunBand(level.Footer); f; f = f->Next.get()) {
            if (!f->BandObject) continue;
            TfrBand* last = nullptr;
            for (TfrBand* d = RunBand(level.Data); d; d = d->Next.get())
                if (d->BandObject && d->BandTop + d->BandHeight <= f->BandTop) last = d;
            if (last && !last->FooterLink) {
                last->FooterLink = f;
                f->DataLink = last;
            }
        }
    }

    // 6. Group headers, innermost first, with group footers, innermost first.
    std::vector<TfrBand*> headers, footers;
    for (TfrBand* b = RunBand(btGroupHeader); b; b = b->Next.get())
        if (b->BandObject) headers.push_back(b);
    for (TfrBand* b = RunBand(btGroupFooter); b; b = b->Next.get())
        if (b->BandObject) footers.push_back(b);
    // Reversing pairs the lowest header with the topmost footer. Headers G1 and G2 with footers F2
    // and F1 below them pair G2 with F2 and G1 with F1. Headers or footers left over stay
    // unpaired.
    std::reverse(headers.begin(), headers.end());
    for (size_t i = 0; i < headers.size() && i < footers.size(); ++i) {
        headers[i]->FooterLink = footers[i];
        footers[i]->DataLink = headers[i];
    }

    // 7. Cross-tab column data sets named per row band: "band=dataset;...".
    if (TfrBand* cross = RunBand(btCrossData); cross && cross->BandObject) {
        // An example list is "MasterData1=Query1;Header1=Query2". A list without ';' is not split
        // here, and entries without '=' are skipped. Data set names are trimmed, band names are
        // not, and each matching band from master header to child gets the data set.
        const std::string& list = cross->BandObject->FormatText;
        if (list.find(';') != std::string::npos) {
            size_t start = 0;
            while (start < list.size()) {
                size_t end = list.find(';', start);
                if (end == std::string::npos) end = list.size();
                const std::string entry = list.substr(start, end - start);
                start = end + 1;
                const size_t eq = entry.find('=');
                if (eq == std::string::npos) continue;
                const std::string bandName = entry.substr(0, eq);
                const std::string dataSetName = rtl::Trim(entry.substr(eq + 1));
                for (int type = btMasterHeader; type <= btChild; ++type) {
                    for (TfrBand* b = RunBand(type); b; b = b->Next.get()) {
                        if (!b->BandObject || !frSameBandName(b->BandObject->Name, bandName))
                            continue;
                        TfrFoundDataSet found = FindDataSetByName(dataSetName);
                        b->CrossDataSet = found.DataSet;
                        // The band keeps any data set FindDataSetByName created, so the data set
                        // lives as long as the band.
                        b->OwnedCrossDataSet = std::move(found.Owned);
                    }
                }
            }
        }
    }

    // 8. Child bands.
    for (const auto& first : RunBands)
        for (TfrBand* b = first.get(); b; b = b->Next.get())
            if (b->BandObject && !rtl::Trim(b->BandObject->ChildBand).empty())
                b->Child = FindBand(b->BandObject->ChildBand);

    // 9. Group headers join the group list of the data band they group.
    for (TfrBand* g = RunBand(btGroupHeader); g; g = g->Next.get()) {
        if (!g->BandObject) continue;
        TfrBand* data = nullptr;
        // A group header without a Master groups the first master data band. A named Master must
        // be a data band, or the header joins no list.
        if (rtl::Trim(g->BandObject->Master).empty()) {
            TfrBand* master = RunBand(btMasterData);
            data = master && master->BandObject ? master : nullptr;
        } else {
            data = FindBand(g->BandObject->Master);
            if (data && !frIsDataBand(data->Type)) data = nullptr;
        }
        if (!data) continue;
        // Headers are appended in chain order, so the group list keeps their page order.
        g->PrevGroupHeader = data->LastGroupHeader;
        if (data->LastGroupHeader)
            data->LastGroupHeader->NextGroupHeader = g;
        else
            data->FirstGroupHeader = g;
        data->LastGroupHeader = g;
    }
}

// Only report pages take part. An object whose text has the form "[name]" is bound to the data
// field that name resolves to; "[Price]" gives "Price". Text of two characters or fewer, and
// text-only memos, are skipped.
void TfrPageRuntime::PrepareAggregatesAndFields() {
    if (Page.PageType != ptReport) return;
    TfrReport& report = Build.Report;
    const TfrDictionaryHooks& lookups = frDictionaryHooks();
    MakeCurrent();

    // 1. Objects showing a single field are bound to it (pictures load binary fields).
    for (int i = 0; i < Page.ObjectCount(); ++i) {
        TfrView* v = Page.ObjectAt(i);
        if (v->TypeCode == gtBand) continue;
        v->BoundDataSet = nullptr;
        v->BoundFieldName.clear();
        const std::string text = v->Memo.Text();
        if (text.size() <= 2 || text[0] != '[') continue;
        if (v->TypeCode == gtMemo && (v->Flags & flTextOnly)) continue;
        const size_t close = text.rfind(']');
        if (close == std::string::npos || close < 1) continue;
        const std::string name = text.substr(1, close - 1);
        // Making the owner band current lets the lookup resolve the name in that band's context.
        if (auto* band = dynamic_cast<TfrBand*>(v->OwnerBand)) band->MakeCurrent();
        try {
            if (report.Dictionary->IsVariable(name)) {
                const auto cached = report.Dictionary->Cache.find(name);
                // A dictionary variable that is cached with both a data set and a field binds
                // directly, without the lookup hooks.
                if (cached != report.Dictionary->Cache.end() && cached->second.DataSet &&
                    !cached->second.DataField.empty()) {
                    v->BoundDataSet = cached->second.DataSet;
                    v->BoundFieldName = cached->second.DataField;
                    continue;
                }
            }
            if (lookups.FindDataField) {
                db::TADOQuery* dataSet =
                    lookups.DefaultDataSet ? lookups.DefaultDataSet() : nullptr;
                std::string field;
                if (lookups.FindDataField(name, dataSet, field) && dataSet) {
                    v->BoundDataSet = dataSet;
                    v->BoundFieldName = field;
                }
            }
        } catch (const EfrError&) {
            // Not a field (a name no data set has, a circular variable): the
            // object evaluates its text when it prints, and reports it then.
        }
    }
    // RegisterBandAggregates restores CurrentBand to its value on entry, so clearing it here
    // leaves it null afterwards.
    Build.State.CurrentBand = nullptr;

    // 2. Totals live in the data bands.
    try {
        // Registration errors are reported through the build instead of ending the pass.
        // RegisterBandAggregates has already restored its state by the time the error is caught.
        RegisterBandAggregates(*this);
    } catch (const EfrError& e) {
        Build.ReportBuildError(e.what());
    }
}
