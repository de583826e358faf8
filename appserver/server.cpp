// HTTP/1.1 on Boost.Beast: one io_context per worker thread, each run by that thread alone;
// the acceptor hands each new connection to the next worker in turn, and the connection stays
// on that worker's thread for its whole life. The thread holds one store connection for as
// long as it runs, so a read neither waits for a lease nor moves between cores: spreading one
// connection's calls over a shared pool cost 0.6-0.9 ms a call in cold caches
// (bench/README.md). Writes run elsewhere: a write call, once read and checked, goes to a
// small pool of write threads with store connections of their own, and its answer comes back
// to the connection's thread to be sent. A write waiting for the database's write lock (another
// writer's transaction, or another instance's) thus holds up other writes only, never the reads
// of the worker it came from. Keep-alive with no cap on the requests of a connection, TCP_NODELAY
// on every socket (small answers must not wait for Nagle), and a listen backlog large enough for a
// burst of clients.
#include "appserver/server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <soci/soci.h>
#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <variant>

#include "appserver/connection_limits.h"
#include "appserver/database_file.h"
#include "appserver/log_sink.h"
#include "appserver/log_text.h"
#include "appserver/login.h"
#include "appserver/methods.h"
#include "appserver/password_pool.h"
#include "appserver/read_only.h"
#include "appserver/request_bodies.h"
#include "appserver/schema.h"
#include "appserver/service.h"
#include "appserver/sessions.h"
#include "appserver/store.h"
#include "platform/data/clock.h"

namespace appserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The largest answer buffer a connection keeps for its next answer.
constexpr std::size_t keptAnswerBytes = 1024 * 1024;
// The largest JSON parser a connection keeps for its next request: one sized for a rare huge
// body (about 14 bytes per byte of it) is given back once the request is answered.
constexpr std::size_t keptParserBytes = 1024 * 1024;
// What a connection buffers of a request beyond its body: the header (limited to 8 KiB by the
// parser), a chunk's size line with its extensions, a trailer line. A longer line is refused.
constexpr std::size_t bufferLimit = 32 * 1024;
// The bytes of chunk extensions one request may carry (nothing here reads them).
constexpr std::size_t chunkExtensionLimit = 1024;
// A body must arrive within this, once its header has.
constexpr auto bodyTimeout = std::chrono::minutes(2);

