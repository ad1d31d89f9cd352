/*
 * Keeps named secrets as one JSON object in a file. Nothing is cached: Get reads the whole file on
 * each call, and Set reads it, changes one entry and replaces the file through a temporary one.
 */
#include "engine/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/atomic_file.h"
#include "engine/log.h"

namespace eng {

namespace {

nlohmann::json ReadAll(const std::filesystem::path& file) {
    auto bytes = ReadWholeFile(file);
    if (!bytes) return nlohmann::json::object();
    // Exceptions are off, so bad JSON comes back as a discarded value.
    auto j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log("credential store unreadable, treated as empty: " + file.filename().string());
        return nlohmann::json::object();
    }
    return j;
}

// Writes a temporary file created with mode 0600, flushes it and renames it over the store.
bool WritePrivate(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    ::unlink(tmp.c_str());
    // O_EXCL refuses an existing file, so any leftover must be unlinked first.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        // write may take only part of the data, hence the loop.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // Flushing before the rename keeps the store's name from pointing at unwritten data. On
    // failure the old store stays.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

std::optional<std::string> CredentialStore::Get(std::string_view name) const {
    nlohmann::json j = ReadAll(file_);
    auto it = j.find(std::string(name));
    // An entry that is not a string counts as unset.
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool CredentialStore::Set(std::string_view name, std::string_view secret) {
    nlohmann::json j = ReadAll(file_);
    j[std::string(name)] = std::string(secret);
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // The replace handler keeps dump from throwing on invalid UTF-8.
    if (!WritePrivate(file_, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))) {
        Log("credential store could not be written: " + file_.filename().string());
        return false;
    }
    return true;
}

}  // namespace eng
