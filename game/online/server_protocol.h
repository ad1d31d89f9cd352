#pragma once
// Helpers of the server protocol that the panels and the tests share: the host setting's
// form, the redacted log form of a request or answer, and what a request sent.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/http_client.h"

// The address every request goes to, under the server's host.
inline constexpr const char* kServerPath = "/tavrinhollow/tavrinhollow.php";
// What this platform calls itself in the envelope.
inline constexpr const char* kPlatformName = "linux";

// A host name or IPv4 address with an optional ":port" (1 to 65535), surrounding blanks
// trimmed; anything else (a path, a query, a user part, blanks inside) is refused.
std::optional<eng::HttpEndpoint> ParseServerHost(const std::string& text);

// The JSON text for the log: passwords, receipts and gift codes left out, save files as their
// length.
std::string RedactedForLog(const nlohmann::ordered_json& j);

// The values a request sent, that its answer is checked against and stored from.
struct SentRequest {
    int code = 0;
    std::string uid, cdkey, account, password;
};

namespace eng {
class App;
}
// The credential store of this platform: a file of its own in the data folder (mode 0600).
std::filesystem::path CredentialFile(const eng::App& app);
