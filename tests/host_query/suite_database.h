#pragma once
// A fresh suite database for one test, with the server's schema: a SQLite file in a temporary
// folder, or a new database on the PostgreSQL server that ATE_TEST_PG names.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <soci/soci.h>

#include "appserver/server.h"

extern "C" soci::backend_factory const* factory_postgresql();

struct Backend {
    std::string name; // "sqlite" or "postgresql"
};

inline std::vector<Backend> Backends() {
    std::vector<Backend> list{{"sqlite"}};
    if (const char* pg = std::getenv("ATE_TEST_PG"); pg && *pg)
        list.push_back({"postgresql"});
    return list;
}

class SuiteDatabase {
public:
    explicit SuiteDatabase(const std::string& backend) {
        static std::atomic<int> counter{0};
        const std::string unique = std::to_string(::getpid()) + "_" + std::to_string(counter++);
        if (backend == "sqlite") {
            dir_ = std::filesystem::temp_directory_path() / ("ate_query_" + unique);
            std::filesystem::create_directories(dir_);
            location_ = "sqlite:" + (dir_ / "suite.db").string();
        } else {
            server_ = std::getenv("ATE_TEST_PG");
            name_ = "ate_query_" + unique;
            soci::session admin(*factory_postgresql(), AdminUri());
            admin << "CREATE DATABASE " + name_;
            location_ = WithDatabase(AdminUri(), name_);
        }
        appserver::CreateDatabase(location_);
    }
    ~SuiteDatabase() {
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        } else {
            try {
                soci::session admin(*factory_postgresql(), AdminUri());
                admin << "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)";
            } catch (...) {
            }
        }
    }
    const std::string& Location() const { return location_; }
    void Exec(const std::string& sql, const std::vector<Variant>& params = {}) const {
        appserver::ExecSql(location_, sql, params);
    }

private:
    // SOCI takes a bare URI's database name for a key without a value; a query part avoids it.
    std::string AdminUri() const {
        return server_.find('?') == std::string::npos ? server_ + "?application_name=ate-test"
                                                      : server_;
    }
    // postgresql://user@host:port/db?x -> the same with another database.
    static std::string WithDatabase(const std::string& uri, const std::string& db) {
        const std::size_t start = uri.find('/', uri.find("://") + 3);
        if (start == std::string::npos)
            return uri + "/" + db;
        const std::size_t end = uri.find('?', start);
        return uri.substr(0, start + 1) + db + (end == std::string::npos ? "" : uri.substr(end));
    }

    std::filesystem::path dir_;
    std::string server_, name_, location_;
};
