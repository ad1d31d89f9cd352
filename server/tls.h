#pragma once
// The server's certificate: made on first start when the data folder has none.
#include <filesystem>
#include <string>
#include <vector>

namespace server {

struct CertificateFiles {
    std::filesystem::path cert, key;
    bool created = false;
};

// cert.pem and key.pem in dir; when either is missing, a new self-signed certificate (EC
// P-256, CA and server in one) for the given names (host names or IP addresses) is written,
// the key readable by the user alone. Throws std::runtime_error when it cannot be made.
CertificateFiles EnsureCertificate(const std::filesystem::path& dir, const std::vector<std::string>& names);

}  // namespace server
