// The screen's queries through the application server (AbreConsulta), on every backend: each
// statement the module ships gives the same packet as on the direct path, and the server
// refuses what it does not ship, a branch the operator may not work at, another operator and a
// call without a session.
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include <map>

#include "appserver/methods_query.h"
#include "appserver/server.h"
#include "host_query/suite_database.h"
#include "module/host/login.h"
#include "module/host/query/adoibquery.h"
#include "module/host/query/direct/sql_query_database.h"
#include "module/host/query/server_query_database.h"

namespace {

const TDateTime demoDay = EncodeDate(2026, 12, 18);
const char* const demoPassword = "demo-password-of-the-query-test";

using Params = std::map<std::string, Variant>;

// Parameters for each shipped statement: at least one case finds rows in the demo data.
const std::map<std::string, std::vector<Params>>& Cases() {
    static const std::map<std::string, std::vector<Params>> cases = {
        {"frmAlteraPlano.qryFilial", {{{"P_CDFILIAL", ""}}, {{"P_CDFILIAL", "0002"}}, {}}},
        {"ate-host.qryHistFilial", {{{"P_CDFILIAL", "0002"}}, {{"P_CDFILIAL", "0009"}}}},
        {"ate-host.qryHistCia", {{{"P_SGCIA", "AVL"}}, {{"P_SGCIA", ""}}}},
        {"ate-host.qryHistTrecho",
         {{{"P_CDFILIAL", "0001"}, {"P_CDCIA", "0001"}, {"P_NRVOO", "3150"}}}},
        {"frmAlteraPlano.qryConfigVoo",
         {{{"P_CDFILIAL", "0001"},
           {"P_CDCIA", "0001"},
           {"P_NRVOO", "3150"},
           {"P_CDTRECHO", "02"},
           {"P_CDCLASSE", "0004"}},
          {{"P_CDFILIAL", "0001"},
           {"P_CDCIA", "0001"},
           {"P_NRVOO", "3150"},
           {"P_CDTRECHO", "01"},
           {"P_CDCLASSE", "0004"}}}},
        {"frmAlteraPlano.qryConfigPref",
         {{{"P_CDFILIAL", "0001"},
           {"P_CDCIA", "0001"},
           {"P_CDCLASSE", "0004"},
           {"P_SGPREFIXO", "PR-AVB"}}}},
        {"frmAlteraPlano.qryConfigEqui",
         {{{"P_CDFILIAL", "0001"},
           {"P_CDCIA", "0001"},
           {"P_CDCLASSE", "0004"},
           {"P_CDEQUIP", "0001"}}}},
        {"frmAlteraPlano.qryVerifVoo",
         {{{"P_CDFILIAL", "0001"}, {"P_CDCIA", "0001"}, {"P_NRVOO", "3150"}},
          {{"P_CDFILIAL", "0001"}, {"P_CDCIA", "0001"}, {"P_NRVOO", "9999"}}}},
        {"frmAlteraPlano.qryTabPrecoSe",
         {{{"CDFILIAL", "0001"}, {"CDCIA", "0002"}}, {{"CDFILIAL", "0001"}, {"CDCIA", ""}}}},
        {"frmAlteraPlano.qryPropServico",
         {{{"P_CDFILIAL", "0001"},
           {"P_CDCIA", "0001"},
           {"P_CDSERVICO", "20020"},
           {"P_QTTOTPAX", 100}},
          {{"P_CDFILIAL", "0001"},
           {"P_CDCIA", "0001"},
           {"P_CDSERVICO", "20020"},
           {"P_QTTOTPAX", 150.5}}}},
        {"frmAlteraPlano.qryEquip",
         {{{"P_CDFILIAL", "0001"}, {"P_CDCIA", "0001"}, {"P_SGEQUIP", "TODOSEQUIP"}},
          {{"P_CDFILIAL", "0001"}, {"P_CDCIA", "0001"}, {"P_SGEQUIP", "A320"}}}},
        {"frmAlteraPlano.qryPrefixo",
         {{{"P_CDFILIAL", "0001"}, {"P_CDCIA", "0001"}, {"P_SGPREFIXO", ""}, {"P_TODOS", "TODOS"}},
          {{"P_CDFILIAL", "0001"}, {"P_CDCIA", "0001"}, {"P_SGPREFIXO", "PR-AVB"}}}},
        {"frmAlteraPlano.qryVooTrechoAux",
         {{{"P_CDFILIAL", "0001"},
           {"P_CDCIA", "0001"},
           {"P_NRVOO", "3150"},
           {"P_CDTRECHO", "01"}}}},
        {"frmConfOper.qryOperador",
         {{{"P_CDGRUPOPER", "01"}, {"P_TCDOPERADOR", "T"}},
          {{"P_CDGRUPOPER", "01"}, {"P_TCDOPERADOR", ""}, {"P_CDOPERADOR", "CARL"}}}},
        {"frmRelVooCan.qryFilial",
         {{{"P_TCDFILIAL", "T"}, {"P_CDOPERADOR", "ANA"}},
          {{"P_CDFILIAL", "0002"}, {"P_TCDFILIAL", ""}, {"P_CDOPERADOR", "ANA"}}}},
        {"frmRelVooCan.qryCompanhia", {{{"P_CDFILIAL", "0001"}}, {{"P_CDFILIAL", "0002"}}}},
        {"relatório Ate015",
         {{{"P_CDFILIAL", "0001"},
           {"DTINIPV", Variant::FromDateTime(demoDay - 3)},
           {"DTFINPV", Variant::FromDateTime(demoDay + 3)},
           {"CDCIA", "T"},
           {"CA", 3},
           {"SE", 4},
           {"VA", 0},
           {"PE", 0}},
          {{"P_CDFILIAL", "0001"},
           {"DTINIPV", Variant::FromDateTime(demoDay - 3)},
           {"DTFINPV", Variant::FromDateTime(demoDay + 3)},
           {"CDCIA", "0002,0003"},
           {"CA", 0},
           {"SE", 4},
           {"VA", 0},
           {"PE", 0}}}},
    };
    return cases;
}

TQueryRequest Request(const appserver::ShippedStatement& s, const Params& params,
                      bool declaredFields = true) {
    TQueryRequest request;
    request.text = s.text;
    request.defaultDialect = s.dialect == contract::SqlText::Default;
    request.names = s.prepared.names;
    for (const std::string& name : request.names) {
        auto it = params.find(name);
        request.values.push_back(it == params.end() ? Variant() : it->second);
    }
    if (declaredFields)
        request.fields = s.fields;
    return request;
}

std::string Show(const DataPacket& packet) {
    std::string out;
    for (const FieldDef& f : packet.fields)
        out += f.name + ":" + FieldKindName(f.kind) + ":" + std::to_string(f.size) + " ";
    out += "\n";
    for (const PacketRow& row : packet.rows) {
        for (const Variant& v : row.values)
            out += v.DebugString() + " | ";
        out += "\n";
    }
    return out;
}

class ServerQueryTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        db_ = std::make_unique<SuiteDatabase>(GetParam().name);
        appserver::LoadDemoData(db_->Location(), demoPassword, demoDay);
        appserver::ServerOptions options;
        options.db = db_->Location();
        options.threads = 2;
        options.logger = std::make_shared<spdlog::logger>(
            "ate-query-test", std::make_shared<spdlog::sinks::null_sink_mt>());
        server_ = std::make_unique<appserver::AppServer>(options);
        server_->Start();
        direct_ = std::make_shared<TSqlQueryDatabase>(db_->Location());
    }
    void TearDown() override { SetLoginContext({}); }

    // A connection in a session of the operator at 0001 ("" for none).
    std::unique_ptr<TNetConnection> Connection(const std::string& operatorCode) {
        auto net = std::make_unique<TNetConnection>();
        net->SetHost(server_->Host());
        net->SetPort(server_->Port());
        net->SetToken(operatorCode.empty() ? "none" : "none yet");
        net->Connect();
        if (!operatorCode.empty())
            net->OpenSession(operatorCode, demoPassword, "0001");
        return net;
    }

    std::unique_ptr<SuiteDatabase> db_;
    std::unique_ptr<appserver::AppServer> server_;
    std::shared_ptr<TSqlQueryDatabase> direct_;
};

