// The delta applier on every backend, over the fixture's services of plan 0001/0002/3150/01 on D
// (items 1 and 3 cancelled, 2 pending): rows applied in order, updates and deletes only where
// the row still holds what the delta read, the scope and the method's check, and the first
// refusal or failure leaving nothing written.
#include <gtest/gtest.h>

#include <soci/soci.h>

#include <functional>

#include "appserver/delta_applier.h"
#include "appserver/methods.h"
#include "appserver/store.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

using appserver::ApplyDelta;
using appserver::DeltaCounts;
using appserver::DeltaOptions;
using appserver::DeltaRow;
using appserver::DeltaTable;

// The delta's fields: what the screen's services set sends, with a field no column maps.
const std::vector<FieldDef> fields = {
    {"NRITEMPLANSP", FieldKind::Integer, 0},
    {"CDCLASSE", FieldKind::Text, 4},
    {"CDSERVICO", FieldKind::Text, 10},
    {"IDSITSERSP", FieldKind::Text, 1},
    {"QTSESOLICSP", FieldKind::Number, 0},
    {"TXOBSUSRSP", FieldKind::Text, 400},
    {"CDCIA", FieldKind::Text, 4},
    {"DTHRPLAVOOPV", FieldKind::DateTime, 0},
    {"NMSERVICO; DROP TABLE X", FieldKind::Text, 40},
};

// Maps each delta field to its column, with the kind and size the value must fit; the true marks
// NRITEMPLANSP as the row's key. NMSERVICO has no entry, so the deltas that apply below also show
// that an unmapped field is passed over. CDCIA and DTHRPLAVOOPV are mapped here and also set in
// the scope, which lets a row be refused for naming another airline or plan date.
const DeltaTable servPlano{"SERVPLANO",
                           {{"NRITEMPLANSP", "NRITEMPLANSP", FieldKind::Integer, 0, true},
                            {"CDCLASSE", "CDCLASSE", FieldKind::Text, 4},
                            {"CDSERVICO", "CDSERVICO", FieldKind::Text, 10},
                            {"IDSITSERSP", "IDSITSERSP", FieldKind::Text, 1},
                            {"QTSESOLICSP", "QTSESOLICSP", FieldKind::Number},
                            {"TXOBSUSRSP", "TXOBSUSRSP", FieldKind::Text, 400},
                            {"CDCIA", "CDCIA", FieldKind::Text, 4},
                            {"DTHRPLAVOOPV", "DTHRPLAVOOPV", FieldKind::DateTime}}};

// A stored service row as the delta carries it.
std::vector<Variant> Stored(int item, const char* cls, const char* situation, double quantity,
                            Variant obs = {}) {
    // The values stand in the order of the fields list, and the tests change them by position: 3
    // is the situation, 4 the quantity, 5 the observation, 6 the airline and 7 the plan date.
    // Without an observation the value is null.
    return {item, cls, "10010", situation, quantity, obs, "0002", Day(), "Café"};
}
// The pending service exactly as the fixture stores it. It serves as the original of the updates,
// so any difference from the stored row would make them refused as stale.
std::vector<Variant> Item2() {
    return {2, "0002", "10030", "1", 120.0, Variant(), "0002", Day(), "Lanche"};
}

// An inserted row has no original values, so its last member stays empty.
PacketRow Insert(std::vector<Variant> values) {
    return {RowStatus::Inserted, std::move(values), {}};
}
// The arguments go original first and then new, while PacketRow holds the new values before the
// original ones; swapping them would make the applier look for the changed row.
PacketRow Modify(std::vector<Variant> original, std::vector<Variant> values) {
    return {RowStatus::Modified, std::move(values), std::move(original)};
}
// A deleted row carries only what was read, so a check on it has to ask for the original values.
PacketRow Delete(std::vector<Variant> original) {
    return {RowStatus::Deleted, {}, std::move(original)};
}

// Builds a packet marked as a delta; the test of unreadable deltas fills its own packet because it
// needs other fields or the mark left off.
DataPacket Delta(std::vector<PacketRow> rows) {
    DataPacket delta;
    delta.fields = fields;
    delta.isDelta = true;
    delta.rows = std::move(rows);
    return delta;
}

class DeltaApplierTest : public ::testing::TestWithParam<std::string> {
protected:
    // Skipping here also keeps the test's body from running, so the members below are never used
    // unset.
    void SetUp() override {
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        // Each test gets its own database with the fixture loaded, so what one test writes is not
        // seen by the next.
        database_ = std::make_unique<TestDatabase>(GetParam());
        LoadFixture(database_->Location());
        target_ = appserver::ParseDb(database_->Location());
        db_ = std::make_unique<appserver::Connection>(appserver::OpenSession(target_),
                                                      *target_.dialect);
        // The plan the call may touch. CDFILIAL, NRVOO and CDTRECHO have no delta field and can
        // only come from here; CDCIA and DTHRPLAVOOPV are also compared with what each row says.
        options_.scope = {{"CDFILIAL", "0001"},
                          {"CDCIA", "0002"},
                          {"NRVOO", "3150"},
                          {"CDTRECHO", "01"},
                          {"DTHRPLAVOOPV", Day()}};
        // Written on inserted and changed rows beside the delta's own values. The time is half a
        // day after FixtureDay(), which the first test counts to find the stamped rows.
        options_.stamp = {{"CDUSRRESPSP", "JOAO"},
                          {"DTHRALTSP", Variant::FromDateTime(FixtureDay() + 0.5)}};
    }

