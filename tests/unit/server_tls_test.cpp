// The server's certificates: its authority is made once and kept; the server certificate it
// signs is made for the names asked, kept while they stay, and made anew when they change.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <sstream>

#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "server/tls.h"

namespace {

// Checks server::EnsureCertificate on real files: it is called three times on one folder, first
// empty, then with the same names, then with changed ones. Trusted verifies the results with
// OpenSSL much as a connecting client would, and Read compares file contents between calls.
std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the server certificate in `chain` is trusted by the authority in `ca` for `name`.
bool Trusted(const std::filesystem::path& chain, const std::filesystem::path& ca, const std::string& name) {
    FILE* f = std::fopen(chain.c_str(), "r");
    // Reads just the first certificate in the file, so the server's own must come first.
    X509* leaf = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    X509_STORE* store = X509_STORE_new();
    X509_STORE_load_file(store, ca.c_str());
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    // No intermediate certificates are given, so the authority must have signed the leaf directly.
    X509_STORE_CTX_init(ctx, store, leaf, nullptr);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    // A leading digit and a dot mean an address, which is matched against the certificate's IP
    // entries; "localhost" is matched as a host name.
    if (name.find('.') != std::string::npos && std::isdigit(static_cast<unsigned char>(name[0])))
        X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str());
    else
        X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size());
    const bool ok = X509_verify_cert(ctx) == 1;
    // The context refers to the store and the leaf, so it is freed before them.
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    X509_free(leaf);
    return ok;
}

}  // namespace

TEST(ServerCertificates, TheAuthorityIsKeptAndTheServerCertificateFollowsTheNames) {
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("th-tls-" + std::to_string(rd()) + std::to_string(rd()));
    auto files = server::EnsureCertificate(dir, {"localhost", "127.0.0.1"});
    EXPECT_TRUE(files.created);
    EXPECT_TRUE(files.renewed);
    EXPECT_EQ(files.ca, dir / "cert.pem");
    EXPECT_TRUE(Trusted(files.cert, files.ca, "localhost"));
    EXPECT_TRUE(Trusted(files.cert, files.ca, "127.0.0.1"));
    EXPECT_FALSE(Trusted(files.cert, files.ca, "hollow.example"));
    // All four files, certificates as well as keys, are readable and writable by their owner
    // alone.
    for (const auto& f : {files.cert, files.key, files.ca, dir / "key.pem"}) {
        struct stat st{};
        ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
    const std::string authority = Read(files.ca), leaf = Read(files.cert);

    auto again = server::EnsureCertificate(dir, {"localhost", "127.0.0.1"});
    EXPECT_FALSE(again.created);
    EXPECT_FALSE(again.renewed);
    // Equal bytes prove the file was kept; a new certificate for the same names would pass Trusted
    // too.
    EXPECT_EQ(Read(again.cert), leaf);

    auto named = server::EnsureCertificate(dir, {"hollow.example", "127.0.0.1"});
    EXPECT_FALSE(named.created) << "players keep trusting the same authority";
    EXPECT_TRUE(named.renewed);
    EXPECT_EQ(Read(named.ca), authority);
    EXPECT_TRUE(Trusted(named.cert, named.ca, "hollow.example"));
    // The new certificate replaces the old names instead of adding to them.
    EXPECT_FALSE(Trusted(named.cert, named.ca, "localhost"));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