TEST_P(ServerQueryTest, EveryShippedStatementGivesTheSameRowsAsTheDirectPath) {
    auto net = Connection("ANA");
    TServerQueryDatabase server(*net);
    const auto& statements = appserver::ShippedStatements();
    ASSERT_EQ(Cases().size(), statements.size()) << "a shipped statement without cases here";
    for (const appserver::ShippedStatement& s : statements) {
        SCOPED_TRACE(s.query);
        auto cases = Cases().find(s.query);
        ASSERT_NE(cases, Cases().end());
        bool rows = false;
        for (const Params& params : cases->second) {
            // As the query declares its fields, and with the result's own columns.
            for (bool declared : {true, false}) {
                const TQueryRequest request = Request(s, params, declared);
                const DataPacket direct = direct_->Run(request);
                const DataPacket through = server.Run(request);
                EXPECT_EQ(through, direct) << "through the server:\n"
                                           << Show(through) << "directly:\n"
                                           << Show(direct);
                rows = rows || !direct.rows.empty();
            }
        }
        EXPECT_TRUE(rows) << "no case finds rows: the comparison saw none";
    }
}

// The text is found whatever its blanks and line breaks; what runs is the server's copy.
TEST_P(ServerQueryTest, AReindentedTextIsTheSameStatement) {
    auto net = Connection("ANA");
    TServerQueryDatabase server(*net);
    TADOIBQuery q(nullptr, "qryFilial");
    std::string text = contract::FilialStatement.text;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 4))
        text.replace(at, 1, "\r\n\t ");
    q.SQL_ORACLE.Add("   " + text + "  ");
    q.AddField("CDFILIAL", FieldKind::Text, 4);
    q.AddField("NMFILIAL", FieldKind::Text, 30);
    q.SetDatabase(std::shared_ptr<TQueryDatabase>(&server, [](TQueryDatabase*) {}));
    q.ParamByName("P_CDFILIAL").SetAsString("");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("NMFILIAL").AsString(), "Comissaria Guarulhos");
}

