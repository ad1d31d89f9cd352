#pragma once
// Protected credential storage: secret texts by name in a file of their own that only the user
// can read (mode 0600), written atomically. Secrets are never logged.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

class CredentialStore {
public:
    explicit CredentialStore(std::filesystem::path file) : file_(std::move(file)) {}
    // The secret of a name; empty when it was never set or the file cannot be read.
    std::optional<std::string> Get(std::string_view name) const;
    // Stores the secret; false (and logged without the secret) when the file cannot be written.
    bool Set(std::string_view name, std::string_view secret);
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace eng
