// TADOIBQuery straight on the suite database (SQLite always, PostgreSQL when ATE_TEST_PG names
// one): the screen's own query texts, parameters, fields, master source, errors, read-only
// access. Through the application server: server_query_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "host_query/suite_database.h"
#include "module/host/query/adoibquery.h"
#include "module/host/query/direct/sql_query_database.h"
#include "platform/data/datasource.h"
#include "platform/data/exceptions.h"

namespace {

// Branch query of the header: the default text and its Oracle variant.
void BranchQuery(TADOIBQuery& q) {
    q.SQL.Add("SELECT CDFILIAL,NMFILIAL");
    q.SQL.Add("FROM FILIAL, PARAM(:P_CDFILIAL) P_CDFILIAL");
    q.SQL.Add("WHERE CDFILIAL = NVLSTR(P_CDFILIAL.PARAM, CDFILIAL)");
    q.SQL.Add("ORDER BY CDFILIAL");
    q.SQL_IB.Add("SELECT CDFILIAL,NMFILIAL");
    q.SQL_IB.Add("FROM FILIAL, PARAM(:P_CDFILIAL) P_CDFILIAL");
    q.SQL_IB.Add("WHERE CDFILIAL = NVLSTR(P_CDFILIAL.PARAM, CDFILIAL)");
    q.SQL_IB.Add("ORDER BY CDFILIAL");
    q.SQL_ORACLE.Add("SELECT CDFILIAL,NMFILIAL");
    q.SQL_ORACLE.Add("FROM FILIAL");
    q.SQL_ORACLE.Add("WHERE CDFILIAL = NVL(:P_CDFILIAL, CDFILIAL)");
    q.SQL_ORACLE.Add("ORDER BY CDFILIAL ");
    TField& code = q.AddField("CDFILIAL", FieldKind::Text, 4);
    code.SetDisplayLabel("Código");
    code.SetRequired(true);
    code.SetDisplayWidth(10);
    q.AddField("NMFILIAL", FieldKind::Text, 30).SetDisplayLabel("Nome");
}

// "code name;code name;" of every row, from the first.
std::string Rows(TClientDataSet& set, const std::vector<std::string>& fields) {
    std::string out;
    for (set.First(); !set.Eof(); set.Next()) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            out += (i ? " " : "") + set.FieldByName(fields[i]).AsString();
        out += ";";
    }
    return out;
}

class QueryTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        db_ = std::make_unique<SuiteDatabase>(GetParam().name);
        db_->Exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0002', 'Salvador')");
        db_->Exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Recife - Guararapes')");
        db_->Exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0010', 'Brasília')");
        database_ = std::make_shared<TSqlQueryDatabase>(db_->Location());
    }
    std::unique_ptr<SuiteDatabase> db_;
    std::shared_ptr<TSqlQueryDatabase> database_;
};

TEST_P(QueryTest, BranchQueryWithEmptyOrGivenParameter) {
    struct Case {
        const char* name;
        bool oracle; // run the Oracle text (else the default one with PARAM/NVLSTR)
        bool bind;   // give P_CDFILIAL a value
        Variant value;
        const char* rows;
    } cases[] = {
        {"oracle, empty", true, true, "", "0001 Recife - Guararapes;0002 Salvador;0010 Brasília;"},
        {"oracle, never set",
         true,
         false,
         {},
         "0001 Recife - Guararapes;0002 Salvador;0010 Brasília;"},
        {"oracle, null", true, true, Variant(),
         "0001 Recife - Guararapes;0002 Salvador;0010 Brasília;"},
        {"oracle, code", true, true, "0002", "0002 Salvador;"},
        {"oracle, unknown", true, true, "0003", ""},
        {"oracle, quote", true, true, "0' OR '1'='1", ""},
        {"default, empty", false, true, "",
         "0001 Recife - Guararapes;0002 Salvador;0010 Brasília;"},
        {"default, code", false, true, "0010", "0010 Brasília;"},
    };
    for (const Case& c : cases) {
        TADOIBQuery q(nullptr, "qryFilial");
        BranchQuery(q);
        if (!c.oracle)
            q.SQL_ORACLE.Clear();
        q.SetDatabase(database_);
        if (c.bind)
            q.ParamByName("P_CDFILIAL").SetValue(c.value);
        q.Open();
        EXPECT_TRUE(q.Active()) << c.name;
        EXPECT_EQ(Rows(q, {"CDFILIAL", "nmfilial"}), c.rows) << c.name;
        const std::string rows = c.rows;
        EXPECT_EQ(q.RecordCount(), std::count(rows.begin(), rows.end(), ';')) << c.name;
        q.First();
        EXPECT_EQ(q.Eof(), rows.empty()) << c.name;
    }
}

