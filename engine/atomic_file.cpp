/*
 * Reads whole files and writes them so that their bytes have reached the disk before the call
 * returns. CreateAndWrite puts the bytes in a file and WriteAndFlush adds the flush and a checked
 * close; WriteFileAtomic builds on both with a rename and a folder flush. WriteFilesDurable
 * instead writes all its files first and then hands their descriptors to Flushers, a pool of
 * helper threads shared by the process. Failures surface as FileError carrying the errno, and Note
 * tells the watcher of a step just before it is taken.
 */
#include "engine/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace fs = std::filesystem;

namespace {

FileError WhyCode(const char* what, const fs::path& file, int code) {
    return FileError(std::string(what) + " " + file.filename().string() + ": " + std::strerror(code), code);
}
// Reads errno at once: the error of the step that failed, not of a clean-up after it.
FileError Why(const char* what, const fs::path& file) { return WhyCode(what, file, errno); }

// Owns one descriptor and closes it on destruction. Moving or Release leaves -1 behind, so a
// descriptor is not closed twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.Release()) {}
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
    // Checks the opened descriptor rather than the path, so the file tested is the file read.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::vector<uint8_t> bytes;
    // The size is just a hint for the allocation; the loop reads until read returns 0, so a file
    // that grows or shrinks meanwhile is still handled.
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

// Creates the file and writes every byte; on failure removes it and throws.
Fd CreateAndWrite(const fs::path& file, std::span<const uint8_t> bytes) {
    // O_TRUNC discards an existing file's content right here, before any new byte is written.
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.Get() < 0) throw Why("cannot create", file);
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked: if 4096 of 10000 go through, the next round
        // offers the remaining 5904.
        ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            FileError why = Why("cannot write", file);
            ::unlink(file.c_str());
            throw why;
        }
        done += static_cast<size_t>(n);
    }
    return fd;
}

// Writes and flushes bytes to a new file; on failure removes it and throws.
void WriteAndFlush(const fs::path& file, std::span<const uint8_t> bytes) {
    Fd fd = CreateAndWrite(file, bytes);
    Note("sync", file);
    if (::fsync(fd.Get()) != 0) {
        FileError why = Why("cannot flush", file);
        ::unlink(file.c_str());
        throw why;
    }
    // Closed by hand because the destructor ignores close's result. Release comes first, so the
    // destructor does not close it again after a failure.
    if (::close(fd.Release()) != 0) {
        FileError why = Why("cannot close", file);
        ::unlink(file.c_str());
        throw why;
    }
}

// Flushes on helper threads that stay for the next call, so that flushes which do not depend
// on each other wait for the disk at the same time. The caller flushes one itself and takes
// back any the helpers have not started, so it never waits on a helper that could not start.
class Flushers {
public:
    static Flushers& Get() {
        // Never destroyed: a save may still run while the process exits.
        static Flushers* f = new Flushers;
        return *f;
    }

    // errors[i]: the errno of fds[i]'s flush, 0 when it went through.
    void SyncAll(std::span<const int> fds, std::span<int> errors) {
        if (fds.empty()) return;
        // Lives on this stack, and the jobs point to it and to errors, so SyncAll must not return
        // before it reaches 0.
        size_t left = fds.size() - 1;
        {
            std::lock_guard lock(mutex_);
            // Queues all but the last descriptor. For three files and a folder that makes three
            // jobs, at most three helpers, and the folder for the caller.
            for (size_t i = 0; i + 1 < fds.size(); ++i) jobs_.push_back({fds[i], &errors[i], &left});
            while (threads_ < std::min(left, kMaxThreads) && StartThread()) ++threads_;
        }
        work_.notify_all();
        errors[fds.size() - 1] = Sync(fds.back());
        // Works off what is still queued. The queue is shared, so this may run another caller's
        // job; each job carries its own counter, which keeps both counts right.
        std::unique_lock lock(mutex_);
        while (!jobs_.empty()) RunOne(lock);
        // The queue is empty now, but helpers may still be flushing jobs they took earlier.
        done_.wait(lock, [&] { return left == 0; });
    }

private:
    struct Job {
        int fd;
        int* error;
        size_t* left;
    };
    static constexpr size_t kMaxThreads = 4;

