// The game server's transport under cheap attacks, on the real binary over loopback: idle and
// dripping connections, a million headers, a compressed body, a body over the limit, too many
// connections from one address, and kept-alive requests. Each attack is bounded in count and
// time; the attackers use their own loopback addresses (127.0.1.x), the player 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <openssl/ssl.h>

#include "engine/crypto.h"
#include "server/service.h"
#include "tests/support/server_process.h"

using gametest::ServerProcess;
using Clock = std::chrono::steady_clock;

namespace {

// A TCP connection to the server from a chosen loopback address (-1 when refused).
int Connect(int port, const std::string& from) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// True when the server closed the connection within `ms` (nothing more to read).
bool ClosedWithin(int s, int ms) {
    pollfd p{s, POLLIN, 0};
    char buf[256];
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        if (::poll(&p, 1, std::max(left, 1)) <= 0) return false;
        if (::recv(s, buf, sizeof buf, MSG_DONTWAIT) <= 0) return true;
    }
    return false;
}

// The game's own request: a notice, encrypted as the game sends it.
std::string NoticeForm() {
    return gametest::GameForm({{"code", 1}, {"uid", "u1"}, {"platform", "linux"}, {"languageCode", "en"}});
}

// A player's request on a new connection, as the game makes it; the status (0: no answer)
// and its time.
int PlayerRequest(const ServerProcess& server, double* seconds = nullptr, int timeoutSeconds = 1) {
    const auto start = Clock::now();
    auto c = server.Client();
    c->set_connection_timeout(timeoutSeconds, 0);
    c->set_read_timeout(timeoutSeconds, 0);
    c->set_write_timeout(timeoutSeconds, 0);
    auto r = c->Post(server::kEndpointPath, NoticeForm(), "application/x-www-form-urlencoded");
    if (seconds) *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r ? r->status : 0;
}

