// tavrinhollow-server: the game server (HTTPS; SQLite, or PostgreSQL with --database) and its
// operator commands.
//
//   tavrinhollow-server --port 8443 --data-dir DIR          serve; prints its address first
//   tavrinhollow-server --database postgresql://USER@HOST:PORT/DB --data-dir DIR
//   tavrinhollow-server set-notice --data-dir DIR --language en TEXT
//   tavrinhollow-server add-gift-code --data-dir DIR --code CODE --type normal --gold 50
//   tavrinhollow-server credit-order --data-dir DIR --uid UID --order-id ID --gold 600
//   tavrinhollow-server list-board --data-dir DIR
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <regex>

#include <CLI/CLI.hpp>

#include "engine/folders.h"
#include "server/body_cipher.h"
#include "server/endpoint.h"
#include "server/rules.h"
#include "server/service.h"
#include "server/storage.h"
#include "server/tls.h"

namespace {

// The server and the operator commands build the path from this one name, so with the same data
// folder they work on the same SQLite file.
constexpr const char* kDatabaseFile = "server.db";

// A non-empty XDG_DATA_HOME wins, then .local/share under HOME, then the current folder. With only
// HOME=/srv/play set, the result is /srv/play/.local/share/tavrinhollow-server.
std::filesystem::path DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = xdg && *xdg ? xdg : (home ? std::filesystem::path(home) / ".local/share" : ".");
    return base / "tavrinhollow-server";
}

// The storage the flags chose: PostgreSQL for --database, else SQLite in the data folder.
struct StorageChoice {
    std::string database;  // a postgresql:// URI, or empty
    int pool = 10;         // connections per server process
    bool serving = false;  // the server waits for an unreachable database; a command does not
} storageChoice;

// Used by both the server and the commands; it reads the choice the parser wrote, so it must run
// after the parse. Callers own the storage they get back.
std::unique_ptr<server::Storage> OpenStorage(const std::filesystem::path& dir) {
    if (!storageChoice.database.empty()) {
        // The address is printed to standard error below, so the password is taken out first.
        const std::string shown = server::UriWithoutPassword(storageChoice.database);
        if (!storageChoice.serving) return server::OpenPostgresStorage(storageChoice.database, storageChoice.pool, true);
        auto s = server::OpenPostgresStorage(storageChoice.database, storageChoice.pool, false);
        try {
            // An empty transaction serves as a probe. Its failure is only reported: the storage is
            // returned either way, so the server starts even while the database is down.
            s->Begin();
            s->Commit();
            std::cerr << "storage: " << shown << " (pool of " << storageChoice.pool << ")" << std::endl;
        } catch (const std::exception& e) {
            std::cerr << e.what() << "; answering busy until it can be reached" << std::endl;
        }
        return s;
    }
    // SQLite creates a missing file but not the folders above it. An existing folder is no error.
    std::filesystem::create_directories(dir);
    return server::OpenSqliteStorage((dir / kDatabaseFile).string());
}

// How the server listens and what it takes (flags of the serve command).
struct ServeOptions {
    // Starts from the endpoint's defaults, and the flags write directly into it, so a limit that
    // is not given keeps its default.
    eng::HttpServerOptions http = server::EndpointDefaults();
    std::string listen = "127.0.0.1";
    // Held as seconds in a double so that fractions can be given; Serve converts them to
    // milliseconds.
    double requestDeadline = 10, idleTimeout = 15;  // seconds, copied into http.limits
};

