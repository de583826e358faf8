#pragma once
// What the server's tests share: a fresh database per test on each backend, a small fixture
// and an in-process server on an ephemeral port.
#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appserver/server.h"
#include "platform/data/datetime.h"

namespace testing_appserver {

// Every store test runs over this list; "postgresql" only when ATE_TEST_PG names a server.
const std::vector<std::string>& Backends();
// Empty when the backend can be used, else why not (the test is skipped).
std::string Unavailable(const std::string& backend);

// A new, empty database on the backend, dropped (or deleted) at the end.
class TestDatabase {
public:
    explicit TestDatabase(const std::string& backend);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    const std::string& Location() const { return location_; }

private:
    std::string backend_;
    std::string location_;
    std::string folder_; // SQLite
    std::string name_;   // PostgreSQL
};

// The day the fixture's plans are on.
TDateTime FixtureDay();
inline Variant Day(int offset = 0) {
    return Variant::FromDateTime(FixtureDay() + offset);
}

// Operators of the fixture: "ANA" (Ana Lima) and "JOAO", password FixturePassword().
const std::string& FixturePassword();

// Schema and the small fixture described in fixture.cpp.
void LoadFixture(const std::string& db);

// A logger whose lines the test can read.
struct CapturedLog {
    CapturedLog();
    std::string Text() const { return out->str(); }
    std::shared_ptr<std::ostringstream> out;
    std::shared_ptr<spdlog::logger> logger;
};

// A database with the fixture and a server on it.
class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Options before Start: tests may change them in their own SetUp before calling this.
    void StartServer(appserver::ServerOptions options = {});
    unsigned short Port() const { return server_->Port(); }
    const std::string& Db() const { return database_->Location(); }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<appserver::AppServer> server_;
    CapturedLog log_;
};

std::string BackendName(const ::testing::TestParamInfo<std::string>& info);

} // namespace testing_appserver