// A raw TLS connection for requests the game's client would never send.
class RawTls {
public:
    // groups: the key exchange curves offered, in order (the system's when empty).
    RawTls(int port, const std::string& from, const char* groups = nullptr) : fd_(Connect(port, from)) {
        ctx_ = SSL_CTX_new(TLS_client_method());
        if (groups) SSL_CTX_set1_groups_list(ctx_, groups);
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        ok_ = fd_ >= 0 && SSL_connect(ssl_) == 1;
    }
    ~RawTls() {
        SSL_free(ssl_);
        SSL_CTX_free(ctx_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return ok_; }
    int Group() const { return SSL_get_negotiated_group(ssl_); }
    // Certificates the server showed.
    int Certificates() const {
        STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl_);
        return chain ? sk_X509_num(chain) : 0;
    }
    bool Write(const std::string& bytes) { return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0; }
    // Something came back (the socket is readable).
    bool Answered(int ms = 0) const {
        pollfd p{fd_, POLLIN, 0};
        return SSL_pending(ssl_) > 0 || ::poll(&p, 1, ms) > 0;
    }
    // The answer's status line ("" when none came within 5 s).
    std::string StatusLine() {
        std::string got;
        char buf[1024];
        while (got.find("\r\n") == std::string::npos && Answered(5000)) {
            const int n = SSL_read(ssl_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got.substr(0, got.find("\r\n"));
    }

private:
    int fd_;
    SSL_CTX* ctx_;
    SSL* ssl_;
    bool ok_ = false;
};

std::string RequestHead() {
    return std::string("POST ") + server::kEndpointPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           "Content-Type: application/x-www-form-urlencoded\r\n";
}

}  // namespace

// 40 idle connections and 300 that drip a TLS handshake a byte at a time hold no worker: a
// player's request on a new connection is answered within a second, again and again.
TEST(ServerTransport, IdleAndDrippingConnectionsDoNotStopOthers) {
    ServerProcess server;
    std::vector<int> idle, drip;
    for (int i = 0; i < 40; ++i) idle.push_back(Connect(server.Port(), "127.0.1.1"));
    for (int i = 0; i < 300; ++i) {
        drip.push_back(Connect(server.Port(), "127.0.1." + std::to_string(10 + i / 50)));
        // A handshake record that says 16 KiB follow: the server waits for them.
        const unsigned char head[] = {0x16, 0x03, 0x01, 0x40, 0x00};
        ::send(drip.back(), head, sizeof head, MSG_NOSIGNAL);
    }
    for (int s : idle) ASSERT_GE(s, 0);
    for (int s : drip) ASSERT_GE(s, 0);
    std::atomic<bool> stop{false};
    std::thread dripper([&] {
        const char zero = 0;
        for (int round = 0; round < 40 && !stop; ++round) {
            for (int s : drip) ::send(s, &zero, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 5; ++i) {
        double seconds = 0;
        EXPECT_EQ(PlayerRequest(server, &seconds), 200) << "request " << i;
        EXPECT_LT(seconds, 1.0) << "request " << i;
    }
    stop = true;
    dripper.join();
    for (int s : idle) ::close(s);
    for (int s : drip) ::close(s);
}

// A request must be whole by its deadline (handshake, headers and body): a dripping one is cut.
TEST(ServerTransport, ASlowRequestIsCutAtItsDeadline) {
    ServerProcess server({"--request-deadline", "1.5"});
    RawTls slow(server.Port(), "127.0.1.2");
    ASSERT_TRUE(slow.Ok());
    ASSERT_TRUE(slow.Write(RequestHead()));
    const auto start = Clock::now();
    bool cut = false;
    for (int i = 0; i < 40 && !cut; ++i) {
        cut = !slow.Write("X-Drip: 1\r\n") || slow.Answered(100);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(cut);
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(PlayerRequest(server), 200);
}

// A million header fields: refused with 431 after the first 64, the connection closed, and
// the server's memory back where it was.
TEST(ServerTransport, AMillionHeadersAreRefusedAndTheMemoryGivenBack) {
    ServerProcess server;
    ASSERT_EQ(PlayerRequest(server, nullptr, 5), 200);
    const long before = gametest::ProcessStatusKiB(server.Pid(), "VmRSS");
    std::vector<std::string> statuses(4);
    std::vector<std::thread> attackers;
    for (int a = 0; a < 4; ++a)
        attackers.emplace_back([&, a] {
            RawTls t(server.Port(), "127.0.1.3");
            if (!t.Ok()) {
                statuses[a] = "no TLS connection";
                return;
            }
            std::string chunk;
            for (int i = 0; i < 1024; ++i) chunk += "X-A: b\r\n";
            bool sent = t.Write(RequestHead());
            // 1,048,576 fields in 1024 chunks, until the server answers.
            for (int c = 0; c < 1024 && sent && !t.Answered(); ++c) sent = t.Write(chunk);
            statuses[a] = t.StatusLine();
        });
    for (auto& t : attackers) t.join();
    for (const auto& s : statuses) EXPECT_EQ(s, "HTTP/1.1 431 Request Header Fields Too Large");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long after = gametest::ProcessStatusKiB(server.Pid(), "VmRSS");
    EXPECT_LT(after - before, 16 * 1024) << "RSS before " << before << " KiB, after " << after << " KiB";
    EXPECT_EQ(PlayerRequest(server), 200);
}

// One header line longer than the header block may be: 431 as well.
TEST(ServerTransport, AHugeHeaderIsRefused) {
    ServerProcess server;
    RawTls t(server.Port(), "127.0.1.4");
    ASSERT_TRUE(t.Ok());
    ASSERT_TRUE(t.Write(RequestHead() + "X-Big: " + std::string(20000, 'a') + "\r\n\r\n"));
    EXPECT_EQ(t.StatusLine(), "HTTP/1.1 431 Request Header Fields Too Large");
}

// The game never compresses its requests: a gzip body is refused before it is read.
TEST(ServerTransport, ACompressedBodyIsRefused) {
    ServerProcess server;
    std::string gzip;
    httplib::detail::gzip_compressor z;
    const std::string plain = NoticeForm() + std::string(1 << 20, '&');
    z.compress(plain.data(), plain.size(), true, [&](const char* d, size_t n) {
        gzip.append(d, n);
        return true;
    });
    RawTls t(server.Port(), "127.0.1.5");
    ASSERT_TRUE(t.Ok());
    ASSERT_TRUE(t.Write(RequestHead() + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(gzip.size()) +
                        "\r\n\r\n" + gzip));
    EXPECT_EQ(t.StatusLine(), "HTTP/1.1 415 Unsupported Media Type");
}

// A body over the limit (about 20 MiB) is refused from its announced length, unread.
TEST(ServerTransport, ABodyOverTheLimitIsRefused) {
    ServerProcess server;
    RawTls t(server.Port(), "127.0.1.6");
    ASSERT_TRUE(t.Ok());
    ASSERT_TRUE(t.Write(RequestHead() + "Content-Length: " + std::to_string(24 << 20) + "\r\n\r\ndata="));
    EXPECT_EQ(t.StatusLine(), "HTTP/1.1 413 Payload Too Large");
}

// One address may hold 64 connections at once; beyond that a new one is closed at once, while
// other addresses are served.
TEST(ServerTransport, ConnectionsPerAddressAreBounded) {
    ServerProcess server;
    std::vector<int> held;
    for (int i = 0; i < 80; ++i) held.push_back(Connect(server.Port(), "127.0.1.7"));
    int closed = 0;
    for (int s : held) closed += s < 0 || ClosedWithin(s, 50);
    EXPECT_EQ(closed, 16);
    EXPECT_EQ(PlayerRequest(server), 200);
    for (int s : held)
        if (s >= 0) ::close(s);
}

// Requests on one kept-alive connection (a proxy in front) answer at once: one write each, no
// delayed acknowledgement to wait for.
TEST(ServerTransport, KeptAliveRequestsAreQuick) {
    ServerProcess server;
    auto c = server.Client();
    c->set_keep_alive(true);
    c->set_read_timeout(5, 0);
    ASSERT_TRUE(c->Post(server::kEndpointPath, NoticeForm(), "application/x-www-form-urlencoded"));
    const auto start = Clock::now();
    for (int i = 0; i < 50; ++i) {
        auto r = c->Post(server::kEndpointPath, NoticeForm(), "application/x-www-form-urlencoded");
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Connection"), "keep-alive");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(seconds, 1.0) << "50 kept-alive requests";
}

// The key exchange is on X25519 or P-256 alone: a client that offers P-384 first (as some
// systems' OpenSSL settings make it) is asked for X25519; one with P-384 only is refused. The
// server shows its own certificate alone, not the authority the players trust.
TEST(ServerTransport, TheHandshakeIsCheap) {
    ServerProcess server;
    const struct {
        const char* groups;
        bool ok;
        int group;
    } cases[] = {{"X25519", true, NID_X25519},
                 {"P-384:X25519:P-256", true, NID_X25519},
                 {"P-384:P-256", true, NID_X9_62_prime256v1},
                 {"P-384:P-521", false, 0}};
    for (const auto& c : cases) {
        RawTls t(server.Port(), "127.0.1.9", c.groups);
        EXPECT_EQ(t.Ok(), c.ok) << c.groups;
        if (c.ok) {
            EXPECT_EQ(t.Group(), c.group) << c.groups;
            EXPECT_EQ(t.Certificates(), 1) << c.groups;
        }
    }
    EXPECT_EQ(PlayerRequest(server), 200);
}

// The largest backup (two saves of 4 MiB, about 11 MiB in its form) is read in many turns and
// comes back whole.
TEST(ServerTransport, TheLargestBackupComesBackWhole) {
    ServerProcess server;
    std::vector<uint8_t> bytes(size_t{4} << 20);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    const std::string save = eng::crypto::Base64Encode(bytes);
    bytes[0] ^= 1;
    const std::string valid = eng::crypto::Base64Encode(bytes);
    const nlohmann::ordered_json account = {{"uid", "0a1b2c3d4e"}, {"account", "bigsave1"}, {"password", "abc123"}};
    auto with = [&](nlohmann::ordered_json j) {
        j.update(account);
        return j;
    };
    ASSERT_EQ(server.Ask(with({{"code", 5}}))["result"], "");
    const auto backup = server.Ask(with({{"code", 6}, {"level", 50}, {"vipLevel", 3}, {"gold", 1}, {"goldPay", 0},
                                         {"goldAd", 0}, {"goldExchange", 0}, {"goldAh", 0}, {"db", save},
                                         {"validDb", valid}}));
    ASSERT_TRUE(backup.is_object());
    EXPECT_EQ(backup["result"], "");
    const auto restore = server.Ask(with({{"code", 7}}));
    ASSERT_TRUE(restore.is_object());
    EXPECT_TRUE(restore["db"] == save) << "the save came back changed";
    EXPECT_TRUE(restore["validDb"] == valid);
}
