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
// Errors: a refusal or error answer of the server raises EServerError whose message is the
// server's text, unchanged (the screen decodes it). An unreachable server, a timeout or an
// answer that is not the protocol raises ENetError naming host:port.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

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

    // Server address: a host name or address ("http://" and a trailing "/" are dropped).
    const std::string& Host() const { return host_; }
    void SetHost(std::string host);
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }
    // The session the calls act in.
    const std::string& Token() const { return token_; }
    void SetToken(std::string token) { token_ = std::move(token); }
    // The published object the calls go to.
    const std::string& ObjectName() const { return objectName_; }
    void SetObjectName(std::string name) { objectName_ = std::move(name); }
    // Longest wait for connecting and for each answer.
    std::chrono::milliseconds Timeout() const { return timeout_; }
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    // When off, a method's refusal comes back from Call as an error value (IsServerError)
    // instead of being raised; CheckResultServ raises it later. Other errors always raise.
    bool RaiseServerErrors() const { return raiseServerErrors_; }
    void SetRaiseServerErrors(bool raise) { raiseServerErrors_ = raise; }

    // Runs first in Connect: where the screen gives host and port.
    Event OnBeforeConnect;

    // OnBeforeConnect, then opens the connection and checks that an application server
    // answers there (GET /health). Raises ENetError when it does not; stays disconnected then.
    // Without a token of its own the connection takes the login context's (SessionToken()).
    void Connect();
    void Disconnect();
    bool Connected() const { return connected_; }
    void SetConnected(bool connected);

    // Opens a session for the operator (POST /session) and keeps its token. Wrong credentials
    // raise EServerError with the server's text. The password is not kept.
    void OpenSession(const std::string& operatorCode, const std::string& password,
                     const std::string& branch);

    // Calls a method of the object. Raises ENetError when not connected.
    Variant Call(const std::string& method, const std::vector<TCallArg>& args = {});

private:
    struct Link;
    struct Answer {
        int status = 0;
        std::string body;
    };
    Answer Exchange(const std::string& verb, const std::string& target, const std::string& body);
    std::string Where() const;

    std::string host_;
    int port_ = 0;
    std::string token_;
    std::string objectName_ = "Ate01500.rdmAlteraPlanoVoo";
    std::chrono::milliseconds timeout_{60000};
    bool raiseServerErrors_ = true;
    bool connected_ = false;
    std::unique_ptr<Link> link_;
};
