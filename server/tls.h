#pragma once
// The server's certificates: its own certificate authority, made once, and a server
// certificate it signs for the server's names, made anew before it runs out and when the names
// change. Players trust the authority's file; the server shows the other.
#include <filesystem>
#include <string>
#include <vector>

namespace server {

struct CertificateFiles {
    std::filesystem::path cert, key;  // what the server shows: its certificate (then the authority's), its key
    std::filesystem::path ca;         // the authority's certificate, the file players trust
    bool created = false;             // the authority was made now (players must trust the new one)
    bool renewed = false;             // the server certificate was made now
};

// In dir: cert.pem and key.pem, the authority (EC P-256, ten years; a cert.pem of an earlier
// server, which was authority and server in one, stays the authority), and server.pem and
// server-key.pem, the server certificate for `names` (host names or IP addresses), valid 180
// days and made anew when less than 30 are left, when the names differ or when the authority
// changed. Keys and certificates are written readable by the user alone. Throws
// std::runtime_error when they cannot be made.
CertificateFiles EnsureCertificate(const std::filesystem::path& dir, const std::vector<std::string>& names);

}  // namespace server
