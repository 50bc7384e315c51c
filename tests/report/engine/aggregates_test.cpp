// Aggregates through the calls the band engine makes: registration before
// a page, accumulation per record, reading in a footer, reset after it.

#include "report/engine/value_fixture.h"

#include "report/engine/aggregates.h"
#include "report/engine/parser.h"

namespace {

using enginetest::FakeRunBand;
using enginetest::FakeRunPage;
using rtl::TVariant;

// Each test starts from the page SetUp builds and registers aggregates itself. MasterData1 is
// chained to MasterData2 through `next`, and the footer, summary and header follow on the page.
class Aggregates : public enginetest::ValueTest {
protected:
    void SetUp() override {
        ValueTest::SetUp();
        // Both data bands claim a data set; the syntax-check cases suggest a footer finds no data
        // band without one.
        master1_.hasDataSet = true;
        master2_.hasDataSet = true;
        master1_.next = &master2_;
        // The header is put after the summary. Test 1 shows that position alone does not give it a
        // source band.
        page_.Put(master1_);
        page_.Put(footer_);
        page_.Put(summary_);
        page_.Put(header_);
        // Row and Read pass no page. The cross-tab test changes `page_.crossColumnNo` between
        // rows, so the column presumably reaches accumulation and reading through this pointer.
        frBuildState().CurrentPage = &page_;
    }

    // One record of a data band with this Amount.
    void Row(FakeRunBand& data, double amount) {
        // AccumulateRow evaluates `[Amount]` through the value side. The variable must hold this
        // row's value before the call.
        frGlobals().ScriptVariables.SetVariable("Amount", TVariant(amount));
        // Accumulation runs with the data band as the current band, as it does while the engine
        // prints a record.
        frBuildState().CurrentBand = &data;
        AccumulateRow(data);
    }

    // An aggregate call as a footer evaluates it while it prints.
    TVariant Read(FakeRunBand& footer, const std::string& call) {
        // A call is resolved against the current band's registered totals, so the same text can
        // give different results in `footer_`, `summary_` and `header_`.
        frBuildState().CurrentBand = &footer;
        return frCalculate(call);
    }

