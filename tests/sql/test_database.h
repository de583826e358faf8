#pragma once
// A fresh database for one test: a SQLite file in a temporary folder, or a new database on the
// PostgreSQL server that ATE_TEST_PG names (skipped without one). It has the dialect's schema
// extras (PostgreSQL: the NVL functions), as the application server's schema does.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <soci/soci.h>

#include "platform/sql/dialect.h"
#include "platform/sql/location.h"

namespace sqltest {

inline std::vector<std::string> Backends() {
    return {"sqlite", "postgresql"};
}

inline std::string AdminLocation() {
    const char* pg = std::getenv("ATE_TEST_PG");
    return pg ? pg : "";
}

class TestDatabase {
public:
    explicit TestDatabase(const std::string& backend) {
        static std::atomic<int> counter{0};
        const std::string unique = std::to_string(::getpid()) + "_" + std::to_string(counter++);
        if (backend == "sqlite") {
            dir_ = std::filesystem::temp_directory_path() / ("ate_sql_" + unique);
            std::filesystem::create_directories(dir_);
            location_ = "sqlite:" + (dir_ / "test.db").string();
        } else {
            name_ = "ate_sql_" + unique;
            *Admin() << "CREATE DATABASE " + name_;
            location_ = WithDatabase(AdminLocation(), name_);
        }
        auto session = Open(atesql::SqlAccess::ReadWrite);
        for (auto sql : Location().dialect->schemaExtras)
            *session << std::string(sql);
    }
    ~TestDatabase() {
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
        if (!name_.empty()) {
            try {
                *Admin() << "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)";
            } catch (...) {
            }
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    atesql::SqlLocation Location() const { return atesql::ParseLocation(location_, "ate-test"); }
    std::unique_ptr<soci::session> Open(atesql::SqlAccess access) const {
        const atesql::SqlLocation l = Location();
        return atesql::OpenSqlSession(*l.dialect, l.connect, l.display, access);
    }

private:
    static std::unique_ptr<soci::session> Admin() {
        const atesql::SqlLocation l = atesql::ParseLocation(AdminLocation(), "ate-test");
        return atesql::OpenSqlSession(*l.dialect, l.connect, l.display,
                                      atesql::SqlAccess::ReadWrite);
    }
    // postgresql://user:pw@host:port/db?x -> the same with another database.
    static std::string WithDatabase(const std::string& uri, const std::string& db) {
        const std::size_t start = uri.find('/', uri.find("://") + 3);
        if (start == std::string::npos)
            return uri + "/" + db;
        const std::size_t end = uri.find('?', start);
        return uri.substr(0, start + 1) + db + (end == std::string::npos ? "" : uri.substr(end));
    }

    std::filesystem::path dir_;
    std::string name_, location_;
};

} // namespace sqltest
