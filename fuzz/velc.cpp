// velc's front end: any source text. One that velc accepts must give an
// overlay that `velc --list` reads.
#include <cstdio>
#include <cstdlib>

#include "compiler/disasm.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image =
        vel::fuzz::CompileSource(std::string_view(reinterpret_cast<const char*>(data), size));
    if (image.empty()) return 0;
    std::string listing, error;
    if (!vel::ListOverlay(image, listing, error)) {
        std::fprintf(stderr, "velc accepted the source but --list refuses it: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
