#pragma once
// TNetConnection: the screen's connection to the application server object. Calls are
// synchronous and late-bound: the method is named by text (the server ignores its case) and
// the arguments are variants, some passed by reference.
//
//   TNetConnection net(owner, "netAlteraPlanoVoo");
//   net.OnBeforeConnect = [](TNetConnection& c) { c.SetHost(WebURL()); c.SetPort(WebPort()); };
//   net.Connect();  // in the login context's session; or SetToken / OpenSession for another
//   Variant cia = "0001", voo = "1234", ...;
//   Variant packet = CheckResultServ(net.Call("GetDados", {&filial, &cia, &voo, &trecho, &dt}),
//                                    true, 0);  // &x: by reference, copied back after the call
//
// One keep-alive HTTP/1.1 connection (TCP_NODELAY) carries every call. When the server has
// closed it while idle, the next call opens a new one once. Not for use from several threads.
// Every call carries a new request id, the same when it is sent again on a new connection, so
// that the server answers a write it already ran from what it stored, without running it again.
//
// The host may be a list of servers over one database ("a:8093,b:8093", server_list.h). A call
// goes to the server in use; when that one does not answer (refused, unreachable, no answer in
// time, the connection dropped before the whole answer), the very same request, with the same
// request id and session, goes to the next, which then stays in use. The session lives in the
// database, so every server knows it, and a write the silent server committed is answered
// from its stored answer instead of running twice.
//
// Errors: a refusal or error answer of the server raises EServerError whose message is the
// server's text, unchanged (the screen decodes it). An unreachable server, a timeout or an
// answer that is not the protocol raises ENetError naming host:port (every server tried, when
// none of a list answered).
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "module/server/server_list.h"
#include "platform/data/component.h"
#include "platform/data/exceptions.h"
#include "platform/data/variant.h"

// The server could not be reached or did not answer in the protocol.
class ENetError : public Exception {
    using Exception::Exception;
};

// The server answered with an error: the message is its text, unchanged.
class EServerError : public Exception {
public:
    EServerError(const std::string& message, int status) : Exception(message), status_(status) {}
    int Status() const { return status_; } // HTTP status: 200 for a method's refusal
private:
    int status_;
};

// One argument of a call: a value, or a variable (passed by its address) that the call sends
// and then overwrites with the final value the server gives back.
class TCallArg {
public:
    TCallArg(Variant* variable) : value_(*variable), variable_(variable) {}
    template <class T, class = std::enable_if_t<std::is_constructible_v<Variant, T&&> &&
                                                !std::is_pointer_v<std::decay_t<T>>>>
    TCallArg(T&& value) : value_(std::forward<T>(value)) {}
    TCallArg(const char* text) : value_(text) {}

    const Variant& Value() const { return value_; }
    Variant* Variable() const { return variable_; } // nullptr: by value

private:
    Variant value_;
    Variant* variable_ = nullptr;
};

class TNetConnection : public TComponent {
public:
    using Event = std::function<void(TNetConnection&)>;

    explicit TNetConnection(TComponent* owner = nullptr, std::string name = {});
    ~TNetConnection() override;

    // Server address: a host name or address ("http://" and a trailing "/" are dropped), or
    // a list of them separated by commas, each "host[:port]" (server_list.h).
    const std::string& Host() const { return host_; }
    void SetHost(std::string host);
    // The port of the servers named without one.
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }
    // The server calls go to now, as "host:port".
    std::string Where() const;
    // The session the calls act in.
    const std::string& Token() const { return token_; }
    void SetToken(std::string token) { token_ = std::move(token); }
    // The published object the calls go to.
    const std::string& ObjectName() const { return objectName_; }
    void SetObjectName(std::string name) { objectName_ = std::move(name); }
    // Longest wait for connecting and for each answer.
    std::chrono::milliseconds Timeout() const { return timeout_; }
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    // Longest wait for a connection to be accepted (at most Timeout()): a server that does not
    // answer is left for the next this soon.
    std::chrono::milliseconds ConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    // When off, a method's refusal comes back from Call as an error value (IsServerError)
    // instead of being raised; CheckResultServ raises it later. Other errors always raise.
    bool RaiseServerErrors() const { return raiseServerErrors_; }
    void SetRaiseServerErrors(bool raise) { raiseServerErrors_ = raise; }

    // Runs first in Connect: where the screen gives host and port.
    Event OnBeforeConnect;

    // OnBeforeConnect, then opens the connection and checks that an application server
    // answers there (GET /health), the next of the list when one does not or says it cannot
    // serve. Raises ENetError when none does; stays disconnected then.
    // Without a token of its own the connection takes the login context's (SessionToken()).
    void Connect();
    void Disconnect();
    bool Connected() const { return connected_; }
    void SetConnected(bool connected);

    // Opens a session for the operator (POST /session) and keeps its token. Wrong credentials
    // raise EServerError with the server's text. The password is not kept.
    void OpenSession(const std::string& operatorCode, const std::string& password,
                     const std::string& branch);
    // Ends the session on every server (DELETE /session) and forgets the token. A session
    // that had ended already is no error.
    void CloseSession();

    // Calls a method of the object. Raises ENetError when not connected.
    Variant Call(const std::string& method, const std::vector<TCallArg>& args = {});

private:
    struct Link;
    struct Answer {
        int status = 0;
        std::string body;
    };
    // The request on the server in use, then on the next of the list while none answers.
    Answer Exchange(const std::string& verb, const std::string& target, const std::string& body);
    Answer ExchangeHere(const std::string& verb, const std::string& target,
                        const std::string& body);
    const std::vector<TServerAddress>& Servers();
    void UseNext();

    std::string host_;
    int port_ = 0;
    std::string token_;
    std::string objectName_ = "Ate01500.rdmAlteraPlanoVoo";
    std::chrono::milliseconds timeout_{60000};
    std::chrono::milliseconds connectTimeout_{5000};
    std::vector<TServerAddress> servers_; // parsed from host_ and port_ as they were
    std::string serversOf_;               // the host_ and port_ they were parsed from
    std::size_t current_ = 0;             // the server in use
    bool raiseServerErrors_ = true;
    bool connected_ = false;
    std::unique_ptr<Link> link_;
};
