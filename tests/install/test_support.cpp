/*
 * Gives the installer tests private directory trees, reproducible contents, fixed file times and
 * captured child processes. Run makes a TempDir of its own, sends the child's output into it and
 * reads both files back before the directory goes away on return. The writers share WriteFile,
 * which creates missing parent directories and throws on failure, whereas ReadFile yields an empty
 * string for a file it cannot open.
 */
#include "tests/install/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vel::test {

// mkdtemp replaces the X characters in place, so it needs a mutable buffer. If it fails, the
// exception leaves the constructor and no destructor runs, so nothing is removed.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "velinstall-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// Works with error codes throughout, because an exception leaving a destructor would end the whole
// test program.
TempDir::~TempDir() {
    std::error_code ec;
    // Tests leave read-only files behind; make the tree removable first.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Removing an entry needs write access to its directory, so directories get owner rights,
        // and they get them before the iterator descends. Symbolic links are skipped, since a
        // change through one could reach outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, std::string_view contents) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes everywhere; the cast
// keeps the low 8 bits of each number.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out) b = uint8_t(gen());
    return out;
}

std::vector<uint8_t> SourceLikeText(size_t size) {
    static const char* const kLines[] = {
        "USE KUNDEN INDEX KNAME\r\n",
        "DO WHILE .NOT. EOF()\r\n",
        "   @ %d,10 SAY NAME\r\n",
        "   @ %d,40 GET ORT PICTURE \"@!\"\r\n",
        "   SKIP\r\n",
        "ENDDO\r\n",
        "STORE %d TO nZeile\r\n",
        "IF nZeile > 20\r\n   CLEAR\r\nENDIF\r\n",
        "REPLACE UMSATZ WITH UMSATZ + %d\r\n",
    };
    std::mt19937 gen(7);
    std::string text;
    while (text.size() < size) {
        char line[96];
        // Lines without %d simply ignore the extra argument, which printf allows.
        std::snprintf(line, sizeof line, kLines[gen() % std::size(kLines)], int(gen() % 25));
        text += line;
    }
    // The loop may overshoot, so the last line is cut wherever the requested size falls.
    text.resize(size);
    return Bytes(text);
}

void SetOldTime(const fs::path& path, int64_t secondsSinceEpoch) {
    // The first entry is the access time and the second the modification time. Nanoseconds are 0,
    // so ModTime's whole seconds match exactly.
    struct timespec times[2] = {{time_t(secondsSinceEpoch), 0}, {time_t(secondsSinceEpoch), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("utimensat failed");
}

int64_t ModTime(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return int64_t(st.st_mtim.tv_sec);
}

// The first argument must be a path, because posix_spawn does not search PATH. When the program
// cannot be started, exitCode keeps its initial -1.
ProcessResult Run(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env) {
    TempDir capture;
    fs::path outPath = capture / "out", errPath = capture / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    std::vector<std::string> envStrings;
    if (const char* path = std::getenv("PATH")) envStrings.push_back(std::string("PATH=") + path);
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The pointers refer to the strings in envStrings, so that vector must be complete by now;
    // growing it later could move them.
    for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    ProcessResult result;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal reports 128 plus the signal number, as shells do: SIGKILL, 9,
        // gives 137.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The child has been waited for, so its output is complete.
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

// The first match in PATH order wins, and /usr/bin:/bin is searched when PATH is unset.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

}  // namespace vel::test
