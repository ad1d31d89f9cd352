/*
 * Provides server tests with SQLite storage or a randomly named PostgreSQL database. One Cluster
 * per process is set up at first use and keeps any failure as text, which PostgresUnavailable
 * returns and PgDatabase's constructor throws. Creating, dropping and disconnecting a database go
 * through the cluster's URI, while Exec connects to the database itself.
 */
#include "tests/support/test_database.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>

namespace gametest {

bool pgClusterDurable = false;

namespace {

// For key "uri" the line "uri=abc" gives "abc". A missing file, a missing key and an empty value
// all give "".
std::string StateValue(const std::filesystem::path& state, const std::string& key) {
    std::ifstream in(state);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// The cluster: the shared one, or one of this process's own.
struct Cluster {
    std::filesystem::path state;
    bool own = false;
    std::string uri, unavailable;

    Cluster() {
        const char* shared = std::getenv("TH_TEST_PG_STATE");
        if (shared && *shared) {
            state = shared;
        } else {
            std::random_device rd;
            state = std::filesystem::temp_directory_path() / ("th-pg-state-" + std::to_string(rd()));
            own = true;
            // pgClusterDurable is read here, once, so setting it after the first use has no
            // effect. The script's output goes to standard error.
            const std::string cmd = "bash '" + std::string(TH_SOURCE_DIR) + "/tests/support/pg_cluster.sh' start '" +
                                    state.string() + "'" + (pgClusterDurable ? " --durable" : "") + " >&2";
            if (std::system(cmd.c_str()) != 0) unavailable = "the test cluster did not start (see above)";
        }
        if (unavailable.empty()) {
            // A reason recorded in the state file is reported ahead of a missing uri.
            if (!std::filesystem::exists(state))
                unavailable = "no cluster state at " + state.string();
            else if (std::string why = StateValue(state, "unavailable"); !why.empty())
                unavailable = why;
            else if ((uri = StateValue(state, "uri")).empty())
                unavailable = "the cluster state names no uri";
        }
    }
    // A shared cluster is left running for its other users.
    ~Cluster() {
        if (own) {
            const std::string cmd = "bash '" + std::string(TH_SOURCE_DIR) + "/tests/support/pg_cluster.sh' stop '" +
                                    state.string() + "'";
            [[maybe_unused]] int rc = std::system(cmd.c_str());
        }
    }
};

// A PgDatabase calls this while being constructed, so the cluster is complete first and, even for
// static databases, destroyed last.
Cluster& TheCluster() {
    static Cluster c;
    return c;
}

void RunSql(const std::string& uri, const std::string& sql) {
    PGconn* c = PQconnectdb(uri.c_str());
    std::string why;
    if (PQstatus(c) != CONNECTION_OK) {
        // The message is copied because PQfinish and PQclear free libpq's text; throwing waits
        // until both are done.
        why = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) why = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(c);
    if (!why.empty()) throw std::runtime_error("test database: " + sql + ": " + why);
}

}  // namespace

bool ServerTestsOnPostgres() {
    const char* e = std::getenv("TH_TEST_ENGINE");
    return e && std::string(e) == "postgresql";
}

std::string PostgresUnavailable() { return TheCluster().unavailable; }

PgDatabase::PgDatabase(bool create) {
    Cluster& c = TheCluster();
    if (!c.unavailable.empty()) throw std::runtime_error("PostgreSQL: " + c.unavailable);
    std::random_device rd;
    name_ = "th_test_" + std::to_string(rd()) + "_" + std::to_string(rd());
    uri_ = c.uri.substr(0, c.uri.rfind('/') + 1) + name_;
    if (create) Create();
}

void PgDatabase::Create() const { RunSql(TheCluster().uri, "CREATE DATABASE " + name_); }

void PgDatabase::DropConnections() const {
    // Sent over the cluster's URI, so the query does not end its own connection.
    RunSql(TheCluster().uri, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name_ + "'");
}

PgDatabase::~PgDatabase() {
    try {
        // IF EXISTS covers a database that was named but not created; FORCE ends connections that
        // would otherwise make the drop fail. Errors are swallowed because a destructor must not
        // throw.
        RunSql(TheCluster().uri, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception&) {
    }
}

void PgDatabase::Exec(const std::string& sql) const { RunSql(uri_, sql); }

// On PostgreSQL, db must outlive the returned storage, since destroying it drops the database. On
// SQLite, db is left untouched.
std::unique_ptr<server::Storage> OpenTestStorage(const std::filesystem::path& dir, std::unique_ptr<PgDatabase>& db) {
    if (!ServerTestsOnPostgres()) return server::OpenSqliteStorage((dir / "server.db").string());
    db = std::make_unique<PgDatabase>();
    return server::OpenPostgresStorage(db->Uri(), 4, true);
}

}  // namespace gametest