bool IsLogin(const http::request_header<>& req) {
    std::string_view target(req.target().data(), req.target().size());
    return target.substr(0, target.find('?')) == "/session" && req.method() == http::verb::post;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The write threads: one io_context they all run, and their own store connections (one each,
// leased per call).
struct WritePool {
    WritePool(const std::string& db, int threads)
        : ioc(threads), work(asio::make_work_guard(ioc)),
          store(std::make_unique<Store>(db, static_cast<std::size_t>(threads))), size(threads) {}
    asio::io_context ioc;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::unique_ptr<Store> store;
    int size;
    std::vector<std::thread> threads;
};

// Where an answer that is not ready at once goes: it is called (on any thread) with the answer.
using Later = std::function<void(HttpAnswer)>;

// Routes one request to the service; the answer is always JSON.
class Router {
public:
    Router(Service& service, WritePool& writes, spdlog::logger& log)
        : service_(service), writes_(writes), log_(log),
          rpcPath_(Lower(std::string("/rpc/") + ObjectName)) {}

    // The answer, or none when it will come through `later` (a write).
    std::optional<HttpAnswer> Route(const http::request<http::string_body>& req,
                                    simdjson::dom::parser& parser, Store::Lease& db,
                                    std::string& buffer, Later later) {
        std::string_view target(req.target().data(), req.target().size());
        target = target.substr(0, target.find('?'));
        if (target == "/health") {
            if (req.method() != http::verb::get && req.method() != http::verb::head) {
                return Service::Error(405, "Use GET /health (método não permitido).");
            }
            return service_.Health(db);
        }
        if (target == "/session") {
            // POST goes to the connection's login (IsLogin).
            if (req.method() == http::verb::delete_) {
                auto auth = req[http::field::authorization];
                return service_.Logout(std::string_view(auth.data(), auth.size()), db);
            }
            return Service::Error(405, "Use POST /session (método não permitido).");
        }
        if (Lower(target) == rpcPath_) {
            if (req.method() != http::verb::post) {
                return Service::Error(405, std::string("Use POST /rpc/") + ObjectName +
                                               " (método não permitido).");
            }
            auto auth = req[http::field::authorization];
            auto prepared = service_.Prepare(std::string_view(auth.data(), auth.size()), req.body(),
                                             parser, db);
            if (auto* refused = std::get_if<HttpAnswer>(&prepared))
                return std::move(*refused);
            PreparedCall& call = std::get<PreparedCall>(prepared);
            if (!call.method->writes)
                return service_.Run(call, db, buffer);
            if (const DbTarget& target = writes_.store->target(); target.ReadOnly()) {
                log_.info("rpc {} op={} refused: the database is read-only", call.method->name,
                          call.session.operatorCode);
                return Service::Error(200, ReadOnlyRefusal(target.display, call.method->name));
            }
            // The answer comes through `later`, from a write thread.
            log_.debug("rpc {} op={} handed to the write threads", call.method->name,
                       call.session.operatorCode);
            asio::post(writes_.ioc,
                       [this, call = std::move(call), later = std::move(later)]() mutable {
                           std::string body;
                           HttpAnswer answer;
                           {
                               Store::Lease lease = writes_.store->Acquire();
                               answer = service_.Run(call, lease, body);
                           }
                           later(std::move(answer));
                       });
            return std::nullopt;
        }
        if (target.rfind("/rpc/", 0) == 0) {
            return Service::Error(404, "Objeto desconhecido " + Excerpt(target.substr(5)) +
                                           "; este servidor publica " + ObjectName + ".");
        }
        return Service::Error(404, "Caminho inexistente: " + Excerpt(target) + ".");
    }

private:
    Service& service_;
    WritePool& writes_;
    spdlog::logger& log_;
    std::string rpcPath_;
};

// What every connection of a server is given.
struct ConnectionContext {
    Router& router;
    LoginDesk& logins;
    const DatabaseFile& databaseFile;
    spdlog::logger& log;
    std::size_t bodyLimit;
    std::chrono::milliseconds headerTimeout; // from a request's first byte to its last header
    std::chrono::milliseconds idleTimeout;   // between the requests of a keep-alive connection
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    // `db` is the store connection of the thread that runs the socket's io_context; `slot`
    // holds the connection's place in its address's share.
    HttpConnection(tcp::socket socket, const ConnectionContext& context, Store::Lease& db,
                   std::shared_ptr<void> slot, std::string address)
        : stream_(std::move(socket)), context_(context), db_(db), slot_(std::move(slot)),
          address_(std::move(address)), buffer_(bufferLimit) {}

    void Start() {
        asio::dispatch(stream_.get_executor(),
                       beast::bind_front_handler(&HttpConnection::Read, shared_from_this(), true));
    }

private:
    // Waits for a request's first bytes (an idle keep-alive connection waits at most the idle
    // time, a new one the header time), then gives its header the header time.
    void Read(bool first) {
        if (buffer_.size() > 0)
            return ReadHeader();
        stream_.expires_after(first ? context_.headerTimeout : context_.idleTimeout);
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->buffer_.commit(n);
                                    if (ec)
                                        return self->Close();
                                    self->ReadHeader();
                                });
    }

    void ReadHeader() {
        parser_.emplace();
        parser_->body_limit(context_.bodyLimit);
        extensionBytes_ = 0;
        onChunkHeader_ = [this](std::uint64_t, beast::string_view extensions,
                                beast::error_code& ec) {
            extensionBytes_ += extensions.size();
            if (extensionBytes_ > chunkExtensionLimit)
                ec = http::error::bad_chunk_extension;
        };
        parser_->on_chunk_header(onChunkHeader_);
        stream_.expires_after(context_.headerTimeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            beast::bind_front_handler(&HttpConnection::OnHeader, shared_from_this()));
    }

    // A client that asks first (curl does for bodies over 1 MiB) would otherwise wait about a
    // second before sending the body. A Content-Length over the limit already failed the
    // header read, so it gets its 413 without the go-ahead; so does a login body over its
    // own, smaller limit.
    void OnHeader(beast::error_code ec, std::size_t bytes) {
        if (ec || parser_->is_done())
            return OnRead(ec, bytes);
        auto& req = parser_->get();
        if (IsLogin(req)) {
            if (parser_->content_length() && *parser_->content_length() > LoginBodyLimit)
                return OnRead(http::error::body_limit, 0);
            parser_->body_limit(LoginBodyLimit);
        }
        if (req.version() >= 11 && beast::iequals(req[http::field::expect], "100-continue")) {
            continue_ = {http::status::continue_, req.version()};
            return http::async_write(
                stream_, continue_,
                beast::bind_front_handler(&HttpConnection::OnContinue, shared_from_this()));
        }
        ReadBody();
    }

    void OnContinue(beast::error_code ec, std::size_t) {
        if (ec)
            return Close();
        ReadBody();
    }

    void ReadBody() {
        stream_.expires_after(bodyTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&HttpConnection::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
            ec == beast::error::timeout || ec == asio::error::connection_reset ||
            ec == asio::error::eof) {
            return Close();
        }
        if (ec == http::error::body_limit) {
            std::size_t limit = parser_->is_header_done() && IsLogin(parser_->get())
                                    ? LoginBodyLimit
                                    : context_.bodyLimit;
            return Answer(Service::Error(413, "O corpo do pedido é maior do que o servidor "
                                              "aceita (" +
                                                  std::to_string(limit) + " bytes)."),
                          false, 11);
        }
        if (ec) {
            // Not HTTP, or broken: say so once and drop the connection, whose stream can no
            // longer be followed.
            return Answer(Service::Error(400, "Pedido HTTP inválido (" + ec.message() + ")."),
                          false, 11);
        }
        auto& req = parser_->get();
        bool keepAlive = req.keep_alive();
        unsigned version = req.version();
        if (req.target().starts_with("/rpc/") || req.target().starts_with("/session") ||
            req.target().starts_with("/health")) {
            if (std::string why = context_.databaseFile.Check(); !why.empty()) {
                context_.log.error("{}", why);
                return Answer(Service::Error(503, why), keepAlive, version);
            }
        }
        if (IsLogin(req)) {
            auto done = [self = shared_from_this(), keepAlive, version](HttpAnswer answer) {
                asio::post(self->stream_.get_executor(),
                           [self, keepAlive, version, answer = std::move(answer)]() mutable {
                               self->Answer(std::move(answer), keepAlive, version);
                           });
            };
            try {
                return context_.logins.Login(req.body(), address_, db_, std::move(done));
            } catch (const std::exception& e) {
                return Answer(Failure(e), false, version);
            }
        }
        // A write answers later, from a write thread: its answer is sent from this connection's
        // own thread, and the connection reads nothing more until then.
        Later later = [self = shared_from_this(), keepAlive, version](HttpAnswer answer) mutable {
            auto executor = self->stream_.get_executor();
            asio::post(executor, [self = std::move(self), answer = std::move(answer), keepAlive,
                                  version]() mutable {
                self->Answer(std::move(answer), keepAlive, version);
            });
        };
        std::optional<HttpAnswer> answer;
        try {
            answer = context_.router.Route(req, json_, db_, spare_, std::move(later));
        } catch (const std::exception& e) {
            answer = Failure(e);
            keepAlive = false;
        }
        if (answer)
            Answer(std::move(*answer), keepAlive, version);
    }

    // Whatever a handler did not expect ends its request, never the server.
    HttpAnswer Failure(const std::exception& e) {
        context_.log.error("request from {} failed: {}", address_, MessageExcerpt(e.what()));
        return Service::Error(500, "Internal error of the application server.");
    }

    void Answer(HttpAnswer answer, bool keepAlive, unsigned version) {
        // What the request held is not kept while the answer is written and the connection
        // waits: its body, and a JSON parser grown for a large one.
        parser_.reset();
        if (json_.capacity() > keptParserBytes)
            json_ = simdjson::dom::parser();
        res_ = {};
        res_.version(version);
        res_.result(answer.status);
        res_.set(http::field::server, "ate-appserver");
        res_.set(http::field::content_type, "application/json; charset=utf-8");
        res_.keep_alive(keepAlive);
        res_.body() = std::move(answer.body);
        written_ = std::move(answer.written);
        res_.prepare_payload();
        http::async_write(
            stream_, res_,
            beast::bind_front_handler(&HttpConnection::OnWrite, shared_from_this(), keepAlive));
    }

    void OnWrite(bool keepAlive, beast::error_code ec, std::size_t) {
        // Its memory for the next answer; a rare huge one is not kept by an idle connection.
        if (res_.body().capacity() <= keptAnswerBytes)
            spare_ = std::move(res_.body());
        res_ = {};
        written_ = {};
        if (ec)
            return Close();
        if (keepAlive)
            return Read(false);
        // Closing with unread bytes would reset the connection and could lose the answer at
        // the client: stop sending, then read what it still sends until it closes.
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        Drain();
    }

    void Drain() {
        stream_.expires_after(std::chrono::seconds(10));
        stream_.async_read_some(asio::buffer(scratch_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec)
                                        return self->Close();
                                    self->Drain();
                                });
    }

    void Close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    const ConnectionContext& context_;
    Store::Lease& db_;
    std::shared_ptr<void> slot_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::function<void(std::uint64_t, beast::string_view, beast::error_code&)> onChunkHeader_;
    std::size_t extensionBytes_ = 0;
    http::response<http::string_body> res_;
    http::response<http::empty_body> continue_; // "100 Continue", alive while it is written
    simdjson::dom::parser json_;                // reused by the requests of the connection
    std::string spare_;                         // the memory of the last answer, for the next one
    Variant written_;                           // what the answer being sent was written from
    std::array<char, 16384> scratch_;
};

