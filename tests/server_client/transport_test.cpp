// The connection against peers that are not a well-behaved application server: nobody
// listening, garbage, answers off the protocol, connections closed under it.
#include <gtest/gtest.h>

#include "module/server/net_connection.h"
#include "module/server/server_result.h"
#include "server_client/raw_server.h"

namespace {
using Reply = RawServer::Reply;

// Binding to port 0 lets the system choose an unused port. The acceptor closes on return, which
// leaves a number that nobody is expected to be listening on.
unsigned short FreePort() {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port(); // closed again when `a` goes
}

void Address(TNetConnection& net, unsigned short port) {
    net.SetHost("127.0.0.1");
    net.SetPort(port);
}

std::string Where(unsigned short port) {
    return "127.0.0.1:" + std::to_string(port);
}
} // namespace

TEST(NetTransport, UnreachableServerNamesTheAddress) {
    const unsigned short port = FreePort();
    TNetConnection net;
    Address(net, port);
    try {
        net.Connect();
        FAIL() << "connected to a closed port";
    } catch (const ENetError& e) {
        // Searches for a fragment instead of comparing the whole text, so the message may carry
        // more detail. The fragment fixes the address and the reason, a refused connection.
        EXPECT_NE(
            std::string(e.what()).find("Não foi possível conectar ao servidor de aplicação em " +
                                       Where(port) + ": conexão recusada"),
            std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(net.Connected());
}

TEST(NetTransport, AddressMissingOrInvalid) {
    struct Case {
        const char* host;
        // An int, so that a value beyond the 16-bit range reaches SetPort whole. As an unsigned
        // short, 70000 would turn into 4464, a valid port, and the case would test nothing.
        int port;
        const char* expected;
    } cases[] = {
        {"", 8080, "O endereço do servidor de aplicação não foi informado."},
        {"127.0.0.1", 0, "A porta 0 do servidor de aplicação 127.0.0.1 não é uma porta válida."},
        {"127.0.0.1", 70000, "A porta 70000"},
        {"no-such-host.invalid", 8080, "o nome do computador não foi encontrado"},
    };
    // The first three cases are wrong in the address itself. The last depends on name lookup, and
    // the .invalid domain is reserved so that it does not resolve.
    for (const Case& c : cases) {
        TNetConnection net;
        net.SetHost(c.host);
        net.SetPort(c.port);
        try {
            net.Connect();
            ADD_FAILURE() << c.host << ":" << c.port << " connected";
        } catch (const ENetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.host << ":" << c.port << " -> " << e.what();
        }
    }
}

TEST(NetTransport, SomethingElseOnThePortIsNoServer) {
    // Answers any request, the health check included, with a page. Connect must therefore fail by
    // itself, before any call is made.
    RawServer peer([](int, int, const std::string&) {
        return Reply{RawServer::Http(404, "<html>Not Found</html>"), false};
    });
    TNetConnection net;
    Address(net, peer.Port());
    try {
        net.Connect();
        FAIL() << "took a web page for a health check";
    } catch (const ENetError& e) {
        // Compared as a whole: the message must quote the status and the body, which tell the user
        // what is really running on that port.
        EXPECT_EQ(std::string(e.what()), "O programa em " + Where(peer.Port()) +
                                             " não é um servidor de aplicação: a verificação "
                                             "respondeu HTTP 404 <html>Not Found</html>");
    }
    EXPECT_FALSE(net.Connected());
}

TEST(NetTransport, CallBeforeConnectIsRefused) {
    TNetConnection net;
    // Port 1 is there just to appear in the message. Connect is not called, and the refusal must
    // name both the address and the method that was asked for.
    Address(net, 1);
    try {
        net.Call("GetParamComis", {"0001"});
        FAIL();
    } catch (const ENetError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Sem conexão com o servidor de aplicação (127.0.0.1:1): conecte antes de "
                  "chamar GetParamComis.");
    }
}

// Every broken answer raises ENetError naming host:port, and leaves by-ref variables alone.
TEST(NetTransport, BrokenAnswersRaiseAndChangeNothing) {
    // Announces 100 bytes but carries 10, and its case closes the connection afterwards, so the
    // client must notice that the body ended early.
    const std::string truncated = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"result\":";
    struct Case {
        const char* name;
        // Where a case omits the close flag it stays false and the connection remains open, so the
        // fault lies in the bytes alone. The cases with true add a closed connection to the fault.
        Reply reply;
        const char* expected;
    } cases[] = {
        {"not json", {RawServer::Http(200, "<html>oops</html>")}, "HTTP 200, não é JSON: <html>"},
        {"gateway page", {RawServer::Http(502, "Bad gateway")}, "HTTP 502, não é JSON"},
        {"not http", {"SSH-2.0-OpenSSH_9.2\r\n\r\n", true}, "enviou uma resposta que não é HTTP"},
        {"dropped", {"", true}, "caiu antes de a resposta terminar"},
        {"truncated", {truncated, true}, "caiu antes de a resposta terminar"},
        {"array", {RawServer::Http(200, "[1,2]")}, "não é um objeto JSON"},
        {"no result", {RawServer::Http(200, R"({"refs":[1]})")}, "(sem resultado)"},
        {"no refs", {RawServer::Http(200, R"({"result":1})")}, "(sem os valores de retorno)"},
        {"refs short",
         {RawServer::Http(200, R"({"result":1,"refs":[]})")},
         "0 valores de retorno para 1"},
        {"bad value",
         {RawServer::Http(200, R"({"result":{"$when":1},"refs":[2]})")},
         "An object in a value must be"},
        {"bad ref",
         {RawServer::Http(200, R"({"result":1,"refs":[{"$date":"31/12/2026"}]})")},
         "not an ISO 8601 date-time"},
        {"error without message",
         {RawServer::Http(400, R"({"error":{"text":"x"}})")},
         "um erro sem mensagem"},
        {"status without error",
         {RawServer::Http(500, R"({"result":1,"refs":[1]})")},
         "HTTP 500 sem mensagem de erro"},
    };
    for (const Case& c : cases) {
        // The health check is answered properly so that Connect succeeds and the broken bytes
        // reach the call alone. The script holds c by reference, which is sound because the peer
        // ends with each round of the loop.
        RawServer peer([&](int, int, const std::string& target) {
            return target == "/health" ? RawServer::Healthy() : c.reply;
        });
        TNetConnection net;
        Address(net, peer.Port());
        net.Connect();
        // One by-reference argument, so a correct answer needs exactly one entry in refs. That is
        // why the empty list is reported as 0 values for 1.
        Variant kept = "kept";
        try {
            net.Call("GetDados", {&kept});
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ENetError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(Where(peer.Port())), std::string::npos)
                << c.name << ": " << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
        }
        // Matters most for the cases where part of the answer is good, such as a valid result with
        // an unreadable ref: nothing may be stored before the whole answer has been accepted.
        EXPECT_EQ(kept, Variant("kept")) << c.name;
    }
}

