/*
 * Sends each query to the application server as a remote call and returns the packet it answers
 * with. Run packs the parameters and the declared shape, gets a live connection from Connection()
 * and turns other failures into EDatabaseError. The connection is either one given by the caller
 * or the object's own, which follows the login context.
 */
#include "module/host/query/server_query_database.h"

#include "contract/queries.h"
#include "module/host/login.h"
#include "platform/data/exceptions.h"

TServerQueryDatabase::TServerQueryDatabase() : own_(nullptr, "netConsultas") {}

TServerQueryDatabase::TServerQueryDatabase(TNetConnection& connection)
    : own_(nullptr, "netConsultas"), given_(&connection) {}

TServerQueryDatabase::~TServerQueryDatabase() = default;

TNetConnection& TServerQueryDatabase::Connection() {
    // A given connection is only connected when it is down; its host, port and token are left as
    // its owner set them.
    if (given_) {
        if (!given_->Connected())
            given_->Connect();
        return *given_;
    }
    const std::string host = WebURL(), token = SessionToken();
    const int port = WebPort();
    // Compared on each run, so a new login is noticed at the next query without anyone announcing
    // it.
    if (!own_.Connected() || host != host_ || port != port_ || token != token_) {
        own_.Disconnect();
        own_.SetHost(host);
        own_.SetPort(port);
        own_.SetToken(token);
        own_.Connect();
        // Remembered only once Connect has returned, so these describe the last connection that
        // succeeded.
        host_ = host;
        port_ = port;
        token_ = token;
    }
    return own_;
}

DataPacket TServerQueryDatabase::Run(const TQueryRequest& request) {
    if (request.names.size() != request.values.size())
        throw EDatabaseError("The query has " + std::to_string(request.names.size()) +
                             " parameters but " + std::to_string(request.values.size()) +
                             " values were given");
    VariantArray parameters;
    parameters.reserve(request.names.size());
    // Each parameter travels as a pair of name and value.
    for (std::size_t i = 0; i < request.names.size(); ++i)
        parameters.emplace_back(VariantArray{request.names[i], request.values[i]});
    // Stays null when no fields are declared; otherwise it is a packet with fields and no rows.
    Variant shape;
    if (!request.fields.empty()) {
        DataPacket fields;
        fields.fields = request.fields;
        shape = Variant(std::move(fields));
    }

    // Covers Connection() as well as the call, since reconnecting changes own_ and the remembered
    // login.
    std::lock_guard lock(mutex_);
    Variant result;
    try {
        result = Connection().Call(contract::AbreConsulta.name,
                                   {request.text, request.defaultDialect ? "SQL" : "SQL_ORACLE",
                                    Variant(std::move(parameters)), shape});
    } catch (const EDatabaseError&) {
        throw;
    } catch (const Exception& e) {
        // The server's refusal or an unreachable server: its text, for the query to name.
        throw EDatabaseError(e.what());
    }
    if (result.Type() != VarType::Packet)
        throw EDatabaseError("The application server answered the query without its rows");
    return result.AsPacket();
}

std::shared_ptr<TQueryDatabase> HostDatabase() {
    // Built once, even with several threads asking first; construction does not connect, so the
    // login may be set after this call but before the first query.
    static const std::shared_ptr<TQueryDatabase> host = std::make_shared<TServerQueryDatabase>();
    return host;
}
