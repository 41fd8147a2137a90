// Compile, then run: a source that velc accepts, run headless by velrun.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image =
        vel::fuzz::CompileSource(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!image.empty()) vel::fuzz::RunImage(image);
    return 0;
}
