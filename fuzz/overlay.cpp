// The overlay loader and the interpreter: any bytes as an overlay file.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vel::fuzz::RunImage(std::vector<uint8_t>(data, data + size));
    return 0;
}
