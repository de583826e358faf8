#pragma once
// The application server in-process over the screen fixture's database (support/
// plan_fixture_db.h), on an ephemeral loopback port, and a login on it as the host makes one.
#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include <memory>

#include "appserver/server.h"
#include "desktop/host_config.h"
#include "desktop/session.h"
#include "support/plan_fixture_db.h"

class TFixtureServer {
public:
    TFixtureServer() {
        appserver::ServerOptions options;
        options.db = db_.Location();
        options.threads = 2;
        options.logger = std::make_shared<spdlog::logger>(
            "ate-desktop-test", std::make_shared<spdlog::sinks::null_sink_mt>());
        server_ = std::make_unique<appserver::AppServer>(options);
        server_->Start();
    }
    ~TFixtureServer() { server_.reset(); }
    // The settings a person types at the login for this server.
    THostConfig Config(const std::string& operatorCode = "ANA",
                       const std::string& branch = "0001") const {
        THostConfig config;
        config.operatorCode = operatorCode;
        config.branch = branch;
        config.serverHost = server_->Host();
        config.serverPort = server_->Port();
        return config;
    }
    static const std::string& Password() { return fixture::FixtureDb::Password(); }
    void Login() const { OpenHostSession(Config(), Password()); }
    const fixture::FixtureDb& Db() const { return db_; }
    appserver::AppServer& Server() { return *server_; }

private:
    fixture::FixtureDb db_;
    std::unique_ptr<appserver::AppServer> server_;
};