std::pair<std::string, unsigned short> SplitListen(const std::string& listen) {
    auto colon = listen.rfind(':');
    if (colon == std::string::npos) {
        throw Exception("The listen address \"" + listen + "\" must be HOST:PORT.");
    }
    std::string host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    std::string portText = listen.substr(colon + 1);
    unsigned long port = 0;
    try {
        std::size_t used = 0;
        port = std::stoul(portText, &used);
        if (used != portText.size() || port > 65535)
            throw std::out_of_range("port");
    } catch (const std::exception&) {
        throw Exception("The listen port \"" + portText + "\" is not a port number (0-65535).");
    }
    if (host.empty() || host == "localhost")
        host = "127.0.0.1";
    return {host, static_cast<unsigned short>(port)};
}

// A worker thread with its own io_context and the store connection it holds.
struct Worker {
    explicit Worker(Store& store) : ioc(1), work(asio::make_work_guard(ioc)), db(store.Acquire()) {}
    asio::io_context ioc;
    asio::executor_work_guard<asio::io_context::executor_type> work; // runs while idle
    Store::Lease db;
    std::thread thread;
};

} // namespace

SessionOptions SessionOptionsOf(const ServerOptions& options) {
    SessionOptions sessions;
    sessions.idleMinutes = options.sessionIdleMinutes;
    sessions.touchSeconds = options.sessionTouchSeconds;
    sessions.cacheSeconds = options.sessionCacheSeconds;
    // The password threads write the failed logins and the new sessions: a write of a
    // millisecond beside a check of a hundred, so two connections serve them all.
    sessions.connections = std::min<std::size_t>(2, PasswordThreadsFor(options.passwordThreads));
    return sessions;
}

