#pragma once
// The storage engine the server's tests run on, and fresh PostgreSQL databases for them.
//
// TH_TEST_ENGINE=postgresql runs the server's tests (ServerProcess, the rules' fixture) on
// PostgreSQL; otherwise on SQLite. The PostgreSQL cluster is the one whose state file
// TH_TEST_PG_STATE names (ctest's th_pg fixture starts it for every test), or else one this
// process starts at its first use and stops at its end (tests/support/pg_cluster.sh). Where
// PostgreSQL is not installed, a PostgreSQL run skips every test and says why.
#include <filesystem>
#include <memory>
#include <string>

#include "server/storage.h"

namespace gametest {

bool ServerTestsOnPostgres();
// Set before the first use: a cluster this process starts keeps PostgreSQL's durable defaults
// (for benchmarks; the tests' cluster skips fsync).
extern bool pgClusterDurable;
// Why PostgreSQL cannot be had here, or "" when it can (starts the cluster when needed).
std::string PostgresUnavailable();

// A fresh database on the test cluster, dropped at the end.
class PgDatabase {
public:
    // Created at once, or only named (for a server started before its database exists).
    explicit PgDatabase(bool create = true);
    void Create() const;
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;
    const std::string& Uri() const { return uri_; }
    // Runs SQL on it (for checks and for faults a test sets up); throws when it fails.
    void Exec(const std::string& sql) const;
    // Ends every connection to it, as a restart of the database server would.
    void DropConnections() const;

private:
    std::string name_, uri_;
};

// A test's storage: on PostgreSQL in a fresh database (kept in `db`), else SQLite in dir.
std::unique_ptr<server::Storage> OpenTestStorage(const std::filesystem::path& dir, std::unique_ptr<PgDatabase>& db);

}  // namespace gametest
