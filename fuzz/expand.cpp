// Compressed distribution files: any bytes as a file the installer reads the
// stored name of and expands.
#include <filesystem>

#include "fuzz/harness.h"
#include "install/expand.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("IN.PA_", std::string_view(reinterpret_cast<const char*>(data), size));
    ReadCompressedName("IN.PA_");
    ExpandFile("IN.PA_", "OUT.PAK");
    std::error_code ec;
    std::filesystem::remove("OUT.PAK", ec);
    return 0;
}