LoginOptions LoginOptionsOf(const ServerOptions& options) {
    LoginOptions login;
    login.passwordThreads = options.passwordThreads;
    login.passwordQueue = options.passwordQueue;
    return login;
}

// Runs a worker's io_context until it is stopped. An exception out of a handler (Beast's
// parser raises for a few malformed inputs) has ended that handler's connection, whose
// operation it destroyed; the others go on.
void RunWorker(asio::io_context& ioc, spdlog::logger& log) {
    for (;;) {
        try {
            ioc.run();
            return;
        } catch (const std::exception& e) {
            log.error("a connection failed: {}", MessageExcerpt(e.what()));
        }
    }
}

struct AppServer::Impl {
    explicit Impl(ServerOptions o)
        : options(std::move(o)), sessions(SessionOptionsOf(options)),
          slots(options.connectionsPerAddress) {
        log = options.logger;
        if (!log) {
            log = MakeServerLogger();
            log->set_level(spdlog::level::info);
        }
    }

    // Runs on the first worker's thread, which alone touches `next`.
    void Accept() {
        Worker& to = *workers[next];
        next = (next + 1) % workers.size();
        try {
            acceptor->async_accept(to.ioc, [this, &to](beast::error_code ec, tcp::socket socket) {
                if (ec) {
                    if (ec == asio::error::operation_aborted || !acceptor->is_open())
                        return;
                    return RetryAccept(ec.message());
                }
                try {
                    Admit(std::move(socket), to);
                } catch (const std::exception& e) {
                    log->error("a new connection could not be set up: {}", e.what());
                }
                Accept();
            });
        } catch (const std::exception& e) {
            // Setting up the next accept fails like accept itself when no descriptor is left
            // (the first connection of a worker makes its event queue, which takes two).
            RetryAccept(e.what());
        }
    }

