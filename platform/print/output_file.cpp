#include "platform/print/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vel::platform {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

// The temporary name beside the final one: same directory, so the rename
// stays on one file system.
std::string TemporaryName(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + base + "." + std::to_string(getpid()) + ".part";
}

}  // namespace

OutputFile::~OutputFile() {
    if (IsOpen()) Discard();
}

int OutputFile::Open(const std::string& path, Mode mode) {
    if (IsOpen()) Discard();
    path_ = path;
    temp_.clear();
    original_ = -1;
    buffer_.clear();
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device (/dev/lp0, /dev/null) or a pipe takes the bytes as they come.
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    } else if (exists && mode == Mode::Append) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        original_ = st.st_size;
    } else {
        temp_ = TemporaryName(path);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) temp_.clear();
    }
    return fd_ < 0 ? errno : 0;
}

int OutputFile::Write(std::string_view bytes) {
    if (!IsOpen()) return EBADF;
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) return Flush();
    return 0;
}

int OutputFile::Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
        done += size_t(n);
    }
    buffer_.clear();
    return 0;
}

int OutputFile::Fail(int err) {
    Discard();
    return err;
}

int OutputFile::Close() {
    if (!IsOpen()) return 0;
    if (int e = Flush()) return e;
    // A regular file is on the disk before it takes its name.
    if (!temp_.empty() && ::fsync(fd_) != 0 && errno != EINVAL) return Fail(errno);
    if (::close(fd_) != 0) {
        fd_ = -1;
        int e = errno;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        return e;
    }
    fd_ = -1;
    if (!temp_.empty() && std::rename(temp_.c_str(), path_.c_str()) != 0) {
        int e = errno;
        ::unlink(temp_.c_str());
        return e;
    }
    temp_.clear();
    return 0;
}

void OutputFile::Discard() {
    if (fd_ >= 0) {
        if (original_ >= 0 && ::ftruncate(fd_, original_) != 0) {
            // Nothing more can be done: the file is left as the system has it.
        }
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
}

}  // namespace vel::platform
