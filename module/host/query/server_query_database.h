#pragma once
// The screen's queries through the application server (method AbreConsulta, appserver/
// PROTOCOL.md): the server runs the statement it ships under the query's text, bound, read-only,
// for the session's operator and his branches, and answers the rows as a packet.
#include <mutex>

#include "module/host/query/query_database.h"
#include "module/server/net_connection.h"

class TServerQueryDatabase : public TQueryDatabase {
public:
    // Without a connection of its own it uses one to the login context's server and session.
    TServerQueryDatabase();
    // On this connection (its host, port and token as given); it must outlive this.
    explicit TServerQueryDatabase(TNetConnection& connection);
    ~TServerQueryDatabase() override;

    // A refusal of the server (an unknown statement, a branch the operator may not work at,
    // no session) or an unreachable server raises EDatabaseError with its text.
    DataPacket Run(const TQueryRequest& request) override;

private:
    TNetConnection& Connection();

    std::mutex mutex_;
    TNetConnection own_;
    TNetConnection* given_ = nullptr;
    std::string host_, token_; // where own_ is connected
    int port_ = 0;
};