TEST_P(QueryTest, ReopenFollowsTheParameterAndKeepsTheFields) {
    TADOIBQuery q(nullptr, "qryFilial");
    BranchQuery(q);
    q.SetDatabase(database_);
    q.ParamByName("p_cdfilial").SetAsString("0001");
    q.Open();
    EXPECT_EQ(q.FieldByName("NMFILIAL").AsString(), "Recife - Guararapes");
    q.ParamByName("P_CDFILIAL").SetAsString("0002");
    q.Open(); // open again without closing: the rows follow the parameter
    EXPECT_EQ(Rows(q, {"CDFILIAL"}), "0002;");
    EXPECT_EQ(q.FieldByName("CDFILIAL").DisplayLabel(), "Código");
    EXPECT_EQ(q.FieldByName("CDFILIAL").DisplayWidth(), 10);
    EXPECT_EQ(q.FieldByName("NMFILIAL").Size(), 30);
    q.Close();
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.ParamNames(), std::vector<std::string>{"P_CDFILIAL"});
    EXPECT_THROW(q.ParamByName("P_CDCIA"), EDatabaseError);
}

// A parameter standing twice in the text takes one value in both places.
TEST_P(QueryTest, RepeatedParameterTakesOneValue) {
    db_->Exec("INSERT INTO COMPANHIA (CDCIA, SGCIA, NMCIA) VALUES ('0003', 'G3', 'Gol')");
    db_->Exec("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES ('0320', 'A320', 'Airbus "
              "A320')");
    db_->Exec("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES ('0738', 'B738', 'Boeing "
              "737-800')");
    db_->Exec("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES ('0190', 'E190', "
              "'Embraer 190')");
    for (const char* e : {"0320", "0738"})
        db_->Exec("INSERT INTO EQUIPCIA (CDFILIAL, CDCIA, CDEQUIP) VALUES ('0001', '0003', :e)",
                  {e});

    TADOIBQuery q(nullptr, "qryEquip");
    q.SQL.Add("SELECT EQUIPAMENTO.CDEQUIP, EQUIPAMENTO.SGEQUIP, EQUIPAMENTO.DSEQUIP FROM "
              "EQUIPAMENTO, EQUIPCIA WHERE EQUIPCIA.CDFILIAL = :P_CDFILIAL AND EQUIPCIA.CDCIA = "
              ":P_CDCIA AND ((SGEQUIP = :P_SGEQUIP) OR (:P_SGEQUIP = 'TODOSEQUIP')) AND "
              "EQUIPAMENTO.CDEQUIP = EQUIPCIA.CDEQUIP ORDER BY SGEQUIP");
    q.AddField("CDEQUIP", FieldKind::Text, 4).SetVisible(false);
    q.AddField("SGEQUIP", FieldKind::Text, 10);
    q.AddField("DSEQUIP", FieldKind::Text, 30);
    q.SetDatabase(database_);
    EXPECT_EQ(q.ParamNames(), (std::vector<std::string>{"P_CDFILIAL", "P_CDCIA", "P_SGEQUIP"}));
    q.ParamByName("P_CDFILIAL").SetAsString("0001");
    q.ParamByName("P_CDCIA").SetAsString("0003");

    struct Case {
        const char* sgequip;
        const char* rows;
    } cases[] = {{"TODOSEQUIP", "A320;B738;"}, {"B738", "B738;"}, {"E190", ""}, {"", ""}};
    for (const Case& c : cases) {
        q.ParamByName("P_SGEQUIP").SetAsString(c.sgequip);
        q.Open();
        EXPECT_EQ(Rows(q, {"SGEQUIP"}), c.rows) << c.sgequip;
    }

    // A number used twice: the band whose range holds the passengers.
    db_->Exec("INSERT INTO SERVICO (CDSERVICO, CDARVSERV, DSSERVICO, SGUNIDADE, IDTIPMANUAL, "
              "IDSERVESP) VALUES ('00012', '01.001', 'Refeição quente', 'UN', '1', '1')");
    for (auto [from, to, qty] : {std::tuple{0, 50, 2.0}, {51, 120, 4.0}, {121, 400, 7.5}})
        db_->Exec("INSERT INTO PROPSERVICO (CDFILIAL, CDCIA, CDSERVICO, QTPAXDE, QTPAXATE, "
                  "QTSERVICO) VALUES ('0001', '0003', '00012', :a, :b, :c)",
                  {from, to, qty});
    TADOIBQuery band(nullptr, "qryPropServico");
    band.SQL.Add("SELECT CAST(QTSERVICO AS FLOAT) QTSERVICO FROM PROPSERVICO WHERE (CDFILIAL = "
                 ":P_CDFILIAL ) AND (CDCIA = :P_CDCIA ) AND (CDSERVICO = :P_CDSERVICO) AND "
                 "(:P_QTTOTPAX >= QTPAXDE) AND (:P_QTTOTPAX <= QTPAXATE)");
    band.AddField("QTSERVICO", FieldKind::Number);
    band.SetDatabase(database_);
    band.ParamByName("P_CDFILIAL").SetAsString("0001");
    band.ParamByName("P_CDCIA").SetAsString("0003");
    band.ParamByName("P_CDSERVICO").SetAsString("00012");
    struct Band {
        Variant pax;
        const char* rows;
    } bands[] = {{0, "2;"}, {50, "2;"}, {51, "4;"}, {130.0, "7.5;"}, {401, ""}};
    for (const Band& b : bands) {
        band.ParamByName("P_QTTOTPAX").SetValue(b.pax);
        band.Open();
        EXPECT_EQ(Rows(band, {"QTSERVICO"}), b.rows) << b.pax.DebugString();
    }
}

