/*
 * Builds field layouts and values, moves whole files between disk and memory and runs shell
 * commands for the data tests. A file that cannot be opened reads as an empty vector. ScratchDir
 * ties its directory to the object's lifetime, and HaveProgram goes through RunCommand and judges
 * by the exit status alone.
 */
#include "tests/unit/data_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vel::test {

data::FieldLayout Field(const char* name, char letter, int width, int decimals) {
    data::FieldLayout f;
    std::strncpy(f.name, name, data::kMaxNameLength);
    f.letter = letter;
    f.width = uint8_t(width);
    f.decimals = uint8_t(decimals);
    return f;
}

ScratchDir::ScratchDir() {
    char pattern[] = "/tmp/vel_data_XXXXXX";
    // mkdtemp fills in the X characters in place, so the pattern has to be a writable array. If it
    // fails, dir_ stays empty and the destructor removes nothing.
    if (const char* made = mkdtemp(pattern)) dir_ = made;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing from the destructor.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Value Text(const char* s) {
    Value v{kCharacter, {}};
    v.text = s;
    return v;
}

Value Number(double d) {
    Value v{kNumeric, {}};
    v.num = d;
    return v;
}

std::string RealFixtures() {
    return VEL_FIXTURES_DIR;
}

bool RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
    // A command ended by a signal counts as failed.
    int status = pclose(p);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveProgram(const std::string& name) {
    std::string out;
    return RunCommand("command -v " + name + " >/dev/null 2>&1", out);
}

}  // namespace vel::test