// The server may close a keep-alive connection while it is idle; the next call goes out on a
// new connection once, and only once.
TEST(NetTransport, ReconnectsOnceWhenTheIdleConnectionWasClosed) {
    const std::string answer = RawServer::Http(200, R"({"result":"ok","refs":[]})");
    struct Case {
        const char* name;
        // The scripts capture the answer by reference, so it has to be declared before the table
        // and outlive the peers.
        RawServer::Script script;
        bool succeeds;
        int connections;
    } cases[] = {
        {"closed after the health answer",
         [&](int, int, const std::string& t) {
             // The connection closes right after the health answer, so the call starts on one that
             // is already dead. It must go out again on connection 2, where it is answered.
             if (t == "/health")
                 return Reply{RawServer::Healthy().bytes, true};
             return Reply{answer};
         },
         true, 2},
        {"closed on reading the call",
         [&](int conn, int, const std::string& t) {
             if (t == "/health")
                 return RawServer::Healthy();
             // Connection 1 reads the call and closes without a byte, so here the loss shows only
             // after sending. Any later connection answers.
             return conn == 1 ? Reply{"", true} : Reply{answer};
         },
         true, 2},
        {"every call dropped",
         [&](int, int, const std::string& t) {
             if (t == "/health")
                 return RawServer::Healthy();
             // Drops the call on whatever connection it arrives. Two connections in total are
             // expected: the original and one retry, after which the error must reach the caller.
             return Reply{"", true};
         },
         false, 2},
    };
    for (Case& c : cases) {
        RawServer peer(c.script);
        TNetConnection net;
        Address(net, peer.Port());
        net.Connect();
        bool succeeded = false;
        try {
            // Stays false if the call throws, so the check after the try covers both a wrong
            // result and an exception.
            succeeded = net.Call("GetVoo") == Variant("ok");
        } catch (const ENetError& e) {
            EXPECT_FALSE(c.succeeds) << c.name << ": " << e.what();
        }
        EXPECT_EQ(succeeded, c.succeeds) << c.name;
        // Counts connections on the peer's side. A third would mean a second retry, and a single
        // one would mean no retry at all.
        EXPECT_EQ(peer.Connections(), c.connections) << c.name;
    }
}

