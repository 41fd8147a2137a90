/*
 * Wraps fcntl locks on open file descriptions and builds the station number and the named
 * semaphores on them. The range functions fill a struct flock through RangeOf and turn the
 * system's reply into a LockAnswer or a bool. Stations and semaphores both go through HoldFile,
 * which locks the first byte of a file, so owning one means keeping its descriptor open, and
 * closing the descriptor gives it back. DetectStation therefore has to be paired with
 * ReleaseStation, while Semaphores closes what it still holds in its destructor.
 */
#include "platform/lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vel::platform {

namespace {

// A length of 0 means to fcntl everything from the offset to the end of the file, however far it
// grows, not an empty range.
struct flock RangeOf(short type, uint64_t offset, uint64_t length) {
    struct flock f {};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = off_t(offset);
    f.l_len = off_t(length);
    f.l_pid = 0;  // required for OFD locks
    return f;
}

constexpr int kMaxStation = 254;

// Cuts a text to the ten characters of a network user name.
std::string UserNameOf(const char* name) {
    return std::string(name ? name : "").substr(0, 10);
}

// The environment variable comes first, then the name of the terminal login, then the account of
// the effective user id; a run without a controlling terminal may get no login name. Empty when
// all three fail.
std::string LoginName() {
    if (const char* env = std::getenv("VELMAR_USER"); env && *env) return env;
    if (const char* login = ::getlogin()) return login;
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    return {};
}

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Opens (creating) a lock file and takes its first byte: the fd, or -1.
int HoldFile(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of programs started by this one; an inherited copy would
    // share the open file and hold the lock after this run has closed its own.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (TryLockRange(fd, 0, 1) == LockAnswer::Granted) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

LockAnswer TryLockRange(int fd, uint64_t offset, uint64_t length, int* sysError) {
    struct flock f = RangeOf(F_WRLCK, offset, length);
    if (::fcntl(fd, F_OFD_SETLK, &f) == 0) return LockAnswer::Granted;
    // errno is copied before anything else can change it, and it reaches sysError on each failure,
    // not only for Other.
    int e = errno;
    if (sysError) *sysError = e;
    switch (e) {
        case EACCES:
        case EAGAIN: return LockAnswer::Violation;
        case EBADF: return LockAnswer::BadHandle;
        case ENOLCK: return LockAnswer::NoResources;
        case EINVAL:
        case ENOSYS:
        case EOPNOTSUPP: return LockAnswer::NotSupported;
        default: return LockAnswer::Other;
    }
}

bool WaitReadLock(int fd, uint64_t offset, uint64_t length) {
    struct flock f = RangeOf(F_RDLCK, offset, length);
    // A signal can interrupt the wait without an answer, so EINTR asks again; any other error ends
    // it.
    while (::fcntl(fd, F_OFD_SETLKW, &f) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool TakeShareMode(int fd, bool exclusive) {
    constexpr uint64_t kShareModeByte = uint64_t(1) << 40;
    struct flock f = RangeOf(exclusive ? F_WRLCK : F_RDLCK, kShareModeByte, 1);
    // Only a conflicting lock counts as a refusal. Any other error, such as a file system without
    // locks, lets the open go ahead.
    return ::fcntl(fd, F_OFD_SETLK, &f) == 0 || (errno != EACCES && errno != EAGAIN);
}

void UnlockRange(int fd, uint64_t offset, uint64_t length) {
    struct flock f = RangeOf(F_UNLCK, offset, length);
    ::fcntl(fd, F_OFD_SETLK, &f);
}

bool RangeHeldElsewhere(int fd, uint64_t offset, uint64_t length) {
    struct flock f = RangeOf(F_WRLCK, offset, length);
    // F_OFD_GETLK takes no lock: it overwrites f with a lock that conflicts, or sets l_type to
    // F_UNLCK when there is none. A failed query reads as not held.
    if (::fcntl(fd, F_OFD_GETLK, &f) != 0) return false;
    return f.l_type != F_UNLCK;
}

void LockPause(int waits) {
    if (waits <= 0)
        sched_yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(waits));
}

Station DetectStation() {
    Station s;
    const char* share = std::getenv("VELMAR_SHARE");
    if (share && *share) s.shareDirectory = WithSlash(share);
    if (const char* env = std::getenv("VELMAR_STATION"); env && *env) {
        char* end = nullptr;
        long n = std::strtol(env, &end, 10);
        // The whole value must be a number in range: "12" gives station 12, while "12x" or "300"
        // leaves 0. A set variable also rules out the search for a free station file below.
        if (*end == 0 && n >= 1 && n <= kMaxStation) s.number = int(n);
    } else if (!s.shareDirectory.empty()) {
        for (int n = 1; n <= kMaxStation && s.number == 0; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "%03d$STA", n);
            int fd = HoldFile(s.shareDirectory + name);
            if (fd >= 0) {
                s.number = n;
                s.stationFile = fd;
            }
        }
    }
    if (s.number != 0) s.userName = UserNameOf(LoginName().c_str());
    return s;
}

void ReleaseStation(Station& station) {
    if (station.stationFile >= 0) ::close(station.stationFile);
    station.stationFile = -1;
}

bool Semaphores::Take(const std::string& directory, std::string_view name, int tries, int waits) {
    std::string upper;
    for (char c : name)
        if (c != ' ') upper += char(c >= 'a' && c <= 'z' ? c - 32 : c);
    // The name becomes part of a path, so a slash is refused, as is a name of blanks only.
    if (upper.empty() || upper.find('/') != std::string::npos) return false;
    // A name already held succeeds at once without a count, so a single Release gives it up
    // however often it was taken.
    for (const Held& h : held_)
        if (h.name == upper) return true;
    std::string path = WithSlash(directory) + upper + ".SEM";
    for (int i = 0; i < (tries < 1 ? 1 : tries); ++i) {
        if (i > 0) LockPause(waits);
        int fd = HoldFile(path);
        if (fd >= 0) {
            held_.push_back({upper, fd});
            return true;
        }
    }
    return false;
}

void Semaphores::Release(std::string_view name) {
    for (size_t i = 0; i < held_.size(); ++i)
        if (held_[i].name == name) {
            ::close(held_[i].fd);
            held_.erase(held_.begin() + long(i));
            return;
        }
}

void Semaphores::ReleaseAll() {
    for (const Held& h : held_) ::close(h.fd);
    held_.clear();
}

}  // namespace vel::platform
