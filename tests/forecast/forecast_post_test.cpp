// Posting a forecast row through the headless screen against the in-process server: the checks
// before a post in their order, the post seen in the store and the log, a refused post undone,
// and two operators posting conflicting changes to one class.
#include "contract/packets.h"
#include "forecast_fixture.h"
#include "module/globals.h"
#include "module/server/net_connection.h"

namespace forecast_tests {
namespace {

// One run of the checks before a post: how the plan is set up, what the operator changes,
// what is answered, what is seen, and what the row and the store are left with.
struct OrderCase {
    // Also becomes the test's name, with everything but letters and digits turned into '_', so two
    // names must still differ after that.
    const char* name;
    // May be null when the fixture's plan serves as it is. It runs after the ample capacities are
    // stored, so it can change or delete them.
    std::function<void(ForecastScreen&)> before; // on the store, before the screen opens
    // Leaves the row in edit or insert without posting it; the test itself posts.
    std::function<void(ForecastScreen&)> change; // on the open screen: the pending change
    std::vector<int> answers;                    // to the questions, in order (6 Yes, 7 No)
    std::vector<std::string> seen;               // "?key=answer", "!key"
    // A stop over the plan, its date, the deadline or the locked period puts the row back to
    // "browse" with the stored values. A stop over the class or the quantities leaves it "editing"
    // or "inserting", with what was typed still there to correct.
    const char* row;                             // the row after the post
    const char* stored;                          // the class's row in the store after it
    // Comes last so that a case for the fixture day can omit it. Another day needs PlanOn for the
    // same day in `before`, since the screen opens on that plan and the store is read for it.
    int planDay = 0;                             // the plan's day, from the fixture day
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// object's raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

// The helpers are public because the case lambdas call them from outside. The lambdas receive a
// ForecastScreen and cast it down, which is valid only while the table is run by this class.
class ForecastOrderTest : public ForecastScreen, public ::testing::WithParamInterface<OrderCase> {
public:
    // The default stand-by equals the stored 2, so a case changes the passengers alone. An empty
    // Variant makes the field null, which Row shows as "editing +2".
    void Pax(Variant pax, Variant standby = Variant(2.0)) {
        Cds().Edit();
        Cds().FieldByName("QTTOTPAXAT").SetAsVariant(pax);
        Cds().FieldByName("QTPAXSBY").SetAsVariant(standby);
    }
    // Leaves the stand-by unset, hence the nothing after the plus in "inserting 10+".
    void NewClass(const char* sg, double pax) {
        Cds().Append();
        Cds().FieldByName("SGCLASSE").SetAsString(sg);
        Cds().FieldByName("QTTOTPAXAT").SetAsFloat(pax);
    }
};

// Two pairs of cases fix the boundaries. Take-off 09:30 less the limit 02:00 gives 07:30: a post
// at 07:30 goes through, one at 07:31 asks. A capacity of 150 + 10 is compared with passengers
// plus stand-by: 158 + 2 = 160 goes through, 159 + 2 = 161 asks.
const OrderCase orderCases[] = {
    {"plain post",
     nullptr,
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {},
     {},
     "browse 160+2",
     "160+2"},
    {"past plan, No",
     [](ForecastScreen& t) { t.PlanOn(-1); },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {7},
     {"?manut_bloq=7"},
     "browse 150+2",
     "150+2",
     -1},
    {"past plan, Yes",
     [](ForecastScreen& t) { t.PlanOn(-1); },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {6},
     {"?manut_bloq=6"},
     "browse 160+2",
     "160+2",
     -1},
    {"cancelled flight",
     [](ForecastScreen& t) {
         t.Sql("UPDATE PLANOVOO SET IDSITABASPV = '3' WHERE NRVOO = '1234' AND CDTRECHO = '01'");
     },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {},
     {"!nao_manut_voocancel"},
     "browse 150+2",
     "150+2"},
    {"cancelled flight after the date question",
     [](ForecastScreen& t) {
         // The plan must be inserted before the update, which cancels only plans already stored.
         // With both conditions true, the texts seen prove that the date question comes before the
         // cancellation check.
         t.PlanOn(-1);
         t.Sql("UPDATE PLANOVOO SET IDSITABASPV = '3' WHERE NRVOO = '1234' AND CDTRECHO = '01'");
     },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {6},
     {"?manut_bloq=6", "!nao_manut_voocancel"},
     "browse 150+2",
     "150+2",
     -1},
    {"limit hour passed, No",
     [](ForecastScreen&) { ForecastScreen::At(0, 7, 31); },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {7},
     {"?not_altera=7"},
     "browse 150+2",
     "150+2"},
    {"limit hour not yet reached",
     [](ForecastScreen&) { ForecastScreen::At(0, 7, 30); },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {},
     {},
     "browse 160+2",
     "160+2"},
    {"take-off 0030, limit 0100: the deadline was yesterday 23:30",
     [](ForecastScreen& t) {
         // Take-off 00:30 less 01:00 falls at 23:30 of the day before, so at 00:05 the deadline
         // has passed. Were the subtraction to wrap within the same day, the deadline would seem
         // to lie ahead and no question would come.
         ForecastScreen::At(0, 0, 5);
         t.Sql("UPDATE PLANOVOO SET HRPREVDECPV = '0030' WHERE NRVOO = '1234' AND CDTRECHO = "
               "'01'");
         t.Sql("UPDATE COMPANHIA SET NRHRLIMPREV = '0100' WHERE CDCIA = '0003'");
     },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {6},
     {"?not_altera=6"},
     "browse 160+2",
     "160+2"},
    {"class empty",
     nullptr,
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).NewClass("", 10); },
     {},
     {"!classe_null"},
     "inserting 10+",
     "150+2"},
    {"class unknown",
     nullptr,
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).NewClass("Z", 10); },
     {},
     {"!classe_erro"},
     "inserting 10+",
     "150+2"},
    {"passengers null",
     nullptr,
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(Variant()); },
     {},
     {"!Qdte_Pax_null"},
     "editing +2",
     "150+2"},
    {"passengers zero",
     nullptr,
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(0.0); },
     {},
     {"!Qtde_Zerada"},
     "editing 0+2",
     "150+2"},
    {"above the flight's capacity, No",
     [](ForecastScreen& t) { t.Sql("UPDATE CONFIGVOO SET QTPAXVOO = 150, QTPAXSBYVOO = 10"); },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(159.0); },
     {7},
     {"?Qtde_Maior_Suportada=7"},
     "editing 159+2",
     "150+2"},
    {"exactly the flight's capacity",
     [](ForecastScreen& t) { t.Sql("UPDATE CONFIGVOO SET QTPAXVOO = 150, QTPAXSBYVOO = 10"); },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(158.0); },
     {},
     {},
     "browse 158+2",
     "158+2"},
    {"the prefix's capacity without a flight's",
     [](ForecastScreen& t) {
         t.Sql("DELETE FROM CONFIGVOO");
         // The flight must carry the same prefix and equipment as the capacity rows inserted
         // below.
         t.Sql("UPDATE VOO SET CDEQUIP = '0001', SGPREFIXO = 'PR-GUA' WHERE NRVOO = '1234'");
         t.Sql("INSERT INTO CONFIGPREF VALUES ('0001', '0003', '01', 'PR-GUA', 155, 0)");
         // The equipment would allow 500, so the question for 160 + 2 = 162 shows that the
         // prefix's 155 was used.
         t.Sql("INSERT INTO CONFIGEQUI VALUES ('0001', '0003', '01', '0001', 500, 0)");
     },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {6},
     {"?Qtde_Maior_Suportada=6"},
     "browse 160+2",
     "160+2"},
    {"the equipment's capacity without a prefix's",
     [](ForecastScreen& t) {
         t.Sql("DELETE FROM CONFIGVOO");
         t.Sql("UPDATE VOO SET CDEQUIP = '0001', SGPREFIXO = 'PR-GUA' WHERE NRVOO = '1234'");
         // 162 fits within 170, so nothing is asked. The next case has no capacity row at all, and
         // there even 1 + 0 asks: a missing capacity does not count as unlimited.
         t.Sql("INSERT INTO CONFIGEQUI VALUES ('0001', '0003', '01', '0001', 170, 0)");
     },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {},
     {},
     "browse 160+2",
     "160+2"},
    {"no capacity at all",
     [](ForecastScreen& t) { t.Sql("DELETE FROM CONFIGVOO"); },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(1.0, 0.0); },
     {7},
     {"?Qtde_Maior_Suportada=7"},
     "editing 1+0",
     "150+2"},
    {"locked period",
     [](ForecastScreen& t) {
         // The lock date is the plan's own day, which shows that the locked period includes that
         // day.
         t.Sql("UPDATE PARAMCOMIS SET DTBLOQDEL = :d WHERE CDFILIAL = '0001'",
               {Variant::FromDateTime(FixtureDay())});
     },
     [](ForecastScreen& t) { static_cast<ForecastOrderTest&>(t).Pax(160.0); },
     {},
     {"!Periodo_bloq"},
     "browse 150+2",
     "150+2"},
};

