// A PostgreSQL run (TH_TEST_ENGINE=postgresql) where PostgreSQL cannot be had skips every test,
// with the reason.
#include <gtest/gtest.h>

#include "tests/support/test_database.h"

namespace {

class PostgresRun : public ::testing::Environment {
public:
    void SetUp() override {
        if (!gametest::ServerTestsOnPostgres()) return;
        if (std::string why = gametest::PostgresUnavailable(); !why.empty()) GTEST_SKIP() << "PostgreSQL: " << why;
    }
};
[[maybe_unused]] ::testing::Environment* const kPostgresRun = ::testing::AddGlobalTestEnvironment(new PostgresRun);

}  // namespace
