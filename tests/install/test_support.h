// Helpers of the installer tests: temporary trees, files, child processes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vel::test {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }
    fs::path operator/(const std::string& rel) const { return path_ / rel; }

  private:
    fs::path path_;
};

void WriteFile(const fs::path& path, std::string_view contents);
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes);
std::string ReadFile(const fs::path& path);
std::vector<uint8_t> Bytes(std::string_view text);

// Deterministic bytes: random, and text that looks like program source.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);
std::vector<uint8_t> SourceLikeText(size_t size);

// Sets the modification time to a fixed moment in the past.
void SetOldTime(const fs::path& path, int64_t secondsSinceEpoch);
int64_t ModTime(const fs::path& path);

struct ProcessResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs a program with exactly the given environment (plus PATH), stdin from /dev/null.
ProcessResult Run(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env);

// Full path of a program on PATH, or "" when it is not installed.
std::string FindProgram(const std::string& name);

}  // namespace vel::test
