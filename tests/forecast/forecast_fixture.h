#pragma once
// The main screen open on G3 1234, segment REC - SSA, of the fixture day, against the
// in-process server: its forecast Y 150 (+2), C 12. The clock stands at 06:00, before the
// airline's limit (take-off 09:30, limit 02:00); class capacities are ample unless a test sets
// its own.
#include <functional>

#include "support/screen_fixture.h"

namespace forecast_tests {

using fixture::FixtureDay;

class ForecastScreen : public fixture::ScreenTest {
public: // the case tables drive the screen through these
    void SetUp() override {
        ScreenTest::SetUp();
        At(0, 6, 0);
    }
    static void At(int day, int hour, int minute) {
        PlatformClock::Set(FixtureDay() + day + EncodeTime(hour, minute));
    }
    void Sql(const std::string& sql, const std::vector<Variant>& params = {}) {
        db_->Exec(sql, params);
    }
    // Seats of a class on the flight segment.
    void FlightCapacity(const char* cls, int pax, int standby) {
        Sql("INSERT INTO CONFIGVOO VALUES ('0001', '0003', '1234', '01', :k, :p, :s)",
            {cls, pax, standby});
    }
    // A plan of 1234 REC - SSA `day` days from the fixture day, with its forecast Y 150 (+2).
    void PlanOn(int day) {
        const Variant d = Variant::FromDateTime(FixtureDay() + day);
        Sql("INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDEQUIP, "
            "SGPREFIXO, HRPREVDECPV, HRPREVPOUPV, IDSITABASPV) VALUES ('0001', '0003', '1234', "
            "'01', :d, '0001', 'PR-GUA', '0930', '2359', '1')",
            {d});
        Sql("INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, "
            "QTTOTPAXAT, QTPAXSBY) VALUES ('0001', '0003', '1234', '01', :d, '01', 150, 2)",
            {d});
    }
    void Open(const std::string& cls = "01", int day = 0) {
        OpenPlain();
        EnterKey("0001", "G3", "1234", FixtureDay() + day);
        ASSERT_TRUE(LeaveHeader()) << Errors();
        ASSERT_TRUE(Frm().cdsPrevisaoPax->Locate("CDCLASSE", cls));
        ClearMessages();
    }
    TClientDataSet& Cds() { return *Frm().cdsPrevisaoPax; }
    // An action as the operator starts it: false when it ended in an error or a silent stop.
    bool Act(const std::function<void()>& action) { return Application->RunUserAction(action); }
    // The forecast row's state and quantities: "browse 150+2", "editing 160+2", "inserting".
    std::string Row() {
        TClientDataSet& cds = Cds();
        const char* state = cds.State() == TDataSetState::dsBrowse ? "browse "
                            : cds.State() == TDataSetState::dsEdit ? "editing "
                                                                   : "inserting ";
        return state + cds.FieldByName("QTTOTPAXAT").AsString() + "+" +
               cds.FieldByName("QTPAXSBY").AsString();
    }
    // What the store holds for the class of 1234/01 on the plan's day: "150+2".
    std::string Stored(const char* cls = "01", int day = 0) {
        auto session = appserver::OpenSession(appserver::ParseDb(db_->Location()));
        DataPacket p = appserver::QueryPacket(
            *session,
            "SELECT QTTOTPAXAT, QTPAXSBY FROM PREVISAOPAX WHERE CDCIA = '0003' AND NRVOO = "
            "'1234' AND CDTRECHO = '01' AND CDCLASSE = :k AND DTHRPLAVOOPV = :d",
            {cls, Variant::FromDateTime(FixtureDay() + day)},
            {{"P", FieldKind::Number, 0}, {"S", FieldKind::Number, 0}});
        if (p.rows.empty())
            return "none";
        auto n = [](const Variant& v) {
            return v.IsNull() ? std::string("null") : std::to_string(v.AsInteger());
        };
        return n(p.rows[0].values[0]) + "+" + n(p.rows[0].values[1]);
    }
    // The catalog's texts as the dialogs show them: "?key=6" a question answered Yes (7: No),
    // "!key" an error.
    std::string Seen(const std::vector<std::string>& steps) {
        std::string text;
        for (const std::string& s : steps) {
            const std::size_t eq = s.find('=');
            const std::string key =
                s.substr(1, eq == std::string::npos ? std::string::npos : eq - 1);
            if (s[0] == '?')
                text += "confirmation:" + Frm().msgPadrao->Msg(key) + s.substr(eq) + ";";
            else
                text += "error:" + Frm().msgPadrao->Msg(key) + ";";
        }
        return text;
    }
};

} // namespace forecast_tests
