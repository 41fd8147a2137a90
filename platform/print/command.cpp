/*
 * Looks programs up on the search path and runs shell commands with a finished file as their
 * input. RunWithInput gives the child the file, /dev/null and a pipe as its three standard
 * streams, reads the pipe to its end and then collects the exit status. The message in the result
 * is the command's own error text where there is one, otherwise a reason made up here.
 */
#include "platform/print/command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vel::platform {

bool ProgramOnPath(std::string_view program) {
    if (program.empty()) return false;
    std::string name(program);
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (true) {
        size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        // An empty entry in PATH means the current directory: "/bin::/opt" is searched as /bin,
        // ".", /opt.
        if (dir.empty()) dir = ".";
        if (::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        dirs.remove_prefix(colon + 1);
    }
}

CommandResult RunWithInput(const std::string& command, const std::string& inputPath) {
    CommandResult result;
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        result.message = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Both pipe ends are close-on-exec, but the copy made on descriptor 2 is not, so it alone
    // survives into the shell.
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    int e = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    if (e != 0) {
        ::close(errors[0]);
        result.message = std::strerror(e);
        return result;
    }
    char buffer[512];
    // End of file comes only when every write end is closed, which is why the parent gave up its
    // own first.
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        // Text past the limit is dropped, but reading goes on so the command never blocks on a
        // full pipe. A message of 1999 bytes may still grow by 512, to 2511.
        if (result.message.size() < 2000) result.message.append(buffer, size_t(n));
    }
    ::close(errors[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    while (!result.message.empty() &&
           (result.message.back() == '\n' || result.message.back() == '\r'))
        result.message.pop_back();
    if (!result.ok && result.message.empty())
        result.message = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                           : "ended by a signal";
    return result;
}

}  // namespace vel::platform
