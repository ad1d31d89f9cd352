/*
 * Builds an EC key and a self-signed X.509 certificate with OpenSSL and stores both as PEM files.
 * EnsureCertificate returns at once when both files exist; otherwise it fills in and signs the
 * certificate in memory, and touches the folder only after signing has succeeded. Check turns a
 * failed step into an exception, while the unique_ptr aliases release the key and certificate on
 * every way out.
 */
#include "server/tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace server {

namespace {

constexpr long kValidDays = 825;

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificate: ") + what);
}

bool IsIp(const std::string& name) {
    unsigned char buf[16];
    return inet_pton(AF_INET, name.c_str(), buf) == 1 || inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

// The certificate is passed as both issuer and subject. The "hash" key identifier is computed from
// its public key, so X509_set_pubkey must have run before. X509_add_ext stores a copy, so ext is
// freed here.
void AddExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Opens a file for writing with the given mode (a fresh file: any old one is replaced).
FILE* OpenPrivate(const std::filesystem::path& file, mode_t mode) {
    ::unlink(file.c_str());
    // O_EXCL makes the open fail if the name exists again after the unlink, so the mode applies to
    // a newly created file and not to one with older permissions.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    Check(fd >= 0, "cannot write the certificate files");
    FILE* f = ::fdopen(fd, "w");
    // A failed fdopen leaves the descriptor open, so it is closed before Check throws.
    if (!f) ::close(fd);
    Check(f != nullptr, "cannot write the certificate files");
    return f;
}

}  // namespace

// When both files exist, names is ignored: a changed list takes effect only once one of them is
// gone.
CertificateFiles EnsureCertificate(const std::filesystem::path& dir, const std::vector<std::string>& names) {
    CertificateFiles files{dir / "cert.pem", dir / "key.pem", false};
    if (std::filesystem::exists(files.cert) && std::filesystem::exists(files.key)) return files;
    Check(!names.empty(), "no name to make it for");

    PKey key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key generation");
    Cert cert(X509_new());
    Check(cert != nullptr, "out of memory");
    // The field counts from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    Check(RAND_bytes(serial, sizeof serial) == 1, "random serial");
    // At most 127 bits remain, so the DER integer needs no extra leading zero byte: 0xff becomes
    // 0x7f.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidDays * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(names[0].c_str()),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("tavrinhollow-server (self-signed)"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), subject);
    std::string san;
    for (const std::string& n : names) san += (san.empty() ? "" : ",") + std::string(IsIp(n) ? "IP:" : "DNS:") + n;
    AddExtension(cert.get(), NID_subject_alt_name, san);
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), NID_subject_key_identifier, "hash");
    Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

    std::filesystem::create_directories(dir);
    FILE* k = OpenPrivate(files.key, 0600);
    bool ok = PEM_write_PrivateKey(k, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose stands first so that it runs even after a failed write; it also reports errors that
    // appear only on flushing, such as a full disk.
    ok = std::fclose(k) == 0 && ok;
    Check(ok, "cannot write the key");
    FILE* c = OpenPrivate(files.cert, 0644);
    ok = PEM_write_X509(c, cert.get()) == 1;
    ok = std::fclose(c) == 0 && ok;
    Check(ok, "cannot write the certificate");
    files.created = true;
    return files;
}

}  // namespace server