    // Out of descriptors, the failure repeats at once until a connection closes: wait a
    // little (serving the open connections meanwhile), and say it seldom.
    void RetryAccept(std::string_view why) {
        if (std::size_t failures = acceptBackoff.Failed(AcceptBackoff::Clock::now())) {
            log->warn("accept failed: {} ({} time(s) since the last such line); retrying every "
                      "{} ms",
                      why, failures, AcceptBackoff::retry.count());
        }
        acceptTimer->expires_after(AcceptBackoff::retry);
        acceptTimer->async_wait([this](beast::error_code wait) {
            if (!wait)
                Accept();
        });
    }

    void Admit(tcp::socket socket, Worker& to) {
        beast::error_code ec;
        auto peer = socket.remote_endpoint(ec);
        if (ec)
            return; // gone already
        std::string address = peer.address().to_string();
        auto slot = slots.Take(address);
        if (!slot) {
            log->warn("connection from {} refused: it has {} open already", address,
                      options.connectionsPerAddress);
            socket.close(ec);
            return;
        }
        socket.set_option(tcp::no_delay(true), ec);
        std::make_shared<HttpConnection>(std::move(socket), *context, to.db, std::move(slot),
                                         std::move(address))
            ->Start();
    }

    ServerOptions options;
    std::shared_ptr<spdlog::logger> log;
    SessionTable sessions;
    std::shared_ptr<const MethodRegistry> registry;
    std::unique_ptr<Store> store;
    std::unique_ptr<WritePool> writes; // reset before the workers: its calls hold connections
    std::unique_ptr<Service> service;
    std::unique_ptr<Router> router;
    std::unique_ptr<LoginDesk> logins;
    std::unique_ptr<ConnectionContext> context;
    std::unique_ptr<DatabaseFile> databaseFile;
    AddressSlots slots; // before the workers: their connections hold slots
    AcceptBackoff acceptBackoff;
    std::vector<std::unique_ptr<Worker>> workers;  // after the store: they give it back first
    std::size_t next = 0;                          // the worker of the next connection
    std::optional<tcp::acceptor> acceptor;         // on the first worker's io_context
    std::optional<asio::steady_timer> acceptTimer; // retries a failed accept
    std::string host;
    unsigned short port = 0;
    bool started = false;
    bool stopped = false;
};

AppServer::AppServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

AppServer::~AppServer() {
    Stop();
}