TEST_P(ServerQueryTest, WhatTheServerDoesNotShipOrMayNotRunIsRefused) {
    const auto& s = appserver::ShippedStatements();
    auto statement = [&](const std::string& query) -> const appserver::ShippedStatement& {
        for (const auto& each : s)
            if (each.query == query)
                return each;
        throw std::logic_error("no statement " + query);
    };
    const auto& voo = statement("frmAlteraPlano.qryConfigVoo");
    const auto& tab = statement("frmAlteraPlano.qryTabPrecoSe");
    const auto& rel = statement("frmRelVooCan.qryFilial");
    const Params vooIn0002 = {{"P_CDFILIAL", "0002"},
                              {"P_CDCIA", "0001"},
                              {"P_NRVOO", "3150"},
                              {"P_CDTRECHO", "01"},
                              {"P_CDCLASSE", "0004"}};
    struct Case {
        const char* what;
        const char* operatorCode; // "" : no session; "?" : a token the server never gave
        TQueryRequest request;
        std::string message; // part of the refusal
    };
    TQueryRequest unknown{"SELECT CDOPERADOR, CDSENHOPER FROM OPERADOR", true, {}, {}, {}};
    TQueryRequest widened = Request(voo, vooIn0002);
    widened.text += " OR 1 = 1";
    TQueryRequest otherDialect = Request(tab, {{"CDFILIAL", "0001"}, {"CDCIA", "0002"}});
    otherDialect.defaultDialect = false;
    TQueryRequest missing = Request(tab, {{"CDFILIAL", "0001"}});
    missing.names.pop_back();
    missing.values.pop_back();
    TQueryRequest extra = Request(tab, {{"CDFILIAL", "0001"}, {"CDCIA", "0002"}});
    extra.names.push_back("P_CDOPERADOR");
    extra.values.push_back("ANA");
    const Case cases[] = {
        {"a statement not shipped", "ANA", unknown, "Consulta recusada"},
        {"a shipped statement widened", "ANA", widened, "Consulta recusada"},
        {"a shipped text as the other dialect", "ANA", otherDialect, "Consulta recusada"},
        {"a branch the operator may not work at", "JOAO", Request(voo, vooIn0002),
         "O operador JOAO não pode trabalhar na filial 0002."},
        {"the branch as CDFILIAL, with trailing blanks", "JOAO",
         Request(tab, {{"CDFILIAL", "0002  "}, {"CDCIA", "0002"}}),
         "O operador JOAO não pode trabalhar na filial 0002."},
        {"another operator's branches", "ANA",
         Request(rel, {{"P_TCDFILIAL", "T"}, {"P_CDOPERADOR", "JOAO"}}),
         "não é o operador da sessão (ANA)"},
        {"a parameter left out", "ANA", missing, "falta o valor do parâmetro CDCIA"},
        {"a parameter the statement has not", "ANA", extra, "não tem o parâmetro P_CDOPERADOR"},
        {"no session", "", Request(voo, vooIn0002), "Falta a autorização"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto net = Connection(c.operatorCode);
        if (std::string(c.operatorCode).empty())
            net->SetToken("");
        TServerQueryDatabase server(*net);
        try {
            server.Run(c.request);
            ADD_FAILURE() << "the server ran it";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The same branch is JOAO's to read where he works, and ANA's at both.
    auto joao = Connection("JOAO");
    TServerQueryDatabase asJoao(*joao);
    Params in0001 = vooIn0002;
    in0001["P_CDFILIAL"] = "0001";
    EXPECT_NO_THROW(asJoao.Run(Request(voo, in0001)));
    // A branch that does not exist is nobody's: no refusal, no rows (the screen then says the
    // branch is unknown).
    Params unknownBranch = vooIn0002;
    unknownBranch["P_CDFILIAL"] = "0077";
    EXPECT_TRUE(asJoao.Run(Request(voo, unknownBranch)).rows.empty());
    auto ana = Connection("ANA");
    TServerQueryDatabase asAna(*ana);
    EXPECT_NO_THROW(asAna.Run(Request(voo, vooIn0002)));
}

// Without a database of its own a query runs on the login context's server, in its session.
TEST_P(ServerQueryTest, TheHostsQueriesRunOnTheLoginContextsServer) {
    auto net = Connection("ANA");
    TLoginContext context;
    context.operatorCode = "ANA";
    context.branchCode = "0001";
    context.serverHost = server_->Host();
    context.serverPort = server_->Port();
    context.sessionToken = net->Token();
    SetLoginContext(context);
    TADOIBQuery q(nullptr, "qryFilial");
    q.SQL_ORACLE.Add(contract::FilialStatement.text);
    q.ParamByName("P_CDFILIAL").SetAsString("0001");
    q.Open();
    EXPECT_EQ(q.FieldByName("NMFILIAL").AsString(), "Comissaria Guarulhos");

    // A session that ended: refused, the query names itself and stays closed.
    context.sessionToken = std::string(64, '0');
    SetLoginContext(context);
    try {
        q.Open();
        ADD_FAILURE() << "opened without a session";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("qryFilial: Sessão inexistente ou expirada"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(q.Active());
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerQueryTest, ::testing::ValuesIn(Backends()),
                         [](const auto& info) { return info.param.name; });

} // namespace
