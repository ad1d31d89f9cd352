// tavrinhollow-server: the game server (HTTPS; SQLite, or PostgreSQL with --database) and its
// operator commands.
//
//   tavrinhollow-server --port 8443 --data-dir DIR          serve; prints its address first
//   tavrinhollow-server --database postgresql://USER@HOST:PORT/DB --data-dir DIR
//   tavrinhollow-server set-notice --data-dir DIR --language en TEXT
//   tavrinhollow-server add-gift-code --data-dir DIR --code CODE --type normal --gold 50
//   tavrinhollow-server credit-order --data-dir DIR --uid UID --order-id ID --gold 600
//   tavrinhollow-server list-board --data-dir DIR
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <regex>

#include <CLI/CLI.hpp>
#include <httplib.h>

#include "engine/folders.h"
#include "server/body_cipher.h"
#include "server/rules.h"
#include "server/service.h"
#include "server/storage.h"
#include "server/tls.h"

namespace {

constexpr const char* kDatabaseFile = "server.db";
constexpr size_t kMaxRequestBytes = size_t{48} << 20;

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

std::unique_ptr<server::Storage> OpenStorage(const std::filesystem::path& dir) {
    if (!storageChoice.database.empty()) {
        const std::string shown = server::UriWithoutPassword(storageChoice.database);
        if (!storageChoice.serving) return server::OpenPostgresStorage(storageChoice.database, storageChoice.pool, true);
        auto s = server::OpenPostgresStorage(storageChoice.database, storageChoice.pool, false);
        try {
            s->Begin();
            s->Commit();
            std::cerr << "storage: " << shown << " (pool of " << storageChoice.pool << ")" << std::endl;
        } catch (const std::exception& e) {
            std::cerr << e.what() << "; answering busy until it can be reached" << std::endl;
        }
        return s;
    }
    std::filesystem::create_directories(dir);
    return server::OpenSqliteStorage((dir / kDatabaseFile).string());
}

httplib::Server* running = nullptr;
void StopOnSignal(int) {
    if (running) running->stop();
}

int Serve(int port, const std::filesystem::path& dataDir, const std::filesystem::path& assetsDir,
          const std::vector<std::string>& names, bool fixedReply) {
    server::BodyCipher cipher(assetsDir);
    auto storage = OpenStorage(dataDir);
    server::Rules rules(*storage);
    server::Service service(fixedReply ? nullptr : &rules, cipher);
    server::CertificateFiles cert = server::EnsureCertificate(dataDir, names);

    httplib::SSLServer http(cert.cert.c_str(), cert.key.c_str());
    if (!http.is_valid()) {
        std::cerr << "cannot use the certificate in " << dataDir << "\n";
        return 2;
    }
    http.set_payload_max_length(kMaxRequestBytes);
    http.set_read_timeout(30);
    http.set_write_timeout(30);
    // The body is read whole here (the library's own form parsing stops at a few KiB).
    http.Post(server::kEndpointPath,
              [&](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
                  std::string body;
                  read([&](const char* data, size_t n) {
                      body.append(data, n);
                      return body.size() <= kMaxRequestBytes;
                  });
                  std::string line;
                  res.set_content(service.Handle(server::FormField(body, "data"), req.remote_addr, line), "text/plain");
                  std::cerr << line << std::endl;
              });
    const std::string host = "127.0.0.1";
    int bound = port;
    if (port == 0) {
        bound = http.bind_to_any_port(host);
    } else if (!http.bind_to_port(host, port)) {
        bound = -1;
    }
    if (bound <= 0) {
        std::cerr << "cannot listen on " << host << ":" << port << "\n";
        return 2;
    }
    // The first line is the address, for whoever started the server.
    std::cout << "https://" << host << ":" << bound << server::kEndpointPath << std::endl;
    std::cerr << (cert.created ? "created a self-signed certificate: " : "certificate: ") << cert.cert.string()
              << " (trust it in the game with serverCaFile or TH_SERVER_CA)" << std::endl;
    running = &http;
    std::signal(SIGINT, StopOnSignal);
    std::signal(SIGTERM, StopOnSignal);
    http.listen_after_bind();
    running = nullptr;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tavrinhollow-server: the game server"};
    app.require_subcommand(0, 1);
    int port = 8443;
    std::string dataDir = DefaultDataDir().string();
    std::string assetsDir = (eng::Folders::BinaryDir() / "assets").string();
    std::vector<std::string> names{"localhost", "127.0.0.1"};
    bool fixedReply = false;
    app.add_option("--port", port, "Port on 127.0.0.1 (0 picks a free one and prints it)")->check(CLI::Range(0, 65535));
    app.add_option("--data-dir", dataDir, "Folder of the database and the certificate");
    app.add_option("--assets-dir", assetsDir, "The game's staged assets (key settings)");
    app.add_option("--name", names, "Names the self-signed certificate is made for");
    auto addDatabase = [&](CLI::App* cmd) {
        cmd->add_option("--database", storageChoice.database,
                        "A PostgreSQL connection URI (postgresql://USER@HOST:PORT/DB) instead of SQLite in the data folder")
            ->check(CLI::Validator([](std::string& v) {
                return server::IsPostgresUri(v) ? "" : "not a postgresql:// URI";
            }, "URI"));
    };
    addDatabase(&app);
    app.add_option("--database-pool", storageChoice.pool, "Connections to the --database per server process")
        ->check(CLI::Range(1, 1000));
    app.add_flag("--fixed-reply", fixedReply, "Answer every request with an empty answer (measures the bare protocol)");

    auto* notice = app.add_subcommand("set-notice", "Set the notice of a language");
    std::string language = "en", text;
    notice->add_option("--data-dir", dataDir);
    addDatabase(notice);
    notice->add_option("--language", language, "Language code (en, zh, ...)");
    notice->add_option("text", text, "The notice")->required();

    auto* gift = app.add_subcommand("add-gift-code", "Add a gift code");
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
            return std::regex_match(s, std::regex("^\\d{4}-\\d{2}-\\d{2}$")) ? "" : "not YYYY-MM-DD";
        }, "DATE"));

    auto* order = app.add_subcommand("credit-order", "Credit an order to a player");
    std::string uid, orderId;
    int gold = 0, goldExt = 0;
    order->add_option("--data-dir", dataDir);
    addDatabase(order);
    order->add_option("--uid", uid, "The player's identifier")->required();
    order->add_option("--order-id", orderId)->required();
    order->add_option("--gold", gold, "Paid diamonds")->required()->check(CLI::NonNegativeNumber);
    order->add_option("--gold-ext", goldExt, "Bonus diamonds")->check(CLI::NonNegativeNumber);

    auto* board = app.add_subcommand("list-board", "Print the player-against-player board");
    board->add_option("--data-dir", dataDir);
    addDatabase(board);

    CLI11_PARSE(app, argc, argv);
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
            if (!added) {
                std::cerr << "that gift code exists already\n";
                return 1;
            }
            std::cout << "gift code added (" << g.code.size() << " characters, type " << g.type << ")\n";
            return 0;
        }
        if (app.got_subcommand(order)) {
            auto s = OpenStorage(dataDir);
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
            for (const auto& p : server::InTransaction(*s, [&] { return s->Board(1000); }))
                std::cout << ++place << ". number " << p.pid << " uid " << p.uid << " Lv" << p.level << " " << p.name
                          << " wins " << p.wins << " losses " << p.losses << "\n";
            return 0;
        }
        storageChoice.serving = true;
        return Serve(port, dataDir, assetsDir, names, fixedReply);
    } catch (const std::exception& e) {
        std::cerr << "tavrinhollow-server: " << e.what() << "\n";
        return 2;
    }
}