// The id of a call: what follows "id":" in its body.
std::string RequestId(const std::string& body) {
    // Finds the value by plain text search. In {"id":"ab12"} the tag starts at 1, the value at 7
    // and its closing quote is at 11, so 4 characters are returned. A body without the tag gives
    // an empty string, which the length checks then reject.
    const std::string tag = "\"id\":\"";
    auto at = body.find(tag);
    if (at == std::string::npos)
        return {};
    at += tag.size();
    return body.substr(at, body.find('"', at) - at);
}

TEST(NetTransport, EveryCallHasItsOwnRequestIdKeptWhenSentAgain) {
    const std::string answer = RawServer::Http(200, R"({"result":"ok","refs":[]})");
    // The first call's connection is closed on reading it: it goes again on a new one.
    RawServer peer([&](int conn, int, const std::string& t) {
        if (t == "/health")
            return RawServer::Healthy();
        // Only connection 1 drops the call, so the first call is sent twice and the second goes
        // straight through on the connection that replaced it.
        return conn == 1 ? Reply{"", true} : Reply{answer};
    });
    TNetConnection net;
    Address(net, peer.Port());
    net.Connect();
    EXPECT_EQ(net.Call("GravaServPlano"), Variant("ok"));
    EXPECT_EQ(net.Call("GravaServPlano"), Variant("ok"));
    std::vector<std::string> ids;
    // Bodies() also holds the health checks, whose bodies are empty; what is left are the calls in
    // the order they were read.
    for (const std::string& body : peer.Bodies())
        if (!body.empty())
            ids.push_back(RequestId(body));
    ASSERT_EQ(ids.size(), 3u); // the first call twice, the second once
    EXPECT_EQ(ids[0].size(), 32u);
    EXPECT_EQ(ids[0].find_first_not_of("0123456789abcdef"), std::string::npos) << ids[0];
    // A repeated send keeps its id, which lets a receiver tell it from a new call; the second call
    // has the same method and arguments but must carry a different id.
    EXPECT_EQ(ids[1], ids[0]);
    EXPECT_NE(ids[2], ids[0]);
    EXPECT_EQ(ids[2].size(), 32u);
}

