// A PostgreSQL run (TH_TEST_ENGINE=postgresql) where PostgreSQL cannot be had skips every test,
// with the reason.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/test_database.h"

namespace {

class PostgresRun : public ::testing::Environment {
public:
    void SetUp() override {
        if (!gametest::ServerTestsOnPostgres()) return;
        if (std::string why = gametest::PostgresUnavailable(); !why.empty()) {
            // In gtest's own words, so that ctest counts the test as skipped.
            std::printf("[  SKIPPED ] on PostgreSQL: %s\n", why.c_str());
            GTEST_SKIP() << "PostgreSQL: " << why;
        }
    }
};
[[maybe_unused]] ::testing::Environment* const kPostgresRun = ::testing::AddGlobalTestEnvironment(new PostgresRun);

}  // namespace