void AppServer::Start() {
    Impl& s = *impl_;
    if (s.started)
        throw Exception("The application server is already started.");
    if (sodium_init() < 0)
        throw Exception("libsodium could not be initialised.");
    if (s.options.demo && s.options.demoPassword.empty()) {
        throw Exception("Demo data needs the demo operators' password: set ATE_DEMO_PASSWORD.");
    }
    int threads = s.options.threads > 0
                      ? s.options.threads
                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    // The store first: a server that cannot reach its database does not listen.
    bool fileExisted = DatabaseFile::Exists(s.options.db);
    const DbTarget dbTarget = ParseDb(s.options.db);
    if (dbTarget.ReadOnly()) {
        // Nothing is created or migrated: the schema must be the server's own already.
        CheckReadOnlySchema(*OpenSession(dbTarget), *dbTarget.dialect, dbTarget.display);
        s.log->warn("the database {} is read-only for this server (it may not write the file or "
                    "its folder): reads are served, write calls are refused{}",
                    dbTarget.display, s.options.demo ? "; --demo loads nothing" : "");
    } else {
        CreateDatabase(s.options.db);
    }
    const int writeThreads = s.options.writeThreads > 0
                                 ? s.options.writeThreads
                                 : (dbTarget.dialect->name == "sqlite" ? 1 : 2);
    const int loginConnections = static_cast<int>(s.sessions.ConnectionsFor(dbTarget.ReadOnly()));
    if (s.options.dbConnections > 0) {
        // Readers (one per worker thread) get what the writers and the logins leave.
        const int others = writeThreads + loginConnections;
        if (s.options.dbConnections <= others)
            throw Exception("A pool of " + std::to_string(s.options.dbConnections) +
                            " database connections is too small: this server needs " +
                            std::to_string(writeThreads) + " for writes, " +
                            std::to_string(loginConnections) +
                            " for logins and at least 1 for reads.");
        threads = std::min(threads, s.options.dbConnections - others);
    }
    s.sessions.Attach(s.options.db, dbTarget.ReadOnly());
    if (s.options.demo && !dbTarget.ReadOnly()) {
        auto target = ParseDb(s.options.db);
        auto session = OpenSession(target);
        bool empty = QueryValue(*session, "SELECT COUNT(*) FROM FILIAL", {}, FieldKind::Integer)
                         .AsInteger() == 0;
        session.reset();
        if (empty) {
            LoadDemoData(s.options.db, s.options.demoPassword, Date());
            s.log->info("demo data loaded into {}", target.display);
        }
    }
    s.store = std::make_unique<Store>(s.options.db, static_cast<std::size_t>(threads),
                                      s.options.answerCacheBytes);
    s.databaseFile = std::make_unique<DatabaseFile>(s.options.db);
    {
        auto session = OpenSession(ParseDb(s.options.db));
        bool noOperator =
            QueryValue(*session, "SELECT COUNT(*) FROM OPERADOR", {}, FieldKind::Integer)
                .AsInteger() == 0;
        if (noOperator) {
            s.log->warn("the database {} {}has no operator: nobody can log in. Add one, or "
                        "start with --demo and ATE_DEMO_PASSWORD for the demo data",
                        s.store->target().display,
                        fileExisted ? "" : "was not there and was created empty; it ");
        }
    }
    s.writes = std::make_unique<WritePool>(s.options.db, writeThreads);
    s.registry = s.options.registry ? s.options.registry
                                    : std::make_shared<const MethodRegistry>(BuildRegistry());
    s.service = std::make_unique<Service>(*s.registry, s.sessions, *s.log,
                                          StoredAnswers(s.options.storedAnswerHours / 24.0));
    for (int i = 0; i < threads; ++i)
        s.workers.push_back(std::make_unique<Worker>(*s.store));
    s.router = std::make_unique<Router>(*s.service, *s.writes, *s.log);
    s.logins = std::make_unique<LoginDesk>(s.sessions, *s.log, LoginOptionsOf(s.options));
    s.context = std::make_unique<ConnectionContext>(ConnectionContext{
        *s.router, *s.logins, *s.databaseFile, *s.log, s.options.bodyLimit,
        std::chrono::milliseconds(static_cast<long long>(s.options.headerSeconds * 1000)),
        std::chrono::milliseconds(static_cast<long long>(s.options.idleSeconds * 1000))});

    auto [host, port] = SplitListen(s.options.listen);
    beast::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec)
        throw Exception("The listen host \"" + host + "\" is not an IP address.");
    tcp::endpoint endpoint(address, port);
    s.acceptor.emplace(s.workers.front()->ioc);
    s.acceptTimer.emplace(s.workers.front()->ioc);
    s.acceptor->open(endpoint.protocol(), ec);
    if (!ec)
        s.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        s.acceptor->bind(endpoint, ec);
    if (!ec) {
        int backlog = std::max(1024, static_cast<int>(asio::socket_base::max_listen_connections));
        s.acceptor->listen(backlog, ec);
    }
    if (ec) {
        s.acceptor.reset();
        s.workers.clear();
        s.writes.reset();
        throw Exception("Cannot listen on " + s.options.listen + ": " + ec.message() + ".");
    }
    s.host = s.acceptor->local_endpoint().address().to_string();
    s.port = s.acceptor->local_endpoint().port();
    s.Accept();
    s.started = true;
    for (auto& w : s.workers)
        w->thread = std::thread([&ioc = w->ioc, &log = *s.log] { RunWorker(ioc, log); });
    for (int i = 0; i < s.writes->size; ++i)
        s.writes->threads.emplace_back(
            [&ioc = s.writes->ioc, &log = *s.log] { RunWorker(ioc, log); });
    s.log->info("listening on {}:{} ({} threads, {} for writes), database {}", s.host, s.port,
                threads, writeThreads, s.store->target().display);
}

void AppServer::Stop() {
    Impl& s = *impl_;
    if (!s.started || s.stopped)
        return;
    s.stopped = true;
    for (auto& w : s.workers)
        w->ioc.stop();
    s.writes->ioc.stop();
    for (auto& w : s.workers)
        w->thread.join();
    for (auto& t : s.writes->threads)
        t.join();
    // The password checks post their answers to the workers' io_contexts: none may run once
    // those are gone.
    s.logins->Stop();
    s.acceptTimer.reset();
    // The acceptor, the write pool (the calls it still holds hold their connections), then the
    // workers' io_contexts: that closes the open connections (their handlers die with their
    // io_context) and gives the store connections back.
    s.acceptor.reset();
    s.writes.reset();
    s.workers.clear();
    s.log->info("stopped");
}

unsigned short AppServer::Port() const {
    return impl_->port;
}
std::string AppServer::Host() const {
    return impl_->host;
}

} // namespace appserver