    // Item, situation, quantity, observation and who changed it, of every service of the
    // plan, by item.
    std::vector<std::vector<Variant>> Services() {
        // The query leaves out the airline and the plan date, so a row wrongly written under
        // another of either would still show up when the result is compared.
        DataPacket p = db_->Query("SELECT NRITEMPLANSP, IDSITSERSP, QTSESOLICSP, TXOBSUSRSP, "
                                  "CDUSRRESPSP FROM SERVPLANO WHERE CDFILIAL = '0001' AND "
                                  "NRVOO = '3150' AND CDTRECHO = '01' ORDER BY NRITEMPLANSP",
                                  {},
                                  {{"I", FieldKind::Integer, 0},
                                   {"S", FieldKind::Text, 1},
                                   {"Q", FieldKind::Number, 0},
                                   {"O", FieldKind::Text, 400},
                                   {"U", FieldKind::Text, 12}});
        std::vector<std::vector<Variant>> rows;
        for (auto& r : p.rows)
            rows.push_back(r.values);
        return rows;
    }

    // Applies in a transaction committed only when the applier returns.
    DeltaCounts Apply(const DataPacket& delta) {
        // When ApplyDelta throws, Commit is not reached and the transaction ends with its scope;
        // the refusal test relies on this to find earlier rows of the same delta undone.
        appserver::Transaction tx(*db_, appserver::Transaction::Kind::Write);
        DeltaCounts counts = ApplyDelta(*db_, delta, servPlano, options_);
        tx.Commit();
        return counts;
    }

    // Members are destroyed in reverse order, so the connection goes before the target whose
    // dialect it was given and before the database it is open on.
    std::unique_ptr<TestDatabase> database_;
    appserver::DbTarget target_;
    std::unique_ptr<appserver::Connection> db_;
    DeltaOptions options_;
};

TEST_P(DeltaApplierTest, InsertsUpdatesAndDeletesInOrderWithTheStamp) {
    const Variant none;
    std::vector<Variant> item4 = Stored(4, "0002", "1", 30.0, "Nova");
    std::vector<Variant> item2 = Item2();
    item2[4] = 125.0;
    item2[5] = "Mais gelo";
    // Item 1 deleted and inserted again under its number in the same delta: order matters.
    std::vector<Variant> item1Again = Stored(1, "0001", "1", 12.0);
    DeltaCounts counts = Apply(Delta({Insert(item4), Modify(Item2(), item2),
                                      Delete(Stored(1, "0001", "3", 10.0)), Insert(item1Again)}));
    // The counts are inserts, updates and deletes: items 4 and 1 inserted, item 2 updated, item 1
    // deleted. The delete and insert of item 1 are counted apart, not merged into an update.
    EXPECT_EQ(counts, (DeltaCounts{2, 1, 1}));
    // Item 3 was not in the delta and keeps ANA, while the three written rows carry the stamp's
    // JOAO.
    EXPECT_EQ(Services(), (std::vector<std::vector<Variant>>{
                              {1, "1", 12.0, none, "JOAO"},
                              {2, "1", 125.0, "Mais gelo", "JOAO"},
                              {3, "3", 10.0, none, "ANA"},
                              {4, "1", 30.0, "Nova", "JOAO"},
                          }));
    // The inserted rows got the plan's key from the scope (the delta has no CDFILIAL field).
    EXPECT_EQ(db_->Value("SELECT COUNT(*) FROM SERVPLANO WHERE CDFILIAL = '0001' AND NRVOO = "
                         "'3150' AND CDTRECHO = '01' AND DTHRALTSP = :t",
                         {Variant::FromDateTime(FixtureDay() + 0.5)}, FieldKind::Integer),
              Variant(3));
}