TEST(NetTransport, KeepAliveCarriesEveryCallOnOneConnection) {
    RawServer peer([](int, int, const std::string& t) {
        if (t == "/health")
            return RawServer::Healthy();
        return Reply{RawServer::Http(200, R"({"result":1,"refs":[]})")};
    });
    // Declared after the peer and so destroyed before it. The closing connection ends the read
    // that the peer's thread is blocked in; otherwise the join in the peer's destructor would wait
    // on it.
    TNetConnection net;
    Address(net, peer.Port());
    net.Connect();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(net.Call("GetVoo"), Variant(1));
    // The health check and the five calls share one connection. Disconnect really gives it up, so
    // connecting again brings the count to 2.
    EXPECT_EQ(peer.Connections(), 1);
    net.Disconnect();
    EXPECT_FALSE(net.Connected());
    net.Connect();
    EXPECT_EQ(net.Call("GetVoo"), Variant(1));
    EXPECT_EQ(peer.Connections(), 2);
}

// A method's refusal: raised with the server's text unchanged, or kept as a value that
// CheckResultServ raises later.
TEST(NetTransport, RefusalTextIsTheMessageUnchanged) {
    // Accents and odd marks show that the text is neither converted nor trimmed. It must stay free
    // of quotes and backslashes, because it is pasted into the JSON below without escaping.
    const std::string text = "Geração interrompida #Eser_N_inf 00012* ¿Evoo_Ciclo";
    RawServer peer([&](int, int, const std::string& t) {
        if (t == "/health")
            return RawServer::Healthy();
        // The status is 200 although the body is an error: a refusal is recognised by the error
        // object, and the exception reports the 200 as it came.
        return Reply{RawServer::Http(200, R"({"error":{"message":")" + text + R"("}})")};
    });
    TNetConnection net;
    Address(net, peer.Port());
    net.Connect();
    try {
        net.Call("RegerarVoo");
        FAIL();
    } catch (const EServerError& e) {
        EXPECT_EQ(std::string(e.what()), text);
        EXPECT_EQ(e.Status(), 200);
    }

    // From here on a refusal comes back as an ordinary result. The caller has to test it with
    // IsServerError or pass it to CheckResultServ.
    net.SetRaiseServerErrors(false);
    const Variant result = net.Call("RegerarVoo");
    std::string message;
    ASSERT_TRUE(IsServerError(result, &message));
    EXPECT_EQ(message, text);
    // With false as the second argument the error value is handed back as it is; with true, below,
    // it is raised with the same text.
    EXPECT_EQ(CheckResultServ(result, false, 0), result);
    try {
        CheckResultServ(result, true, 0);
        FAIL();
    } catch (const EServerError& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

TEST(NetTransport, CheckResultServPassesResultsThrough) {
    // Values that come close to an error but are not one: null, a number, the marker as plain
    // text, the marker alone in an array, the marker followed by a number, and an ordinary pair.
    // Each must come back unchanged even with raising turned on.
    const Variant results[] = {Variant(),
                               Variant(12),
                               Variant("$error"),
                               Variant(VariantArray{Variant("$error")}),
                               Variant(VariantArray{Variant("$error"), Variant(3)}),
                               Variant(VariantArray{Variant("a"), Variant("b")})};
    for (const Variant& r : results) {
        EXPECT_FALSE(IsServerError(r)) << r.DebugString();
        EXPECT_EQ(CheckResultServ(r, true, 0), r) << r.DebugString();
    }
}

TEST(NetTransport, SilentServerTimesOut) {
    RawServer peer([](int, int, const std::string& t) {
        if (t == "/health")
            return RawServer::Healthy();
        // Sleeps four times as long as the client's 100 ms limit, so the timeout does not hinge on
        // exact timing. The health check is answered without delay and Connect stays within the
        // limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return Reply{RawServer::Http(200, R"({"result":1,"refs":[]})")};
    });
    TNetConnection net;
    Address(net, peer.Port());
    net.SetTimeout(std::chrono::milliseconds(100));
    net.Connect();
    try {
        net.Call("GetVoo");
        FAIL();
    } catch (const ENetError& e) {
        // The exact text shows that the limit set above is the one reported, and that a silent
        // server is told apart from a dropped connection.
        EXPECT_EQ(std::string(e.what()),
                  "O servidor de aplicação em " + Where(peer.Port()) + " não respondeu em 100 ms.");
    }
}
