// The game's client offers the key exchange our server takes, so its handshake takes one
// hello each way (no second hello asked for), whatever the system's OpenSSL settings prefer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/ssl.h>

#include "engine/http_client.h"
#include "engine/http_server.h"
#include "server/tls.h"

TEST(ClientTls, TheGamesHandshakeWithOurGroupsTakesOneClientHello) {
    const auto dir = std::filesystem::temp_directory_path() / ("th-client-tls-" + std::to_string(::getpid()));
    const server::CertificateFiles cert = server::EnsureCertificate(dir, {"127.0.0.1"});

    // One TLS connection answered as our server answers it, counting the client's hellos.
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    ASSERT_EQ(SSL_CTX_set1_groups_list(ctx, eng::kTlsGroups), 1);
    ASSERT_EQ(SSL_CTX_use_certificate_chain_file(ctx, cert.cert.c_str()), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(ctx, cert.key.c_str(), SSL_FILETYPE_PEM), 1);
    std::atomic<int> hellos{0};
    // OpenSSL runs this for each ClientHello, also for one sent after a retry request. It runs on
    // the serving thread, hence the atomic; the success value lets the handshake go on.
    SSL_CTX_set_client_hello_cb(
        ctx, [](SSL*, int*, void* n) { return ++*static_cast<std::atomic<int>*>(n), SSL_CLIENT_HELLO_SUCCESS; }, &hellos);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one and getsockname writes it back for the call.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len);
    std::thread serve([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        std::string got;
        char buf[4096];
        bool ok = SSL_accept(ssl) == 1;
        // The request may come in several reads; the form body is its last part, so its arrival
        // ends the loop.
        for (int n; ok && !got.ends_with("data=x"); got.append(buf, static_cast<size_t>(n)))
            ok = (n = SSL_read(ssl, buf, sizeof buf)) > 0;
        if (ok) {
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            SSL_write(ssl, answer, sizeof answer - 1);
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(fd);
    });

    const std::string saved = eng::HttpSettings::extraCaFile;
    eng::HttpSettings::extraCaFile = cert.ca.string();
    eng::HttpCall call = eng::HttpCall::PostForm({"127.0.0.1", ntohs(at.sin_port)}, "/", {{"data", "x"}});
    while (!call.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const eng::HttpResult r = call.Take();
    // The thread uses ctx, listener and hellos by reference, so it must end before they are
    // released or read.
    serve.join();
    eng::HttpSettings::extraCaFile = saved;
    ::close(listener);
    SSL_CTX_free(ctx);
    std::filesystem::remove_all(dir);

    EXPECT_FALSE(r.transportError) << r.errorText;
    EXPECT_EQ(r.body, "ok");
    EXPECT_EQ(hellos.load(), 1) << "the server had to ask for another key exchange group";
}
