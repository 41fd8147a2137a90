/*
 * Copies files, creates directory trees and measures free space through POSIX calls, with errno
 * values turned into DOS error numbers. The plain copy rejects a target that is its own source,
 * then moves data block by block from a retried read into the write loop. That loop works on a
 * bare descriptor, so code that opens its own output can use it too. The free-space query reports
 * failure as an empty optional instead of a number.
 */
#include "install/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "install/dos_error.h"

namespace vel {

namespace {

// Closes on scope exit unless released.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Sets fd to -1 even when close fails, so the destructor cannot close a number that may by
    // then belong to another file.
    int Close() {
        int rc = ::close(fd);
        fd = -1;
        return rc;
    }
};

// Repeats a read only when a signal interrupted it; 0 still means end of file, and errno is left
// for the caller to translate.
ssize_t ReadRetry(int fd, uint8_t* data, size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, data, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

// A path that stat cannot reach gives false, so a target that does not exist yet does not stop a
// copy.
bool IsSameFile(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// If 20000 of 32000 bytes are accepted, data moves on by 20000 and the loop writes the other
// 12000.
int WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return dos::FromErrno(errno);
        }
        if (n == 0) return dos::kAccessDenied;  // a short write, as DOS reports a full disk
        data += n;
        size -= size_t(n);
    }
    return dos::kOk;
}

int CopyPlainFile(const fs::path& source, const fs::path& target) {
    // Must come before the open with O_TRUNC, which would empty the source if both were one file.
    if (IsSameFile(source, target)) return dos::kSameFile;
    size_t bufferSize = 32000;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferSize]);
    if (!buffer) {
        bufferSize = 16000;
        buffer.reset(new (std::nothrow) uint8_t[bufferSize]);
        if (!buffer) return dos::kOutOfMemory;
    }
    // The source is opened first: a source that cannot be read must not cost an
    // existing target its contents.
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return dos::FromErrno(errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) return dos::FromErrno(errno);
    // A directory can be opened for reading, so the type is checked here, while the target is
    // still untouched.
    if (!S_ISREG(st.st_mode)) return dos::kAccessDenied;
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.fd < 0) return dos::FromErrno(errno);

    // The argument is worked out from errno before the lambda runs, so close and unlink cannot
    // change the reported error.
    auto fail = [&](int err) {
        out.Close();
        ::unlink(target.c_str());
        return err;
    };
    for (;;) {
        ssize_t n = ReadRetry(in.fd, buffer.get(), bufferSize);
        if (n < 0) return fail(dos::FromErrno(errno));
        if (n == 0) break;
        if (int err = WriteAll(out.fd, buffer.get(), size_t(n))) return fail(err);
    }
    // Set after the last write, because writing would move the modification time again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.fd, times) != 0) return fail(dos::FromErrno(errno));
    // Permission bits stand in for the DOS attributes; set-id bits are not copied.
    if (::fchmod(out.fd, st.st_mode & 0777) != 0) return fail(dos::FromErrno(errno));
    // Closing can report a delayed write error; its code is saved before unlink can overwrite
    // errno.
    if (out.Close() != 0) {
        int err = dos::FromErrno(errno);
        ::unlink(target.c_str());
        return err;
    }
    struct stat written {};
    // st_size was taken before copying, so a source that grew or shrank meanwhile also fails here.
    if (::stat(target.c_str(), &written) != 0 || written.st_size != st.st_size) {
        ::unlink(target.c_str());
        return dos::kSizeMismatch;
    }
    return dos::kOk;
}

// Works from the root down: /a/b/c tries /a, /a/b and /a/b/c. A relative path succeeds only if it
// is already a directory, and levels made before a failure stay.
int CreateDirectories(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return dos::kOk;
    if (path.empty() || !path.is_absolute()) return dos::kPathNotFound;
    fs::path level = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        if (part.empty()) continue;
        level /= part;
        struct stat st {};
        if (::stat(level.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return dos::kAccessDenied;
            continue;
        }
        // EEXIST is accepted because another process may create the level between stat and mkdir.
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return dos::FromErrno(errno);
    }
    // EEXIST does not prove that the level is a directory, so the whole path is tested once more.
    return fs::is_directory(path, ec) ? dos::kOk : dos::kAccessDenied;
}

// Climbs to the nearest existing level: with only /a present, /a/b/c is measured at /a. The root
// is its own parent, which ends the climb; a relative path with no existing level runs empty and
// gives nullopt.
std::optional<uint64_t> FreeBytes(const fs::path& path) {
    fs::path probe = path;
    std::error_code ec;
    while (!probe.empty() && !fs::exists(probe, ec)) {
        fs::path parent = probe.parent_path();
        if (parent == probe) break;
        probe = parent;
    }
    struct statvfs vfs {};
    if (probe.empty() || ::statvfs(probe.c_str(), &vfs) != 0) return std::nullopt;
    return uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
}

}  // namespace vel