TEST_P(DeltaApplierTest, TheFirstRefusalOrFailureNamesTheRowAndWritesNothing) {
    // Read once, because every case must leave the services as they were, and so each case also
    // starts from the same rows.
    const auto before = Services();
    std::vector<Variant> item2 = Item2();
    // A valid change, put first in several cases so that a refusal of the second row has something
    // to undo: 99.0 in item 2 would show if the first write stayed.
    item2[4] = 99.0;
    std::vector<Variant> otherPlan = Stored(5, "0002", "1", 1.0);
    otherPlan[7] = Day(-1);
    std::vector<Variant> otherAirline = Item2();
    otherAirline[6] = "0001";
    std::vector<Variant> tooLong = Item2();
    tooLong[3] = "12";
    struct Case {
        const char* name;
        std::vector<PacketRow> rows;
        std::function<void(const DeltaRow&)> check;
        const char* message; // part of the refusal
        bool storeFailure;   // EStoreError rather than a refusal
    };
    // Each stale original differs from the store in one way. Item 3 holds quantity 10.0 and a null
    // observation, so an original with 11.0 or with "x" matches no row; item 7 does not exist at
    // all.
    const Case cases[] = {
        {"update of a row changed since it was read",
         {Modify(Item2(), item2),
          Modify(Stored(3, "0001", "3", 11.0), Stored(3, "0001", "1", 11.0))},
         nullptr,
         "SERVPLANO (NRITEMPLANSP = 3) foi alterado ou excluído por outro usuário",
         false},
        {"delete of a row already deleted",
         {Modify(Item2(), item2), Delete(Stored(7, "0001", "3", 10.0))},
         nullptr,
         "SERVPLANO (NRITEMPLANSP = 7) foi alterado ou excluído",
         false},
        {"a null read where the row has a value",
         {Delete(Stored(3, "0001", "3", 10.0, "x"))},
         nullptr,
         "SERVPLANO (NRITEMPLANSP = 3) foi alterado",
         false},
        {"a row of another plan date",
         {Modify(Item2(), item2), Insert(otherPlan)},
         nullptr,
         "SERVPLANO (NRITEMPLANSP = 5) não pertence a esta chamada: DTHRPLAVOOPV",
         false},
        {"a row moved to another airline",
         {Modify(Item2(), otherAirline)},
         nullptr,
         "não pertence a esta chamada: CDCIA = 0001",
         false},
        {"a text longer than its column",
         {Modify(Item2(), tooLong)},
         nullptr,
         "IDSITSERSP tem mais de 1 caracteres",
         false},
        {"the method's check",
         {Modify(Item2(), item2), Delete(Stored(3, "0001", "3", 10.0))},
         [](const DeltaRow& row) {
             // The situation is taken from the original since a deleted row has no new values.
             // Item 3 is cancelled ("3"), so the check stops the delta after item 2 has gone
             // through.
             if (row.Op() == RowStatus::Deleted && row.Original("IDSITSERSP") == Variant("3"))
                 throw appserver::MethodError("erro_deliv " + row.Name());
         },
         "erro_deliv SERVPLANO (NRITEMPLANSP = 3)",
         false},
        {"an insert of a key that exists",
         {Modify(Item2(), item2), Insert(Stored(3, "0001", "1", 1.0))},
         nullptr,
         "SERVPLANO (NRITEMPLANSP = 3): ",
         true},
    };
    for (const Case& c : cases) {
        // The options are shared by all cases, so the check is set on each turn; a null one means
        // no check and clears that of the case before.
        options_.check = c.check;
        std::string message;
        bool storeFailure = false;
        try {
            // If the delta is accepted nothing is caught, the message stays empty and the search
            // for the expected text fails.
            Apply(Delta(c.rows));
        } catch (const appserver::MethodError& e) {
            message = e.what();
        } catch (const appserver::EStoreError& e) {
            // A database error such as the duplicate key is told apart from a refusal by its type,
            // yet must still name the row in front of its text.
            message = e.what();
            storeFailure = true;
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(storeFailure, c.storeFailure) << c.name << ": " << message;
        EXPECT_EQ(Services(), before) << c.name;
    }
}

TEST_P(DeltaApplierTest, ADeltaThatCannotBeReadAsTheTableIsRefused) {
    std::vector<FieldDef> wrongKind = fields;
    wrongKind[4].kind = FieldKind::Text; // QTSESOLICSP as a text
    // NRITEMPLANSP is the first field, so starting from the second drops just the key.
    std::vector<FieldDef> noKey(fields.begin() + 1, fields.end());
    struct Case {
        const char* name;
        std::vector<FieldDef> fields;
        bool isDelta;
        const char* message;
    } cases[] = {
        {"a packet that is not a delta", fields, false, "não vieram como delta"},
        {"a field of another kind than its column", wrongKind, true,
         "QTSESOLICSP do delta de SERVPLANO é text; a coluna QTSESOLICSP guarda number"},
        {"no field for the row's key", noKey, true, "não traz o campo NRITEMPLANSP"},
    };
    // These packets have no rows, so the refusal must come from the packet's mark and fields
    // alone, before any row is looked at.
    for (const Case& c : cases) {
        DataPacket delta;
        delta.fields = c.fields;
        delta.isDelta = c.isDelta;
        try {
            Apply(delta);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const appserver::MethodError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST_P(DeltaApplierTest, AModificationThatChangesNothingChecksTheRowAndLeavesIt) {
    const auto before = Services();
    // The row counts as an update although none of its columns is written.
    EXPECT_EQ(Apply(Delta({Modify(Item2(), Item2())})), (DeltaCounts{0, 1, 0}));
    EXPECT_EQ(Services(), before); // not even the stamp
    std::vector<Variant> stale = Item2();
    // Original and new values agree with each other but not with the store, which holds 120.0, so
    // the row is still compared and refused.
    stale[4] = 1.0;
    EXPECT_THROW(Apply(Delta({Modify(stale, stale)})), appserver::MethodError);
}

INSTANTIATE_TEST_SUITE_P(Backends, DeltaApplierTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
