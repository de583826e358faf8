// The connection against the application server, started in-process on an ephemeral port over
// a fresh SQLite file with a small plan.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <simdjson.h>

#include "appserver/server.h"
#include "module/host/login.h"
#include "module/server/net_connection.h"
#include "module/server/server_result.h"
#include "platform/data/json_codec.h"

namespace {

// Builds a password of 16 hexadecimal digits, one per draw; the remainder by 16 keeps the index
// inside the digit table. SetUp calls it for each test, so no password is written in the source.
std::string RandomSecret() {
    std::random_device random;
    std::string secret;
    for (int i = 0; i < 16; ++i)
        secret += "0123456789abcdef"[random() % 16];
    return secret;
}

// A segment plan: branch 0001, airline G3 (0003), flight 1234 REC-SSA, segment 01, two classes.
class ServerFixture : public ::testing::Test {
protected:
    // The order matters: the directory must exist before the SQLite file, the database before the
    // operator and the rows, and all the rows are in before the server starts on the same file.
    void SetUp() override {
        // The counter separates tests run in one process and the process id separates processes
        // running at once, so process 500 gets ate_client_500_0, then ate_client_500_1, and two
        // tests do not share a database.
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("ate_client_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        db_ = "sqlite:" + (dir_ / "ate.db").string();
        password_ = RandomSecret();
        appserver::CreateDatabase(db_);
        appserver::AddOperator(db_, "ANA", "Ana Lima", password_, appserver::PasswordCost::Minimal);
        // Codes are inserted before the rows that use them: branch 0001, the two bases and airline
        // 0003 come ahead of the flight, and the flight ahead of its segment. Keep that order when
        // adding rows.
        for (const char* sql : {
                 "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Recife')",
                 "INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) VALUES ('ANA', '0001')",
                 "INSERT INTO BASE (CDBASE, SGBASE, NMBASE) VALUES ('SBRF', 'REC', 'Recife')",
                 "INSERT INTO BASE (CDBASE, SGBASE, NMBASE) VALUES ('SBSV', 'SSA', 'Salvador')",
                 "INSERT INTO COMPANHIA (CDCIA, SGCIA, NMCIA, NRHRLIMPREV) VALUES ('0003', "
                 "'G3', 'Gol Linhas Aéreas', '0200')",
                 "INSERT INTO CIAFILI (CDFILIAL, CDCIA) VALUES ('0001', '0003')",
                 "INSERT INTO CLASSECIA (CDCIA, CDCLASSE, SGCLASSE, DSCLASSECIA, IDCLASSE) "
                 "VALUES ('0003', '01', 'Y', 'Econômica', '1')",
                 "INSERT INTO CLASSECIA (CDCIA, CDCLASSE, SGCLASSE, DSCLASSECIA, IDCLASSE) "
                 "VALUES ('0003', '02', 'C', 'Executiva', '1')",
                 "INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDBASEORI, CDBASEDES) VALUES "
                 "('0001', '0003', '1234', 'SBRF', 'SBSV')",
                 "INSERT INTO VOOTRECHO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDBASEORI, "
                 "CDBASEDES) VALUES ('0001', '0003', '1234', '01', 'SBRF', 'SBSV')",
             })
            appserver::ExecSql(db_, sql);
        // The same value is bound to :d for the plan row and both forecast rows, so their dates
        // agree exactly. The tests pass planDay_ as the key to find them again.
        const Variant day = Variant::FromDateTime(planDay_);
        appserver::ExecSql(db_,
                           "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
                           "DTHRPLAVOOPV, HRPREVDECPV, IDSITABASPV) VALUES ('0001', '0003', "
                           "'1234', '01', :d, '0930', '1')",
                           {day});
        // The first element spells out std::pair to fix the element type, which lets the second be
        // a bare braced list. Class 01 gets 150 passengers and class 02 gets 12; the by-reference
        // test checks the 12.
        for (auto [cls, pax] : {std::pair{"01", 150.0}, {"02", 12.0}})
            appserver::ExecSql(db_,
                               "INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
                               "DTHRPLAVOOPV, CDCLASSE, QTTOTPAXAT, QTPAXSBY) VALUES ('0001', "
                               "'0003', '1234', '01', :d, :c, :p, 0)",
                               {day, cls, pax});

        appserver::ServerOptions options;
        options.db = db_;
        options.threads = 2;
        // The options set no port, so tests must ask the running server for Host() and Port()
        // after Start instead of assuming a number.
        server_ = std::make_unique<appserver::AppServer>(options);
        server_->Start();
    }
    void TearDown() override {
        // The server goes first because its database file lies in the directory removed next. The
        // error_code overload keeps a failed removal from throwing and failing a test that has
        // already passed.
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // A connection to the fixture server with a session of ANA.
    void Open(TNetConnection& net) {
        // The address is read from server_ when the connection is made, not when the handler is
        // set, so the handler may run only while the fixture's server exists.
        net.OnBeforeConnect = [this](TNetConnection& c) {
            c.SetHost(server_->Host());
            c.SetPort(server_->Port());
        };
        net.Connect();
        // Needs the connection made just above. A refused login throws out of Open and so fails
        // the calling test at once, before it can run without a session.
        net.OpenSession("ANA", password_, "0001");
    }

    // The same request sent without the client: what the server itself answered.
    std::pair<int, std::string> Raw(const std::string& target, const std::string& token,
                                    const std::string& body) {
        namespace http = boost::beast::http;
        // Everything here is blocking and local to the call: one socket, one request, one answer,
        // closed on return. Transport failures throw, while an HTTP error status is returned like
        // any other answer.
        boost::asio::io_context ioc;
        boost::asio::ip::tcp::socket socket(ioc);
        socket.connect({boost::asio::ip::make_address(server_->Host()), server_->Port()});
        // 11 is Beast's notation for HTTP/1.1, a version that requires the Host header set next;
        // its value is a mere placeholder.
        http::request<http::string_body> req{http::verb::post, target, 11};
        req.set(http::field::host, "x");
        // An empty token leaves the header out altogether, which is how the case without a session
        // is sent.
        if (!token.empty())
            req.set(http::field::authorization, "Bearer " + token);
        req.body() = body;
        // Derives Content-Length from the body, so it has to follow the assignment of the body.
        req.prepare_payload();
        http::write(socket, req);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> res;
        http::read(socket, buffer, res);
        return {static_cast<int>(res.result_int()), res.body()};
    }
    // Extracts error.message from an answer. simdjson carries a failure at any step through to the
    // last get, so bad JSON, a missing key and a value that is not text all end in the same
    // branch. The leading question mark then makes the comparison fail with the whole body on
    // display.
    static std::string ErrorMessage(const std::string& body) {
        simdjson::dom::parser parser;
        std::string_view text;
        if (parser.parse(body)["error"]["message"].get_string().get(text))
            return "?" + body;
        // The view points into memory owned by the parser, so the text must be copied before the
        // parser goes out of scope.
        return std::string(text);
    }

    std::filesystem::path dir_;
    std::string db_, password_;
    TDateTime planDay_ = EncodeDate(2026, 12, 18);
    std::unique_ptr<appserver::AppServer> server_;
};

TEST_F(ServerFixture, BeforeConnectGivesTheAddressOnEveryConnect) {
    TNetConnection net(nullptr, "netAlteraPlanoVoo");
    // Collects events in the order they happen, so one comparison at the end checks both the order
    // and the number of handler calls.
    std::string trace;
    net.OnBeforeConnect = [&](TNetConnection& c) {
        trace += "BeforeConnect(" + std::string(c.Connected() ? "on" : "off") + ");";
        // The host is deliberately given as a URL with a scheme and a trailing slash; the check on
        // Host() below expects the bare name back.
        c.SetHost("http://" + server_->Host() + "/");
        c.SetPort(server_->Port());
    };
    net.Connect();
    trace += net.Connected() ? "Connected;" : "NotConnected;";
    net.Disconnect();
    trace += net.Connected() ? "Connected;" : "Disconnected;";
    // Must act like Connect, handler included, which is why BeforeConnect(off) appears a second
    // time in the expected trace.
    net.SetConnected(true);
    trace += net.Connected() ? "Connected;" : "NotConnected;";
    net.SetConnected(false);
    EXPECT_EQ(trace, "BeforeConnect(off);Connected;Disconnected;BeforeConnect(off);Connected;");
    EXPECT_EQ(net.Host(), server_->Host());
    EXPECT_FALSE(net.Connected());
}

TEST_F(ServerFixture, SessionRefusalsDoNotSayWhichPartWasWrong) {
    TNetConnection net;
    net.SetHost(server_->Host());
    net.SetPort(server_->Port());
    net.Connect();
    std::string messages[2];
    // One wrong part at a time: a known operator with a bad password, then an unknown operator
    // with a password that is valid for ANA. Equal messages mean the answer does not reveal which
    // operators exist.
    const std::pair<const char*, std::string> wrong[] = {{"ANA", password_ + "x"},
                                                         {"BRUNO", password_}};
    for (int i = 0; i < 2; ++i) {
        try {
            net.OpenSession(wrong[i].first, wrong[i].second, "0001");
            ADD_FAILURE() << wrong[i].first << " logged in";
        } catch (const EServerError& e) {
            EXPECT_EQ(e.Status(), 401);
            messages[i] = e.what();
        }
    }
    // Without this check two empty messages would count as equal, and the comparison below would
    // prove nothing.
    EXPECT_FALSE(messages[0].empty());
    EXPECT_EQ(messages[0], messages[1]);
    EXPECT_TRUE(net.Token().empty());

    // The same connection logs in after two refusals, so a refusal must not spoil it. The token is
    // then at least 32 lowercase hexadecimal digits.
    net.OpenSession("ANA", password_, "0001");
    EXPECT_GE(net.Token().size(), 32u);
    EXPECT_EQ(net.Token().find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(ServerFixture, MethodNamedInAnyCase) {
    appserver::ExecSql(db_, "INSERT INTO PARAMCOMIS (CDFILIAL, QTHRDIFGMT, IDINTATEPCP) VALUES "
                            "('0001', -3.0, 'S')");
    TNetConnection net;
    Open(net);
    Variant first;
    for (const char* name : {"GetParamComis", "getParamComis", "GETPARAMCOMIS"}) {
        const Variant result = CheckResultServ(net.Call(name, {"0001"}), true, 0);
        // An ASSERT leaves the test here, so AsPacket is not reached with a result of another
        // type.
        ASSERT_EQ(result.Type(), VarType::Packet) << name;
        const DataPacket& p = result.AsPacket();
        ASSERT_EQ(p.rows.size(), 1u) << name;
        EXPECT_EQ(p.rows[0].values[p.FieldIndex("QTHRDIFGMT")], Variant(-3.0)) << name;
        EXPECT_EQ(p.rows[0].values[p.FieldIndex("IDINTATEPCP")], Variant("S")) << name;
        // The result for the first spelling becomes the reference for the other two. In the first
        // round the comparison below is of the result with itself.
        if (first.IsNull())
            first = result;
        EXPECT_EQ(result, first) << name;
    }
}

// By-reference arguments get the final values the server sends back, each its own; values
// passed by value stay as they were.
TEST_F(ServerFixture, ByReferenceArgumentsRoundTrip) {
    TNetConnection net;
    Open(net);
    Variant filial = "0001", cia = "0003", voo = "1234", trecho = "01",
            data = Variant::FromDateTime(planDay_);
    // Taking the address makes an argument by-reference. The five values all differ, so a returned
    // value stored in the wrong variable would show in the checks below.
    const Variant dados = net.Call("GetDados", {&filial, &cia, &voo, &trecho, &data});
    EXPECT_EQ(filial, Variant("0001"));
    EXPECT_EQ(cia, Variant("0003"));
    EXPECT_EQ(voo, Variant("1234"));
    EXPECT_EQ(trecho, Variant("01"));
    // The date must come back as a date-time and not as the text that carried it, hence the check
    // of the type before the value.
    EXPECT_EQ(data.Type(), VarType::DateTime);
    EXPECT_EQ(data.AsDateTime(), planDay_);
    ASSERT_EQ(dados.Type(), VarType::Array);
    // The result holds two packets: first the forecast with one row per class, in the order 01
    // (Y), 02 (C), then the single row of the flight plan.
    ASSERT_EQ(dados.Count(), 2u);
    const DataPacket& forecast = dados[0].AsPacket();
    ASSERT_EQ(forecast.rows.size(), 2u);
    EXPECT_EQ(forecast.rows[0].values[forecast.FieldIndex("SGCLASSE")], Variant("Y"));
    EXPECT_EQ(forecast.rows[1].values[forecast.FieldIndex("QTTOTPAXAT")], Variant(12.0));
    const DataPacket& flight = dados[1].AsPacket();
    ASSERT_EQ(flight.rows.size(), 1u);
    EXPECT_EQ(flight.rows[0].values[flight.FieldIndex("HRPREVDECPV")], Variant("0930"));

    // By-value and by-reference arguments are mixed here. Only the fourth is a reference, so its
    // returned value has to find the right variable among five arguments.
    Variant segment = "01";
    const Variant services = net.Call(
        "GetServPlano", {"0001", "0003", "1234", &segment, Variant::FromDateTime(planDay_)});
    EXPECT_EQ(services.Type(), VarType::Packet);
    // SetUp inserts no services, and the expected answer is a packet without rows, not a null.
    EXPECT_TRUE(services.AsPacket().rows.empty());
    EXPECT_EQ(segment, Variant("01"));
}

// The host opens the session at login; the screen's connection is given none of its own.
TEST_F(ServerFixture, LoginContextTokenServesAConnectionWithoutOne) {
    TNetConnection login;
    Open(login);
    TLoginContext context;
    context.operatorCode = "ANA";
    context.serverHost = server_->Host();
    context.serverPort = server_->Port();
    context.sessionToken = login.Token();
    SetLoginContext(context);

    TNetConnection net(nullptr, "netAlteraPlanoVoo");
    // The handler captures nothing, so the address can come only from the login context set above.
    net.OnBeforeConnect = [](TNetConnection& c) {
        c.SetHost(WebURL());
        c.SetPort(WebPort());
    };
    net.Connect();
    EXPECT_EQ(net.Token(), login.Token());
    EXPECT_EQ(net.Call("GetParamComis", {"0001"}).Type(), VarType::Packet);

    // Clears the context so that the next connection finds no token to borrow. It also keeps this
    // session from leaking into later tests of the same process.
    SetLoginContext(TLoginContext{});
    TNetConnection stranger;
    stranger.SetHost(server_->Host());
    stranger.SetPort(server_->Port());
    stranger.Connect();
    EXPECT_THROW(stranger.Call("GetParamComis", {"0001"}), EServerError);
}

// Whatever the server answers as an error reaches the caller as the exception's message,
// exactly as the server wrote it.
TEST_F(ServerFixture, ServerErrorTextIsTheMessageUnchanged) {
    TNetConnection net;
    Open(net);
    const std::string target = std::string("/rpc/") + appserver::ObjectName;
    struct Case {
        const char* name;
        std::string method;
        VariantArray args;
        bool withToken;
        int status;
    } cases[] = {
        {"unknown method", "GetNadaDisso", {}, true, 404},
        {"too few arguments", "GetDados", {Variant("0001")}, true, 400},
        {"wrong type", "GetParamComis", {Variant(VariantArray{})}, true, 400},
        {"no session", "GetParamComis", {Variant("0001")}, false, 401},
    };
    for (const Case& c : cases) {
        // A new connection for each case, borrowing the token of net where the case calls for a
        // session, so one refusal cannot influence the next case.
        TNetConnection conn;
        conn.SetHost(server_->Host());
        conn.SetPort(server_->Port());
        conn.Connect();
        if (c.withToken)
            conn.SetToken(net.Token());
        std::vector<TCallArg> args(c.args.begin(), c.args.end());
        // Writes the request by hand, in the shape {"method":"GetParamComis","params":["0001"]}
        // for the last case, and sends it without the client. That answer is the reference for the
        // exception the client raises.
        std::string body =
            R"({"method":")" + c.method + R"(","params":)" + WriteVariant(Variant(c.args)) + "}";
        const auto [status, answer] = Raw(target, c.withToken ? net.Token() : "", body);
        EXPECT_EQ(status, c.status) << c.name << ": " << answer;
        try {
            conn.Call(c.method, args);
            // ADD_FAILURE records the failure and lets the loop go on to the remaining cases,
            // where FAIL would leave the test.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EServerError& e) {
            EXPECT_EQ(std::string(e.what()), ErrorMessage(answer)) << c.name;
            EXPECT_EQ(e.Status(), c.status) << c.name;
        }
        // The server keeps serving the same connection.
        conn.SetToken(net.Token());
        // The token was set just before, so this call is expected to succeed even in the case that
        // began without a session.
        EXPECT_EQ(conn.Call("GetParamComis", {"0001"}).Type(), VarType::Packet) << c.name;
    }
}

TEST_F(ServerFixture, StoppedServerIsAClearError) {
    TNetConnection net;
    Open(net);
    // Taken while the server still exists; after the reset below server_ is null and cannot be
    // asked.
    const std::string where = server_->Host() + ":" + std::to_string(server_->Port());
    // Bounds the wait, so a call that gets no answer fails the test instead of hanging it.
    net.SetTimeout(std::chrono::seconds(5));
    server_.reset();
    try {
        net.Call("GetParamComis", {"0001"});
        FAIL() << "a stopped server answered";
    } catch (const ENetError& e) {
        EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
    }
}

} // namespace