// The price tables of the airline in the current row of the master.
TEST_P(QueryTest, MasterSourceFeedsParametersOfTheSameName) {
    db_->Exec("INSERT INTO COMPANHIA (CDCIA, SGCIA, NMCIA) VALUES ('0003', 'G3', 'Gol')");
    db_->Exec("INSERT INTO COMPANHIA (CDCIA, SGCIA, NMCIA) VALUES ('0004', 'JJ', 'Latam')");
    const TDateTime jan = EncodeDate(2026, 1, 1), jun = EncodeDate(2026, 6, 30),
                    inc = EncodeDate(2025, 12, 15) + EncodeTime(14, 30, 5);
    struct Table {
        const char *cia, *nr, *name;
    } tables[] = {{"0003", "002", "Tabela inverno"},
                  {"0003", "001", "Tabela verão"},
                  {"0004", "001", "Tabela única"}};
    for (const Table& t : tables)
        db_->Exec("INSERT INTO TABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, NMTABPRECO, DTINIVIGTAB, "
                  "DTFIMVIGTAB, DTINCTAB) VALUES ('0001', :c, :n, :m, :i, :f, :x)",
                  {t.cia, t.nr, t.name, Variant::FromDateTime(jan), Variant::FromDateTime(jun),
                   Variant::FromDateTime(inc)});

    TClientDataSet cdsCompanhia(nullptr, "cdsCompanhia");
    cdsCompanhia.AddField("CDCIA", FieldKind::Text, 4);
    cdsCompanhia.AddField("SGCIA", FieldKind::Text, 5);
    cdsCompanhia.AddField("CDFILIAL", FieldKind::Text, 4);
    DataPacket airlines;
    airlines.fields = cdsCompanhia.FieldDefs();
    airlines.rows.push_back({RowStatus::Unmodified, {"0003", "G3", "0001"}, {}});
    airlines.rows.push_back({RowStatus::Unmodified, {"0004", "JJ", "0001"}, {}});
    cdsCompanhia.SetData(airlines);
    TDataSource dtsCompanhia(nullptr, "dtsCompanhia");
    dtsCompanhia.SetDataSet(&cdsCompanhia);

    TADOIBQuery q(nullptr, "qryTabPrecoSe");
    q.SQL.Add("SELECT CDCIA, NRTABPRECO, NMTABPRECO, DTINIVIGTAB, DTFIMVIGTAB, DTINCTAB FROM "
              "TABPRECOSE WHERE CDFILIAL = :CDFILIAL AND CDCIA = :CDCIA ORDER BY NRTABPRECO");
    q.AddField("CDCIA", FieldKind::Text, 4).SetRequired(true);
    q.AddField("NRTABPRECO", FieldKind::Text, 3).SetRequired(true);
    q.AddField("NMTABPRECO", FieldKind::Text, 40);
    q.AddField("DTINIVIGTAB", FieldKind::DateTime);
    q.AddField("DTFIMVIGTAB", FieldKind::DateTime);
    q.AddField("DTINCTAB", FieldKind::DateTime);
    q.SetDatabase(database_);
    q.SetDataSource(&dtsCompanhia);

    q.Open();
    EXPECT_EQ(Rows(q, {"CDCIA", "NRTABPRECO", "NMTABPRECO"}),
              "0003 001 Tabela verão;0003 002 Tabela inverno;");
    q.First();
    EXPECT_EQ(q.FieldByName("DTINIVIGTAB").AsDateTime(), jan);
    EXPECT_EQ(q.FieldByName("DTFIMVIGTAB").AsDateTime(), jun);
    EXPECT_EQ(q.FieldByName("DTINCTAB").AsDateTime(), inc);

    cdsCompanhia.Next();
    q.Close();
    q.Open();
    EXPECT_EQ(Rows(q, {"CDCIA", "NRTABPRECO", "NMTABPRECO"}), "0004 001 Tabela única;");

    // A value given to the parameter wins over the master's.
    q.ParamByName("CDCIA").SetAsString("0003");
    q.Open();
    EXPECT_EQ(Rows(q, {"NRTABPRECO"}), "001;002;");
    q.ParamByName("CDCIA").Clear();
    q.Open();
    EXPECT_EQ(Rows(q, {"NRTABPRECO"}), "001;");
}

