/*
 * Opens and closes the login session on the application server and keeps the process's login
 * context in step with it. OpenHostSession checks the configuration, opens the session, reads the
 * branch name through it, and publishes the context last. CloseHostSession uses the address and
 * token from that context, then clears the token.
 */
#include "desktop/session.h"

#include <chrono>

#include "contract/queries.h"
#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/host/query/adoibquery.h"
#include "module/host/query/server_query_database.h"
#include "module/server/net_connection.h"
#include "platform/data/exceptions.h"
#include "platform/data/text.h"

namespace {
// The branch's name, read on the server with the header's branch statement, in the session just
// opened on `net`.
std::string BranchName(TNetConnection& net, const std::string& branch) {
    // The session must already be open on `net`. A branch the server does not find gives an empty
    // name, not an error.
    TADOIBQuery query(nullptr, "qryFilialLogin");
    query.SQL_ORACLE.Add(contract::FilialStatement.text);
    for (const contract::Field& f : contract::FilialStatement.fields)
        query.AddField(f.name, f.kind, f.size);
    query.SetDatabase(std::make_shared<TServerQueryDatabase>(net));
    query.ParamByName("P_CDFILIAL").SetAsString(branch);
    query.Open();
    return query.IsEmpty() ? std::string() : query.FieldByName("NMFILIAL").AsString();
}
} // namespace

void OpenHostSession(const THostConfig& config, const std::string& password) {
    // The operator and branch are normalised before the checks, and these forms are both sent and
    // stored.
    std::string operatorCode = Utf8UpperCase(config.operatorCode);
    std::string branch = Ajusta(config.branch, 4);
    if (EmptyString(operatorCode))
        throw Exception("Informe o operador.");
    if (EmptyString(branch))
        throw Exception("Informe a filial.");
    if (EmptyString(config.serverHost) || config.serverPort <= 0)
        throw Exception("Informe o endereço e a porta do servidor de aplicação.");

    TNetConnection net(nullptr, "netLogin");
    net.SetHost(config.serverHost);
    net.SetPort(config.serverPort);
    net.SetTimeout(std::chrono::seconds(15));
    net.Connect();
    net.OpenSession(operatorCode, password, branch);

    std::string branchName;
    // A failure here is raised again with its cause, and the login context is left unchanged.
    try {
        branchName = BranchName(net, branch);
    } catch (const std::exception& e) {
        throw Exception(std::string("O nome da filial não pôde ser lido no servidor de "
                                    "aplicação: ") +
                        e.what());
    }

    TLoginContext context;
    context.operatorCode = operatorCode;
    context.branchCode = branch;
    context.branchName = branchName;
    context.branchLocked = config.branchLocked;
    context.serverHost = config.serverHost;
    context.serverPort = config.serverPort;
    // The token outlives this local connection; CloseHostSession later puts it on a new one.
    context.sessionToken = net.Token();
    // Without a configured picture the context keeps its default entry.
    if (!config.servicePicture.empty())
        context.pictures[0] = config.servicePicture;
    SetLoginContext(std::move(context));
}

void CloseHostSession() {
    const TLoginContext& login = LoginContext();
    // With no token there is no session to end, so a second call returns at once.
    if (login.sessionToken.empty())
        return;
    TNetConnection net(nullptr, "netLogout");
    net.SetHost(login.serverHost);
    net.SetPort(login.serverPort);
    net.SetToken(login.sessionToken);
    // Logout waits less than login, 5 seconds against 15, since its failure is tolerated.
    net.SetTimeout(std::chrono::seconds(5));
    try {
        net.CloseSession();
    } catch (const std::exception&) {
        // Nobody answered: the session ends by its idle time instead.
    }
    // `login` refers to the current context, so a copy is changed and then set; operator, branch
    // and server stay in it.
    TLoginContext closed = login;
    closed.sessionToken.clear();
    SetLoginContext(std::move(closed));
}
