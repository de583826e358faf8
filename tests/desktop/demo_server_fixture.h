#pragma once
// The application server in-process over a fresh copy of the demo database (the one ./run
// creates, dated around FixtureDay), on an ephemeral loopback port, and a login on it as the
// host makes one. The demo data is made once per test process and copied for each server, so
// that every test starts from the same week of plans.
#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appserver/server.h"
#include "appserver/store.h"
#include "desktop/host_config.h"
#include "desktop/session.h"
#include "support/plan_fixture_db.h"

class TDemoServer {
public:
    TDemoServer() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("ate_demo_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        for (const auto& file : std::filesystem::directory_iterator(Template().dir))
            std::filesystem::copy_file(file.path(), dir_ / file.path().filename());
        location_ = "sqlite:" + (dir_ / "ate.db").string();
        appserver::ServerOptions options;
        options.db = location_;
        options.threads = 2;
        options.logger = std::make_shared<spdlog::logger>(
            "ate-desktop-demo", std::make_shared<spdlog::sinks::null_sink_mt>());
        server_ = std::make_unique<appserver::AppServer>(options);
        server_->Start();
    }
    ~TDemoServer() {
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TDemoServer(const TDemoServer&) = delete;
    TDemoServer& operator=(const TDemoServer&) = delete;

    // The day the demo data is dated around (D of the README).
    static TDateTime Day(int offset = 0) { return fixture::FixtureDay() + offset; }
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
    void Login(const std::string& operatorCode = "ANA", const std::string& branch = "0001") const {
        OpenHostSession(Config(operatorCode, branch), fixture::FixtureDb::Password());
    }
    const std::string& Location() const { return location_; }
    // The first column of each row the query gives, joined with ",".
    std::string List(const std::string& sql, const std::vector<Variant>& params = {}) const {
        auto session = appserver::OpenSession(appserver::ParseDb(location_));
        DataPacket p = appserver::QueryPacket(*session, sql, params, {{"V", FieldKind::Text, 0}});
        std::string text;
        for (const PacketRow& row : p.rows)
            text += (text.empty() ? "" : ",") +
                    (row.values[0].IsNull() ? "" : row.values[0].AsString());
        return text;
    }
    void Exec(const std::string& sql, const std::vector<Variant>& params = {}) const {
        appserver::ExecSql(location_, sql, params);
    }

private:
    // The demo database made once for the process, removed when it ends.
    struct TTemplate {
        std::filesystem::path dir;
        TTemplate() {
            dir = std::filesystem::temp_directory_path() /
                  ("ate_demo_template_" + std::to_string(::getpid()));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            const std::string location = "sqlite:" + (dir / "ate.db").string();
            appserver::CreateDatabase(location);
            appserver::LoadDemoData(location, fixture::FixtureDb::Password(), Day());
        }
        ~TTemplate() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    };
    static const TTemplate& Template() {
        static const TTemplate made;
        return made;
    }

    std::filesystem::path dir_;
    std::string location_;
    std::unique_ptr<appserver::AppServer> server_;
};