// Without declared fields the result's columns become the fields, upper-case, typed as the
// database reports them (SQLite reports no type for an expression: it comes as text).
TEST_P(QueryTest, FieldsComeFromTheResultWhenNoneAreDeclared) {
    // A table of the test's own, so that the column types are the test's to know.
    db_->Exec("CREATE TABLE FAIXAPAX (CDSERVICO VARCHAR(10), QTPAXDE INTEGER, QTPAXATE INTEGER, "
              "QTSERVICO DOUBLE PRECISION)");
    db_->Exec("INSERT INTO FAIXAPAX VALUES ('00012', 51, 120, 4.5)");
    TADOIBQuery q(nullptr, "qryAux");
    q.SQL.Add("SELECT cdservico, QtPaxDe, QTSERVICO, QTPAXATE - QTPAXDE AS FAIXA FROM FAIXAPAX "
              "WHERE CDSERVICO = :P_CDSERVICO");
    q.SetDatabase(database_);
    q.ParamByName("P_CDSERVICO").SetAsString("00012");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    std::string shape;
    for (int i = 0; i < q.FieldCount(); ++i)
        shape += q.Fields(i).FieldName() + ":" + FieldKindName(q.Fields(i).Kind()) + ";";
    const std::string faixa = GetParam().name == "sqlite" ? "text" : "integer";
    EXPECT_EQ(shape, "CDSERVICO:text;QTPAXDE:integer;QTSERVICO:number;FAIXA:" + faixa + ";");
    EXPECT_EQ(q.FieldByName("cdservico").AsString(), "00012");
    EXPECT_EQ(q.FieldByName("QTPAXDE").AsInteger(), 51);
    EXPECT_EQ(q.FieldByName("QTSERVICO").AsFloat(), 4.5);
    EXPECT_EQ(q.FieldByName("FAIXA").AsInteger(), 69);
}

