#include "platform/system.h"

#include <sys/resource.h>
#include <unistd.h>

#include <climits>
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
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

bool CurrentDirectory(std::string& out) {
    char buffer[PATH_MAX];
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
    rlim_t wanted = rlim_t(count) + kOwnHandles;
    if (limit.rlim_cur < wanted && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= wanted)) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return count;
    return limit.rlim_cur > kOwnHandles ? int(limit.rlim_cur - kOwnHandles) : 0;
}

}  // namespace vel::platform