    FakeRunPage page_;
    FakeRunBand master1_{btMasterData, "MasterData1"};
    FakeRunBand master2_{btMasterData, "MasterData2"};
    FakeRunBand footer_{btMasterFooter, "MasterFooter1"};
    FakeRunBand summary_{btReportSummary, "ReportSummary1"};
    FakeRunBand header_{btMasterHeader, "MasterHeader1"};
};

TEST_F(Aggregates, RegisterAccumulateReadAndReset) {
    footer_.AddMemo("Total [SUM([Amount])] / [SUM([Amount], MasterData2)] [MIN([Amount])]");
    summary_.AddMemo("[AVG([Amount])] [MAX([Amount])] [COUNT(MasterData1)]");
    summary_.AddMemo("[AllRows]"); // a dictionary variable holding a call
    report_.Dictionary->Variables.SetVariable("AllRows", TVariant("COUNT(MasterData1, 1)"));
    header_.AddMemo("[SUM([Amount])]"); // a header totals nothing

    RegisterBandAggregates(page_);
    // Registration sets these state fields while it evaluates the calls and must restore them
    // afterwards, so that later rows and reads are not diverted.
    EXPECT_FALSE(frBuildState().CollectingAggregates);
    EXPECT_EQ(frBuildState().CurrentBand, nullptr);
    // The footer's single source is the last data band in the chain, while AggregateSources keeps
    // both bands in order.
    EXPECT_EQ(footer_.AggregateSource, &master2_);
    EXPECT_EQ(footer_.AggregateSources, (std::vector<TfrRunBand*>{&master1_, &master2_}));
    EXPECT_EQ(header_.AggregateSource, nullptr);
    // SUM, MIN, AVG, MAX: the band a call names is not part of its key.
    EXPECT_EQ(master2_.Accumulators.Count(), 4);

    // MasterData1 gets -5, -2 and a hidden -1; MasterData2 gets 10 and 20.
    Row(master1_, -5);
    Row(master1_, -2);
    master1_.visible = false; // counted only where the flag asks for it
    Row(master1_, -1);
    master1_.visible = true;
    Row(master2_, 10);
    Row(master2_, 20);

    // The unnamed SUM counts only MasterData1's visible rows: -5 + -2 = -7. The named one counts
    // MasterData2's rows: 10 + 20 = 30.
    EXPECT_EQ(Read(footer_, "SUM([Amount])").AsDouble(), -7);
    EXPECT_EQ(Read(footer_, "SUM([Amount], MasterData2)").AsDouble(), 30);
    EXPECT_EQ(Read(footer_, "MIN([Amount])").AsDouble(), -5);
    // AVG divides the visible sum -7 by three rows, so the hidden row counts in the divisor but
    // not in the sum.
    EXPECT_DOUBLE_EQ(Read(summary_, "AVG([Amount])").AsDouble(), -7.0 / 3);
    EXPECT_EQ(Read(summary_, "MAX([Amount])").AsDouble(), 0); // the start value beats negatives
    EXPECT_EQ(Read(summary_, "COUNT(MasterData1)").AsInteger(), 2);
    // The second argument 1 makes COUNT include the hidden row: 3 instead of 2.
    EXPECT_EQ(Read(summary_, "COUNT(MasterData1, 1)").AsInteger(), 3);
    // A header has no source band, so its SUM reads as the text "0" rather than null.
    EXPECT_EQ(Read(header_, "SUM([Amount])").AsString(), "0");
    EXPECT_TRUE(Read(footer_, "SUM([Price])").IsNull()); // registered nowhere: no total

    // The footer printed: its totals start again, and the data band's row
    // count, which every footer's AVG shares, too.
    ResetAggregates(footer_);
    EXPECT_EQ(Read(footer_, "SUM([Amount])").AsDouble(), 0);
    EXPECT_EQ(Read(footer_, "MIN([Amount])").AsDouble(), 1e300); // MIN over no rows
    EXPECT_EQ(Read(summary_, "AVG([Amount])").AsDouble(), 0);
    // The summary's sum was not reset and is now -7 + -3 = -10. The row count restarted at the
    // footer's reset and is 1, so AVG is -10.
    Row(master1_, -3);
    EXPECT_EQ(Read(summary_, "AVG([Amount])").AsDouble(), -10); // the full sum over one row
    // The summary's own COUNT was not reset by the footer: 2 + 1 = 3.
    EXPECT_EQ(Read(summary_, "COUNT(MasterData1)").AsInteger(), 3);
    // Registering again starts every total afresh.
    RegisterBandAggregates(page_);
    EXPECT_EQ(Read(summary_, "COUNT(MasterData1)").AsInteger(), 0);
}

// `master1_.next` is cleared, so MasterData1 is the only data band and every registration below
// lands on it.
TEST_F(Aggregates, ScriptsChildBandsAndLaterBandsOfAType) {
    // A band script's compiled lines: a call, an assignment, a condition.
    footer_.script.Add("\x03SUM([Amount])");
    footer_.script.Add("x MAX([Amount])1 +");
    footer_.script.Add(std::string("\x01\x05") + '\0' + "MIN([Amount])0 >");
    FakeRunBand child(btChild, "Child1");
    child.AddMemo("[SUM([Amount], MasterData1)]");
    // A child band is reached through its parent's `child` link and shares the parent's data band.
    footer_.child = &child;
    FakeRunBand footer2(btMasterFooter, "MasterFooter2");
    footer2.AddMemo("[COUNT(MasterData1)]");
    footer_.next = &footer2;
    FakeRunBand absent(btMasterFooter, "Absent");
    // A band that is not present is skipped, so its COUNT gets no source.
    absent.present = false;
    absent.AddMemo("[COUNT(MasterData1)]");
    footer2.next = &absent;
    master1_.next = nullptr;

    RegisterBandAggregates(page_);
    EXPECT_EQ(master1_.Accumulators.Count(), 5);
    EXPECT_EQ(child.AggregateSource, &master1_);
    EXPECT_EQ(footer2.AggregateSource, &master1_);
    EXPECT_EQ(absent.AggregateSource, nullptr);
    Row(master1_, 4);
    Row(master1_, 6);
    // Rows 4 and 6 give a sum of 10, a maximum of 6 and a minimum of 4. The script calls read back
    // like memo calls.
    EXPECT_EQ(Read(footer_, "SUM([Amount])").AsDouble(), 10);
    EXPECT_EQ(Read(footer_, "MAX([Amount])").AsDouble(), 6);
    EXPECT_EQ(Read(footer_, "MIN([Amount])").AsDouble(), 4);
    EXPECT_EQ(Read(child, "SUM([Amount], MasterData1)").AsDouble(), 10);
    EXPECT_EQ(Read(footer2, "COUNT(MasterData1)").AsInteger(), 2);
}

// Both the data band and the footer are marked as cross-tab bands. Totals are then kept per
// cross-tab column.
TEST_F(Aggregates, CrossTabBandsKeepATotalPerColumn) {
    master1_.next = nullptr;
    master1_.crossObjects = true;
    footer_.crossObjects = true;
    footer_.AddMemo("[SUM([Amount])]");
    RegisterBandAggregates(page_);
    ASSERT_EQ(master1_.Accumulators.Count(), 1);
    EXPECT_EQ(master1_.Accumulators.Name(0).substr(0, 2), "0\x01");

    page_.crossColumnNo = 1;
    // Column 1 gets 5; column 2 gets 7 + 1 = 8. Each read returns the total for the column the
    // page is currently on.
    Row(master1_, 5);
    page_.crossColumnNo = 2;
    Row(master1_, 7);
    Row(master1_, 1);
    EXPECT_EQ(Read(footer_, "SUM([Amount])").AsDouble(), 8);
    page_.crossColumnNo = 1;
    EXPECT_EQ(Read(footer_, "SUM([Amount])").AsDouble(), 5);
    // Reset clears every column's total, not just column 1, which is current here. Column 2 also
    // reads 0 afterwards.
    ResetAggregates(footer_);
    EXPECT_EQ(Read(footer_, "SUM([Amount])").AsDouble(), 0);
    page_.crossColumnNo = 2;
    EXPECT_EQ(Read(footer_, "SUM([Amount])").AsDouble(), 0);
}

TEST_F(Aggregates, RegistrationErrorsLeaveTheFlagsAsTheyWere) {
    // The first call is valid and the second one is unfinished. Registration throws partway
    // through, after it has set its flags.
    footer_.AddMemo("[SUM([Amount], MasterData1)] [SUM(]");
    EXPECT_THROW(RegisterBandAggregates(page_), EParserError);
    EXPECT_FALSE(frBuildState().CollectingAggregates);
    EXPECT_EQ(frBuildState().AggregateTarget, nullptr);
    EXPECT_EQ(frBuildState().CurrentBand, nullptr);
}

TEST_F(Aggregates, TheSyntaxCheckTellsWhatWouldNotRegister) {
    // Only a master and a detail data band exist, so a subdetail footer has no data band of its
    // own type.
    const std::vector<std::pair<std::string, int>> dataBands = {{"MasterData1", btMasterData},
                                                                {"DetailData1", btDetailData}};
    struct Case {
        const char* call;
        int bandType;
        TfrAggregateCheck expected;
    };
    // Band names match without regard to case. A detail footer cannot name MasterData1, while a
    // master footer may name DetailData1. A call with no arguments, or with only a band, still
    // registers in a summary or page footer.
    const Case cases[] = {
        {"SUM([Amount])", btMasterFooter, TfrAggregateCheck::Registered},
        {"SUM([Amount])", btDetailFooter, TfrAggregateCheck::Registered},
        {"SUM([Amount])", btSubDetailFooter, TfrAggregateCheck::NoDataBand},
        {"SUM([Amount])", btMasterData, TfrAggregateCheck::NoDataBand},
        {"sum([Amount], detaildata1)", btDetailFooter, TfrAggregateCheck::Registered},
        {"SUM([Amount], DetailData1)", btMasterFooter, TfrAggregateCheck::Registered},
        {"SUM([Amount], MasterData1)", btDetailFooter, TfrAggregateCheck::UnknownBand},
        {"SUM([Amount], Nowhere)", btMasterFooter, TfrAggregateCheck::UnknownBand},
        {"COUNT(MasterData1, 1)", btPageFooter, TfrAggregateCheck::Registered},
        {"COUNT()", btReportSummary, TfrAggregateCheck::Registered},
        {"TRIM(x)", btMasterFooter, TfrAggregateCheck::NotAnAggregate},
        {"SUM", btMasterFooter, TfrAggregateCheck::NotAnAggregate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Each case is checked without a page or registration; only the call text, band type and
        // data-band list are used.
        EXPECT_EQ(CheckAggregateCall(c.call, c.bandType, dataBands), c.expected);
    }
}

} // namespace
