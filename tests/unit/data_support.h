// Helpers of the data engine tests: a scratch directory, whole-file reads,
// the real files written by other programs, and the independent tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/storage.h"
#include "exec/value.h"

namespace vel::test {

// Character and Numeric values for stores, keys and searches.
Value Text(const char* s);
Value Number(double d);

// A field layout for a table to create.
data::FieldLayout Field(const char* name, char letter, int width, int decimals = 0);

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The directory of the real files written by other programs ("" when the
// checkout has none).
std::string RealFixtures();

// Runs a shell command; its standard output, and whether it exited with 0.
bool RunCommand(const std::string& command, std::string& output);
// Whether a program is on the PATH.
bool HaveProgram(const std::string& name);

}  // namespace vel::test
