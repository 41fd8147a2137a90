// Shared by the fuzz targets: a scratch directory, velc in process, and a
// headless velrun in process.
//
// Each target defines LLVMFuzzerTestOneInput. Built with clang by
// scripts/fuzz.sh it runs under libFuzzer; in the ordinary build replay.cpp
// calls it on the checked-in inputs of fuzz/corpus/TARGET/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "platform/headless.h"

namespace vel::fuzz {

// Statements one run may take: enough for any corpus program, few enough that
// an endless loop costs well under a millisecond.
inline constexpr uint64_t kStatementLimit = 1000;

// This process's scratch directory, made on first use and the working
// directory from then on, so that files a program writes land there.
const std::string& ScratchDir();
void WriteFile(const std::string& name, std::string_view bytes);

// One source text compiled as velc compiles a file; empty when velc refuses it.
std::vector<uint8_t> CompileSource(std::string_view text);

// Runs the overlay file `name` (in the scratch directory) headless as velrun
// does, with the statement limit; message boxes take the script's answers or
// their defaults, silently. Returns the exit status.
int RunOverlayFile(const std::string& name, platform::Script script = {});
int RunImage(const std::vector<uint8_t>& image, platform::Script script = {});

// Runs f at a recovery point, as a statement would: an error it raises (92
// for a damaged index, 74 for a damaged date) ends it and is dropped.
template <typename F>
void Raising(Runtime& rt, F f) {
    ++rt.err.recoveryPoints;
    try {
        f();
    } catch (const RaisedError&) {
    }
    --rt.err.recoveryPoints;
}

// Reads the input as a little-endian cursor.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool Empty() const { return p_ == end_; }
    uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    uint16_t Word() {
        uint16_t lo = Byte();
        return uint16_t(lo | Byte() << 8);
    }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace vel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
