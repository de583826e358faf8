#include "desktop/session.h"

#include <chrono>

#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/host/query/adoibquery.h"
#include "module/host/query/query_database.h"
#include "module/server/net_connection.h"
#include "module/server/server_list.h"
#include "platform/data/exceptions.h"
#include "platform/data/text.h"

namespace {
std::string BranchName(const std::string& branch) {
    TADOIBQuery query(nullptr, "qryFilialLogin");
    query.SQL.Add("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL");
    query.ParamByName("P_CDFILIAL").SetAsString(branch);
    query.Open();
    return query.IsEmpty() ? std::string() : query.FieldByName("NMFILIAL").AsString();
}
} // namespace

void OpenHostSession(const THostConfig& config, const std::string& password) {
    std::string operatorCode = Utf8UpperCase(config.operatorCode);
    std::string branch = Ajusta(config.branch, 4);
    if (EmptyString(operatorCode))
        throw Exception("Informe o operador.");
    if (EmptyString(branch))
        throw Exception("Informe a filial.");
    if (EmptyString(config.serverHost) || config.serverPort <= 0)
        throw Exception("Informe o endereço e a porta do servidor de aplicação.");
    ParseServerList(config.serverHost, config.serverPort); // says which entry is wrong

    TNetConnection net(nullptr, "netLogin");
    net.SetHost(config.serverHost);
    net.SetPort(config.serverPort);
    net.SetTimeout(std::chrono::seconds(15));
    net.Connect();
    net.OpenSession(operatorCode, password, branch);

    SetHostDatabaseLocation(config.database);
    std::string branchName;
    try {
        branchName = BranchName(branch);
    } catch (const std::exception& e) {
        throw Exception("O banco de dados " + HostDatabaseLocation() +
                        " não pôde ser lido: " + e.what());
    }

    TLoginContext context;
    context.operatorCode = operatorCode;
    context.branchCode = branch;
    context.branchName = branchName;
    context.branchLocked = config.branchLocked;
    context.serverHost = config.serverHost;
    context.serverPort = config.serverPort;
    context.sessionToken = net.Token();
    if (!config.servicePicture.empty())
        context.pictures[0] = config.servicePicture;
    SetLoginContext(std::move(context));
}

void CloseHostSession() {
    const TLoginContext& login = LoginContext();
    if (login.sessionToken.empty())
        return;
    TNetConnection net(nullptr, "netLogout");
    net.SetHost(login.serverHost);
    net.SetPort(login.serverPort);
    net.SetToken(login.sessionToken);
    net.SetTimeout(std::chrono::seconds(5));
    try {
        net.CloseSession();
    } catch (const std::exception&) {
        // Nobody answered: the session ends by its idle time instead.
    }
    TLoginContext closed = login;
    closed.sessionToken.clear();
    SetLoginContext(std::move(closed));
}