// Builds the service, listens, and blocks until a stop signal; returns 0 after one and 2 when the
// port cannot be opened, while exceptions go up to main. The locals lean on those declared before
// them, the endpoint server on the service and the service on the rules, so their order matters:
// destruction runs backwards and the endpoint server goes first. The options are taken by value
// because they are completed here.
int Serve(ServeOptions so, const std::filesystem::path& dataDir, const std::filesystem::path& assetsDir,
          const std::vector<std::string>& names, bool fixedReply) {
    server::BodyCipher cipher(assetsDir);
    auto storage = OpenStorage(dataDir);
    server::Rules rules(*storage);
    // A null rules pointer is how the fixed reply mode is passed on. The storage is opened in that
    // mode too.
    server::Service service(fixedReply ? nullptr : &rules, cipher);
    server::CertificateFiles cert = server::EnsureCertificate(dataDir, names);

    eng::HttpServerOptions& o = so.http;
    o.addresses = {so.listen};
    // The cast drops what is left below a millisecond: 2.5 seconds gives 2500 ms, and 0.0015 gives
    // 1 ms.
    o.limits.requestDeadline = std::chrono::milliseconds(static_cast<long>(so.requestDeadline * 1000));
    o.limits.idleTimeout = std::chrono::milliseconds(static_cast<long>(so.idleTimeout * 1000));
    o.certFile = cert.cert.string();
    o.keyFile = cert.key.string();
    // Lines may come from several server threads at once, and the lock keeps each one whole. The
    // mutex is declared before the server so that it outlives the callback that uses it.
    std::mutex logMutex;
    auto http = server::MakeEndpointServer(o, service, [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        std::cerr << line << std::endl;
    });

    // SIGINT and SIGTERM are taken by this thread alone (the server's threads inherit the mask).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before Start, since a thread takes its mask from the one that creates it; a
    // thread with these signals unblocked could receive one and end the process by the default
    // action. A signal that arrives while the server is starting stays pending until sigwait takes
    // it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::string error;
    if (!http->Start(&error)) {
        std::cerr << "cannot listen on " << so.listen << ":" << o.port << ": " << error << "\n";
        return 2;
    }
    const std::string host = so.listen.find(':') != std::string::npos ? "[" + so.listen + "]" : so.listen;
    // The first line is the address, for whoever started the server.
    std::cout << "https://" << host << ":" << http->Port() << server::kEndpointPath << std::endl;
    // Goes to standard error so that standard output starts with the address alone.
    std::cerr << (cert.created ? "created a self-signed certificate: " : "certificate: ") << cert.cert.string()
              << " (trust it in the game with serverCaFile or TH_SERVER_CA)" << std::endl;
    int signal = 0;
    // Sleeps here for the server's whole life. The signals must be blocked for sigwait to collect
    // them, which the mask above sees to.
    sigwait(&stopSignals, &signal);
    http->Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tavrinhollow-server: the game server"};
    // No command at all means serve, and two in one call are refused.
    app.require_subcommand(0, 1);
    ServeOptions serve;
    // The values given here are the defaults: the parser overwrites a variable only when its flag
    // is on the command line.
    std::string dataDir = DefaultDataDir().string();
    std::string assetsDir = (eng::Folders::BinaryDir() / "assets").string();
    std::vector<std::string> names{"localhost", "127.0.0.1"};
    bool fixedReply = false;
    app.add_option("--port", serve.http.port, "Port to listen on (0 picks a free one and prints it)")->check(CLI::Range(0, 65535));
    app.add_option("--listen", serve.listen, "Address to listen on (127.0.0.1; :: or 0.0.0.0 for every address)");
    app.add_option("--request-deadline", serve.requestDeadline,
                   "Seconds for a whole request: TLS handshake, request line, headers and body")
        ->check(CLI::PositiveNumber);
    app.add_option("--idle-timeout", serve.idleTimeout, "Seconds a kept-alive connection may wait for its next request")
        ->check(CLI::PositiveNumber);
    app.add_option("--max-connections", serve.http.limits.maxConnections, "Connections open at once, in all")
        ->check(CLI::PositiveNumber);
    // Has no positive check like its neighbours, because 0 is a meaningful value here.
    app.add_option("--max-per-source", serve.http.limits.maxPerSource, "Connections open at once from one address (0: no limit)");
    app.add_option("--max-headers", serve.http.limits.maxHeaders, "Header fields of a request (beyond: 431)")
        ->check(CLI::PositiveNumber);
    // The upper bound, 1 << 20, is 1048576 bytes.
    app.add_option("--max-header-bytes", serve.http.limits.maxHeaderBytes, "Bytes of a request line and its headers (beyond: 431)")
        ->check(CLI::Range(1024, 1 << 20));
    app.add_option("--max-body-bytes", serve.http.limits.maxBodyBytes, "Bytes of a request body (beyond: 413)")
        ->check(CLI::PositiveNumber);
    app.add_option("--backlog", serve.http.limits.backlog, "Connections the system queues before they are accepted")
        ->check(CLI::Range(1, 65535));
    app.add_option("--io-threads", serve.http.ioThreads, "Threads that run the connections")->check(CLI::Range(1, 64));
    app.add_option("--workers", serve.http.workers, "Threads that answer requests")->check(CLI::Range(1, 256));
    app.add_option("--max-queued", serve.http.maxQueued, "Requests waiting for a worker (beyond: 503)")
        ->check(CLI::PositiveNumber);
    app.add_option("--data-dir", dataDir, "Folder of the database and the certificate");
    app.add_option("--assets-dir", assetsDir, "The game's staged assets (key settings)");
    app.add_option("--name", names, "Names the self-signed certificate is made for");
    // Each command gets its own --database, so it can be written after the command's name. All of
    // them write to the same storageChoice, which is what OpenStorage reads.
    auto addDatabase = [&](CLI::App* cmd) {
        cmd->add_option("--database", storageChoice.database,
                        "A PostgreSQL connection URI (postgresql://USER@HOST:PORT/DB) instead of SQLite in the data folder")
            ->check(CLI::Validator([](std::string& v) {
                // A CLI11 validator accepts with an empty string; any other text is the error
                // shown to the user.
                return server::IsPostgresUri(v) ? "" : "not a postgresql:// URI";
            }, "URI"));
    };
    addDatabase(&app);
    app.add_option("--database-pool", storageChoice.pool, "Connections to the --database per server process")
        ->check(CLI::Range(1, 1000));
    app.add_flag("--fixed-reply", fixedReply, "Answer every request with an empty answer (measures the bare protocol)");

    auto* notice = app.add_subcommand("set-notice", "Set the notice of a language");
    std::string language = "en", text;
    // Bound to the same variable as the server's own flag, so the default folder applies to the
    // commands as well.
    notice->add_option("--data-dir", dataDir);
    addDatabase(notice);
    notice->add_option("--language", language, "Language code (en, zh, ...)");
    notice->add_option("text", text, "The notice")->required();

    auto* gift = app.add_subcommand("add-gift-code", "Add a gift code");
    // The options below write straight into this record, which is later handed to the storage as
    // it is; fields without a flag keep the record's own defaults.
    server::GiftCode g;
    gift->add_option("--data-dir", dataDir);
    addDatabase(gift);
    gift->add_option("--code", g.code)->required();
    gift->add_option("--type", g.type)->required()->check(CLI::IsMember({"normal", "vip", "ad", "item", "mission"}));
    gift->add_option("--gold", g.gameGold, "Diamonds (or mission points)")->check(CLI::NonNegativeNumber);
    gift->add_option("--gold-ext", g.gameGoldExt, "Bonus diamonds (vip, ad)")->check(CLI::NonNegativeNumber);
    gift->add_option("--item-id", g.itemId)->check(CLI::NonNegativeNumber);
    gift->add_option("--item-count", g.itemCount)->check(CLI::NonNegativeNumber);
    gift->add_option("--uses", g.useLimit, "How many players may use it")->check(CLI::PositiveNumber);
    gift->add_option("--until", g.endDate, "Last day it works (YYYY-MM-DD, UTC)")
        ->check(CLI::Validator([](std::string& s) {
            // The text must be four, two and two digits joined by dashes, so 2030-1-5 is refused
            // and 2030-01-05 accepted.
            return std::regex_match(s, std::regex("^\\d{4}-\\d{2}-\\d{2}$")) ? "" : "not YYYY-MM-DD";
        }, "DATE"));

    auto* order = app.add_subcommand("credit-order", "Credit an order to a player");
    std::string uid, orderId;
    int gold = 0, goldExt = 0;
    order->add_option("--data-dir", dataDir);
    addDatabase(order);
    order->add_option("--uid", uid, "The player's identifier")->required();
    order->add_option("--order-id", orderId)->required();
    // Must be given, though 0 is allowed, unlike the bonus, which is 0 when left out.
    order->add_option("--gold", gold, "Paid diamonds")->required()->check(CLI::NonNegativeNumber);
    order->add_option("--gold-ext", goldExt, "Bonus diamonds")->check(CLI::NonNegativeNumber);

    auto* board = app.add_subcommand("list-board", "Print the player-against-player board");
    board->add_option("--data-dir", dataDir);
    addDatabase(board);

    // On --help or a bad flag this macro prints the text and returns from main with CLI11's own
    // status, before any storage is opened.
    CLI11_PARSE(app, argc, argv);
    // Whatever standard exception the commands or the server throw ends in one line on standard
    // error and status 2.
    try {
        if (app.got_subcommand(notice)) {
            auto s = OpenStorage(dataDir);
            server::InTransaction(*s, [&] { s->SetNotice(language, text); });
            std::cout << "notice set for " << language << "\n";
            return 0;
        }
        if (app.got_subcommand(gift)) {
            auto s = OpenStorage(dataDir);
            bool added = server::InTransaction(*s, [&] { return s->AddGiftCode(g); });
            // A code that exists already gives 1, which lets a calling script tell it from the 2
            // of a real error.
            if (!added) {
                std::cerr << "that gift code exists already\n";
                return 1;
            }
            // Only the length of the code is printed, not the code, so it does not end up in
            // captured output: a code of eight letters shows as 8 characters.
            std::cout << "gift code added (" << g.code.size() << " characters, type " << g.type << ")\n";
            return 0;
        }
        if (app.got_subcommand(order)) {
            auto s = OpenStorage(dataDir);
            // The order id is what marks a repeat: running the command again with the same id
            // reports it and returns 1 in place of a second success message.
            bool added = server::InTransaction(*s, [&] { return s->AddOrder(orderId, uid, gold, goldExt); });
            if (!added) {
                std::cerr << "that order id exists already\n";
                return 1;
            }
            std::cout << "order " << orderId << " credited to " << uid << "\n";
            return 0;
        }
        if (app.got_subcommand(board)) {
            auto s = OpenStorage(dataDir);
            int place = 0;
            // The range expression is evaluated once, so the board is fetched before the first
            // line is printed. It asks for 1000 entries, and the places are simply counted from 1
            // in the order they come back.
            for (const auto& p : server::InTransaction(*s, [&] { return s->Board(1000); }))
                std::cout << ++place << ". number " << p.pid << " uid " << p.uid << " Lv" << p.level << " " << p.name
                          << " wins " << p.wins << " losses " << p.losses << "\n";
            return 0;
        }
        // Set only once no command was found, and before Serve opens the storage, because this is
        // what makes OpenStorage carry on with an unreachable database.
        storageChoice.serving = true;
        return Serve(serve, dataDir, assetsDir, names, fixedReply);
    } catch (const std::exception& e) {
        std::cerr << "tavrinhollow-server: " << e.what() << "\n";
        return 2;
    }
}
