/*
 * Answers questions about the process and its system, and runs shell commands, by way of Linux
 * calls and /proc. The functions are independent and keep no state of their own here, but some
 * change the whole process: its current directory, its open-file limit and, while a command runs,
 * its handling of the interrupt and quit signals. Failures come back as return values, in a form
 * that differs from function to function.
 */
#include "platform/system.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vel::platform {

uint16_t InstanceHandle() {
    return uint16_t(getpid());
}

std::string ExecutableDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::string dir = exe.parent_path().string();
    // A program directly in the root has "/" as its parent, which must not get a second slash.
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

bool CurrentDirectory(std::string& out) {
    char buffer[PATH_MAX];
    // On failure, such as a directory that has been removed, out keeps its old value.
    if (!getcwd(buffer, sizeof buffer)) return false;
    out = buffer;
    if (out.back() != '/') out += '/';
    return true;
}

bool SetCurrentDirectory(const std::string& dir) {
    return chdir(dir.c_str()) == 0;
}

int ReserveFileHandles(int count) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return count;
    // Standard streams, the overlay, dumps and the terminal need handles too.
    constexpr rlim_t kOwnHandles = 16;
    // For a count of 255, 271 are wanted. A soft limit of 256 is raised to 271 if the hard limit
    // allows it; if both are 256, the answer is 240.
    rlim_t wanted = rlim_t(count) + kOwnHandles;
    if (limit.rlim_cur < wanted && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= wanted)) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
        // Read again because setrlimit may have been refused; the answer below must rest on the
        // limit in force.
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return count;
    return limit.rlim_cur > kOwnHandles ? int(limit.rlim_cur - kOwnHandles) : 0;
}

namespace {

// The parent ignores the terminal's interrupt and quit keys while it waits,
// as system() does; they are put back however the wait ends.
class IgnoredWhileWaiting {
  public:
    IgnoredWhileWaiting() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        // The former action is saved as the signal is ignored, so the destructor can restore
        // whatever handler was there.
        sigaction(SIGINT, &ignore, &interrupt_);
        sigaction(SIGQUIT, &ignore, &quit_);
    }
    ~IgnoredWhileWaiting() {
        sigaction(SIGINT, &interrupt_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
    }
    IgnoredWhileWaiting(const IgnoredWhileWaiting&) = delete;
    IgnoredWhileWaiting& operator=(const IgnoredWhileWaiting&) = delete;

  private:
    struct sigaction interrupt_ = {};
    struct sigaction quit_ = {};
};

}  // namespace

int RunShellCommand(std::string_view commandLine) {
    std::string command(commandLine);
    char shell[] = "/bin/sh", dashC[] = "-c";
    char* argv[] = {shell, dashC, command.data(), nullptr};
    // The command starts with the default signal actions and none blocked,
    // whatever the runtime's handlers are.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, and the guard below ignores SIGINT and SIGQUIT
    // before the spawn. Without this reset the command would not react to those keys.
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    IgnoredWhileWaiting ignored;
    // Pending stdio output goes out first, so it appears ahead of the command's.
    std::fflush(nullptr);
    pid_t pid;
    int error = posix_spawn(&pid, shell, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        // posix_spawn returns its error number, while callers expect it in errno.
        errno = error;
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A shell killed by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

double FreeDiskBytes(const std::string& directory) {
    struct statvfs st;
    if (statvfs(directory.c_str(), &st) != 0) return -1;
    // f_bavail counts units of f_frsize; the product is formed in double so that it cannot
    // overflow an integer.
    return double(st.f_bavail) * double(st.f_frsize);
}

double FreeMemoryBytes() {
    // MemAvailable counts the caches the kernel gives back, as "free" meant.
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        // Stays negative when no MemAvailable line is found, which leads to the sysinfo fallback;
        // that counts only unused memory, without reclaimable caches.
        double kib = -1;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %lf kB", &kib) == 1) break;
        std::fclose(f);
        if (kib >= 0) return kib * 1024;
    }
    struct sysinfo si;
    if (sysinfo(&si) != 0) return 0;
    return double(si.freeram) * si.mem_unit;
}

}  // namespace vel::platform
