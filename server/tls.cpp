/*
 * Keeps a small certificate authority and a server certificate signed by it in one directory,
 * reusing what is on disk while it still serves. EnsureCertificate settles the authority first,
 * because the server certificate is both checked against it and signed with its key. A PEM file
 * that is missing or does not parse reads as null and leads to a new one, while a failed Check
 * throws std::runtime_error. Nothing is held between calls except the files.
 */
#include "server/tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace server {

namespace {

// The margin must stay below kServerDays, or every call would issue again; with 180 and 30, a
// certificate is replaced from about day 150.
constexpr long kAuthorityDays = 3650, kServerDays = 180, kRenewDaysBefore = 30;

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

// `value` is in OpenSSL's configuration syntax. The context supplies the certificates from which
// "hash" and "keyid" are worked out, so the public key must be set beforehand. X509_add_ext stores
// a copy, hence the free.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Writes a file through a temporary one beside it, readable by the user alone.
template <class Write>
void WritePrivate(const std::filesystem::path& file, Write&& write) {
    // Being in the same directory lets the final rename replace the target in one step, so a
    // reader finds the old file or the new one whole. A leftover from an interrupted run is
    // unlinked first, since O_EXCL would refuse it.
    const std::filesystem::path temp = file.string() + ".new";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    Check(fd >= 0, "cannot write the certificate files");
    FILE* f = ::fdopen(fd, "w");
    if (!f) ::close(fd);
    Check(f != nullptr, "cannot write the certificate files");
    bool ok = write(f);
    // `ok` comes last so that flush and close still run after a failed write; fsync needs the
    // stdio buffer flushed before it.
    ok = std::fflush(f) == 0 && ::fsync(fd) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    Check(ok && std::rename(temp.c_str(), file.c_str()) == 0, "cannot write the certificate files");
}

void WriteKey(const std::filesystem::path& file, EVP_PKEY* key) {
    WritePrivate(file, [&](FILE* f) { return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1; });
}

// The first object a PEM file holds (a key or a certificate); null when there is none.
template <class Owned, auto Read>
Owned ReadPem(const std::filesystem::path& file) {
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return nullptr;
    Owned object(Read(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return object;
}
PKey ReadKey(const std::filesystem::path& file) { return ReadPem<PKey, PEM_read_PrivateKey>(file); }
Cert ReadCert(const std::filesystem::path& file) { return ReadPem<Cert, PEM_read_X509>(file); }

// A certificate of `key`'s public half, issued by `issuer` (by itself when null); not signed yet.
Cert MakeCert(EVP_PKEY* key, const std::string& commonName, long days, X509* issuer) {
    Cert cert(X509_new());
    Check(cert != nullptr, "out of memory");
    // Versions count from zero, so 2 is X.509 v3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    Check(RAND_bytes(serial, sizeof serial) == 1, "random serial");
    // Without the top bit the number is below 2^127, and its DER form needs no extra zero byte to
    // stay positive.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from an hour ago, so that a client whose clock runs a little behind accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("tavrinhollow-server (self-signed)"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : subject);
    X509* signer = issuer ? issuer : cert.get();
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer) AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    return cert;
}

// Whether a server certificate is for exactly these names, signed by the authority, and has
// more than the renewal margin left.
bool StillGood(X509* leaf, X509* authority, EVP_PKEY* authorityKey, const std::vector<std::string>& names) {
    // A certificate signed by an earlier authority key fails here, so a new authority also brings
    // a new server certificate.
    if (!leaf || X509_verify(leaf, authorityKey) != 1) return false;
    if (X509_check_issued(authority, leaf) != X509_V_OK) return false;
    std::time_t margin = std::time(nullptr) + kRenewDaysBefore * 24 * 3600;
    // X509_cmp_time gives 0 on an error, so an unreadable date counts as expiring.
    if (X509_cmp_time(X509_get0_notAfter(leaf), &margin) <= 0) return false;
    auto* san = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(leaf, NID_subject_alt_name, nullptr, nullptr));
    const int count = san ? sk_GENERAL_NAME_num(san) : 0;
    GENERAL_NAMES_free(san);
    // The loop below only finds missing names; the count catches extra ones, such as a certificate
    // for two names when one is asked for.
    if (count != static_cast<int>(names.size())) return false;
    for (const std::string& n : names)
        if ((IsIp(n) ? X509_check_ip_asc(leaf, n.c_str(), 0) : X509_check_host(leaf, n.c_str(), n.size(), 0, nullptr)) != 1)
            return false;
    return true;
}

}  // namespace

CertificateFiles EnsureCertificate(const std::filesystem::path& dir, const std::vector<std::string>& names) {
    CertificateFiles files{dir / "server.pem", dir / "server-key.pem", dir / "cert.pem", false, false};
    const std::filesystem::path authorityKeyFile = dir / "key.pem";
    Check(!names.empty(), "no name to make it for");
    std::filesystem::create_directories(dir);

    PKey caKey = ReadKey(authorityKeyFile);
    Cert ca = ReadCert(files.ca);
    if (!caKey || !ca || X509_check_private_key(ca.get(), caKey.get()) != 1) {
        caKey.reset(EVP_EC_gen("P-256"));
        Check(caKey != nullptr, "key generation");
        ca = MakeCert(caKey.get(), "tavrinhollow-server authority", kAuthorityDays, nullptr);
        AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
        Check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "signing");
        // If a run stops between these two writes, the key and certificate do not match and the
        // next call makes a new pair.
        WriteKey(authorityKeyFile, caKey.get());
        WritePrivate(files.ca, [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; });
        files.created = true;
    }

    Cert leaf = ReadCert(files.cert);
    PKey leafKey = ReadKey(files.key);
    if (leafKey && leaf && X509_check_private_key(leaf.get(), leafKey.get()) == 1 &&
        StillGood(leaf.get(), ca.get(), caKey.get(), names))
        return files;

    leafKey.reset(EVP_EC_gen("P-256"));
    Check(leafKey != nullptr, "key generation");
    leaf = MakeCert(leafKey.get(), names[0], kServerDays, ca.get());
    std::string san;
    for (const std::string& n : names) san += (san.empty() ? "" : ",") + std::string(IsIp(n) ? "IP:" : "DNS:") + n;
    AddExtension(leaf.get(), ca.get(), NID_subject_alt_name, san);
    AddExtension(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    AddExtension(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // Signing comes after the last extension because the signature covers them all.
    Check(X509_sign(leaf.get(), caKey.get(), EVP_sha256()) > 0, "signing");
    // The key first: a server certificate on disk always has its key beside it.
    WriteKey(files.key, leafKey.get());
    // The server's own certificate goes first, as TLS chains are ordered, and ReadCert takes only
    // the first one back.
    WritePrivate(files.cert, [&](FILE* f) { return PEM_write_X509(f, leaf.get()) == 1 && PEM_write_X509(f, ca.get()) == 1; });
    files.renewed = true;
    return files;
}

}  // namespace server