    // Returns errno as a value because errno belongs to the thread that made the call, which may
    // be a helper.
    static int Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

    // Called with mutex_ held, so the new thread waits until the caller lets go. It loops for the
    // life of the process, hence detached.
    bool StartThread() {
        try {
            std::thread([this] {
                std::unique_lock lock(mutex_);
                for (;;) {
                    work_.wait(lock, [&] { return !jobs_.empty(); });
                    RunOne(lock);
                }
            }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;  // the caller flushes the rest itself
        }
    }

    // Takes the oldest job and flushes it with the lock released.
    void RunOne(std::unique_lock<std::mutex>& lock) {
        Job job = jobs_.front();
        jobs_.pop_front();
        lock.unlock();
        const int error = Sync(job.fd);
        lock.lock();
        *job.error = error;
        // Counted down under the lock, so the waiting caller cannot miss the change; notify_all
        // because several callers may wait, each on its own counter.
        if (--*job.left == 0) done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<Job> jobs_;
    size_t threads_ = 0;
};

}  // namespace

void WriteFileAtomic(const fs::path& file, std::span<const uint8_t> bytes) {
    fs::path tmp = file;
    tmp += ".tmp";
    // The bytes must be on disk before the rename, or a power cut could leave the target's name on
    // incomplete content.
    WriteAndFlush(tmp, bytes);
    Note("rename", file);
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        FileError why = Why("cannot replace", file);
        ::unlink(tmp.c_str());
        throw why;
    }
    // A throw from here comes after the rename, so the new content is already in place.
    SyncFolder(file.parent_path());
}

void WriteFileDurable(const fs::path& file, std::span<const uint8_t> bytes) { WriteAndFlush(file, bytes); }

void WriteFilesDurable(std::span<const FileBytes> files, const fs::path& folder) {
    // A bare file name has an empty parent path, which open would refuse; it means the current
    // folder.
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    std::vector<Fd> written;
    written.reserve(files.size());
    auto fail = [&](FileError why) {
        // written follows the order of files, so one index serves both. Descriptors the final loop
        // has already released read -1 and are skipped, but their files are still removed.
        for (size_t i = 0; i < written.size(); ++i) {
            if (written[i].Get() >= 0) ::close(written[i].Release());
            ::unlink(files[i].file.c_str());
        }
        throw why;
    };
    for (const FileBytes& f : files) {
        try {
            written.push_back(CreateAndWrite(f.file, f.bytes));
        } catch (FileError& why) {
            // CreateAndWrite has removed its own partial file by now; this removes the ones
            // written before it.
            fail(std::move(why));
        }
    }
    for (const FileBytes& f : files) Note("sync", f.file);
    Note("sync-folder", dir);
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0) fail(Why("cannot open folder", dir));
    std::vector<int> fds;
    fds.reserve(files.size() + 1);
    for (const Fd& fd : written) fds.push_back(fd.Get());
    // Goes last, so errors.back() is the folder's result and the other indexes match files.
    fds.push_back(dirFd.Get());
    std::vector<int> errors(fds.size(), 0);
    Flushers::Get().SyncAll(fds, errors);
    for (size_t i = 0; i < files.size(); ++i)
        if (errors[i] != 0) fail(WhyCode("cannot flush", files[i].file, errors[i]));
    if (errors.back() != 0) fail(WhyCode("cannot flush folder", dir, errors.back()));
    for (size_t i = 0; i < files.size(); ++i)
        if (::close(written[i].Release()) != 0) fail(Why("cannot close", files[i].file));
}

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
    // A file that was already absent counts as removed.
    return errno == ENOENT;
}

}  // namespace eng