TEST_P(QueryTest, DatabaseErrorsRaiseNamingTheQuery) {
    struct Case {
        const char* name;
        const char* sql;
        const char* field;    // declared field, if any
        const char* expected; // part of the message
    } cases[] = {
        {"bad table", "SELECT CDFILIAL FROM FILIALX WHERE CDFILIAL = :P_CDFILIAL", nullptr,
         GetParam().name == "sqlite" ? "no such table: FILIALX" : "filialx"},
        {"bad column", "SELECT CDFILIALX FROM FILIAL", nullptr, "CDFILIALX"},
        {"syntax", "SELECT FROM WHERE", nullptr, "refused the query"},
        {"field without column", "SELECT CDFILIAL FROM FILIAL", "NMFILIAL",
         "Field NMFILIAL is not a column of the query result"},
        {"text over its size", "SELECT NMFILIAL FROM FILIAL", "NMFILIAL", "NMFILIAL"},
        {"write refused", "DELETE FROM FILIAL", nullptr, "refused the query"},
    };
    for (const Case& c : cases) {
        TADOIBQuery q(nullptr, "qryFilial");
        q.SQL.Add(c.sql);
        if (c.field)
            q.AddField(c.field, FieldKind::Text, 5);
        q.SetDatabase(database_);
        try {
            q.Open();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EDatabaseError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("qryFilial: ", 0), 0u) << c.name << ": " << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
        }
        EXPECT_FALSE(q.Active()) << c.name;
    }
    // The write was refused: every branch is still there.
    TADOIBQuery all(nullptr, "qryFilial");
    BranchQuery(all);
    all.SetDatabase(database_);
    all.Open();
    EXPECT_EQ(all.RecordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryTest, ::testing::ValuesIn(Backends()),
                         [](const auto& info) { return info.param.name; });

// The forms of a location are the SQL layer's (tests/sql); here what the host makes of them:
// a read-only connection that never creates a file, and messages without the password.
TEST(QueryDatabase, LocationsThatCannotBeOpened) {
    const std::string missing = (std::filesystem::temp_directory_path() /
                                 ("ate_query_missing_" + std::to_string(::getpid()) + ".db"))
                                    .string();
    struct Case {
        std::string location;
        std::string expected;
    } cases[] = {
        {"sqlite:" + missing, "Cannot open the database sqlite:" + missing},
        {"sqlite:", "names no file"},
        {"mysql://host/db", "Unknown database"},
        {"postgresql://ana:s3cr3t@127.0.0.1:1/ate",
         "Cannot open the database postgresql://ana:***@127.0.0.1:1/ate"},
        {"postgresql:host=127.0.0.1 port=1 user=ana password=s3cr3t",
         "Cannot open the database postgresql:host=127.0.0.1 port=1 user=ana password=***"},
    };
    for (const Case& c : cases) {
        try {
            TSqlQueryDatabase db(c.location);
            ADD_FAILURE() << c.location << " opened";
        } catch (const EDatabaseError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.expected), std::string::npos) << c.location << ": " << message;
            EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
