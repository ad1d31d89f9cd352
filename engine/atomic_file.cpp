#include "engine/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace fs = std::filesystem;

namespace {

// Reads errno at once: the error of the step that failed, not of a clean-up after it.
FileError Why(const char* what, const fs::path& file) {
    const int code = errno;
    return FileError(std::string(what) + " " + file.filename().string() + ": " + std::strerror(code), code);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

FileStepWatcher& Watcher() {
    static FileStepWatcher w;
    return w;
}

void Note(std::string_view step, const fs::path& path) {
    if (Watcher()) Watcher()(step, path);
}

}  // namespace

void WatchFileSteps(FileStepWatcher watcher) { Watcher() = std::move(watcher); }

bool FileExists(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

namespace {

// Writes and flushes bytes to a new file; on failure removes it and throws.
void WriteAndFlush(const fs::path& file, std::span<const uint8_t> bytes) {
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.Get() < 0) throw Why("cannot create", file);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            FileError why = Why("cannot write", file);
            ::unlink(file.c_str());
            throw why;
        }
        done += static_cast<size_t>(n);
    }
    Note("sync", file);
    if (::fsync(fd.Get()) != 0) {
        FileError why = Why("cannot flush", file);
        ::unlink(file.c_str());
        throw why;
    }
    if (::close(fd.Release()) != 0) {
        FileError why = Why("cannot close", file);
        ::unlink(file.c_str());
        throw why;
    }
}

}  // namespace

void WriteFileAtomic(const fs::path& file, std::span<const uint8_t> bytes) {
    fs::path tmp = file;
    tmp += ".tmp";
    WriteAndFlush(tmp, bytes);
    Note("rename", file);
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        FileError why = Why("cannot replace", file);
        ::unlink(tmp.c_str());
        throw why;
    }
    SyncFolder(file.parent_path());
}

void WriteFileDurable(const fs::path& file, std::span<const uint8_t> bytes) { WriteAndFlush(file, bytes); }

void RenameFile(const fs::path& from, const fs::path& to) {
    Note("rename", to);
    if (::rename(from.c_str(), to.c_str()) != 0) throw Why("cannot rename", from);
}

void SyncFolder(const fs::path& folder) {
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    Note("sync-folder", dir);
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) throw Why("cannot open folder", dir);
    if (::fsync(fd.Get()) != 0) throw Why("cannot flush folder", dir);
}

bool RemoveFileIfPresent(const fs::path& file) {
    if (::unlink(file.c_str()) == 0) return true;
    return errno == ENOENT;
}

}  // namespace eng