TEST_P(ForecastOrderTest, ChecksRunInTheirOrderBeforeThePost) {
    const OrderCase& c = GetParam();
    // Stored before the case's own setup, so that a case can replace them, and before the screen
    // opens.
    FlightCapacity("01", 500, 0);
    FlightCapacity("02", 500, 0);
    if (c.before)
        c.before(*this);
    // The screen opens at the case's clock; the limit of the airline is read with the flight.
    Open("01", c.planDay);
    c.change(*this);
    // Answers are queued before the post because the questions are asked while Post runs.
    for (int answer : c.answers)
        Dialogs().Answer(answer);
    // The result is ignored, since the table holds both accepted and refused posts; the texts, the
    // row and the store decide.
    Act([&] { Cds().Post(); });
    // The whole trace is compared, so a missing question, an extra one or a different order fails
    // the case.
    EXPECT_EQ(Errors(), Seen(c.seen));
    EXPECT_EQ(Row(), c.row);
    EXPECT_EQ(Stored("01", c.planDay), c.stored);
    // Refusals over the class or quantities keep the row in edit, so it is cancelled to leave no
    // pending change behind.
    if (Cds().Editing())
        Cds().Cancel();
}

INSTANTIATE_TEST_SUITE_P(Cases, ForecastOrderTest, ::testing::ValuesIn(orderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here: "past
                             // plan, No" becomes "past_plan__No". The cast is needed because
                             // isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

class ForecastPostTest : public ForecastScreen {};

TEST_F(ForecastPostTest, APostIsStoredAndLoggedAndAnInsertKeepsThePreviousRowsFlightValues) {
    FlightCapacity("01", 500, 0);
    Sql("INSERT INTO CLASSECIA VALUES ('0003', '03', 'F', 'Primeira', '1')");
    // Room for 20, so the insert of 8 below raises no capacity question.
    Sql("INSERT INTO CONFIGVOO VALUES ('0001', '0003', '1234', '01', '03', 20, 0)");
    Open();
    Cds().Edit();
    Cds().FieldByName("QTTOTPAXAT").SetAsFloat(160);
    ASSERT_TRUE(Act([&] { Cds().Post(); })) << Errors();
    EXPECT_EQ(Stored(), "160+2");
    // The log follows the current row.
    Cds().Last();
    // Leaving the row and coming back makes it current anew, so the log shown includes the post
    // just made.
    Cds().Locate("CDCLASSE", "01");
    EXPECT_EQ(Rows(*Frm().cdsLogPrevPax, {"QTTOTPAXATLP", "QTPAXSBYLP", "OPERADOR"}),
              "160,2,ANA - Ana Lima");
    // An insert: the key from the segment, the flight values from the row current before.
    const std::string takeOff = Cds().FieldByName("HRPREVDECPV").AsString();
    ASSERT_TRUE(Act([&] { Cds().Append(); })) << Errors();
    EXPECT_EQ(Cds().FieldByName("HRPREVDECPV").AsString(), takeOff);
    EXPECT_EQ(Cds().FieldByName("CDTRECHO").AsString(), "01");
    EXPECT_EQ(Cds().FieldByName("STSERVICO").AsString(), "Pe");
    Cds().FieldByName("SGCLASSE").SetAsString("F");
    Cds().FieldByName("QTTOTPAXAT").SetAsFloat(8);
    ASSERT_TRUE(Act([&] { Cds().Post(); })) << Errors();
    // The stand-by was never typed and reaches the store as null, not as 0.
    EXPECT_EQ(Stored("03"), "8+null");
    EXPECT_EQ(Cds().FieldByName("CDCLASSE").AsString(), "03");
    // The field left null is listed by name, closed by a bar.
    EXPECT_NE(Frm().stCamposNulos.find("QTPAXSBY|"), std::string::npos) << Frm().stCamposNulos;
    EXPECT_EQ(Errors(), "");
}

// Another operator's session posting on the same server.
Variant OtherOperatorPosts(fixture::ScreenTest& t, appserver::AppServer& server,
                           const std::string& password, double pax) {
    (void)t;
    // A connection and session of its own, so the screen's dataset learns nothing of this change.
    TNetConnection other;
    other.SetHost(server.Host());
    other.SetPort(server.Port());
    other.SetToken("none yet");
    other.Connect();
    other.OpenSession("ANA", password, "0001");
    // Named variables, because Call takes the addresses of its arguments.
    Variant branch = "0001", airline = "0003", flight = "1234", segment = "01",
            date = Variant::FromDateTime(FixtureDay());
    TClientDataSet cds;
    for (const FieldDef& f : contract::PrevisaoPax.Defs())
        cds.AddField(f.name, f.kind, f.size);
    cds.SetData(other.Call("GetPrevisaoPax", {&branch, &airline, &flight, &segment, &date}));
    cds.Locate("CDCLASSE", "01");
    cds.Edit();
    cds.FieldByName("QTTOTPAXAT").SetAsFloat(pax);
    // Posts only into this local dataset. The server gets the change from the delta passed to
    // SetPrevisaoPax below.
    cds.Post();
    Variant empty = "";
    return other.Call("SetPrevisaoPax", {cds.Delta(), &empty, "ANA"});
}

TEST_F(ForecastPostTest, OfTwoConflictingPostsTheSecondIsRefusedAndShowsTheStoredValue) {
    FlightCapacity("01", 500, 0);
    Open();
    // Done after Open, so the screen still holds 150 as the value it read while the store already
    // has 170.
    OtherOperatorPosts(*this, *server_, fixture::FixtureDb::Password(), 170);
    EXPECT_EQ(Stored(), "170+2");
    Cds().Edit();
    Cds().FieldByName("QTTOTPAXAT").SetAsFloat(160);
    EXPECT_FALSE(Act([&] { Cds().Post(); }));
    EXPECT_NE(Errors().find("alterado ou excluído por outro usuário"), std::string::npos)
        << Errors();
    EXPECT_EQ(Stored(), "170+2");
    // The refusal also refreshes the row: it shows the other operator's 170, neither the typed 160
    // nor the 150 first read.
    EXPECT_EQ(Row(), "browse 170+2");
    // A change left pending would go out again with the next post.
    EXPECT_EQ(Cds().ChangeCount(), 0);
    // The next change goes out from what is stored.
    ClearMessages();
    Cds().Edit();
    Cds().FieldByName("QTTOTPAXAT").SetAsFloat(165);
    EXPECT_TRUE(Act([&] { Cds().Post(); })) << Errors();
    // Accepted because the row now starts from 170; a change still based on 150 would conflict
    // again.
    EXPECT_EQ(Stored(), "165+2");
}

TEST_F(ForecastPostTest, ARefusedPostUndoesThePendingChange) {
    FlightCapacity("01", 500, 0);
    Open();
    // The flight was cancelled since the screen read it: the server refuses the post.
    Sql("UPDATE PLANOVOO SET IDSITABASPV = '3' WHERE NRVOO = '1234' AND CDTRECHO = '01'");
    Cds().Edit();
    Cds().FieldByName("QTTOTPAXAT").SetAsFloat(160);
    EXPECT_FALSE(Act([&] { Cds().Post(); }));
    // The screen's own check passes on the flight state it read at opening, so the text is the
    // server's Man_N_Perm and not nao_manut_voocancel.
    EXPECT_EQ(Errors(), "error:" + Frm().msgPadrao->Msg("Man_N_Perm") + ";");
    EXPECT_EQ(Row(), "browse 150+2");
    EXPECT_EQ(Cds().ChangeCount(), 0);
    EXPECT_EQ(Stored(), "150+2");
}

} // namespace
} // namespace forecast_tests
